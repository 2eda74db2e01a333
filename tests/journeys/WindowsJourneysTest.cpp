// The windows the application opens over a browser window: Settings, the preview and the
// sheets land whole on the window's screen, centred on it where the screen has room, and
// stay above it.
#include "Journey.h"

#include "MainWindow.h"
#include "SettingsLauncher.h"
#include "TestSupport.h"
#include "preview/QuickLook.h"
#include "settings/SettingsWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// Frames are rounded to whole pixels on the way to the window system.
constexpr int slack = 2;
// A window's frame is not known before the window manager maps it and is guessed from the
// browser window's: a window of fixed size lacks the frame's grip edge.
constexpr int edgeSlack = 8;

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class WindowsJourney : public Journey
{
protected:
    void TearDown() override
    {
        QuickLook::shared().close();
        if (SettingsWindow *settings = SettingsLauncher::window())
            settings->close();
        Journey::TearDown();
    }

    QRect available() const { return window().screen()->availableGeometry(); }

    // Launches on a folder holding a text file.
    void launchOnNotes()
    {
        TestSupport::writeFile(folder(QStringLiteral("Notes")) + QStringLiteral("/plan.txt"), "the plan");
        launch({folder(QStringLiteral("Notes"))}, {1100, 660});
        ASSERT_TRUE(arrivedAt(folder(QStringLiteral("Notes"))));
    }

    // The user leaves the browser window with its frame's top left corner at `topLeft`.
    void leaveWindowAt(QPoint topLeft)
    {
        window().move(topLeft);
        ASSERT_TRUE(waitUntil([&] { return window().frameGeometry().topLeft() == topLeft; }, 3000))
            << "the window stayed at " << describe(window().frameGeometry()).toStdString();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        settle();
    }

    // `shown` lies wholly in the screen's available area; along each axis it is centred on
    // the browser window, unless that would take it off the screen: then it rests against
    // that edge (`againstRight`, `againstBottom`). A window manager answers a while after
    // the window is shown: the frame is waited for.
    void expectPlaced(QWidget *shown, bool againstRight = false, bool againstBottom = false) const
    {
        ASSERT_TRUE(placed(shown));
        const auto near = [](int a, int b, int within) { return qAbs(a - b) <= within; };
        const auto wellPlaced = [&] {
            const QRect frame = shown->frameGeometry();
            const QRect over = window().frameGeometry();
            return available().contains(frame)
                   && (againstRight ? near(frame.right(), available().right(), edgeSlack)
                                    : near(frame.center().x(), over.center().x(), slack))
                   && (againstBottom ? near(frame.bottom(), available().bottom(), edgeSlack)
                                     : near(frame.center().y(), over.center().y(), slack));
        };
        EXPECT_TRUE(waitUntil(wellPlaced, 3000))
            << describe(shown->frameGeometry()).toStdString() << " over "
            << describe(window().frameGeometry()).toStdString() << " on " << describe(available()).toStdString()
            << (againstRight ? ", against the right edge" : ", centred across")
            << (againstBottom ? ", against the bottom edge" : ", centred down");
    }

    // `shown` is kept above the browser window by the window manager: it is a dialog-type
    // window transient for the browser window (or for a sheet open over it).
    void expectKeptAbove(QWidget *shown) const
    {
        ASSERT_TRUE(shown->windowHandle());
        EXPECT_EQ(shown->windowType(), Qt::Dialog) << "window managers keep only dialogs above their window";
        bool above = false;
        for (QWindow *host = shown->windowHandle()->transientParent(); host && !above; host = host->transientParent())
            above = host == window().windowHandle();
        EXPECT_TRUE(above) << "not transient for the browser window";
    }

    // A key as the window system delivers it to `shown`: through its window, which drops
    // it while a modal window holds the window back.
    static void pressIn(QWidget *shown, int key)
    {
        QTest::keyClick(shown->windowHandle(), Qt::Key(key));
        settle();
    }

    SettingsWindow *openSettings()
    {
        if (!openSettingsTab(QStringLiteral("通用")))
            return nullptr;
        return SettingsLauncher::window();
    }

    QuickLook *openPreview()
    {
        click(rowCentre(QStringLiteral("plan.txt")));
        press(Qt::Key_Space);
        QuickLook &preview = QuickLook::shared();
        return waitUntil([&] { return preview.isVisible(); }, 3000) ? &preview : nullptr;
    }
};

