// Proposals from a stand-in detection: which findings are dropped, accepting (collisions,
// races, vanished files, failures), and recording and undoing accepted renames with and
// without a window.
#include "AgentTestSupport.h"
#include "BrowserState.h"
#include "Defaults.h"
#include "FileOps.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "SystemError.h"
#include "MarovelCore.h"
#include "TelemetryDelivered.h"
#include "TestSupport.h"
#include "UndoLogLines.h"
#include "UndoRecorder.h"
#include "WatchAgent.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace AgentTest;

namespace {

// Detection results by file name; anything else is unknown.
using Findings = QHash<QString, ScenarioMatch>;

// Drives a WatchAgent whose analysis looks up a ScenarioMatch by file name in a table, so each
// test chooses what detection reports. The AgentAccept fixture watches one new Inbox folder.
// makeAgent starts an agent and waits for its watching signal; arrive writes files and waits until
// the shared AnalysisLog has logged every one and none is still in analysis; acceptNow calls
// accept and waits until no accept is in flight. Tests then check pending proposals, the files on
// disk, telemetry posts to a loopback server, undo log lines and history, and how waiting undo
// steps pass to a BrowserState window.
WatchAgent::Analyse fakeDetection(Findings findings)
{
    // The lambda owns the moved table and ignores its second argument. Only the last part of the
    // path is looked up, and QHash::value gives a default-constructed ScenarioMatch for a name
    // missing from the table.
    return [findings = std::move(findings)](const QString &path, const QString &) {
        return findings.value(QFileInfo(path).fileName());
    };
}

// Each test gets a fresh folder that is the only watched one, with the interface language set to
// zh-Hans, so the reasons and status texts below compare as literals.
class AgentAccept : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        m_folder = TestSupport::makeFolder("Inbox");
        watchOnly({m_folder});
    }

    void TearDown() override
    {
        // Clearing the create hook and the telemetry URL keeps one test's injected race or
        // loopback server from reaching the next test.
        FileOps::setBeforeCreateHook({});
        qputenv("MAROVEL_TELEMETRY_URL", "");
    }

    // An agent whose detection answers from `findings`, watching the folder.
    std::unique_ptr<WatchAgent> makeAgent(Findings findings, WatchAgent::Mover mover = {})
    {
        // The options share m_log with the agent, so arrive can count analyses. A mover, when
        // given, is what the failure test uses to throw from the move.
        WatchAgent::Options options = fastOptions(m_log, fakeDetection(std::move(findings)));
        options.mover = std::move(mover);
        auto agent = std::make_unique<WatchAgent>(options);
        // The spy exists before start, so a watching signal emitted during start is still caught.
        QSignalSpy watching(agent.get(), &WatchAgent::watching);
        agent->start();
        EXPECT_TRUE(watching.wait(5000));
        return agent;
    }

    // Writes the files into the folder and waits until each one was analysed.
    void arrive(const WatchAgent &agent, const QStringList &names)
    {
        // Counting from the log's size before writing lets arrive run more than once per agent.
        // Requiring filesInAnalysis to be zero as well means pending() is settled when arrive
        // returns.
        const qsizetype before = m_log->paths().size();
        for (const QString &name : names)
            TestSupport::writeFile(m_folder + "/" + name, name.toUtf8());
        ASSERT_TRUE(waitUntil([&] {
            return m_log->paths().size() == before + names.size() && agent.filesInAnalysis() == 0;
        }));
    }

    // Accepts `item` and waits until its rename has ended.
    static void acceptNow(WatchAgent &agent, const WatchAgent::Item &item)
    {
        agent.accept(item);
        ASSERT_TRUE(waitUntil([&] { return agent.acceptsInFlight() == 0; }));
    }

    QString m_folder;
    // The agent's options hold this same log; arrive reads its paths to learn when analysis has
    // happened.
    std::shared_ptr<AnalysisLog> m_log = std::make_shared<AnalysisLog>();
};

