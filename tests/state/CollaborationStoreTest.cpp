/*
 * Tests CollaborationStore against real files: workspaces come from the shared WorkspaceRegistry,
 * and transactions come from records appended to the journal through MarovelCore::record. The
 * store starts a reload when it is built and on each refresh(), and it reports the reload through
 * isBusy(), so every check first waits in settle(). The fixture's helpers turn the store's lists
 * into plan identifiers and workspace ids, so whole orders can be compared at once. The fixture
 * holds the interface language at zh-Hans for each test, so the picker's texts and the
 * duplicate-workspace message can be matched exactly.
 */
#include "CollaborationStore.h"

#include "CoreError.h"
#include "Localization.h"
#include "MarovelCore.h"
#include "MarovelPaths.h"
#include "ScopedLanguage.h"
#include "StateTestSupport.h"
#include "TestSupport.h"
#include "TextUtil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class Collaboration : public testing::Test
{
protected:
    ScopedLanguage uiLanguage{QStringLiteral("zh-Hans")};

    static void settle(const CollaborationStore &store)
    {
        // ASSERT_TRUE inside a void helper returns only from the helper, so a timeout is reported
        // here and the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    }

    // Journals `count` records whose plan identifiers are "plan-1" ... "plan-<count>".
    static void journal(int first, int last, const QString &status = "applied")
    {
        // Each record's time is one second later for each step of i, so a higher plan number is
        // always the newer record; the newest-first orders checked below rely on this.
        for (int i = first; i <= last; ++i)
            MarovelCore::record({TextUtil::newUuidText(), QStringLiteral("plan-%1").arg(i), "docs", status,
                                 QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC), {}});
    }

    static QStringList plans(const CollaborationStore &store)
    {
        QStringList list;
        for (const Transaction &t : store.transactions())
            list << t.planID;
        return list;
    }

    static QStringList ids(const CollaborationStore &store)
    {
        QStringList list;
        for (const Workspace &w : store.workspaces())
            list << w.id;
        return list;
    }
};

TEST_F(Collaboration, ShowsTheWorkspacesAndThe30NewestRecordsNewestFirst)
{
    WorkspaceRegistry::shared().add(TestSupport::makeFolder("Docs"));
    WorkspaceRegistry::shared().add(TestSupport::makeFolder("Bills"));
    journal(1, 45);

    CollaborationStore store; // reloads at once
    settle(store);
    // The ids come out in the order the folders were added to the registry.
    EXPECT_EQ(ids(store), (QStringList{"docs", "bills"}));
    QStringList expected;
    // Of 45 records only 30 are shown, newest first: plan-45 down to plan-16, since 45 − 30 + 1 =
    // 16.
    for (int i = 45; i >= 16; --i)
        expected << QStringLiteral("plan-%1").arg(i);
    EXPECT_EQ(plans(store), expected);
    EXPECT_EQ(store.lastError(), "");
}

TEST_F(Collaboration, NothingOnDiskIsNoError)
{
    CollaborationStore store;
    settle(store);
    EXPECT_TRUE(store.workspaces().isEmpty());
    EXPECT_TRUE(store.transactions().isEmpty());
    EXPECT_EQ(store.lastError(), "");

    // A journal file that exists but holds no bytes is read as no records, not as a failure.
    TestSupport::writeFile(MarovelPaths::journal(), ""); // an empty journal
    store.refresh();
    settle(store);
    EXPECT_TRUE(store.transactions().isEmpty());
    EXPECT_EQ(store.lastError(), "");
}

TEST_F(Collaboration, AFailedReadKeepsWhatCouldNotBeReadUntilASuccessClearsTheError)
{
    WorkspaceRegistry::shared().add(TestSupport::makeFolder("Docs"));
    journal(1, 3);
    CollaborationStore store;
    settle(store);
    ASSERT_EQ(store.workspaces().size(), 1);
    QSignalSpy workspacesChanged(&store, &CollaborationStore::workspacesChanged);
    QSignalSpy errorChanged(&store, &CollaborationStore::lastErrorChanged);

    // A registry that does not decode: neither list changes.
    const QByteArray registry = TestSupport::readFile(MarovelPaths::roots());
    TestSupport::writeFile(MarovelPaths::roots(), "{not json");
    QString expected;
    // The expected text is the registry's own error for the same bytes, so the test does not
    // depend on its wording.
    try {
        WorkspaceRegistry::shared().list();
    } catch (const MarovelError &e) {
        expected = e.description();
    }
    ASSERT_FALSE(expected.isEmpty());
    // Writing plan-4 before the failing refresh shows that a registry failure also keeps the old
    // records, not just the old workspaces.
    journal(4, 4);
    store.refresh();
    settle(store);
    EXPECT_EQ(store.lastError(), expected);
    EXPECT_EQ(ids(store), QStringList{"docs"});
    EXPECT_EQ(plans(store), (QStringList{"plan-3", "plan-2", "plan-1"}));

    // A good registry but a journal that cannot be read (a folder stands at its path): the
    // workspaces update, the records stay.
    TestSupport::writeFile(MarovelPaths::roots(), registry);
    WorkspaceRegistry::shared().add(TestSupport::makeFolder("Bills"));
    const QByteArray lines = TestSupport::readFile(MarovelPaths::journal());
    ASSERT_TRUE(QFile::remove(MarovelPaths::journal()));
    // With a directory at the journal's path, the journal can no longer be read as a file.
    ASSERT_TRUE(QDir().mkpath(MarovelPaths::journal()));
    store.refresh();
    settle(store);
    EXPECT_EQ(ids(store), (QStringList{"docs", "bills"}));
    EXPECT_EQ(plans(store), (QStringList{"plan-3", "plan-2", "plan-1"}));
    // This is the journal's error now, not the registry's one from before.
    EXPECT_NE(store.lastError(), expected);
    EXPECT_FALSE(store.lastError().isEmpty());

    // All good again: the error goes.
    ASSERT_TRUE(QDir(MarovelPaths::journal()).removeRecursively());
    TestSupport::writeFile(MarovelPaths::journal(), lines);
    store.refresh();
    settle(store);
    EXPECT_EQ(store.lastError(), "");
    EXPECT_EQ(plans(store).first(), "plan-4");
    // Only the refresh that added Bills changed the workspaces. The error changed three times: to
    // the registry's error, to the journal's error, and back to empty.
    EXPECT_EQ(workspacesChanged.count(), 1);
    EXPECT_EQ(errorChanged.count(), 3);
}

