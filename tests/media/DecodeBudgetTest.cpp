// What reading the text of a picture may decode: a fixed budget whatever the file's size.
// Each decoder's worst case within the budget is read in a child process of its own and
// measured there (CPU time of all its threads, peak memory); pictures past the budget are
// refused before anything is decoded; a grid being decoded stops at the reading's limit; a
// real 48-megapixel photo is still read.
#include "CraftedImages.h"
#include "Extractor.h"
#include "HeifFixture.h"
#include "HeifImage.h"
#include "ImageBudget.h"
#include "ImageScaling.h"
#include "Localization.h"
#include "MediaTestSupport.h"
#include "WorkLimit.h"

#include <QBuffer>
#include <QFont>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using namespace std::chrono_literals;

// What a crafted or padded file may cost at most to be read or refused.
constexpr double mostCpuSeconds = 2.0;
constexpr double mostMegabytes = 150;

QString written(const QString &name, const QByteArray &bytes)
{
    const QString path = TestSupport::makeFolder(QStringLiteral("budget")) + u'/' + name;
    TestSupport::writeFile(path, bytes);
    return path;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

QImage flat(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    return image;
}

// The size recognition reads an upright HEIF picture of `upright` at: fitted into the square
// whose side is that of its reduction to the pixels recognition reads.
QSize readSize(QSize upright)
{
    const QSize reduced = ImageScaling::reducedTo(upright, Extractor::recognitionPixels);
    const int side = std::max(reduced.width(), reduced.height());
    return upright.scaled(side, side, Qt::KeepAspectRatio);
}

// A JPEG's header as the budget reads it: progressive frames and separate colour scans hold
// every block's coefficients; a colour picture's chroma at half resolution holds half as many.
TEST(DecodeBudget, AJpegHeaderTellsWhatItsDecodingHolds)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
        QSize size;
        bool buffered;
        qint64 coefficientBytes;
    } cases[] = {
        {"baseline grey",
         CraftedImages::jpeg({800, 600}, false),
         {800, 600},
         false,
         100 * 75 * 128},
        {"baseline colour 4:2:0",
         CraftedImages::jpeg({800, 600}, true),
         {800, 600},
         false,
         100 * 76 * 128 + 2 * 50 * 38 * 128},
        {"progressive colour",
         CraftedImages::jpeg({801, 600}, true, true),
         {801, 600},
         true,
         102 * 76 * 128 + 2 * 51 * 38 * 128},
        {"after an EXIF block and fill bytes",
         QByteArray("\xFF\xD8", 2) + CraftedImages::jpegSegment(0xE1, QByteArray(60000, 'x')) +
             "\xFF\xFF" + CraftedImages::jpeg({64, 64}, false).mid(2),
         {64, 64},
         false,
         8 * 8 * 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        const std::optional<ImageBudget::Jpeg> header = ImageBudget::jpeg(buffer);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->size, c.size);
        EXPECT_EQ(header->buffered, c.buffered);
        EXPECT_EQ(header->coefficientBytes, c.coefficientBytes);
    }
    // The colours in scans of their own: held whole like a progressive picture.
    QByteArray separate = CraftedImages::jpeg({64, 64}, true);
    const qsizetype scan = separate.indexOf("\xFF\xDA");
    separate[scan + 4] = 1; // the first scan names one component
    QBuffer buffer;
    buffer.setData(separate);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_TRUE(ImageBudget::jpeg(buffer)->buffered);
    buffer.close();
    buffer.setData(encoded(flat({64, 64}), "png"));
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(ImageBudget::jpeg(buffer));
}

