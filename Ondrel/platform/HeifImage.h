#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// HEIC/HEIF photos (what phones save), read through libheif: the primary image with its
// rotation, mirroring and cropping applied, as the camera meant it to be seen. Safe to
// call from several threads at once.
namespace HeifImage {

// The longest side of any image in a file that is decoded at all.
inline constexpr int largestSide = 16384;
// The most tiles decoded for one picture (a 48-megapixel phone photo has 192).
inline constexpr int mostTiles = 1024;

// The most pixels a file may have decoded per byte it holds. Photographs stay far below:
// a 48-megapixel phone photo of 4.8 MB has 10 per byte, twice that counting its grid's tiles
// as well as its canvas. A file of a few kilobytes whose grid names one small coded tile
// over and over declares thousands per byte, and libheif cannot be stopped once it decodes.
inline constexpr qint64 mostPixelsPerByte = 400;
// The decode every picture is allowed whatever its size on disk (a flat picture compresses
// to almost nothing): a 12-megapixel photo's canvas and tiles, 25 million, with room.
inline constexpr qint64 alwaysDecodedPixels = 32'000'000;
// The most any picture may decode whatever its size on disk, so padding a file buys no
// larger decode: a 50-megapixel phone photo's canvas and tiles, 100 million, with room.
inline constexpr qint64 mostDecodedPixels = 120'000'000;

// A reduced read decodes a grid a tile at a time and holds one row of its tiles at once,
// at most this many pixels: 16 MB, a 50-megapixel photo's row of 16 tiles of 512 pixels.
inline constexpr qint64 largestTileRow = qint64(1) << 22;
// What readReduced() decodes whole when the picture is no grid (nor a camera's photo, which
// is a grid of tiles decoded a tile at a time): libheif decodes it in one call that nothing
// stops, at about 7 bytes a pixel on the way and near two seconds of CPU for 12 megapixels.
inline constexpr qint64 mostWholePixels = 4096 * 3072;

// Whether decoding `pixels` (a canvas and all its tiles, HeifLayout::Cost) from a file of
// `fileBytes` bytes is what a photograph costs.
bool plausibleCost(qint64 pixels, qint64 fileBytes);

// Whether the file starts like a HEIF container libheif can read (by content, not name).
bool isHeif(const QString &path);

// The primary image, upright; scaled down to fit a square of `maxPixels` when that is
// positive and the image is larger, never enlarged. Null when it cannot be decoded or
// is not ImageScaling::decodable() at the size its container declares (before cropping),
// or when its grid names more tiles, or more pixels of them, than a photo has, or more
// than plausibleCost() for the file's size.
//
// Scaled down, a grid is decoded a tile at a time into the reduced picture, never whole (one
// whose tiles do not make whole columns and rows of the grid is refused), and `stop` (when
// given) is asked before each tile: true gives a null image.
QImage read(const QString &path, int maxPixels = 0, const std::function<bool()> &stop = {});

// The primary image, upright, reduced to at most `pixelCount` pixels (aspect kept, never
// enlarged), as read() scaled down; a picture that is no grid only up to mostWholePixels.
QImage readReduced(const QString &path, qint64 pixelCount, const std::function<bool()> &stop = {});

} // namespace HeifImage
