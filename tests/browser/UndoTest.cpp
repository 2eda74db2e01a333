#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "CoreError.h"
#include "ImmutableFile.h"
#include "JournalHeldElsewhere.h"
#include "JsonCoding.h"
#include "Localization.h"
#include "MarovelCore.h"
#include "MarovelPaths.h"
#include "PaneState.h"
#include "ScopedLanguage.h"
#include "TelemetryDelivered.h"
#include "TestSupport.h"
#include "Trash.h"
#include "UndoLog.h"
#include "UndoLogLines.h"
#include "UndoRecorder.h"
#include "Workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace BrowserTest;

namespace {

using Pair = UndoLog::Pair;

class Undo : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        m_logBefore = TestSupport::undoLogLines().size();
    }

    // Lines of the undo log written since the test began, as (op, from, to).
    QList<QStringList> newLogLines()
    {
        UndoRecorder::shared().flush();
        return TestSupport::undoLogLines().mid(m_logBefore);
    }

    static QList<Transaction> journal()
    {
        UndoRecorder::shared().flush();
        return MarovelCore::history();
    }

    qsizetype m_logBefore = 0;
};

TEST_F(Undo, KeepsTheNewest60Steps)
{
    BrowserState browser;
    QSignalSpy stack(&browser.undoHistory(), &UndoHistory::stepsChanged);
    QSignalSpy name(&browser.undoHistory(), &UndoHistory::undoNameChanged);
    for (int i = 1; i <= 61; ++i)
        browser.undoHistory().push(QStringLiteral("step %1").arg(i), OpKind::Move, {}, Reversal::MoveBack);
    EXPECT_EQ(browser.undoHistory().steps().size(), 60);
    EXPECT_EQ(browser.undoHistory().steps().first().name, "step 2");
    EXPECT_EQ(browser.undoHistory().undoName(), "step 61");
    EXPECT_EQ(stack.count(), 61);
    EXPECT_EQ(name.count(), 61);
    EXPECT_NE(browser.undoHistory().steps().at(0).id, browser.undoHistory().steps().at(1).id);

    browser.undoHistory().undo();
    EXPECT_EQ(browser.undoHistory().undoName(), "step 60");
    EXPECT_EQ(browser.undoHistory().steps().size(), 59);
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    EXPECT_EQ(browser.status(), L("已撤销：%@", QStringLiteral("step 61")));
    EXPECT_EQ(browser.undoHistory().steps().size(), 59);
}

// An undo whose work throws is that step's failure: the step stays to try again, the status
// says why, and the stack takes undos again.
TEST_F(Undo, AnUndoWhoseWorkThrowsKeepsTheStepAndTheStackUsable)
{
    const QString docs = makeTree("Thrown", {"b.txt"});
    BrowserState browser;
    UndoHistory &history = browser.undoHistory();
    history.push("重命名", OpKind::Rename, {{docs + "/a.txt", docs + "/b.txt"}}, Reversal::MoveBack);
    history.setReverser([](const UndoStep &, const FileJob &) -> UndoOutcome {
        throw std::runtime_error("disk on fire");
    });

    history.undo();
    ASSERT_TRUE(waitUntil([&] { return !history.undoing(); }));
    ASSERT_EQ(history.steps().size(), 1);
    EXPECT_EQ(history.steps().first().pairs, (QList<Pair>{{docs + "/a.txt", docs + "/b.txt"}}));
    EXPECT_TRUE(browser.status().startsWith("未能撤销“重命名”")) << browser.status().toStdString();
    EXPECT_TRUE(browser.status().contains("disk on fire")) << browser.status().toStdString();
    EXPECT_TRUE(QFile::exists(docs + "/b.txt"));

    history.setReverser({});
    history.undo();
    ASSERT_TRUE(waitUntil([&] { return !history.undoing(); }));
    EXPECT_TRUE(history.steps().isEmpty());
    EXPECT_TRUE(QFile::exists(docs + "/a.txt"));
    EXPECT_EQ(browser.status(), L("已撤销：%@", QStringLiteral("重命名")));
}

TEST_F(Undo, OnlyARealUndoSendsItsEvent)
{
    Loopback::Server server([](const Loopback::Request &) { return Loopback::Reply::json({}, 204); });
    qputenv("MAROVEL_TELEMETRY_URL", server.base().toUtf8());
    BrowserState browser;
    QSignalSpy stack(&browser.undoHistory(), &UndoHistory::stepsChanged);
    browser.undoHistory().undo(); // empty: no event, no signal
    ASSERT_TRUE(TestSupport::telemetryDelivered());
    EXPECT_EQ(server.hits(), 0);
    EXPECT_EQ(stack.count(), 0);

    browser.undoHistory().push("移动", OpKind::Move, {}, Reversal::MoveBack);
    browser.undoHistory().undo();
    ASSERT_TRUE(server.waitForHits(1));
    const QJsonObject event =
        QJsonDocument::fromJson(server.requests().at(0).body).object()["events"].toArray().at(0).toObject();
    EXPECT_EQ(event["type"].toString(), "undo");
    EXPECT_EQ(event["extra"].toString(), "file");
    qputenv("MAROVEL_TELEMETRY_URL", "");
}