// Files of a few megabytes or less declaring what no photo or scan holds are refused before
// anything is decoded, just past each decoder's budget.
TEST(DecodeBudget, PicturesPastTheBudgetAreRefusedBeforeDecoding)
{
    QByteArray heic;
    if (HeifFixture::canEncode()) {
        const QString receipt = TestSupport::makeFolder(QStringLiteral("budget")) + "/receipt.heic";
        ASSERT_TRUE(HeifFixture::write(receipt, HeifFixture::receiptImage()));
        heic = TestSupport::readFile(receipt);
    }
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        // Even an eighth of each side holds more than recognition reads.
        {"eighth.jpg", CraftedImages::jpeg({32008, 32008}, true)},
        {"progressive.jpg", CraftedImages::jpeg({4112, 4096}, true, true)},
        {"rows.png", CraftedImages::png({8001, 8000}, 2)},
        {"grey.png", CraftedImages::png({8000, 8001}, 0)},
        // Decoded whole into four bytes a pixel: just past what a colour scan of an A4 page
        // at 640 dpi takes.
        {"interlaced.png", CraftedImages::png({6500, 6500}, 6, true)},
        {"picture.webp", encoded(flat({6500, 6500}), "webp")},
        // A HEIF picture that is no grid is decoded in one call nothing stops.
        {"single.heic", heic.isEmpty()
                            ? QByteArray()
                            : HeifFixture::withDeclaredSize(heic, {4096, 3080}, {32, 32})},
    };
    for (const auto &c : cases) {
        if (c.bytes.isEmpty())
            continue; // no HEVC encoder here
        SCOPED_TRACE(c.name);
        const QString path = written(QLatin1String(c.name), c.bytes);
        EXPECT_LT(c.bytes.size(), 20 << 20);
        const WorkLimit tenth(100ms);
        const QImage image = Extractor::imageForRecognition(path);
        EXPECT_TRUE(image.isNull()) << image.width() << "x" << image.height();
        if (MediaTest::costsAreTheProgramsOwn) {
            EXPECT_FALSE(tenth.exceeded());
        }
    }
}

