/*
 * Tests the folder walk and the scanning and watching done by ContentIndex. Each test sets the
 * indexed folders through Defaults before it builds a ContentIndex with a FakeExtractor or with
 * its own extraction function. It then enables the index and waits on ScanCounter for a given
 * number of finished scans. After that it checks what was extracted, counted, stored or found.
 * RunningIndex bundles that setup. After the first scan it also records RecursiveWatcher's changed
 * batches, so a test can see which paths the watcher reported.
 */
#include "ContentIndexScanner.h"
#include "Defaults.h"
#include "FileOps.h"
#include "IndexTestSupport.h"
#include "RecursiveWatcher.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

using namespace IndexTest;

namespace {

// Only the paths, in the order files() returns them; callers sort when they compare whole lists.
QStringList listed(const QStringList &roots)
{
    QStringList result;
    for (const IndexedFile &file : ContentIndexScanner::files(roots))
        result << file.path;
    return result;
}

// An index over one folder, switched on, its first scan done.
struct RunningIndex
{
    // The paths key is written before the index is built so the index sees the root. An empty
    // `extract` falls back to the FakeExtractor, whose calls() then records every read.
    // ScanCounter is attached before setEnabled so the first scan is counted.
    explicit RunningIndex(const QString &root, ContentIndexScan::Extract extract = {})
    {
        Defaults::shared().setValue(ContentIndex::pathsKey, QVariantList{root});
        index = std::make_unique<ContentIndex>(config(extract ? extract : extractor.function()));
        scans = std::make_unique<ScanCounter>(*index);
        index->setEnabled(true);
    }
    // The first scan has ended and the watches are in place; what the watcher reports from
    // now on is recorded.
    bool firstScanDone()
    {
        // The spy is created only after the first scan and the watches are both done. Reports from
        // before that point are therefore never in `batches`.
        if (!scans->waitForScans(1) || !waitUntil([this] { return index->isWatching(); }))
            return false;
        batches = std::make_unique<QSignalSpy>(index->findChild<RecursiveWatcher *>(),
                                               &RecursiveWatcher::changed);
        // QSignalSpy is invalid when findChild finds no RecursiveWatcher or the signal does not
        // exist.
        return batches->isValid();
    }
    // Writes `marker` below the root and waits until the watcher reports it: changes made
    // before it were reported by then (the system keeps their order). The paths reported
    // since the first scan, the marker's included.
    QStringList reportedUpTo(const QString &marker)
    {
        TestSupport::writeFile(marker, "marker");
        QStringList seen;
        // The result of waitUntil is not checked here. If the marker never arrives, the returned
        // list lacks it and the caller's ASSERT on the marker fails.
        waitUntil([&] {
            // The spy's whole list is read again on every poll, so the list is cleared first to
            // avoid counting a path twice.
            seen.clear();
            for (const QList<QVariant> &batch : std::as_const(*batches)) {
                for (const RecursiveWatcher::Event &event :
                     batch.at(0).value<QList<RecursiveWatcher::Event>>())
                    seen << event.path;
            }
            return seen.contains(marker);
        });
        return seen;
    }
    // Null until firstScanDone succeeds; reportedUpTo needs it set.
    std::unique_ptr<QSignalSpy> batches;

    // Declared before `index`, so it is destroyed after it and outlives the function the index was
    // given.
    FakeExtractor extractor;
    std::unique_ptr<ContentIndex> index;
    std::unique_ptr<ScanCounter> scans;
};

} // namespace

