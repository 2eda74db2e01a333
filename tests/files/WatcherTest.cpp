/*
 * Checks three pieces of file watching. FSWatcher folds a burst of changes, in one folder or in
 * any folder of a Watch, into a single callback and `changed` signal once debounceMs pass with no
 * further change. RecursiveWatcher watches a whole tree and, after `ready` has fired, hands over
 * batches of Event records through `changed`. OwnChanges is a process-wide list of paths the
 * program itself touched, and the recursive watcher drops their events. Notices arrive through the
 * event loop, so each check waits with waitUntil or QTest::qWait rather than reading counters at
 * once.
 */
#include "FSWatcher.h"
#include "OwnChanges.h"
#include "RecursiveWatcher.h"
#include "TestSupport.h"
#include "Waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

#include <gtest/gtest.h>

namespace {

using TestSupport::waitUntil;

// The callback stores the time since `sinceLast` started, which happens only after the tenth
// write. `delay` is therefore the gap from the final change to the notice: at least debounceMs,
// and under 4000 ms.
TEST(FSWatcher, ABurstOfChangesGivesOneNoticeHalfASecondAfterTheLast)
{
    const QString dir = TestSupport::makeFolder("burst");
    int notices = 0;
    qint64 delay = -1;
    QElapsedTimer sinceLast;
    auto watcher = FSWatcher::create(dir, [&] {
        ++notices;
        delay = sinceLast.elapsed();
    });
    ASSERT_TRUE(watcher);
    QSignalSpy changed(watcher.get(), &FSWatcher::changed);

    for (int i = 0; i < 10; ++i) {
        TestSupport::writeFile(dir + QStringLiteral("/file%1.txt").arg(i), "x");
        if (i < 9)
            QTest::qWait(30); // ten files within 0.3 s, with events read in between
    }
    sinceLast.start();
    ASSERT_TRUE(waitUntil([&] { return notices > 0; }));
    QCoreApplication::processEvents(); // events not yet read would start another wait
    EXPECT_FALSE(watcher->hasPendingNotice());
    // One notice means one callback and one `changed` emission. A second of either would mean the
    // quiet period ended somewhere inside the burst.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GE(delay, FSWatcher::debounceMs);
    EXPECT_LT(delay, 4000);
}

// A notice that is pending when stop() runs must never reach the callback. Waiting for
// hasPendingNotice() makes sure stop() lands inside the debounce period. A second stop() is
// allowed, and a write after stopping starts no new wait.
TEST(FSWatcher, StopCancelsThePendingNotice)
{
    const QString dir = TestSupport::makeFolder("stop");
    int notices = 0;
    auto watcher = FSWatcher::create(dir, [&] { ++notices; });
    ASSERT_TRUE(watcher);
    TestSupport::writeFile(dir + "/a.txt", "x");
    ASSERT_TRUE(waitUntil([&] { return watcher->hasPendingNotice(); }));
    watcher->stop();
    EXPECT_FALSE(watcher->isLive());
    EXPECT_FALSE(watcher->hasPendingNotice());
    watcher->stop();
    TestSupport::writeFile(dir + "/b.txt", "x");
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher->hasPendingNotice());
    EXPECT_EQ(notices, 0);
}

// create() returns null for a path that does not exist and for a plain file. Moving the watched
// folder itself away counts as a change, and the callback may destroy the watcher that called it.
TEST(FSWatcher, WatchesFolderChangesOnlyAndTheFolderItself)
{
    const QString root = TestSupport::makeFolder("watch");
    TestSupport::writeFile(root + "/file.txt", "x");
    EXPECT_FALSE(FSWatcher::create(root + "/missing"));
    EXPECT_FALSE(FSWatcher::create(root + "/file.txt"));

    const QString dir = TestSupport::makeFolder("watch/folder");
    int notices = 0;
    std::unique_ptr<FSWatcher> watcher = FSWatcher::create(dir, [&] {
        ++notices;
        watcher.reset(); // the owner may drop its watcher from the notice itself
    });
    ASSERT_TRUE(watcher);
    ASSERT_TRUE(QDir().rename(dir, root + "/renamed"));
    EXPECT_TRUE(waitUntil([&] { return notices == 1; }));
    EXPECT_FALSE(watcher);
}

