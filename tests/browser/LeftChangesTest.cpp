#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "ChangeIntent.h"
#include "FileOps.h"
#include "ImmutableFile.h"
#include "LeftChanges.h"
#include "MarovelCore.h"
#include "MarovelPaths.h"
#include "PaneState.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"
#include "Trash.h"
#include "UndoLogLines.h"
#include "UndoRecorder.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace BrowserTest;

namespace {

using Pair = UndoLog::Pair;

class LeftChanges_ : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override { uiLanguage.set(QStringLiteral("zh-Hans")); }

    // What a start does with the intents left behind; the sentence it tells.
    static QString recoverAtStart()
    {
        UndoRecorder &recorder = UndoRecorder::shared();
        recorder.recoverLeftChanges();
        recorder.flush();
        return recorder.takeKeptRecordsNotice();
    }

    static QStringList namesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// The wait status of a child that is to kill itself; one that has not within 30 s is
// ended with SIGTERM, which the caller tells from the kill it meant.
int endOf(pid_t child)
{
    int status = 0;
    for (int wait = 0; wait < 3000; ++wait) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        ::usleep(10'000);
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
    return status;
}

// Files f000.txt … in `folder`.
QStringList makeFiles(const QString &folder, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        TestSupport::writeFile(folder + u'/' + names.last(), QByteArray::number(i));
    }
    return names;
}

// The latest record of each transaction that the journal holds for `planID`.
QList<Transaction> recordsOfPlan(const QString &planID)
{
    QList<Transaction> latest;
    for (const Transaction &record : MarovelCore::history()) {
        if (record.planID != planID)
            continue;
        latest.removeIf([&](const Transaction &t) { return t.id == record.id; });
        latest << record;
    }
    return latest;
}

// A plan of 500 renames applied by a process that dies at a random point: the next start
// records exactly what is on disk, once, and its record undoes every rename.
TEST_F(LeftChanges_, APlanAppliedByAProcessThatDiesIsRecordedAtTheNextStartAndUndone)
{
    const QString root = TestSupport::makeFolder(QStringLiteral("Plan"));
    const QStringList names = makeFiles(root, 500);
    const Workspace workspace = WorkspaceRegistry::shared().add(root);
    QList<MarovelOperation> operations;
    for (const QString &name : names)
        operations << MarovelOperation{QUuid::createUuid(), OpKind::Rename, name, QStringLiteral("x_") + name};

    for (const int killAt : {int(QRandomGenerator::global()->bounded(1, 499)), 0, 499}) {
        SCOPED_TRACE(killAt);
        const Plan plan = MarovelCore::plan({1, workspace.id, operations});
        const pid_t child = ::fork();
        if (child == 0) {
            MarovelCore::setBeforeApplyHook([killAt](qsizetype index) {
                if (index == killAt)
                    ::raise(SIGKILL);
            });
            try {
                MarovelCore::apply(plan.id);
            } catch (...) {
            }
            ::_exit(3);
        }
        const int status = endOf(child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const QStringList renamed = namesIn(root).filter(QRegularExpression(QStringLiteral("^x_")));
        ASSERT_EQ(renamed.size(), killAt);
        ASSERT_TRUE(recordsOfPlan(plan.id).isEmpty());

        const QString told = recoverAtStart();
        EXPECT_TRUE(ChangeIntent::leftFiles().isEmpty());
        const QList<Transaction> records = recordsOfPlan(plan.id);
        if (killAt == 0) {
            EXPECT_TRUE(records.isEmpty());
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
            continue;
        }
        ASSERT_EQ(records.size(), 1);
        const Transaction &record = records.first();
        EXPECT_EQ(record.status, u"applied");
        EXPECT_EQ(record.workspaceID, workspace.id);
        QStringList recorded;
        for (const MarovelOperation &operation : record.operations) {
            EXPECT_EQ(QStringLiteral("x_") + *operation.from, operation.to);
            recorded << operation.to;
        }
        EXPECT_EQ(recorded, renamed);
        EXPECT_TRUE(told.contains(QStringLiteral("已完成 %1 项").arg(killAt))) << told.toStdString();
        // A second start finds nothing more to record.
        EXPECT_TRUE(recoverAtStart().isEmpty());
        EXPECT_EQ(recordsOfPlan(plan.id).size(), 1);

        MarovelCore::undo(record.id);
        EXPECT_EQ(namesIn(root), names);
    }
}

// What a left intent's moves did is read from the disk as it is now.
TEST_F(LeftChanges_, CarriedOutMovesAreToldFromTheDisk)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("Told"));
    makeFiles(dir, 4);
    const auto path = [&](const QString &name) { return dir + u'/' + name; };
    std::optional<ChangeIntent> step(std::in_place, QStringLiteral("重命名"), OpKind::Rename);
    ChangeIntent &intent = *step;
    // f000 was renamed; f001 was about to be; f002 went on through a temporary name; the
    // first name tried for f003 was taken by another file, the second one given.
    ASSERT_EQ(intent.willMove(path("f000.txt"), path("a.txt")), 0);
    ASSERT_EQ(::rename(qPrintable(path("f000.txt")), qPrintable(path("a.txt"))), 0);
    ASSERT_EQ(intent.willMove(path("f001.txt"), path("b.txt")), 0);
    ASSERT_EQ(intent.willMove(path("f002.txt"), path("tmp")), 0);
    ASSERT_EQ(::rename(qPrintable(path("f002.txt")), qPrintable(path("tmp"))), 0);
    ASSERT_EQ(intent.willMove(path("tmp"), path("c.txt")), 0);
    ASSERT_EQ(::rename(qPrintable(path("tmp")), qPrintable(path("c.txt"))), 0);
    TestSupport::writeFile(path("d.txt"), "someone else's");
    ASSERT_EQ(intent.willMove(path("f003.txt"), path("d.txt")), 0);
    ASSERT_EQ(intent.willMove(path("f003.txt"), path("d 2.txt")), 0);
    ASSERT_EQ(::rename(qPrintable(path("f003.txt")), qPrintable(path("d 2.txt"))), 0);
    const QString file = intent.path();
    ASSERT_FALSE(file.isEmpty());

