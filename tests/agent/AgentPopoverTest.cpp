// The agent's popover, offscreen, over an agent with a stand-in detection.
#include "AgentTestSupport.h"
#include "Defaults.h"
#include "FileOps.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "SystemError.h"
#include "TestSupport.h"
#include "WatchAgent.h"
#include "agent/AgentPopover.h"
#include "kit/Widgets.h"
#include "kit/WrappingText.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace AgentTest;

namespace {

// Shows AgentPopover over a WatchAgent whose analysis proposes "Named <base>" for every file. The
// tests check which of the disabled, idle and list pages shows for each agentEnabled setting and
// pending count, that storing the setting comes before the agent starts or stops, and which folder
// names are shown. They also cover accepting one or all rows, showing a failure and retrying,
// plain-text display with middle elision, and scrolling. The fixture removes the setting and
// watches a new Inbox folder. propose adds files one at a time so the order of pending is fixed,
// and rows returns the visible proposal rows from top to bottom.
const QString enabledKey = QStringLiteral("agentEnabled");

class Popover : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        // Removing the key makes each test start from the setting's default rather than a value
        // stored by an earlier test.
        Defaults::shared().remove(enabledKey);
        m_folder = TestSupport::makeFolder("Inbox");
        watchOnly({m_folder});
    }

    // An agent proposing "<name>.txt" → "<base>.txt" for every file it is shown.
    std::unique_ptr<WatchAgent> makeAgent(WatchAgent::Mover mover = {})
    {
        // The proposal ignores the file's contents: "Named " plus the base name, with the agent
        // keeping the extension, so c.txt becomes "Named c.txt".
        WatchAgent::Options options = fastOptions(m_log, [](const QString &path, const QString &) {
            return goodMatch(QStringLiteral("Named ") + QFileInfo(path).completeBaseName());
        });
        options.mover = std::move(mover);
        auto agent = std::make_unique<WatchAgent>(options);
        // Made before start so a watching signal sent during start is not missed.
        QSignalSpy watching(agent.get(), &WatchAgent::watching);
        agent->start();
        EXPECT_TRUE(watching.wait(5000));
        return agent;
    }

    // Makes the files arrive one after another, so the newest is the last one named.
    void propose(WatchAgent &agent, const QStringList &names)
    {
        for (const QString &name : names) {
            // Waiting for the count to grow after each write fixes the arrival order, which the
            // rows later show newest first.
            const qsizetype before = agent.pending().size();
            TestSupport::writeFile(m_folder + "/" + name, "x");
            ASSERT_TRUE(waitUntil([&] { return agent.pending().size() == before + 1; }));
        }
    }

    static QList<QWidget *> rows(AgentPopover &popover)
    {
        QList<QWidget *> shown;
        // Only rows visible within the popover are kept, then sorted by y to match their on-screen
        // order.
        for (QWidget *row : popover.findChildren<QWidget *>("proposalRow")) {
            if (row->isVisibleTo(&popover))
                shown << row;
        }
        std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return shown;
    }

    static QString newNameOf(QWidget *row)
    {
        // The new name is a Kit::WrappingText, not a QLabel, so it is read through that type.
        return row->findChild<Kit::WrappingText *>("newName")->text();
    }

    QString m_folder;
    std::shared_ptr<AnalysisLog> m_log = std::make_shared<AnalysisLog>();
};

TEST_F(Popover, ShowsTheBranchOfTheSettingAndTheProposals)
{
    auto agent = makeAgent();
    AgentPopover popover(*agent);
    popover.show();
    const struct
    {
        const char *what;
        bool enabled;
        int proposals;
        AgentPopover::Branch branch;
    } cases[] = {
        {"off, nothing pending", false, 0, AgentPopover::Branch::disabled},
        {"on, nothing pending", true, 0, AgentPopover::Branch::idle},
        {"on with a proposal", true, 1, AgentPopover::Branch::list},
        {"off with a proposal still pending", false, 1, AgentPopover::Branch::disabled},
    };
    for (const auto &c : cases) {
        Defaults::shared().setValue(enabledKey, c.enabled); // as the settings page would
        // Proposals are only ever added here, so in the last row one is still pending while the
        // setting is off, and the disabled page still wins.
        if (agent->pending().size() < c.proposals)
            propose(*agent, {"a.txt"});
        ASSERT_TRUE(waitUntil([&] { return popover.branch() == c.branch; })) << c.what;
        EXPECT_EQ(popover.findChild<QWidget *>("disabledPage")->isVisible(),
                  c.branch == AgentPopover::Branch::disabled) << c.what;
        EXPECT_EQ(popover.findChild<QWidget *>("idlePage")->isVisible(),
                  c.branch == AgentPopover::Branch::idle) << c.what;
        EXPECT_EQ(popover.findChild<QWidget *>("listPage")->isVisible(),
                  c.branch == AgentPopover::Branch::list) << c.what;
        EXPECT_EQ(popover.findChild<QCheckBox *>("agentSwitch")->isChecked(), c.enabled) << c.what;
    }
    // The width stays fixed and the height stays under the cap after all four states.
    EXPECT_EQ(popover.width(), AgentPopover::fixedWidth);
    EXPECT_LE(popover.height(), AgentPopover::maxHeight);
}

