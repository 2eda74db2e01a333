/*
 * Runs the browser's file actions on real folders made by makeTree. Each test then checks what the
 * action left on disk, in the active pane's selection, in the status text and in the undo history.
 * Every action is followed by settle(), so work queued on the event loop finishes before anything
 * is checked. The fixture sets the interface language to Simplified Chinese, so each status and
 * undo name is compared as that language's exact text. Several tests use the home trash through
 * Trash::filesFolder and Trash::homeTrash, and check both the trashed items and their info
 * records.
 */
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "FileTags.h"
#include "ImmutableFile.h"
#include "Localization.h"
#include "PaneState.h"
#include "ScopedLanguage.h"
#include "Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace BrowserTest;

namespace {

// Fixture that gives each test a fixed interface language, plus helpers to show a folder and to
// list a folder's contents.
class FileActions : public testing::Test
{
protected:
    // A member, so the language is set before the body of any test makes its BrowserState, and
    // every expected status below is in that language.
    ScopedLanguage uiLanguage{QStringLiteral("zh-Hans")};

    // Opens folder in the active pane and selects the named children; with no names it passes an
    // empty set, which is how the tests run actions with nothing selected.
    static void show(BrowserState &browser, const QString &folder, const QStringList &selected = {})
    {
        // settle() lets queued listing work finish before the selection is set.
        browser.activePane()->go(folder, false);
        settle();
        QSet<QString> paths;
        // Names are joined to folder with '/', so the selection holds full paths; a name that does
        // not exist still goes in, which the failure tests rely on.
        for (const QString &name : selected)
            paths << folder + '/' + name;
        browser.activePane()->setSelection(paths);
    }

    // Entries other than . and .., with hidden ones left out, sorted by name, so expectations can
    // be written as plain sorted lists.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// With nothing selected, duplicateSel leaves no status and no undo step. With a file and a folder
// selected, each gets a copy beside it, the copies become the selection and one duplicate step is
// recorded. Undoing that step leaves only the originals.
TEST_F(FileActions, DuplicateSelectsTheCopiesAndUndoTrashesThem)
{
    const QString dir = makeTree("files/dup", {"a.txt", "b/"});
    BrowserState browser;
    show(browser, dir);
    browser.files().duplicateSel(); // nothing selected
    settle();
    EXPECT_TRUE(browser.status().isEmpty());
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());

    show(browser, dir, {"a.txt", "b"});
    browser.files().duplicateSel();
    settle();
    // The suffix goes after the base name and before the extension; "a 副本.txt" sorts before
    // "a.txt" because a space sorts before a dot.
    EXPECT_EQ(entries(dir), (QStringList{"a 副本.txt", "a.txt", "b", "b 副本"}));
    EXPECT_EQ(browser.activePane()->selection(), (QSet<QString>{dir + "/a 副本.txt", dir + "/b 副本"}));
    EXPECT_EQ(browser.status(), "已重复 2 项");
    EXPECT_EQ(browser.undoHistory().undoName(), "重复");

    browser.undoHistory().undo();
    settle();
    EXPECT_EQ(entries(dir), (QStringList{"a.txt", "b"}));
}

// c.txt is never created, so duplicating fails on it after the first two copies exist; the two
// copies are kept and selected and one step covers them.
TEST_F(FileActions, ADuplicateFailingPartWayKeepsWhatWasDone)
{
    const QString dir = makeTree("files/dup-fail", {"a.txt", "b.txt"});
    BrowserState browser;
    // The status gives the count done before the failure and then the error text, which is why
    // only its start is compared.
    show(browser, dir, {"a.txt", "b.txt", "c.txt"}); // c.txt does not exist
    browser.files().duplicateSel();
    settle();
    EXPECT_TRUE(browser.status().startsWith("重复了 2 项后失败：")) << browser.status().toStdString();
    EXPECT_EQ(browser.activePane()->selection().size(), 2);
    ASSERT_EQ(browser.undoHistory().steps().size(), 1);

    // A selection whose only item is missing fails before anything is copied, so a failure status
    // appears but the step count stays at one.
    show(browser, dir, {"gone.txt"});
    browser.files().duplicateSel();
    settle();
    EXPECT_TRUE(browser.status().startsWith("重复失败：")) << browser.status().toStdString();
    EXPECT_EQ(browser.undoHistory().steps().size(), 1); // never an empty step
}

// An empty list adds no step. Three real files and one missing one give three moves and one
// failure. On undo, an item whose old place is taken stays in the trash, and the step keeps it so
// a later undo can restore it.
TEST_F(FileActions, TrashAndUndoNeverOverwrite)
{
    const QString dir = makeTree("files/trash", {"a.txt", "b.txt", "c.txt"});
    BrowserState browser;
    show(browser, dir);
    browser.files().trash({});
    settle();
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());