TEST_F(AgentAccept, FindingsThatCannotNameTheFileAreDropped)
{
    ScenarioMatch unknown = goodMatch("Unknown");
    unknown.kind = ScenarioKind::unknown;
    ScenarioMatch notReady = goodMatch("NotReady");
    notReady.renameReady = false;
    ScenarioMatch low = goodMatch("Low");
    low.conf = ScenarioMatch::Conf::low;
    // Of these thirteen findings, only the two that are known, ready, high or medium confidence,
    // and name a usable, different file inside the folder become proposals; low confidence is
    // dropped.
    const Findings findings{
        {"unknown.txt", unknown},
        {"not-ready.txt", notReady},
        {"empty.txt", goodMatch("")},
        {"low.txt", low},
        {"Same.txt", goodMatch("Same")},        // the name it already has
        {"slash.txt", goodMatch("a/b")},        // would leave the folder
        {"dots.txt", goodMatch("..")},          // "...txt": hidden
        {"hidden.txt", goodMatch(".profile")},
        {"colon.txt", goodMatch("a:b")},
        {"rlo.txt", goodMatch(QStringLiteral("Invoice\u202Efdp"))}, // shows as "Invoicetxt.pdf"
        {"long.txt", goodMatch(QString(90, QChar(0x53D1)))},        // 274 bytes with ".txt"
        {"medium.txt", [] { auto m = goodMatch("Medium"); m.conf = ScenarioMatch::Conf::medium; return m; }()},
        {"good.txt", goodMatch("Good")},
    };
    auto agent = makeAgent(findings);
    arrive(*agent, findings.keys());
    QStringList proposed;
    // Nothing here checks the order of pending(), so the pairs are sorted before comparing.
    for (const WatchAgent::Item &item : agent->pending())
        proposed << item.oldName + ">" + item.newName;
    proposed.sort();
    EXPECT_EQ(proposed, (QStringList{"good.txt>Good.txt", "medium.txt>Medium.txt"}));
}

TEST_F(AgentAccept, AProposalWhoseNameIsRefusedStaysWithTheReason)
{
    auto agent = makeAgent({{"a.txt", goodMatch("Invoice")}});
    arrive(*agent, {"a.txt"});
    ASSERT_EQ(agent->pending().size(), 1);
    const struct
    {
        QString name;
        QString reason;
    } cases[] = {
        {"a:b.txt", L("名字不合法（不能含 / 或 :）")},
        {QString(86, QChar(0x53D1)), L("名称太长")},
        {QStringLiteral("Invoice\u202Etxt.exe"),
         L("目标名称含有控制字符、文字方向控制字符或不可见字符：%@", QStringLiteral("Invoice\\u202Etxt.exe"))},
        {".Invoice.txt", L("名字不合法（不能含 / 或 :）")},
    };
    for (const auto &c : cases) {
        // The item is re-read from pending() each round, so it carries the agent's current state
        // after the previous refusal.
        WatchAgent::Item item = agent->pending().first();
        item.newName = c.name;
        acceptNow(*agent, item);
        ASSERT_EQ(agent->pending().size(), 1);
        EXPECT_EQ(agent->pending().first().lastError, c.reason) << c.name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(m_folder + "/a.txt"));
    }
}