TEST(ContentIndexWalk, ListsRegularFilesOnlyAndSkipsHiddenAndDevelopmentFolders)
{
    const QString root = TestSupport::makeFolder("walk");
    TestSupport::writeFile(root + "/a.txt", "a");
    TestSupport::writeFile(root + "/.hidden.txt", "h");
    TestSupport::writeFile(root + "/.secret/inside.txt", "s");
    TestSupport::writeFile(root + "/node_modules/pkg/index.txt", "n");
    TestSupport::writeFile(root + "/sub/deeper/b.txt", "b");
    // A plain file is skipped for the name node_modules as well: it is missing from the expected
    // list below.
    TestSupport::writeFile(root + "/sub/node_modules", "a plain file named like a skipped folder");
    TestSupport::writeFile(root + "/sub/c.txt", "c");
    TestSupport::writeFile(root + "/empty.txt", "");
    TestSupport::writeFile(TestSupport::root() + "/outside/secret.txt", "outside");
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(TestSupport::root() + "/outside/secret.txt").constData(),
                        QFile::encodeName(root + "/link.txt").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(TestSupport::root() + "/outside").constData(),
                        QFile::encodeName(root + "/linkdir").constData()), 0);

    // The missing root adds nothing and causes no failure. Only regular files are listed: the
    // FIFO, both symlinks, hidden entries and node_modules are all left out.
    QStringList found = listed({root, TestSupport::root() + "/missing"});
    found.sort();
    EXPECT_EQ(found, QStringList({root + "/a.txt", root + "/empty.txt", root + "/sub/c.txt",
                                  root + "/sub/deeper/b.txt"}));

    const auto files = ContentIndexScanner::files({root + "/sub/deeper"});
    ASSERT_EQ(files.size(), 1);
    // Size is in bytes ("b" is 1). `modified` is in seconds as a double and must lie within 2 ms
    // of Qt's millisecond time.
    EXPECT_EQ(files[0].size, 1);
    EXPECT_NEAR(files[0].modified, double(QFileInfo(root + "/sub/deeper/b.txt").lastModified().toMSecsSinceEpoch()) / 1000, 0.002);
    // Nested roots list the inner files twice.
    EXPECT_EQ(listed({root + "/sub", root + "/sub/deeper"}).count(root + "/sub/deeper/b.txt"), 2);
}

TEST(ContentIndexScan, ReadsAFileAgainOnlyWhenItsTimeOrSizeChanged)
{
    const QString root = TestSupport::makeFolder("docs");
    const QString file = root + "/a.txt";
    TestSupport::writeFile(file, "12345");
    setModified(file, 1700000000.25);
    RunningIndex running(root);
    ASSERT_TRUE(running.firstScanDone());
    ASSERT_EQ(running.extractor.calls(), QStringList{file});

    // Each step is compared with what the index stored. A time shift of half a millisecond is not
    // a change, but a shift of two milliseconds is. A size change alone also forces a new read.
    const struct
    {
        const char *what;
        double modified;
        QByteArray content;
        bool readAgain;
    } steps[] = {
        {"moved by 0.0005 s", 1700000000.2505, "12345", false},
        {"moved by 0.002 s", 1700000000.2525, "12345", true},
        {"same time, other size", 1700000000.2525, "123456", true},
        {"nothing changed", 1700000000.2525, "123456", false},
    };
    // waitForScans takes the total number of finished scans, so this counter grows by one per
    // rebuild.
    int scans = 1;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        TestSupport::writeFile(file, step.content);
        setModified(file, step.modified);
        // Clears the recorded calls so calls() holds only this step's reads.
        running.extractor.reset();
        running.index->rebuild();
        ASSERT_TRUE(running.scans->waitForScans(++scans));
        EXPECT_EQ(running.extractor.calls().size(), step.readAgain ? 1 : 0);
    }
    EXPECT_EQ(paths(await(running.index->search("123456"))), QStringList{file});
}

TEST(ContentIndexScan, CountsEveryTwentyFilesAndEndsAtFullProgress)
{
    const QString root = TestSupport::makeFolder("many");
    for (int i = 0; i < 45; ++i)
        TestSupport::writeFile(root + QStringLiteral("/%1.txt").arg(i), "text");
    Defaults::shared().setValue(ContentIndex::pathsKey, QVariantList{root});
    FakeExtractor extractor;
    ContentIndex index(config(extractor.function()));
    QList<int> counts;
    QObject::connect(&index, &ContentIndex::indexedCountChanged, [&] { counts << index.indexedCount().value_or(-1); });
    ScanCounter scans(index);
    index.setEnabled(true);
    ASSERT_TRUE(scans.waitForScans(1));
    // For 45 files the count is reported after the first file, then after every further 20 (21,
    // 41), then once more at the end (45).
    EXPECT_EQ(counts, QList<int>({1, 21, 41, 45}));
    EXPECT_EQ(index.progress(), 1.0);
}