    browser.files().trash({dir + "/a.txt", dir + "/b.txt", dir + "/c.txt", dir + "/gone.txt"});
    settle();
    EXPECT_TRUE(entries(dir).isEmpty());
    EXPECT_TRUE(browser.status().startsWith("已移到废纸篓 3 项，1 项失败：")) << browser.status().toStdString();
    EXPECT_EQ(browser.undoHistory().undoName(), "移到废纸篓");

    // b.txt is taken again: it stays in the trash, the new b.txt is kept.
    QFile taken(dir + "/b.txt");
    // A new b.txt at the original place, so putting the trashed b.txt back would overwrite it.
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("new");
    taken.close();
    browser.undoHistory().undo();
    settle();
    EXPECT_EQ(entries(dir), (QStringList{"a.txt", "b.txt", "c.txt"}));
    QFile b(dir + "/b.txt");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "new");
    // The status counts the one item left in the trash, and the file written above keeps its
    // content.
    EXPECT_TRUE(browser.status().startsWith("1 项未能放回，仍在废纸篓：")) << browser.status().toStdString();
    EXPECT_TRUE(QFile::exists(Trash::filesFolder() + "/b.txt"));
    // What stayed is offered again: with its old place free, a second undo restores it.
    ASSERT_EQ(browser.undoHistory().steps().size(), 1);
    // Frees the old place; the second undo restores b.txt and empties the history.
    ASSERT_TRUE(QFile::remove(dir + "/b.txt"));
    browser.undoHistory().undo();
    settle();
    EXPECT_EQ(entries(dir), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_FALSE(QFile::exists(Trash::filesFolder() + "/b.txt"));
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());
}

// The file is trashed through Trash::moveToTrash, not the browser, so emptying must also clear
// items this BrowserState never recorded.
TEST_F(FileActions, EmptyTrashEmptiesTheHomeTrash)
{
    const QString dir = makeTree("files/empty", {"x.txt"});
    ASSERT_TRUE(Trash::moveToTrash(dir + "/x.txt"));
    BrowserState browser;
    browser.files().emptyTrash();
    settle();
    EXPECT_EQ(browser.status(), "已清空废纸篓");
    EXPECT_TRUE(entries(Trash::filesFolder()).isEmpty());
}

// Three steps: one duplicate and two trash steps. Emptying deletes everything both trash steps
// would bring back, so both are dropped, the status says so, and only the duplicate step remains.
TEST_F(FileActions, EmptyingTheTrashDropsTheUndoOfWhatItDeleted)
{
    const QString dir = makeTree("files/empty-undo", {"a.txt", "b.txt", "c.txt"});
    BrowserState browser;
    show(browser, dir, {"a.txt", "b.txt"});
    browser.files().duplicateSel(); // an undo step outside the trash
    settle();
    browser.files().trash({dir + "/a.txt"});
    settle();
    browser.files().trash({dir + "/b.txt", dir + "/c.txt"});
    settle();
    ASSERT_EQ(browser.undoHistory().steps().size(), 3);

    browser.files().emptyTrash();
    settle();
    EXPECT_EQ(browser.status(), "已清空废纸篓，其中的项目无法再恢复");
    ASSERT_EQ(browser.undoHistory().steps().size(), 1);
    EXPECT_EQ(browser.undoHistory().undoName(), "重复");

    // Emptied elsewhere (another window, another program): the undo says so and is gone.
    const QString d = makeTree("files/empty-undo-elsewhere", {"d.txt"}) + "/d.txt";
    // Trashed through the browser, so a new step sits on top of the duplicate step.
    browser.files().trash({d});
    settle();
    // Deleted straight from the trash, so the step still points at a file that no longer exists.
    ASSERT_TRUE(QFile::remove(Trash::filesFolder() + "/d.txt"));
    browser.undoHistory().undo();
    settle();
    // Undo counts the missing item in the status and removes the step, which puts the duplicate
    // step back on top.
    EXPECT_EQ(browser.status(), "1 项已不在废纸篓，无法放回");
    EXPECT_EQ(browser.undoHistory().undoName(), "重复");
}