// The most each decoder is allowed, read as recognition reads it: scaled while decoded where
// the format allows, else decoded whole and reduced, each within the bounds.
TEST(DecodeBudget, TheWorstPictureEachDecoderAllowsCostsLittle)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QSize read;
    } cases[] = {
        // Decoded at an eighth of each side: 16 megapixels of a billion.
        {"eighth.jpg", CraftedImages::jpeg({32000, 32000}, true), {4000, 4000}},
        // Every coefficient held: 48 MiB; decoded at seven eighths.
        {"progressive.jpg", CraftedImages::jpeg({4096, 4096}, true, true), {3584, 3584}},
        {"rows.png", CraftedImages::png({8000, 8000}, 2), {4000, 4000}},
        {"grey.png", CraftedImages::png({8000, 8000}, 0), {4000, 4000}},
        {"interlaced.png", CraftedImages::png({4000, 4000}, 6, true), {4000, 4000}},
        {"picture.webp", encoded(flat({4000, 4000}), "webp"), {4000, 4000}},
        {"picture.tiff", encoded(flat({4000, 4000}), "tiff"), {4000, 4000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = written(QLatin1String(c.name), c.bytes);
        const MediaTest::ReadCost cost =
            MediaTest::costInChild([&] { return Extractor::imageForRecognition(path); });
        ASSERT_TRUE(cost.finished);
        EXPECT_EQ(cost.size, c.read);
        std::printf("  %-16s %6.2f s CPU %6.0f MB\n", c.name, cost.cpuSeconds, cost.peakMegabytes);
        if (MediaTest::costsAreTheProgramsOwn) {
            EXPECT_LT(cost.cpuSeconds, mostCpuSeconds);
            EXPECT_LT(cost.peakMegabytes, mostMegabytes);
        }
    }
}

// A 300 KB file whose grid names one tile 154 times over a canvas of 58 megapixels: canvas
// and tiles 116 million pixels, within what a HEIF picture may decode, and as many as a
// 48-megapixel photo's. It is decoded a tile at a time into the reduced picture, never whole,
// so its memory stays that of the reduction; and asked to stop, it stops at the next tile.
TEST(DecodeBudget, AHeifGridIsDecodedATileAtATimeAndStopsWhenAsked)
{
    if (!HeifFixture::canEncode())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    const QString dir = TestSupport::makeFolder(QStringLiteral("grid-budget"));
    ASSERT_TRUE(
        HeifFixture::write(dir + "/tile.heic", HeifFixture::receiptImage().scaled(685, 550)));
    QByteArray grid = HeifFixture::asGrid(TestSupport::readFile(dir + "/tile.heic"), 14, 11);
    ASSERT_FALSE(grid.isEmpty());
    const quint32 padding = 300 * 1000 - quint32(grid.size());
    QByteArray freeBox(int(padding), '\0');
    freeBox.replace(0, 4, CraftedImages::bigEndian(4, padding)).replace(4, 4, "free");
    const QString path = dir + "/grid.heic";
    TestSupport::writeFile(path, grid + freeBox);

    const MediaTest::ReadCost whole =
        MediaTest::costInChild([&] { return Extractor::imageForRecognition(path); });
    ASSERT_TRUE(whole.finished);
    // 11 tiles of 550 across, 14 of 686 down (the encoder stores 685 rows as 686), shown
    // turned a quarter.
    EXPECT_EQ(whole.size, readSize({14 * 686, 11 * 550}));
    std::printf("  whole grid: %.2f s CPU, %.0f MB\n", whole.cpuSeconds, whole.peakMegabytes);
    if (MediaTest::costsAreTheProgramsOwn) {
        EXPECT_LT(whole.peakMegabytes, mostMegabytes); // decoded whole: 395 MB
    }

    std::atomic<int> asked = 0;
    const MediaTest::ReadCost stopped = MediaTest::costInChild(
        [&] { return Extractor::imageForRecognition(path, [&] { return ++asked > 3; }); });
    ASSERT_TRUE(stopped.finished);
    EXPECT_TRUE(stopped.size.isEmpty());
    if (MediaTest::costsAreTheProgramsOwn) {
        EXPECT_LT(stopped.cpuSeconds, whole.cpuSeconds / 10);
    }

    // A reading whose limit is spent before its picture is decoded reads nothing and
    // decodes no more than a tile.
    std::atomic<int> clockReads = 0;
    const WorkLimit spent(10ms,
                          {[&] { return std::chrono::nanoseconds(++clockReads > 1 ? 1s : 0s); },
                           [] { return std::chrono::nanoseconds(0); }});
    const WorkLimit second(1s);
    EXPECT_TRUE(Extractor::readImage(path, spent).text.isEmpty());
    if (MediaTest::costsAreTheProgramsOwn) {
        EXPECT_FALSE(second.exceeded()); // decoded whole first: ten seconds
    }
    EXPECT_GT(clockReads, 1);
}

// A grid decoded a tile at a time is the very picture libheif decodes whole, turned,
// mirrored and cropped as the file says, in the file's order.
TEST(DecodeBudget, AGridReadATileAtATimeIsThePictureDecodedWhole)
{
    if (!HeifFixture::canEncode())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    // Tiles of 128: four across, the last cut by the canvas's edge, and three down.
    QImage stored(500, 352, QImage::Format_RGB32);
    QLinearGradient ramp(0, 0, 500, 352);
    ramp.setColorAt(0, QColor(250, 240, 200));
    ramp.setColorAt(1, QColor(40, 60, 160));
    QPainter painter(&stored);
    painter.fillRect(stored.rect(), ramp);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(60);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 350, 200), Qt::AlignCenter, QStringLiteral("AB 12"));
    painter.fillRect(QRect(420, 270, 50, 50), Qt::red); // one corner marked
    painter.end();

    // Read to fit 200 pixels; a crop is cut from the canvas reduced so, 250 of its 500.
    const struct
    {
        const char *what;
        QList<QByteArray> transforms;
        int side;
    } cases[] = {
        {"as stored", {}, 200},
        {"turned a quarter", {HeifFixture::irot(1)}, 200},
        {"turned half", {HeifFixture::irot(2)}, 200},
        {"mirrored top for bottom", {HeifFixture::imir(0)}, 200},
        {"mirrored left for right", {HeifFixture::imir(1)}, 200},
        {"cropped off centre", {HeifFixture::clap({250, 150}, {60, -40})}, 100},
        {"cropped, then turned",
         {HeifFixture::clap({250, 150}, {60, -40}), HeifFixture::irot(3)},
         100},
        {"turned, then mirrored", {HeifFixture::irot(1), HeifFixture::imir(1)}, 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path =
            written(QStringLiteral("tiles.heic"), HeifFixture::grid(stored, 128, c.transforms));
        const QImage tiles = HeifImage::read(path, 200);
        const QImage whole = HeifImage::read(path);
        ASSERT_FALSE(tiles.isNull());
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(std::max(tiles.width(), tiles.height()), c.side);
        const QImage reference = ImageScaling::fittedDown(whole, c.side);
        ASSERT_LE(std::abs(tiles.width() - reference.width()), 1);
        ASSERT_LE(std::abs(tiles.height() - reference.height()), 1);
        const QImage same =
            reference.scaled(tiles.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < tiles.height(); ++y) {
            for (int x = 0; x < tiles.width(); ++x)
                difference += std::abs(qGray(tiles.pixel(x, y)) - qGray(same.pixel(x, y)));
        }
        EXPECT_LT(difference / (tiles.width() * tiles.height()), 4);
    }
}

