/*
 * Reads a HEIF file's boxes by hand, before libheif is involved, to learn what decoding the
 * primary image costs and whether it is a grid of coded tiles. readMeta walks the top-level boxes
 * to load the meta box whole. readLayout then reads its pitm, iinf, iref and iprp boxes into a
 * Layout: per-item types, derivations, declared sizes, properties, and where each infe's flags
 * byte lies. costOf and primaryGrid work only from that Layout. Every read goes through Fields, so
 * a truncated box yields zeros and a false ok() instead of reading past its buffer.
 */
#include "HeifLayout.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QSize>

#include <algorithm>
#include <limits>

namespace {

// The meta box is read whole; libheif refuses larger ones too.
constexpr qint64 largestMeta = qint64(50) << 20;
// How deep derived images (grids of grids) are followed.
constexpr int deepestDerivation = 8;

// Big-endian fields of a box's content, read with bounds: a read past the end fails the
// reader for good.
class Fields
{
public:
    explicit Fields(QByteArrayView data) : m_data(data) {}

    quint64 take(int bytes)
    {
        // After a failure the cursor is parked at the end, so rest() is empty and every later
        // take() fails as well.
        if (bytes < 0 || m_at + bytes > m_data.size()) {
            m_ok = false;
            m_at = m_data.size();
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(m_data[m_at++]);
        return value;
    }
    QByteArrayView rest() const { return m_data.sliced(m_at); }
    bool ok() const { return m_ok; }

private:
    QByteArrayView m_data;
    qsizetype m_at = 0;
    bool m_ok = true;
};

struct Box
{
    QByteArray type;
    QByteArrayView content;
};

// The boxes one after another in `data`; stops at the first that does not fit.
QList<Box> boxes(QByteArrayView data)
{
    QList<Box> result;
    qsizetype at = 0;
    // Eight bytes are the least a box header holds: a 32-bit size and a four-character type.
    while (at + 8 <= data.size()) {
        // At most 16 bytes are viewed, enough for a 64-bit size. With fewer left, that take(8)
        // fails and the loop ends.
        Fields head(data.sliced(at, std::min<qsizetype>(16, data.size() - at)));
        quint64 size = head.take(4);
        const QByteArray type = data.sliced(at + 4, 4).toByteArray();
        qsizetype headerSize = 8;
        // A size of 1 means a 64-bit size follows the type. A size of 0 means the box runs to the
        // end of `data`.
        if (size == 1) {
            head.take(4);
            size = head.take(8);
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(data.size() - at);
        }
        // A size smaller than its own header, or running past the data, ends the list here. Boxes
        // after it are never seen.
        if (!head.ok() || size < quint64(headerSize) || size > quint64(data.size() - at))
            break;
        result.append(Box{type, data.sliced(at + headerSize, qsizetype(size) - headerSize)});
        at += qsizetype(size);
    }
    return result;
}

struct Layout
{
    quint32 primary = 0;
    QHash<quint32, QByteArray> types;           // item → item type
    QHash<quint32, QList<quint32>> derivedFrom; // item → the items it is made of ("dimg")
    QHash<quint32, QSize> sizes;                // item → its declared size (ispe)
    // An offset from the start of the meta box's content, not from the file. primaryGrid adds
    // Meta::at to make it absolute.
    QHash<quint32, qsizetype> flags;       // item → its infe's last flags byte, in the meta box
    QHash<quint32, QList<Box>> properties; // item → its properties, in their order
};

void readItemInfo(QByteArrayView content, QByteArrayView meta, Layout &layout)
{
    Fields fields(content);
    // Full boxes start with a version in the top byte and 24 bits of flags.
    const int version = int(fields.take(4) >> 24);
    fields.take(version == 0 ? 2 : 4); // entry count
    for (const Box &entry : boxes(fields.rest())) {
        if (entry.type != "infe")
            continue;
        Fields infe(entry.content);
        const int infeVersion = int(infe.take(4) >> 24);
        // Only infe versions 2 and up carry an item type, so older entries add nothing to the
        // layout.
        if (infeVersion < 2)
            continue;
        const quint32 item = quint32(infe.take(infeVersion == 2 ? 2 : 4));
        infe.take(2); // protection index
        const QByteArrayView rest = infe.rest();
        if (infe.ok() && rest.size() >= 4) {
            layout.types.insert(item, rest.first(4).toByteArray());
            // The entry's content starts with one version byte and three flag bytes, so +3 is the
            // last flags byte. `entry.content` is a view into `meta`, so the pointer difference is
            // its offset within the meta content.
            layout.flags.insert(item, entry.content.data() + 3 - meta.data());
        }
    }
}

void readReferences(QByteArrayView content, Layout &layout)
{
    Fields fields(content);
    // Version 0 of iref uses 16-bit item numbers; later versions use 32-bit ones.
    const int idBytes = (fields.take(4) >> 24) == 0 ? 2 : 4;
    for (const Box &reference : boxes(fields.rest())) {
        if (reference.type != "dimg")
            continue;
        Fields refs(reference.content);
        const quint32 from = quint32(refs.take(idBytes));
        const quint64 count = refs.take(2);
        // A second dimg box for the same item appends to the same list rather than replacing it.
        QList<quint32> &to = layout.derivedFrom[from];
        for (quint64 i = 0; i < count && refs.ok(); ++i)
            to.append(quint32(refs.take(idBytes)));
    }
}

void readProperties(QByteArrayView content, Layout &layout)
{
    QList<QSize> ispe; // by property index - 1; invalid where the property is another
    QList<Box> all;    // by property index - 1
    QByteArrayView associations;
    for (const Box &box : boxes(content)) {
        if (box.type == "ipco") {
            for (const Box &property : boxes(box.content)) {
                all.append(property);
                Fields fields(property.content);
                // Every property is read as if it were ispe (full box header, then width and
                // height); the size is kept only when the type really is ispe. Values above int's
                // range are clamped rather than wrapped.
                fields.take(4);
                const int width =
                    int(std::min<quint64>(fields.take(4), std::numeric_limits<int>::max()));
                const int height =
                    int(std::min<quint64>(fields.take(4), std::numeric_limits<int>::max()));
                ispe.append(property.type == "ispe" && fields.ok() ? QSize(width, height)
                                                                   : QSize());
            }
        } else if (box.type == "ipma") {
            associations = box.content;
        }
    }
    // Without an ipma box the view is empty, the first take() fails, and no item gets properties
    // or sizes.
    Fields fields(associations);
    const quint64 versionAndFlags = fields.take(4);
    const int idBytes = (versionAndFlags >> 24) < 1 ? 2 : 4;
    // Flag bit 1 widens property indexes from 7 to 15 bits. The top bit, the essential flag, is
    // masked off below.
    const int indexBytes = (versionAndFlags & 1) ? 2 : 1;
    const quint64 entries = fields.take(4);
    for (quint64 e = 0; e < entries && fields.ok(); ++e) {
        const quint32 item = quint32(fields.take(idBytes));
        const quint64 count = fields.take(1);
        for (quint64 a = 0; a < count && fields.ok(); ++a) {
            const quint64 index = fields.take(indexBytes) & (indexBytes == 2 ? 0x7FFF : 0x7F);
            // Index 0 means no property, and out-of-range indexes are skipped.
            if (index < 1 || index > quint64(all.size()))
                continue;
            layout.properties[item].append(all[qsizetype(index - 1)]);
            if (ispe[qsizetype(index - 1)].isValid())
                layout.sizes.insert(item, ispe[qsizetype(index - 1)]);
        }
    }
}

std::optional<Layout> readLayout(QByteArrayView meta)
{
    Layout layout;
    Fields fields(meta);
    fields.take(4); // version and flags
    bool primaryFound = false;
    // The meta box is itself a full box, so its children start after four bytes of version and
    // flags.
    for (const Box &box : boxes(fields.rest())) {
        if (box.type == "pitm") {
            Fields pitm(box.content);
            const int version = int(pitm.take(4) >> 24);
            layout.primary = quint32(pitm.take(version == 0 ? 2 : 4));
            primaryFound = pitm.ok();
        } else if (box.type == "iinf") {
            readItemInfo(box.content, meta, layout);
        } else if (box.type == "iref") {
            readReferences(box.content, layout);
        } else if (box.type == "iprp") {
            readProperties(box.content, layout);
        }
    }
    // pitm is the only box required. A file without iinf or iprp still yields a layout with empty
    // maps.
    if (!primaryFound)
        return std::nullopt;
    return layout;
}

// The cost of decoding `item`: its own pixels, and those of what it is derived from.
// Stops adding once past `enough`.
HeifLayout::Cost costOf(const Layout &layout, quint32 item, int depth, qint64 enough)
{
    const QSize size = layout.sizes.value(item);
    // An item without an ispe costs nothing of its own.
    HeifLayout::Cost cost{qint64(std::max(0, size.width())) * std::max(0, size.height()), 0};
    const QByteArray type = layout.types.value(item);
    // Only derived images are followed, and never deeper than deepestDerivation, so a cycle of
    // references ends.
    if (depth >= deepestDerivation || !(type == "grid" || type == "iovl" || type == "iden"))
        return cost;
    for (const quint32 part : layout.derivedFrom.value(item)) {
        const HeifLayout::Cost partCost = costOf(layout, part, depth + 1, enough);
        cost.pixels += partCost.pixels;
        // Each reference counts as a tile plus the tiles beneath it, so a tile named twice is
        // counted twice. For example, a 4000×3000 grid of twelve 1024×1024 tiles costs 12,000,000
        // + 12×1,048,576 = 24,582,912 pixels and 12 tiles.
        cost.tiles += 1 + partCost.tiles;
        // Past `enough`, the sum is only a lower bound, but it is already over any limit a caller
        // compares it with.
        if (cost.pixels > enough || cost.tiles > enough)
            break;
    }
    return cost;
}

// The primary image's transformations among its properties, in their order.
QList<HeifLayout::Transform> transformsOf(const QList<Box> &properties)
{
    QList<HeifLayout::Transform> result;
    for (const Box &property : properties) {
        Fields fields(property.content);
        HeifLayout::Transform transform;
        if (property.type == "irot") {
            transform.kind = HeifLayout::Transform::rotation;
            // Only the low two bits are kept, so the value is always 0 to 3.
            transform.quarterTurns = int(fields.take(1) & 3);
        } else if (property.type == "imir") {
            transform.kind = HeifLayout::Transform::mirror;
            // Axis 0 swaps top and bottom, 1 left and right, as libheif reads it.
            transform.topToBottom = (fields.take(1) & 1) == 0;
        } else if (property.type == "clap") {
            transform.kind = HeifLayout::Transform::crop;
            // Each clap value is a 32-bit numerator over a 32-bit denominator. The offsets are
            // read as two's complement, and a zero denominator gives 0.
            const auto fraction = [&fields](bool isSigned) {
                const quint64 numerator = fields.take(4);
                const quint64 denominator = fields.take(4);
                const double value =
                    isSigned ? double(qint32(quint32(numerator))) : double(numerator);
                return denominator == 0 ? 0.0 : value / double(denominator);
            };
            transform.width = fraction(false);
            transform.height = fraction(false);
            transform.horizontalOffset = fraction(true);
            transform.verticalOffset = fraction(true);
        } else {
            continue;
        }
        // A truncated transform discards the whole list rather than applying only some of the
        // transforms.
        if (!fields.ok())
            return {};
        result.append(transform);
    }
    return result;
}

struct Meta
{
    QByteArray content; // after the box's header
    qint64 at = 0;      // where the content starts in the file
};

// The meta box, found by skipping the top-level boxes before it by their sizes.
std::optional<Meta> readMeta(QIODevice &file)
{
    qint64 at = 0;
    // The loop stops after 1024 top-level boxes.
    for (int boxCount = 0; boxCount < 1024; ++boxCount) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            return std::nullopt;
        Fields fields(head);
        quint64 size = fields.take(4);
        const QByteArray type = head.mid(4, 4);
        qint64 headerSize = 8;
        if (size == 1) {
            fields.take(4);
            size = fields.take(8);
            headerSize = 16;
        }
        // A size of 0 passes here: it means the box runs to the end of the file.
        if (!fields.ok() || (size != 0 && size < quint64(headerSize)))
            return std::nullopt;
        if (type == "meta") {
            const qint64 length =
                size == 0 ? file.size() - at - headerSize : qint64(size) - headerSize;
            if (length > largestMeta || !file.seek(at + headerSize))
                return std::nullopt;
            // read() may return fewer bytes on a short file. boxes() then stops at the first box
            // that no longer fits.
            return Meta{file.read(length), at + headerSize};
        }
        // A box running to the end of the file leaves no room for a meta box after it. The bound
        // also keeps `at` from overflowing.
        if (size == 0 || size > quint64(std::numeric_limits<qint64>::max() - at))
            return std::nullopt;
        at += qint64(size);
    }
    return std::nullopt;
}

} // namespace

