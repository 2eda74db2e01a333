// The JSON-RPC loop of marovel-mcp, checked byte for byte on the built executable.
#include "McpTestSupport.h"
#include "StdioChannel.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using McpTest::replies;

namespace {

// One table row of RepliesAndSilences: a label for the failure trace, the bytes written to the
// server's standard input, and the reply lines expected in order.
struct Case
{
    // Printed by SCOPED_TRACE, so a failing comparison names its case.
    const char *what;
    // May hold several lines, and each may or may not have a terminator, so one case can check how
    // requests that follow each other interact.
    QByteArray input;
    // One entry per reply line, without its line end. Members appear in alphabetical order
    // ("error", "id", "jsonrpc", "result"), so expected strings must be written in that order.
    QList<QByteArray> expected;
};

// The reply to a request object whose method is not a string.
QByteArray invalidRequest(const QByteArray &id)
{
    // `id` is raw JSON text inserted as it is, so a string id must bring its own quotes:
    // invalidRequest(R"("b")") yields ..."id":"b",...
    return R"({"error":{"code":-32600,"message":"Invalid Request: the method must be a string"},"id":)" + id
           + R"(,"jsonrpc":"2.0"})";
}

// Only the tail of an initialize reply. The caller prefixes `{"id":N,"jsonrpc":"2.0",` and the two
// closing braces end first the result and then the whole reply.
const QByteArray initializeResult =
    R"("result":{"capabilities":{"tools":{}},"protocolVersion":"2024-11-05","serverInfo":{"name":"Marovel","version":"0.6.0"}}})";

// Each case runs the server on its own input. An empty expected list means the server must write
// nothing at all for those lines.
TEST(McpProtocol, RepliesAndSilences)
{
    // "resources\/list" shows that a slash inside the error message comes back escaped. Several
    // ids (object, 2^53+1, 1.5) check that the id is echoed as written, not converted.
    const QList<Case> cases{
        {"ping with an integer id", R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n",
         {R"({"id":1,"jsonrpc":"2.0","result":{}})"}},
        {"ping with id 0", R"({"id":0,"method":"ping"})" "\n", {R"({"id":0,"jsonrpc":"2.0","result":{}})"}},
        {"ping with a string id", R"({"id":"a/b","method":"ping"})" "\n",
         {R"({"id":"a/b","jsonrpc":"2.0","result":{}})"}},
        {"ping with a null id", R"({"id":null,"method":"ping"})" "\n",
         {R"({"id":null,"jsonrpc":"2.0","result":{}})"}},
        {"ping with an object id", R"({"method":"ping","id":{"z":[1,"x"],"a":true}})" "\n",
         {R"({"id":{"z":[1,"x"],"a":true},"jsonrpc":"2.0","result":{}})"}},
        {"negative, large and fractional ids keep their values",
         R"({"id":-7,"method":"ping"})" "\n" R"({"id":9007199254740993,"method":"ping"})" "\n"
         R"({"id":1.5,"method":"ping"})" "\n",
         {R"({"id":-7,"jsonrpc":"2.0","result":{}})",
          R"({"id":9007199254740993,"jsonrpc":"2.0","result":{}})",
          R"({"id":1.5,"jsonrpc":"2.0","result":{}})"}},
        {"initialize, parameters unread, may come again",
         R"({"id":1,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})" "\n"
         R"({"id":2,"method":"initialize"})" "\n",
         {R"({"id":1,"jsonrpc":"2.0",)" + initializeResult,
          R"({"id":2,"jsonrpc":"2.0",)" + initializeResult}},
        {"jsonrpc member neither required nor compared",
         R"({"jsonrpc":"1.0","id":3,"method":"ping"})" "\n", {R"({"id":3,"jsonrpc":"2.0","result":{}})"}},
        {"notifications and lines that are not requests stay silent",
         R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
         R"({"method":"tools/call","params":{"name":"marovel_list_workspaces"}})" "\n"
         R"({"id":1})" "\n" R"({"id":1,"result":{}})" "\n" R"({"method":5})" "\n" "42\n" "\"ping\"\n" "[1,2]\n"
         R"([{"id":1,"method":"ping"}])" "\n" "\n" "   \n" "not json\n" R"({"id":1,"method":"ping"} x)" "\n"
         R"({"id":1,"method":"ping")" "\n",
         {}},
        {"a request whose method is not a string is told so, with its id",
         R"({"id":1,"method":5})" "\n" R"({"id":"b","method":null})" "\n" R"({"id":3,"method":["ping"]})" "\n",
         {invalidRequest("1"), invalidRequest(R"("b")"), invalidRequest("3")}},
        {"CRLF line ends", R"({"id":1,"method":"ping"})" "\r\n" R"({"id":2,"method":"ping"})" "\r\n",
         {R"({"id":1,"jsonrpc":"2.0","result":{}})", R"({"id":2,"jsonrpc":"2.0","result":{}})"}},
        {"last line without a terminator", R"({"id":1,"method":"ping"})" "\n" R"({"id":2,"method":"ping"})",
         {R"({"id":1,"jsonrpc":"2.0","result":{}})", R"({"id":2,"jsonrpc":"2.0","result":{}})"}},
        {"unknown method", R"({"id":7,"method":"resources/list"})" "\n",
         {R"({"error":{"code":-32000,"message":"Unsupported method: resources\/list"},"id":7,"jsonrpc":"2.0"})"}},
        {"methods are case-sensitive", R"({"id":8,"method":"Initialize"})" "\n",
         {R"({"error":{"code":-32000,"message":"Unsupported method: Initialize"},"id":8,"jsonrpc":"2.0"})"}},
        {"tools/call without params, with array params, with an empty or non-string name",
         R"({"id":1,"method":"tools/call"})" "\n" R"({"id":2,"method":"tools/call","params":["x"]})" "\n"
         R"({"id":3,"method":"tools/call","params":{"name":""}})" "\n"
         R"({"id":4,"method":"tools/call","params":{"name":7}})" "\n",
         {McpTest::errorLine(1, "Missing parameter: name"), McpTest::errorLine(2, "Missing parameter: name"),
          McpTest::errorLine(3, "Missing parameter: name"), McpTest::errorLine(4, "Missing parameter: name")}},
        {"unknown tool names, letter case included",
         McpTest::call(1, "marovel_delete_everything") + McpTest::call(2, "MAROVEL_LIST_WORKSPACES"),
         {McpTest::errorLine(1, "Unknown tool: marovel_delete_everything"),
          McpTest::errorLine(2, "Unknown tool: MAROVEL_LIST_WORKSPACES")}},
        {"a failing request leaves the next one alone",
         R"({"id":1,"method":"nope"})" "\n" R"({"id":2,"method":"ping"})" "\n",
         {R"({"error":{"code":-32000,"message":"Unsupported method: nope"},"id":1,"jsonrpc":"2.0"})",
          R"({"id":2,"jsonrpc":"2.0","result":{}})"}},
    };
    // Cases are independent runs, so a failure in one does not hide the others.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The whole reply list is compared, which catches both missing and extra replies.
        EXPECT_EQ(replies(c.input), c.expected);
    }
}

