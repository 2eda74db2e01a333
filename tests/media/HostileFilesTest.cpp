// Files that would hold a thumbnail worker, a reader or the preview for ever: pipes where
// files are expected (in the shared thumbnail cache, or swapped in for the file being
// read), and thumbnailer programs that hang, leave children behind or write too much.
#include "Extractor.h"
#include "HeifFixture.h"
#include "HeifImage.h"
#include "MediaTestSupport.h"
#include "QuickLookContent.h"
#include "SharedThumbnails.h"
#include "SystemThumbnailers.h"
#include "ThumbnailCache.h"
#include "Waits.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

bool makePipe(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Whether the process still runs (a zombie waiting for its parent does not).
bool running(const QByteArray &pid)
{
    const QByteArray stat = TestSupport::readFile("/proc/" + QString::fromLatin1(pid) + "/stat");
    const qsizetype end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z';
}

TEST(HostileFiles, APipeAtAThumbnailsNameInTheSharedCacheIsPassedBy)
{
    const QString path = MediaTest::colourPng(TestSupport::makeFolder(QStringLiteral("cache-pipes")) + "/photo.png",
                                              Qt::green, {300, 200});
    QStringList pipes;
    for (const int pixels : {128, 256, 512, 1024}) {
        pipes << SharedThumbnails::thumbnailPath(path, pixels);
        ASSERT_TRUE(makePipe(pipes.constLast())) << pixels;
    }
    QImage made;
    EXPECT_TRUE(MediaTest::finishesWithin(5s, [&] { made = ThumbnailCache::make(path, 128); },
                                          [&] { return pipes; }));
    EXPECT_EQ(made.size(), QSize(128, 85)); // made from the file itself
}

TEST(HostileFiles, AFileSwappedForAPipeWhileItIsReadBlocksNothing)
{
    struct Case
    {
        const char *reader;
        QString name;
        std::function<void(const QString &)> read;
    };
    const Case cases[] = {
        {"thumbnail", QStringLiteral("photo.png"), [](const QString &path) { ThumbnailCache::generate(path, 128); }},
        {"preview", QStringLiteral("photo.png"),
         [](const QString &path) { QuickLookContent::load(path, QSize(400, 400)); }},
        {"text reader", QStringLiteral("notes.txt"), [](const QString &path) { Extractor::extract(path, false); }},
    };
    const QString dir = TestSupport::makeFolder(QStringLiteral("swapped"));
    const QString picture = MediaTest::colourPng(dir + "/picture.png", Qt::blue, {1600, 1200});
    for (const Case &c : cases) {
        const QString path = dir + u'/' + c.name;
        const QString pipe = dir + QStringLiteral("/pipe");
        // The pipe takes the file's name at a different moment of each reading.
        for (int round = 0; round < 30; ++round) {
            QFile::remove(path);
            if (c.name.endsWith(QLatin1String(".png")))
                ASSERT_TRUE(QFile::copy(picture, path));
            else
                TestSupport::writeFile(path, QByteArray(200000, 'a'));
            ASSERT_TRUE(makePipe(pipe));
            std::thread swapper([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(150 * round));
                std::rename(QFile::encodeName(pipe).constData(), QFile::encodeName(path).constData());
            });
            const bool inTime = MediaTest::finishesWithin(5s, [&] { c.read(path); }, [&] { return QStringList{path}; });
            swapper.join();
            ASSERT_TRUE(inTime) << c.reader << " blocked in round " << round;
        }
    }
}

