// The tray item behind a stand-in tray, the desktop without a tray, and where the popover
// opens.
#include "AgentTestSupport.h"
#include "Defaults.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"
#include "WatchAgent.h"
#include "agent/AgentPopover.h"
#include "agent/AgentTray.h"
#include "agent/PopoverPlacement.h"

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace AgentTest;

namespace {

// Records what the tray item would show.
class FakeTray : public TrayIcon
{
public:
    void setIcon(const QIcon &icon) override { this->icon = icon; }
    void setToolTip(const QString &text) override { toolTip = text; }
    void setContextMenu(QMenu *menu) override { this->menu = menu; }
    void show() override { shown = true; }
    QRect geometry() const override { return rect; }

    // These fields are public so each test can read what AgentTray set on the item; `rect` starts
    // as an empty QRect and is filled in by a test when the popover needs an icon to open at.
    QIcon icon;
    QString toolTip;
    QMenu *menu = nullptr;
    bool shown = false;
    QRect rect;
};

// The UI language is zh-Hans, so tooltips and menu texts are compared against the Chinese strings.
// One folder is watched, and the analysis yields a good match for any file, so every file written
// there becomes a proposal.
class Tray : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        m_folder = TestSupport::makeFolder("Inbox");
        watchOnly({m_folder});
        // The file's content is ignored: writing "a.txt" proposes "Named a", even though the file
        // holds only "x".
        WatchAgent::Options options = fastOptions(m_log, [](const QString &path, const QString &) {
            return goodMatch(QStringLiteral("Named ") + QFileInfo(path).completeBaseName());
        });
        m_agent = std::make_unique<WatchAgent>(options);
        // As the application wires it: the agent reports through the shared slot.
        m_agent->setHooks({{}, [this](int count) {
                               if (m_badgeUpdater)
                                   m_badgeUpdater(count);
                           }});
    }

    // Ownership of each icon goes to the caller through the unique_ptr. `m_made` keeps only raw
    // pointers, and its size is the number of items the tray asked for.
    AgentTray::IconMaker fakeMaker()
    {
        return [this]() -> std::unique_ptr<TrayIcon> {
            auto icon = std::make_unique<FakeTray>();
            m_made << icon.get();
            return icon;
        };
    }

    // The spy is made before `start` so the `watching` signal cannot be missed. Pending must equal
    // `names.size()`, so the names must be distinct and nothing else should already be pending.
    void propose(const QStringList &names)
    {
        QSignalSpy watching(m_agent.get(), &WatchAgent::watching);
        m_agent->start();
        ASSERT_TRUE(watching.wait(5000));
        for (const QString &name : names)
            TestSupport::writeFile(m_folder + "/" + name, "x");
        ASSERT_TRUE(waitUntil([&] { return m_agent->pending().size() == names.size(); }));
    }

    QString m_folder;
    std::shared_ptr<AnalysisLog> m_log = std::make_shared<AnalysisLog>();
    std::unique_ptr<WatchAgent> m_agent;
    AgentTray::BadgeUpdater m_badgeUpdater;
    QList<FakeTray *> m_made;
};

// The leading space separates the count from the symbol; zero and negative counts give no text.
TEST(TrayBadge, TextAfterTheSymbol)
{
    EXPECT_EQ(badgeText(3), " 3");
    EXPECT_EQ(badgeText(12), " 12");
    EXPECT_EQ(badgeText(0), "");
    EXPECT_EQ(badgeText(-1), "");
}

// Pixels of an icon drawn at `side` that are not transparent, outside `outside`.
int inkPixels(const QIcon &icon, int side, const QRect &outside = {})
{
    // Converting to ARGB32 makes `qAlpha` read real alpha whatever format the pixmap came in.
    const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    int ink = 0;
    // A pixel counts as ink when its alpha is above 128. The default empty QRect contains no
    // point, so without `outside` the whole image is counted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y)) > 128 && !outside.contains(x, y);
    return ink;
}

