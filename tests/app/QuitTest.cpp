// Quitting in order: signals and the last window go through one path that lets file
// jobs finish or stop cleanly, writes everything out and leaves a clean crash marker.
#include "AppTestSupport.h"
#include "JournalHeldElsewhere.h"
#include "MarovelCore.h"
#include "OndrelApp.h"
#include "UndoRecorder.h"
#include "Workspace.h"
#include "LoopbackHttp.h"
#include "TestSupport.h"
#include "UndoLogLines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

using namespace AppTest;

namespace {

QString dataFolder()
{
    // The application's data folder under the test's XDG_DATA_HOME; `recents.json` is read from
    // here.
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Marovel");
}

QStringList recentPaths()
{
    QStringList paths;
    // If the file is missing or not a JSON array, `array()` is empty, and so is the returned list.
    const QJsonArray recents =
        QJsonDocument::fromJson(TestSupport::readFile(dataFolder() + "/recents.json")).array();
    for (const QJsonValue &recent : recents)
        paths << recent.toObject().value(u"path").toString();
    return paths;
}

} // namespace

TEST(Quit, EachQuitSignalEndsInOrderWithACleanMarker)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        // Removing the log means `records()` sees only this run's events.
        QFile::remove(logPath());
        auto host = startHost();
        // The signal is sent only after this process reports "ready", so it arrives after startup
        // has finished.
        ASSERT_TRUE(waitForRecord(QStringLiteral("ready"), host->pid()));
        host->signal(signal);
        ASSERT_TRUE(host->waitForEnd(15000));
        EXPECT_TRUE(host->exitedWith(0)) << host->describe().toStdString();
        QStringList steps;
        for (const QJsonObject &record : records())
            steps << record.value(u"event").toString();
        // The last two recorded events must be "stopWork" then "willTerminate", in that order.
        EXPECT_EQ(steps.mid(steps.size() - 2), (QStringList{"stopWork", "willTerminate"}));
        // The next start finds no socket and runs on its own.
        EXPECT_FALSE(QFile::exists(runtimeFolder() + "/marovel.socket"));
        EXPECT_TRUE(QFile::exists(markerPath()));
        // The marker must be present and empty, which these tests treat as a clean end.
        EXPECT_TRUE(TestSupport::readFile(markerPath()).isEmpty());
    }
}

TEST(Quit, SigtermDuringASlowCopyStopsItCleanlyWithinTheBound)
{
    const QString from = TestSupport::makeFolder(QStringLiteral("from"));
    const QString to = TestSupport::makeFolder(QStringLiteral("to"));
    const int files = 20;
    for (int i = 0; i < files; ++i) {
        // 20 files of 256 KiB, each filled with its own letter ('a' + i) and named f00 to f19. A
        // mix-up between files would therefore show as a content mismatch.
        QByteArray bytes(256 * 1024, char('a' + i));
        TestSupport::writeFile(from + QStringLiteral("/f%1.bin").arg(i, 2, 10, QChar(u'0')), bytes);
    }
    // About five checks per file at 100 ms each: the whole copy would take ten seconds.
    auto host = startHost(QStringLiteral("copy"), {},
                          {{"MAROVEL_HOST_COPY_FROM", from},
                           {"MAROVEL_HOST_COPY_TO", to},
                           {"MAROVEL_HOST_CHUNK_DELAY_MS", "100"}});
    ASSERT_TRUE(waitForRecord(QStringLiteral("copying"), host->pid()));
    // The test waits until at least one file has appeared in the target, so the signal lands
    // mid-copy.
    ASSERT_TRUE(waitUntil([&] { return !QDir(to).isEmpty(); }, 15000)); // well into the copy

    QElapsedTimer clock;
    clock.start();
    host->signal(SIGTERM);
    ASSERT_TRUE(host->waitForEnd(15000));
    // A cancelled copy still ends the process with status 0.
    EXPECT_TRUE(host->exitedWith(0)) << host->describe().toStdString();
    // Five seconds for the job, two after cancelling, and the writes.
    EXPECT_LT(clock.elapsed(), 9000);

    // Hidden files are included, so a leftover temporary file would be counted too.
    const QStringList copied = QDir(to).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_GT(copied.size(), 0);
    // Some files copied, but not all: the copy was stopped rather than finished.
    EXPECT_LT(copied.size(), files) << "the copy was not cancelled";
    for (const QString &name : copied)
        EXPECT_EQ(TestSupport::readFile(to + u'/' + name), TestSupport::readFile(from + u'/' + name))
            << name.toStdString() << " is not a whole copy";

    // Each line is {operation, source, destination}. There is one per finished file, and each
    // destination exists.
    const QList<QStringList> lines = TestSupport::undoLogLines(); // {op, from, to}
    ASSERT_EQ(lines.size(), copied.size());
    for (const QStringList &line : lines) {
        EXPECT_EQ(line[0], QStringLiteral("拷贝"));
        EXPECT_TRUE(QFile::exists(line[2]));
    }
    // The visit the job's result recorded right before the writers were flushed.
    EXPECT_EQ(recentPaths(), QStringList{to});
    // The marker is empty here too, even though the quit interrupted a copy.
    EXPECT_TRUE(TestSupport::readFile(markerPath()).isEmpty());
}