TEST(HostileFiles, AThumbnailerEndsWithEverythingItStartedAndWritesLittle)
{
    const QString red = MediaTest::colourPng(TestSupport::root() + "/red.png", Qt::red);
    const QString video = TestSupport::root() + "/clip.mp4";
    TestSupport::writeFile(video, "not really a video");
    struct Case
    {
        const char *name;
        QByteArray script;
    };
    const Case cases[] = {
        {"hangs", "sleep 300\n"},
        {"writes too much", "head -c 40000000 /dev/zero > \"$2.a\"\nhead -c 40000000 /dev/zero > \"$2.b\"\n"
                            "cp '" + red.toUtf8() + "' \"$2\"\n"},
        {"writes one file too large", "head -c 70000000 /dev/zero > \"$2\"\nexit 0\n"},
        {"leaves a pipe as its picture", "mkfifo \"$2\"\n"},
    };
    for (const Case &c : cases) {
        const QString folder = TestSupport::makeFolder(QString::fromLatin1(c.name).replace(u' ', u'-'));
        const QString pidFile = folder + "/child.pid", outputFile = folder + "/output";
        // Each starts a child in a session of its own first, which a group kill misses.
        MediaTest::installThumbnailer(QString::fromLatin1(c.name).replace(u' ', u'-'),
                                      "setsid sleep 300 &\necho $! > '" + pidFile.toUtf8() + "'\necho \"$2\" > '" +
                                          outputFile.toUtf8() + "'\n" + c.script);
        const auto entry = SystemThumbnailers::forMimeType(QStringLiteral("video/mp4"));
        ASSERT_TRUE(entry);
        QImage image;
        const bool inTime = MediaTest::finishesWithin(
            8s, [&] { image = SystemThumbnailers::run(*entry, video, 64, {}, 1500ms); },
            [&] { return QStringList{QString::fromUtf8(TestSupport::readFile(outputFile).trimmed())}; });
        EXPECT_TRUE(inTime) << c.name;
        EXPECT_TRUE(image.isNull()) << c.name;
        const QByteArray child = TestSupport::readFile(pidFile).trimmed();
        ASSERT_FALSE(child.isEmpty()) << c.name;
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !running(child); }, 3000)) << c.name;
        if (running(child))
            ::kill(pid_t(child.toInt()), SIGKILL);
    }
}

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header declares `size` and whose data is a few bytes.
QByteArray pngDeclaring(QSize size)
{
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // IHDR's width and height follow the signature, the chunk's length and its type.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(size.width() >> (24 - 8 * i));
        png[20 + i] = char(size.height() >> (24 - 8 * i));
    }
    const quint32 crc = crc32(png.mid(12, 17)); // the chunk's type and data
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

// Files of a few kilobytes that declare gigapixels, or name one tile a thousand times, are
// refused before anything is decoded, wherever they are read; the same pictures declaring
// what they hold are read.
TEST(HostileFiles, AnImageDeclaringHugeSizesIsRefusedBeforeDecoding)
{
    if (!HeifFixture::canEncode())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    const QString dir = TestSupport::makeFolder(QStringLiteral("declared"));
    ASSERT_TRUE(HeifFixture::write(dir + "/plain.heic", HeifFixture::receiptImage()));
    const QByteArray heic = TestSupport::readFile(dir + "/plain.heic");
    ASSERT_TRUE(HeifFixture::write(dir + "/small.heic", HeifFixture::receiptImage().scaled(64, 48)));
    const QByteArray small = TestSupport::readFile(dir + "/small.heic"); // a grid of one tile
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool refused;
    };
    const Case cases[] = {
        {"photo.heic", HeifFixture::withDeclaredSize(heic, QSize(), {32, 32}), false},
        // 256 megapixels stored, a small crop shown: what decoding would cost is the first.
        {"crafted.heic", HeifFixture::withDeclaredSize(heic, {16000, 16000}, {32, 32}), true},
        {"crafted.png", pngDeclaring({100000, 100000}), true},
        {"tiles.heic", HeifFixture::asGrid(small, 2, 3), false},
        // One tile named 1600 times, and tiles that declare 256 megapixels each.
        {"many-tiles.heic", HeifFixture::asGrid(small, 40, 40), true},
        {"huge-tiles.heic", HeifFixture::asGrid(small, 2, 2, {16000, 16000}), true},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        const QString path = dir + u'/' + QLatin1String(c.name);
        TestSupport::writeFile(path, c.bytes);
        QElapsedTimer clock;
        clock.start();
        const QImage thumbnail = ThumbnailCache::generate(path, 128);
        const QuickLookContent preview = QuickLookContent::load(path, QSize(400, 400));
        const QImage forRecognition = Extractor::imageForRecognition(path);
        EXPECT_LT(clock.elapsed(), 3000) << c.name;
        EXPECT_EQ(thumbnail.isNull(), c.refused) << c.name;
        EXPECT_EQ(preview.image.isNull(), c.refused) << c.name;
        EXPECT_EQ(forRecognition.isNull(), c.refused) << c.name;
        if (QLatin1String(c.name).endsWith(QLatin1String(".heic"))) {
            EXPECT_EQ(HeifImage::read(path).isNull(), c.refused) << c.name;
            if (QLatin1String(c.name) == QLatin1String("photo.heic"))
                EXPECT_EQ(HeifImage::read(path).size(), QSize(32, 32)) << c.name;
        }
    }
}