TEST_F(Undo, ATopLevelRenameInAWorkspaceIsJournalledWithBareNames)
{
    const QString docs = makeTree("Docs", {"b.txt"});
    const Workspace workspace = WorkspaceRegistry::shared().add(docs);
    BrowserState browser;
    browser.undoHistory().push("重命名", OpKind::Rename, {{docs + "/a.txt", docs + "/b.txt"}},
                     Reversal::MoveBack);
    browser.undoHistory().push("重命名", OpKind::Rename, {{docs + "/b.txt", docs + "/c.txt"}},
                     Reversal::MoveBack);

    const QList<Transaction> records = journal();
    ASSERT_EQ(records.size(), 2);
    const Transaction &first = records.at(0);
    EXPECT_EQ(first.workspaceID, workspace.id);
    EXPECT_EQ(first.status, "applied");
    ASSERT_EQ(first.operations.size(), 1);
    EXPECT_EQ(first.operations[0].kind, OpKind::Rename);
    EXPECT_EQ(first.operations[0].from, "a.txt");
    EXPECT_EQ(first.operations[0].to, "b.txt");
    for (const Transaction &t : records)
        EXPECT_TRUE(t.planID.startsWith("gui-")) << t.planID.toStdString();
    EXPECT_NE(records[0].id, records[1].id);
    EXPECT_NE(records[0].planID, records[1].planID);
    EXPECT_NE(records[0].id, records[0].planID.mid(4));

    // An undo that could not run (neither file exists) leaves the record as it is.
    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    const QList<Transaction> after = journal();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1].status, "applied");
    EXPECT_EQ(after[1].id, records[1].id);
}

// An undo in the window is journalled as the library's own undo is: the step's record
// again, "undone"; a partial one first journals what is still carried out as a record of
// its own, which the step that stays then undoes.
TEST_F(Undo, AnUndoneStepIsJournalledAsUndone)
{
    const QString docs = makeTree("Journalled", {"b.txt", "d.txt", "c.txt"});
    WorkspaceRegistry::shared().add(docs);
    BrowserState browser;
    browser.activePane()->go(docs, false);
    settle();
    // Two renames in one step; "c.txt" takes the first one's old name meanwhile.
    browser.undoHistory().push("重命名", OpKind::Rename,
                     {{docs + "/c.txt", docs + "/b.txt"}, {docs + "/e.txt", docs + "/d.txt"}},
                     Reversal::MoveBack);
    const QList<Transaction> applied = journal();
    ASSERT_EQ(applied.size(), 1);

    browser.undoHistory().undo(); // d.txt goes back; b.txt cannot, c.txt is taken
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    ASSERT_TRUE(QFileInfo::exists(docs + "/e.txt"));
    QList<Transaction> records = journal();
    ASSERT_EQ(records.size(), 3);
    const Transaction remaining = records[1]; // a copy: the list is read anew below
    EXPECT_EQ(remaining.status, "applied");
    EXPECT_EQ(remaining.planID, applied[0].planID);
    EXPECT_NE(remaining.id, applied[0].id);
    ASSERT_EQ(remaining.operations.size(), 1);
    EXPECT_EQ(remaining.operations[0].to, "b.txt");
    EXPECT_EQ(records[2].id, applied[0].id);
    EXPECT_EQ(records[2].status, "undone");
    EXPECT_EQ(records[2].operations.size(), 2);

    QFile::remove(docs + "/c.txt");
    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    ASSERT_TRUE(QFileInfo::exists(docs + "/c.txt"));
    records = journal();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[3].id, remaining.id);
    EXPECT_EQ(records[3].status, "undone");
    // The undo log keeps only the forward steps.
    EXPECT_EQ(newLogLines().size(), 2);
}

// The new names of the pairs (renames at the top of a workspace) that do not lie where the
// journal says: renamed when a transaction whose latest record is "applied" holds the
// rename, back at the old name otherwise.
QStringList misplaced(const QList<Pair> &pairs)
{
    QHash<QString, Transaction> latest;
    for (const Transaction &transaction : MarovelCore::history())
        latest.insert(transaction.id, transaction);
    QSet<QString> renamed;
    for (const Transaction &transaction : std::as_const(latest))
        if (transaction.status == u"applied")
            for (const MarovelOperation &operation : transaction.operations)
                renamed << operation.to;
    QStringList wrong;
    for (const Pair &pair : pairs) {
        const bool atNewName = QFileInfo::exists(pair.second);
        if (atNewName != renamed.contains(QFileInfo(pair.second).fileName())
            || atNewName == QFileInfo::exists(pair.first))
            wrong << QFileInfo(pair.second).fileName();
    }
    return wrong;
}