// A rename recorded while another process holds the journal's lock: the quit waits its
// bound, keeps the record beside the journal, and the next start writes it.
TEST(Quit, AJournalRecordTheLockHoldsBackIsKeptAndWrittenAtTheNextStart)
{
    const QString docs = TestSupport::makeFolder(QStringLiteral("Kept"));
    TestSupport::writeFile(docs + "/b.txt", "B");
    // The `Kept` folder is added to the workspace registry before the host records its rename
    // there.
    WorkspaceRegistry::shared().add(docs);
    // Lists the ids of the journal's transactions in history order.
    const auto journalIDs = [] {
        QStringList ids;
        for (const Transaction &record : MarovelCore::history())
            ids << record.id;
        return ids;
    };
    const QStringList before = journalIDs();

    // The lock is held for 30 seconds, longer than the quit waits.
    TestSupport::JournalHeldElsewhere held(std::chrono::seconds(30));
    ASSERT_TRUE(held.holding());
    auto host = startHost(QStringLiteral("record"), {},
                          {{"MAROVEL_HOST_RECORD_FROM", docs + "/a.txt"},
                           {"MAROVEL_HOST_RECORD_TO", docs + "/b.txt"}});
    const std::optional<QJsonObject> recorded = waitForRecord(QStringLiteral("recorded"), host->pid());
    ASSERT_TRUE(recorded);
    // The host reports the id of the transaction it recorded; the test uses it to find that record
    // later.
    const QString id = recorded->value(u"id").toString();
    ASSERT_FALSE(id.isEmpty());
    QElapsedTimer clock;
    clock.start();
    host->signal(SIGTERM);
    ASSERT_TRUE(host->waitForEnd(20000));
    EXPECT_TRUE(host->exitedWith(0)) << host->describe().toStdString();
    // The quit waits `journalGrace` for the lock and ends within two seconds after it.
    EXPECT_LT(clock.elapsed(), (OndrelApp::journalGrace + std::chrono::seconds(2)).count());
    EXPECT_EQ(journalIDs(), before);
    // The record the lock held back is kept in the file beside the journal.
    EXPECT_TRUE(TestSupport::readFile(UndoRecorder::keptPath()).contains(id.toUtf8()));

    held.release();
    auto next = startHost();
    ASSERT_TRUE(waitForRecord(QStringLiteral("ready"), next->pid()));
    // After the lock is released, the next start appends the kept id after the earlier ones and
    // removes the kept file.
    EXPECT_TRUE(waitUntil([&] { return journalIDs() == before + QStringList{id}; }, 10000));
    EXPECT_FALSE(QFile::exists(UndoRecorder::keptPath()));
    next->signal(SIGTERM);
    ASSERT_TRUE(next->waitForEnd(15000));
}

