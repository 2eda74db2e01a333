// The window's file-editing and file-action parts built on their own: a real pane and a
// fake host, no window around them.
#include "BrowserTestSupport.h"
#include "FakeOperationHost.h"
#include "FileActions.h"
#include "FileEditing.h"
#include "Localization.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace BrowserTest;

namespace {

TEST(OperationParts, EditingMovesTheSelectionIntoANewFolderThatItsOwnPaneEnters)
{
    const QString folder = makeTree("parts/editing", {"a.txt", "b.txt", "c.txt"});
    const QString other = makeTree("parts/editing-other", {});
    PaneState pane(folder);
    PaneState otherPane(other);
    // The host is given both panes, so the test can make the other one active while the operation
    // runs.
    FakeOperationHost host({&pane, &otherPane});
    FileEditing editing(host);
    pane.go(folder, false);
    otherPane.go(other, false);
    settle();
    pane.setSelection({folder + "/a.txt", folder + "/b.txt"});

    // Makes a folder under the default name in the pane's folder and moves the two selected files
    // into it.
    editing.newFolderWithSelection();
    host.active = &otherPane; // the user turns to the other pane while the files move
    settle();
    // The new folder has the default name in the current interface language.
    const QString made = folder + u'/' + L("新建文件夹");
    // The pane that began the operation enters the new folder, although another pane is active by
    // the time the move ends.
    EXPECT_EQ(pane.current(), made);
    EXPECT_EQ(otherPane.current(), other);
    EXPECT_EQ(names(pane.items()), (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(QFileInfo::exists(folder + "/c.txt"));
    EXPECT_TRUE(host.refreshed.contains(folder));
    ASSERT_EQ(host.undoHistory().steps().size(), 1);
    // The whole operation is one undo step that holds each file's move into the new folder, and no
    // status text is left.
    EXPECT_EQ(host.undoHistory().steps().last().pairs,
              (QList<UndoLog::Pair>{{folder + "/a.txt", made + "/a.txt"}, {folder + "/b.txt", made + "/b.txt"}}));
    EXPECT_EQ(host.status(), QString());
}

TEST(OperationParts, ActionsDropIntoAFolderAsOneUndoableMove)
{
    const QString folder = makeTree("parts/actions", {"a.txt", "b.txt", "into/"});
    PaneState pane(folder);
    FakeOperationHost host({&pane});
    FileActions actions(host);
    pane.go(folder, false);
    settle();

    // The target folder is among the dropped paths; it is not moved into itself, so only two moves
    // are made and the status counts 2.
    actions.dropInto(folder + "/into", {folder + "/a.txt", folder + "/b.txt", folder + "/into"});
    settle();
    EXPECT_EQ(names(pane.items()), (QStringList{"into"}));
    // Both the source folder and the target folder are refreshed.
    EXPECT_EQ(host.refreshed, (QSet<QString>{folder, folder + "/into"}));
    ASSERT_EQ(host.undoHistory().steps().size(), 1);
    EXPECT_EQ(host.undoHistory().steps().last().kind, OpKind::Move);
    EXPECT_EQ(host.status(), L("已移动 %lld 项", Count(2)));

    host.undoHistory().undo();
    settle();
    // Undoing the single step brings both files back, listed after the folder.
    EXPECT_EQ(names(pane.items()), (QStringList{"into", "a.txt", "b.txt"}));
    EXPECT_TRUE(host.undoHistory().steps().isEmpty());
}

} // namespace