TEST_F(Popover, TheSwitchStoresTheSettingBeforeTheAgentMoves)
{
    auto agent = makeAgent();
    // The agent is stopped first, so the first click turns it from off to on.
    agent->stop();
    AgentPopover popover(*agent);
    popover.show();
    QStringList order;
    // Both connections append to one list. Since the expectations follow the clicks with no
    // waiting, the list shows the setting stored and the agent started or stopped within the
    // click, in that order.
    QObject::connect(&Defaults::shared(), &Defaults::changed, &popover, [&](const QString &key) {
        if (key == enabledKey)
            order << key + "=" + (Defaults::shared().boolValue(key) ? "true" : "false");
    });
    QObject::connect(agent.get(), &WatchAgent::runningChanged, &popover,
                     [&](bool running) { order << (running ? "started" : "stopped"); });

    auto *toggle = popover.findChild<QCheckBox *>("agentSwitch");
    toggle->click();
    EXPECT_EQ(order, (QStringList{"agentEnabled=true", "started"}));
    ASSERT_TRUE(waitUntil([&] { return popover.branch() == AgentPopover::Branch::idle; }));
    toggle->click();
    EXPECT_EQ(order, (QStringList{"agentEnabled=true", "started", "agentEnabled=false", "stopped"}));
    ASSERT_TRUE(waitUntil([&] { return popover.branch() == AgentPopover::Branch::disabled; }));

    // The enable button of the disabled state does the same.
    order.clear();
    popover.findChild<QPushButton *>("enableButton")->click();
    EXPECT_EQ(order, (QStringList{"agentEnabled=true", "started"}));
    ASSERT_TRUE(waitUntil([&] { return popover.branch() == AgentPopover::Branch::idle; }));
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(Popover, TheIdleStateNamesTheFoldersReallyWatched)
{
    const QString scans = TestSupport::makeFolder("Scans");
    watchOnly({m_folder, scans});
    auto agent = makeAgent();
    Defaults::shared().setValue(enabledKey, true);
    AgentPopover popover(*agent);
    popover.show();
    ASSERT_TRUE(waitUntil([&] { return popover.branch() == AgentPopover::Branch::idle; }));
    // The watched folders show by name, joined with " · " in the order given to watchOnly.
    EXPECT_EQ(popover.findChild<QLabel *>("watchingLabel")->text(), "正盯着 Inbox · Scans");
    // Removing a folder while the popover is open updates the label in place.
    agent->removeWatchedFolder(scans);
    ASSERT_TRUE(waitUntil([&] { return popover.findChild<QLabel *>("watchingLabel")->text() == "正盯着 Inbox"; }));
}

// Off, the popover says which folders switching on would watch, by the names they have
// here, and its switch says what it does.
TEST_F(Popover, TheDisabledStateNamesTheFoldersItWouldWatch)
{
    const QString scans = TestSupport::makeFolder("扫描件");
    watchOnly({m_folder, scans});
    auto agent = makeAgent();
    Defaults::shared().setValue(enabledKey, false);
    AgentPopover popover(*agent);
    popover.show();
    ASSERT_TRUE(waitUntil([&] { return popover.branch() == AgentPopover::Branch::disabled; }));
    const QString text = popover.findChild<QLabel *>("disabledText")->text();
    // Here the folder names are joined with "、".
    EXPECT_TRUE(text.contains("Inbox、扫描件")) << text.toStdString();
    EXPECT_EQ(popover.findChild<QCheckBox *>("agentSwitch")->text(), "开启");
}

TEST_F(Popover, AcceptAllTakesTheListInOrderAndEndsIdle)
{
    QStringList moved;
    // The mover notes each file name before moving it normally, so moved shows the order in which
    // accept all works.
    auto agent = makeAgent([&moved](const QString &path, const QString &name) {
        moved << QFileInfo(path).fileName();
        return FileOps::moveTo(path, QFileInfo(path).path(), name, NameClash::NextFree);
    });
    Defaults::shared().setValue(enabledKey, true);
    propose(*agent, {"a.txt", "b.txt", "c.txt"});
    AgentPopover popover(*agent);
    popover.show();
    ASSERT_TRUE(waitUntil([&] { return rows(popover).size() == 3; }));
    EXPECT_EQ(popover.findChild<QLabel *>("pendingCount")->text(), "3 个待确认");
    EXPECT_EQ(newNameOf(rows(popover).first()), "Named c.txt"); // newest first

    popover.findChild<QPushButton *>("acceptAllButton")->click();
    ASSERT_TRUE(waitUntil([&] { return popover.branch() == AgentPopover::Branch::idle; }));
    // Accept all goes top to bottom: newest first, so c, b, a.
    EXPECT_EQ(moved, (QStringList{"c.txt", "b.txt", "a.txt"}));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/Named a.txt"));
}

TEST_F(Popover, AFailedAcceptShowsItsErrorAndOffersARetry)
{
    bool fail = true;
    // Only b.txt fails, and only while fail is true. Its message holds markup so the test can see
    // it is never rendered.
    auto agent = makeAgent([&fail](const QString &path, const QString &name) {
        if (fail && QFileInfo(path).fileName() == "b.txt")
            throw FileOpsError(QStringLiteral("<b>denied</b> on a read-only disk"), EACCES);
        return FileOps::moveTo(path, QFileInfo(path).path(), name, NameClash::NextFree);
    });
    Defaults::shared().setValue(enabledKey, true);
    propose(*agent, {"a.txt", "b.txt"});
    AgentPopover popover(*agent);
    popover.show();
    ASSERT_TRUE(waitUntil([&] { return rows(popover).size() == 2; }));

    QWidget *failing = rows(popover).first(); // b.txt, the newest
    failing->findChild<QPushButton *>("acceptButton")->click();
    ASSERT_TRUE(waitUntil([&] { return failing->findChild<QLabel *>("rowError")->isVisible(); }));
    auto *error = failing->findChild<QLabel *>("rowError");
    // The cause in the interface language; the system's text, never as markup, is the
    // detail of the tooltip.
    EXPECT_EQ(error->text(), L("移动失败：%@", SystemError::fromErrno(EACCES).advice()));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_TRUE(error->toolTip().endsWith("\n<b>denied</b> on a read-only disk")) << error->toolTip().toStdString();
    // After the failure, that row's accept button turns into a retry and its dismiss button shows,
    // while the other row keeps its plain accept and no error.
    EXPECT_EQ(failing->findChild<QPushButton *>("acceptButton")->text(), "重试");
    EXPECT_TRUE(failing->findChild<QPushButton *>("dismissButton")->isVisible());
    QWidget *other = rows(popover).last();
    EXPECT_FALSE(other->findChild<QLabel *>("rowError")->isVisible());
    EXPECT_EQ(other->findChild<QPushButton *>("acceptButton")->text(), "采用");

    fail = false;
    failing->findChild<QPushButton *>("acceptButton")->click(); // the retry
    // The retry succeeds and its row goes away. Dismissing the remaining row then leaves the list
    // empty and the popover idle.
    ASSERT_TRUE(waitUntil([&] { return rows(popover).size() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/Named b.txt"));
    rows(popover).first()->findChild<QPushButton *>("dismissButton")->click();
    ASSERT_TRUE(waitUntil([&] { return popover.branch() == AgentPopover::Branch::idle; }));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/a.txt")); // dismissed, not renamed
}

TEST_F(Popover, DataIsShownAsPlainTextAndLongNamesAreCutInTheMiddle)
{
    auto agent = makeAgent();
    Defaults::shared().setValue(enabledKey, true);
    // The name holds markup and 60 wide characters, enough to need eliding at the fixed width.
    const QString name = QStringLiteral("<b>x<b> ") + QString(60, u'长') + QStringLiteral(" end.pdf");
    propose(*agent, {name});
    AgentPopover popover(*agent);
    popover.show();
    ASSERT_TRUE(waitUntil([&] { return rows(popover).size() == 1; }));
    QWidget *row = rows(popover).first();
    auto *oldName = row->findChild<Kit::ElidingLabel *>("oldName");
    // text() keeps the whole name; the shortening only happens when the label is drawn.
    EXPECT_EQ(oldName->text(), name);
    EXPECT_TRUE(waitUntil([&] { return oldName->isElided(); })); // once the row is laid out
    EXPECT_TRUE(oldName->font().strikeOut());
    // Every label in the popover, not just the ones in this row, must use plain text.
    for (QLabel *label : popover.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(Popover, ManyProposalsScrollBelowAHeaderThatStays)
{
    auto agent = makeAgent();
    Defaults::shared().setValue(enabledKey, true);
    QStringList names;
    for (int i = 0; i < 8; ++i)
        names << QStringLiteral("f%1.txt").arg(i);
    propose(*agent, names);
    AgentPopover popover(*agent);
    popover.makeWindow();
    popover.show();
    ASSERT_TRUE(waitUntil([&] { return rows(popover).size() == 8; }));
    auto *list = popover.findChild<QScrollArea *>("proposalList");
    EXPECT_LE(list->height(), AgentPopover::maxListHeight);
    // The list's contents are taller than its viewport, so the list scrolls. Its height stays
    // under maxListHeight, and the accept-all button stays visible.
    EXPECT_GT(list->widget()->height(), list->viewport()->height());
    EXPECT_LE(popover.height(), AgentPopover::maxHeight);
    EXPECT_TRUE(popover.findChild<QPushButton *>("acceptAllButton")->isVisible());
}

} // namespace