// The library's undo and the window's undo of one step at the same moment: one of them
// undoes it, and the journal always says what is on disk.
TEST_F(Undo, RacingUndosOfOneStepLeaveAJournalThatTellsTheDisk)
{
    const QString docs = makeTree("Racing", {});
    WorkspaceRegistry::shared().add(docs);
    BrowserState browser;
    QStringList wrong;
    for (int round = 0; round < 40; ++round) {
        QList<Pair> pairs;
        for (int i = 0; i < 60; ++i) {
            const QString name = docs + QStringLiteral("/%1-%2").arg(round).arg(i);
            makeFile(name + "-new.txt", 1); // renamed already
            pairs << Pair{name + ".txt", name + "-new.txt"};
        }
        browser.undoHistory().push("重命名", OpKind::Rename, pairs, Reversal::MoveBack);
        UndoRecorder::shared().flush();
        const QString id = browser.undoHistory().steps().last().journalID;
        ASSERT_FALSE(id.isEmpty());
        std::thread library([&] {
            try {
                MarovelCore::undo(id);
            } catch (const MarovelError &) {
                // the window's undo came first
            }
        });
        // Every other round the window starts once the library has begun to move files
        // back, so that it catches up with it halfway.
        const auto started = std::chrono::steady_clock::now();
        while (round % 2 == 0 && !QFileInfo::exists(pairs.last().first)
               && std::chrono::steady_clock::now() - started < std::chrono::seconds(2)) {
        }
        browser.undoHistory().undo();
        library.join();
        ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
        UndoRecorder::shared().flush();
        if (const qsizetype count = misplaced(pairs).size())
            wrong << QStringLiteral("round %1: %2 of %3 files").arg(round).arg(count).arg(pairs.size());
    }
    EXPECT_EQ(wrong, QStringList());
}

// An undo whose record cannot be written (the data folder full) still undoes the step,
// and the status line says the record is missing; the journal keeps no part of it.
TEST_F(Undo, AnUndoWhoseRecordCannotBeWrittenSaysSo)
{
    const QString docs = makeTree("Full", {"b.txt"});
    WorkspaceRegistry::shared().add(docs);
    BrowserState browser;
    browser.undoHistory().push("重命名", OpKind::Rename, {{docs + "/a.txt", docs + "/b.txt"}},
                               Reversal::MoveBack);
    ASSERT_EQ(journal().size(), 1);
    const QByteArray before = TestSupport::readFile(MarovelPaths::journal());

    // No file of this process may grow past the journal's end and a few bytes, for now.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit full{rlim_t(before.size() + 40), limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    browser.undoHistory().undo();
    const bool finished = waitUntil([&] { return !browser.undoHistory().undoing(); });
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(finished);

    EXPECT_TRUE(QFileInfo::exists(docs + "/a.txt"));
    const QString reason = L("无法写入文件“%@”：%@", MarovelPaths::journal(), systemReason(EFBIG));
    EXPECT_EQ(browser.status(), L("%@。%@", L("已撤销：%@", QStringLiteral("重命名")),
                                  L("未能记入事务记录：%@", reason)));
    EXPECT_EQ(TestSupport::readFile(MarovelPaths::journal()), before);
}

// A lock that another process holds past the wait: the undo moves nothing, says the
// journal is busy and keeps the step; once the lock is free the same step is undone.
TEST_F(Undo, ABusyJournalLeavesTheStepAsItWasAndSaysSo)
{
    using namespace std::chrono_literals;
    const ScopedOverride<std::chrono::milliseconds> shortWait(MarovelCore::JournalLock::waitOverride(), 300ms);
    const QString docs = makeTree("Busy", {"b.txt"});
    WorkspaceRegistry::shared().add(docs);
    BrowserState browser;
    browser.undoHistory().push("重命名", OpKind::Rename, {{docs + "/a.txt", docs + "/b.txt"}},
                               Reversal::MoveBack);
    ASSERT_EQ(journal().size(), 1);
    const QByteArray before = TestSupport::readFile(MarovelPaths::journal());

    TestSupport::JournalHeldElsewhere held;
    ASSERT_TRUE(held.holding());
    browser.undoHistory().undo();
    const bool answered = waitUntil([&] { return !browser.undoHistory().undoing(); }, 3000);
    held.release(); // an undo still waiting goes on now, so the test ends either way
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    EXPECT_TRUE(answered) << "the undo waited for the lock past its bound";
    EXPECT_TRUE(QFileInfo::exists(docs + "/b.txt"));
    EXPECT_FALSE(QFileInfo::exists(docs + "/a.txt"));
    EXPECT_EQ(browser.status(), L("未能撤销“%@”：%@", QStringLiteral("重命名"), JournalBusyError().description()));
    EXPECT_EQ(browser.undoHistory().steps().size(), 1);
    EXPECT_EQ(TestSupport::readFile(MarovelPaths::journal()), before);

    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    EXPECT_TRUE(QFileInfo::exists(docs + "/a.txt"));
    const QList<Transaction> records = journal();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1].status, "undone");
}

