// The six tools of marovel-mcp on a fixture workspace, checked byte for byte.
#include "McpFixture.h"
#include "McpTestSupport.h"

#include "JsonCoding.h"
#include "MarovelCore.h"
#include "MarovelPaths.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

using McpTest::call;
using McpTest::errorLine;
using McpTest::inMessage;
using McpTest::inText;
using McpTest::replies;
using McpTest::resultLine;

namespace {

const QByteArray date = McpFixture::date;

QByteArray workspaceText(const Workspace &w)
{
    // The JSON text of a workspace as it sits inside a reply's text field: keys in sorted order,
    // and every quote already escaped once, since the tool's JSON result travels as a string
    // inside the JSON-RPC reply. Only the path goes through inText; the date, id and name are
    // appended as plain UTF-8.
    return R"({\"createdAt\":\")" + JsonCoding::dateText(w.createdAt).toUtf8() + R"(\",\"id\":\")"
           + w.id.toUtf8() + R"(\",\"name\":\")" + w.name.toUtf8() + R"(\",\"path\":\")"
           + inText(w.path) + R"(\"})";
}

// With no fixture there are no workspaces and no journal. The two listing tools therefore answer
// with empty arrays, and find_files fails because workspace "ws" is unknown.
TEST(McpTools, EmptyDataFolder)
{
    // The three requests are joined into one input, so a single server run answers them, one reply
    // line per id, in the order sent.
    const auto lines = replies(call(1, "marovel_list_workspaces") + call(2, "marovel_transaction_history")
                               + call(3, "marovel_find_files", R"({"query":"a","workspace_id":"ws"})"));
    const QList<QByteArray> expected{
        resultLine(1, R"({\"workspaces\":[]})"),
        resultLine(2, R"({\"transactions\":[]})"),
        errorLine(3, "Workspace not found: ws"),
    };
    EXPECT_EQ(lines, expected);
}

TEST(McpTools, ReadOnlyToolsOnTheFixture)
{
    // The fixture supplies the workspace folder f.ws, its Workspace record and an outside folder,
    // all torn down when f leaves scope.
    const McpFixture f;
    // The entry for docs/report.txt, a 5-byte file. It is reused for directory_context, find_files
    // and file_info, so all three tools must describe a file with the same keys in the same order.
    const QByteArray report = R"({\"kind\":\"file\",\"modifiedAt\":\")" + date
                              + R"(\",\"name\":\"report.txt\",\"path\":\")" + inText(f.ws + "/docs/report.txt")
                              + R"(\",\"size\":5})";
    // Unknown argument keys (ignored, anything) are passed without causing errors. Call 3 uses
    // upper case to show the filename match ignores case. Call 6 ends in a slash, which the reply
    // drops from the path.
    const QByteArray input =
        call(1, "marovel_list_workspaces", R"({"ignored":[1,2,3]})")
        + call(2, "marovel_directory_context", R"({"path":")" + f.ws.toUtf8() + R"(/docs"})")
        + call(3, "marovel_find_files", R"({"query":"REPORT","workspace_id":"ws"})")
        + call(4, "marovel_find_files", R"({"query":"nothing-like-this","workspace_id":"ws"})")
        + call(5, "marovel_file_info", R"({"path":")" + f.ws.toUtf8() + R"(/docs/report.txt"})")
        + call(6, "marovel_file_info", R"({"path":")" + f.ws.toUtf8() + R"(/photos/"})")
        + call(7, "marovel_transaction_history", R"({"anything":"at all"})");
    // A directory entry has no size key. An empty search still carries match:filename, just as a
    // search with hits does.
    const QList<QByteArray> expected{
        resultLine(1, R"({\"workspaces\":[)" + workspaceText(f.workspace) + "]}"),
        resultLine(2, R"({\"entries\":[)" + report + "]}"),
        resultLine(3, R"({\"entries\":[)" + report + R"(],\"match\":\"filename\"})"),
        resultLine(4, R"({\"entries\":[],\"match\":\"filename\"})"),
        resultLine(5, R"({\"entry\":)" + report + "}"),
        resultLine(6, R"({\"entry\":{\"kind\":\"directory\",\"modifiedAt\":\")" + date
                          + R"(\",\"name\":\"photos\",\"path\":\")" + inText(f.ws + "/photos") + R"(\"}})"),
        resultLine(7, R"({\"transactions\":[]})"),
    };
    EXPECT_EQ(replies(input), expected);
}

TEST(McpTools, DirectoryContextListsVisibleChildrenWithoutFollowingLinks)
{
    const McpFixture f;
    // The reply text is parsed here instead of being compared whole, because the listing order of
    // the children is not asserted.
    const auto lines = replies(call(1, "marovel_directory_context", R"({"path":")" + f.ws.toUtf8() + R"("})"));
    // ASSERT stops the test before lines[0] is read when the server gave no reply or several.
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject reply = JsonCoding::parse(lines[0], "reply").toObject();
    // The result holds one content item whose text field is itself JSON, so it is parsed a second
    // time to reach the entries.
    const QJsonArray content = reply["result"]["content"].toArray();
    ASSERT_EQ(content.size(), 1);
    const QJsonArray entries =
        JsonCoding::parse(content[0]["text"].toString().toUtf8(), "text").toObject()["entries"].toArray();
    QStringList seen;
    for (const QJsonValue &e : entries) {
        const QString name = e["name"].toString();
        // Each child is reduced to "name kind path" so the whole listing can be compared as one
        // sorted list.
        seen << QStringLiteral("%1 %2 %3").arg(name, e["kind"].toString(), e["path"].toString());
        // Links are described as links: a "file" with the link's own size, never the target's.
        if (name == u"secret-link") {
            // A symbolic link's own size is the byte length of the target path it stores, so the
            // expected size is the length of the outside MARKER.txt path.
            EXPECT_EQ(e["size"].toInteger(), (f.outside + "/MARKER.txt").toUtf8().size());
        }
    }
    // Sorting makes the comparison independent of directory order. Exactly these five must appear,
    // with both links reported as files at their own path inside the workspace rather than at
    // their targets'.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"docs directory " + f.ws + "/docs", "escape file " + f.ws + "/escape",
                                 "notes.md file " + f.ws + "/notes.md", "photos directory " + f.ws + "/photos",
                                 "secret-link file " + f.ws + "/secret-link"}));
}

