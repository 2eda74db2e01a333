/*
 * Tests the journal that MarovelCore appends transactions to, one compact JSON line per record.
 * Reading it back through readJournal or history keeps every whole record, and skips and counts
 * lines left by damage, torn writes or zero-filled tails. The tests build each journal either by
 * recording transactions or by writing raw bytes to MarovelPaths::journal(), then compare what
 * reads back. Later tests cover two forked processes appending at once, and errors when the
 * journal path holds a folder or a pipe. The last test covers the JSON coding of operations and
 * plan requests.
 */
#include "CoreTestSupport.h"
#include "JsonCoding.h"
#include "MarovelCore.h"
#include "MarovelPaths.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The first two fields get fresh UUID texts, so any two calls give unequal transactions and
// history comparisons can tell records apart. The fixed time 1700000000 s is 2023-11-14T22:13:20Z,
// the text the first test looks for.
Transaction transaction(QList<MarovelOperation> operations = {move("a", "b")})
{
    return {TextUtil::newUuidText(), TextUtil::newUuidText(), "docs", "applied",
            QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), std::move(operations)};
}

TEST(Journal, AppendsOneCompactLinePerRecord)
{
    EXPECT_TRUE(MarovelCore::history().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(MarovelPaths::journal()));

    const Transaction first = transaction({mkdir("folder")});
    MarovelCore::record(first);
    const QByteArray one = TestSupport::readFile(MarovelPaths::journal());
    // One record gives exactly one line feed, and it is the last byte.
    EXPECT_EQ(one.count('\n'), 1);
    EXPECT_TRUE(one.endsWith('\n'));
    EXPECT_FALSE(one.contains("from")); // an operation without a source has no "from" key
    // The time is written in UTC with whole seconds and a trailing Z.
    EXPECT_TRUE(one.contains("\"createdAt\":\"2023-11-14T22:13:20Z\""));

    const Transaction second = transaction();
    MarovelCore::record(second);
    const QByteArray two = TestSupport::readFile(MarovelPaths::journal());
    // Appending never rewrites earlier bytes: the two-record file begins with the one-record file
    // unchanged.
    EXPECT_TRUE(two.startsWith(one));
    EXPECT_EQ(MarovelCore::history(), (QList<Transaction>{first, second}));
    // An absent source survives the round trip as an empty optional, not as a null value.
    EXPECT_FALSE(MarovelCore::history()[0].operations[0].from.has_value());
}

TEST(Journal, BlankLinesAndAMissingFinalLineFeedAreTolerated)
{
    const QByteArray a = JsonCoding::compact(transaction().toJson());
    const QByteArray b = JsonCoding::compact(transaction().toJson());
    // A leading blank line, a blank line between records, no final line feed and trailing blank
    // lines each still give both records.
    TestSupport::writeFile(MarovelPaths::journal(), "\n" + a + "\n\n" + b);
    EXPECT_EQ(MarovelCore::history().size(), 2);
    TestSupport::writeFile(MarovelPaths::journal(), a + "\n" + b + "\n\n");
    EXPECT_EQ(MarovelCore::history().size(), 2);
}

TEST(Journal, EveryDamagedLineIsSkippedAndCountedAndHidesNoOtherRecord)
{
    const Transaction first = transaction();
    const Transaction second = transaction({mkdir("x")});
    const QByteArray a = JsonCoding::compact(first.toJson());
    const QByteArray b = JsonCoding::compact(second.toJson());
    // The same record with fractional seconds is counted as unreadable, so the reader accepts only
    // the whole-second time form.
    const QByteArray fractional =
        QByteArray(a).replace("2023-11-14T22:13:20Z", "2023-11-14T22:13:20.5Z");
    // Whole JSON that is no transaction, broken text, and what a crash leaves on some file
    // systems: a line of zeros, or zeros where the end of the file should be.
    const QList<QByteArray> badLines{"   ", "{\"id\":\"x\"}", fractional, a + "x",
                                     a.left(20) + "\"]", " " + a.left(20), "[1,2", "not json",
                                     QByteArray(300, '\0'), "42", "\xff\xfe{"};
    // Each bad line sits between two good records; exactly one line is counted, and neither
    // neighbour is lost.
    for (const QByteArray &bad : badLines) {
        // Shown as hex because some bad lines hold NUL bytes or invalid UTF-8.
        SCOPED_TRACE(bad.left(40).toHex().constData());
        TestSupport::writeFile(MarovelPaths::journal(), a + "\n" + bad + "\n" + b + "\n");
        const MarovelCore::JournalContents read = MarovelCore::readJournal();
        EXPECT_EQ(read.transactions, (QList<Transaction>{first, second}));
        EXPECT_EQ(read.unreadableLines(), 1);
        // history gives the same transactions as readJournal and drops only the count.
        EXPECT_EQ(MarovelCore::history(), read.transactions);
    }
}