// Records made while another process holds the lock are not waited for one by one and
// not dropped: the window says they wait, and they land in order once the lock is free,
// with no new record to carry them.
TEST_F(Undo, RecordsTheBusyJournalCannotTakeWaitAndLandAfterwards)
{
    using namespace std::chrono_literals;
    const ScopedOverride<std::chrono::milliseconds> shortWait(MarovelCore::JournalLock::waitOverride(), 300ms);
    const QString docs = makeTree("Waiting", {"b.txt", "d.txt", "f.txt"});
    WorkspaceRegistry::shared().add(docs);
    BrowserState browser;
    TestSupport::JournalHeldElsewhere held;
    ASSERT_TRUE(held.holding());

    QElapsedTimer clock;
    clock.start();
    for (const auto &[from, to] : {std::pair{"a", "b"}, std::pair{"c", "d"}, std::pair{"e", "f"}})
        browser.undoHistory().push("重命名", OpKind::Rename,
                                   {{docs + u'/' + from + ".txt", docs + u'/' + to + ".txt"}},
                                   Reversal::MoveBack);
    UndoRecorder::shared().flush();
    const qint64 tried = clock.elapsed();
    held.release(); // a record still waiting goes on now, so the test ends either way
    EXPECT_LT(tried, 2000) << "the records waited for the lock past its bound";
    EXPECT_TRUE(MarovelCore::history().isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        return browser.status() == L("未能记入事务记录：%@", L("事务记录正被占用，记录会在其空闲时写入"));
    }, 3000)) << browser.status().toStdString();

    ASSERT_TRUE(waitUntil([] { return MarovelCore::history().size() == 3; }));
    QStringList recorded;
    for (const Transaction &record : MarovelCore::history())
        recorded << record.id;
    QStringList steps;
    for (const UndoStep &step : browser.undoHistory().steps())
        steps << step.journalID;
    EXPECT_EQ(recorded, steps);
}

// At quit, records the busy journal kept back go into a file beside it, added to what a
// quit before left there; the next start writes them into the journal, or keeps them
// when the journal is still busy, and its status line says which.
TEST_F(Undo, RecordsPendingAtQuitAreKeptAndWrittenAtTheNextStart)
{
    using namespace std::chrono_literals;
    const ScopedOverride<std::chrono::milliseconds> shortWait(MarovelCore::JournalLock::waitOverride(), 300ms);
    const QString docs = makeTree("Quitting", {"b.txt", "d.txt"});
    WorkspaceRegistry::shared().add(docs);
    UndoRecorder &recorder = UndoRecorder::shared();
    const auto keptIDs = [&] {
        QStringList ids;
        for (const QByteArray &line : TestSupport::readFile(recorder.keptPath()).split('\n'))
            if (!line.isEmpty())
                ids << QJsonDocument::fromJson(line).object().value(u"id").toString();
        return ids;
    };
    BrowserState browser;
    TestSupport::JournalHeldElsewhere held;
    ASSERT_TRUE(held.holding());

    QStringList ids;
    for (const auto &[from, to] : {std::pair{"a", "b"}, std::pair{"c", "d"}}) {
        browser.undoHistory().push("重命名", OpKind::Rename,
                                   {{docs + u'/' + from + ".txt", docs + u'/' + to + ".txt"}},
                                   Reversal::MoveBack);
        ids << browser.undoHistory().steps().last().journalID;
        EXPECT_EQ(recorder.flushWithin(300ms + 2s), 1);
        EXPECT_EQ(keptIDs(), ids);
    }
    EXPECT_TRUE(MarovelCore::history().isEmpty());

    recorder.writeKeptRecords();
    EXPECT_TRUE(waitUntil([&] {
        return browser.status()
               == L("上次退出时未写入的 %lld 条事务记录未能补记（%@），下次启动时再试", Count(2),
                    JournalBusyError().description());
    })) << browser.status().toStdString();
    EXPECT_EQ(keptIDs(), ids);
    EXPECT_TRUE(MarovelCore::history().isEmpty());

    held.release();
    recorder.writeKeptRecords();
    EXPECT_TRUE(waitUntil([&] {
        return browser.status() == L("上次退出时未写入的 %lld 条事务记录已补记", Count(2));
    })) << browser.status().toStdString();
    QStringList recorded;
    for (const Transaction &record : MarovelCore::history())
        recorded << record.id;
    EXPECT_EQ(recorded, ids);
    EXPECT_FALSE(QFileInfo::exists(recorder.keptPath()));
    // Kept records leave the recorder: a try afterwards writes none of them again.
    recorder.flushWithin(300ms + 2s);
    EXPECT_EQ(MarovelCore::history().size(), 2);
}

