#pragma once

#include <QImage>

#include <functional>
#include <vector>

// Image work for thumbnails done on the calling thread alone. Qt splits large smooth
// scalings, format conversions and fills over its global thread pool and waits for the
// pieces; its own drawing on the GUI thread uses that pool the same way, so pieces of a
// worker's image queued there make the GUI thread wait. These helpers keep every piece
// below the size Qt would split, with the same result.
namespace ImageScaling {

// The largest image decoded whole, in bytes at four per pixel (134 megapixels): a larger
// one is refused rather than let one picture take the memory of many. JPEG and PNG files
// are reduced while they are decoded, so larger ones of theirs are still read.
inline constexpr qint64 largestDecode = qint64(512) << 20;

// Whether an image of the declared `size` may be decoded whole: its pixels at four bytes
// each within largestDecode. A file of a few bytes can declare gigapixels; an unknown size
// is no answer either.
bool decodable(const QSize &size);

// `size` reduced to at most `pixels` pixels, aspect kept; unchanged when it has no more
// already or is empty. No side goes below one pixel, even where that keeps a few more.
QSize reducedTo(const QSize &size, qint64 pixels);

// The image reduced to fit a square of `pixels` (aspect kept) by area averaging, the way
// a smooth scaling reduces; unchanged when it fits already or `pixels` < 1. Alpha is
// averaged premultiplied, so transparent pixels lend no colour to the edges. An opaque
// four-channel image (RGB32, RGBX8888) is reduced in its own format, without a copy.
QImage fittedDown(const QImage &image, int pixels);

// The reduction fittedDown makes, fed one source row at a time from the top: a picture
// decoded in pieces (a HEIF grid's tiles) is reduced without ever being whole in memory.
class Reduction
{
public:
    // Takes each reduced row as it is finished, instead of the reduction keeping it.
    using RowSink = std::function<void(int row, const uchar *line)>;

    // Reduces `from` to `to` (neither side larger) in `format`, one of four 8-bit channels
    // averaged as they are (RGB32, premultiplied ARGB32, RGBX8888). With a `sink`, the
    // reduced rows go to it one by one, top to bottom, and none is kept.
    Reduction(QSize from, QSize to, QImage::Format format, RowSink sink = {});
    // The next row of the source: from.width() pixels of four bytes each.
    void addRow(const uchar *line);
    // Whether every reduced row was made.
    bool finished() const;
    // The reduced picture once finished, without a sink; null before, or when the sizes
    // were wrong or memory ran out.
    QImage result() const;

private:
    // Which source pixels make one target pixel along an axis, and how much of each.
    struct Span
    {
        int first = 0;
        std::vector<float> weights; // summing to 1
    };
    static std::vector<Span> spans(int source, int target);

    QSize m_size;
    RowSink m_sink;
    int m_sourceRow = 0; // rows added so far
    int m_target = 0;    // the first target row not made yet
    QImage m_result;
    std::vector<uchar> m_line; // the row given to the sink
    std::vector<Span> m_columns, m_rows;
    std::vector<float> m_across, m_sum; // the current row reduced along; the target row's sum
};

// Runs `paint` once per band of a few rows, clipped to that band, onto `target`; the
// painter's transform is the target's own. For drawings whose painting costs little next
// to its pixels (an SVG at thumbnail size).
void paintInBands(QImage &target, const std::function<void(QPainter &)> &paint);

} // namespace ImageScaling