// The pane opens the watch off the GUI thread and makes the watcher on it.
// The folders of one watch stand for one listing: a change in any of them is its change,
// and a folder that cannot be watched (missing) leaves the others watched.
TEST(FSWatcher, AWatchOfSeveralFoldersNoticesAChangeInAnyOfThem)
{
    const QString first = TestSupport::makeFolder("several/first");
    const QString second = TestSupport::makeFolder("several/second");
    const QString missing = TestSupport::root() + "/several/missing";
    // A watch whose only folder is missing is invalid. The third case below shows that a missing
    // folder among others still gives a valid watch.
    EXPECT_FALSE(FSWatcher::openWatch(QStringList{missing}).isValid());

    const struct
    {
        const char *name;
        QStringList folders;
        QString changed;
    } cases[] = {
        {"a change in the first folder", {first, second}, first},
        {"a change in a later folder", {first, second}, second},
        {"the first folder missing", {missing, second}, second},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int notices = 0;
        const FSWatcher::Watch watch = FSWatcher::openWatch(c.folders);
        ASSERT_TRUE(watch.isValid());
        // folder() is the first folder listed, even when that folder could not be watched, as in
        // the third case.
        EXPECT_EQ(watch.folder(), c.folders.first());
        auto watcher = FSWatcher::create(watch, [&] { ++notices; });
        TestSupport::writeFile(c.changed + QStringLiteral("/new%1.txt").arg(++number), "x");
        EXPECT_TRUE(waitUntil([&] { return notices == 1; }));
    }
}

TEST(FSWatcher, AWatchOpenedOnAWorkerServesTheGuiThread)
{
    const QString dir = TestSupport::makeFolder("worker");
    FSWatcher::Watch watch =
        QtConcurrent::run([dir] { return FSWatcher::openWatch(dir); }).result();
    ASSERT_TRUE(watch.isValid());
    EXPECT_FALSE(QtConcurrent::run([dir] { return FSWatcher::openWatch(dir + "/missing"); })
                     .result()
                     .isValid());
    int notices = 0;
    auto watcher = FSWatcher::create(watch, [&] { ++notices; });
    // Emptying `watch` right after create() checks that the watcher does not rely on the caller
    // holding the Watch. A default-constructed Watch, by contrast, gives no watcher at all.
    watch = {};
    ASSERT_TRUE(watcher);
    TestSupport::writeFile(dir + "/a.txt", "x");
    EXPECT_TRUE(waitUntil([&] { return notices == 1; }));
    EXPECT_FALSE(FSWatcher::create(FSWatcher::Watch()));
}

using Change = RecursiveWatcher::Change;

// Gathers every batch the watcher delivers. has() matches a path together with one kind of change,
// mentions() matches the path under any kind; both scan the whole list.
struct Collector
{
    QList<RecursiveWatcher::Event> events;
    bool has(const QString &path, Change change) const
    {
        for (const auto &e : events)
            if (e.path == path && e.change == change)
                return true;
        return false;
    }
    bool mentions(const QString &path) const
    {
        for (const auto &e : events)
            if (e.path == path)
                return true;
        return false;
    }
};

// The connection is made before start() so that no batch is lost. The spy then waits up to 5 s for
// `ready`, after which the tests expect the tree's folders to be watched.
void startWatching(RecursiveWatcher &watcher, Collector &collector)
{
    QObject::connect(
        &watcher, &RecursiveWatcher::changed,
        [&](const QList<RecursiveWatcher::Event> &events) { collector.events += events; });
    QSignalSpy ready(&watcher, &RecursiveWatcher::ready);
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(ready.wait(5000));
}

// A file written into an existing deep folder is expected as Created and then Modified. A folder
// made together with its contents is reported as Created, and the file inside it is mentioned too.
TEST(RecursiveWatcher, ReportsChangesDeepInsideAndInNewFolders)
{
    const QString root = TestSupport::makeFolder("tree");
    QDir().mkpath(root + "/sub/deeper");
    RecursiveWatcher watcher({root}, 100);
    Collector got;
    startWatching(watcher, got);

    TestSupport::writeFile(root + "/sub/deeper/new.txt", "x");
    // A folder made with content at once: what it holds before its watch exists is
    // reported as well.
    TestSupport::writeFile(root + "/fresh/inside/file.txt", "y");
    EXPECT_TRUE(waitUntil([&] { return got.mentions(root + "/fresh/inside/file.txt"); }));
    EXPECT_TRUE(got.has(root + "/sub/deeper/new.txt", Change::Created));
    // Modified can come in a later batch than Created, so it is waited for instead of checked at
    // once.
    EXPECT_TRUE(waitUntil([&] { return got.has(root + "/sub/deeper/new.txt", Change::Modified); }));
    EXPECT_TRUE(got.has(root + "/fresh", Change::Created));

    // The new folder is watched from now on.
    got.events.clear();
    TestSupport::writeFile(root + "/fresh/inside/later.txt", "z");
    EXPECT_TRUE(
        waitUntil([&] { return got.has(root + "/fresh/inside/later.txt", Change::Created); }));

    // Batches arrive on this thread, collected over the latency.
    got.events.clear();
    QFile::remove(root + "/sub/deeper/new.txt");
    EXPECT_TRUE(waitUntil([&] { return got.has(root + "/sub/deeper/new.txt", Change::Removed); }));
}

