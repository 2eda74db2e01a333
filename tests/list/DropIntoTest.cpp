// The drop operation of the window model: what it skips, what it moves, one undo step.
#include "ListTestSupport.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ListTest;

namespace {

// Fixture for BrowserState::files().dropInto. The language member is declared before state, so it
// is constructed before the BrowserState and the status and step names come out in the language
// L() compares against.
class DropInto : public testing::Test
{
protected:
    ScopedLanguage uiLanguage{QStringLiteral("zh-Hans")};

    // Drops and waits for the move and its refresh.
    void drop(const QString &folder, const QStringList &paths)
    {
        // Every assertion after a drop reads the disk, the status or the undo history, so the call
        // is always followed by settle() before the test looks.
        state.files().dropInto(folder, paths);
        settle();
    }
    void undo()
    {
        // Undoes the newest step of the shared history and settles the same way drop does.
        state.undoHistory().undo();
        settle();
    }

    BrowserState state;
};

TEST_F(DropInto, NothingHappensForItemsAlreadyThereOrIntoThemselves)
{
    const QString root = makeTree("drop-noop", {"a.txt", "sub/", "sub/deep/"});
    QDir().mkpath(root + "/sub/deep");
    // A symbolic link to root, so the link cases below name the same folder by a different string
    // and check that the comparison goes by the real folder.
    QFile::link(root, TestSupport::root() + "/drop-noop-link");
    show(state, root);
    const QString link = TestSupport::root() + "/drop-noop-link";

    const struct
    {
        const char *what;
        QString folder;
        QStringList paths;
    } cases[] = {
        {"own folder", root, {root + "/a.txt"}},
        {"own folder with a trailing slash", root + "/", {root + "/a.txt"}},
        {"own folder through a link", link, {root + "/a.txt"}},
        {"a folder onto itself", root + "/sub", {root + "/sub"}},
        {"a folder into its child", root + "/sub/deep", {root + "/sub"}},
        {"a folder into itself through a link", link + "/sub", {root + "/sub"}},
        {"nothing", root + "/sub", {}},
    };
    // The cases run in turn on one tree, so a case that did move something would change what the
    // later ones see; the checks after the loop confirm that nothing left its place.
    for (const auto &c : cases) {
        drop(c.folder, c.paths);
        EXPECT_TRUE(state.undoHistory().steps().isEmpty()) << c.what;
        EXPECT_TRUE(state.status().isEmpty()) << c.what;
    }
    EXPECT_TRUE(QFileInfo::exists(root + "/a.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "/sub/deep"));
}

TEST_F(DropInto, AFolderIntoItselfIsSkippedAndTheOthersMove)
{
    const QString root = makeTree("drop-self", {"a.txt", "box/"});
    const QString other = makeTree("drop-self-other", {"b.txt"});
    show(state, root);
    // The box onto itself is skipped, while b.txt from the other tree and a.txt from root still
    // move, so the count is 2 out of 3 paths.
    drop(root + "/box", {root + "/box", other + "/b.txt", root + "/a.txt"});
    EXPECT_TRUE(QFileInfo::exists(root + "/box/b.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "/box/a.txt"));
    EXPECT_EQ(state.status(), L("已移动 %lld 项", Count(2)));
    // Both moved files share one undo step.
    ASSERT_EQ(state.undoHistory().steps().size(), 1);
}

TEST_F(DropInto, ThreeFilesAreOneStepAndUndoBringsThemBack)
{
    const QString from = makeTree("drop-three", {"1.txt", "2.txt", "3.txt"});
    const QString into = makeTree("drop-three-into", {});
    show(state, into);
    const QStringList paths{from + "/1.txt", from + "/2.txt", from + "/3.txt"};
    drop(into, paths);
    EXPECT_EQ(state.status(), L("已移动 %lld 项", Count(3)));
    // Three moves make one step, and its name is the move text.
    ASSERT_EQ(state.undoHistory().steps().size(), 1);
    EXPECT_EQ(state.undoHistory().undoName(), L("移动"));
    EXPECT_EQ(names(state.activePane()->items()), QStringList({"1.txt", "2.txt", "3.txt"}));
    // Undo returns all three to their first paths and leaves the pane's folder empty again.
    undo();
    for (const QString &path : paths)
        EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    EXPECT_TRUE(state.activePane()->items().isEmpty());
}

TEST_F(DropInto, SameNamesFromTwoFoldersBothStayAndGoBack)
{
    const QString one = makeTree("drop-same-1", {"note.txt"});
    const QString two = makeTree("drop-same-2", {"note.txt"});
    const QString into = makeTree("drop-same-into", {});
    TestSupport::writeFile(one + "/note.txt", "one");
    TestSupport::writeFile(two + "/note.txt", "two");
    show(state, into);
    // The first note.txt takes the free name; the second, clashing with it, gets " 2" before its
    // extension, as the reads below check by content.
    drop(into, {one + "/note.txt", two + "/note.txt"});
    EXPECT_EQ(TestSupport::readFile(into + "/note.txt"), "one");
    EXPECT_EQ(TestSupport::readFile(into + "/note 2.txt"), "two");
    // Undo has to send each file back to its own folder, which the contents "one" and "two" tell
    // apart.
    undo();
    EXPECT_EQ(TestSupport::readFile(one + "/note.txt"), "one");
    EXPECT_EQ(TestSupport::readFile(two + "/note.txt"), "two");
}

TEST_F(DropInto, AFailurePartWayKeepsWhatMovedAsTheStep)
{
    const QString from = makeTree("drop-fail", {"1.txt", "3.txt"});
    const QString into = makeTree("drop-fail-into", {});
    show(state, into);
    // With both 1.txt and 3.txt on disk, a count of 1 means the move stops at the missing 2.txt
    // and does not carry on to 3.txt.
    drop(into, {from + "/1.txt", from + "/2.txt", from + "/3.txt"}); // the second is missing
    EXPECT_TRUE(QFileInfo::exists(into + "/1.txt"));
    EXPECT_TRUE(state.status().startsWith(L("已移动 %lld 项，其余失败：%@", Count(1), QString())))
        << qPrintable(state.status());
    // The prefix is the message with an empty detail, so a longer status shows the failure text
    // was appended.
    EXPECT_GT(state.status().size(), L("已移动 %lld 项，其余失败：%@", Count(1), QString()).size());
    // The step holds just what moved, here 1.txt, and undo takes it back.
    ASSERT_EQ(state.undoHistory().steps().size(), 1);
    undo();
    EXPECT_TRUE(QFileInfo::exists(from + "/1.txt"));
    EXPECT_FALSE(QFileInfo::exists(into + "/1.txt"));

    // Nothing moved at all: no step.
    drop(into, {from + "/missing.txt"});
    // When nothing moved, no step is recorded, yet the status still reports a count of 0 with the
    // failure.
    EXPECT_EQ(state.undoHistory().steps().size(), 0);
    EXPECT_TRUE(state.status().startsWith(L("已移动 %lld 项，其余失败：%@", Count(0), QString())));
}

TEST_F(DropInto, UndoOntoARetakenNameLeavesBothAndSaysSo)
{
    const QString from = makeTree("drop-retaken", {"a.txt", "b.txt"});
    const QString into = makeTree("drop-retaken-into", {});
    TestSupport::writeFile(from + "/a.txt", "moved");
    show(state, into);
    drop(into, {from + "/a.txt", from + "/b.txt"});
    // The old name of a.txt is taken again after the move, with different content.
    TestSupport::writeFile(from + "/a.txt", "new"); // someone takes the old name
    // Undo cannot put a.txt back without overwriting the new file, so both copies stay; b.txt
    // still goes back, and the status counts one item that could not return.
    undo();
    EXPECT_EQ(TestSupport::readFile(from + "/a.txt"), "new");
    EXPECT_EQ(TestSupport::readFile(into + "/a.txt"), "moved");
    EXPECT_TRUE(QFileInfo::exists(from + "/b.txt"));
    EXPECT_TRUE(state.status().startsWith(L("%lld 项无法移回原处：%@", Count(1), QString())))
        << state.status().toStdString();
    // The step remains because a.txt still has a way back to offer.
    EXPECT_EQ(state.undoHistory().steps().size(), 1); // a.txt's way back is still offered
}

} // namespace