// A 24 KB file whose grid of 180 tiles covers 8192 × 8192 pixels, every tile the same coded
// picture: decoding it takes half a gigabyte and most of a minute of CPU, and libheif cannot
// be stopped once it runs. It is refused before decoding, wherever it is read, and so is the
// same file padded to 424 KB with an empty box, which its size no longer excuses.
TEST(HostileFiles, ASmallGridDeclaringAHugeCanvasCostsLittle)
{
    if (!HeifFixture::canEncode())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    const QString dir = TestSupport::makeFolder(QStringLiteral("grid"));
    // Sides that are not whole blocks of the encoder: libheif stores it as a grid of one tile.
    ASSERT_TRUE(HeifFixture::write(dir + "/tile.heic", HeifFixture::receiptImage().scaled(685, 550)));
    const QByteArray grid =
        HeifFixture::asGrid(TestSupport::readFile(dir + "/tile.heic"), 12, 15, {}, {8192, 8192});
    ASSERT_FALSE(grid.isEmpty());
    EXPECT_LT(grid.size(), 40 * 1024);
    const quint32 padding = 424 * 1000 - quint32(grid.size());
    QByteArray freeBox(int(padding), '\0');
    for (int i = 0; i < 4; ++i)
        freeBox[i] = char(padding >> (24 - 8 * i));
    freeBox.replace(4, 4, "free");

    const auto usage = [] {
        rusage now{};
        ::getrusage(RUSAGE_SELF, &now);
        return now;
    };
    const auto cpuSeconds = [](const rusage &u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    for (const auto &[name, bytes] : {std::pair{"grid.heic", grid}, std::pair{"padded.heic", grid + freeBox}}) {
        SCOPED_TRACE(name);
        const QString path = dir + u'/' + QLatin1String(name);
        TestSupport::writeFile(path, bytes);
        const struct
        {
            const char *what;
            std::function<QImage()> read;
        } readers[] = {
            {"thumbnail", [&] { return ThumbnailCache::generate(path, 128); }},
            {"preview", [&] { return QuickLookContent::load(path, QSize(400, 400)).image; }},
            {"recognition", [&] { return Extractor::imageForRecognition(path); }},
            {"whole", [&] { return HeifImage::read(path); }},
        };
        for (const auto &reader : readers) {
            SCOPED_TRACE(reader.what);
            const rusage before = usage();
            const QImage image = reader.read();
            const rusage after = usage();
            EXPECT_TRUE(image.isNull());
            // Past these bounds the file was decoded; the next reader would decode it again.
            ASSERT_LT(cpuSeconds(after) - cpuSeconds(before), 2.0);
            ASSERT_LT(after.ru_maxrss - before.ru_maxrss, 150 * 1024); // kilobytes
        }
    }
}

} // namespace