TEST(McpTools, RelativePathsStartAtTheServersFolder)
{
    const McpFixture f;
    // Relative paths are resolved against the folder the server runs in. notes.md is read as an
    // 8-byte file, ./docs/ is listed as f.ws/docs, and the missing-file error names the absolute
    // path.
    const QList<QByteArray> expected{
        resultLine(1, R"({\"entry\":{\"kind\":\"file\",\"modifiedAt\":\")" + date
                          + R"(\",\"name\":\"notes.md\",\"path\":\")" + inText(f.ws + "/notes.md")
                          + R"(\",\"size\":8}})"),
        resultLine(2, R"({\"entries\":[{\"kind\":\"file\",\"modifiedAt\":\")" + date
                          + R"(\",\"name\":\"report.txt\",\"path\":\")" + inText(f.ws + "/docs/report.txt")
                          + R"(\",\"size\":5}]})"),
        errorLine(3, "Path does not exist: " + inMessage(f.ws + "/missing.txt")),
    };
    // The third argument makes the server start in f.ws, which is where the relative paths in
    // these calls are resolved from.
    EXPECT_EQ(replies(call(1, "marovel_file_info", R"({"path":"notes.md"})")
                          + call(2, "marovel_directory_context", R"({"path":"./docs/"})")
                          + call(3, "marovel_file_info", R"({"path":"missing.txt"})"),
                      McpTest::environment(), f.ws),
              expected);
}