// A phone's 48-megapixel photos are still read: a JPEG decoded at half of each side, a HEIF
// grid of 192 tiles of 512 pixels a tile at a time; both within the memory bound.
TEST(DecodeBudget, ARealPhotoOf48MegapixelsIsRead)
{
    QImage photo(8000, 6000, QImage::Format_RGB32);
    photo.fill(QColor(120, 124, 130));
    QPainter painter(&photo);
    painter.fillRect(QRect(1500, 400, 5000, 5200), QColor(236, 234, 228));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(160);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 34));
    painter.drawText(QPoint(1900, 1400), QStringLiteral("INVOICE 2024-0315"));
    painter.drawText(QPoint(1900, 2200), QStringLiteral("TOTAL DUE 1,234.56"));
    painter.end();
    const QString jpeg = written(QStringLiteral("IMG_4032.jpg"), encoded(photo, "jpeg"));
    photo = QImage();

    const MediaTest::ReadCost cost =
        MediaTest::costInChild([&] { return Extractor::imageForRecognition(jpeg); });
    ASSERT_TRUE(cost.finished);
    EXPECT_EQ(cost.size, QSize(4000, 3000));
    std::printf("  48-megapixel JPEG: %.2f s CPU, %.0f MB\n", cost.cpuSeconds, cost.peakMegabytes);
    if (MediaTest::costsAreTheProgramsOwn) {
        EXPECT_LT(cost.peakMegabytes, mostMegabytes);
    }
    Loc::shared().setOverride(QStringLiteral("en"));
    const QString text = Extractor::readImage(jpeg).text;
    EXPECT_TRUE(text.contains(QStringLiteral("1,234.56"))) << text.toStdString();

    if (!HeifFixture::canEncode())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    // Tiles of 512 (the encoder stores 511 as 512 with a grid of one), 12 down and 16 across
    // as the camera stores them, padded to the size such a photo has.
    const QString dir = TestSupport::makeFolder(QStringLiteral("phone"));
    QImage tile(511, 511, QImage::Format_RGB32);
    tile.fill(QColor(180, 170, 150));
    ASSERT_TRUE(HeifFixture::write(dir + "/tile.heic", tile));
    const QByteArray grid = HeifFixture::asGrid(TestSupport::readFile(dir + "/tile.heic"), 16, 12);
    ASSERT_FALSE(grid.isEmpty());
    const quint32 padding = 5'000'000 - quint32(grid.size());
    QByteArray freeBox(int(padding), '\0');
    freeBox.replace(0, 4, CraftedImages::bigEndian(4, padding)).replace(4, 4, "free");
    const QString heic = dir + "/IMG_4033.HEIC";
    TestSupport::writeFile(heic, grid + freeBox);
    const MediaTest::ReadCost heif =
        MediaTest::costInChild([&] { return Extractor::imageForRecognition(heic); });
    ASSERT_TRUE(heif.finished);
    EXPECT_EQ(heif.size, readSize({16 * 512, 12 * 512}));
    std::printf("  48-megapixel HEIF grid: %.2f s CPU, %.0f MB\n", heif.cpuSeconds,
                heif.peakMegabytes);
    if (MediaTest::costsAreTheProgramsOwn) {
        EXPECT_LT(heif.peakMegabytes, mostMegabytes);
    }
}

} // namespace
