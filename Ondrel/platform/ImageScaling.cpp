#include "ImageScaling.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Qt splits a conversion or a scaling from 2 × 65,536 source pixels on, and a fill from 96
// rows on; pieces stay below both.
constexpr qsizetype piecePixels = 65536;
constexpr int bandRows = 64;

// The image in a format of four 8-bit channels whose plain average is right: RGB32 when
// opaque, premultiplied ARGB32 otherwise; RGBX8888 (an opaque photo's pixels as libheif
// gives them) as it is. Converted a strip of rows at a time.
QImage fourChannels(const QImage &image)
{
    const QImage::Format work =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() == work || image.format() == QImage::Format_RGBX8888)
        return image;
    QImage result(image.size(), work);
    if (result.isNull())
        return {};
    const int rows = int(std::max<qsizetype>(1, piecePixels / image.width()));
    for (int y = 0; y < image.height(); y += rows) {
        const int count = std::min(rows, image.height() - y);
        const QImage strip = image.copy(0, y, image.width(), count).convertToFormat(work);
        for (int row = 0; row < count; ++row)
            std::copy_n(strip.constScanLine(row), size_t(image.width()) * 4,
                        result.scanLine(y + row));
    }
    return result;
}

// Which source pixels make one target pixel along an axis, and how much of each.
struct Span
{
    int first = 0;
    std::vector<float> weights; // summing to 1
};

std::vector<Span> spans(int source, int target)
{
    std::vector<Span> result(static_cast<size_t>(target));
    const double step = double(source) / target;
    for (int i = 0; i < target; ++i) {
        const double from = i * step, to = std::min(double(source), (i + 1) * step);
        Span &span = result[size_t(i)];
        span.first = int(from);
        for (int s = span.first; s < to; ++s)
            span.weights.push_back(
                float((std::min(to, s + 1.0) - std::max(from, double(s))) / step));
    }
    return result;
}

} // namespace

namespace ImageScaling {

bool decodable(const QSize &size)
{
    return !size.isEmpty() && qint64(size.width()) * size.height() * 4 <= largestDecode;
}

QSize reducedTo(const QSize &size, qint64 pixels)
{
    const qint64 area = qint64(size.width()) * size.height();
    if (size.isEmpty() || pixels < 1 || area <= pixels)
        return size;
    const double scale = std::sqrt(double(pixels) / double(area));
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

QImage fittedDown(const QImage &image, int pixels)
{
    if (pixels < 1 || image.isNull() || (image.width() <= pixels && image.height() <= pixels))
        return image;
    const QSize size = image.size().scaled(pixels, pixels, Qt::KeepAspectRatio).expandedTo({1, 1});
    const QImage source = fourChannels(image);
    QImage result(size, source.format());
    if (source.isNull() || result.isNull())
        return {};

    const std::vector<Span> columns = spans(source.width(), size.width());
    const std::vector<Span> rows = spans(source.height(), size.height());
    const int channels = size.width() * 4;
    std::vector<float> across(static_cast<size_t>(channels)), sum(static_cast<size_t>(channels));
    int acrossRow = -1; // the source row `across` holds, reduced along the row
    for (int y = 0; y < size.height(); ++y) {
        std::fill(sum.begin(), sum.end(), 0.f);
        const Span &down = rows[size_t(y)];
        for (size_t r = 0; r < down.weights.size(); ++r) {
            const int sourceRow = down.first + int(r);
            if (sourceRow != acrossRow) {
                const uchar *line = source.constScanLine(sourceRow);
                for (int x = 0; x < size.width(); ++x) {
                    const Span &along = columns[size_t(x)];
                    float pixel[4] = {};
                    const uchar *from = line + qsizetype(along.first) * 4;
                    for (const float weight : along.weights) {
                        for (int c = 0; c < 4; ++c)
                            pixel[c] += weight * from[c];
                        from += 4;
                    }
                    std::copy_n(pixel, 4, &across[size_t(x) * 4]);
                }
                acrossRow = sourceRow;
            }
            const float weight = down.weights[r];
            for (int c = 0; c < channels; ++c)
                sum[size_t(c)] += weight * across[size_t(c)];
        }
        uchar *out = result.scanLine(y);
        for (int c = 0; c < channels; ++c)
            out[c] = uchar(std::clamp(std::lround(sum[size_t(c)]), 0L, 255L));
    }
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.setColorSpace(image.colorSpace());
    return result;
}

void paintInBands(QImage &target, const std::function<void(QPainter &)> &paint)
{
    for (int y = 0; y < target.height(); y += bandRows) {
        QPainter painter(&target);
        painter.setClipRect(QRect(0, y, target.width(), bandRows));
        paint(painter);
    }
}

} // namespace ImageScaling
