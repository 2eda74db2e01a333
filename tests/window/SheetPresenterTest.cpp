// The window's sheets: a fresh window-modal dialog each time its flag turns true, the flag
// reset when the dialog finishes, and no second dialog while one is shown.
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "kit/SheetPresenter.h"
#include "window/ContentView.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace BrowserTest;

namespace {

// Each Flag bundles a WindowSheets getter, its setter and its change signal; the presenter uses
// these to watch the flag and to set it back to false.
const SheetPresenter::Flag goTo{&WindowSheets::showGoTo, &WindowSheets::setShowGoTo, &WindowSheets::showGoToChanged};
const SheetPresenter::Flag connectServer{&WindowSheets::showConnectServer,
                                         &WindowSheets::setShowConnectServer, &WindowSheets::showConnectServerChanged};

// A sheet with one field, to see that each rise starts from a fresh dialog.
class TestSheet : public QDialog
{
public:
    explicit TestSheet(QWidget *parent) : QDialog(parent), field(new QLineEdit(this))
    {
        (new QVBoxLayout(this))->addWidget(field);
    }
    QLineEdit *field;
};

// This fixture gives the active pane a one-file tree, lets it settle, and then builds a shown
// ContentView over that state.
struct Window
{
    BrowserState state;
    ContentView *view = nullptr;
    // The number of times any registered factory was called, which also counts how many dialogs
    // were made.
    int made = 0;

    Window()
    {
        state.activePane()->go(makeTree(QStringLiteral("sheets"), {QStringLiteral("a.txt")}),
                               false);
        settle();
        view = new ContentView(state);
        view->resize(900, 600);
        view->show();
    }
    ~Window()
    {
        // The view is deleted before the state, and the settle lets the work queued by the
        // deletion run while the state still exists.
        delete view;
        settle();
    }
    void add(const SheetPresenter::Flag &flag)
    {
        view->sheets().add(flag, [this](QWidget *parent) {
            ++made;
            return new TestSheet(parent);
        });
    }
    TestSheet *shown(const SheetPresenter::Flag &flag) const
    {
        // Every factory registered through add makes a TestSheet, so the cast holds for flags
        // added by this fixture.
        return static_cast<TestSheet *>(view->sheets().shown(flag));
    }
};

} // namespace

TEST(SheetPresenter, EachRiseOpensAFreshWindowModalDialogAndFinishingResetsTheFlag)
{
    Window w;
    w.add(goTo);
    EXPECT_EQ(w.made, 0) << "nothing is made before the flag is set";
    EXPECT_EQ(w.shown(goTo), nullptr);

    w.state.sheets().setShowGoTo(true);
    QPointer<TestSheet> first = w.shown(goTo);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(first->parentWidget()->window(), w.view->window());
    first->field->setText(QStringLiteral("typed"));

    // Asking again while it is shown changes nothing.
    w.state.sheets().setShowGoTo(true);
    // The change signal is emitted by hand as well, so a repeated notification while the sheet is
    // shown is also covered.
    emit w.state.sheets().showGoToChanged();
    EXPECT_EQ(w.made, 1);
    EXPECT_EQ(w.shown(goTo), first);

    // Accepting the dialog sets the flag back to false at once, but the dialog itself is only
    // deleted later, through a deferred delete.
    first->accept();
    EXPECT_FALSE(w.state.sheets().showGoTo());
    EXPECT_EQ(w.shown(goTo), nullptr);
    // The posted deferred deletes are run here so the QPointer can show that the finished dialog
    // is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "a finished sheet is deleted";

    w.state.sheets().setShowGoTo(true);
    ASSERT_NE(w.shown(goTo), nullptr);
    EXPECT_EQ(w.made, 2);
    EXPECT_TRUE(w.shown(goTo)->field->text().isEmpty()) << "a new rise starts fresh";

    // Closing the window of the sheet (Escape, the title bar) rejects it: same reset.
    w.shown(goTo)->close();
    EXPECT_FALSE(w.state.sheets().showGoTo());
    EXPECT_EQ(w.shown(goTo), nullptr);
}

TEST(SheetPresenter, FlagsAreIndependentAndClearingAFlagClosesItsSheet)
{
    Window w;
    w.add(goTo);
    w.add(connectServer);

    w.state.sheets().setShowConnectServer(true);
    EXPECT_EQ(w.shown(goTo), nullptr);
    QPointer<TestSheet> server = w.shown(connectServer);
    ASSERT_NE(server, nullptr);

    // Clearing the flag from the state closes and deletes that sheet only, with no effect on the
    // other flag.
    w.state.sheets().setShowConnectServer(false);
    EXPECT_EQ(w.shown(connectServer), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(server.isNull());

    w.state.sheets().setShowConnectServer(true);
    EXPECT_NE(w.shown(connectServer), nullptr);
    EXPECT_EQ(w.made, 2);
}

TEST(SheetPresenter, AFlagSetBeforeRegistrationShowsAndANullFactoryResetsIt)
{
    Window w;
    w.state.sheets().setShowGoTo(true);
    // Registering a flag that is already true shows its sheet right away, without waiting for
    // another change.
    w.add(goTo);
    EXPECT_NE(w.shown(goTo), nullptr);

    // When the factory returns null there is nothing to show, and the presenter sets the flag back
    // to false.
    w.view->sheets().add(connectServer, [](QWidget *) { return nullptr; });
    w.state.sheets().setShowConnectServer(true);
    EXPECT_FALSE(w.state.sheets().showConnectServer()) << "nothing to show: the flag goes back";
}

TEST(SheetPresenter, ClosingTheWindowWithASheetShownIsSafe)
{
    // The state and the view are made on the heap so the view can be deleted while its sheet is
    // still shown, with the state kept alive until after that.
    auto *state = new BrowserState;
    auto *view = new ContentView(*state);
    view->show();
    view->sheets().add(goTo, [](QWidget *parent) { return new TestSheet(parent); });
    state->sheets().setShowGoTo(true);
    QPointer<QDialog> sheet = view->sheets().shown(goTo);
    ASSERT_NE(sheet, nullptr);
    delete view;
    // The sheet is a child of the view's window, so it is deleted together with the view.
    EXPECT_TRUE(sheet.isNull());
    delete state;
    settle();
}