struct Spot
{
    const char *name;
    QPoint fromTopLeft;     // of the available area, when given
    QPoint fromBottomRight; // else this, back from its bottom right corner
    bool againstRight;
    bool againstBottom;
};

// Settings (Ctrl+,) and the preview (Space) open centred on the browser window wherever
// it is, and are moved onto the screen when centring would take them past its edges.
TEST_F(WindowsJourney, SettingsAndThePreviewOpenWholeOverTheWindow)
{
    const Spot spots[] = {
        {"the window near the top left", {40, 30}, {}, false, false},
        {"the window partly past the bottom right corner", {}, {600, 300}, true, true},
    };
    launchOnNotes();
    for (const Spot &spot : spots) {
        SCOPED_TRACE(spot.name);
        leaveWindowAt(spot.fromTopLeft.isNull() ? available().bottomRight() - spot.fromBottomRight
                                                : available().topLeft() + spot.fromTopLeft);

        SettingsWindow *settings = openSettings();
        ASSERT_TRUE(settings) << "Ctrl+, opened no settings";
        expectPlaced(settings, spot.againstRight, spot.againstBottom);
        expectKeptAbove(settings);
        pressIn(settings, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([] { return !SettingsLauncher::window(); }, 2000)) << "Escape left Settings open";

        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        QuickLook *preview = openPreview();
        ASSERT_TRUE(preview) << "Space showed no preview";
        expectPlaced(preview, spot.againstRight, spot.againstBottom);
        expectKeptAbove(preview);
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !preview->isVisible(); }, 2000)) << "Space left the preview open";
    }
}

// The welcome guide, asked for again from Settings, opens over the browser window, which
// comes to the front with it: Settings stays above the window, not buried behind it.
TEST_F(WindowsJourney, TheWelcomeGuideLeavesSettingsAboveTheWindow)
{
    launchOnNotes();
    leaveWindowAt(available().topLeft() + QPoint(60, 40));
    SettingsWindow *settings = openSettings();
    ASSERT_TRUE(settings) << "Ctrl+, opened no settings";
    auto *replay = settings->findChild<QPushButton *>(QStringLiteral("replayOnboarding"));
    ASSERT_TRUE(replay);
    ASSERT_EQ(widgetAt(centre(replay)), replay) << "the replay button is not on screen";
    click(centre(replay));

    QWidget *guide = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        guide = find(QStringLiteral("onboardingSheet"));
        return guide && guide->isVisible();
    }, 3000)) << "no welcome guide";
    expectPlaced(guide);
    EXPECT_TRUE(settings->isVisible());
    expectKeptAbove(settings);
}

// Settings opened from the content search's "打开设置并开启" takes the keyboard while the
// search stays open over the window: it is not held back as the window is.
TEST_F(WindowsJourney, SettingsOpenedFromTheSearchSheetTakesInput)
{
    launchOnNotes();
    leaveWindowAt(available().topLeft() + QPoint(60, 40));
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget *search = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        search = find(QStringLiteral("contentSearchDialog"));
        return search && search->isVisible();
    }, 2000)) << "Ctrl+Shift+F showed no content search";
    expectPlaced(search);
    auto *open = search->findChild<QPushButton *>(QStringLiteral("openSettingsButton"));
    ASSERT_TRUE(open && open->isVisible()) << "the search offers no way to the settings";
    click(centre(open));

    SettingsWindow *settings = SettingsLauncher::window();
    ASSERT_TRUE(settings && settings->isVisible()) << "no settings";
    expectPlaced(settings);
    expectKeptAbove(settings);
    pressIn(settings, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !SettingsLauncher::window() || !SettingsLauncher::window()->isVisible(); }, 2000))
        << "Settings took no key while the search was open";
    EXPECT_TRUE(search->isVisible());
}

} // namespace