TEST(ContentIndexScan, AScanThatWroteManyDocumentsLeavesOneSegmentToLookWordsUpIn)
{
    const QString root = TestSupport::makeFolder("large");
    // Exactly mergeAfterDocuments files, each with a word of its own plus one word shared by all.
    for (int i = 0; i < ContentIndexScan::mergeAfterDocuments; ++i)
        TestSupport::writeFile(root + QStringLiteral("/%1.txt").arg(i), QStringLiteral("word%1 common").arg(i).toUtf8());
    Defaults::shared().setValue(ContentIndex::pathsKey, QVariantList{root});
    FakeExtractor extractor;
    const ContentIndexConfig settings = config(extractor.function());
    {
        ContentIndex index(settings);
        ScanCounter scans(index);
        index.setEnabled(true);
        ASSERT_TRUE(scans.waitForScans(1));
        EXPECT_EQ(paths(await(index.search("word617"))), QStringList{root + "/617.txt"});
        // The index is stopped and destroyed before the check, so the connection opened below is
        // the only one on the file.
        index.stop();
    }
    // Stored in many transactions, the documents were merged at the scan's end: nothing
    // is left to merge.
    ContentIndexConnection connection;
    connection.open(settings.databasePath);
    // false means there was nothing left to merge.
    EXPECT_FALSE(connection.mergeWordIndexStep(ContentIndexScan::mergePages));
}

TEST(ContentIndexScan, NestedRootsReadTheirFilesOnce)
{
    const QString root = TestSupport::makeFolder("outer");
    TestSupport::writeFile(root + "/inner/a.txt", "a");
    // Both the outer folder and the inner one are indexed roots. The single file must still be
    // extracted once and counted once.
    Defaults::shared().setValue(ContentIndex::pathsKey, QVariantList{root, root + "/inner"});
    FakeExtractor extractor;
    ContentIndex index(config(extractor.function()));
    ScanCounter scans(index);
    index.setEnabled(true);
    ASSERT_TRUE(scans.waitForScans(1));
    EXPECT_EQ(extractor.calls(), QStringList{root + "/inner/a.txt"});
    EXPECT_EQ(index.indexedCount(), 1);
}

TEST(ContentIndexScan, MissingRootsLoseTheirDocuments)
{
    const QString root = TestSupport::makeFolder("docs");
    TestSupport::writeFile(root + "/a.txt", "alpha");
    RunningIndex running(root);
    ASSERT_TRUE(running.firstScanDone());
    ASSERT_EQ(running.index->indexedCount(), 1);
    QDir(root).removeRecursively();
    // The second scan finds no files under the deleted root and drops its document, but the root
    // stays in roots().
    running.index->rebuild();
    ASSERT_TRUE(running.scans->waitForScans(2));
    EXPECT_EQ(running.index->indexedCount(), 0);
    EXPECT_EQ(running.index->roots(), QStringList{root});
}

TEST(ContentIndexScan, NothingIsStoredAfterStopClearOrRemovalDuringASlowExtraction)
{
    const std::function<void(ContentIndex &, const QString &)> actions[] = {
        [](ContentIndex &index, const QString &) { index.stop(); },
        [](ContentIndex &index, const QString &) { index.setEnabled(false); },
        [](ContentIndex &index, const QString &) { index.clearStoredData(); },
        [](ContentIndex &index, const QString &root) { index.removeRoot(root); },
    };
    int round = 0;
    for (const auto &action : actions) {
        SCOPED_TRACE(round);
        const QString root = TestSupport::makeFolder(QStringLiteral("slow%1").arg(round));
        const QString other = TestSupport::makeFolder(QStringLiteral("other%1").arg(round++));
        TestSupport::writeFile(root + "/slow.txt", "slowly read words");
        TestSupport::writeFile(other + "/kept.txt", "kept");
        Defaults::shared().setValue(ContentIndex::pathsKey, QVariantList{root});

        QSemaphore entered;
        QSemaphore release;
        // The extraction signals `entered` and then blocks on `release`, so the action below runs
        // while a read is still in progress.
        ContentIndexConfig c = config([&](const QString &path) {
            entered.release();
            release.acquire();
            return Extraction{QString::fromUtf8(TestSupport::readFile(path)), QStringLiteral("text")};
        });
        // Each round has its own database, so a count of 0 reflects only that round.
        c.databasePath = TestSupport::root() + QStringLiteral("/db%1/index.sqlite").arg(round);
        {
            ContentIndex index(c);
            index.setEnabled(true);
            ASSERT_TRUE(waitUntil([&] { return entered.available() > 0; }));
            action(index, root);
            // The index must stop reporting indexing as soon as the action returns, before the
            // blocked extraction ends.
            EXPECT_FALSE(index.isIndexing());
            // More permits than the one blocked call needs, so no further extraction can hang.
            release.release(10);
            Extractor::pool().waitForDone(); // the extraction ends; its text must go nowhere
            // A removed root leaves a scan of the others, which ends too.
            EXPECT_TRUE(waitUntil([&] { return !index.isIndexing(); }));
        }
        // The database is closed once the index and its retired scan are gone: every write
        // asked of it is done and committed.
        TestSupport::finishWork();
        ContentIndexConnection check;
        check.open(c.databasePath);
        // Neither the slowly read text nor anything else was stored for this round.
        EXPECT_EQ(check.count(), 0);
    }
}

