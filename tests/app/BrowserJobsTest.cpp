// The browser's background writes as jobs of the process-wide registry: quitting can
// stop them between items, and once it has begun they do not start.
#include "BrowserState.h"
#include "FileJobs.h"
#include "LoopbackHttp.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "Trash.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using TestSupport::waitUntil;

// Hidden files count too, so a hidden leftover in the target would show up in the comparisons.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// `browser`'s pane on `folder`, listed, with every file selected.
void selectAll(BrowserState &browser, const QString &folder)
{
    PaneState *pane = browser.activePane();
    pane->go(folder, false);
    // Waits until the pane lists as many items as the folder holds files, so the selection below
    // covers them all.
    ASSERT_TRUE(waitUntil([&] { return pane->items().size() == filesIn(folder).size(); }));
    QSet<QString> all;
    for (const FileItem &item : pane->items())
        all << item.path;
    pane->setSelection(all);
}

TEST(BrowserJobs, CancelledPasteKeepsWhatItCopiedAndLeavesNoPartialFile)
{
    const QString source = TestSupport::makeFolder(QStringLiteral("source"));
    const QString target = TestSupport::makeFolder(QStringLiteral("target"));
    // 400 files of 64 KiB each, 25 MiB in all, so the paste is still running when cancelAll
    // follows at once; the content letter cycles through a to z by i modulo 26.
    for (int i = 0; i < 400; ++i)
        TestSupport::writeFile(source + QStringLiteral("/file-%1.bin").arg(i, 3, 10, QChar(u'0')),
                               QByteArray(64 * 1024, char('a' + i % 26)));
    BrowserState browser;
    selectAll(browser, source);
    browser.editing().copySel();
    QSignalSpy listed(browser.activePane(), &PaneState::listed);
    browser.activePane()->go(target, false);
    ASSERT_TRUE(listed.wait(10000));

    const QString copiedStatus = browser.status();
    browser.editing().paste();
    // Exactly one job right after paste returns: the paste runs in the background through the
    // shared registry.
    EXPECT_EQ(FileJobs::shared().runningCount(), 1);
    FileJobs::shared().cancelAll();
    ASSERT_TRUE(FileJobs::shared().waitForIdle(std::chrono::seconds(10)));
    // Waits for the status to change, which shows the paste's result has reached the browser and
    // not only that the registry is idle.
    ASSERT_TRUE(waitUntil([&] { return browser.status() != copiedStatus; }));

    // Every file that arrived is whole, and an undo step takes exactly those back (none
    // when the paste stopped before its first file).
    const QStringList copied = filesIn(target);
    // Fewer than 400 shows the cancel stopped the paste partway.
    EXPECT_LT(copied.size(), 400);
    EXPECT_EQ(browser.undoHistory().steps().isEmpty(), copied.isEmpty());
    for (const QString &name : copied)
        EXPECT_EQ(QFileInfo(target + u'/' + name).size(), 64 * 1024) << name.toStdString();
    // The target pane ends with exactly the arrived files selected.
    EXPECT_EQ(browser.activePane()->selection().size(), copied.size());
}

TEST(BrowserJobs, NoWriteStartsOnceQuittingHasBegun)
{
    const QString folder = TestSupport::makeFolder(QStringLiteral("docs"));
    TestSupport::writeFile(folder + "/a.txt", "a");
    TestSupport::writeFile(folder + "/b.txt", "b");
    // A trashed item gives empty trash something it could remove, and the pushed rename step gives
    // undo something it could run.
    const QString trashed = TestSupport::makeFolder(QStringLiteral("old")) + "/gone.txt";
    TestSupport::writeFile(trashed, "x");
    ASSERT_TRUE(Trash::moveToTrash(trashed));
    BrowserState browser;
    selectAll(browser, folder);
    browser.editing().copySel();
    const QString elsewhere = TestSupport::makeFolder(QStringLiteral("elsewhere"));
    browser.undoHistory().push("rename", OpKind::Rename, {{folder + "/old.txt", folder + "/a.txt"}},
                     Reversal::MoveBack, Recording::None);
    const QStringList before = filesIn(folder);

    // Called only after the setup, whose own writes go straight to Trash and the undo history;
    // from here on, every listed write must start no job.
    FileJobs::shared().refuseNew();
    const struct {
        const char *name;
        std::function<void()> run;
    } writes[] = {
        {"paste", [&] { browser.editing().paste(); }},
        {"paste as move", [&] { browser.editing().paste(true); }},
        {"duplicate", [&] { browser.files().duplicateSel(); }},
        {"compress", [&] { browser.files().compress({folder + "/a.txt"}); }},
        {"move into a new folder", [&] { browser.editing().newFolderWithSelection(); }},
        {"trash", [&] { browser.files().trash({folder + "/a.txt"}); }},
        {"empty trash", [&] { browser.files().emptyTrash(); }},
        {"file into a folder", [&] { browser.naming().fileScenario(folder + "/b.txt", "filed", {}); }},
        {"rename", [&] { browser.editing().rename(folder + "/a.txt", "c.txt"); }},
        {"drop", [&] { browser.files().dropInto(elsewhere, {folder + "/a.txt"}); }},
        {"undo", [&] { browser.undoHistory().undo(); }},
    };
    for (const auto &write : writes) {
        SCOPED_TRACE(write.name);
        write.run();
        // Checked right after each call, so a write that sneaked a job in is named by its trace.
        EXPECT_EQ(FileJobs::shared().runningCount(), 0);
    }
    // Pending work finishes before the disk is inspected: the folder is unchanged, no new folder
    // was made, the trash still holds its one item, and nothing reached elsewhere.
    TestSupport::finishWork();
    EXPECT_EQ(filesIn(folder), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(Trash::itemCount(), 1);
    EXPECT_TRUE(filesIn(elsewhere).isEmpty());
    EXPECT_EQ(browser.undoHistory().steps().size(), 1); // the undo that could not run keeps its step
}

} // namespace