// A trashed folder that emptying cannot delete whole stays in the Trash with its record,
// so it can still go back where it came from; the undo that brings it back says that what
// comes back may be incomplete.
TEST_F(FileActions, AFolderEmptyingLeavesKeepsItsRecordAndItsUndoSaysWhatIsMissing)
{
    const QString dir = makeTree("files/partly", {"Project/keep.txt", "Project/lost.txt", "loose.txt"});
    BrowserState browser;
    browser.files().trash({dir + "/Project", dir + "/loose.txt"});
    settle();
    const QString trashed = Trash::filesFolder() + "/Project";
    ASSERT_TRUE(QFileInfo::exists(trashed + "/keep.txt"));
    // Makes one file inside the trashed folder undeletable, so emptying cannot remove Project
    // whole; if the file system refuses, the test is skipped.
    if (!setImmutable(trashed + "/keep.txt", true))
        GTEST_SKIP() << "cannot make a file immutable here";

    browser.files().emptyTrash();
    settle();
    // Cleared right after emptying, so the undo below can move the folder back.
    setImmutable(trashed + "/keep.txt", false);
    EXPECT_EQ(browser.status(), "清空废纸篓失败：1 项无法删除");
    // Only Project remains, and its .trashinfo record remains with it, so Trash::originalPath
    // still gives its old place; loose.txt and lost.txt are gone.
    EXPECT_EQ(entries(Trash::filesFolder()), QStringList{"Project"});
    EXPECT_EQ(entries(Trash::homeTrash() + "/info"), QStringList{"Project.trashinfo"});
    EXPECT_EQ(Trash::originalPath(trashed), dir + "/Project");

    browser.undoHistory().undo();
    settle();
    EXPECT_EQ(browser.status(),
              "已撤销：移到废纸篓。1 项在清空废纸篓时未能全部删除，放回的可能不完整");
    // Only keep.txt comes back, and the record is removed once the folder is restored.
    EXPECT_EQ(entries(dir + "/Project"), QStringList{"keep.txt"});
    EXPECT_TRUE(entries(Trash::homeTrash() + "/info").isEmpty());
}

// Items already in the trash are not trashed again. They are passed through
// deleteForeverRequested, while the other items are trashed as usual. Deleting one forever removes
// its file and record, and prunes it from the step that trashed it.
TEST_F(FileActions, ItemsInsideTheTrashAreNeverTrashedAgain)
{
    const QString dir = makeTree("files/in-trash", {"a.txt", "b.txt", "outside.txt"});
    BrowserState browser;
    browser.files().trash({dir + "/a.txt", dir + "/b.txt"});
    settle();
    ASSERT_EQ(browser.undoHistory().steps().size(), 1);
    const QString a = Trash::filesFolder() + "/a.txt";
    const QString b = Trash::filesFolder() + "/b.txt";

    // Asked to trash them again (with an item from elsewhere): only the other one moves,
    // the trashed ones are handed to whoever confirms deleting them for good.
    QStringList requested;
    // The leading :: names the browser's FileActions class, since inside the test body the bare
    // name is the fixture.
    QObject::connect(&browser.files(), &::FileActions::deleteForeverRequested,
                     [&](const QStringList &paths) { requested = paths; });
    // a is already in the trash, so only outside.txt moves and a goes to the signal.
    browser.files().trash({a, dir + "/outside.txt"});
    settle();
    EXPECT_EQ(requested, QStringList{a});
    EXPECT_EQ(entries(Trash::filesFolder()), (QStringList{"a.txt", "b.txt", "outside.txt"}));
    // One record per trashed file; none is added for a.
    EXPECT_EQ(entries(Trash::homeTrash() + "/info").size(), 3);

    browser.files().deleteForever({a});
    settle();
    EXPECT_EQ(browser.status(), "已永久删除 1 项");
    EXPECT_EQ(entries(Trash::filesFolder()), (QStringList{"b.txt", "outside.txt"}));
    EXPECT_FALSE(QFile::exists(Trash::homeTrash() + "/info/a.txt.trashinfo"));
    // The first step now only puts b.txt back.
    ASSERT_EQ(browser.undoHistory().steps().size(), 2);
    // The first step held a and b; only b's pair is left, written as the original path and then
    // the path in the trash.
    EXPECT_EQ(browser.undoHistory().steps().first().pairs, (QList<BrowserState::Pair>{{dir + "/b.txt", b}}));

    // A missing path still gives a status, with zero deleted and one failure.
    browser.files().deleteForever({Trash::filesFolder() + "/gone.txt"});
    settle();
    EXPECT_TRUE(browser.status().startsWith("已永久删除 0 项，1 项失败：")) << browser.status().toStdString();
}

