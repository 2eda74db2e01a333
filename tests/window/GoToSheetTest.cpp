// The go-to sheet in a window's content over a temporary HOME: the text goes to the window
// model exactly as typed, every way of leaving closes the sheet, and a new sheet is empty.
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "kit/SheetPresenter.h"
#include "window/ContentView.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace BrowserTest;

namespace {

// Binds WindowSheets' showGoTo getter, setter and change signal into one flag. The presenter's
// shown() finds the go-to sheet by this flag.
const SheetPresenter::Flag goToFlag{&WindowSheets::showGoTo, &WindowSheets::setShowGoTo, &WindowSheets::showGoToChanged};

// A content view over its own BrowserState. The active pane is sent to the folder and settled
// before the view is built, so the view starts on the finished folder.
struct Window
{
    BrowserState state;
    ContentView *view = nullptr;

    explicit Window(const QString &folder)
    {
        state.activePane()->go(folder, false);
        settle();
        view = new ContentView(state);
        view->resize(1280, 800);
        view->show();
        QCoreApplication::processEvents();
    }
    // The view is deleted first, then pending events and deferred deletions are settled while
    // state, a member, still exists.
    ~Window()
    {
        delete view;
        settle();
    }
    // Raises the flag as the menu does and returns the sheet shown for it.
    QDialog *open()
    {
        // Opening goes through the model flag, as the menu does. Processing events lets the
        // presenter react to showGoToChanged before the lookup.
        state.sheets().setShowGoTo(true);
        QCoreApplication::processEvents();
        return view->sheets().shown(goToFlag);
    }
    QDialog *shown() const { return view->sheets().shown(goToFlag); }
};

QLineEdit *field(QDialog *sheet)
{
    // Found by object name. findChild returns null when the sheet has no such child.
    return sheet->findChild<QLineEdit *>(QStringLiteral("goToPath"));
}

QPushButton *button(QDialog *sheet, const char *name)
{
    return sheet->findChild<QPushButton *>(QString::fromLatin1(name));
}

enum class Submit { Return, Click };

// Return goes to the field and a click to the Go button; both routes must behave alike. Events are
// processed afterwards so the model and the sheet show the outcome before the caller checks.
void submit(QDialog *sheet, Submit how)
{
    if (how == Submit::Return)
        QTest::keyClick(field(sheet), Qt::Key_Return);
    else
        QTest::mouseClick(button(sheet, "goToGo"), Qt::LeftButton);
    QCoreApplication::processEvents();
}

} // namespace

TEST(GoToSheet, TildeDownloadsOpensInTheActivePaneAndBackReturns)
{
    ScopedLanguage zh(QStringLiteral("zh-Hans"));
    const QString downloads = QDir::homePath() + QStringLiteral("/Downloads");
    QDir().mkpath(downloads);
    const QString start = makeTree(QStringLiteral("goto-start"), {QStringLiteral("a.txt")});

    // Each route gets a fresh Window, so the back history checked below holds only that
    // iteration's single step.
    for (const Submit how : {Submit::Return, Submit::Click}) {
        SCOPED_TRACE(how == Submit::Return ? "Return" : "click");
        Window w(start);
        QDialog *sheet = w.open();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        // The zh-Hans placeholder, with the field's fixed 380 px width and Go as the default
        // button.
        EXPECT_EQ(field(sheet)->placeholderText(), "/home/… 或 ~/Downloads");
        EXPECT_EQ(field(sheet)->width(), 380);
        EXPECT_TRUE(button(sheet, "goToGo")->isDefault());

        // keyClicks types character by character into the field, as a user would, before
        // submitting.
        QTest::keyClicks(field(sheet), QStringLiteral("~/Downloads"));
        submit(sheet, how);
        EXPECT_EQ(w.state.activePane()->current(), downloads);
        // back() holds only the start folder, so the jump recorded exactly one step.
        EXPECT_EQ(w.state.activePane()->back(), QStringList{start}) << "one recorded step";
        EXPECT_FALSE(w.state.sheets().showGoTo());
        EXPECT_EQ(w.shown(), nullptr);
        settle();

        // Going back must return to the start, so the recorded step is usable as well as present.
        w.state.activePane()->goBack();
        settle();
        EXPECT_EQ(w.state.activePane()->current(), start);
    }
}