TEST(McpTools, ErrorTexts)
{
    const McpFixture f;
    const QByteArray ws = f.ws.toUtf8();
    // One message serves every path outside the workspaces, whether it exists or not, and also the
    // workspace folder itself.
    const QByteArray notInside = "The folder is not inside an authorised workspace";
    const struct
    {
        // The label printed beside a mismatching reply, so a failure names its case.
        const char *what;
        QByteArray tool;
        QByteArray arguments;
        // The error text only; errorLine wraps it into the full reply for the matching id.
        QByteArray message;
    } cases[] = {
        {"context without path", "marovel_directory_context", "{}", "Missing parameter: path"},
        {"context with a non-string path", "marovel_directory_context", R"({"path":["/"]})", "Missing parameter: path"},
        {"context outside every workspace", "marovel_directory_context", R"({"path":")" + f.outside.toUtf8() + R"("})", notInside},
        {"context of a missing folder", "marovel_directory_context", R"({"path":")" + ws + R"(/nope"})",
         "Could not list the folder “" + inMessage(f.ws + "/nope") + "”: The file or folder does not exist"},
        {"context of a file", "marovel_directory_context", R"({"path":")" + ws + R"(/notes.md"})",
         "Could not list the folder “" + inMessage(f.ws + "/notes.md") + "”: The path does not lead to a folder"},
        {"find without arguments names the query first", "marovel_find_files", "{}", "Missing parameter: query"},
        {"find without workspace", "marovel_find_files", R"({"query":"a"})", "Missing parameter: workspace_id"},
        {"find with an empty query", "marovel_find_files", R"({"query":"","workspace_id":"ws"})", "Missing parameter: query"},
        {"find in an unknown workspace", "marovel_find_files", R"({"query":"a","workspace_id":"other"})", "Workspace not found: other"},
        {"info without path", "marovel_file_info", R"({"path":""})", "Missing parameter: path"},
        // Outside every workspace, existing or not, a path gets the same answer.
        {"info on a missing path outside every workspace", "marovel_file_info", R"({"path":"/no/such/thing/"})", notInside},
        {"info on a missing path beside an outside file", "marovel_file_info", R"({"path":")" + f.outside.toUtf8() + R"(/MISSING.txt"})", notInside},
        {"info outside every workspace", "marovel_file_info", R"({"path":")" + f.outside.toUtf8() + R"(/MARKER.txt"})", notInside},
        {"info on a missing path inside a workspace", "marovel_file_info", R"({"path":")" + ws + R"(/docs/gone.txt"})",
         "Path does not exist: " + inMessage(f.ws + "/docs/gone.txt")},
        {"info below a missing folder inside a workspace", "marovel_file_info", R"({"path":")" + ws + R"(/gone/x.txt"})",
         "Path does not exist: " + inMessage(f.ws + "/gone/x.txt")},
        {"info on the workspace folder itself", "marovel_file_info", R"({"path":")" + ws + R"("})", notInside},
        // Names no file can have are answered as missing, not as a file of unknown size.
        {"info on a path through a file", "marovel_file_info", R"({"path":")" + ws + R"(/notes.md/x"})",
         "Path does not exist: " + inMessage(f.ws + "/notes.md/x")},
        {"info on a name of 300 bytes", "marovel_file_info", R"({"path":")" + ws + "/docs/" + QByteArray(300, 'n') + R"("})",
         "Path does not exist: " + inMessage(f.ws + "/docs/" + QString(300, u'n'))},
        {"info below a name of 300 bytes", "marovel_file_info", R"({"path":")" + ws + "/" + QByteArray(300, 'n') + R"(/x"})",
         "Path does not exist: " + inMessage(f.ws + "/" + QString(300, u'n') + "/x")},
        {"plan giving a name that hides its extension", "marovel_create_plan",
         R"({"workspace_id":"ws","operations":[{"id":"A5E1F2C4-1111-4222-8333-944445555666","kind":"mkdir","to":"x\u202Etxt.exe"}]})",
         R"(The target name contains control, text-direction or invisible characters: x\\u202Etxt.exe)"},
        {"plan without workspace", "marovel_create_plan", R"({"operations":[]})", "Missing parameter: workspace_id"},
        {"plan without operations", "marovel_create_plan", R"({"workspace_id":"ws"})",
         "A plan must have schemaVersion=1 and contain operations"},
        {"plan with no operation", "marovel_create_plan", R"({"workspace_id":"ws","operations":[]})",
         "A plan must have schemaVersion=1 and contain operations"},
        {"plan in an unknown workspace", "marovel_create_plan",
         R"({"workspace_id":"nope","operations":[{"id":"A5E1F2C4-1111-4222-8333-944445555666","kind":"mkdir","to":"x"}]})",
         "Workspace not found: nope"},
        {"operations not an array", "marovel_create_plan", R"({"workspace_id":"ws","operations":{"kind":"mkdir"}})",
         "The data of “plan request” is not in the correct format: the key “operations” must be an array"},
        {"operations null", "marovel_create_plan", R"({"workspace_id":"ws","operations":null})",
         "The data of “plan request” is not in the correct format: the key “operations” must be an array"},
        {"operation of an unknown kind", "marovel_create_plan",
         R"({"workspace_id":"ws","operations":[{"id":"A5E1F2C4-1111-4222-8333-944445555666","kind":"delete","to":"x"}]})",
         "The data of “operation” is not in the correct format: the key “kind” must be move, rename or mkdir"},
        {"operation without id", "marovel_create_plan", R"({"workspace_id":"ws","operations":[{"kind":"mkdir","to":"x"}]})",
         "The data of “operation” is not in the correct format: the key “id” is missing"},
        {"operation with a malformed id", "marovel_create_plan",
         R"({"workspace_id":"ws","operations":[{"id":"1234","kind":"mkdir","to":"x"}]})",
         "The data of “operation” is not in the correct format: the key “id” must be a UUID"},
        {"operation without to", "marovel_create_plan",
         R"({"workspace_id":"ws","operations":[{"id":"A5E1F2C4-1111-4222-8333-944445555666","kind":"mkdir"}]})",
         "The data of “operation” is not in the correct format: the key “to” is missing"},
        {"move without from", "marovel_create_plan",
         R"({"workspace_id":"ws","operations":[{"id":"A5E1F2C4-1111-4222-8333-944445555666","kind":"move","to":"x"}]})",
         "move needs from"},
        {"target that exists", "marovel_create_plan",
         R"({"workspace_id":"ws","operations":[{"id":"A5E1F2C4-1111-4222-8333-944445555666","kind":"mkdir","to":"docs"}]})",
         "Target already exists: docs"},
        {"source that does not exist", "marovel_create_plan",
         R"({"workspace_id":"ws","operations":[{"id":"A5E1F2C4-1111-4222-8333-944445555666","kind":"rename","from":"gone.txt","to":"x"}]})",
         "Source does not exist: gone.txt"},
    };
    // Taken before any call, so the comparison at the end shows that no failing request touched
    // the fixture.
    const auto before = McpFixture::snapshot(f.root);
    QByteArray input;
    QList<QByteArray> expected;
    // Ids start at 1 and rise with the case, so cases[i] is answered on lines[i] with id i+1.
    int id = 0;
    for (const auto &c : cases) {
        input += call(++id, c.tool, c.arguments);
        expected << errorLine(id, c.message);
    }
    // Every case goes to one server run, so the later cases also show that earlier errors do not
    // stop the server.
    const auto lines = replies(input);
    // The count must match before lines[i] and cases[i] are indexed together.
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << cases[i].what;
    // Failing calls leave nothing behind, not even a plan.
    EXPECT_EQ(McpFixture::snapshot(f.root), before);
    // A rejected plan must not leave a stored plan file behind either.
    EXPECT_TRUE(QDir(MarovelPaths::plans()).isEmpty());
}