// A record the busy journal keeps back is on disk at once, not only at quit, so a window
// killed meanwhile loses none; written in the session after all, it is not written again
// at the next start.
TEST_F(Undo, ARecordTheJournalKeepsBackIsOnDiskBeforeAnyQuit)
{
    using namespace std::chrono_literals;
    const ScopedOverride<std::chrono::milliseconds> shortWait(MarovelCore::JournalLock::waitOverride(), 300ms);
    const QString docs = makeTree("KeptAtOnce", {"b.txt"});
    WorkspaceRegistry::shared().add(docs);
    UndoRecorder &recorder = UndoRecorder::shared();
    const auto journalIDs = [] {
        QStringList ids;
        for (const Transaction &record : MarovelCore::history())
            ids << record.id;
        return ids;
    };
    BrowserState browser;
    TestSupport::JournalHeldElsewhere held;
    ASSERT_TRUE(held.holding());

    browser.undoHistory().push("重命名", OpKind::Rename, {{docs + "/a.txt", docs + "/b.txt"}},
                               Reversal::MoveBack);
    const QString id = browser.undoHistory().steps().last().journalID;
    ASSERT_FALSE(id.isEmpty());
    recorder.flush();
    EXPECT_TRUE(TestSupport::readFile(recorder.keptPath()).contains(id.toUtf8()));
    EXPECT_TRUE(journalIDs().isEmpty());

    held.release();
    EXPECT_EQ(recorder.flushWithin(2s), 0);
    EXPECT_EQ(journalIDs(), QStringList{id});
    recorder.writeKeptRecords();
    recorder.flush();
    EXPECT_EQ(journalIDs(), QStringList{id});
    EXPECT_FALSE(QFileInfo::exists(recorder.keptPath()));
}

// A link at the name of the journal's lock or kept records is never written through: the
// file it names keeps its bytes, even where the link cannot be removed.
TEST_F(Undo, RecordFilesAreNeverWrittenThroughALink)
{
    const QString elsewhere = makeTree("Elsewhere", {});
    const QString precious = elsewhere + "/precious.txt";
    WorkspaceRegistry::shared().add(elsewhere);
    const std::optional<Transaction> record = UndoRecorder::transactionFor(
        OpKind::Rename, {{elsewhere + "/a.txt", elsewhere + "/b.txt"}});
    ASSERT_TRUE(record);
    // Lines a start would take for kept records, were it to read through the link.
    const QByteArray bytes = JsonCoding::compact(record->toJson()) + '\n';
    TestSupport::writeFile(precious, bytes);
    MarovelPaths::prepare();
    UndoRecorder &recorder = UndoRecorder::shared();
    const QString dataFolder = QFileInfo(MarovelPaths::journal()).path();

    ASSERT_TRUE(QFile::link(elsewhere + "/lock", MarovelPaths::journal() + ".lock"));
    EXPECT_THROW(MarovelCore::JournalLock(), FileSystemError);
    EXPECT_FALSE(QFile::exists(elsewhere + "/lock"));
    QFile::remove(MarovelPaths::journal() + ".lock");

    ASSERT_TRUE(QFile::link(precious, recorder.keptPath()));
    const bool sealed = setImmutable(dataFolder, true); // the link cannot be removed then
    recorder.writeKeptRecords();
    recorder.flush();
    EXPECT_EQ(recorder.takeKeptRecordsNotice(), QString());
    if (sealed)
        ASSERT_TRUE(setImmutable(dataFolder, false));
    EXPECT_EQ(TestSupport::readFile(precious), bytes);
    EXPECT_TRUE(MarovelCore::history().isEmpty());
}

