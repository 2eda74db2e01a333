// One running application per user: later starts hand over their paths and leave.
#include "AppTestSupport.h"
#include "SingleInstance.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <csignal>

using namespace AppTest;

namespace {

// Collects the record's "paths" array as strings, in order; a record without that key gives an
// empty list, and a non-string entry becomes an empty string.
QStringList pathsOf(const QJsonObject &record)
{
    QStringList paths;
    for (const QJsonValue &value : record.value(u"paths").toArray())
        paths << value.toString();
    return paths;
}

// Used as the filter for waitForRecord, so only an open that came from a later start matches,
// never one the application made for its own launch.
bool isForwarded(const QJsonObject &record)
{
    return record.value(u"origin").toString() == u"forwarded";
}

} // namespace

// The primary must report ready before the second start, so that the second finds it already
// serving and hands over instead of racing it.
TEST(SingleInstance, SecondStartHandsOverItsPathsAndLeavesTheMarkerArmed)
{
    auto primary = startHost();
    ASSERT_TRUE(waitForRecord(QStringLiteral("ready"), primary->pid()));

    // Paths that exist: one that does not makes the start fail (it is told on stderr).
    const QString elsewhere = TestSupport::makeFolder(QStringLiteral("elsewhere"));
    // The folder name has a space, so the file URL below carries it percent-encoded and the
    // hand-over must decode it back to a plain path.
    const QString spaced = TestSupport::makeFolder(QStringLiteral("a b")) + QStringLiteral("/c.txt");
    for (const QString &path : {elsewhere + "/docs/report.pdf", spaced, elsewhere + "/-dash"}) {
        QDir().mkpath(QFileInfo(path).path());
        TestSupport::writeFile(path, "x");
    }
    // Run in `elsewhere`: the relative path resolves against it, the https URL and the
    // "-launchRestore false" option pair are not paths, and "--" makes "-dash" a path rather than
    // an option, so exactly three paths are expected.
    auto second = startHost({},
                            {"docs/report.pdf", QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded),
                             "https://example.com/x", "-launchRestore", "false", "--", "-dash"},
                            {}, elsewhere);
    // The second start must end on its own with status 0, which shows it handed over and left
    // rather than staying up.
    ASSERT_TRUE(second->waitForEnd(15000));
    EXPECT_TRUE(second->exitedWith(0)) << second->describe().toStdString()
                                       << second->standardError().toStdString();

    const auto opened = waitForRecord(QStringLiteral("open"), primary->pid(), 10000, isForwarded);
    ASSERT_TRUE(opened);
    // Worked case: "docs/report.pdf" becomes elsewhere + "/docs/report.pdf", the URL becomes
    // `spaced`, and "-dash" becomes elsewhere + "/-dash", in the order given.
    EXPECT_EQ(pathsOf(*opened), (QStringList{elsewhere + "/docs/report.pdf", spaced, elsewhere + "/-dash"}));
    // The second start opened nothing itself and never reached the launch.
    for (const QJsonObject &record : records())
        EXPECT_NE(record.value(u"pid").toInteger(), second->pid()) << record.value(u"event").toString().toStdString();

    // Its exit did not take the running application's crash marker with it.
    primary->signal(SIGSEGV);
    // The primary is crashed on purpose; the marker must still hold "SIGSEGV" afterwards, so the
    // second start's exit did not remove it.
    ASSERT_TRUE(primary->waitForEnd(15000));
    EXPECT_TRUE(primary->killedBy(SIGSEGV)) << primary->describe().toStdString();
    EXPECT_EQ(TestSupport::readFile(markerPath()), QByteArray("SIGSEGV"));
}

// SIGKILL gives the application no chance to clean up, so its socket file stays behind, as checked
// before the successor starts.
TEST(SingleInstance, SocketOfAKilledApplicationIsTakenOver)
{
    auto killed = startHost();
    ASSERT_TRUE(waitForRecord(QStringLiteral("ready"), killed->pid()));
    killed->signal(SIGKILL);
    ASSERT_TRUE(killed->waitForEnd(10000));
    ASSERT_TRUE(QFile::exists(runtimeFolder() + "/marovel.socket"));

    // The successor must become ready itself, taking over the stale socket rather than handing
    // over to a process that is gone.
    auto successor = startHost();
    ASSERT_TRUE(waitForRecord(QStringLiteral("ready"), successor->pid()))
        << successor->standardError().toStdString();

    // A start without paths still reaches it: the window is raised or opened there.
    auto later = startHost();
    // A start with no arguments still exits 0 and produces a forwarded open with an empty path
    // list at the successor.
    ASSERT_TRUE(later->waitForEnd(15000));
    EXPECT_TRUE(later->exitedWith(0)) << later->describe().toStdString();
    const auto opened = waitForRecord(QStringLiteral("open"), successor->pid(), 10000, isForwarded);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(pathsOf(*opened).isEmpty());
}

