#pragma once

#include <QSize>
#include <QtGlobal>

#include <optional>

class QIODevice;
class QImageReader;

// How much of an image file (JPEG, PNG, TIFF, WebP, BMP, GIF through Qt's readers) is decoded
// to read its text: a fixed budget of pixels and memory whatever the file's size, decided from
// its header before anything is decoded. A picture larger than what is read is reduced while
// it is decoded where its format allows (JPEG at a fraction of its blocks, PNG row by row),
// else decoded whole and reduced after, and refused past what either costs at most.
namespace ImageBudget {

// The most bytes a picture is decoded whole into before its reduction: an A4 page scanned in
// colour at 640 dpi (40 megapixels, as scanners write TIFF), a 64-megapixel grey scan, a
// bilevel fax of any size up to mostPixels.
inline constexpr qint64 wholeBytes = qint64(160) << 20;
// The most pixels decoded at all, whole or a row at a time (an A4 page scanned at 600 dpi has
// 35 million; a PNG of one colour this large is a few hundred kilobytes).
inline constexpr qint64 mostPixels = 64'000'000;
// A progressive JPEG (or one whose colours come in separate scans) is held as the
// coefficients of all its blocks, two bytes a sample, before any row is decoded: at most this
// many (a 16-megapixel photo's with its colours at half resolution).
inline constexpr qint64 bufferedJpegBytes = qint64(48) << 20;

// What a JPEG file's header declares.
struct Jpeg
{
    QSize size;
    // Whether the whole image is held as coefficients while it is decoded: progressive, or
    // its first scan does not hold every colour component.
    bool buffered = false;
    qint64 coefficientBytes = 0; // what that holding takes, every component's blocks
};

// The header of the JPEG file `file` (read from its start; its position is left anywhere);
// none when it is not a JPEG or its markers end before the first scan.
std::optional<Jpeg> jpeg(QIODevice &file);

struct Plan
{
    enum Decoding { refused, whole, scaled } decoding = refused;
    // scaled: the size asked of the reader, which it decodes at directly; whole: the stored
    // size, reduced to at most the pixels asked after decoding.
    QSize size;
};

// How the picture in `file` (a regular file; its position is put back at its start) is decoded
// for at most `pixels` pixels by `reader`, made on that file.
Plan plan(QIODevice &file, QImageReader &reader, qint64 pixels);

} // namespace ImageBudget