// A record cut short by a crash hides nothing else: the page shows every other record and
// how many were lost.
TEST_F(Collaboration, RecordsCutShortAreCountedNotFatal)
{
    journal(1, 3);
    // An unfinished line between the third and fourth records, as a crash while writing would
    // leave.
    TestSupport::appendFile(MarovelPaths::journal(), "{\"createdAt\":\"2026-01-");
    journal(4, 5);
    CollaborationStore store;
    // The spy is attached before settle() so that it catches the count set by the reload the
    // constructor started.
    QSignalSpy torn(&store, &CollaborationStore::unreadableRecordsChanged);
    settle(store);
    EXPECT_EQ(plans(store), (QStringList{"plan-5", "plan-4", "plan-3", "plan-2", "plan-1"}));
    EXPECT_EQ(store.unreadableRecords(), 1);
    EXPECT_EQ(store.lastError(), "");
    EXPECT_EQ(torn.count(), 1);

    store.refresh(); // the same count again: no signal
    settle(store);
    EXPECT_EQ(torn.count(), 1);

    // Emptying the journal brings the count from 1 to 0, which is a change and so a second signal.
    TestSupport::writeFile(MarovelPaths::journal(), "");
    store.refresh();
    settle(store);
    EXPECT_EQ(store.unreadableRecords(), 0);
    EXPECT_EQ(torn.count(), 2);
}

TEST_F(Collaboration, SignalsWorkspacesOnlyWhenTheyChangeAndRecordsOnEveryReload)
{
    WorkspaceRegistry::shared().add(TestSupport::makeFolder("Docs"));
    CollaborationStore store;
    settle(store);
    QSignalSpy workspacesChanged(&store, &CollaborationStore::workspacesChanged);
    QSignalSpy transactionsChanged(&store, &CollaborationStore::transactionsChanged);
    // A reload with nothing new still signals the records once, but not the unchanged workspaces.
    store.refresh();
    settle(store);
    EXPECT_EQ(workspacesChanged.count(), 0);
    EXPECT_EQ(transactionsChanged.count(), 1);

    // Reloads asked for in a row all run, the last one after the last change.
    for (int i = 1; i <= 5; ++i) {
        journal(i, i);
        store.refresh();
    }
    settle(store);
    EXPECT_EQ(plans(store).first(), "plan-5");
    EXPECT_EQ(plans(store).size(), 5);
}

TEST_F(Collaboration, ThePickerAuthorisesAFolder)
{
    const QString folder = TestSupport::makeFolder("Docs");
    CollaborationStore store;
    settle(store);

    // No picker, or a cancelled one: nothing changes, not even the error.
    store.setLastError("earlier");
    // No picker has been set yet, so this call does nothing.
    store.addFromPicker();
    QStringList asked;
    store.setFolderPicker([&](const QString &title, const QString &message) -> std::optional<QString> {
        asked << title << message;
        return std::nullopt;
    });
    store.addFromPicker();
    settle(store);
    EXPECT_EQ(asked, (QStringList{"授权工作区", "Marovel 和终端工具只会在你授权的工作区内读取、检索或生成操作计划。"}));
    EXPECT_EQ(store.lastError(), "earlier");
    EXPECT_TRUE(store.workspaces().isEmpty());

    // A new folder (through a link): authorised, reloaded, error cleared.
    const QString link = TestSupport::root() + "/link";
    // The picker returns the link. The store is expected to keep the folder the link resolves to.
    ASSERT_EQ(::symlink(QFile::encodeName(folder).constData(), QFile::encodeName(link).constData()), 0);
    store.setFolderPicker([&](const QString &, const QString &) { return std::optional<QString>(link); });
    store.addFromPicker();
    settle(store);
    ASSERT_EQ(store.workspaces().size(), 1);
    EXPECT_EQ(store.workspaces()[0].path, folder);
    EXPECT_EQ(store.lastError(), "");

    // The same folder again: the lists stay and the error names its resolved path.
    store.addFromPicker();
    settle(store);
    // The message carries the resolved folder, not the link the picker returned.
    EXPECT_EQ(store.lastError(), L("工作区已存在：%@", folder));
    EXPECT_EQ(store.workspaces().size(), 1);
}

} // namespace
