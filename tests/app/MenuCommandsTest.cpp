// The menus of a browser window: what they enable, what they act on, and how they leave
// a focused text field its own editing keys.
#include "BrowserState.h"
#include "Localization.h"
#include "LoopbackHttp.h"
#include "MainWindow.h"
#include "MenuCommands.h"
#include "ModelDownload.h"
#include "PaneState.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"
#include "Trash.h"
#include "WindowTeardown.h"
#include "kit/SheetPresenter.h"
#include "window/ContentView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TestSupport::waitUntil;

// Fixture for the menu tests. Each test starts with a Chinese interface, a `docs` folder holding
// exactly `a.txt` and `b.txt`, and the default model download pointed at a loopback file. TearDown
// restores the language and deletes the windows the test opened.
class Menus : public ::testing::Test
{
protected:
    // Set in SetUp and changed by the language test. Cleared in TearDown so the next test does not
    // inherit whichever language the last `set` chose.
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        // The expected titles below, such as "撤销 " and "文件", are the zh-Hans texts, so every test
        // starts in that language.
        uiLanguage.set(QStringLiteral("zh-Hans"));
        // Windows start the automatic model download: it goes nowhere.
        ModelDownload::ModelFile file;
        file.urls = {QStringLiteral("http://127.0.0.1:9/model.gguf")};
        file.sha256 = QString(64, u'0');
        // The target sits under `TestSupport::root()`, so anything the download writes stays
        // inside the test tree.
        file.targetPath = TestSupport::root() + QStringLiteral("/models/test.gguf");
        // Must be set before `openWindow`, because creating a window is what starts the download.
        ModelDownload::setDefaultFile(file);
        // Exactly two files: `openWindow` waits for a listing of size 2, and several checks count
        // the folder's files against 2.
        folder = TestSupport::makeFolder(QStringLiteral("docs"));
        for (const char *name : {"a.txt", "b.txt"})
            TestSupport::writeFile(folder + u'/' + QLatin1String(name), "x");
    }

    void TearDown() override
    {
        uiLanguage.clear();
        // Nothing else in the fixture deletes the windows that `openWindow` creates, so they are
        // removed here and none lingers into the next test.
        TestSupport::deleteMainWindows();
    }

    // A shown, active window whose pane lists `folder`.
    MainWindow *openWindow()
    {
        auto *window = MainWindow::openNew();
        // Shortcuts sent by `QTest::keyClick` only reach a window that is active, so activation is
        // awaited before the window is returned.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        PaneState *pane = window->state().activePane();
        // Moving from the window's start folder to `folder` leaves a history entry, which is why
        // "back" is enabled right away in the first test.
        pane->go(folder, true);
        // The listing arrives asynchronously; waiting for both items means any selection set
        // afterwards refers to listed files.
        EXPECT_TRUE(waitUntil([&] { return pane->items().size() == 2; }));
        return window;
    }

    // A missing id is reported as a failure naming the id, and the null result is still returned
    // to the caller.
    static QAction *action(MainWindow *window, const char *id)
    {
        QAction *found = window->commands()->action(QString::fromLatin1(id));
        EXPECT_TRUE(found) << id;
        return found;
    }

    QString folder;
};