// Whatever the id's text, the reply carries that text (white space between tokens aside),
// also where no number type could hold the value; the request is answered either way.
TEST(McpProtocol, IdsComeBackAsTheClientWroteThem)
{
    // Each row pairs the id text as sent with the text expected back. The two differ only in the
    // last row, where white space between tokens is removed.
    const struct
    {
        const char *what;
        QByteArray idText;
        QByteArray echoed;
    } cases[] = {
        {"a whole number written as a fraction", "1.0", "1.0"},
        {"an exponent", "1E2", "1E2"},
        {"negative zero", "-0", "-0"},
        {"beyond 2^53", "9007199254740993", "9007199254740993"},
        {"beyond 64 bits", "18446744073709551617", "18446744073709551617"},
        {"beyond every integer type", "123456789012345678901234567890", "123456789012345678901234567890"},
        {"beyond a double's range", "1e400", "1e400"},
        {"a fraction with many digits", "0.1000000000000000055511151231257827", "0.1000000000000000055511151231257827"},
        {"a lone surrogate", R"("\ud800")", R"("\ud800")"},
        {"an escaped NUL", R"("a\u0000b")", R"("a\u0000b")"},
        {"escapes kept as written", R"("\u00e9\/x\"y")", R"("\u00e9\/x\"y")"},
        {"text outside ASCII", "\"\xe9\x98\xbf\"", "\"\xe9\x98\xbf\""},
        {"white space between tokens goes, inside strings stays", R"([ 1 , "a b" ,{ "k" : null } ])",
         R"([1,"a b",{"k":null}])"},
    };
    // All cases go into one input so that a single server run answers every id. The replies must
    // therefore keep the order of the requests.
    QByteArray input;
    QList<QByteArray> expected;
    for (const auto &c : cases) {
        // The id is placed between "jsonrpc" and "method", so any reader that relies on member
        // order would get it wrong.
        input += R"({"jsonrpc":"2.0","id":)" + c.idText + R"(,"method":"ping"})" "\n";
        expected << R"({"id":)" + c.echoed + R"(,"jsonrpc":"2.0","result":{}})";
    }
    // A key written with escapes is still "id"; of two ids the last counts, as for every key.
    input += R"({"\u0069d":5,"method":"ping"})" "\n" R"({"id":1,"method":"ping","id":"two"})" "\n";
    // The second line has "id" twice, and the later value "two" is expected back.
    expected << R"({"id":5,"jsonrpc":"2.0","result":{}})" << R"({"id":"two","jsonrpc":"2.0","result":{}})";
    // An error reply carries the id the same way.
    input += R"({"id":1.50,"method":"nope"})" "\n";
    // 1.50 keeps its trailing zero, so an error reply also copies the id text rather than a parsed
    // number.
    expected << R"({"error":{"code":-32000,"message":"Unsupported method: nope"},"id":1.50,"jsonrpc":"2.0"})";
    // One comparison over every line. A gap in the middle shows up as a shifted list.
    EXPECT_EQ(replies(input), expected);
}

