// HEIC photos: decoded upright for thumbnails, the preview and text recognition, and their
// camera metadata read like a JPEG's.
#include "Extractor.h"
#include "HeifFixture.h"
#include "HeifImage.h"
#include "QuickLookContent.h"
#include "ScenarioDetection.h"
#include "ScenarioDetector.h"
#include "TestSupport.h"
#include "ThumbnailCache.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QString receiptHeic(const QString &name)
{
    const QString path = TestSupport::makeFolder(QStringLiteral("heic")) + u'/' + name;
    EXPECT_TRUE(HeifFixture::writeReceipt(path));
    return path;
}

TEST(Heif, ThePrimaryImageIsReadUprightEverywhere)
{
    const QString path = receiptHeic(QStringLiteral("IMG_0001.HEIC"));
    const QSize upright = HeifFixture::receiptImage().size(); // portrait; stored as landscape

    const QImage whole = HeifImage::read(path);
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(whole.size(), upright);
    // The very picture drawn, not a mirror of it: close to the drawing pixel by pixel.
    const QImage drawn = HeifFixture::receiptImage();
    double difference = 0;
    int samples = 0;
    for (int y = 0; y < drawn.height(); y += 3) {
        for (int x = 0; x < drawn.width(); x += 3, ++samples)
            difference += std::abs(qGray(whole.pixel(x, y)) - qGray(drawn.pixel(x, y)));
    }
    EXPECT_LT(difference / samples, 12);
    // Reduced for recognition to a quarter of its pixels: half of each side, still upright.
    const QImage reduced = HeifImage::readReduced(path, qint64(upright.width()) * upright.height() / 4);
    EXPECT_NEAR(reduced.width(), upright.width() / 2, 1);
    EXPECT_NEAR(reduced.height(), upright.height() / 2, 1);
    EXPECT_NEAR(qGray(reduced.pixel(reduced.width() / 2, reduced.height() / 2)),
                qGray(drawn.pixel(drawn.width() / 2, drawn.height() / 2)), 40);

    const QImage thumb = ThumbnailCache::generate(path, 128);
    EXPECT_EQ(thumb.size(), upright.scaled(128, 128, Qt::KeepAspectRatio));

    const QuickLookContent preview = QuickLookContent::load(path, QSize(400, 400));
    EXPECT_EQ(preview.kind, QuickLookContent::Kind::image);
    EXPECT_EQ(preview.image.size(), upright.scaled(400, 400, Qt::KeepAspectRatio));

    EXPECT_TRUE(ScenarioDetector::isCameraPhoto(path)); // its EXIF names the phone
}

TEST(Heif, AReceiptPhotoIsReadAndNamedLikeItsJpegTwin)
{
    const QString heic = receiptHeic(QStringLiteral("IMG_20240305_1422.heic"));
    const QString jpeg = TestSupport::makeFolder(QStringLiteral("jpeg")) + "/IMG_20240305_1422.jpg";
    ASSERT_TRUE(HeifFixture::receiptImage().save(jpeg, "JPEG", 90));

    const Extraction fromHeic = Extractor::extract(heic, false);
    const Extraction fromJpeg = Extractor::extract(jpeg, false);
    EXPECT_EQ(fromHeic.source, ContentSource::imageOcr);
    EXPECT_TRUE(fromHeic.text.contains(QStringLiteral("TOTAL 5.45"))) << fromHeic.text.toStdString();

    const ScenarioMatch heicMatch = ScenarioDetector::detect(heic, fromHeic.text, fromHeic.source,
                                                             QStringLiteral("none"), {});
    const ScenarioMatch jpegMatch = ScenarioDetector::detect(jpeg, fromJpeg.text, fromJpeg.source,
                                                             QStringLiteral("none"), {});
    EXPECT_EQ(heicMatch.kind, ScenarioKind::invoice);
    EXPECT_EQ(heicMatch.base, jpegMatch.base);
    EXPECT_EQ(heicMatch.datePrefix, QStringLiteral("2024-03-05"));
}

TEST(Heif, TheCheckedInReceiptIsTheDrawingTheEncoderWrites)
{
    // Machines without an encoder copy this file instead of writing one.
    const QString copy = QStringLiteral(MAROVEL_SOURCE_DIR "/tests/support/fixtures/receipt.heic");
    const QImage read = HeifImage::read(copy);
    EXPECT_EQ(read.size(), HeifFixture::receiptImage().size());
    EXPECT_TRUE(Extractor::ocrImage(copy).contains(QStringLiteral("TOTAL 5.45")));
    EXPECT_TRUE(ScenarioDetector::isCameraPhoto(copy));
}

// What a file may cost to decode for its size: a phone's photos however flat, and nothing
// like a few kilobytes naming one coded tile over a huge canvas, however padded.
TEST(Heif, ADecodeIsAllowedWhatAPhotoOfTheFileSizeCosts)
{
    const struct
    {
        const char *what;
        qint64 pixels; // the canvas and, for a grid, its tiles
        qint64 bytes;
        bool plausible;
    } cases[] = {
        {"48-megapixel phone photo, a grid", 2 * 8000 * 6000, 4'800'000, true},
        {"48-megapixel photo of a dark scene", 2 * 8000 * 6000, 1'000'000, true},
        {"12-megapixel photo of one colour", 2 * 4032 * 3024, 20'000, true},
        {"receipt", 720 * 560, 12'000, true},
        {"8192 x 8192 over one 552 x 688 tile", 8192 * 8192 + 180 * 552 * 688, 24'000, false},
        {"the same padded to 200 KB", 8192 * 8192 + 180 * 552 * 688, 200'000, false},
        // Padding buys no decode past a photo's.
        {"the same padded to 424 KB", 8192 * 8192 + 180 * 552 * 688, 424'000, false},
        {"50-megapixel phone photo, a grid", 8160 * 6120 + 8192 * 6144, 5'000'000, true},
        {"just within the bound", 400 * 100'000, 100'000, true},
        {"just past it", 400 * 100'000 + 1, 100'000, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HeifImage::plausibleCost(c.pixels, c.bytes), c.plausible) << c.what;
}

TEST(Heif, WhatIsNoHeifGivesNothing)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("broken"));
    TestSupport::writeFile(dir + "/empty.heic", {});
    TestSupport::writeFile(dir + "/text.heic", "not a photo at all, only words");
    // A real container cut short after its header.
    const QString whole = receiptHeic(QStringLiteral("whole.heic"));
    TestSupport::writeFile(dir + "/cut.heic", TestSupport::readFile(whole).left(200));
    for (const char *name : {"empty.heic", "text.heic", "cut.heic"}) {
        const QString path = dir + u'/' + QLatin1String(name);
        EXPECT_TRUE(HeifImage::read(path).isNull()) << name;
        EXPECT_TRUE(ThumbnailCache::generate(path, 64).isNull()) << name;
        EXPECT_TRUE(Extractor::ocrImage(path).isEmpty()) << name;
    }
}

} // namespace
