// Journeys through folders of photos and videos: their pictures, not their icons.
#include "Journey.h"

#include "HeifFixture.h"
#include "Localization.h"
#include "MediaTestSupport.h"
#include "TestSupport.h"
#include "preview/QuickLook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QImage>

#include <cstdlib>

namespace {

// Fixture for journeys that judge media cells by sampling their painted pixels rather than reading
// model data; its teardown also closes the shared preview.
class MediaJourney : public Journey
{
protected:
    void TearDown() override
    {
        // QuickLook::shared() is shared across journeys, so it is closed before the base teardown
        // and the next journey starts with no preview open.
        QuickLook::shared().close();
        Journey::TearDown();
    }

    static QPoint cellCentre(QAbstractItemView *grid, const QString &name)
    {
        const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole,
                                                           name, 1, Qt::MatchExactly);
        // The first row whose display text equals name exactly, mapped to global coordinates; a
        // null QPoint when nothing matches.
        return found.isEmpty() ? QPoint() : grid->viewport()->mapToGlobal(grid->visualRect(found.first()).center());
    }

    // The share of a widget's pixels near `colour`.
    static double shareOfColour(QWidget *widget, QColor colour)
    {
        const QImage shot = widget->grab().toImage();
        int near = 0, all = 0;
        // Samples every third pixel both ways, so a 90x60 grab tests 30x20 = 600 pixels.
        for (int y = 0; y < shot.height(); y += 3) {
            for (int x = 0; x < shot.width(); x += 3, ++all)
                near += isNear(shot.pixelColor(x, y), colour);
        }
        // An empty grab samples nothing and yields 0 instead of dividing by zero.
        return all ? double(near) / all : 0;
    }

    static bool isNear(QColor seen, QColor colour)
    {
        // Every channel must differ by less than 60: pure red against (200, 40, 30) passes with
        // 55, 40 and 30, while (190, 0, 0) fails with 65.
        return std::abs(seen.red() - colour.red()) < 60 && std::abs(seen.green() - colour.green()) < 60 &&
               std::abs(seen.blue() - colour.blue()) < 60;
    }

    // Turns the window to the icon grid by its button in the top bar.
    QAbstractItemView *showIconGrid()
    {
        QWidget *segment = find(QStringLiteral("viewModeSegment"));
        // Without the segment there is no button to press, so no grid is returned.
        if (!segment)
            return nullptr;
        for (QAbstractButton *button : segment->findChildren<QAbstractButton *>()) {
            // Each visible button in the segment with that accessible name is clicked; hidden ones
            // are skipped.
            if (button->accessibleName() == L("图标") && button->isVisible())
                click(centre(button));
        }
        QAbstractItemView *grid = nullptr;
        waitUntil([&] {
            grid = qobject_cast<QAbstractItemView *>(find(QStringLiteral("paneGrid"), 0));
            return grid && grid->isVisible();
        }, 3000);
        // A grid that is still missing or hidden when the 3000 ms wait ends gives null.
        return grid && grid->isVisible() ? grid : nullptr;
    }

    // The share of the cell showing `name` that is painted in a colour near `colour`.
    static double shareOfColour(QAbstractItemView *grid, const QString &name, QColor colour)
    {
        const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole,
                                                           name, 1, Qt::MatchExactly);
        if (found.isEmpty())
            return 0;
        // Clipping to the viewport samples only the shown part of a scrolled cell; a cell fully
        // out of view is empty, so the loops never run and the share is 0.
        const QRect cell = grid->visualRect(found.first()).intersected(grid->viewport()->rect());
        const QImage shot = grid->viewport()->grab().toImage();
        // The grab is in device pixels and the cell in logical ones, so at ratio 2 the logical
        // point (10, 5) reads image pixel (20, 10).
        const double ratio = shot.devicePixelRatio();
        int near = 0, all = 0;
        for (int y = cell.top(); y <= cell.bottom(); y += 2) {
            for (int x = cell.left(); x <= cell.right(); x += 2) {
                near += isNear(shot.pixelColor(int(x * ratio), int(y * ratio)), colour);
                ++all;
            }
        }
        return all ? double(near) / all : 0;
    }
};

TEST_F(MediaJourney, PhotosAndVideosShowTheirPicturesInTheIconGrid)
{
    if (!HeifFixture::canEncode())
        GTEST_SKIP() << "libheif has no encoder here to write a coloured HEIC photo";
    // A thumbnailer for videos that draws them green.
    const QString green = MediaTest::colourPng(TestSupport::root() + "/green.png", Qt::green, {1600, 900});
    // The installed command copies the green PNG to the path given as its second argument, so any
    // video thumbnail it makes is green.
    MediaTest::installThumbnailer(QStringLiteral("thumbnailers"), "cp '" + green.toUtf8() + "' \"$2\"\n");

    const QString photos = folder(QStringLiteral("Photos"));
    QImage red(300, 200, QImage::Format_RGB32);
    // A solid red photo lets its picture be told from any icon by colour alone.
    red.fill(Qt::red);
    ASSERT_TRUE(HeifFixture::write(photos + "/IMG_0001.HEIC", red));
    // These bytes are no real video, so only the thumbnailer can give it a picture.
    TestSupport::writeFile(photos + "/holiday.mp4", "a video only the thumbnailer understands");

    launch({photos});
    ASSERT_TRUE(arrivedAt(photos));
    QAbstractItemView *grid = showIconGrid();
    ASSERT_TRUE(grid) << "no icon grid after its button";

    // At least 15% of the sampled cell pixels must be near the expected colour before the wait
    // ends.
    EXPECT_TRUE(waitUntil([&] { return shareOfColour(grid, QStringLiteral("IMG_0001.HEIC"), Qt::red) > 0.15; }))
        << "the HEIC photo shows its icon, not its picture";
    EXPECT_TRUE(waitUntil([&] { return shareOfColour(grid, QStringLiteral("holiday.mp4"), Qt::green) > 0.15; }))
        << "the video shows its icon, not its picture";

    // The preview shows the video's picture too, at its own size.
    click(cellCentre(grid, QStringLiteral("holiday.mp4")));
    press(Qt::Key_Space);
    QuickLook &preview = QuickLook::shared();
    ASSERT_TRUE(waitUntil([&] { return preview.isVisible(); }, 3000)) << "Space showed no preview";
    QWidget *picture = preview.findChild<QWidget *>(QStringLiteral("quickLookPicture"));
    ASSERT_TRUE(picture);
    // The preview needs 30% of its sampled pixels green; on failure the message reports the
    // previewed paths, visibility and share.
    EXPECT_TRUE(waitUntil([&] { return picture->isVisible() && shareOfColour(picture, Qt::green) > 0.3; }))
        << "the preview of the video shows no picture: " << preview.paths().join(',').toStdString() << " visible "
        << picture->isVisible() << " share " << shareOfColour(picture, Qt::green);
}

} // namespace
