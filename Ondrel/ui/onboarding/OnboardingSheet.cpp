/*
 * Wraps one OnboardingSheetBody in a window-modal dialog and keeps it in step with the controller.
 * The controller's actions are handed to the body once, and its state is pushed at construction
 * and again on each changed signal. add registers a factory that builds this dialog under the
 * window's showOnboarding flag.
 */
#include "OnboardingSheet.h"

#include "BrowserState.h"
#include "Localization.h"
#include "OnboardingController.h"
#include "OnboardingSheetBody.h"
#include "kit/SheetPresenter.h"
#include "kit/Style.h"

#include <QVBoxLayout>

OnboardingSheet::OnboardingSheet(OnboardingController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_body(new OnboardingSheetBody(this))
{
    setObjectName(QStringLiteral("onboardingSheet"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize makes the dialog take the body's size hint, so it resizes itself when a step
    // shows a taller or shorter card.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_body);

    m_body->setActions(m_controller.actions());
    m_body->setState(m_controller.state());
    connect(&m_controller, &OnboardingController::changed, this,
            [this] { m_body->setState(m_controller.state()); });
    Kit::retranslate(this, [this] { setWindowTitle(L("欢迎使用 Marovel")); });
}

void OnboardingSheet::add(SheetPresenter &sheets, OnboardingController &controller)
{
    const SheetPresenter::Flag flag{&WindowSheets::showOnboarding, &WindowSheets::setShowOnboarding, &WindowSheets::showOnboardingChanged};
    // The factory captures the controller by reference, so the controller must outlive every sheet
    // this presenter creates.
    sheets.add(flag, [&controller](QWidget *parent) -> QDialog * { return new OnboardingSheet(controller, parent); });
}