// Valid JSON that Qt's parser cannot hold (numbers beyond a double's range, nesting deeper
// than it allows) is still answered when its id and method can be read from the
// text; anything else of that kind stays silent like every line that is not a request.
TEST(McpProtocol, RequestsTheParserCannotHoldAreAnswered)
{
    // Wraps `inner` in `depth` bracket pairs, e.g. nested(2, "7") gives "[[7]]". Inside the
    // request object, nested(1023, "") makes 1 + 1023 = 1024 levels.
    const auto nested = [](int depth, const QByteArray &inner) {
        return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
    };
    // The error reply for a line whose id could be read but whose whole text could not. `reason`
    // is the wording of Qt's JSON parse error, and `id` is raw JSON text.
    const auto unreadable = [](const QByteArray &id, const QByteArray &reason) {
        return R"({"error":{"code":-32000,"message":"The request could not be read: )" + reason
               + R"("},"id":)" + id + R"(,"jsonrpc":"2.0"})";
    };
    // Appended after each case's line. Its reply proves the server kept reading after the odd
    // line.
    const QByteArray ping2 = R"({"id":2,"method":"ping"})" "\n";
    const QByteArray pong2 = R"({"id":2,"jsonrpc":"2.0","result":{}})";
    // Rows where only pong2 is expected are lines that must stay silent.
    const struct
    {
        const char *what;
        QByteArray line;
        QList<QByteArray> expected; // the replies to the line, then the ping after it
    } cases[] = {
        {"a number beyond a double's range", R"({"jsonrpc":"2.0","id":5,"method":"ping","params":{"x":1e400}})" "\n",
         {unreadable("5", "illegal number"), pong2}},
        {"a negative one", R"({"id":5,"method":"ping","params":[-1e400]})" "\n", {unreadable("5", "illegal number"), pong2}},
        {"a number too small for a double", R"({"id":"s","method":"ping","x":1e-400})" "\n",
         {unreadable(R"("s")", "illegal number"), pong2}},
        {"an unknown method is not looked at", R"({"id":5,"method":"nope","x":1e400})" "\n",
         {unreadable("5", "illegal number"), pong2}},
        {"1,024 levels are read", R"({"id":5,"method":"ping","params":)" + nested(1023, "") + "}\n",
         {R"({"id":5,"jsonrpc":"2.0","result":{}})", pong2}},
        {"1,025 levels are not", R"({"id":5,"method":"ping","params":)" + nested(1024, "") + "}\n",
         {unreadable("5", "too deeply nested document"), pong2}},
        {"100,000 levels", R"({"id":5,"method":"ping","params":)" + nested(100000, "1") + "}\n",
         {unreadable("5", "too deeply nested document"), pong2}},
        {"an id nested 2,000 levels comes back as sent",
         R"({"method":"ping","id":)" + nested(2000, "7") + R"(,"x":1e400})" "\n",
         {unreadable(nested(2000, "7"), "illegal number"), pong2}},
        {"the id after a deep member, with white space", R"({"method":"ping","x":)" + nested(5000, "") + R"(,"id": [ 1 , 2 ] })" "\n",
         {unreadable("[1,2]", "too deeply nested document"), pong2}},
        {"a notification", R"({"method":"ping","x":1e400})" "\n" R"({"method":"ping","x":)" + nested(2000, "") + "}\n",
         {pong2}},
        {"a method that is not a string", R"({"id":5,"method":7,"x":1e400})" "\n"
                                          R"({"id":6,"method":)" + nested(2000, R"("ping")") + "}\n"
                                          R"({"id":5,"x":1e400})" "\n",
         {invalidRequest("5"), invalidRequest("6"), pong2}},
        {"not an object", "[1e400]\n" + nested(2000, "") + "\n" R"([{"id":5,"method":"ping","x":1e400}])" "\n", {pong2}},
        {"not complete JSON", R"({"id":5,"method":"ping","x":1e400)" "\n" R"({"id":5,"method":"ping","x":1e400}})" "\n"
                              R"({"id":5,"method":"ping","x":)" + QByteArray(2000, '[') + "\n",
         {pong2}},
        {"not UTF-8", "{\"id\":5,\"method\":\"ping\",\"x\":\"\xff\",\"y\":1e400}\n", {pong2}},
    };
    // Each case gets its own server run, with the ping after it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(replies(c.line + ping2), c.expected);
    }
}

