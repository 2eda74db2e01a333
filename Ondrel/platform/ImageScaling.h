#pragma once

#include <QImage>

#include <functional>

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

// Runs `paint` once per band of a few rows, clipped to that band, onto `target`; the
// painter's transform is the target's own. For drawings whose painting costs little next
// to its pixels (an SVG at thumbnail size).
void paintInBands(QImage &target, const std::function<void(QPainter &)> &paint);

} // namespace ImageScaling
