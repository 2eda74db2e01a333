// What reading the text of a picture decodes, in the worst case each decoder's budget allows,
// measured as a cold process reading one file as recognition reads it:
//   decode_bench make FOLDER   writes the pictures (crafted ones in a moment; a phone's
//                              48-megapixel HEIF photo of 192 tiles takes a minute to encode)
//   decode_bench read FILE     reads FILE as recognition does and prints
//                              "CPU_MS WALL_MS PEAK_MB WIDTHxHEIGHT": CPU time of every thread
//                              of the process during the read, and how far its peak resident
//                              memory rose above what the process held before it
// bench/decode.sh runs them.
#include "CraftedImages.h"
#include "Extractor.h"
#include "HeifFixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <random>

#include <sys/resource.h>

namespace {

bool save(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray padded(QByteArray heif, qint64 size)
{
    const qint64 padding = size - heif.size();
    if (padding < 8)
        return heif;
    QByteArray freeBox(padding, '\0');
    freeBox.replace(0, 4, CraftedImages::bigEndian(4, quint64(padding))).replace(4, 4, "free");
    return heif + freeBox;
}

// A photo of a printed page on a desk: sensor noise over a grey ground, the page, its text.
QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    std::mt19937 random(20251214);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grey = 120 + int(random() % 16);
            line[x] = qRgb(grey, grey, grey + 6);
        }
    }
    QPainter painter(&image);
    const QRect page(size.width() / 5, size.height() / 15, size.width() * 3 / 5,
                     size.height() * 13 / 15);
    painter.fillRect(page, QColor(236, 234, 228));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size.height() / 40);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 34));
    for (int line = 0; line < 12; ++line)
        painter.drawText(
            page.left() + page.width() / 10, page.top() + (line + 1) * page.height() / 14,
            QStringLiteral("Line %1 of the invoice 2024-0315   1,234.56").arg(line + 1));
    return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

QImage flat(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    return image;
}

int make(const QString &folder)
{
    using CraftedImages::jpeg;
    using CraftedImages::png;
    bool ok = true;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        ok = save(folder + u'/' + QLatin1String(name), bytes) && ok;
    };
    // The reference: a 16-megapixel photo, as large as recognition reads, read whole.
    write("reference.jpg", encoded(photo({4618, 3464}), "jpeg", 90));
    // Each decoder's worst case within the budget.
    write("jpeg-eighth.jpg", jpeg({32000, 32000}, true));
    write("jpeg-quarter.jpg", jpeg({31992, 31992}, true)); // Qt alone would decode a quarter
    write("jpeg-progressive.jpg", jpeg({4096, 4096}, true, true));
    write("png-rows.png", png({8000, 8000}, 2));
    write("png-grey.png", png({8000, 8000}, 0));
    write("png-interlaced.png", png({4000, 4000}, 6, true));
    write("webp.webp", encoded(flat({4000, 4000}), "webp"));
    write("tiff.tiff", encoded(flat({4000, 4000}), "tiff"));
    // Past the budget (what was decoded before it): refused.
    write("past-jpeg.jpg", jpeg({32008, 32008}, true));
    write("past-progressive.jpg", jpeg({16000, 16000}, false, true));
    write("past-png-interlaced.png", png({11585, 11585}, 2, true));
    write("past-png-grey.png", png({11585, 11585}, 0));
    write("past-webp.webp", encoded(flat({10000, 10000}), "webp"));
    if (HeifFixture::canEncode()) {
        // One coded tile named 154 times over a canvas of 58 megapixels, padded to 300 KB:
        // 116 million pixels, within what a HEIF picture may decode.
        const QString tile = folder + "/tile.heic";
        ok = HeifFixture::write(tile, flat({685, 550})) && ok;
        QFile tileFile(tile);
        tileFile.open(QIODevice::ReadOnly);
        const QByteArray tiled = tileFile.readAll();
        write("heif-grid.heic", padded(HeifFixture::asGrid(tiled, 14, 11), 300'000));
        // The same grid over 8192 x 8192 pixels padded to 424 KB: past the budget.
        write("past-heif-grid.heic",
              padded(HeifFixture::asGrid(tiled, 12, 15, {}, {8192, 8192}), 424'000));
        // A picture of one coded image as large as is decoded whole.
        ok = HeifFixture::write(folder + "/heif-single.heic", flat({4096, 3072})) && ok;
        // A phone's 48-megapixel photo: 192 tiles of 512, each its own coded picture.
        write("photo-48mp.heic",
              HeifFixture::grid(photo({6048, 8064}), 512, {HeifFixture::irot(3)}));
    }
    write("photo-48mp.jpg", encoded(photo({8000, 6000}), "jpeg", 92));
    return ok ? 0 : 1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

int read(const QString &path)
{
    const long before = residentKilobytes();
    const double cpu = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const QImage image = Extractor::imageForRecognition(path);
    const double cpuUsed = cpuSeconds() - cpu;
    const qint64 wallUsed = wall.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.0f %lld %.0f %dx%d\n", cpuUsed * 1000, static_cast<long long>(wallUsed),
                double(usage.ru_maxrss - before) / 1024, image.width(), image.height());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"make")
        return make(args[2]);
    if (args.size() == 3 && args[1] == u"read")
        return read(args[2]);
    std::fprintf(stderr, "usage: decode_bench make FOLDER | read FILE\n");
    return 2;
}