// Lines over the reader's limit are not read: the client hears so when the start of the
// line shows the request's id and method, and nothing otherwise.
TEST(McpProtocol, OverlongLinesAreRefused)
{
    // 8 MiB, the value the "lines over 8 MiB" message below states.
    constexpr qsizetype limit = 8 * 1024 * 1024;
    // If the reader's default limit changes, the test stops here instead of failing every case
    // with a confusing mismatch.
    ASSERT_EQ(LineReader::defaultMaxLength, limit);
    // A line of exactly `length` bytes: `before`, padding, `after`.
    const auto padded = [](qsizetype length, const QByteArray &before, const QByteArray &after) {
        // The padding fills the line to exactly `length` bytes. With limit and the 41-byte start
        // `{"id":1,"method":"ping","params":{"pad":"` plus the 3-byte end `"}}`, pad = 8,388,608 -
        // 41 - 3 = 8,388,564.
        const qsizetype pad = length - before.size() - after.size();
        return before + QByteArray(pad, 'x') + after;
    };
    // The shared tail of every "too large" error reply. The expected strings place the code in
    // front of it and the id after it.
    const QByteArray tooLarge = R"("message":"Request too large: lines over 8 MiB are not read"})";
    const QByteArray ping2 = R"({"id":2,"method":"ping"})" "\n";
    const QByteArray pong2 = R"({"id":2,"jsonrpc":"2.0","result":{}})";
    const struct
    {
        const char *what;
        QByteArray line; // without its terminator
        QList<QByteArray> expected;
    } cases[] = {
        {"a line at the limit is read", padded(limit, R"({"id":1,"method":"ping","params":{"pad":")", R"("}})"),
         {R"({"id":1,"jsonrpc":"2.0","result":{}})", pong2}},
        {"one byte more is not", padded(limit + 1, R"({"id":1,"method":"ping","params":{"pad":")", R"("}})"),
         {R"({"error":{"code":-32000,)" + tooLarge + R"(,"id":1,"jsonrpc":"2.0"})", pong2}},
        {"id and method after other members, white space kept inside strings",
         R"({"params":{"n":1}, "id" : { "n" : "a b" } , "method":"tools/call","pad":")" + QByteArray(limit, 'x') + R"("})",
         {R"({"error":{"code":-32000,)" + tooLarge + R"(,"id":{"n":"a b"},"jsonrpc":"2.0"})", pong2}},
        {"a CR before the terminator is not counted", padded(limit + 1, R"({"id":1,"method":"ping","pad":")", "\"}\r"),
         {R"({"id":1,"jsonrpc":"2.0","result":{}})", pong2}},
        {"one byte more with a CR", padded(limit + 2, R"({"id":1,"method":"ping","pad":")", "\"}\r"),
         {R"({"error":{"code":-32000,)" + tooLarge + R"(,"id":1,"jsonrpc":"2.0"})", pong2}},
        {"an id past the start is not seen", padded(limit * 2, R"({"method":"ping","pad":")", R"(","id":1})"), {pong2}},
        {"a method past the start is not seen", padded(limit * 2, R"({"id":1,"pad":")", R"(","method":"ping"})"), {pong2}},
        {"a notification", padded(limit + 1, R"({"method":"ping","pad":")", R"("})"), {pong2}},
        {"a method that is not a string", padded(limit + 1, R"({"id":1,"method":7,"pad":")", R"("})"),
         {invalidRequest("1"), pong2}},
        {"an id cut off at the end of the start",
         R"({"method":"ping","id":)" + QByteArray(LineReader::headLength, '1') + QByteArray(limit, '2') + "}", {pong2}},
        {"not JSON", QByteArray(limit + 1, 'a'), {pong2}},
        {"not an object", padded(limit + 1, R"([{"id":1,"method":"ping","pad":")", R"("}])"), {pong2}},
        {"unsound in its start", padded(limit + 1, R"({"id":1,"method":"ping" x "pad":")", R"("})"), {pong2}},
    };
    // Each case runs twice: once followed by a ping, and once as the final unterminated line with
    // no ping. The second run expects every reply but the last pong2.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // For the "not seen" cases, the id or method lies beyond the start of the line that the
        // reader keeps. Those lines therefore stay as silent as notifications.
        EXPECT_EQ(replies(c.line + "\n" + ping2), c.expected);
        // The same as the last line of the input, without a terminator.
        EXPECT_EQ(replies(c.line), c.expected.first(c.expected.size() - 1));
    }
}