TEST(McpTools, CreatePlanStoresOnlyThePlan)
{
    const McpFixture f;
    const auto before = McpFixture::snapshot(f.root);
    // The first operation's id is in lower case and carries an extra note key. The second lists
    // its keys out of order. The reply shows the id in upper case, drops note and sorts the keys.
    const auto lines = replies(call(9, "marovel_create_plan", R"({"workspace_id":"ws","operations":[)"
        R"({"id":"a5e1f2c4-1111-4222-8333-944445555666","kind":"move","from":"docs/report.txt","to":"photos/report.txt","note":"ignored"},)"
        R"({"kind":"mkdir","to":"archive","id":"B5E1F2C4-1111-4222-8333-944445555666"}]})"));
    ASSERT_EQ(lines.size(), 1);

    // The plan's own id and date are new; everything else, and the order of keys, is fixed.
    static const QRegularExpression made(
        R"(\\"plan\\":\{\\"createdAt\\":\\"([0-9T:Z-]{20})\\",\\"id\\":\\"([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\\")");
    // Captures the plan's generated createdAt (20 characters of digits, T, colons, Z and dashes)
    // and its upper-case UUID, the only parts of the reply that change from run to run.
    const auto m = made.match(QString::fromUtf8(lines[0]));
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
    // Both captured values are spliced back into the expected text, so everything else in the line
    // is still compared byte for byte.
    const QByteArray createdAt = m.captured(1).toUtf8();
    const QByteArray planID = m.captured(2).toUtf8();
    // Inside the inner JSON, the slashes in from and to are written as \/, which is why they
    // appear here with an extra layer of escaping.
    const QByteArray expected = resultLine(9,
        R"({\"next\":\"Plan created only. It did not modify files. Show it to the user before execution.\",)"
        R"(\"plan\":{\"createdAt\":\")" + createdAt + R"(\",\"id\":\")" + planID + R"(\",\"operations\":[)"
        R"({\"from\":\"docs\\\/report.txt\",\"id\":\"A5E1F2C4-1111-4222-8333-944445555666\",\"kind\":\"move\",\"to\":\"photos\\\/report.txt\"},)"
        R"({\"id\":\"B5E1F2C4-1111-4222-8333-944445555666\",\"kind\":\"mkdir\",\"to\":\"archive\"}],)"
        R"(\"workspace\":)" + workspaceText(f.workspace) + "}}");
    EXPECT_EQ(lines[0], expected);
    // The captured date must parse; dereferencing assumes parseDate returned a value.
    const QDateTime when = *JsonCoding::parseDate(QString::fromUtf8(createdAt));
    // The creation time may lie at most 60 seconds from now in either direction, which tolerates
    // slow runs and clock rounding.
    EXPECT_LE(std::abs(when.secsTo(QDateTime::currentDateTimeUtc())), 60);

    // No user file changed; the data folder gained exactly the plan's file, holding the plan.
    const auto after = McpFixture::snapshot(f.root);
    QStringList added;
    // Only keys new to the snapshot count as additions; files whose content changed are checked
    // separately below.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            added << it.key();
    }
    // The plan is stored as <plans folder>/<plan id>.json, and it must be the only new file
    // anywhere under the root.
    const QString planFile = MarovelPaths::plans() + "/" + planID + ".json";
    EXPECT_EQ(added, QStringList{planFile});
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Files under the data folder are left out of this comparison; every other file must keep
        // exactly its earlier value.
        if (!it.key().startsWith(MarovelPaths::base())) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // The stored file is read back through Plan::fromJson, so what was written must load as the
    // same plan the reply described.
    const Plan stored = Plan::fromJson(JsonCoding::parse(TestSupport::readFile(planFile), planFile));
    EXPECT_EQ(stored.id, QString::fromUtf8(planID));
    EXPECT_EQ(stored.workspace, f.workspace);
    ASSERT_EQ(stored.operations.size(), 2);
    // The stored from keeps the relative path exactly as it was given in the request.
    EXPECT_EQ(stored.operations[0].from, QStringLiteral("docs/report.txt"));
}

TEST(McpTools, TransactionHistoryInJournalOrder)
{
    const McpFixture f;
    // The fixture's timestamp, parsed so the records below carry a known createdAt; dereferencing
    // assumes it parses.
    const QDateTime when = *JsonCoding::parseDate(McpFixture::date);
    const MarovelOperation move{QUuid::fromString(QStringLiteral("A5E1F2C4-1111-4222-8333-944445555666")),
                                OpKind::Move, QStringLiteral("docs/report.txt"), QStringLiteral("photos/r.txt")};
    // A first record for transaction T-1 with status applied, holding one move operation.
    MarovelCore::record({"T-1", "P-1", "ws", "applied", when, {move}});
    // A record cut short by a crash between the two: it is skipped, the reply is as before.
    TestSupport::appendFile(MarovelPaths::journal(), R"({"createdAt":"2026-06-26T08:30:30Z","id":"T-2",)");
    // A second record with the same transaction and plan ids, now undone, dated 61 seconds after
    // the first. History lists both records rather than merging them by id.
    MarovelCore::record({"T-1", "P-1", "ws", "undone", when.addSecs(61), {move}});
    const QByteArray operation =
        R"({\"from\":\"docs\\\/report.txt\",\"id\":\"A5E1F2C4-1111-4222-8333-944445555666\",\"kind\":\"move\",\"to\":\"photos\\\/r.txt\"})";
    // Two entries appear in the order they were written. Each keeps its own createdAt and status,
    // and its keys are in sorted order.
    const QByteArray expected = resultLine(1,
        R"({\"transactions\":[{\"createdAt\":\"2026-06-26T08:30:00Z\",\"id\":\"T-1\",\"operations\":[)" + operation
        + R"(],\"planID\":\"P-1\",\"status\":\"applied\",\"workspaceID\":\"ws\"},)"
        R"({\"createdAt\":\"2026-06-26T08:31:01Z\",\"id\":\"T-1\",\"operations\":[)" + operation
        + R"(],\"planID\":\"P-1\",\"status\":\"undone\",\"workspaceID\":\"ws\"}]})");
    EXPECT_EQ(replies(call(1, "marovel_transaction_history")), QList<QByteArray>{expected});
}

TEST(McpTools, UnreadableDataFilesAreReportedNotHidden)
{
    // A roots file whose single workspace has a number as its id, so it cannot be read as a
    // workspace.
    TestSupport::writeFile(MarovelPaths::roots(), "[{\"id\":1}]");
    QDir().mkpath(MarovelPaths::journal()); // a journal that cannot be read at all
    // Each tool reports its own data file's problem as error -32000, rather than answering with an
    // empty list.
    const auto lines = replies(call(1, "marovel_list_workspaces") + call(2, "marovel_transaction_history"));
    ASSERT_EQ(lines.size(), 2);
    // Only the start of the reply is compared; the text after it is not checked.
    EXPECT_TRUE(lines[0].startsWith(R"({"error":{"code":-32000,"message":"The data of “workspace” is not in the correct format)"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(R"({"error":{"code":-32000,"message":"Could not read the file “)" + inMessage(MarovelPaths::journal()) + R"(”: )"))
        << lines[1].toStdString();
}

// A pipe where a data file belongs has no writer: opening it to read would wait for ever.
// Each request that needs it is refused at once, and the server goes on answering.
TEST(McpTools, APipeInPlaceOfADataFileIsRefusedAtOnce)
{
    // Called before mkfifo, which fails unless the folder meant to hold both files exists.
    MarovelPaths::prepare();
    // Each data file's path becomes a named pipe, readable and writable by the owner only. ASSERT
    // stops the test if either pipe cannot be made.
    for (const QString &file : {MarovelPaths::roots(), MarovelPaths::journal()})
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0) << file.toStdString();
    // The check runs past the closing quote into the id key, so the message must end right after
    // this reason.
    const QByteArray notRegular = "”: It is not a regular file\"},\"id\":";
    QElapsedTimer clock;
    clock.start();
    // The third request is a plain ping written by hand, sent after both refusals.
    const auto lines = replies(call(1, "marovel_list_workspaces") + call(2, "marovel_transaction_history") +
                               R"({"id":3,"method":"ping"})" "\n");
    // Ten seconds is far more than three replies need, but an open that waited on a pipe would
    // never end, so passing this bound shows neither request blocked.
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(R"({"error":{"code":-32000,"message":"Could not read the file “)" +
                                    inMessage(MarovelPaths::roots()) + notRegular))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(R"({"error":{"code":-32000,"message":"Could not read the file “)" +
                                    inMessage(MarovelPaths::journal()) + notRegular))
        << lines[1].toStdString();
    // The ping still gets its empty result, so the server kept answering after both refusals.
    EXPECT_EQ(lines[2], R"({"id":3,"jsonrpc":"2.0","result":{}})");
}

TEST(McpTools, CoreMessagesFollowTheLanguageButOwnTextsStayEnglish)
{
    const McpFixture f;
    // The server's usual environment, with all three locale variables switched to Chinese.
    QProcessEnvironment chinese = McpTest::environment();
    chinese.insert("LC_ALL", "zh_CN.UTF-8");
    chinese.insert("LANG", "zh_CN.UTF-8");
    chinese.insert("LANGUAGE", "zh_CN");
    // Errors 1 and 2 come from the core and follow the locale. Error 3 is the server's own text
    // and stays in English.
    const QList<QByteArray> expected{
        errorLine(1, "目录不在已授权工作区内"),
        errorLine(2, "目录不在已授权工作区内"),
        errorLine(3, "Missing parameter: query"),
    };
    // Call 3 carries no arguments at all, so the query is the first missing parameter reported.
    EXPECT_EQ(replies(call(1, "marovel_directory_context", R"({"path":"/"})")
                          + call(2, "marovel_file_info", R"({"path":"/nothing"})")
                          + call(3, "marovel_find_files"),
                      chinese),
              expected);
}

} // namespace