TEST(Journal, AppendingAfterAZeroTailStartsANewLine)
{
    const Transaction first = transaction();
    const QByteArray a = JsonCoding::compact(first.toJson());
    // The file system kept the length of a record it never wrote.
    TestSupport::writeFile(MarovelPaths::journal(), a + "\n" + QByteArray(a.size() + 1, '\0'));
    const Transaction next = transaction({mkdir("y")});
    // record must begin on a fresh line after the zeros: reading then gives both records, and only
    // the zero run counts as unreadable.
    MarovelCore::record(next);
    const MarovelCore::JournalContents read = MarovelCore::readJournal();
    EXPECT_EQ(read.transactions, (QList<Transaction>{first, next}));
    EXPECT_EQ(read.unreadableLines(), 1);

    // A record written straight after zeros by an older writer is still read.
    TestSupport::writeFile(MarovelPaths::journal(), QByteArray(40, '\0') + a + "\n");
    EXPECT_EQ(MarovelCore::readJournal().transactions, QList<Transaction>{first});
}

TEST(Journal, RecordsCutShortByACrashAreSkippedAndCounted)
{
    const Transaction first = transaction();
    const Transaction second = transaction({mkdir("x"), move("c/d", "e")});
    const QByteArray a = JsonCoding::compact(first.toJson());
    const QByteArray b = JsonCoding::compact(second.toJson());
    // Cut inside a key, a string value, an array, after a colon, after a comma, mid-number
    // and mid-literal: every way a write can stop inside a record.
    const QList<QByteArray> torn{a.left(1), a.left(4), a.left(a.indexOf("\"createdAt\"") + 16),
                                 b.left(b.indexOf("[") + 1), b.left(b.indexOf(":") + 1),
                                 b.left(b.indexOf(",") + 1), "{\"n\":12", "{\"flag\":tr",
                                 a.left(a.size() - 1)};
    for (const QByteArray &cut : torn) {
        SCOPED_TRACE(cut.constData());
        // Torn in the middle (the next append began a new line) and at the very end.
        TestSupport::writeFile(MarovelPaths::journal(), a + "\n" + cut + "\n" + b + "\n" + cut);
        const MarovelCore::JournalContents read = MarovelCore::readJournal();
        EXPECT_EQ(read.transactions, (QList<Transaction>{first, second}));
        EXPECT_EQ(read.unreadableLines(), 2);
        EXPECT_EQ(MarovelCore::history(), read.transactions);
    }
}

TEST(Journal, AppendsAfterATornRecordAllReadBack)
{
    const QByteArray good = JsonCoding::compact(transaction().toJson());
    // The half record at the end has no line feed. Of 501 transactions, 1 is the good line and 500
    // are new; the torn half counts once however many appends follow.
    TestSupport::writeFile(MarovelPaths::journal(), good + "\n" + good.left(good.size() / 2));
    for (int i = 0; i < 500; ++i)
        MarovelCore::record(transaction());
    const MarovelCore::JournalContents read = MarovelCore::readJournal();
    EXPECT_EQ(read.transactions.size(), 501);
    EXPECT_EQ(read.unreadableLines(), 1);
}

TEST(Journal, ARecordCutShortDoesNotSwallowTheNextOne)
{
    const QByteArray good = JsonCoding::compact(transaction().toJson());
    TestSupport::writeFile(MarovelPaths::journal(), good + "\n" + good.left(30)); // torn by a crash
    const Transaction next = transaction();
    MarovelCore::record(next);
    const QList<QByteArray> lines = TestSupport::readFile(MarovelPaths::journal()).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], good.left(30));
    EXPECT_EQ(Transaction::fromJson(JsonCoding::parse(lines[2], "line")), next);
}