// Four hosts start back to back, each with one relative path; exactly one must survive and every
// path must be opened once overall.
TEST(SingleInstance, SimultaneousStartsMakeExactlyOneRunningApplication)
{
    const QString root = TestSupport::root();
    std::vector<std::unique_ptr<Host>> hosts;
    QStringList expected;
    for (int i = 0; i < 4; ++i) {
        expected << root + QStringLiteral("/p%1").arg(i);
        TestSupport::writeFile(expected.last(), "x"); // a path that cannot be opened fails the start
        // Each `p%1` resolves against the test root, giving root + "/p0" through root + "/p3", the
        // order `expected` already has.
        hosts.push_back(startHost({}, {QStringLiteral("p%1").arg(i)}));
    }
    const auto ended = [&] {
        return std::count_if(hosts.begin(), hosts.end(), [](auto &h) { return h->hasEnded(); });
    };
    // Three ended means three starts handed over and left; the one still running is the single
    // primary.
    ASSERT_TRUE(waitUntil([&] { return ended() == 3; }, 20000)) << ended() << " ended";
    QStringList opened;
    // The lists are compared only after sorting, because the order in which the starts hand over
    // is not fixed; equality also rules out a path opened twice.
    const auto collect = [&] {
        opened.clear();
        for (const QJsonObject &record : records(QStringLiteral("open")))
            opened << pathsOf(record);
        opened.sort();
        return opened == expected;
    };
    EXPECT_TRUE(waitUntil(collect, 10000)) << opened.join(u' ').toStdString();
    for (auto &host : hosts) {
        if (host->hasEnded()) {
            EXPECT_TRUE(host->exitedWith(0)) << host->describe().toStdString();
            continue;
        }
        // Only the surviving host may have a launched record, and there must be exactly one.
        const auto launched = records(QStringLiteral("launched"));
        ASSERT_EQ(launched.size(), 1);
        EXPECT_EQ(launched.first().value(u"pid").toInteger(), host->pid());
    }
}

TEST(SingleInstance, SilentApplicationMakesTheSecondStartFail)
{
    auto primary = startHost();
    ASSERT_TRUE(waitForRecord(QStringLiteral("ready"), primary->pid()));
    // SIGSTOP leaves the socket in place, but the process cannot answer.
    primary->signal(SIGSTOP);

    auto second = startHost({}, {QStringLiteral("x")});
    ASSERT_TRUE(second->waitForEnd(15000));
    // The second start gives up with status 1 and a message naming the application on stderr.
    EXPECT_TRUE(second->exitedWith(1)) << second->describe().toStdString();
    EXPECT_TRUE(second->standardError().contains("Marovel")) << second->standardError().toStdString();

    // SIGCONT comes first because a stopped process cannot act on SIGTERM; exit status 0 then
    // shows the primary survived the failed hand-over.
    primary->signal(SIGCONT);
    primary->signal(SIGTERM);
    ASSERT_TRUE(primary->waitForEnd(15000));
    EXPECT_TRUE(primary->exitedWith(0)) << primary->describe().toStdString();
}

TEST(SingleInstance, MessagesAreReadUntilCompleteAndJunkIsIgnored)
{
    using namespace std::chrono_literals;
    // Runs in this process, so the test can write raw bytes to its socket and watch pathsReceived
    // directly.
    SingleInstance primary(runtimeFolder());
    ASSERT_EQ(primary.claim(), SingleInstance::Role::primary);
    QSignalSpy received(&primary, &SingleInstance::pathsReceived);

    // Sends `bytes` in pieces of `step` bytes; returns what came back before the close.
    const auto exchange = [&](const QByteArray &bytes, int step) {
        // Each call opens a new connection, so one bad message cannot affect the next exchange.
        QLocalSocket socket;
        socket.connectToServer(primary.socketPath());
        EXPECT_TRUE(socket.waitForConnected(2000));
        for (qsizetype i = 0; i < bytes.size(); i += step) {
            socket.write(bytes.mid(i, step));
            socket.flush();
            // Server and client share this thread, so without this each piece would pile up unread
            // and the split delivery would not be exercised.
            QCoreApplication::processEvents(); // the server reads this piece before the next
        }
        QByteArray answer;
        // Reads until the server closes the connection or 3 seconds pass, gathering the whole
        // reply.
        waitUntil([&] {
            answer += socket.readAll();
            return socket.state() != QLocalSocket::ConnectedState;
        }, 3000);
        return answer + socket.readAll();
    };

    // Sent one byte at a time, so the server has to buffer partial frames. "relative" and the
    // number 3 are dropped, and "/c/../d" is cleaned to "/d", leaving {"/a/b", "/d"}.
    const QByteArray good = SingleInstance::frame(R"({"paths":["/a/b","relative","/c/../d",3]})");
    EXPECT_EQ(exchange(good, 1), SingleInstance::frame(R"({"ok":true})"));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), (QStringList{"/a/b", "/d"}));

    // Each of these must get an empty reply: text that is not JSON, a JSON array, an object
    // without "paths", and an oversized frame.
    const QByteArray junk[] = {
        SingleInstance::frame("not json"),
        SingleInstance::frame("[1,2]"),
        SingleInstance::frame(R"({"files":["/x"]})"),
        QByteArray("\xff\xff\xff\xff") + "{}", // longer than any message may be
    };
    for (const QByteArray &bytes : junk) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_TRUE(exchange(bytes, 64).isEmpty());
    }
    // None of the junk may emit pathsReceived, so the count stays at the one good message.
    EXPECT_EQ(received.count(), 1);

    // Still serving: a later start's hand-over goes through. (It blocks, as a later start
    // does, so it runs on a thread of its own while this one serves.)
    const QString folder = runtimeFolder();
    // The later instance must see the socket as taken, claim secondary, and have its forward
    // accepted within 2 seconds.
    QFuture<bool> sending = QtConcurrent::run([folder] {
        SingleInstance later(folder);
        return later.claim() == SingleInstance::Role::secondary && later.forward({"/e"}, 2000ms);
    });
    // The pool thread blocks on the hand-over, so this thread must keep serving while it waits.
    EXPECT_TRUE(waitUntil([&] { return sending.isFinished(); }, 5000));
    EXPECT_TRUE(sending.result());
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received.at(1).at(0).toStringList(), QStringList{"/e"});
}