// Kept records reach the journal once, even when the start that writes them can neither
// remove their file (a read-only data folder) nor empty it: the next start finds them in
// the journal and writes none again.
TEST_F(Undo, KeptRecordsAreWrittenOnceWhenTheirFileCannotBeRemoved)
{
    const QString docs = makeTree("KeptOnce", {"b.txt", "d.txt"});
    WorkspaceRegistry::shared().add(docs);
    UndoRecorder &recorder = UndoRecorder::shared();
    const QString dataFolder = QFileInfo(MarovelPaths::journal()).path();
    const auto journalIDs = [] {
        QStringList ids;
        for (const Transaction &record : MarovelCore::history())
            ids << record.id;
        return ids;
    };
    const auto start = [&] {
        recorder.writeKeptRecords();
        recorder.flush();
        return recorder.takeKeptRecordsNotice();
    };
    // The journal and its lock exist before the folder turns read-only.
    const std::optional<Transaction> first = UndoRecorder::transactionFor(
        OpKind::Rename, {{docs + "/x.txt", docs + "/y.txt"}});
    ASSERT_TRUE(first);
    MarovelCore::record(*first);

    const struct
    {
        const char *what;
        bool folderReadOnly; // else the file itself cannot change
    } cases[] = {{"read-only data folder", true}, {"unchangeable kept file", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList ids;
        QByteArray lines;
        for (const auto &[from, to] : {std::pair{"a", "b"}, std::pair{"c", "d"}}) {
            const std::optional<Transaction> kept = UndoRecorder::transactionFor(
                OpKind::Rename, {{docs + u'/' + from + ".txt", docs + u'/' + to + ".txt"}});
            ASSERT_TRUE(kept);
            ids << kept->id;
            lines += JsonCoding::compact(kept->toJson()) + '\n';
        }
        TestSupport::writeFile(recorder.keptPath(), lines);
        const QString locked = c.folderReadOnly ? dataFolder : recorder.keptPath();
        if (!setImmutable(locked, true))
            GTEST_SKIP() << "cannot make a file immutable here";
        const QStringList before = journalIDs();

        EXPECT_EQ(start(), L("上次退出时未写入的 %lld 条事务记录已补记", Count(2)));
        EXPECT_EQ(journalIDs(), before + ids);
        EXPECT_EQ(start(), QString());
        EXPECT_EQ(journalIDs(), before + ids);

        ASSERT_TRUE(setImmutable(locked, false));
        QFile::remove(recorder.keptPath());
        QFile::remove(recorder.keptPath() + ".writing");
    }
}

TEST_F(Undo, OnlyPairsInsideTheFirstSourcesWorkspaceAreJournalled)
{
    const QString docs = makeTree("Docs", {"sub/"});
    const QString outside = makeTree("Elsewhere", {});
    WorkspaceRegistry::shared().add(docs);
    BrowserState browser;

    struct Case
    {
        const char *what;
        QList<Pair> pairs;
        QStringList recorded; // "from>to" of each operation; empty: no record
    };
    const Case cases[] = {
        {"a move out of the workspace", {{docs + "/a", outside + "/a"}}, {}},
        {"a first pair outside every workspace",
         {{outside + "/x", outside + "/y"}, {docs + "/a", docs + "/sub/a"}}, {}},
        {"the workspace folder itself", {{docs, docs + "/sub/Docs"}}, {}},
        {"mixed pairs keep those inside",
         {{docs + "/a", docs + "/sub/a"}, {docs + "/b", outside + "/b"}, {docs + "/c/", docs + "/sub/c"}},
         {"a>sub/a", "c>sub/c"}},
        {"a name that only starts like the workspace", {{docs + "x/a", docs + "/a"}}, {}},
    };
    for (const Case &c : cases) {
        const qsizetype before = journal().size();
        browser.undoHistory().push("移动", OpKind::Move, c.pairs, Reversal::MoveBack);
        const QList<Transaction> records = journal().mid(before);
        QStringList recorded;
        for (const Transaction &t : records)
            for (const MarovelOperation &op : t.operations)
                recorded << op.from.value_or("") + ">" + op.to;
        EXPECT_EQ(recorded, c.recorded) << c.what;
        EXPECT_LE(records.size(), 1) << c.what;
    }
    // Every step still reached the undo log, one line per pair.
    EXPECT_EQ(newLogLines().size(), 1 + 2 + 1 + 3 + 1);
}

TEST_F(Undo, AWorkspaceReachedThroughALinkIsRecorded)
{
    const QString real = makeTree("Real/Docs", {});
    const QString link = TestSupport::root() + "/Link";
    ASSERT_TRUE(QFile::link(TestSupport::root() + "/Real", link));
    WorkspaceRegistry::shared().add(link + "/Docs"); // stored resolved

    BrowserState browser;
    browser.undoHistory().push("重命名", OpKind::Rename, {{link + "/Docs/a.txt", link + "/Docs/b.txt"}},
                     Reversal::MoveBack);
    // One side through the link, the other not.
    browser.undoHistory().push("移动", OpKind::Move, {{real + "/b.txt", link + "/Docs/in/b.txt"}},
                     Reversal::MoveBack);
    const QList<Transaction> records = journal();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].operations.value(0).from, "a.txt");
    EXPECT_EQ(records[0].operations.value(0).to, "b.txt");
    EXPECT_EQ(records[1].operations.value(0).to, "in/b.txt");
}

