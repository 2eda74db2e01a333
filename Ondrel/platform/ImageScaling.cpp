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

// The format of four 8-bit channels whose plain average is right for `image`: RGB32 when
// opaque, premultiplied ARGB32 otherwise; RGBX8888 (an opaque photo's pixels as libheif
// gives them) as it is.
QImage::Format fourChannelFormat(const QImage &image)
{
    if (image.format() == QImage::Format_RGBX8888)
        return QImage::Format_RGBX8888;
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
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

std::vector<Reduction::Span> Reduction::spans(int source, int target)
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

Reduction::Reduction(QSize from, QSize to, QImage::Format format, RowSink sink)
    : m_size(to), m_sink(std::move(sink))
{
    if (from.isEmpty() || to.isEmpty() || to.width() > from.width() || to.height() > from.height())
        return;
    if (m_sink) {
        m_line.resize(size_t(to.width()) * 4);
    } else {
        m_result = QImage(to, format);
        if (m_result.isNull())
            return;
    }
    m_columns = spans(from.width(), to.width());
    m_rows = spans(from.height(), to.height());
    m_across.resize(size_t(to.width()) * 4);
    m_sum.resize(size_t(to.width()) * 4);
}

void Reduction::addRow(const uchar *line)
{
    if (m_sum.empty() || m_target >= m_size.height())
        return;
    // Plain pointers in the loops over every pixel: a build without optimisation (the
    // sanitizers') would otherwise call a function for each element.
    const int width = m_size.width();
    const qsizetype channels = qsizetype(width) * 4;
    float *across = m_across.data();
    const Span *columns = m_columns.data();
    for (int x = 0; x < width; ++x) {
        const float *weight = columns[x].weights.data();
        const int count = int(columns[x].weights.size());
        const uchar *from = line + qsizetype(columns[x].first) * 4;
        float red = 0, green = 0, blue = 0, alpha = 0;
        for (int i = 0; i < count; ++i, from += 4) {
            red += weight[i] * from[0];
            green += weight[i] * from[1];
            blue += weight[i] * from[2];
            alpha += weight[i] * from[3];
        }
        float *pixel = across + qsizetype(x) * 4;
        pixel[0] = red;
        pixel[1] = green;
        pixel[2] = blue;
        pixel[3] = alpha;
    }
    // A source row adds to every target row whose span holds it: one, or two where a span
    // ends part of the way through it.
    float *sum = m_sum.data();
    while (m_target < m_size.height()) {
        const Span &down = m_rows[size_t(m_target)];
        const int index = m_sourceRow - down.first;
        if (index < 0)
            break;
        const int count = int(down.weights.size());
        if (index < count) {
            const float weight = down.weights[size_t(index)];
            for (qsizetype c = 0; c < channels; ++c)
                sum[c] += weight * across[c];
        }
        if (index + 1 < count)
            break;
        uchar *out = m_sink ? m_line.data() : m_result.scanLine(m_target);
        for (qsizetype c = 0; c < channels; ++c) {
            const float value = sum[c] + 0.5f; // weights and pixels are positive
            out[c] = value >= 255.f ? 255 : uchar(value);
            sum[c] = 0;
        }
        if (m_sink)
            m_sink(m_target, out);
        ++m_target;
    }
    ++m_sourceRow;
}

bool Reduction::finished() const
{
    return !m_sum.empty() && m_target == m_size.height();
}

QImage Reduction::result() const
{
    return finished() ? m_result : QImage();
}

QImage fittedDown(const QImage &image, int pixels)
{
    if (pixels < 1 || image.isNull() || (image.width() <= pixels && image.height() <= pixels))
        return image;
    const QSize size = image.size().scaled(pixels, pixels, Qt::KeepAspectRatio).expandedTo({1, 1});
    const QImage::Format work = fourChannelFormat(image);
    Reduction reduction(image.size(), size, work);
    // Rows in another format are converted a strip at a time, never the whole image at once.
    const int rows = int(std::max<qsizetype>(1, piecePixels / image.width()));
    for (int y = 0; y < image.height(); y += rows) {
        const int count = std::min(rows, image.height() - y);
        if (image.format() == work) {
            for (int row = 0; row < count; ++row)
                reduction.addRow(image.constScanLine(y + row));
            continue;
        }
        const QImage strip = image.copy(0, y, image.width(), count).convertToFormat(work);
        if (strip.isNull())
            return {};
        for (int row = 0; row < count; ++row)
            reduction.addRow(strip.constScanLine(row));
    }
    QImage result = reduction.result();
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