TEST_F(Menus, EnabledStatesAndTheUndoTitleFollowTheWindowState)
{
    MainWindow *window = openWindow();
    BrowserState &state = window->state();
    PaneState *pane = state.activePane();
    const auto enabled = [&](const char *id) { return action(window, id)->isEnabled(); };
    // These actions act on the selection: with an empty selection each must be disabled, and with
    // one item selected each must be enabled.
    const QList<const char *> selectionRule{"copyPath", "duplicate", "showInfo", "compress",
                                            "open", "trash", "openSelection"};

    pane->setSelection({});
    for (const char *id : selectionRule)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(enabled("undo"));
    // With an empty history the undo title is the bare prefix followed by a space, with no step
    // name after it.
    EXPECT_EQ(action(window, "undo")->text(), "撤销 ");
    EXPECT_TRUE(enabled("back")); // the window came from its start folder
    EXPECT_FALSE(enabled("forward"));
    EXPECT_TRUE(enabled("up"));
    // These actions do not depend on the selection, so they stay enabled even with nothing
    // selected.
    for (const char *id : {"newFolder", "copy", "paste", "emptyTrash", "cycleLayout", "home"})
        EXPECT_TRUE(enabled(id)) << id;

    // A disabled item's shortcut does nothing: no copy is made.
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
    // Pending work is drained first, so a copy that had been started would already be visible; the
    // folder still holds its two files.
    TestSupport::finishWork();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);

    pane->setSelection({folder + "/a.txt"});
    for (const char *id : selectionRule)
        EXPECT_TRUE(enabled(id)) << id;

    // The step name contains "&". In a QAction text a single "&" marks a mnemonic, so the title
    // shows it doubled, "重命名 && 移动", which displays as one literal ampersand.
    state.undoHistory().push(QStringLiteral("重命名 & 移动"), OpKind::Move, {}, Reversal::MoveBack);
    EXPECT_TRUE(enabled("undo"));
    EXPECT_EQ(action(window, "undo")->text(), "撤销 重命名 && 移动");

    pane->goBack();
    // Going back to the start folder leaves `folder` ahead in the history, which enables
    // "forward".
    EXPECT_TRUE(enabled("forward"));
    pane->go(QStringLiteral("/"), true);
    // "/" has no parent, so "up" is disabled there.
    EXPECT_FALSE(enabled("up"));
    action(window, "up")->trigger(); // disabled: not even an explicit trigger runs it
    EXPECT_EQ(pane->current(), "/");

    // The active pane is followed when it changes.
    state.setLayout(PaneLayout::Dual);
    // With two panes, the second is made active and given an empty selection. "duplicate" turns
    // off even though pane 0 still has `a.txt` selected, which shows the actions read the active
    // pane.
    state.setActivePane(1);
    state.activePane()->setSelection({});
    EXPECT_FALSE(enabled("duplicate"));
}

TEST_F(Menus, LayoutCyclesAndCloseCollapsesBeforeItCloses)
{
    MainWindow *window = openWindow();
    BrowserState &state = window->state();
    // Starting from Single, four triggers step through Dual, TriPin and Quad and land back on
    // Single, so the loop checks the whole cycle.
    const QList<PaneLayout> ring{PaneLayout::Dual, PaneLayout::TriPin, PaneLayout::Quad, PaneLayout::Single};
    for (PaneLayout expected : ring) {
        action(window, "cycleLayout")->trigger();
        EXPECT_EQ(state.layout(), expected);
    }
    // Ctrl+Alt+3 selects TriPin directly, without stepping through the cycle.
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(state.layout(), PaneLayout::TriPin);

    // The QPointer becomes null once the window object is destroyed; that is how the final close
    // is detected.
    QPointer<MainWindow> alive(window);
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // From TriPin, the first Ctrl+W only collapses the layout to Single, and the window stays
    // open.
    EXPECT_EQ(state.layout(), PaneLayout::Single);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // In Single, Ctrl+W closes the window itself. Destruction is observed by polling rather than
    // checked at once.
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
}

