// Reducing images for thumbnails on the calling thread: the same picture as Qt's smooth
// scaling, alpha kept clean at edges, and every size and format handled.
#include "ImageScaling.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A photo-like picture: colour ramps, a disc and text, so edges and flat parts both count.
QImage scene(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QLinearGradient ramp(0, 0, size.width(), size.height());
    ramp.setColorAt(0, QColor(250, 40, 30));
    ramp.setColorAt(1, QColor(20, 90, 240));
    QPainter painter(&image);
    painter.fillRect(image.rect(), ramp);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 200, 60, format == QImage::Format_RGB32 ? 255 : 140));
    painter.drawEllipse(
        QRectF(size.width() * 0.2, size.height() * 0.2, size.width() * 0.5, size.height() * 0.5));
    QFont font = painter.font();
    font.setPixelSize(size.height() / 6);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Receipt 2024"));
    painter.end();
    return image.convertToFormat(format);
}

// The largest difference of one channel between two images of one size, both premultiplied.
int largestDifference(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width() * 4; ++x)
            largest =
                std::max(largest, std::abs(left.constScanLine(y)[x] - right.constScanLine(y)[x]));
    }
    return largest;
}

TEST(ImageScaling, ReducesLikeQtsSmoothScaling)
{
    struct Case
    {
        QSize from;
        QImage::Format format;
        int pixels;
        QSize expected;
    } cases[] = {
        {{800, 600}, QImage::Format_RGB32, 256, {256, 192}}, // a photo to the large class
        {{600, 800}, QImage::Format_RGB32, 128, {96, 128}},  // portrait
        {{1000, 333}, QImage::Format_ARGB32_Premultiplied, 100, {100, 33}}, // steps not whole
        {{640, 480}, QImage::Format_ARGB32, 160, {160, 120}},   // alpha, not premultiplied
        {{640, 480}, QImage::Format_RGBA8888, 200, {200, 150}}, // what libheif gives
        {{640, 480}, QImage::Format_RGBX8888, 200, {200, 150}}, // the same, opaque
        {{500, 500}, QImage::Format_RGB888, 77, {77, 77}},      // converted by strips first
        {{500, 400}, QImage::Format_Grayscale8, 250, {250, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.width() << "x" << c.from.height() << " format " << c.format);
        const QImage source = scene(c.from, c.format);
        const QImage reduced = ImageScaling::fittedDown(source, c.pixels);
        ASSERT_EQ(reduced.size(), c.expected);
        const QImage qt =
            source.scaled(c.expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Both average areas; only their rounding differs.
        EXPECT_LE(largestDifference(reduced, qt), 6);
        EXPECT_EQ(reduced.hasAlphaChannel(), source.hasAlphaChannel());
    }
}

TEST(ImageScaling, AveragesEveryPixelItCovers)
{
    // Columns of one pixel, black and white: a reduction by four that samples instead of
    // averaging shows stripes or one of the two colours.
    QImage stripes(400, 40, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? 0xffffffff : 0xff000000);
    }
    const QImage reduced = ImageScaling::fittedDown(stripes, 100);
    ASSERT_EQ(reduced.size(), QSize(100, 10));
    for (int y = 0; y < reduced.height(); ++y) {
        for (int x = 0; x < reduced.width(); ++x)
            ASSERT_NEAR(qGray(reduced.pixel(x, y)), 128, 1) << x << "," << y;
    }
}

TEST(ImageScaling, TransparentPixelsLendNoColour)
{
    // Opaque red beside fully transparent pixels that still carry green in their colour
    // channels (as files often store them): the edge pixel is a paler red, never brownish.
    QImage image(30, 30, QImage::Format_ARGB32);
    for (int x = 0; x < 30; ++x) {
        for (int y = 0; y < 30; ++y)
            image.setPixel(x, y, x < 16 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 0));
    }
    const QImage reduced =
        ImageScaling::fittedDown(image, 10).convertToFormat(QImage::Format_ARGB32);
    const QRgb edge = reduced.pixel(5, 5); // covers columns 15 to 17: one third red
    EXPECT_NEAR(qAlpha(edge), 85, 1);
    EXPECT_EQ(qRed(edge), 255);
    EXPECT_EQ(qGreen(edge), 0);
    EXPECT_EQ(qAlpha(reduced.pixel(9, 5)), 0);
}

TEST(ImageScaling, LeavesWhatFitsAndKeepsThinImagesVisible)
{
    const QImage small = scene({120, 80}, QImage::Format_RGB32);
    EXPECT_EQ(ImageScaling::fittedDown(small, 128).cacheKey(), small.cacheKey());
    EXPECT_EQ(ImageScaling::fittedDown(small, 0).cacheKey(), small.cacheKey());
    EXPECT_TRUE(ImageScaling::fittedDown(QImage(), 64).isNull());

    QImage line(2000, 1, QImage::Format_RGB32);
    line.fill(Qt::blue);
    const QImage reduced = ImageScaling::fittedDown(line, 100);
    ASSERT_EQ(reduced.size(), QSize(100, 1));
    EXPECT_EQ(reduced.pixel(50, 0), QColor(Qt::blue).rgb());

    QImage scaled(1000, 1000, QImage::Format_RGB32);
    scaled.fill(Qt::red);
    scaled.setDevicePixelRatio(2);
    EXPECT_EQ(ImageScaling::fittedDown(scaled, 100).devicePixelRatio(), 2);
}

TEST(ImageScaling, SizesAreReducedToAPixelCount)
{
    struct Case
    {
        QSize from;
        qint64 pixels;
        QSize expected;
    } cases[] = {
        {{4961, 7016}, 16'000'000, {3363, 4756}}, // an A4 page scanned at 600 dpi
        {{8660, 5773}, 16'000'000, {4899, 3265}}, // a 50-megapixel photo
        {{4000, 3000}, 16'000'000, {4000, 3000}}, // small enough already
        {{100000, 2}, 1000, {7071, 1}},           // a sliver keeps a row
        {{0, 0}, 1000, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageScaling::reducedTo(c.from, c.pixels), c.expected)
            << c.from.width() << "x" << c.from.height();
}

TEST(ImageScaling, PaintingInBandsDrawsWhatOnePassDraws)
{
    const auto draw = [](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 30, 90, 180));
        painter.drawEllipse(QRectF(10.5, 7.25, 180, 230));
        painter.drawText(QRect(0, 100, 200, 60), Qt::AlignCenter, QStringLiteral("Plan"));
    };
    QImage whole(200, 250, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    draw(painter);
    painter.end();
    QImage banded(200, 250, QImage::Format_ARGB32_Premultiplied);
    banded.fill(Qt::transparent);
    ImageScaling::paintInBands(banded, draw);
    EXPECT_EQ(banded, whole);
}

} // namespace