TEST_F(Undo, ARenamedLinkIsRecordedAsTheLinkNotItsTarget)
{
    const QString docs = makeTree("Docs", {});
    const QString other = makeTree("Other", {"target.txt"});
    ASSERT_TRUE(QFile::link(other + "/target.txt", docs + "/new-link"));
    WorkspaceRegistry::shared().add(docs);
    BrowserState browser;
    browser.undoHistory().push("重命名", OpKind::Rename, {{docs + "/old-link", docs + "/new-link"}},
                     Reversal::MoveBack);
    const QList<Transaction> records = journal();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].operations.value(0).to, "new-link");
}

TEST_F(Undo, ACopyStepIsLoggedButNotJournalled)
{
    const QString docs = makeTree("Docs", {});
    WorkspaceRegistry::shared().add(docs);
    BrowserState browser;
    browser.undoHistory().push("粘贴", OpKind::Move, {{docs + "/a", docs + "/a 2"}}, Reversal::TrashCopies,
                     Recording::LogOnly);
    browser.undoHistory().push("重命名", OpKind::Rename, {{docs + "/b", docs + "/c"}}, Reversal::MoveBack,
                     Recording::None);
    EXPECT_TRUE(journal().isEmpty());
    const QList<QStringList> lines = newLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], (QStringList{"粘贴", docs + "/a", docs + "/a 2"}));
    EXPECT_EQ(browser.undoHistory().steps().size(), 2);
}

TEST_F(Undo, ARenameWithNoWindowIsRecorded)
{
    const QString downloads = makeTree("Downloads", {});
    WorkspaceRegistry::shared().add(downloads);
    UndoRecorder::shared().record("AI 改名", OpKind::Rename,
                                  {{downloads + "/scan.pdf", downloads + "/2024 发票.pdf"}},
                                  Recording::Full);
    const QList<Transaction> records = journal();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].operations.value(0).to, "2024 发票.pdf");
    EXPECT_EQ(newLogLines().size(), 1);
}

TEST_F(Undo, MoveBackRestoresNewestFirstAndNeverOverwrites)
{
    const QString folder = makeTree("moves", {});
    // x -> y -> z in two steps of one operation: only newest first brings z back to x.
    makeFile(folder + "/z", 3);
    // a -> b, but a has been taken again meanwhile: b stays where it is.
    makeFile(folder + "/b", 5);
    makeFile(folder + "/a", 1);

    BrowserState browser;
    browser.activePane()->go(folder, false);
    settle();
    const QList<Pair> pairs{{folder + "/a", folder + "/b"},
                            {folder + "/x", folder + "/y"},
                            {folder + "/y", folder + "/z"}};
    browser.undoHistory().push("移动", OpKind::Move, pairs, Reversal::MoveBack);
    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return names(browser.activePane()->items()).contains("x"); }));
    EXPECT_EQ(names(browser.activePane()->items()), (QStringList{"a", "b", "x"}));
    EXPECT_EQ(QFileInfo(folder + "/a").size(), 1);
    EXPECT_EQ(QFileInfo(folder + "/b").size(), 5);
    EXPECT_EQ(QFileInfo(folder + "/x").size(), 3);
    // The pair that stayed is said, and is all the step still holds.
    EXPECT_EQ(browser.status(), L("%lld 项无法移回原处：%@", Count(1), systemReason(EEXIST)));
    ASSERT_EQ(browser.undoHistory().steps().size(), 1);
    EXPECT_EQ(browser.undoHistory().steps().last().pairs, (QList<Pair>{{folder + "/a", folder + "/b"}}));
}

// A rename undone while its old name is taken: nothing is overwritten, the user is told
// why, and the step stays to be undone once the name is free again.
TEST_F(Undo, AFailedUndoSaysWhyAndKeepsItsStep)
{
    const QString folder = makeTree("renamed", {});
    makeFile(folder + "/a.txt", 4);
    BrowserState browser;
    browser.activePane()->go(folder, false);
    settle();
    browser.editing().rename(folder + "/a.txt", "b.txt");
    ASSERT_TRUE(waitUntil([&] { return browser.undoHistory().steps().size() == 1; }));
    ASSERT_TRUE(QFileInfo::exists(folder + "/b.txt"));
    makeFile(folder + "/a.txt", 9); // a new file takes the old name

    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    EXPECT_EQ(QFileInfo(folder + "/a.txt").size(), 9);
    EXPECT_EQ(QFileInfo(folder + "/b.txt").size(), 4);
    EXPECT_EQ(browser.status(), L("%lld 项无法移回原处：%@", Count(1), systemReason(EEXIST)));
    EXPECT_EQ(browser.undoHistory().undoName(), L("重命名"));

    QFile::remove(folder + "/a.txt");
    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    EXPECT_EQ(QFileInfo(folder + "/a.txt").size(), 4);
    EXPECT_FALSE(QFileInfo::exists(folder + "/b.txt"));
    EXPECT_EQ(browser.status(), L("已撤销：%@", L("重命名")));
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());
}