// Dropping an item out of the trash removes its record. Undoing puts it back in the trash, and the
// new record gives the drop target as its original path.
TEST_F(FileActions, DroppingAnItemOutOfTheTrashTakesItsRecord)
{
    const QString dir = makeTree("files/drop-out", {"a.txt"});
    const QString to = makeTree("files/drop-out-to", {});
    // The item's path inside the trash, or empty if the move failed; the next assertion stops the
    // test in that case.
    const std::optional<QString> trashed = Trash::moveToTrash(dir + "/a.txt");
    ASSERT_TRUE(trashed);
    BrowserState browser;
    browser.files().dropInto(to, {*trashed});
    settle();
    EXPECT_TRUE(QFile::exists(to + "/a.txt"));
    EXPECT_TRUE(entries(Trash::homeTrash() + "/info").isEmpty());

    // Undone: back in the trash, recorded as trashed from where it was dropped.
    browser.undoHistory().undo();
    settle();
    EXPECT_TRUE(QFile::exists(*trashed));
    EXPECT_EQ(Trash::originalPath(*trashed), to + "/a.txt");
}

// Compressing report.pdf makes report.zip and selects it. Extracting makes a folder named after
// the archive and picks a free name. Missing inputs give failure statuses.
TEST_F(FileActions, CompressAndExtractSelectTheirResult)
{
    const QString dir = makeTree("files/zip", {"report.pdf"});
    BrowserState browser;
    show(browser, dir);
    browser.files().compress({dir + "/report.pdf"});
    settle();
    EXPECT_EQ(browser.status(), "已压缩为 report.zip");
    EXPECT_EQ(browser.activePane()->selection(), QSet<QString>{dir + "/report.zip"});

    // Renamed so the folder made by extracting is shown to follow the archive's name, not the name
    // of the file inside.
    QFile::rename(dir + "/report.zip", dir + "/data.zip");
    browser.files().extract(dir + "/data.zip");
    settle();
    EXPECT_EQ(browser.status(), "已解压到 data");
    // data now exists, so this extract goes to "data 2", which becomes the selection.
    browser.files().extract(dir + "/data.zip");
    settle();
    EXPECT_EQ(browser.status(), "已解压到 data 2");
    EXPECT_EQ(browser.activePane()->selection(), QSet<QString>{dir + "/data 2"});
    EXPECT_TRUE(QFile::exists(dir + "/data 2/report.pdf"));

    browser.files().compress({dir + "/gone.pdf"});
    settle();
    EXPECT_TRUE(browser.status().startsWith("压缩失败：")) << browser.status().toStdString();
    browser.files().extract(dir + "/gone.zip");
    settle();
    EXPECT_TRUE(browser.status().startsWith("解压失败：")) << browser.status().toStdString();
}

// Toggling works per file: the tag is removed where present and added where absent, and success
// leaves the status empty. A name with a comma is refused and the file's tags stay as they were.
TEST_F(FileActions, ToggleTagAddsOrRemovesPerFile)
{
    const QString dir = makeTree("files/tags", {"one.txt", "two.txt"});
    // Also seeds one.txt with Red and Blue before the toggle.
    if (FileTags::write(dir + "/one.txt", {"Red", "Blue"}) != 0)
        GTEST_SKIP() << "the temporary file system has no user extended attributes";
    BrowserState browser;
    show(browser, dir);
    // one.txt has Red and loses it, keeping Blue; two.txt has no tags and gains Red.
    browser.files().toggleTag("Red", {dir + "/one.txt", dir + "/two.txt"});
    settle();
    EXPECT_EQ(FileTags::read(dir + "/one.txt"), QStringList{"Blue"});
    EXPECT_EQ(FileTags::read(dir + "/two.txt"), QStringList{"Red"});
    EXPECT_TRUE(browser.status().isEmpty());

    // A name that cannot be stored is reported, not ignored.
    browser.files().toggleTag("a,b", {dir + "/one.txt"});
    settle();
    EXPECT_TRUE(browser.status().startsWith("无法更改 1 项的标签“a,b”：")) << browser.status().toStdString();
    EXPECT_EQ(FileTags::read(dir + "/one.txt"), QStringList{"Blue"});
}

} // namespace
