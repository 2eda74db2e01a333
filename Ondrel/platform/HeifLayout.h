#pragma once

#include <QList>
#include <QSize>
#include <QtGlobal>

#include <optional>

class QIODevice;

// What decoding the primary image of a HEIF file costs, read from its boxes alone before
// libheif decodes anything: the pixels of every image decoded on the way (a grid's canvas
// and each of its tiles, as often as the grid names them) and the number of those tiles.
// A file of a few kilobytes can name one tile thousands of times.
namespace HeifLayout {

struct Cost
{
    qint64 pixels = 0;
    qint64 tiles = 0;
};

// None when the file's boxes cannot be read or name no primary image.
std::optional<Cost> primaryCost(QIODevice &file);

// One of the transformations a primary image is shown with (irot, imir, clap).
struct Transform
{
    enum Kind { rotation, mirror, crop } kind = rotation;
    int quarterTurns = 0;     // rotation: anticlockwise
    bool topToBottom = false; // mirror: rows swapped top for bottom, else columns left for right
    // crop: the clean aperture's width, height and the offsets of its centre from the
    // picture's, each a fraction; the offsets may be negative.
    double width = 0, height = 0, horizontalOffset = 0, verticalOffset = 0;
};

// A primary image that is a grid of coded tiles, as its boxes declare it.
struct Grid
{
    QSize canvas;         // the grid's size before its transformations
    QSize tile;           // the first tile's; every tile has the same
    int columns = 0;      // tiles across (rows: tiles.size() / columns)
    QList<quint32> tiles; // item numbers, row by row
    // Where in the file each tile's flags byte lies: its lowest bit hides the tile, which
    // keeps libheif from decoding it on its own.
    QList<qint64> hiddenFlags;
    QList<Transform> transforms; // in the order the file lists them
};

// The primary image's grid; none when the primary image is no grid, its tiles do not
// cover its canvas in whole columns and rows as a grid's must, or the boxes cannot be read.
std::optional<Grid> primaryGrid(QIODevice &file);

} // namespace HeifLayout