// An item moved out of the Trash goes back into it only with its record: where the record
// cannot be written, the item stays where it is and the status says why.
TEST_F(Undo, AnItemGoesBackIntoTheTrashOnlyWithItsRecord)
{
    const QString folder = makeTree("outOfTrash", {});
    const QString trashed = Trash::filesFolder() + "/kept-out.txt";
    ASSERT_TRUE(QDir().mkpath(Trash::filesFolder()));
    makeFile(folder + "/kept-out.txt", 5);
    BrowserState browser;
    browser.activePane()->go(folder, false);
    settle();
    browser.undoHistory().push("移动", OpKind::Move, {{trashed, folder + "/kept-out.txt"}},
                               Reversal::MoveBack, Recording::None);
    // The Trash's record folder is a file: no record can be written.
    const QString info = Trash::homeTrash() + "/info";
    const QString aside = info + ".aside";
    QDir().rename(info, aside);
    makeFile(info, 1);

    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    QFile::remove(info);
    QDir().rename(aside, info);
    EXPECT_TRUE(QFileInfo::exists(folder + "/kept-out.txt"));
    EXPECT_FALSE(QFileInfo::exists(trashed)) << "left in the Trash without a record";
    EXPECT_EQ(browser.status(), L("%lld 项无法移回原处：%@", Count(1), systemReason(ENOTDIR)));
    EXPECT_EQ(browser.undoHistory().steps().size(), 1);
}

// Every kind of step runs through the same engine: moved items come back, trashed ones are
// restored, copies go to the trash; each says what could not be done.
TEST_F(Undo, EveryKindOfStepIsReversedAndReportsWhatStayed)
{
    const QString folder = makeTree("kinds", {"keep/"});
    makeFile(folder + "/moved", 1);
    makeFile(folder + "/copy", 2);
    makeFile(folder + "/gone-copy-source", 2);
    makeFile(folder + "/trashed", 3);
    BrowserState browser;
    browser.activePane()->go(folder, false);
    settle();

    browser.undoHistory().push("粘贴", OpKind::Move,
                     {{folder + "/gone-copy-source", folder + "/copy"},
                      {folder + "/x", folder + "/never-made"}},
                     Reversal::TrashCopies, Recording::None);
    browser.files().trash({folder + "/trashed"});
    ASSERT_TRUE(waitUntil([&] { return browser.undoHistory().steps().size() == 2; }));
    browser.undoHistory().push("移动", OpKind::Move, {{folder + "/keep/moved", folder + "/moved"}},
                     Reversal::MoveBack, Recording::None);

    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    EXPECT_TRUE(QFileInfo::exists(folder + "/keep/moved"));
    EXPECT_EQ(browser.status(), L("已撤销：%@", L("移动")));

    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    EXPECT_EQ(QFileInfo(folder + "/trashed").size(), 3);
    EXPECT_EQ(browser.status(), L("已撤销：%@", L("移到废纸篓")));

    browser.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
    EXPECT_FALSE(QFileInfo::exists(folder + "/copy"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/gone-copy-source"));
    // The copy never made is nowhere to be trashed: no retry can help, so the step goes.
    EXPECT_EQ(browser.status(), L("%@。%@", L("已撤销：%@", L("粘贴")), L("%lld 个副本已不存在，已从撤销中移除", Count(1))));
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());
}

// A step whose items are no longer where it left them cannot be reversed by any retry: it
// is dropped with a word that says so, and the step before it comes next.
TEST_F(Undo, AStepWhoseItemsAreGoneIsDropped)
{
    const QString folder = makeTree("gone", {"keep/"});
    BrowserState browser;
    browser.activePane()->go(folder, false);
    settle();
    const struct
    {
        const char *name;
        Reversal reversal;
        QString said;
    } cases[] = {
        {"重复", Reversal::TrashCopies, L("%lld 个副本已不存在，已从撤销中移除", Count(2))},
        {"移动", Reversal::MoveBack, L("%lld 项已不在原处，已从撤销中移除", Count(2))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        browser.undoHistory().push("重命名", OpKind::Rename, {{folder + "/a", folder + "/b"}}, Reversal::MoveBack,
                                   Recording::None);
        browser.undoHistory().push(c.name, OpKind::Move, {{folder + "/x", folder + "/deleted"}, {folder + "/y", folder + "/emptied"}},
                                   c.reversal, Recording::None);
        browser.undoHistory().undo();
        ASSERT_TRUE(waitUntil([&] { return !browser.undoHistory().undoing(); }));
        EXPECT_EQ(browser.status(), c.said);
        EXPECT_EQ(browser.undoHistory().undoName(), "重命名");
        browser.undoHistory().forget({folder});
        ASSERT_TRUE(browser.undoHistory().steps().isEmpty());
    }
}

} // namespace