TEST(TrayBadge, FitsInsideTheIconAtEverySizeAndLeavesTheWandVisible)
{
    for (const int side : {16, 22, 32, 48}) {
        // A count of 0 draws the bare wand; its ink is the baseline the badged icons are measured
        // against.
        const int wand = inkPixels(badgedIcon(0), side);
        ASSERT_GT(wand, 0) << side;
        for (const int count : {1, 7, 42, 120, 100000}) {
            const TrayBadge badge = trayBadge(side, count);
            const std::string where = std::to_string(side) + " px, " + std::to_string(count);
            ASSERT_FALSE(badge.rect.isEmpty()) << where;
            EXPECT_TRUE(QRect(0, 0, side, side).contains(badge.rect)) << where;
            // The badge may take at most three quarters of the side, e.g. 24 px of a 32 px icon.
            EXPECT_LE(badge.rect.width(), side * 3 / 4) << where;
            if (!badge.text.isEmpty()) {
                EXPECT_GE(badge.font.pixelSize(), 8) << where;
                EXPECT_LE(QFontMetrics(badge.font).horizontalAdvance(badge.text), badge.rect.width()) << where;
            }
            // The badge is drawn where it says, and most of the wand is still there.
            const QImage image = badgedIcon(count).pixmap(side, side).toImage();
            // An opaque pixel at the badge's centre shows the badge was painted where `trayBadge`
            // says.
            EXPECT_GT(qAlpha(image.pixel(badge.rect.center())), 200) << where;
            // The badge rectangle grown by 2 px on each side also masks its anti-aliased edge. For
            // example, if the wand has 300 ink pixels, at least 100 must remain outside that area.
            EXPECT_GE(inkPixels(badgedIcon(count), side, badge.rect.adjusted(-2, -2, 2, 2)), wand / 3) << where;
        }
    }
    // A dot at 16 px; a count where it is readable.
    EXPECT_TRUE(trayBadge(16, 3).text.isEmpty());
    EXPECT_EQ(trayBadge(22, 3).text, "3");
    EXPECT_EQ(trayBadge(32, 42).text, "42");
    EXPECT_EQ(trayBadge(48, 120).text, "99+");
    // Never "9+" for a three-digit count: a dot where "99+" has no room.
    for (const int side : {22, 32})
        EXPECT_NE(trayBadge(side, 120).text, "9+") << side;
    // A zero count has no badge at all, not even a dot.
    EXPECT_TRUE(trayBadge(48, 0).rect.isEmpty());
}

TEST_F(Tray, SetupMakesOneItemThatFollowsTheCount)
{
    AgentTray tray(*m_agent, m_badgeUpdater, fakeMaker());
    tray.setup();
    // A second `setup` must not make a second item; `m_made` still holding one entry proves it.
    tray.setup(); // idempotent
    ASSERT_EQ(m_made.size(), 1);
    FakeTray *item = m_made.first();
    EXPECT_TRUE(item->shown);
    EXPECT_EQ(item->menu, tray.menu());
    EXPECT_FALSE(item->icon.isNull());
    EXPECT_EQ(item->toolTip, "后台盯梢");
    ASSERT_TRUE(bool(m_badgeUpdater));

    propose({"a.txt", "b.txt"});
    // The tooltip changes only through the agent's hook, which reaches the tray through
    // `m_badgeUpdater`.
    EXPECT_EQ(item->toolTip, trayToolTip(2));
    EXPECT_EQ(trayToolTip(2), "后台盯梢 · 2 个待确认");
}

TEST_F(Tray, RemovedAndSetUpAgainTheItemShowsTheCurrentCount)
{
    AgentTray tray(*m_agent, m_badgeUpdater, fakeMaker());
    tray.setup();
    // Giving the item a rectangle lets the popover open at the icon rather than falling back to
    // the cursor.
    m_made.first()->rect = QRect(100, 0, 24, 24);
    tray.togglePopover();
    ASSERT_TRUE(tray.popover()->isVisible());

    tray.remove();
    EXPECT_FALSE(tray.hasItem());
    EXPECT_FALSE(bool(m_badgeUpdater));
    EXPECT_FALSE(tray.popover()->isVisible());
    propose({"a.txt", "b.txt", "c.txt"}); // counted while there is no item: nothing breaks

    tray.setup();
    ASSERT_EQ(m_made.size(), 2);
    // The new item shows 3 even though the counts were reported while there was no updater, so
    // `setup` takes the count from the agent itself.
    EXPECT_EQ(m_made.last()->toolTip, trayToolTip(3));
    EXPECT_TRUE(bool(m_badgeUpdater));
}