std::optional<HeifLayout::Cost> HeifLayout::primaryCost(QIODevice &file)
{
    const std::optional<Meta> meta = readMeta(file);
    if (!meta)
        return std::nullopt;
    const std::optional<Layout> layout = readLayout(meta->content);
    if (!layout)
        return std::nullopt;
    // Summing stops once the pixels or the tiles pass qint32's largest value.
    return costOf(*layout, layout->primary, 0, std::numeric_limits<qint32>::max());
}

std::optional<HeifLayout::Grid> HeifLayout::primaryGrid(QIODevice &file)
{
    const std::optional<Meta> meta = readMeta(file);
    if (!meta)
        return std::nullopt;
    const std::optional<Layout> layout = readLayout(meta->content);
    if (!layout || layout->types.value(layout->primary) != "grid")
        return std::nullopt;
    Grid grid;
    grid.canvas = layout->sizes.value(layout->primary);
    grid.tiles = layout->derivedFrom.value(layout->primary);
    if (grid.canvas.isEmpty() || grid.tiles.isEmpty())
        return std::nullopt;
    // The first tile sets the size that every other tile must match below.
    grid.tile = layout->sizes.value(grid.tiles.first());
    if (grid.tile.isEmpty())
        return std::nullopt;
    for (const quint32 tile : std::as_const(grid.tiles)) {
        const QByteArray type = layout->types.value(tile);
        // Coded pictures of one size only: no grid of grids, no derived tiles.
        if (type.isEmpty() || type == "grid" || type == "iovl" || type == "iden" ||
            layout->sizes.value(tile) != grid.tile || !layout->flags.contains(tile))
            return std::nullopt;
        // The recorded flags-byte offset is made absolute: the meta content's start in the file
        // plus its offset within that content.
        grid.hiddenFlags.append(meta->at + layout->flags.value(tile));
    }
    // A grid's columns and rows cover its canvas, and no column or row lies wholly outside.
    grid.columns = (grid.canvas.width() + grid.tile.width() - 1) / grid.tile.width();
    const qint64 rows = (grid.canvas.height() + grid.tile.height() - 1) / grid.tile.height();
    if (qint64(grid.columns) * rows != grid.tiles.size())
        return std::nullopt;
    grid.transforms = transformsOf(layout->properties.value(layout->primary));
    return grid;
}
