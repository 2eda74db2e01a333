#include "ImageBudget.h"

#include "ImageScaling.h"

#include <QIODevice>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace {

quint32 bigEndian(const QByteArray &bytes, int at, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// A PNG's header: size, bit depth, colour type and interlacing.
struct Png
{
    QSize size;
    int depth = 0;
    int colourType = 0;
    bool interlaced = false;
};

std::optional<Png> png(QIODevice &file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(29);
    if (head.size() < 29 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    const quint32 width = bigEndian(head, 16, 4), height = bigEndian(head, 20, 4);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return std::nullopt;
    return Png{QSize(int(width), int(height)), quint8(head[24]), quint8(head[25]), head[28] != 0};
}

qint64 area(QSize size)
{
    return qint64(size.width()) * size.height();
}

// The size of a JPEG decoded at `eighths` of each side, as libjpeg rounds it.
QSize inEighths(QSize size, int eighths)
{
    return QSize(int((qint64(size.width()) * eighths + 7) / 8),
                 int((qint64(size.height()) * eighths + 7) / 8));
}

} // namespace

std::optional<ImageBudget::Jpeg> ImageBudget::jpeg(QIODevice &file)
{
    if (!file.seek(0) || file.read(2) != "\xFF\xD8")
        return std::nullopt;
    Jpeg jpeg;
    int components = 0;
    // Markers, each with its length, up to the first scan: a few dozen at most, some of
    // them long (EXIF, colour profiles in pieces) and skipped by their length.
    for (int markers = 0; markers < 1000; ++markers) {
        QByteArray head = file.read(2);
        while (head.size() == 2 && quint8(head[1]) == 0xFF) // fill bytes before a marker
            head = head.mid(1) + file.read(1);
        if (head.size() < 2 || quint8(head[0]) != 0xFF)
            return std::nullopt;
        const int marker = quint8(head[1]);
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        const QByteArray lengthBytes = file.read(2);
        if (lengthBytes.size() < 2)
            return std::nullopt;
        const int length = int(bigEndian(lengthBytes, 0, 2));
        if (length < 2)
            return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame || marker == 0xDA) {
            const QByteArray segment = file.read(length - 2);
            if (segment.size() < length - 2)
                return std::nullopt;
            if (marker == 0xDA) {
                if (components == 0 || segment.isEmpty())
                    return std::nullopt;
                jpeg.buffered = jpeg.buffered || quint8(segment[0]) < components;
                return jpeg;
            }
            if (segment.size() < 6)
                return std::nullopt;
            jpeg.size = QSize(int(bigEndian(segment, 3, 2)), int(bigEndian(segment, 1, 2)));
            components = quint8(segment[5]);
            if (jpeg.size.isEmpty() || components == 0 || segment.size() < 6 + 3 * components)
                return std::nullopt;
            // Progressive frames: SOF2, SOF6, SOF10, SOF14.
            jpeg.buffered = (marker & 3) == 2;
            int mostAcross = 1, mostDown = 1;
            for (int c = 0; c < components; ++c) {
                const int sampling = quint8(segment[6 + 3 * c + 1]);
                mostAcross = std::max(mostAcross, sampling >> 4);
                mostDown = std::max(mostDown, sampling & 15);
            }
            // Each component's blocks, rounded up to whole units of its sampling, at two
            // bytes for each of a block's 64 coefficients.
            jpeg.coefficientBytes = 0;
            for (int c = 0; c < components; ++c) {
                const int sampling = quint8(segment[6 + 3 * c + 1]);
                const int across = std::max(1, sampling >> 4), down = std::max(1, sampling & 15);
                const qint64 width =
                    (qint64(jpeg.size.width()) * across + mostAcross - 1) / mostAcross;
                const qint64 height = (qint64(jpeg.size.height()) * down + mostDown - 1) / mostDown;
                const qint64 blocksAcross = ((width + 7) / 8 + across - 1) / across * across;
                const qint64 blocksDown = ((height + 7) / 8 + down - 1) / down * down;
                jpeg.coefficientBytes += blocksAcross * blocksDown * 64 * 2;
            }
            continue;
        }
        if (!file.seek(file.pos() + length - 2))
            return std::nullopt;
    }
    return std::nullopt;
}

ImageBudget::Plan ImageBudget::plan(QIODevice &file, QImageReader &reader, qint64 pixels)
{
    const std::optional<Jpeg> jpegHeader = jpeg(file);
    const std::optional<Png> pngHeader = jpegHeader ? std::nullopt : png(file);
    file.seek(0);
    const QSize stored = jpegHeader  ? jpegHeader->size
                         : pngHeader ? pngHeader->size
                                     : reader.size();
    if (stored.isEmpty())
        return {};

    if (jpegHeader) {
        if (jpegHeader->buffered && jpegHeader->coefficientBytes > bufferedJpegBytes)
            return {};
        if (area(stored) <= pixels)
            return {Plan::whole, stored};
        // The largest fraction of its blocks (in eighths of a side) whose decode holds no
        // more than the pixels asked: decoded at that size directly, nothing reduced after.
        for (int eighths = 7; eighths >= 1; --eighths) {
            if (area(inEighths(stored, eighths)) <= pixels) {
                // Qt picks the fraction from the size asked: the rounded-down size makes it
                // pick this one (libjpeg's rounding up may give a row or column more, which
                // Qt then scales away).
                return {Plan::scaled,
                        QSize(std::max(1, int(qint64(stored.width()) * eighths / 8)),
                              std::max(1, int(qint64(stored.height()) * eighths / 8)))};
            }
        }
        return {};
    }
    if (area(stored) > mostPixels)
        return {};
    // An 8-bit colour PNG that is not interlaced is reduced by Qt a row at a time as it is
    // decoded; other PNGs (grey, palette, 16-bit, interlaced) are decoded whole first.
    if (pngHeader && !pngHeader->interlaced && pngHeader->depth == 8 &&
        (pngHeader->colourType == 2 || pngHeader->colourType == 6)) {
        if (area(stored) <= pixels)
            return {Plan::whole, stored};
        return {Plan::scaled, ImageScaling::reducedTo(stored, pixels)};
    }
    // Decoded whole, in the format the reader names (four bytes a pixel when it names none,
    // as WebP's and GIF's; eight for 16-bit colour).
    const QImage::Format format = reader.imageFormat();
    const int depth =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    if (area(stored) * std::max(depth, 1) > wholeBytes * 8)
        return {};
    return {Plan::whole, stored};
}
