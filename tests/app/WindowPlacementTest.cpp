// Where the application's windows land: centred on the window they belong to, wholly
// inside the screen's available area, shrunk to it when larger.
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, CentresOnTheAnchorThenKeepsInsideTheArea)
{
    const QRect available(0, 30, 1440, 870); // a panel along the top
    struct Case
    {
        const char *name;
        QSize frame;
        QRect anchor;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"centred on the anchor", {660, 560}, {100, 100, 1000, 700}, {270, 170}},
        {"anchor past the bottom left corner", {660, 560}, {-300, 500, 800, 600}, {0, 340}},
        {"anchor past the top right corner", {400, 300}, {1200, -200, 600, 300}, {1040, 30}},
        {"larger than the area: its top left corner shows", {1600, 1000}, {100, 100, 800, 600}, {0, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::centredInside(c.frame, c.anchor, available), QRect(c.topLeft, c.frame));
    }
}

// A window larger than the screen is shrunk to its available area, but not below the
// window's minimum size; either way its top left corner is on the screen.
TEST(WindowPlacement, ShrinksAWindowLargerThanTheScreen)
{
    WindowPlacement::install();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *name;
        QSize minimum;
        bool fits;
    };
    const Case cases[] = {
        {"shrunk to the screen", {200, 150}, true},
        {"kept at a minimum larger than the screen", available.size() + QSize(100, 80), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window(nullptr, Qt::Dialog);
        window.setMinimumSize(c.minimum);
        window.resize(available.size() * 2);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect frame = window.frameGeometry();
        if (c.fits) {
            EXPECT_TRUE(available.contains(frame))
                << frame.width() << "x" << frame.height() << " at " << frame.x() << "," << frame.y();
        } else {
            EXPECT_EQ(window.size(), c.minimum);
            EXPECT_EQ(frame.topLeft(), available.topLeft());
        }
    }
}

} // namespace