// A window's batch rename of 500 files whose process is killed part-way: the next start
// records exactly the renames on disk, once, and undoing that record brings every name back.
TEST(Quit, ABatchRenameKilledPartWayIsRecordedAtTheNextStartAndUndone)
{
    const QString docs = TestSupport::makeFolder(QStringLiteral("Batch"));
    QStringList names;
    for (int i = 0; i < 500; ++i) {
        // Names f000 to f499. They are zero-padded, so the name-sorted listing from `onDisk`
        // returns them in this same order.
        names << QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        TestSupport::writeFile(docs + u'/' + names.last(), QByteArray::number(i));
    }
    WorkspaceRegistry::shared().add(docs);
    const auto onDisk = [&] { return QDir(docs).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    // A transaction's id can appear in several history records. A later record replaces the
    // earlier one for that id, and only transactions whose latest status is "applied" remain.
    const auto applied = [&] {
        QList<Transaction> latest;
        for (const Transaction &record : MarovelCore::history()) {
            latest.removeIf([&](const Transaction &t) { return t.id == record.id; });
            latest << record;
        }
        latest.removeIf([](const Transaction &t) { return t.status != u"applied"; });
        return latest;
    };

    // `bounded(497)` gives 0 to 496, so `killAt` runs from 2 to 498. For example, `killAt` = 2
    // kills the host after one rename.
    const int killAt = 2 + int(QRandomGenerator::global()->bounded(497)); // renames before it: 1…497
    auto host = startHost(QStringLiteral("apply-renames"), {},
                          {{"MAROVEL_HOST_FOLDER", docs},
                           {"MAROVEL_HOST_KILL_AT", QString::number(killAt)}});
    ASSERT_TRUE(host->waitForEnd(60000));
    // The process was killed by SIGKILL, so its quit path never ran.
    ASSERT_TRUE(host->killedBy(SIGKILL)) << host->describe().toStdString();
    const QStringList renamed = onDisk().filter(QRegularExpression(QStringLiteral("^x_")));
    // Renamed files start with "x_", and exactly `killAt` − 1 of them exist.
    ASSERT_EQ(renamed.size(), killAt - 1);
    // No applied transaction exists yet: the kill came before one was recorded.
    ASSERT_TRUE(applied().isEmpty());

    auto next = startHost();
    ASSERT_TRUE(waitForRecord(QStringLiteral("ready"), next->pid()));
    ASSERT_TRUE(waitUntil([&] { return !applied().isEmpty(); }, 15000));
    next->signal(SIGTERM);
    ASSERT_TRUE(next->waitForEnd(15000));
    const QList<Transaction> records = applied();
    // The next start records exactly one transaction. Its destinations, sorted, are the renamed
    // names on disk.
    ASSERT_EQ(records.size(), 1);
    QStringList recorded;
    for (const MarovelOperation &operation : records.first().operations)
        recorded << operation.to;
    recorded.sort();
    EXPECT_EQ(recorded, renamed);
    // The undo log gains one line per rename, so no rename was logged twice.
    EXPECT_EQ(TestSupport::undoLogLines().size(), renamed.size());

    MarovelCore::undo(records.first().id);
    // Undoing that one transaction restores all 500 original names.
    EXPECT_EQ(onDisk(), names);
}

TEST(Quit, RunningModelDownloadIsCancelledAndItsFileRemoved)
{
    // Every request gets a 4 MiB reply in stall mode, so the download is still running when the
    // signal arrives.
    Loopback::Server server([](const Loopback::Request &) {
        Loopback::Reply reply;
        reply.body = QByteArray(4 * 1024 * 1024, 'm');
        reply.contentType = "application/octet-stream";
        reply.mode = Loopback::Reply::Mode::stall;
        return reply;
    });
    const QString models = TestSupport::makeFolder(QStringLiteral("models"));
    auto host = startHost(QStringLiteral("download"), {},
                          {{"MAROVEL_HOST_DOWNLOAD_URL", server.url("/model.gguf")},
                           {"MAROVEL_HOST_DOWNLOAD_TARGET", models + "/model.gguf"}});
    ASSERT_TRUE(waitForRecord(QStringLiteral("downloading"), host->pid()));
    const auto parts = [&] {
        return QDir(models).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    };
    // A ".part" file shows the download has started writing.
    ASSERT_TRUE(waitUntil([&] { return !parts().isEmpty(); }, 10000));

    host->signal(SIGTERM);
    ASSERT_TRUE(host->waitForEnd(15000));
    EXPECT_TRUE(host->exitedWith(0)) << host->describe().toStdString();
    EXPECT_TRUE(parts().isEmpty()) << parts().join(u' ').toStdString();
    // Both the partial file and the final target are absent after the quit.
    EXPECT_FALSE(QFile::exists(models + "/model.gguf"));
}

TEST(Quit, ClosingTheLastWindowQuitsInOrder)
{
    const QString visited = TestSupport::makeFolder(QStringLiteral("visited"));
    // This host quits by itself (the test sends no signal), after visiting `visited`.
    auto host = startHost(QStringLiteral("window"), {}, {{"MAROVEL_HOST_VISIT", visited}});
    ASSERT_TRUE(host->waitForEnd(15000));
    EXPECT_TRUE(host->exitedWith(0)) << host->describe().toStdString();
    // The last-window path ends through the same single "willTerminate" as the signals.
    EXPECT_EQ(records(QStringLiteral("willTerminate")).size(), 1);
    EXPECT_EQ(recentPaths(), QStringList{visited});
}
