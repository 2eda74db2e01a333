#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// HEIC photos for tests, written with libheif's encoder when the machine has one; else the
// receipt is copied from tests/support/fixtures/receipt.heic, which the generator
// (marovel_heif_fixture) wrote from the same drawing.
namespace HeifFixture {

// Whether libheif can encode HEVC here.
bool canEncode();

// Writes `upright` as a HEIC file whose pixels are stored turned a quarter to the left
// with a container orientation that turns them back (as phones store portrait photos),
// and with EXIF naming a camera. False when there is no encoder or writing fails.
bool write(const QString &path, const QImage &upright);

// The HEIC file `heic` (one image, as write() makes it of the receipt) changed to declare
// its stored image `declared` large (its ispe property; an invalid size keeps it) and
// cropped to `shown` in the middle (a clap property added): what a crafted file does to
// look small while it declares gigapixels. Empty when the file's boxes are not as expected.
QByteArray withDeclaredSize(const QByteArray &heic, QSize declared, QSize shown);

// A HEIC file that libheif stores as a grid of one tile (write() of a picture whose sides
// are not whole blocks of the encoder, one smaller than 64 pixels for one) made a grid of
// `rows` × `columns` references to that one tile, its canvas `canvas` or, when invalid,
// covering them; a valid `tileDeclared` replaces the size the tile declares. What a crafted
// file does to cost a thousand decodes in a few kilobytes. Empty when the file's boxes are
// not as expected.
QByteArray asGrid(const QByteArray &heic, int rows, int columns, QSize tileDeclared = {}, QSize canvas = {});

// A HEIC file whose primary image is a grid of `tileSide`-pixel tiles (a multiple of 8), each
// its own coded picture, covering `stored` (the canvas, cropped at the right and bottom
// from whole tiles), shown with `transforms` (irot(), imir(), clap() boxes, in that order),
// as a phone writes a large photo. Empty when there is no encoder.
QByteArray grid(const QImage &stored, int tileSide, const QList<QByteArray> &transforms = {});
// The grid's transformation properties: turned `quarterTurns` anticlockwise; mirrored
// (`axis` 0: top for bottom, 1: left for right, as libheif reads it); cropped to `size`
// around the centre moved by `offset` (whole pixels).
QByteArray irot(int quarterTurns);
QByteArray imir(int axis);
QByteArray clap(QSize size, QPoint offset = {});

// The till receipt every HEIC test reads: a portrait page of black text on white.
QImage receiptImage();
inline constexpr const char *receiptText = "GREEN GROCER MARKET\n2024-03-05 14:22\nAPPLES 3.20\n"
                                           "BANANAS 1.85\nSUBTOTAL 5.05\nTAX 0.40\nTOTAL 5.45\nCARD 5.45";
// Writes the receipt as HEIC at `path`: encoded now, or the checked-in copy.
bool writeReceipt(const QString &path);

} // namespace HeifFixture
