#pragma once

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

} // namespace HeifLayout