    // Locked while its step runs: no start takes it.
    UniqueFd lock;
    EXPECT_FALSE(ChangeIntent::takeLeft(file, lock));

    // A line cut short by a kill is no change.
    {
        QFile append(file);
        ASSERT_TRUE(append.open(QIODevice::Append));
        append.write(R"({"move":["/x","/y)");
    }
    const QString id = intent.id();
    step.reset(); // the step ends without its record, as a killed process does

    const std::optional<ChangeIntent::Left> left = ChangeIntent::takeLeft(file, lock);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->id, id);
    EXPECT_EQ(left->kind, OpKind::Rename);
    EXPECT_EQ(left->moves.size(), 6);
    const LeftChanges::Found found = LeftChanges::carriedOut(*left);
    const QList<Pair> expected{{path("f000.txt"), path("a.txt")},
                               {path("f002.txt"), path("tmp")},
                               {path("tmp"), path("c.txt")},
                               {path("f003.txt"), path("d 2.txt")}};
    EXPECT_EQ(found.moved, expected);
    EXPECT_TRUE(found.copied.isEmpty());
}

// Outside an authorised folder a left step is not journalled: the undo log gets its lines
// and the status line names what moved; a move to the trash is found there; a partial
// copy the step began goes.
TEST_F(LeftChanges_, OutsideAWorkspaceTheStatusNamesWhatMovedAndPartialCopiesGo)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("Loose"));
    makeFiles(dir, 2);
    const qsizetype logBefore = TestSupport::undoLogLines().size();
    QString file;
    {
        ChangeIntent intent(QStringLiteral("移到废纸篓"), OpKind::Move);
        const ChangeIntent::Scope writing(&intent);
        ASSERT_TRUE(Trash::moveToTrash(dir + "/f000.txt"));
        const QString partial = dir + "/.f001 copy.txt.part-1f2e";
        ASSERT_EQ(intent.willCopyVia(partial), 0);
        TestSupport::writeFile(partial, "half");
        file = intent.path();
    }
    ASSERT_TRUE(QFile::exists(file));

    const QString told = recoverAtStart();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(dir + "/.f001 copy.txt.part-1f2e"));
    EXPECT_TRUE(QFile::exists(dir + "/f001.txt"));
    EXPECT_TRUE(told.contains(QStringLiteral("“f000.txt”→")) && told.contains(QStringLiteral("移到废纸篓")))
        << told.toStdString();
    const QList<QStringList> lines = TestSupport::undoLogLines().mid(logBefore);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().at(1), dir + "/f000.txt");
    EXPECT_TRUE(Trash::isInsideTrash(lines.first().at(2)));
    EXPECT_EQ(Trash::originalPath(lines.first().at(2)), dir + "/f000.txt");
}