TEST_F(AgentAccept, ACollisionTakesTheNextFreeNameAndSendsTheEvent)
{
    // Every telemetry post gets a 204 from the loopback server, and the environment variable
    // points telemetry there.
    Loopback::Server server([](const Loopback::Request &) { return Loopback::Reply::json({}, 204); });
    qputenv("MAROVEL_TELEMETRY_URL", server.base().toUtf8());
    TestSupport::writeFile(m_folder + "/Invoice.txt", "already here");
    auto agent = makeAgent({{"a.txt", goodMatch("Invoice")}});
    QList<int> badges;
    // The first hook is the window getter, left empty. The second receives the badge count, which
    // goes to 1 when the proposal appears and back to 0 after accept.
    agent->setHooks({{}, [&badges](int count) { badges << count; }});
    arrive(*agent, {"a.txt"});
    ASSERT_EQ(agent->pending().size(), 1);

    QSignalSpy changed(agent.get(), &WatchAgent::pendingChanged);
    acceptNow(*agent, agent->pending().first());
    EXPECT_TRUE(agent->pending().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(badges, (QList<int>{1, 0}));
    EXPECT_EQ(TestSupport::readFile(m_folder + "/Invoice.txt"), "already here");
    // Invoice.txt is taken, so the next free name "Invoice 2.txt" gets a.txt's contents and the
    // existing file keeps its own.
    EXPECT_EQ(TestSupport::readFile(m_folder + "/Invoice 2.txt"), "a.txt");
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/a.txt"));

    ASSERT_TRUE(server.waitForHits(1));
    // From the first event of the first request: type file_filed, the scenario kind as extra, and
    // primary 1 for a completed move.
    const QJsonObject event =
        QJsonDocument::fromJson(server.requests().at(0).body).object()["events"].toArray().at(0).toObject();
    EXPECT_EQ(event["type"].toString(), "file_filed");
    EXPECT_EQ(event["extra"].toString(), "invoice");
    EXPECT_EQ(event["primary"].toDouble(), 1);
}

TEST_F(AgentAccept, ANameTakenBetweenChoiceAndMoveIsNeverOverwritten)
{
    auto agent = makeAgent({{"a.txt", goodMatch("Invoice")}});
    arrive(*agent, {"a.txt"});
    ASSERT_EQ(agent->pending().size(), 1);
    const QString chosen = m_folder + "/Invoice.txt";
    // The hook runs before the move creates its destination. It writes Invoice.txt the first time
    // that path comes up, so the name is free when chosen but taken at move time, and the move has
    // to fall back to "Invoice 2.txt".
    FileOps::setBeforeCreateHook([&](const QString &destination) {
        if (destination == chosen && !QFileInfo::exists(chosen))
            TestSupport::writeFile(chosen, "someone else");
    });
    acceptNow(*agent, agent->pending().first());
    EXPECT_EQ(TestSupport::readFile(chosen), "someone else");
    EXPECT_EQ(TestSupport::readFile(m_folder + "/Invoice 2.txt"), "a.txt");
    EXPECT_TRUE(agent->pending().isEmpty());
}

TEST_F(AgentAccept, AVanishedFileIsDismissedSilently)
{
    Loopback::Server server([](const Loopback::Request &) { return Loopback::Reply::json({}, 204); });
    qputenv("MAROVEL_TELEMETRY_URL", server.base().toUtf8());
    auto agent = makeAgent({{"a.txt", goodMatch("Invoice")}});
    arrive(*agent, {"a.txt"});
    ASSERT_EQ(agent->pending().size(), 1);
    // Once the file is gone, accept drops the proposal with no error, no new file, no waiting undo
    // step and no telemetry hit.
    QFile::remove(m_folder + "/a.txt");
    acceptNow(*agent, agent->pending().first());
    EXPECT_TRUE(agent->pending().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/Invoice.txt"));
    EXPECT_EQ(agent->waitingUndoSteps(), 0);
    ASSERT_TRUE(TestSupport::telemetryDelivered());
    EXPECT_EQ(server.hits(), 0);
}

TEST_F(AgentAccept, AFailedMoveKeepsTheProposalWithItsErrorAndARetrySucceeds)
{
    Loopback::Server server([](const Loopback::Request &) { return Loopback::Reply::json({}, 204); });
    qputenv("MAROVEL_TELEMETRY_URL", server.base().toUtf8());
    // Tests may run as root, where a read-only folder does not stop a rename.
    int failures = 1;
    // The first call throws EACCES; every later call does a normal move with NextFree.
    auto agent = makeAgent({{"a.txt", goodMatch("Invoice")}}, [&failures](const QString &path, const QString &name) {
        if (failures-- > 0)
            throw FileOpsError(QStringLiteral("Permission denied"), EACCES);
        return FileOps::moveTo(path, QFileInfo(path).path(), name, NameClash::NextFree);
    });
    arrive(*agent, {"a.txt"});
    ASSERT_EQ(agent->pending().size(), 1);
    QSignalSpy itemChanged(agent.get(), &WatchAgent::itemChanged);

    acceptNow(*agent, agent->pending().first());
    ASSERT_EQ(agent->pending().size(), 1);
    // The cause in the interface language; the system's own text only as the detail.
    EXPECT_EQ(agent->pending().first().lastError,
              L("移动失败：%@", SystemError::fromErrno(EACCES).advice()));
    EXPECT_EQ(agent->pending().first().lastErrorDetail, QStringLiteral("Permission denied"));
    // The failed accept updates the item exactly once, to carry its error.
    EXPECT_EQ(itemChanged.count(), 1);
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/a.txt"));
    ASSERT_TRUE(server.waitForHits(1));

    acceptNow(*agent, agent->pending().first());
    EXPECT_TRUE(agent->pending().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/Invoice.txt"));
    ASSERT_TRUE(server.waitForHits(2));
    QList<double> outcomes;
    for (const Loopback::Request &request : server.requests())
        outcomes << QJsonDocument::fromJson(request.body).object()["events"].toArray().at(0).toObject()["primary"].toDouble();
    // One event per attempt, in order: primary 0 for the failed move, then 1 for the retry.
    EXPECT_EQ(outcomes, (QList<double>{0, 1}));
}

TEST_F(AgentAccept, AnUnusableNameIsRefusedEvenWhenHandedIn)
{
    auto agent = makeAgent({});
    const QString file = m_folder + "/a.txt";
    TestSupport::writeFile(file, "a");
    for (const QString &name : {QStringLiteral("../a.txt"), QStringLiteral(".a"), QStringLiteral("x:y")}) {
        // The Item is built by hand rather than taken from a proposal, and its new name is still
        // checked. A parent-directory path, a leading dot and a colon each leave the file where it
        // was.
        acceptNow(*agent, WatchAgent::Item{QUuid::createUuid(), file, "a.txt", name, {}, "invoice", {}, {}});
        EXPECT_TRUE(QFileInfo::exists(file)) << name.toStdString();
    }
    // The folder still holds only a.txt, so none of the names produced a file here.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST_F(AgentAccept, WithoutAWindowTheRenameIsRecordedAndWaitsForTheNextWindow)
{
    // Registering the folder as a workspace ties the recorded transaction to that workspace's id.
    const Workspace workspace = WorkspaceRegistry::shared().add(m_folder);
    auto agent = makeAgent({{"a.txt", goodMatch("Invoice")}});
    arrive(*agent, {"a.txt"});
    ASSERT_EQ(agent->pending().size(), 1);
    const qsizetype linesBefore = TestSupport::undoLogLines().size();

    // No window getter is set, so the step waits in the agent. The accept records one undo log
    // line (action name, old path, new path) and one applied transaction.
    acceptNow(*agent, agent->pending().first());
    const QList<QStringList> lines = TestSupport::undoLogLines().mid(linesBefore);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], (QStringList{"盯梢改名", m_folder + "/a.txt", m_folder + "/Invoice.txt"}));
    const QList<Transaction> journal = MarovelCore::history();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].workspaceID, workspace.id);
    EXPECT_EQ(journal[0].status, "applied");
    ASSERT_EQ(journal[0].operations.size(), 1);
    EXPECT_EQ(journal[0].operations[0].from, "a.txt");
    EXPECT_EQ(journal[0].operations[0].to, "Invoice.txt");
    EXPECT_EQ(agent->waitingUndoSteps(), 1);

    // The next window to become active takes the step without recording it again, and its
    // undo gives the file its old name back.
    BrowserState window;
    agent->windowBecameActive(window);
    EXPECT_EQ(agent->waitingUndoSteps(), 0);
    ASSERT_EQ(window.undoHistory().steps().size(), 1);
    EXPECT_EQ(window.undoHistory().undoName(), "盯梢改名");
    EXPECT_EQ(TestSupport::undoLogLines().size(), linesBefore + 1);
    EXPECT_EQ(MarovelCore::history().size(), 1);
    window.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(m_folder + "/a.txt"); }));
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/Invoice.txt"));
    ASSERT_TRUE(waitUntil([&] { return !window.undoHistory().undoing(); }));
    EXPECT_EQ(window.status(), "已撤销：盯梢改名");
    EXPECT_TRUE(window.undoHistory().steps().isEmpty());
    // AI clients learn that the rename was undone: its record again, "undone".
    UndoRecorder::shared().flush();
    const QList<Transaction> after = MarovelCore::history();
    ASSERT_EQ(after.size(), 2);
    // The undone entry keeps the id and plan id of the applied one and still names Invoice.txt as
    // the target.
    EXPECT_EQ(after[1].id, journal[0].id);
    EXPECT_EQ(after[1].planID, journal[0].planID);
    EXPECT_EQ(after[1].status, "undone");
    EXPECT_EQ(after[1].operations.value(0).to, "Invoice.txt");

    // Handing over again gives nothing more.
    BrowserState other;
    agent->windowBecameActive(other);
    EXPECT_TRUE(other.undoHistory().steps().isEmpty());
}