TEST(Journal, TwoProcessesAppendingAtOnceLoseNothing)
{
    // Each of two children appends 200 records. Exactly 400 in the end means no append from one
    // process overwrote or merged with one from the other.
    constexpr int perProcess = 200;
    pid_t children[2];
    for (pid_t &child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        // The child exits through _exit, so it runs no gtest teardown or other exit handlers of
        // the parent's copy.
        if (child == 0) {
            for (int i = 0; i < perProcess; ++i)
                MarovelCore::record(transaction({move("from/" + QString::number(i), "to/x")}));
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child counts as passing only on a normal exit with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QList<Transaction> all = MarovelCore::history();
    EXPECT_EQ(all.size(), 2 * perProcess);
}

TEST(Journal, UnwritableJournalIsReported)
{
    MarovelPaths::prepare();
    // A folder at the journal path makes both writing and reading throw FileSystemError.
    ASSERT_TRUE(QDir().mkpath(MarovelPaths::journal())); // a folder where the file should be
    EXPECT_THROW(MarovelCore::record(transaction()), FileSystemError);
    EXPECT_THROW(MarovelCore::history(), FileSystemError);
}

// Runs `work` in a child process: whether it threw FileSystemError within two seconds. A
// pipe with no writer would hold a reader of it for ever, and one with no reader a writer.
bool refusedPromptly(const std::function<void()> &work)
{
    // In the child, only FileSystemError gives exit status 0; any other exception, or a normal
    // return, gives 1.
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            work();
        } catch (const FileSystemError &) {
            ::_exit(0);
        } catch (...) {
        }
        ::_exit(1);
    }
    // The child is polled 200 times at 10 ms, about two seconds in all. A child still running is
    // then killed and reaped, and the result is false.
    for (int wait = 0; wait < 200; ++wait) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(10'000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

TEST(Journal, APipeWhereADataFileBelongsIsRefusedAtOnce)
{
    MarovelPaths::prepare();
    const QString plan = TextUtil::newUuidText();
    // FIFOs stand at the journal, the roots file and a plan file named by a fresh UUID. Each call
    // must throw FileSystemError instead of blocking on the open.
    for (const QString &file : {MarovelPaths::journal(), MarovelPaths::roots(),
                                MarovelPaths::plans() + u'/' + plan + QStringLiteral(".json")})
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0) << file.toStdString();
    EXPECT_TRUE(refusedPromptly([] { MarovelCore::history(); }));
    EXPECT_TRUE(refusedPromptly([] { MarovelCore::record(transaction()); }));
    EXPECT_TRUE(refusedPromptly([] { WorkspaceRegistry::shared().list(); }));
    // apply reads the plan file named by this UUID, which is the FIFO made above.
    EXPECT_TRUE(refusedPromptly([&] { MarovelCore::apply(plan); }));
}

TEST(PlanRecords, CodingOfOperationsAndRequests)
{
    const auto decode = [](const char *json) {
        return MarovelOperation::fromJson(JsonCoding::parse(json, "op"));
    };
    const MarovelOperation withoutFrom =
        decode(R"({"id":"0a1b2c3d-0000-4000-8000-00000000000f","kind":"mkdir","to":"x"})");
    const MarovelOperation nullFrom =
        decode(R"({"id":"0A1B2C3D-0000-4000-8000-00000000000F","kind":"mkdir","from":null,"to":"x"})");
    // A missing "from" and "from":null decode equal. Lower-case and upper-case ids also decode
    // equal, and encoding writes the id upper-case.
    EXPECT_EQ(withoutFrom, nullFrom);
    EXPECT_FALSE(withoutFrom.toJson().contains("from"));
    EXPECT_EQ(withoutFrom.toJson().value("id").toString(),
              QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000F"));

    // Refused in turn: a capitalised kind, an id that is no UUID, a move without "to", and a
    // numeric "from".
    for (const char *bad : {R"({"id":"0a1b2c3d-0000-4000-8000-00000000000f","kind":"Move","to":"x"})",
                            R"({"id":"not-a-uuid","kind":"move","to":"x"})",
                            R"({"id":"0a1b2c3d-0000-4000-8000-00000000000f","kind":"move"})",
                            R"({"id":"0a1b2c3d-0000-4000-8000-00000000000f","kind":"move","to":"x","from":3})"})
        EXPECT_THROW(decode(bad), DecodingError) << bad;

    // An unknown key such as "extra" is ignored. A missing schemaVersion, or operations given as
    // an object, throws DecodingError.
    const PlanRequest request = PlanRequest::fromJson(
        JsonCoding::parse(R"({"schemaVersion":2,"workspaceID":"w","operations":[],"extra":1})", "r"));
    EXPECT_EQ(request.schemaVersion, 2);
    EXPECT_TRUE(request.operations.isEmpty());
    EXPECT_THROW(PlanRequest::fromJson(JsonCoding::parse(R"({"workspaceID":"w","operations":[]})", "r")),
                 DecodingError);
    EXPECT_THROW(PlanRequest::fromJson(JsonCoding::parse(
                     R"({"schemaVersion":1,"workspaceID":"w","operations":{}})", "r")),
                 DecodingError);
}

} // namespace
