/*
 * Drives the plan engine against a real temporary workspace. MarovelCore::plan checks a request's
 * operations and stores a plan file without touching user files, apply carries out a stored plan
 * and appends a transaction to the journal, and undo reverses a transaction and records it as
 * undone. Each test starts from the ws folder holding a.txt, b.txt and sub/c.txt, next to an
 * outside folder that must never change, with the interface in Chinese so expected errors are the
 * Chinese keys. The tests cover the order of validation, escapes through .. and symbolic links,
 * disguised names, partial failures that journal only what was done, a journal that cannot be
 * written, and a journal locked by another process.
 */
#include "CoreTestSupport.h"
#include "FileNameRules.h"
#include "JournalHeldElsewhere.h"
#include "JsonCoding.h"
#include "Localization.h"
#include "MarovelCore.h"
#include "MarovelPaths.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every path below `folder` with its content, to prove that nothing changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Maps each path to its content, so two snapshots compare equal only when no file was added,
    // removed or changed. Hidden and system entries are included, so dotfiles and dangling links
    // count as well.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A symbolic link is recorded by a marker instead of being read, so the snapshot never
        // follows a link out of the folder.
        files.insert(path, it.fileInfo().isSymLink() ? "link" : TestSupport::readFile(path));
    }
    return files;
}

// Runs `call` in a child process that may write no file past `room` bytes beyond the
// journal's present end, as a data folder filling up stops the journal's next append
// partway; returns the error the call threw there ("<no error>" when none).
QString errorWithTheJournalFull(const std::function<void()> &call, qint64 room = 40)
{
    // The limit is the journal's current size plus room, 40 bytes by default. The child can still
    // write files smaller than that, but the journal's next record, which is longer than room,
    // stops partway.
    const rlim_t size = rlim_t(QFileInfo(MarovelPaths::journal()).size() + room);
    // The pipe carries the error text back from the child, because whatever the child holds in
    // memory is gone once it exits.
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("<no pipe>");
    // Only the child runs under the file size limit, so the parent and later tests keep writing
    // freely, while whatever the child changes on disk is still seen by the parent afterwards.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        const rlimit limit{size, size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // errorOf gives the text of the error the call threw, which the child then sends through
        // the pipe.
        const QByteArray error = errorOf(call).toUtf8();
        // A short write makes the child exit with 1, which the status check below turns into a
        // failure. _exit skips the atexit handlers of the copied test process.
        const ssize_t written = ::write(channel[1], error.constData(), size_t(error.size()));
        ::_exit(written == error.size() ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray error;
    char buffer[4096];
    // The parent closed its own write end first, so read returns 0 once the child's end closes,
    // and the loop ends.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have exited normally with status 0, which also shows that the whole error
    // text reached the pipe.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return QString::fromUtf8(error);
}

class PlanEngine : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        // With a Chinese interface every expected error below is simply the Chinese key with its
        // arguments.
        uiLanguage.set(QStringLiteral("zh-Hans"));
        root = TestSupport::makeFolder("ws");
        outside = TestSupport::makeFolder("outside");
        TestSupport::writeFile(root + "/a.txt", "A");
        TestSupport::writeFile(root + "/b.txt", "B");
        TestSupport::writeFile(root + "/sub/c.txt", "C");
        TestSupport::writeFile(outside + "/secret.txt", "S");
        // All planned paths are relative to this registered folder, and requests name it by
        // workspace.id.
        workspace = WorkspaceRegistry::shared().add(root);
    }

    // The version defaults to 1, the only schema version plan accepts, as
    // SchemaIsCheckedBeforeTheWorkspace shows.
    PlanRequest request(QList<MarovelOperation> operations, qint64 version = 1)
    {
        return {version, workspace.id, std::move(operations)};
    }

    // Gives the error text plan throws for these operations, or <no error> when the plan is made.
    QString planError(QList<MarovelOperation> operations)
    {
        return errorOf([&] { MarovelCore::plan(request(std::move(operations))); });
    }

    QString root;
    QString outside;
    Workspace workspace;
};