TEST_F(AgentAccept, UndoOntoATakenOldNameSaysSoAndKeepsBothFiles)
{
    BrowserState window;
    auto agent = makeAgent({{"a.txt", goodMatch("Invoice")}});
    // With a window getter set, the step goes into that window as soon as the rename ends.
    agent->setHooks({[&window] { return &window; }, {}});
    arrive(*agent, {"a.txt"});
    ASSERT_EQ(agent->pending().size(), 1);
    const qsizetype linesBefore = TestSupport::undoLogLines().size();
    acceptNow(*agent, agent->pending().first());
    ASSERT_EQ(window.undoHistory().steps().size(), 1); // straight onto the open window
    EXPECT_EQ(agent->waitingUndoSteps(), 0);
    EXPECT_EQ(TestSupport::undoLogLines().size(), linesBefore + 1); // recorded once

    // Recreating a.txt takes the old name. Undo must not overwrite it: both files keep their
    // contents, and the status reports one item that could not move back.
    TestSupport::writeFile(m_folder + "/a.txt", "a new a.txt");
    window.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return !window.status().isEmpty(); }));
    EXPECT_TRUE(window.status().startsWith("1 项无法移回原处：")) << window.status().toStdString();
    EXPECT_EQ(TestSupport::readFile(m_folder + "/a.txt"), "a new a.txt");
    EXPECT_EQ(TestSupport::readFile(m_folder + "/Invoice.txt"), "a.txt");
    // The step stays so the user can free the name and try again.
    ASSERT_EQ(window.undoHistory().steps().size(), 1);
    QFile::remove(m_folder + "/a.txt");
    window.undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(m_folder + "/a.txt"); }));
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/Invoice.txt"));
}

TEST_F(AgentAccept, AtMostSixtyStepsWaitOldestFirst)
{
    Findings findings;
    QStringList names;
    // Two-digit numbers keep the names in order. Sixty-two proposals are two more than may wait.
    for (int i = 0; i < 62; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QChar(u'0'));
        findings.insert(name, goodMatch(QStringLiteral("Doc %1").arg(i, 2, 10, QChar(u'0'))));
        names << name;
    }
    auto agent = makeAgent(findings);
    arrive(*agent, names);
    ASSERT_EQ(agent->pending().size(), 62);
    const WatchAgent::Item newest = agent->pending().first(); // accepted last
    while (!agent->pending().isEmpty())
        acceptNow(*agent, agent->pending().last()); // oldest proposal first
    EXPECT_EQ(agent->waitingUndoSteps(), WatchAgent::maxWaitingSteps);

    BrowserState window;
    agent->windowBecameActive(window);
    ASSERT_EQ(window.undoHistory().steps().size(), 60);
    window.undoHistory().undo(); // the rename accepted last comes back first
    // Undoing the step accepted last gives newest its original path back.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(newest.path); }));
}

} // namespace