TEST_F(Menus, FocusedTextFieldKeepsItsEditingKeysAndItemsStayOnDisk)
{
    MainWindow *window = openWindow();
    BrowserState &state = window->state();
    PaneState *pane = state.activePane();
    pane->setSelection({folder + "/a.txt"});
    // A plain line edit inside the window's content. While it has focus, the window's edit actions
    // must operate on its text instead of on the selected `a.txt`.
    auto *field = new QLineEdit(window->content());
    field->show();
    field->setFocus();
    // Focus changes are delivered through events, so the test waits until the window reports the
    // field as its focus widget before triggering anything.
    ASSERT_TRUE(waitUntil([&] { return window->focusWidget() == field; }));
    QClipboard *clipboard = QGuiApplication::clipboard();

    // By the menu items.
    field->setText(QStringLiteral("hello"));
    field->selectAll();
    action(window, "copy")->trigger();
    // "copy" put the field's selected text on the clipboard rather than the selected file.
    EXPECT_EQ(clipboard->text(), "hello");
    action(window, "cut")->trigger();
    EXPECT_EQ(field->text(), "");
    action(window, "pasteMove")->trigger(); // a plain paste of the text
    EXPECT_EQ(field->text(), "hello");
    state.undoHistory().push(QStringLiteral("移动"), OpKind::Move, {}, Reversal::MoveBack);
    // A step pushed to the window's history must stay untouched: the trigger undoes the field's
    // paste, the history keeps its one step, and it is not left in an undoing state.
    action(window, "undo")->trigger(); // the field's undo, not the window's
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(state.undoHistory().steps().size(), 1);
    EXPECT_FALSE(state.undoHistory().undoing());
    action(window, "trash")->trigger();

    // By the keys.
    field->setText(QStringLiteral("abc"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "abc");
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    // With the cursor at 0, Delete removes the "a" of "abc", leaving "bc".
    EXPECT_EQ(field->text(), "bc");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // The clipboard still holds "abc" from the Ctrl+C above, and pasting it at the cursor (still
    // at 0) gives "abc" + "bc" = "abcbc".
    EXPECT_EQ(field->text(), "abcbc");

    // During an inline rename the item is not trashed either, wherever the focus is.
    window->content()->setFocus();
    // With the focus moved off the field and the field hidden, only the rename state remains to
    // keep "trash" from acting.
    field->hide();
    state.editing().setEditingRename(folder + "/a.txt");
    action(window, "trash")->trigger();
    // Pending work is drained, so a trash that had been started would already have removed the
    // file.
    TestSupport::finishWork();
    EXPECT_TRUE(QFile::exists(folder + "/a.txt"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2); // nothing pasted into the folder
    // The earlier "cut" acted on the field's text, so no file was marked as cut.
    EXPECT_TRUE(state.editing().cutSet().isEmpty());

    // Without the field and the rename, the same item goes to the trash once the inline
    // editor has closed and given the keyboard back.
    state.editing().setEditingRename({});
    // The inline editor is itself a QLineEdit. The test waits until focus has left any line edit;
    // otherwise the trash below would again be taken as a text edit.
    ASSERT_TRUE(waitUntil([&] { return !qobject_cast<QLineEdit *>(window->focusWidget()); }));
    action(window, "trash")->trigger();
    // On failure, the window's status line is printed, since it may explain why the trash did not
    // happen.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(folder + "/a.txt"); })) << state.status().toStdString();
}

TEST_F(Menus, FlagsShowOrToggleAndEachWindowActsOnItsOwnState)
{
    MainWindow *first = openWindow();
    MainWindow *second = openWindow();
    first->state().activePane()->setSelection({folder + "/a.txt"});

    action(first, "showInfo")->trigger();
    // A second "showInfo" leaves the inspector shown; only "toggleInspector" flips it.
    action(first, "showInfo")->trigger(); // shows, never hides
    EXPECT_TRUE(first->state().sheets().showInspector());
    action(first, "toggleInspector")->trigger();
    EXPECT_FALSE(first->state().sheets().showInspector());

    action(second, "viewIcon")->trigger();
    action(second, "toggleHidden")->trigger();
    EXPECT_EQ(second->state().viewMode(), ViewMode::Icon);
    EXPECT_TRUE(second->state().showHidden());
    // The first window keeps its list view and hidden files stay off: each window's actions change
    // only that window's state.
    EXPECT_EQ(first->state().viewMode(), ViewMode::List);
    EXPECT_FALSE(first->state().showHidden());

    PaneState *pane = second->state().activePane();
    action(second, "sortDate")->trigger();
    EXPECT_EQ(pane->sortKey(), SortKey::Date);
    // Choosing date sorting makes the order descending.
    EXPECT_FALSE(pane->sortAsc()); // newest first
    action(second, "sortName")->trigger();
    action(second, "sortName")->trigger();
    EXPECT_EQ(pane->sortKey(), SortKey::Name);
    // After the date sort and two name triggers, the second window sorts by name, descending. The
    // first window keeps name, ascending.
    EXPECT_FALSE(pane->sortAsc());
    EXPECT_EQ(first->state().activePane()->sortKey(), SortKey::Name);
    EXPECT_TRUE(first->state().activePane()->sortAsc());

    action(second, "home")->trigger();
    EXPECT_EQ(pane->current(), QDir::homePath());
    // "home" moved only the second window's pane; the first still shows `folder`.
    EXPECT_EQ(first->state().activePane()->current(), folder);
}

TEST_F(Menus, EveryShortcutIsUniqueAndTheApplicationItemsAskTheApplication)
{
    MainWindow *window = openWindow();
    // Maps each shortcut's text to the object name of the action that owns it. A second owner
    // fails with both names.
    QHash<QString, QString> owner;
    for (QAction *item : window->commands()->actions()) {
        for (const QKeySequence &keys : item->shortcuts()) {
            // `toString` gives text in the form used by `expected` below, for example
            // "Ctrl+Shift+N".
            const QString text = keys.toString();
            EXPECT_FALSE(owner.contains(text)) << text.toStdString() << " is on both "
                                               << owner.value(text).toStdString() << " and "
                                               << item->objectName().toStdString();
            owner.insert(text, item->objectName());
        }
    }
    // Some actions own two shortcuts: "back" has Alt+Left and Ctrl+[, and "goToFolder" has Ctrl+L
    // and Ctrl+Shift+G.
    const QHash<QString, QString> expected{
        {"Ctrl+N", "newWindow"}, {"Ctrl+Q", "quit"}, {"Ctrl+Alt+N", "newFolderWithSelection"},
        {"Ctrl+Shift+N", "newFolder"}, {"Del", "trash"}, {"Ctrl+H", "toggleHidden"},
        {"Alt+Left", "back"}, {"Ctrl+[", "back"}, {"Alt+Up", "up"}, {"Ctrl+Alt+V", "pasteMove"},
        {"Ctrl+L", "goToFolder"}, {"Ctrl+Shift+G", "goToFolder"},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(owner.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(action(window, "emptyTrash")->shortcuts().isEmpty());
    QStringList menus;
    for (const QAction *menu : window->menuBar()->actions())
        menus << menu->text();
    // The menu bar holds exactly these five top-level menus, in this order, in the zh-Hans
    // interface.
    EXPECT_EQ(menus, (QStringList{"文件", "编辑", "显示", "前往", "搜索"}));
    EXPECT_EQ(action(window, "contentSearch")->shortcut(), QKeySequence("Ctrl+Shift+F"));

    // The application's own items go to the application, not to a window.
    BrowserState state;
    QMainWindow bare;
    int newWindows = 0;
    int quits = 0;
    // A MenuCommands built over a bare QMainWindow and a fresh state. The first two application
    // callbacks count calls, so the test can see that "newWindow" and "quit" reach them instead of
    // acting on a window.
    MenuCommands commands(state, &bare, {[&] { ++newWindows; }, [&] { ++quits; }});
    commands.action(QStringLiteral("newWindow"))->trigger();
    commands.action(QStringLiteral("quit"))->trigger();
    EXPECT_EQ(newWindows, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(Menus, SettingsOpensTheSettingsWithCtrlComma)
{
    BrowserState state;
    QMainWindow bare;
    int opened = 0;
    // Only `openSettings` is given; the test needs no other application callback.
    MenuCommands::AppActions app;
    app.openSettings = [&] { ++opened; };
    MenuCommands commands(state, &bare, app);
    QAction *settings = commands.action(QStringLiteral("settings"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->text(), "设置…");
    EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The settings item lives in the edit menu.
    EXPECT_TRUE(commands.menu(QStringLiteral("editMenu"))->actions().contains(settings));
    settings->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(Menus, EmptyingTheTrashAsksFirstAndCancelChangesNothing)
{
    MainWindow *window = openWindow();
    ASSERT_TRUE(Trash::moveToTrash(folder + "/b.txt"));
    // Exactly one item is in the Trash, so the confirmation is expected to mention the count 1.
    ASSERT_EQ(Trash::itemCount(), 1);

    // The question shows once the Trash has been counted off the GUI thread.
    const auto ask = [&] {
        action(window, "emptyTrash")->trigger();
        QMessageBox *box = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            box = window->findChild<QMessageBox *>(QStringLiteral("emptyTrashConfirm"));
            return box && box->isVisible();
        }));
        return box;
    };
    QMessageBox *box = ask();
    ASSERT_TRUE(box);
    // The question is modal to the window, not to the whole application.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // Cancel is the default button, so pressing Enter does not empty the Trash.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    EXPECT_TRUE(box->text().contains(u'1') || box->informativeText().contains(u'1'));
    box->button(QMessageBox::Cancel)->click();
    TestSupport::finishWork();
    // After Cancel and drained work, the Trash still holds its one item.
    EXPECT_EQ(Trash::itemCount(), 1);

    box = ask();
    ASSERT_TRUE(box);
    // The confirming button is found by its object name and clicked.
    box->findChild<QPushButton *>(QStringLiteral("emptyTrashButton"))->click();
    EXPECT_TRUE(waitUntil([&] { return Trash::itemCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return window->state().status() == "已清空废纸篓"; }));
}

TEST_F(Menus, LanguageChangeRetitlesInPlaceAndKeepsTheWindowState)
{
    MainWindow *window = openWindow();
    BrowserState *state = &window->state();
    // The layout is changed before the language switch, so the test can show the switch keeps it.
    state->setLayout(PaneLayout::Dual);
    uiLanguage.set(QStringLiteral("en"));
    EXPECT_EQ(window->commands()->menu(QStringLiteral("fileMenu"))->title(), "File");
    EXPECT_EQ(action(window, "undo")->text(), "Undo ");
    // The same state object is still in use after the switch, so the titles changed without the
    // window's state being rebuilt.
    EXPECT_EQ(&window->state(), state);
    EXPECT_EQ(state->layout(), PaneLayout::Dual);
    uiLanguage.set(QStringLiteral("zh-Hans"));
    EXPECT_EQ(action(window, "newWindow")->text(), "新建窗口");
}

} // namespace

TEST_F(Menus, GoToFolderPresentsTheWindowsGoToSheet)
{
    MainWindow *window = openWindow();
    // Names the go-to sheet's getter, setter and change signal, so the presenter can be asked
    // which dialog it shows for that flag.
    const SheetPresenter::Flag goTo{&WindowSheets::showGoTo, &WindowSheets::setShowGoTo, &WindowSheets::showGoToChanged};
    EXPECT_EQ(action(window, "goToFolder")->text(), "前往文件夹…");
    action(window, "goToFolder")->trigger();
    // Events are processed so the presenter can react to the flag change before the sheet is
    // queried.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->state().sheets().showGoTo());
    QDialog *sheet = window->content()->sheets().shown(goTo);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "goToSheet");
    sheet->reject();
    QCoreApplication::processEvents();
    // Rejecting the dialog clears the flag again once its events are processed.
    EXPECT_FALSE(window->state().sheets().showGoTo());
}