TEST_F(PlanEngine, PlanIsStoredSortedAndChangesNoUserFile)
{
    const auto before = snapshot(root);
    auto first = move("a.txt", "sub/a.txt");
    // A fixed id with lower-case hex, to show that it is written in upper case in the file.
    first.id = QUuid::fromString(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000f"));
    const Plan plan = MarovelCore::plan(request({first, mkdir("new"), op(OpKind::Rename, "b.txt", "B2.txt")}));
    // Planning alone must leave every file in the workspace as it was.
    EXPECT_EQ(snapshot(root), before);
    EXPECT_EQ(plan.workspace, workspace);
    EXPECT_EQ(plan.id, plan.id.toUpper());

    const QByteArray file = TestSupport::readFile(MarovelPaths::plans() + "/" + plan.id + ".json");
    // The stored plan is pretty JSON with keys in sorted order, so createdAt comes first and
    // operations come before workspace. Each operation's keys follow the same order, and the / in
    // a path is written as \/.
    EXPECT_TRUE(file.startsWith("{\n  \"createdAt\" : \"")) << file.constData();
    EXPECT_TRUE(file.contains("\"operations\" : [\n    {\n      \"from\" : \"a.txt\",\n"
                              "      \"id\" : \"0A1B2C3D-0000-4000-8000-00000000000F\",\n"
                              "      \"kind\" : \"move\",\n      \"to\" : \"sub\\/a.txt\"\n    },\n"
                              "    {\n      \"id\" : "))
        << file.constData();
    EXPECT_LT(file.indexOf("\"operations\""), file.indexOf("\"workspace\""));
    // Reading the stored file back gives a plan equal to the one returned.
    EXPECT_EQ(Plan::fromJson(JsonCoding::parse(file, "plan")), plan);
}

TEST_F(PlanEngine, ValidationFailsInOrderAndWritesNothing)
{
    // Each case is planned alone, and the first check that fails sets the message. Operations are
    // checked against the state the earlier ones leave, so a second move to x.txt finds the name
    // taken. A mkdir earlier in the same plan, however, does not count as the parent of a later
    // move.
    const struct
    {
        const char *what;
        QList<MarovelOperation> operations;
        const char *error;
    } cases[] = {
        {"target exists", {move("a.txt", "b.txt")}, "目标已存在：b.txt"},
        {"same target twice", {move("a.txt", "x.txt"), move("b.txt", "x.txt")}, "目标已存在：x.txt"},
        {"parent made by an earlier mkdir", {mkdir("new"), move("a.txt", "new/a.txt")}, "目标父目录不存在：new/a.txt"},
        {"rename without from", {op(OpKind::Rename, std::nullopt, "x")}, "rename 需要 from"},
        {"move without from", {op(OpKind::Move, std::nullopt, "x")}, "move 需要 from"},
        {"missing source", {move("gone.txt", "x.txt")}, "源文件不存在：gone.txt"},
        {"absolute target", {move("a.txt", "/tmp/x")}, "必须使用工作区内相对路径：/tmp/x"},
        {"absolute source", {move("/etc/hostname", "x")}, "必须使用工作区内相对路径：/etc/hostname"},
        {"leading ..", {move("a.txt", "../x.txt")}, "路径越界：../x.txt"},
        {"deep ..", {move("a.txt", "sub/../../outside/x.txt")}, "路径越界：sub/../../outside/x.txt"},
        {"source ..", {move("../outside/secret.txt", "s.txt")}, "路径越界：../outside/secret.txt"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(planError(c.operations), QString::fromUtf8(c.error)) << c.what;
    }
    // No refused plan leaves a file behind.
    EXPECT_TRUE(QDir(MarovelPaths::plans()).isEmpty());
}

TEST_F(PlanEngine, SchemaIsCheckedBeforeTheWorkspace)
{
    const QString expected = QStringLiteral("计划必须为 schemaVersion=1 且包含操作");
    // Both an empty operation list and version 2 give the schema error even though the workspace
    // is unknown; only a valid schema goes on to the workspace lookup.
    EXPECT_EQ(errorOf([&] { MarovelCore::plan({1, "unknown", {}}); }), expected);
    EXPECT_EQ(errorOf([&] { MarovelCore::plan({2, "unknown", {mkdir("x")}}); }), expected);
    EXPECT_EQ(errorOf([&] { MarovelCore::plan({1, "unknown", {mkdir("x")}}); }),
              QStringLiteral("未找到工作区：unknown"));
}

TEST_F(PlanEngine, DotDotThatStaysInsideIsAccepted)
{
    // sub/../moved.txt resolves inside the workspace, so it is accepted and the file lands at the
    // top as moved.txt.
    const Plan plan = MarovelCore::plan(request({move("a.txt", "sub/../moved.txt")}));
    MarovelCore::apply(plan.id);
    EXPECT_TRUE(QFileInfo::exists(root + "/moved.txt"));
}

TEST_F(PlanEngine, SymbolicLinksCannotLeadOutOfTheWorkspace)
{
    // out links to the whole outside folder, secret-link links to a file outside, and dangling
    // points inside the workspace at a path that does not exist.
    link(outside, root + "/out");
    link(outside + "/secret.txt", root + "/secret-link");
    link(root + "/nowhere", root + "/dangling");
    const auto before = snapshot(outside);
    const struct
    {
        const char *what;
        QList<MarovelOperation> operations;
        const char *error;
    } cases[] = {
        {"target below a linked folder", {move("a.txt", "out/a.txt")}, "路径越界：out/a.txt"},
        {"source below a linked folder", {move("out/secret.txt", "s.txt")}, "路径越界：out/secret.txt"},
        {"source is a link to outside", {move("secret-link", "s.txt")}, "路径越界：secret-link"},
        {"mkdir below a linked folder", {mkdir("out/new")}, "路径越界：out/new"},
        {"dangling link at the target", {move("a.txt", "dangling")}, "目标已存在：dangling"},
    };
    // A NUL inside a path is refused as out of bounds, and the message keeps the path as given,
    // NUL included.
    const QString nul = QStringLiteral("out") + QChar(u'\0') + QStringLiteral("x");
    EXPECT_EQ(planError({move(nul, "x")}), QStringLiteral("路径越界：") + nul);
    for (const auto &c : cases)
        EXPECT_EQ(planError(c.operations), QString::fromUtf8(c.error)) << c.what;
    // None of the refused plans touched the outside folder.
    EXPECT_EQ(snapshot(outside), before);
}

TEST_F(PlanEngine, ADamagedLineHoldsUpOnlyTheUndoOfTheTransactionItShows)
{
    const Transaction first = MarovelCore::apply(MarovelCore::plan(request({move("a.txt", "a2.txt")})).id);
    const Transaction second = MarovelCore::apply(MarovelCore::plan(request({move("b.txt", "b2.txt")})).id);
    // The compact form of a transaction is how it appears as a single journal line, which the
    // damage below imitates.
    const QByteArray firstLine = JsonCoding::compact(first.toJson());
    const QByteArray secondLine = JsonCoding::compact(second.toJson());
    // The marker is the id field with second's id. The cut keeps three characters past it, so the
    // line is unreadable JSON that still names second.
    const QByteArray shows = QByteArray("\",\"id\":\"") + second.id.toLatin1();
    // Cut short by a crash after its id: a later record of `second`, likely its undo.
    TestSupport::appendFile(MarovelPaths::journal(),
                            secondLine.left(secondLine.indexOf(shows) + shows.size() + 3) + "\n");
    const QString refused = QStringLiteral("事务记录中此后有无法读取的内容，可能已记下它的撤销，无法安全回退：");
    // The damaged line might be a later record of second, so undoing second is refused, and b2.txt
    // stays where it is.
    EXPECT_EQ(errorOf([&] { MarovelCore::undo(second.id); }), refused + second.id);
    EXPECT_TRUE(QFileInfo::exists(root + "/b2.txt"));

    // The damaged line names only second, so first is still undone. The journal then reads as
    // three transactions and one unreadable line.
    const Transaction undone = MarovelCore::undo(first.id);
    EXPECT_EQ(TestSupport::readFile(root + "/a.txt"), "A");
    const MarovelCore::JournalContents journal = MarovelCore::readJournal();
    EXPECT_EQ(journal.transactions, (QList<Transaction>{first, second, undone}));
    EXPECT_EQ(journal.unreadableLines(), 1);

    // Zeros, or a line cut before any id, at the end or followed by later records, name no
    // transaction: every earlier one can still be undone.
    for (const QByteArray &damage : {QByteArray(firstLine.size(), '\0') + "\n", firstLine.left(30) + "\n",
                                     firstLine.left(30)}) {
        // Labels the case by the first 20 bytes of the damage, shown as hex.
        SCOPED_TRACE(damage.toHex().left(40).constData());
        const Transaction third = MarovelCore::apply(MarovelCore::plan(request({move("a.txt", "a3.txt")})).id);
        TestSupport::appendFile(MarovelPaths::journal(), damage);
        EXPECT_EQ(MarovelCore::undo(third.id).status, QStringLiteral("undone"));
        EXPECT_EQ(TestSupport::readFile(root + "/a.txt"), "A");
        // The undo record is appended after the damage and is read back as the latest transaction.
        EXPECT_EQ(MarovelCore::history().last().id, third.id);
    }
}

TEST_F(PlanEngine, ApplyRefusesPlanIdsThatAreNotPlanIdentifiers)
{
    // A real x.json is written into the base folder so that an id used as a path could find
    // something, yet every id must still be reported as a missing plan.
    TestSupport::writeFile(MarovelPaths::base() + "/x.json", "{}");
    // Ids that are path-like, empty, plain words or the all-zero form of a UUID are all refused in
    // the same way.
    for (const char *id : {"../../x", "../x", "", "x", "/etc/passwd", "00000000-0000-0000-0000-000000000000"})
        EXPECT_EQ(errorOf([&] { MarovelCore::apply(QString::fromUtf8(id)); }),
                  QStringLiteral("计划不存在：") + QString::fromUtf8(id));
}

TEST_F(PlanEngine, ApplyAndUndoRoundTripThroughTheJournal)
{
    const Plan plan = MarovelCore::plan(
        request({mkdir("new"), move("a.txt", "b-moved.txt"), op(OpKind::Rename, "sub", "sub2")}));
    const Transaction applied = MarovelCore::apply(plan.id);
    EXPECT_EQ(applied.planID, plan.id);
    EXPECT_EQ(applied.status, QStringLiteral("applied"));
    EXPECT_TRUE(QFileInfo(root + "/new").isDir());
    EXPECT_EQ(TestSupport::readFile(root + "/b-moved.txt"), QByteArray("A"));
    EXPECT_EQ(TestSupport::readFile(root + "/sub2/c.txt"), QByteArray("C"));

    // Undo keeps the transaction's id and operations, and only its status changes to undone.
    const Transaction undone = MarovelCore::undo(applied.id);
    EXPECT_EQ(undone.id, applied.id);
    EXPECT_EQ(undone.status, QStringLiteral("undone"));
    EXPECT_EQ(undone.operations, applied.operations);
    EXPECT_FALSE(QFileInfo::exists(root + "/new"));
    EXPECT_EQ(TestSupport::readFile(root + "/a.txt"), QByteArray("A"));
    EXPECT_EQ(TestSupport::readFile(root + "/sub/c.txt"), QByteArray("C"));

    // History lists the applied record and then the undone record with the same id, two entries in
    // all.
    const QList<Transaction> history = MarovelCore::history();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].status, QStringLiteral("applied"));
    EXPECT_EQ(history[1].id, applied.id);

    // A transaction already undone cannot be undone twice, and an unknown id has its own message
    // naming the id.
    EXPECT_EQ(errorOf([&] { MarovelCore::undo(applied.id); }),
              CollaborationError(CollaborationError::AlreadyUndone).description());
    EXPECT_EQ(errorOf([] { MarovelCore::undo("nope"); }), QStringLiteral("没有可回退的事务：nope"));
}