// A copy killed part-way leaves its hidden partial file, which the next start removes.
TEST_F(LeftChanges_, APartialCopyOfAKilledProcessGoesAtTheNextStart)
{
    const QString from = TestSupport::makeFolder(QStringLiteral("From"));
    const QString to = TestSupport::makeFolder(QStringLiteral("To"));
    TestSupport::writeFile(from + "/big.bin", QByteArray(8 << 20, 'b'));
    const pid_t child = ::fork();
    if (child == 0) {
        ChangeIntent intent(QStringLiteral("粘贴"), OpKind::Move);
        const ChangeIntent::Scope writing(&intent);
        int checks = 0;
        try {
            FileOps::copy({from + "/big.bin"}, to, [&checks] {
                if (++checks == 3) // some chunks written
                    ::raise(SIGKILL);
                return false;
            });
        } catch (...) {
        }
        ::_exit(3);
    }
    const int status = endOf(child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(namesIn(to).filter(QStringLiteral(".part-")).size(), 1) << namesIn(to).join(u' ').toStdString();

    EXPECT_TRUE(recoverAtStart().isEmpty());
    EXPECT_TRUE(namesIn(to).isEmpty()) << namesIn(to).join(u' ').toStdString();
    EXPECT_TRUE(ChangeIntent::leftFiles().isEmpty());
    EXPECT_TRUE(QFile::exists(from + "/big.bin"));
}

// A step whose record was written keeps no intent; one left by a step whose record made it
// into the journal is only removed, never recorded twice.
TEST_F(LeftChanges_, ARecordedStepLeavesNoIntentAndIsNotRecordedAgain)
{
    const QString root = TestSupport::makeFolder(QStringLiteral("Recorded"));
    makeFiles(root, 1);
    WorkspaceRegistry::shared().add(root);
    BrowserState browser;
    browser.activePane()->go(root, true);
    settle();
    browser.editing().rename(root + "/f000.txt", QStringLiteral("g.txt"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(root + "/g.txt"); }));
    UndoRecorder::shared().flush();
    EXPECT_TRUE(waitUntil([] { return ChangeIntent::leftFiles().isEmpty(); }));
    const qsizetype records = MarovelCore::history().size();

    // The same step again by hand, its intent kept as if the process died before removing it.
    std::optional<ChangeIntent> step(std::in_place, QStringLiteral("重命名"), OpKind::Rename);
    ChangeIntent &intent = *step;
    ASSERT_EQ(intent.willMove(root + "/g.txt", root + "/h.txt"), 0);
    ASSERT_EQ(::rename(qPrintable(root + "/g.txt"), qPrintable(root + "/h.txt")), 0);
    // Its record went into the journal under the intent's id, as record() writes it.
    const std::optional<Transaction> written =
        UndoRecorder::transactionFor(OpKind::Rename, {{root + "/g.txt", root + "/h.txt"}}, intent.id());
    ASSERT_TRUE(written);
    MarovelCore::record(*written);
    const QString file = intent.path();
    step.reset();

    EXPECT_TRUE(recoverAtStart().isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(MarovelCore::history().size(), records + 1);
}

// When the intent cannot be written, nothing is renamed and the status line says why.
TEST_F(LeftChanges_, ARenameWhoseIntentCannotBeWrittenIsNotMade)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("Sealed"));
    makeFiles(dir, 1);
    MarovelPaths::prepare();
    const QString data = QFileInfo(MarovelPaths::journal()).path();
    if (!setImmutable(data, true))
        GTEST_SKIP() << "the file system cannot make a folder immutable here";
    BrowserState browser;
    browser.activePane()->go(dir, true);
    settle();
    browser.editing().rename(dir + "/f000.txt", QStringLiteral("g.txt"));
    const bool told = waitUntil([&] { return browser.status().contains(QStringLiteral("未能先记下将要做的更改")); });
    setImmutable(data, false);
    EXPECT_TRUE(told) << browser.status().toStdString();
    EXPECT_TRUE(QFile::exists(dir + "/f000.txt"));
    EXPECT_FALSE(QFile::exists(dir + "/g.txt"));
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());
}

} // namespace