TEST(ContentIndexScan, BurstsOfChangesLeadToOneRescan)
{
    const QString root = TestSupport::makeFolder("watched");
    TestSupport::writeFile(root + "/first.txt", "first");
    RunningIndex running(root);
    ASSERT_TRUE(running.firstScanDone());

    for (int i = 0; i < 10; ++i) {
        TestSupport::writeFile(root + QStringLiteral("/burst%1.txt").arg(i), "burst");
        // Ten writes 60 ms apart take about 600 ms in all; together they must still lead to a
        // single rescan.
        QTest::qWait(60); // changes closer together than the rescan delay, over longer than it
    }
    ASSERT_TRUE(running.scans->waitForScans(2));
    EXPECT_FALSE(running.index->isRescanScheduled());
    // Exactly two scans started: the first one and the single rescan. The count of 11 is first.txt
    // plus the ten new files.
    EXPECT_EQ(running.scans->started, 2);
    EXPECT_EQ(running.index->indexedCount(), 11);
}

TEST(ContentIndexScan, AChangeOfModeOnlyDoesNotRescan)
{
    const QString root = TestSupport::makeFolder("watched");
    TestSupport::writeFile(root + "/a.txt", "a");
    RunningIndex running(root);
    ASSERT_TRUE(running.firstScanDone());
    ::chmod(QFile::encodeName(root + "/a.txt").constData(), 0600);
    // The mode change was made before the marker was written, so had it been reported, it would be
    // in this list.
    const QStringList seen = running.reportedUpTo(root + "/marker.txt");
    ASSERT_TRUE(seen.contains(root + "/marker.txt"));
    EXPECT_FALSE(seen.contains(root + "/a.txt"));
}

TEST(ContentIndexScan, AMoveMadeByTheProgramItselfIsFollowed)
{
    const QString root = TestSupport::makeFolder("watched");
    TestSupport::writeFile(root + "/report.txt", "quarterly numbers");
    TestSupport::makeFolder("watched/archive");
    RunningIndex running(root);
    ASSERT_TRUE(running.firstScanDone());

    // FileOps::move returns the new paths. After the rescan, the content must be found at those
    // paths.
    const QStringList moved = FileOps::move({root + "/report.txt"}, root + "/archive");
    ASSERT_TRUE(running.scans->waitForScans(2));
    EXPECT_EQ(paths(await(running.index->search("quarterly"))), moved);
}

TEST(ContentIndexScan, SkippedFoldersGetNoWatches)
{
    // A change inside node_modules would otherwise rescan; its folder is not watched.
    const QString root = TestSupport::makeFolder("watched");
    TestSupport::writeFile(root + "/node_modules/pkg/a.txt", "a");
    TestSupport::writeFile(root + "/.cache/b.txt", "b");
    RunningIndex running(root);
    ASSERT_TRUE(running.firstScanDone());
    TestSupport::writeFile(root + "/node_modules/pkg/c.txt", "c");
    TestSupport::writeFile(root + "/.cache/d.txt", "d");
    // Files under the skipped folders were written before the marker, so any report of them would
    // appear here.
    const QStringList seen = running.reportedUpTo(root + "/marker.txt");
    ASSERT_TRUE(seen.contains(root + "/marker.txt"));
    // Every reported path must be the marker; nothing from node_modules or .cache may be reported.
    for (const QString &path : seen)
        EXPECT_EQ(path, root + "/marker.txt");
}