// The whole tools/list reply is compared byte for byte, so any change to a tool's order, name,
// description, schema or annotations shows here.
TEST(McpProtocol, ToolTableAsListed)
{
    const auto lines = replies(R"({"id":1,"method":"tools/list"})" "\n");
    // Checked first so that lines[0] below is always in range.
    ASSERT_EQ(lines.size(), 1);
    const QByteArray expected =
        R"({"id":1,"jsonrpc":"2.0","result":{"tools":[)"
        R"({"annotations":{"readOnlyHint":true},"description":"List Marovel workspaces explicitly authorized by the user. All later calls must stay inside these roots.","inputSchema":{"properties":{},"type":"object"},"name":"marovel_list_workspaces"},)"
        R"({"annotations":{"readOnlyHint":true},"description":"Read direct children and metadata of an authorized directory. Does not read file contents.","inputSchema":{"properties":{"path":{"type":"string"}},"required":["path"],"type":"object"},"name":"marovel_directory_context"},)"
        R"({"annotations":{"readOnlyHint":true},"description":"Find files by name inside one authorized workspace. Does not search content.","inputSchema":{"properties":{"query":{"type":"string"},"workspace_id":{"type":"string"}},"required":["query","workspace_id"],"type":"object"},"name":"marovel_find_files"},)"
        R"({"annotations":{"readOnlyHint":true},"description":"Read metadata for one authorized path. Does not read file content.","inputSchema":{"properties":{"path":{"type":"string"}},"required":["path"],"type":"object"},"name":"marovel_file_info"},)"
        R"({"annotations":{"destructiveHint":false,"readOnlyHint":false},"description":"Create a move, rename, or mkdir plan. It does not modify files; show the plan to the user before execution.","inputSchema":{"properties":{"operations":{"type":"array"},"workspace_id":{"type":"string"}},"required":["workspace_id","operations"],"type":"object"},"name":"marovel_create_plan"},)"
        R"({"annotations":{"readOnlyHint":true},"description":"Read Marovel transaction history to explain prior file changes and reversals.","inputSchema":{"properties":{},"type":"object"},"name":"marovel_transaction_history"})"
        R"(]}})";
    EXPECT_EQ(lines[0], expected);
}