TEST_F(PlanEngine, PlanningRefusesOperationsThatCannotAllBeCarriedOut)
{
    // The deeper file gives sub a subfolder, so a folder can be moved into its own subtree.
    TestSupport::writeFile(root + "/sub/deep/d.txt", "D");
    const struct
    {
        const char *what;
        QList<MarovelOperation> operations;
        const char *error;
    } cases[] = {
        {"the same source twice", {move("a.txt", "x.txt"), move("a.txt", "y.txt")},
         "路径已被前面的操作移走：a.txt"},
        {"the same source spelt otherwise", {move("a.txt", "x.txt"), move("sub/../a.txt", "y.txt")},
         "路径已被前面的操作移走：sub/../a.txt"},
        {"a folder, then a file inside it", {move("sub", "sub2"), move("sub/c.txt", "c.txt")},
         "路径已被前面的操作移走：sub/c.txt"},
        {"a folder, then a new folder inside it", {move("sub", "sub2"), mkdir("sub/new")},
         "路径已被前面的操作移走：sub/new"},
        {"a folder into itself", {move("sub", "sub/deep/sub")}, "不能把文件夹移到它自身之中：sub/deep/sub"},
        {"a folder into itself, renamed", {op(OpKind::Rename, "sub", "sub/sub")},
         "不能把文件夹移到它自身之中：sub/sub"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(planError(c.operations), QString::fromUtf8(c.error)) << c.what;
    // No refused plan leaves a file behind.
    EXPECT_TRUE(QDir(MarovelPaths::plans()).isEmpty());

    // A chain where each step frees the name the next one takes is still a plan.
    MarovelCore::plan(request({move("sub/c.txt", "c.txt"), move("sub", "sub2")}));
}

TEST_F(PlanEngine, NamesThatDisguiseThemselvesAreRefused)
{
    // A high surrogate with no low half after it is not valid UTF-16.
    const QString lone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral(".txt");
    const struct
    {
        QString to;
        const char *error;
    } cases[] = {
        {"a\nb.txt", "目标名称含有控制字符、文字方向控制字符或不可见字符：a\\u000Ab.txt"},
        {"a\rb.txt", "目标名称含有控制字符、文字方向控制字符或不可见字符：a\\u000Db.txt"},
        {"a\tb.txt", "目标名称含有控制字符、文字方向控制字符或不可见字符：a\\u0009b.txt"},
        {"\x1b[31mred.txt", "目标名称含有控制字符、文字方向控制字符或不可见字符：\\u001B[31mred.txt"},
        {QStringLiteral("invoice") + QChar(0x202E) + QStringLiteral("fdp.exe"),
         "目标名称含有控制字符、文字方向控制字符或不可见字符：invoice\\u202Efdp.exe"},
        {QStringLiteral("sub/") + QChar(0x2066) + QStringLiteral("x"),
         "目标名称含有控制字符、文字方向控制字符或不可见字符：sub/\\u2066x"},
        {lone, "路径含有无效的 Unicode 字符：x\\uD800.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(planError({move("a.txt", c.to)}), QString::fromUtf8(c.error)) << c.error;

    // Line and paragraph separators, direction marks and invisible format characters hide
    // what a name is just as well; one outside the first plane is shown by its two halves.
    const char32_t hidden[] = {0x2028, 0x2029, 0x200E, 0x200F, 0x061C, 0x200B, 0x200C, 0x200D,
                               0x2060, 0x2061, 0x2064, 0xFEFF, 0x00AD, 0x180E, 0xFFF9, 0xE0041};
    // A character above U+FFFF, such as U+E0041, is built from its two surrogate halves.
    for (const char32_t c : hidden) {
        // Not QString::fromUcs4, which drops a leading byte order mark.
        const QString character = QChar::requiresSurrogates(c)
                                      ? QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c))
                                      : QString(QChar(char16_t(c)));
        const QString name = QStringLiteral("inv") + character + QStringLiteral("oice.pdf");
        QString shown;
        for (const QChar unit : character)
            shown += QStringLiteral("\\u") + QString::number(unit.unicode(), 16).toUpper().rightJustified(4, u'0');
        EXPECT_EQ(planError({move("a.txt", name)}),
                  QStringLiteral("目标名称含有控制字符、文字方向控制字符或不可见字符：inv") + shown + QStringLiteral("oice.pdf"))
            << std::hex << uint32_t(c);
    }
    // A lone surrogate in the source path is refused as well, and none of the refused plans wrote
    // a file.
    EXPECT_EQ(planError({move(lone, "x.txt")}), QStringLiteral("路径含有无效的 Unicode 字符：x\\uD800.txt"));
    EXPECT_TRUE(QDir(MarovelPaths::plans()).isEmpty());

    // Names in any script, emoji (pairs of surrogates) and combining accents pass.
    for (const QString &fine : {QStringLiteral("发票 2024.pdf"), QStringLiteral("résumé 😀.txt"),
                                QStringLiteral("עברית.txt"), QStringLiteral("فاتورة.pdf"),
                                QStringLiteral("cafe\u0301 ❤.txt")})
        EXPECT_EQ(planError({move("a.txt", fine)}), QStringLiteral("<no error>")) << fine.toStdString();
}

// A name a plan gives is judged as the window judges a proposed name, by the same check:
// refused or trimmed alike, whether it is planned or found in a plan file edited by hand.
TEST_F(PlanEngine, APlanGivesANameAsTheWindowsProposalsDo)
{
    // Builds a one-character string from a code point, using surrogates above U+FFFF.
    const auto character = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    const struct
    {
        QString name;
        // The name that should be planned, such as report.txt for a name with spaces around it;
        // empty when the name is refused.
        QString given; // the name planned; empty when refused
    } cases[] = {
        {"report.txt", "report.txt"},
        {" report.txt ", "report.txt"},
        {QStringLiteral("report\u3000"), "report"},
        {QStringLiteral("发票 ¥12.pdf"), QStringLiteral("发票 ¥12.pdf")},
        {":", {}},
        {"10:30 call.txt", {}},
        {".hidden.txt", {}}, // would hide a file that is not hidden
        {"..", {}},
        {QStringLiteral("\u3000"), {}},
        {QStringLiteral("\u3000\u3000"), {}},
        // Default-ignorable characters that are no format characters, and a blank braille
        // pattern: a name that looks blank, or like another.
        {character(0x3164), {}},
        {character(0xFFA0), {}},
        {character(0x115F) + ".txt", {}},
        {"a" + character(0x1160) + ".txt", {}},
        {"a" + character(0x034F) + ".txt", {}},
        {"a" + character(0x17B4) + ".txt", {}},
        {"a" + character(0x180B) + ".txt", {}},
        {"a" + character(0x180F) + ".txt", {}},
        {"a" + character(0x2065) + ".txt", {}},
        {"a" + character(0xFE00) + ".txt", {}},
        {QStringLiteral("❤\uFE0F.txt"), {}},
        {"a" + character(0xFFF0) + ".txt", {}},
        {"a" + character(0x1BCA0) + ".txt", {}},
        {"a" + character(0x1D173) + ".txt", {}},
        {"a" + character(0xE0100) + ".txt", {}},
        {"a" + character(0xE0FFF) + ".txt", {}},
        {character(0x2800), {}},
        {"a" + character(0x2800) + ".txt", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(FileNameRules::shownEscaped(c.name).toStdString());
        // The window's check, run on the same name, decides what the plan must do with it.
        const FileNameRules::Verdict verdict = FileNameRules::checkProposal(c.name, "a.txt");
        EXPECT_EQ(verdict.ok() ? verdict.name : QString(), c.given) << "the window's proposal";

        // A disguised name is reported by its own text alone; any other problem is wrapped in the
        // sentence that the name is unusable, with the name as given.
        const QString refusal = verdict.problem == FileNameRules::Problem::Disguised
                                    ? FileNameRules::problemText(verdict)
                                    : L("名称“%@”不可用：%@", c.name, FileNameRules::problemText(verdict));
        // A refused name must be refused both as a move target and as a new folder.
        if (c.given.isEmpty()) {
            EXPECT_EQ(planError({move("a.txt", c.name)}), refusal) << "planned";
            EXPECT_EQ(planError({mkdir(c.name)}), refusal) << "a folder planned";
        } else {
            // An accepted name is planned in its trimmed form.
            const Plan plan = MarovelCore::plan(request({move("a.txt", c.name)}));
            EXPECT_EQ(plan.operations.at(0).to, c.given);
        }

        // A plan file edited by hand: nothing of it is carried out.
        const Plan edited{TextUtil::newUuidText(), workspace, QDateTime::currentDateTimeUtc(),
                          {move("a.txt", c.name), move("b.txt", "b2.txt")}};
        TestSupport::writeFile(MarovelPaths::plans() + "/" + edited.id + ".json",
                               JsonCoding::pretty(edited.toJson()));
        const auto before = snapshot(root);
        const QString applied = errorOf([&] {
            const Transaction done = MarovelCore::apply(edited.id);
            EXPECT_EQ(done.operations.at(0).to, c.given) << "journalled as carried out";
            MarovelCore::undo(done.id);
        });
        EXPECT_EQ(applied, c.given.isEmpty() ? refusal : QStringLiteral("<no error>")) << "applied";
        // Either way the workspace is as it was before the plan file was written.
        EXPECT_EQ(snapshot(root), before);
    }

    // A move that keeps a file's name gives none: a name Linux allowed stays as it is.
    TestSupport::writeFile(root + "/10:30 call.txt", "C");
    TestSupport::writeFile(root + "/.env", "E");
    // A move that keeps the name is accepted even though a colon or a leading dot would be refused
    // in a new name.
    EXPECT_EQ(planError({move("10:30 call.txt", "sub/10:30 call.txt"), move(".env", "sub/.env")}),
              QStringLiteral("<no error>"));
    // A leading dot is allowed when the source is already hidden.
    EXPECT_EQ(planError({move(".env", ".env.old")}), QStringLiteral("<no error>")); // hidden already
}

// A plan that fails midway journals what it did, so undo restores exactly that.
TEST_F(PlanEngine, AnApplyThatFailsMidwayJournalsWhatItDid)
{
    // Writes the plan file directly and returns its id, so apply meets operations that planning
    // would refuse.
    const auto storedPlan = [&](QList<MarovelOperation> operations) {
        // Written directly: planning refuses some of these, an older plan file may not.
        const Plan plan{TextUtil::newUuidText(), workspace, QDateTime::currentDateTimeUtc(),
                        std::move(operations)};
        TestSupport::writeFile(MarovelPaths::plans() + "/" + plan.id + ".json",
                               JsonCoding::pretty(plan.toJson()));
        return plan.id;
    };
    const struct
    {
        const char *what;
        QList<MarovelOperation> operations;
        std::function<void()> afterPlanning;
    } cases[] = {
        {"the same source twice", {move("a.txt", "a2.txt"), move("a.txt", "a3.txt")}, {}},
        {"a folder, then a file inside it", {move("sub", "sub2"), move("sub/c.txt", "c.txt")}, {}},
        {"a folder into itself", {move("a.txt", "a2.txt"), move("sub", "sub/inner")}, {}},
        {"a target taken after planning", {move("a.txt", "a2.txt"), move("b.txt", "b2.txt")},
         [&] { TestSupport::writeFile(root + "/b2.txt", "in the way"); }},
        {"a source removed after planning", {move("a.txt", "a2.txt"), move("b.txt", "b2.txt")},
         [&] { QFile::remove(root + "/b.txt"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = snapshot(root);
        const QString id = storedPlan(c.operations);
        if (c.afterPlanning)
            c.afterPlanning();
        // The expected state after undo includes whatever afterPlanning changed, because undo
        // reverses only what apply did.
        const auto planned = snapshot(root);
        const QString error = errorOf([&] { MarovelCore::apply(id); });
        // The message counts two operations with one done and gives the id of the transaction that
        // records it.
        EXPECT_TRUE(error.startsWith(QStringLiteral("计划的 2 项操作只完成了 1 项，已记为可撤销的事务 "))) << error.toStdString();

        const QList<Transaction> history = MarovelCore::history();
        ASSERT_FALSE(history.isEmpty());
        const Transaction partial = history.last();
        EXPECT_EQ(partial.status, QStringLiteral("applied"));
        EXPECT_EQ(partial.planID, id);
        // The partial transaction holds only the operation that was carried out.
        EXPECT_EQ(partial.operations, c.operations.first(1));
        EXPECT_TRUE(error.contains(partial.id));

        MarovelCore::undo(partial.id);
        EXPECT_EQ(snapshot(root), planned);
        // Back to the fixture for the next case.
        for (const QString &path : snapshot(root).keys())
            if (!before.contains(path))
                QDir(path).exists() ? (void)QDir(path).removeRecursively() : (void)QFile::remove(path);
        // Rewrites any file of the fixture that is missing, such as b.txt, which one case removes;
        // new paths were removed just before.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!QFileInfo(it.key()).isDir() && !QFileInfo::exists(it.key()))
                TestSupport::writeFile(it.key(), it.value());
        ASSERT_EQ(snapshot(root), before);
    }
}

// No change stays on disk without its record: when the journal cannot take it, what was
// done is reversed again and the error says so, and the journal is left as it was, with
// every earlier transaction still undoable.
TEST_F(PlanEngine, ChangesWhoseRecordCannotBeWrittenAreReversed)
{
    // An earlier transaction that must still be undoable after every failed write below.
    const Transaction earlier =
        MarovelCore::apply(MarovelCore::plan(request({move("sub/c.txt", "c.txt")})).id);
    // Records enough that the journal is longer than a call's intent, which the file size
    // limit below then lets through while the journal's next record meets it.
    for (int i = 0; i < 8; ++i) {
        Transaction closed = earlier;
        closed.id = TextUtil::newUuidText();
        closed.status = QStringLiteral("undone");
        // record appends the transaction as given and changes no file.
        MarovelCore::record(closed);
    }
    // The expected texts are built through L and systemReason, as the engine builds them. EFBIG is
    // the error a write meets past the file size limit.
    const QString journalError = L("无法写入文件“%@”：%@", MarovelPaths::journal(), systemReason(EFBIG));
    // In the midway case b2.txt is created after planning, so the second move fails with EEXIST.
    const QString planError = L("无法将“%@”移到“%@”：%@", root + "/b.txt", root + "/b2.txt",
                                systemReason(EEXIST));
    const struct
    {
        const char *what;
        // Does its setup with room to spare and returns the call that is then made under the
        // limit.
        std::function<std::function<void()>()> prepare; // returns the call that fails
        QString error;
    } cases[] = {
        {"a whole plan",
         [&] {
             // Three operations are done, and then their record cannot be written, so all three
             // are reversed.
             const Plan plan = MarovelCore::plan(
                 request({mkdir("box"), move("a.txt", "sub/a.txt"), op(OpKind::Rename, "b.txt", "b2.txt")}));
             return [id = plan.id] { MarovelCore::apply(id); };
         },
         L("已完成的 %lld 项操作未能记入事务记录（%@），已全部撤回", Count(3), journalError)},
        {"a plan stopped midway",
         [&] {
             // The first move is done, the second fails, and then the record of the first fails,
             // so the message joins both errors and the one move is reversed.
             const Plan plan = MarovelCore::plan(request({move("a.txt", "a2.txt"), move("b.txt", "b2.txt")}));
             TestSupport::writeFile(root + "/b2.txt", "in the way");
             return [id = plan.id] { MarovelCore::apply(id); };
         },
         L("%@。%@", L("计划的 %lld 项操作只完成了 %lld 项：%@", 2, Count(1), planError),
           L("已完成的 %lld 项操作未能记入事务记录（%@），已全部撤回", Count(1), journalError))},
        {"an undo",
         [&] {
             // Both operations are undone, and then the undo record cannot be written, so both are
             // carried out again.
             const Transaction applied = MarovelCore::apply(
                 MarovelCore::plan(request({mkdir("box"), move("a.txt", "sub/a.txt")})).id);
             return [id = applied.id] { MarovelCore::undo(id); };
         },
         L("已回退的 %lld 项操作未能记入事务记录（%@），已全部恢复", Count(2), journalError)},
        {"an undo stopped midway, whose two records go together or not at all",
         [&] {
             // The undo reverses the move and then stops at the non-empty box. Neither the record
             // of what remains nor the undone record can be written, so the one reversed move is
             // restored.
             const Transaction applied = MarovelCore::apply(
                 MarovelCore::plan(request({mkdir("box"), move("a.txt", "a2.txt")})).id);
             TestSupport::writeFile(root + "/box/new.txt", "new");
             return [id = applied.id] { MarovelCore::undo(id); };
         },
         L("%@。%@", L("事务的 %lld 项操作只回退了 %lld 项：%@", 2, Count(1), L("目录非空，无法安全回退：%@", QStringLiteral("box"))),
           L("已回退的 %lld 项操作未能记入事务记录（%@），已全部恢复", Count(1), journalError))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Setup runs before the snapshot, so its own changes are part of the state the failed call
        // must return to.
        const std::function<void()> call = c.prepare();
        const auto before = snapshot(root);
        const QByteArray journal = TestSupport::readFile(MarovelPaths::journal());
        // The call runs in the child, under the limit; the workspace and the journal must both be
        // as they were before it.
        EXPECT_EQ(errorWithTheJournalFull(call), c.error);
        EXPECT_EQ(snapshot(root), before);
        EXPECT_EQ(TestSupport::readFile(MarovelPaths::journal()), journal);
        // With room again, the same call goes through and the next case starts afresh.
        errorOf(call);
        // Undoes every transaction this case left applied except earlier, so the next case starts
        // from the fixture. errorOf also absorbs any error from these undos.
        for (const Transaction &record : MarovelCore::history())
            if (record.id != earlier.id && record.status == u"applied")
                errorOf([&] { MarovelCore::undo(record.id); });
        // Puts b.txt back in place for the next case.
        QFile::remove(root + "/b2.txt");
        TestSupport::writeFile(root + "/b.txt", "B");
    }
    // No failed write left a partial line in the journal.
    EXPECT_EQ(MarovelCore::readJournal().unreadableLines(), 0);
    // earlier can still be undone, which returns c.txt to sub.
    MarovelCore::undo(earlier.id);
    EXPECT_EQ(TestSupport::readFile(root + "/sub/c.txt"), "C");
}

// A lock held by a hung process: apply and undo give up after the wait, before changing
// anything, and say the journal is busy; once it is free the same calls go through.
TEST_F(PlanEngine, ABusyJournalStopsApplyAndUndoBeforeAnyChange)
{
    using namespace std::chrono_literals;
    const Transaction earlier = MarovelCore::apply(MarovelCore::plan(request({move("a.txt", "a2.txt")})).id);
    const Plan later = MarovelCore::plan(request({mkdir("box"), move("b.txt", "b2.txt")}));
    // Shortens the wait for the journal lock to 300 ms while this test runs.
    const ScopedOverride<std::chrono::milliseconds> shortWait(MarovelCore::JournalLock::waitOverride(), 300ms);
    const struct
    {
        const char *what;
        std::function<void()> call;
    } cases[] = {
        {"apply", [&] { MarovelCore::apply(later.id); }},
        {"undo", [&] { MarovelCore::undo(earlier.id); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = snapshot(root);
        const QByteArray journal = TestSupport::readFile(MarovelPaths::journal());
        // Another process holds the journal lock until release is called.
        TestSupport::JournalHeldElsewhere held;
        ASSERT_TRUE(held.holding());
        // Runs the call on its own thread, so the lock can be released even if the call never
        // gives up.
        std::future<QString> error = std::async(std::launch::async, [&] { return errorOf(c.call); });
        // The call should give up after its 300 ms wait; the extra 3 seconds is allowance for a
        // slow machine.
        const bool answered = error.wait_for(300ms + 3s) == std::future_status::ready;
        held.release(); // a call still waiting goes on now, so the test ends either way
        EXPECT_TRUE(answered) << "still waiting for the lock";
        // Whether or not it answered in time, the call must fail with the busy error and change
        // neither the workspace nor the journal.
        EXPECT_EQ(error.get(), JournalBusyError().description());
        EXPECT_EQ(snapshot(root), before);
        EXPECT_EQ(TestSupport::readFile(MarovelPaths::journal()), journal);
    }
    // With the lock free, the same apply and undo go through.
    EXPECT_EQ(MarovelCore::apply(later.id).status, "applied");
    EXPECT_EQ(MarovelCore::undo(earlier.id).status, "undone");
    EXPECT_TRUE(QFileInfo::exists(root + "/b2.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "/a.txt"));
}

TEST_F(PlanEngine, AnApplyThatFailsAtOnceJournalsNothing)
{
    // The second move is planned while a2.txt is still free.
    const Plan plan = MarovelCore::plan(request({move("a.txt", "a2.txt"), move("b.txt", "b2.txt")}));
    // The first operation now fails, so nothing is done, nothing is journalled and the message
    // names a2.txt.
    TestSupport::writeFile(root + "/a2.txt", "in the way");
    EXPECT_TRUE(errorOf([&] { MarovelCore::apply(plan.id); }).contains(u"a2.txt"));
    EXPECT_TRUE(MarovelCore::history().isEmpty());
    EXPECT_EQ(TestSupport::readFile(root + "/a.txt"), "A");
}

TEST_F(PlanEngine, ApplyAfterTheWorkspaceWasRevokedOrMovedChangesNothing)
{
    const Plan plan = MarovelCore::plan(request({move("a.txt", "a2.txt")}));
    const auto before = snapshot(root);
    // The plan names the workspace as it was when planned. A removed workspace, or one registered
    // again at another folder, is reported as revoked.
    const CollaborationError revoked(CollaborationError::WorkspaceRevoked);

    WorkspaceRegistry::shared().remove(workspace.id);
    EXPECT_EQ(errorOf([&] { MarovelCore::apply(plan.id); }), revoked.description());

    // Registered again under the same id, but at another folder.
    const QString elsewhere = TestSupport::makeFolder("other/ws");
    // Registering the other folder gives back the same id, yet the plan is still refused because
    // the folder differs.
    EXPECT_EQ(WorkspaceRegistry::shared().add(elsewhere).id, workspace.id);
    TestSupport::writeFile(elsewhere + "/a.txt", "other");
    EXPECT_EQ(errorOf([&] { MarovelCore::apply(plan.id); }), revoked.description());
    EXPECT_EQ(snapshot(root), before);
    // The other folder's a.txt is left untouched.
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/a.txt"));
}

TEST_F(PlanEngine, AnUndoThatStopsMidwayLeavesWhatRemainsUndoable)
{
    // Undo reverses the operations from last to first, so the move is reversed before removing box
    // fails because box is no longer empty.
    const Plan plan = MarovelCore::plan(request({mkdir("box"), move("a.txt", "a2.txt")}));
    const Transaction applied = MarovelCore::apply(plan.id);
    TestSupport::writeFile(root + "/box/new.txt", "new");
    const QString error = errorOf([&] { MarovelCore::undo(applied.id); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("事务的 2 项操作只回退了 1 项，其余已记为可撤销的事务 ")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("目录非空，无法安全回退：box")));
    // The later operation was reversed before the folder stopped the undo.
    EXPECT_TRUE(QFileInfo::exists(root + "/a.txt"));

    // History holds the applied record, a new applied record for what could not be undone, and the
    // undone record of the original.
    const QList<Transaction> history = MarovelCore::history();
    ASSERT_EQ(history.size(), 3);
    // The remaining transaction holds only the mkdir, and the error names its id.
    const Transaction remaining = history[1];
    EXPECT_EQ(remaining.status, QStringLiteral("applied"));
    EXPECT_EQ(remaining.operations, plan.operations.first(1));
    EXPECT_TRUE(error.contains(remaining.id));
    EXPECT_EQ(history[2].id, applied.id);
    EXPECT_EQ(history[2].status, QStringLiteral("undone"));
    EXPECT_EQ(errorOf([&] { MarovelCore::undo(applied.id); }),
              CollaborationError(CollaborationError::AlreadyUndone).description());

    // Once box is empty again, undoing the remaining transaction removes it.
    QFile::remove(root + "/box/new.txt");
    MarovelCore::undo(remaining.id);
    EXPECT_FALSE(QFileInfo::exists(root + "/box"));
}

TEST_F(PlanEngine, UndoStopsAtAnOccupiedSource)
{
    const Plan second = MarovelCore::plan(request({move("b.txt", "b2.txt")}));
    const Transaction moved = MarovelCore::apply(second.id);
    // Something now occupies the original path, so undo must refuse rather than overwrite it.
    TestSupport::writeFile(root + "/b.txt", "taken again");
    EXPECT_EQ(errorOf([&] { MarovelCore::undo(moved.id); }), QStringLiteral("原路径已被占用：b.txt"));
    EXPECT_EQ(TestSupport::readFile(root + "/b.txt"), QByteArray("taken again"));
    EXPECT_EQ(TestSupport::readFile(root + "/b2.txt"), QByteArray("B"));
    // The refused undo writes no undone record.
    EXPECT_EQ(MarovelCore::history().size(), 1);
}

TEST_F(PlanEngine, AHandEditedWorkspacePathActsOnTheNamesAsked)
{
    TestSupport::writeFile(root + "/xa.txt", "XA");
    // Doubles the last slash of the root: a root ending in /ws becomes one ending in //ws.
    const QString slash = QString(root).insert(root.lastIndexOf(u'/'), u'/');
    // Each spelling of the same folder, written by hand into the roots file, must be read back as
    // the plain root path.
    for (const QString &edited : {root + "/", root + "//", slash, root + "/./"}) {
        SCOPED_TRACE(edited.toStdString());
        QJsonObject record = workspace.toJson();
        record["path"] = edited;
        // Replaces the roots file with this single record, as an edit by hand would.
        TestSupport::writeFile(MarovelPaths::roots(), JsonCoding::pretty(QJsonArray{record}));
        EXPECT_EQ(WorkspaceRegistry::shared().root(workspace.id).path, root);

        // Plan, apply and undo all act on the names asked for below the root, however the path was
        // spelt.
        const Transaction done = MarovelCore::apply(
            MarovelCore::plan(request({move("xa.txt", "moved.txt"), mkdir("newdir")})).id);
        EXPECT_EQ(TestSupport::readFile(root + "/moved.txt"), "XA");
        EXPECT_TRUE(QFileInfo(root + "/newdir").isDir());
        MarovelCore::undo(done.id);
        EXPECT_EQ(TestSupport::readFile(root + "/xa.txt"), "XA");
        EXPECT_FALSE(QFileInfo::exists(root + "/newdir"));
    }

    // A relative path names no folder: the entry is skipped, so the plan has no workspace.
    QJsonObject relative = workspace.toJson();
    relative["path"] = QStringLiteral("tmp/ws");
    TestSupport::writeFile(MarovelPaths::roots(), JsonCoding::pretty(QJsonArray{relative}));
    // The error names the id the request carried.
    EXPECT_EQ(planError({mkdir("newdir")}), QStringLiteral("未找到工作区：ws"));
    EXPECT_FALSE(QFileInfo::exists(root + "/newdir"));
}

TEST_F(PlanEngine, UndoWorksForTransactionsTheApplicationRecorded)
{
    // The file is renamed outside the engine, as the application would have done before recording
    // it.
    ASSERT_EQ(::rename(QFile::encodeName(root + "/a.txt").constData(),
                       QFile::encodeName(root + "/renamed.txt").constData()), 0);
    // A transaction whose plan id starts with gui- and has no plan file; undo needs only its
    // operations and workspace.
    const Transaction own{TextUtil::newUuidText(), "gui-" + TextUtil::newUuidText(), workspace.id,
                          "applied", QDateTime::currentDateTimeUtc(),
                          {op(OpKind::Rename, "a.txt", "renamed.txt")}};
    MarovelCore::record(own);
    MarovelCore::undo(own.id);
    EXPECT_TRUE(QFileInfo::exists(root + "/a.txt"));
}

} // namespace
