/*
 * Builds the go-to-folder sheet and asks BrowserState::goToPath() to show the typed path. The
 * title, path field, hidden reason label and cancel/go buttons are stacked in SheetLayout's
 * column, and their texts are set through Kit::retranslate. go() is guarded by m_gone, which any
 * edit clears, so each text is submitted once however many signals reach it. On success go()
 * accepts the dialog; on failure it shows the reason and selects the text.
 */
#include "GoToSheet.h"

#include "BrowserState.h"
#include "Localization.h"
#include "SheetLayout.h"
#include "kit/SheetPresenter.h"
#include "kit/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

GoToSheet::GoToSheet(BrowserState &state, QWidget *parent)
    : QDialog(parent), m_state(state), m_path(new QLineEdit(this)), m_reason(new QLabel(this))
{
    setObjectName(QStringLiteral("goToSheet"));
    setWindowModality(Qt::WindowModal);

    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("goToTitle"));
    Kit::setTextRole(title, Kit::TextRole::headline);
    m_path->setObjectName(QStringLiteral("goToPath"));
    m_path->setFixedWidth(380);
    m_path->setClearButtonEnabled(false);
    m_reason->setObjectName(QStringLiteral("goToReason"));
    m_reason->setWordWrap(true);
    Kit::setTextRole(m_reason, Kit::TextRole::callout);
    Kit::setTextLevel(m_reason, Kit::Level::secondary);
    // Hidden until a go() fails; once shown, it stays visible through later edits.
    m_reason->hide();

    auto *cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("goToCancel"));
    auto *goButton = new QPushButton(this);
    goButton->setObjectName(QStringLiteral("goToGo"));

    QVBoxLayout *column = SheetLayout::column(this);
    column->addWidget(title);
    column->addWidget(m_path);
    column->addWidget(m_reason);
    column->addLayout(SheetLayout::buttonRow(cancel, goButton));

    Kit::retranslate(this, [this, title, cancel, goButton] {
        setWindowTitle(L("前往文件夹"));
        title->setText(L("前往文件夹"));
        m_path->setPlaceholderText(L("/home/… 或 ~/Downloads"));
        m_path->setAccessibleName(L("前往文件夹"));
        cancel->setText(L("取消"));
        goButton->setText(L("前往"));
    });

    // Return in the field both submits it and presses the default button: go() runs once.
    connect(m_path, &QLineEdit::returnPressed, this, &GoToSheet::go);
    // Any edit, even one that restores the same text, re-arms go() so that the corrected path can
    // be tried.
    connect(m_path, &QLineEdit::textChanged, this, [this] { m_gone = false; });
    connect(goButton, &QPushButton::clicked, this, &GoToSheet::go);
    // Cancel closes through reject() and go() closes through accept(); neither sets the showGoTo
    // flag here.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_path->setFocus();
}

void GoToSheet::go()
{
    // Set before the lookup, so a second signal from the same Return stops here. After a failure
    // it stays set until the text changes.
    if (std::exchange(m_gone, true))
        return;
    // Not trimmed, not checked: the window model judges the text.
    if (m_state.goToPath(m_path->text())) {
        accept();
        return;
    }
    // What was typed stays to be mended, with the reason beside it; an edit makes it
    // ready to go again.
    m_reason->setText(L("路径不存在或不是文件夹"));
    m_reason->show();
    // Returns focus to the field with all of its text selected, so typing replaces it, and Return
    // works again after that edit.
    m_path->setFocus();
    m_path->selectAll();
}

void GoToSheet::add(SheetPresenter &sheets, BrowserState &state)
{
    const SheetPresenter::Flag flag{&WindowSheets::showGoTo, &WindowSheets::setShowGoTo, &WindowSheets::showGoToChanged};
    // Registers a fresh GoToSheet for each showing, with `state` captured by reference.
    sheets.add(flag, [&state](QWidget *parent) -> QDialog * { return new GoToSheet(state, parent); });
}