TEST(GoToSheet, AWrongPathKeepsTheSheetWithTheTextAndTheReasonAndLeavesThePane)
{
    ScopedLanguage zh(QStringLiteral("zh-Hans"));
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Downloads"));
    const QString start = makeTree(QStringLiteral("goto-wrong"), {QStringLiteral("a.txt")});
    // Texts that must be refused: a file, an empty text, a missing folder, and ~/Downloads with a
    // leading or a trailing space. The spaces are expected to make the path invalid, not to be
    // trimmed away.
    const QStringList texts = {start + QStringLiteral("/a.txt"), QString(), start + QStringLiteral("/nosuch"),
                               QStringLiteral(" ~/Downloads"), QStringLiteral("~/Downloads ")};
    for (const QString &text : texts) {
        for (const Submit how : {Submit::Return, Submit::Click}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("[%1] %2").arg(text, how == Submit::Return ? "Return" : "click")));
            Window w(start);
            QDialog *sheet = w.open();
            ASSERT_NE(sheet, nullptr);
            field(sheet)->setText(text);
            submit(sheet, how);
            EXPECT_EQ(w.state.activePane()->current(), start);
            EXPECT_TRUE(w.state.activePane()->back().isEmpty());
            // The model's status carries the same zh-Hans reason that the sheet's reason label
            // shows below.
            EXPECT_EQ(w.state.status(), "路径不存在或不是文件夹");
            // Nothing typed is lost: the sheet stays with the text and says why.
            EXPECT_TRUE(w.state.sheets().showGoTo());
            ASSERT_EQ(w.shown(), sheet);
            EXPECT_EQ(field(sheet)->text(), text);
            const auto *reason = sheet->findChild<QLabel *>(QStringLiteral("goToReason"));
            ASSERT_TRUE(reason);
            EXPECT_TRUE(reason->isVisible());
            EXPECT_EQ(reason->text(), "路径不存在或不是文件夹");

            // Mended, the same sheet goes there and closes.
            field(sheet)->setText(start);
            // The same sheet object, given a valid folder, must navigate and lower the flag
            // through the same route that just failed.
            submit(sheet, how);
            EXPECT_FALSE(w.state.sheets().showGoTo());
            EXPECT_EQ(w.shown(), nullptr);
        }
    }
}

TEST(GoToSheet, CancelOnlyClosesAndTheNextSheetStartsEmpty)
{
    ScopedLanguage zh(QStringLiteral("zh-Hans"));
    const QString start = makeTree(QStringLiteral("goto-cancel"), {QStringLiteral("a.txt"), QStringLiteral("sub/")});
    Window w(start);
    // A status set before opening must still be there after Cancel, so cancelling leaves the
    // status line alone.
    w.state.setStatus(QStringLiteral("before"));
    QDialog *sheet = w.open();
    ASSERT_NE(sheet, nullptr);
    field(sheet)->setText(start + QStringLiteral("/sub"));
    EXPECT_EQ(button(sheet, "goToCancel")->text(), "取消");
    QTest::mouseClick(button(sheet, "goToCancel"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.state.sheets().showGoTo());
    EXPECT_EQ(w.shown(), nullptr);
    EXPECT_EQ(w.state.activePane()->current(), start);
    EXPECT_EQ(w.state.status(), "before");

    settle(); // the closed sheet is deleted later
    QDialog *again = w.open();
    ASSERT_NE(again, nullptr);
    // A new dialog, not the cancelled one reused, which is why its field starts empty.
    EXPECT_NE(again, sheet);
    EXPECT_TRUE(field(again)->text().isEmpty());

    // Asking again while it is shown keeps the same sheet and what was typed.
    field(again)->setText(QStringLiteral("typed"));
    // Raising the flag while the sheet is already shown must not replace it or clear what was
    // typed.
    w.state.sheets().setShowGoTo(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.shown(), again);
    EXPECT_EQ(field(again)->text(), "typed");

    // Escape closes it like "取消".
    QTest::keyClick(field(again), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.state.sheets().showGoTo());
    EXPECT_EQ(w.state.activePane()->current(), start);
}