// Everything under a path given to OwnChanges::note is dropped, and the noted folder itself is not
// reported either.
TEST(RecursiveWatcher, OwnChangesAreDropped)
{
    const QString root = TestSupport::makeFolder("own");
    RecursiveWatcher watcher({root}, 100);
    Collector got;
    startWatching(watcher, got);

    OwnChanges::note(root + "/mine");
    TestSupport::writeFile(root + "/mine/a.txt", "mine");
    TestSupport::writeFile(root + "/theirs.txt", "theirs");
    // Written after the own change: once it is reported, the own change was read before.
    EXPECT_TRUE(waitUntil([&] { return got.has(root + "/theirs.txt", Change::Modified); }));
    EXPECT_FALSE(got.mentions(root + "/mine"));
    EXPECT_FALSE(got.mentions(root + "/mine/a.txt"));
}

// Moving root/sub out of the tree is expected to give a MovedFrom for it. After that, writes
// inside the moved folder must give no event under root/sub, while marker.txt shows that events
// from the root still flow.
TEST(RecursiveWatcher, FoldersMovedAwayAreForgotten)
{
    const QString root = TestSupport::makeFolder("moving");
    const QString elsewhere = TestSupport::makeFolder("elsewhere");
    QDir().mkpath(root + "/sub/inner");
    RecursiveWatcher watcher({root}, 100);
    Collector got;
    startWatching(watcher, got);

    ASSERT_TRUE(QDir().rename(root + "/sub", elsewhere + "/sub"));
    EXPECT_TRUE(waitUntil([&] { return got.has(root + "/sub", Change::MovedFrom); }));
    got.events.clear();
    TestSupport::writeFile(elsewhere + "/sub/inner/x.txt", "x");
    TestSupport::writeFile(root + "/marker.txt", "m");
    EXPECT_TRUE(waitUntil([&] { return got.has(root + "/marker.txt", Change::Modified); }));
    for (const auto &e : got.events)
        EXPECT_FALSE(e.path.startsWith(root + "/sub")) << e.path.toStdString();
}

// There are five folders (the root and four below it) but a limit of two watches. start() still
// succeeds, watchLimitReached is counted once by the time `ready` has fired, and a change at the
// root is still reported. Calling stop() twice leaves the watcher not running.
TEST(RecursiveWatcher, RunningOutOfWatchesIsReportedNotFatal)
{
    const QString root = TestSupport::makeFolder("limit");
    for (const char *sub : {"a", "b", "c", "d"})
        QDir().mkpath(root + "/" + sub);
    RecursiveWatcher watcher({root}, 100);
    watcher.setWatchLimit(2);
    QSignalSpy limit(&watcher, &RecursiveWatcher::watchLimitReached);
    Collector got;
    startWatching(watcher, got);
    EXPECT_EQ(limit.count(), 1);

    TestSupport::writeFile(root + "/still-watched.txt", "x");
    EXPECT_TRUE(waitUntil([&] { return got.has(root + "/still-watched.txt", Change::Created); }));
    watcher.stop();
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
}

// OwnChanges is shared by the whole process, so the test clears it first and sets the window back
// to 3000 ms at the end. A note covers the path and everything below it on a path boundary.
// "/data/a/bc" shares the text "/data/a/b" but is not inside it, and the parent "/data/a" is not
// covered.
TEST(OwnChanges, NotesCoverTheirTreeForAShortWhile)
{
    OwnChanges::clear();
    OwnChanges::setWindow(300);
    OwnChanges::note("/data/a/b");
    EXPECT_TRUE(OwnChanges::isOwn("/data/a/b"));
    EXPECT_TRUE(OwnChanges::isOwn("/data/a/b/c/d.txt"));
    EXPECT_FALSE(OwnChanges::isOwn("/data/a/bc"));
    EXPECT_FALSE(OwnChanges::isOwn("/data/a"));
    QTest::qWait(400); // the window under test runs out
    EXPECT_FALSE(OwnChanges::isOwn("/data/a/b"));
    OwnChanges::setWindow(3000);
}

} // namespace