TEST_F(Tray, ClicksAndTheMenuToggleThePopover)
{
    AgentTray tray(*m_agent, m_badgeUpdater, fakeMaker());
    QSignalSpy newWindow(&tray, &AgentTray::newWindowRequested);
    QSignalSpy quit(&tray, &AgentTray::quitRequested);
    QSignalSpy settings(&tray, &AgentTray::settingsRequested);
    tray.setup();
    FakeTray *item = m_made.first();
    item->rect = QRect(100, 0, 24, 24);

    // The fake item's `clicked` signal stands in for a click on a real tray icon.
    emit item->clicked();
    AgentPopover *popover = tray.popover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::FramelessWindowHint));
    emit item->clicked();
    EXPECT_FALSE(popover->isVisible());

    QStringList texts;
    for (QAction *action : tray.menu()->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    // Separators are skipped, so only the four labelled entries are compared, in menu order.
    EXPECT_EQ(texts, (QStringList{"后台盯梢", "新建窗口", "设置…", "退出"}));
    QTest::qWait(300); // past the guard against the click that closed the popup
    // The actions are looked up by object name, so changing their texts does not break these
    // lookups.
    tray.menu()->findChild<QAction *>("agentMenuToggle")->trigger();
    EXPECT_TRUE(popover->isVisible());
    tray.menu()->findChild<QAction *>("agentMenuNewWindow")->trigger();
    tray.menu()->findChild<QAction *>("agentMenuSettings")->trigger();
    tray.menu()->findChild<QAction *>("agentMenuQuit")->trigger();
    EXPECT_EQ(newWindow.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(Tray, WithoutASystemTrayTheWindowMenuOpensThePopover)
{
    // The offscreen platform has no system tray, as stock desktops without an extension.
    AgentTray tray(*m_agent, m_badgeUpdater);
    tray.setup();
    EXPECT_FALSE(tray.hasItem());
    EXPECT_TRUE(tray.trayMissing());
    EXPECT_FALSE(bool(m_badgeUpdater));

    QWidget window;
    window.resize(800, 600);
    window.show();
    // With no tray item, the popover is placed relative to the given window instead.
    tray.togglePopoverAt(&window);
    EXPECT_TRUE(tray.popover()->isVisible());
    tray.togglePopoverAt(&window);
    EXPECT_FALSE(tray.popover()->isVisible());
}

TEST(PopoverPlacement, AtTheIconElseTheCursorElseCentredAlwaysOnScreen)
{
    const QRect primary(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    const QList<QRect> screens{primary, second};
    const QSize size(370, 440);
    // This point lies outside both screens, so cases using it fall back to the icon or to
    // centring.
    const QPoint offScreen(-500, -500);
    const struct
    {
        const char *what;
        QRect tray;
        QPoint cursor;
        QSize size;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"below an icon at the top", QRect(900, 0, 24, 24), offScreen, size, screens, QRect(726, 24, 370, 440)},
        {"above an icon at the bottom", QRect(900, 1056, 24, 24), offScreen, size, screens,
         QRect(726, 616, 370, 440)},
        {"pulled in from the right edge", QRect(1896, 0, 24, 24), offScreen, size, screens,
         QRect(1550, 24, 370, 440)},
        {"an icon on the second screen stays there", QRect(3170, 0, 24, 24), offScreen, size, screens,
         QRect(2830, 24, 370, 440)},
        {"no icon rectangle: at the cursor", QRect(), QPoint(100, 100), size, screens, QRect(0, 101, 370, 440)},
        {"the cursor on the second screen", QRect(), QPoint(2500, 500), size, screens,
         QRect(2315, 501, 370, 440)},
        {"the cursor off every screen: centred", QRect(), offScreen, size, screens, QRect(775, 320, 370, 440)},
        {"larger than the screen: made to fit", QRect(), offScreen, QSize(3000, 2000), screens,
         QRect(0, 0, 1920, 1080)},
        {"no screens at all", QRect(), offScreen, size, {}, QRect(0, 0, 370, 440)},
    };
    // The expectations work out as follows. The first icon's centre x is 911, since QRect::center
    // rounds down, and 911 − 185 = 726, with the top at the icon's bottom, 24. At the right edge,
    // 1907 − 185 = 1722 would overrun 1920, so x becomes 1920 − 370 = 1550. A cursor at (100, 100)
    // would give x −85, which is clamped to 0, with the top one pixel below the cursor. Centring
    // on the primary screen gives (1920 − 370) / 2 = 775 and (1080 − 440) / 2 = 320.
    for (const auto &c : cases)
        EXPECT_EQ(popoverGeometry(c.tray, c.cursor, c.size, c.screens), c.expected) << c.what;
}

} // namespace