// An input that is empty at once gives the server end-of-file on its first read. It must exit with
// status 0 and write nothing to either stream.
TEST(McpProtocol, EmptyInputEndsAtOnceWithStatusZero)
{
    const McpTest::Run run = McpTest::run(QByteArray());
    EXPECT_TRUE(run.exitedNormally);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.isEmpty());
}

// Starts the server on raw pipes, for what QProcess cannot arrange: a reader that is gone,
// or a non-blocking output pipe. The input is written from a thread of its own, so the
// test can read replies while the server still reads requests.
class RawChild
{
public:
    // If any pipe fails, m_pid stays -1, so started() reports false and the test stops there.
    explicit RawChild(bool nonBlockingOutput)
    {
        // Each array is a read end [0] and a write end [1]: i feeds the server's stdin, o carries
        // its stdout, e its stderr.
        int i[2], o[2], e[2];
        // O_CLOEXEC keeps the test's copies out of the exec'd server. The descriptors that dup2
        // places at 0, 1 and 2 do not carry that flag, so they survive the exec.
        if (::pipe2(i, O_CLOEXEC) || ::pipe2(o, O_CLOEXEC) || ::pipe2(e, O_CLOEXEC))
            return;
        // The flag is set on the write end before fork. The server's stdout shares that open file,
        // so it inherits non-blocking writes.
        if (nonBlockingOutput)
            ::fcntl(o[1], F_SETFL, ::fcntl(o[1], F_GETFL) | O_NONBLOCK);
        // In the child, _exit(127) runs only if execl fails. _exit skips the exit handlers and
        // buffers that the child copied from the test process.
        m_pid = ::fork();
        if (m_pid == 0) {
            // Start as a client would, with SIGPIPE at its default (the test ignores it).
            std::signal(SIGPIPE, SIG_DFL);
            ::dup2(i[0], 0);
            ::dup2(o[1], 1);
            ::dup2(e[1], 2);
            ::execl(MAROVEL_MCP_SERVER, MAROVEL_MCP_SERVER, static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(i[0]);
        ::close(o[1]);
        ::close(e[1]);
        // The parent has closed the child's ends, so reading m_out or m_err sees end-of-file once
        // the server and its children have exited.
        m_in = i[1];
        m_out = o[0];
        m_err = e[0];
    }

    // Only the parent holds a positive pid; fork failure leaves -1.
    bool started() const { return m_pid > 0; }
    int output() const { return m_out; }
    // Once the only read end is closed, every write the server makes to stdout fails with EPIPE,
    // or raises SIGPIPE at default disposition.
    void closeOutput() { ::close(m_out); }

    // Starts at most one feeder per object. finish() must run before destruction, because
    // destroying a joinable std::thread calls std::terminate.
    void feed(const QByteArray &input)
    {
        // `input` is captured by value, so the caller's buffer need not outlive the thread.
        m_feeder = std::thread([this, input] {
            writeFully(m_in, input); // fails with EPIPE once the server is gone: fine
            ::close(m_in);
        });
    }

    // Reads until end-of-file or an error other than EINTR and returns whatever has arrived. It
    // blocks until every write end of `fd` is closed.
    static QByteArray drain(int fd)
    {
        QByteArray all;
        char buffer[65536];
        for (;;) {
            // Each read takes up to 64 KiB; the loop gathers the rest.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return all;
            all.append(buffer, n);
        }
    }

    // Waits for the end; the stderr text and the wait status.
    std::pair<QByteArray, int> finish()
    {
        // stderr is drained before waitpid. A server writing much to stderr could otherwise block
        // on a full pipe while the test waits for it to exit.
        const QByteArray err = drain(m_err);
        ::close(m_err);
        // Read with WIFEXITED, WEXITSTATUS and WTERMSIG by the callers.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Joined after the server is gone. The feeder's write has then either finished or failed,
        // and its close has run, so the join cannot hang.
        if (m_feeder.joinable())
            m_feeder.join();
        return {err, status};
    }

private:
    // The feeder and the descriptors below stay unset (-1, or not joinable) until the constructor
    // or feed() sets them.
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::thread m_feeder;
};

// One ping per line with ids 0 to count - 1, e.g. pings(2) gives ids 0 and 1.
QByteArray pings(int count)
{
    QByteArray input;
    for (int i = 0; i < count; ++i)
        input += R"({"id":)" + QByteArray::number(i) + R"(,"method":"ping"})" "\n";
    return input;
}

// The server starts with SIGPIPE at its default, so a clean exit with status 0 means the lost
// reader ended it without that signal killing it.
TEST(McpProtocol, ClosedOutputEndsTheServerQuietly)
{
    // The test process must ignore SIGPIPE itself, or the feeder's writes into a server that has
    // exited would kill the test. The previous disposition is restored once the child is finished.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    RawChild child(false);
    ASSERT_TRUE(child.started());
    // Closed before any input is sent, so the first reply the server writes already has no reader.
    child.closeOutput(); // nobody will read the replies
    // 5,000 requests, so the server is still busy replying when its output fails.
    child.feed(pings(5000));
    const auto [err, status] = child.finish();
    std::signal(SIGPIPE, previous);
    // A death by signal is reported with its number.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(err, QByteArray());
}

// Replies into a file under a file size limit: the write past the limit fails and the server
// ends with status 1, as for any output it cannot write; SIGXFSZ killed it before.
TEST(McpProtocol, AFileSizeLimitOnTheOutputEndsTheServerWithAnError)
{
    // Both are opened here so that they exist on disk. The child opens them again by name, with
    // its own offsets.
    QTemporaryFile input, output;
    ASSERT_TRUE(input.open() && output.open());
    const QByteArray requests = pings(2000);
    ASSERT_EQ(input.write(requests), requests.size());
    ASSERT_TRUE(input.flush());
    // A limit far below the replies: 2,000 pings give 10×37 + 90×38 + 900×39 + 1,000×40 = 78,890
    // bytes of output.
    constexpr rlim_t limit = 4096;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // SIGXFSZ's default action ends a process, so the server must deal with the failed write
    // itself to exit with a status.
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL); // as a client starts it
        // Only the soft limit is lowered; the hard limit stays unlimited.
        const rlimit small{limit, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::dup2(::open(QFile::encodeName(input.fileName()).constData(), O_RDONLY), 0);
        ::dup2(::open(QFile::encodeName(output.fileName()).constData(), O_WRONLY | O_TRUNC), 1);
        ::execl(MAROVEL_MCP_SERVER, MAROVEL_MCP_SERVER, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // ASSERT_EQ on waitpid's result also catches a wait that failed.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The file holds exactly the limit: the output stops at the boundary rather than short of it.
    EXPECT_EQ(QFileInfo(output.fileName()).size(), qint64(limit));
}

// A pipe left full while its non-blocking writer has more to send must end with every byte
// delivered, in order.
TEST(McpProtocol, FullNonBlockingOutputIsWaitedForNotCut)
{
    // A 3 MB reply cannot fit a pipe; the server must wait for the reader, not give up.
    const QByteArray name(3 * 1024 * 1024, 'n');
    // The 3 MiB tool name comes back in the error message, giving one reply larger than the pipe.
    // The ping before and after it frame that reply.
    QByteArray input = pings(300) + McpTest::call(300, name) + pings(3);
    // Non-blocking output, so a write into the full pipe fails with EAGAIN instead of blocking.
    RawChild child(true);
    ASSERT_TRUE(child.started());
    child.feed(input);
    // The reply fills the pipe before anything is read. Nothing tells when the server met
    // the full pipe (the bytes a full pipe holds vary with how they were written).
    ::usleep(300 * 1000);
    // Reads all replies until the server exits and closes its stdout.
    const QByteArray out = RawChild::drain(child.output());
    // Status and stderr are taken only after stdout has been drained, so the server never waits on
    // a full pipe that nobody is reading.
    const auto [err, status] = child.finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(err, QByteArray());

    // Replies carry newlines here because the raw output is compared, not split lines.
    QByteArray expected;
    for (int i = 0; i < 300; ++i)
        expected += R"({"id":)" + QByteArray::number(i) + R"(,"jsonrpc":"2.0","result":{}})" "\n";
    expected += McpTest::errorLine(300, "Unknown tool: " + name) + "\n";
    // pings(3) numbers its ids from 0 again, so the last three replies repeat ids 0 to 2.
    for (int i = 0; i < 3; ++i)
        expected += R"({"id":)" + QByteArray::number(i) + R"(,"jsonrpc":"2.0","result":{}})" "\n";
    // The sizes are compared first, so a failure prints two numbers. EXPECT_TRUE on the equality
    // then avoids printing megabytes of text.
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
}

// The reader on its own, over a regular file so that any amount of data can be given. An
// overlong line shows as "overlong: " and the head kept of it.
QList<QByteArray> readLines(const QByteArray &data, qsizetype maxLength)
{
    // The data goes into a real file, so any size can be tested without running the server.
    QTemporaryFile file;
    // The sentinel line matches no expected list, so a file error fails the test instead of
    // passing silently.
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return {"<temporary file failed>"};
    // A fresh descriptor starts at offset 0, whereas the temporary file's own descriptor sits at
    // the end after the write.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC);
    LineReader reader(fd, maxLength);
    QList<QByteArray> lines;
    // next() yields lines until the data ends. An overlong line yields only the start the reader
    // kept, marked `overlong`.
    while (const auto line = reader.next())
        lines.append(line->overlong ? "overlong: " + line->text : line->text);
    ::close(fd);
    return lines;
}

// Runs LineReader directly with small limits and checks where lines split, how CR and CRLF end
// them, and how much of an overlong line remains.
TEST(McpLineReader, SplitsLinesAndKeepsTheStartOfOverlongOnes)
{
    const QByteArray big(200 * 1024, 'b'); // spans several reads
    QByteArray counted; // no byte of it repeats at the same place in another 64 KiB
    for (int i = 0; counted.size() < 300 * 1024; ++i)
        counted += QByteArray::number(i) + ',';
    // How much of an overlong line the reader keeps, when the limit is at least this large.
    const qsizetype head = LineReader::headLength;
    const struct
    {
        const char *what;
        QByteArray data;
        // Checked per line, without its terminator; see the "CR of a CRLF" row.
        qsizetype maxLength;
        QList<QByteArray> expected;
    } cases[] = {
        {"nothing", "", 100, {}},
        {"LF and CRLF", "a\nb\r\nc\n", 100, {"a", "b", "c"}},
        {"last line unterminated", "a\nb", 100, {"a", "b"}},
        {"empty lines are lines", "\n\r\n\n", 100, {"", "", ""}},
        {"only one CR is a terminator", "a\r\r\n", 100, {"a\r"}},
        {"a CR inside a line stays", "a\rb\n", 100, {"a\rb"}},
        {"long line across reads", "x\n" + big + "\ny", 1024 * 1024, {"x", big, "y"}},
        {"overlong line: its start is kept, the next line read",
         "ok\n" + counted + "\nnext\n", 100 * 1024, {"ok", "overlong: " + counted.left(head), "next"}},
        {"overlong last line", "ok\n" + counted, 100 * 1024, {"ok", "overlong: " + counted.left(head)}},
        {"overlong lines one after another", counted + "\r\n" + big + "\n", 100 * 1024,
         {"overlong: " + counted.left(head), "overlong: " + big.left(head)}},
        {"a limit below the start's length", "ok\n" + big + "\nnext\n", 1000,
         {"ok", "overlong: " + big.left(1000), "next"}},
        {"line at the limit kept", "12345\n123456\n", 5, {"12345", "overlong: 12345"}},
        {"the CR of a CRLF is not counted", "12345\r\n123456\r\n12345\r", 5,
         {"12345", "overlong: 12345", "12345"}},
    };
    // Each row reads its own temporary file, so the rows do not affect each other.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readLines(c.data, c.maxLength), c.expected);
    }
}

} // namespace
