/*
 * Builds HEIC test images. write encodes an upright QImage with libheif, storing it turned a
 * quarter to the left with an orientation and camera EXIF. withDeclaredSize and asGrid patch the
 * boxes of an already encoded file so it claims other sizes or a grid layout, and grid assembles a
 * tiled file box by box from separately encoded tiles. The patching walks ISO base-media boxes
 * with big-endian helpers. Each insertion grows the sizes of every enclosing box and moves iloc's
 * file offsets by the same amount, because the mdat that follows meta shifts. receiptImage draws
 * the receipt text, and writeReceipt falls back to a stored fixture when encoding fails.
 */
#include "HeifFixture.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QTransform>

#include <libheif/heif.h>

#include <cstring>
#include <mutex>
#include <optional>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

// call_once ensures heif_init runs once, even when several threads encode at the same time.
void prepare()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// Builds Exif with a make, model and capture time, encodes it little-endian into a raw blob, and
// returns the bytes.
QByteArray cameraExif()
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = std::string("Fixture Phone");
    exif["Exif.Image.Model"] = std::string("F1");
    exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:03:05 14:22:00");
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
}

} // namespace

bool HeifFixture::canEncode()
{
    prepare();
    // A nonzero result means an HEVC encoder is available; write and grid produce nothing without
    // one.
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

bool HeifFixture::write(const QString &path, const QImage &upright)
{
    if (!canEncode())
        return false;
    // Stored a quarter turn to the left; orientation 6 turns it a quarter to the right.
    const QImage stored =
        upright.transformed(QTransform().rotate(-90)).convertToFormat(QImage::Format_RGB888);

    // An RGB image with one interleaved 8-bit plane. Its stride may exceed width × 3, so rows are
    // copied one at a time at stride steps.
    heif_image *image = nullptr;
    if (heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image).code != heif_error_Ok)
        return false;
    heif_image_add_plane(image, heif_channel_interleaved, stored.width(), stored.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < stored.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, stored.constScanLine(y), size_t(stored.width()) * 3);

    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    // Each later step runs only while ok holds; the releases at the end run whatever failed.
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
              heif_error_Ok;
    heif_image_handle *handle = nullptr;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 60);
        heif_encoding_options *options = heif_encoding_options_alloc();
        // The rotate-90-clockwise orientation undoes the -90° turn applied above, so a reader that
        // honours it shows the image upright.
        options->image_orientation = heif_orientation_rotate_90_cw;
        ok = heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
        heif_encoding_options_free(options);
        // The encoder is released as soon as encoding ends; the handle keeps the encoded image.
        heif_encoder_release(encoder);
    }
    if (ok) {
        const QByteArray exif = cameraExif();
        // The Exif is attached to the handle of the image just encoded.
        ok = heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())).code ==
             heif_error_Ok;
    }
    if (ok)
        ok = heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    // The handle is set only when encoding succeeded.
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(context);
    heif_image_release(image);
    return ok;
}

namespace {

// ISO base media boxes: a 32-bit size, a four-character type, the content.
quint32 be32(const QByteArray &data, qsizetype at)
{
    // Reads four bytes as a big-endian number: bytes 00 00 01 10 give 272.
    return (quint32(uchar(data[at])) << 24) | (quint32(uchar(data[at + 1])) << 16) |
           (quint32(uchar(data[at + 2])) << 8) | quint32(uchar(data[at + 3]));
}

// Reads a big-endian number of `bytes` bytes (up to 8), most significant byte first.
quint64 beN(const QByteArray &data, qsizetype at, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | uchar(data[at + i]);
    return value;
}

// Writes the lowest byte at the last position, so bits beyond `bytes` bytes are dropped.
void putBeN(QByteArray &data, qsizetype at, int bytes, quint64 value)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        data[at + i] = char(value & 0xFF);
}

// The size field counts the 8-byte header: 16 bytes of content give a size of 24.
QByteArray box(const char *type, const QByteArray &content)
{
    QByteArray out(4, '\0');
    putBeN(out, 0, 4, quint64(8 + content.size()));
    return out + type + content;
}

// The offset of the child box `type` within [from, to), or -1.
qsizetype child(const QByteArray &data, qsizetype from, qsizetype to, const char *type)
{
    // Walks sibling boxes. A size under 8, or one that runs past `to`, returns -1, so the 0 (to
    // end) and 1 (64-bit) size forms are not followed.
    while (from + 8 <= to) {
        const quint32 size = be32(data, from);
        if (size < 8 || from + size > to)
            return -1;
        if (data.mid(from + 4, 4) == type)
            return from;
        from += size;
    }
    return -1;
}

void grow(QByteArray &data, qsizetype boxAt, qsizetype by)
{
    // Adds `by` to the box's 32-bit size field in place; used on every box that encloses an
    // insertion.
    putBeN(data, boxAt, 4, be32(data, boxAt) + quint64(by));
}

// Moves the file offsets iloc gives for data stored in the file (construction method 0)
// by `by` bytes.
bool shiftLocations(QByteArray &data, qsizetype iloc, qsizetype by)
{
    // iloc is a full box: the version is at byte 8, and at byte 12 come the offset/length size
    // nibbles, then the base/index size nibbles.
    const int version = uchar(data[iloc + 8]);
    qsizetype at = iloc + 12;
    const int offsetSize = uchar(data[at]) >> 4, lengthSize = uchar(data[at]) & 15;
    // Only versions 1 and 2 carry an extent index size.
    const int baseSize = uchar(data[at + 1]) >> 4, indexSize = version > 0 ? uchar(data[at + 1]) & 15 : 0;
    at += 2;
    // Item IDs and the item count take 2 bytes below version 2 and 4 bytes from version 2 on.
    const int idSize = version < 2 ? 2 : 4;
    const quint64 items = beN(data, at, idSize);
    at += idSize;
    for (quint64 item = 0; item < items; ++item) {
        at += idSize;
        int method = 0;
        // From version 1, the construction method is the low 4 bits of a 2-byte field.
        if (version > 0) {
            method = int(beN(data, at, 2) & 15);
            at += 2;
        }
        at += 2; // data reference index
        const qsizetype base = at;
        at += baseSize;
        const quint64 extents = beN(data, at, 2);
        at += 2;
        // Only method 0 offsets are file positions. A base offset is shifted once per item;
        // without one, each extent's own offset is shifted. idat-based (method 1) locations stay
        // unchanged.
        if (method == 0 && baseSize > 0)
            putBeN(data, base, baseSize, beN(data, base, baseSize) + quint64(by));
        for (quint64 extent = 0; extent < extents; ++extent) {
            at += indexSize;
            if (method == 0 && baseSize == 0 && offsetSize > 0)
                putBeN(data, at, offsetSize, beN(data, at, offsetSize) + quint64(by));
            at += offsetSize + lengthSize;
        }
    }
    // The bound is checked only after the walk; it returns false if the table claims more bytes
    // than the data has.
    return at <= data.size();
}

} // namespace

QByteArray HeifFixture::withDeclaredSize(const QByteArray &heic, QSize declared, QSize shown)
{
    QByteArray data = heic;
    // The mdat must follow meta, so growing meta pushes the image data forward by a known amount.
    const qsizetype meta = child(data, 0, data.size(), "meta");
    if (meta < 0 || child(data, meta + be32(data, meta), data.size(), "mdat") < 0)
        return {}; // the image data must come after the boxes that grow
    const qsizetype metaEnd = meta + be32(data, meta);
    // meta is a full box, so its children start 12 bytes in.
    const qsizetype iprp = child(data, meta + 12, metaEnd, "iprp");
    const qsizetype iloc = child(data, meta + 12, metaEnd, "iloc");
    if (iprp < 0 || iloc < 0)
        return {};
    const qsizetype iprpEnd = iprp + be32(data, iprp);
    const qsizetype ipco = child(data, iprp + 8, iprpEnd, "ipco");
    const qsizetype ipma = child(data, iprp + 8, iprpEnd, "ipma");
    // ipma after ipco lets the ipma byte be inserted first without moving ipco's end, where clap
    // is then inserted.
    if (ipco < 0 || ipma < ipco) // the properties, then their associations
        return {};
    const qsizetype ipcoEnd = ipco + be32(data, ipco);
    const qsizetype ispe = child(data, ipco + 8, ipcoEnd, "ispe");
    if (ispe < 0)
        return {};
    // An invalid size keeps the encoded ispe. Otherwise the width goes at +12 and the height at
    // +16 (8-byte header plus version and flags).
    if (declared.isValid()) {
        putBeN(data, ispe + 12, 4, quint64(declared.width()));
        putBeN(data, ispe + 16, 4, quint64(declared.height()));
    }

    // The primary (only) image gets one more property: the crop, by its 1-based index.
    int properties = 0;
    // Counting the existing properties gives the new clap's 1-based index: with 3 properties it is
    // 4.
    for (qsizetype at = ipco + 8; at < ipcoEnd; at += be32(data, at))
        ++properties;
    const int ipmaFlags = uchar(data[ipma + 11]);
    const int ipmaVersion = uchar(data[ipma + 8]);
    // Only one ipma entry is handled, and flag bit 0 must be clear so that indices are one byte
    // wide.
    if (be32(data, ipma + 12) != 1 || (ipmaFlags & 1))
        return {};
    // The entry starts after the 12-byte header and the 4-byte entry count; its item ID is 2 bytes
    // in version 0 and 4 bytes after.
    const qsizetype entry = ipma + 16;
    const qsizetype countAt = entry + (ipmaVersion < 1 ? 2 : 4);
    const int associations = uchar(data[countAt]);
    // The association count is one byte. The new byte sets 0x80 (essential) with the index: 3
    // properties give 0x84.
    data[countAt] = char(associations + 1);
    data.insert(countAt + 1 + associations, char(0x80 | (properties + 1)));
    grow(data, ipma, 1);

    // Eight 32-bit fields: width/1, height/1, horizontal offset 0/1, vertical offset 0/1. The
    // offset numerators at 16 and 24 stay zero.
    QByteArray clap(32, '\0');
    putBeN(clap, 0, 4, quint64(shown.width()));
    putBeN(clap, 4, 4, 1);
    putBeN(clap, 8, 4, quint64(shown.height()));
    putBeN(clap, 12, 4, 1);
    putBeN(clap, 20, 4, 1); // offsets 0/1: centred
    putBeN(clap, 28, 4, 1);
    const QByteArray clapBox = box("clap", clap);
    // Inserting at ipco's end places clap after all existing properties, matching the index
    // counted above.
    data.insert(ipcoEnd, clapBox);
    grow(data, ipco, clapBox.size());
    // The clap box plus the one association byte: iprp and meta grow by both, ipco only by clap,
    // and ipma was grown by its byte.
    const qsizetype added = clapBox.size() + 1;
    grow(data, iprp, added);
    grow(data, meta, added);
    // An iloc before iprp did not move; one after it moved by `added`. Its offsets then shift by
    // `added`, since mdat moved that far.
    if (!shiftLocations(data, iloc < iprp ? iloc : iloc + added, added))
        return {};
    return data;
}

QByteArray HeifFixture::asGrid(const QByteArray &heic, int rows, int columns, QSize tileDeclared, QSize canvas)
{
    QByteArray data = heic;
    const qsizetype meta = child(data, 0, data.size(), "meta");
    // Rows and columns are stored as count minus one in a single byte, hence 1 to 256.
    if (meta < 0 || child(data, meta + be32(data, meta), data.size(), "mdat") < 0 || rows < 1 || rows > 256 ||
        columns < 1 || columns > 256)
        return {};
    const qsizetype metaEnd = meta + be32(data, meta);
    const qsizetype idat = child(data, meta + 12, metaEnd, "idat");
    const qsizetype iprp = child(data, meta + 12, metaEnd, "iprp");
    const qsizetype iref = child(data, meta + 12, metaEnd, "iref");
    const qsizetype iloc = child(data, meta + 12, metaEnd, "iloc");
    // An idat of 16 bytes is the 8-byte header plus an 8-byte grid description. Requiring iprp
    // before iref and iloc before iref leaves their offsets valid after iref grows.
    if (idat < 0 || be32(data, idat) != 16 || iprp < 0 || iref < iprp || iloc > iref)
        return {};
    const qsizetype ipco = child(data, iprp + 8, iprp + be32(data, iprp), "ipco");
    // The first ispe in ipco is taken as the tile's, and the next one after it as the grid's.
    const qsizetype tileIspe = ipco < 0 ? -1 : child(data, ipco + 8, ipco + be32(data, ipco), "ispe");
    const qsizetype gridIspe =
        tileIspe < 0 ? -1 : child(data, tileIspe + be32(data, tileIspe), ipco + be32(data, ipco), "ispe");
    if (gridIspe < 0)
        return {};

    // The grid: rows and columns less one, then the canvas in 16-bit fields.
    const QSize tile(int(be32(data, tileIspe + 12)), int(be32(data, tileIspe + 16)));
    // Defaults the canvas to the full tile area: 3 columns and 2 rows of 64×64 give 192×128.
    if (!canvas.isValid())
        canvas = QSize(columns * tile.width(), rows * tile.height());
    // Flags of zero in the description mean 16-bit canvas fields.
    if (canvas.width() > 0xFFFF || canvas.height() > 0xFFFF)
        return {};
    // The description after idat's header holds version, flags, rows−1, columns−1, then width and
    // height.
    data[idat + 8 + 2] = char(rows - 1);
    data[idat + 8 + 3] = char(columns - 1);
    putBeN(data, idat + 8 + 4, 2, quint64(canvas.width()));
    putBeN(data, idat + 8 + 6, 2, quint64(canvas.height()));
    putBeN(data, gridIspe + 12, 4, quint64(canvas.width()));
    putBeN(data, gridIspe + 16, 4, quint64(canvas.height()));
    if (tileDeclared.isValid()) {
        putBeN(data, tileIspe + 12, 4, quint64(tileDeclared.width()));
        putBeN(data, tileIspe + 16, 4, quint64(tileDeclared.height()));
    }

    // The grid's one reference ("dimg", 16-bit item numbers) repeated for every tile.
    const qsizetype dimg = child(data, iref + 12, iref + be32(data, iref), "dimg");
    // A size of 14 is the 8-byte header, the 2-byte source ID, the 2-byte count and a single
    // 2-byte reference.
    if (dimg < 0 || be32(data, dimg) != 14)
        return {};
    // The one tile ID is repeated so every grid cell names the same tile: a 2×2 grid gives 4
    // references and 6 added bytes.
    const QByteArray tileItem = data.mid(dimg + 12, 2);
    const int references = rows * columns;
    putBeN(data, dimg + 10, 2, quint64(references));
    const qsizetype added = 2 * qsizetype(references - 1);
    data.insert(dimg + 14, tileItem.repeated(references - 1));
    grow(data, dimg, added);
    grow(data, iref, added);
    grow(data, meta, added);
    // iloc lies before iref, so its position did not change.
    if (!shiftLocations(data, iloc, added))
        return {};
    return data;
}

namespace {

// One tile encoded alone, as its decoder configuration (the hvcC box) and its coded data.
struct CodedTile
{
    // The tile's hvcC box, header included, used as its property.
    QByteArray configuration;
    // The whole content of the tile file's mdat.
    QByteArray data;
};

// libheif writer callback: appends each chunk to the QByteArray passed as userdata and reports
// success.
heif_error appendTo(heif_context *, const void *data, size_t size, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Encodes the tile as a file in memory, then cuts out its decoder configuration and coded data.
std::optional<CodedTile> encodeTile(const QImage &tile)
{
    const QImage rgb = tile.convertToFormat(QImage::Format_RGB888);
    heif_image *image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image)
            .code != heif_error_Ok)
        return std::nullopt;
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    QByteArray file;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
              heif_error_Ok;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 60);
        ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
             heif_error_Ok;
        heif_encoder_release(encoder);
    }
    heif_writer writer{1, &appendTo};
    // The write is skipped after an earlier failure; the context and image are freed either way.
    ok = ok && heif_context_write(context, &writer, &file).code == heif_error_Ok;
    heif_context_free(context);
    heif_image_release(image);
    // One item: its configuration among the properties, its data all of the mdat box.
    const qsizetype meta = ok ? child(file, 0, file.size(), "meta") : -1;
    const qsizetype mdat =
        meta < 0 ? -1 : child(file, meta + be32(file, meta), file.size(), "mdat");
    const qsizetype iprp = meta < 0 ? -1 : child(file, meta + 12, meta + be32(file, meta), "iprp");
    const qsizetype ipco = iprp < 0 ? -1 : child(file, iprp + 8, iprp + be32(file, iprp), "ipco");
    const qsizetype hvcC = ipco < 0 ? -1 : child(file, ipco + 8, ipco + be32(file, ipco), "hvcC");
    if (mdat < 0 || hvcC < 0)
        return std::nullopt;
    // The mdat is taken without its 8-byte header, which assumes it holds only this tile's data.
    return CodedTile{file.mid(hvcC, be32(file, hvcC)), file.mid(mdat + 8, be32(file, mdat) - 8)};
}

// A full box puts a 1-byte version and 3-byte flags before its content.
QByteArray fullBox(const char *type, int version, int flags, const QByteArray &content)
{
    QByteArray head(4, '\0');
    putBeN(head, 0, 1, quint64(version));
    putBeN(head, 1, 3, quint64(flags));
    return box(type, head + content);
}

// Big-endian bytes of the given width: be(2, 5) gives 00 05.
QByteArray be(int bytes, quint64 value)
{
    QByteArray out(bytes, '\0');
    putBeN(out, 0, bytes, value);
    return out;
}

} // namespace

QByteArray HeifFixture::irot(int quarterTurns)
{
    // Only the low two bits are kept, so 5 quarter turns give 1.
    return box("irot", be(1, quint64(quarterTurns & 3)));
}

QByteArray HeifFixture::imir(int axis)
{
    // Only the low bit is kept as the axis.
    return box("imir", be(1, quint64(axis & 1)));
}

QByteArray HeifFixture::clap(QSize size, QPoint offset)
{
    // Each value is a numerator with denominator 1. The offsets pass through quint32, so negative
    // values wrap to two's complement.
    return box("clap", be(4, quint64(size.width())) + be(4, 1) + be(4, quint64(size.height())) +
                           be(4, 1) + be(4, quint32(offset.x())) + be(4, 1) +
                           be(4, quint32(offset.y())) + be(4, 1));
}

QByteArray HeifFixture::grid(const QImage &stored, int tileSide,
                             const QList<QByteArray> &transforms)
{
    // The tile side must be a positive multiple of 8.
    if (!canEncode() || tileSide < 8 || tileSide % 8 != 0 || stored.isNull())
        return {};
    // Rounds up, so a partial edge still gets a tile: 100 px in 64 px tiles give 2 columns.
    const int columns = (stored.width() + tileSide - 1) / tileSide;
    const int rows = (stored.height() + tileSide - 1) / tileSide;
    if (columns > 256 || rows > 256)
        return {};
    QList<CodedTile> tiles;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Past the canvas's edge a tile repeats its last pixels, as an encoder pads.
            QImage tile(tileSide, tileSide, QImage::Format_RGB32);
            const QRect source(column * tileSide, row * tileSide, tileSide, tileSide);
            const QRect inside = source.intersected(stored.rect());
            QPainter painter(&tile);
            // The tile is first filled with the colour at the bottom-right of the in-image part,
            // then that part is drawn at the top-left.
            painter.fillRect(tile.rect(), stored.pixel(inside.bottomRight()));
            painter.drawImage(QPoint(0, 0), stored.copy(inside));
            painter.end();
            const std::optional<CodedTile> coded = encodeTile(tile);
            if (!coded)
                return {};
            tiles << *coded;
        }
    }

    // Item 1 is the grid; items 2 and on its tiles, row by row. Properties: the canvas's
    // size, the transformations, the tiles' size, then each tile's configuration.
    const int count = int(tiles.size());
    // The item count covers the grid plus every tile.
    QByteArray infos = be(2, quint64(count + 1));
    // An infe of version 2 holds the item ID, protection index 0, the type and an empty name.
    // Tiles carry flag 1, which marks them hidden.
    infos += fullBox("infe", 2, 0, be(2, 1) + be(2, 0) + "grid" + QByteArray(1, '\0'));
    for (int i = 0; i < count; ++i)
        infos +=
            fullBox("infe", 2, 1, be(2, quint64(i + 2)) + be(2, 0) + "hvc1" + QByteArray(1, '\0'));
    const QByteArray iinf = fullBox("iinf", 0, 0, infos);
    // The dimg reference runs from item 1, with a count, to items 2 through count+1.
    QByteArray references = be(2, 1) + be(2, quint64(count));
    for (int i = 0; i < count; ++i)
        references += be(2, quint64(i + 2));
    const QByteArray iref = fullBox("iref", 0, 0, box("dimg", references));

    // Property 1 is the canvas ispe; the transforms follow from 2, then the tile ispe at
    // tileSizeIndex, then each tile's hvcC.
    QByteArray properties =
        fullBox("ispe", 0, 0, be(4, quint64(stored.width())) + be(4, quint64(stored.height())));
    for (const QByteArray &transform : transforms)
        properties += transform;
    const int tileSizeIndex = 2 + int(transforms.size());
    properties += fullBox("ispe", 0, 0, be(4, quint64(tileSide)) + be(4, quint64(tileSide)));
    for (const CodedTile &tile : std::as_const(tiles))
        properties += tile.configuration;
    // Property numbers of 15 bits once there are more than 127 properties.
    const bool wide = 2 + transforms.size() + count > 127;
    const auto property = [wide](int index, bool essential) {
        // The essential flag is the top bit of a field 1 or 2 bytes wide.
        return be(wide ? 2 : 1, quint64(index) | (essential ? (wide ? 0x8000 : 0x80) : 0));
    };
    QByteArray associations = be(4, quint64(count + 1));
    QByteArray gridAssociations = property(1, false);
    for (int i = 0; i < transforms.size(); ++i)
        gridAssociations += property(2 + i, true);
    // The grid gets its canvas ispe (not essential) and each transform (essential).
    associations += be(2, 1) + be(1, quint64(1 + transforms.size())) + gridAssociations;
    // Each tile gets two associations: its own hvcC (essential) and the shared tile ispe.
    for (int i = 0; i < count; ++i)
        associations += be(2, quint64(i + 2)) + be(1, 2) + property(tileSizeIndex + 1 + i, true) +
                        property(tileSizeIndex, false);
    const QByteArray iprp =
        box("iprp", box("ipco", properties) + fullBox("ipma", 0, wide ? 1 : 0, associations));

    // The grid's description lies in idat (construction method 1); the tiles' data in mdat.
    const QByteArray description = be(1, 0) + be(1, 0) + be(1, quint64(rows - 1)) +
                                   be(1, quint64(columns - 1)) + be(2, quint64(stored.width())) +
                                   be(2, quint64(stored.height()));
    const QByteArray idat = box("idat", description);
    // Major brand heic, minor version 0, compatible brands mif1 and heic.
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be(4, 0) + "mif1heic");
    const QByteArray hdlr =
        fullBox("hdlr", 0, 0, be(4, 0) + "pict" + QByteArray(12, '\0') + QByteArray(1, '\0'));
    const QByteArray pitm = fullBox("pitm", 0, 0, be(2, 1));
    // 0x44 sets offsets and lengths of 4 bytes; 0x00 means no base offset and no index. Item 1
    // uses method 1 with offset 0 into idat; the tiles use method 0, laid out back to back from
    // dataStart.
    const auto ilocFor = [&](qint64 dataStart) {
        // Offsets and lengths of four bytes, no base offset; version 1 for the method.
        QByteArray entries = be(2, quint64(count + 1));
        entries += be(2, 1) + be(2, 1) + be(2, 0) + be(2, 1) + be(4, 0) +
                   be(4, quint64(description.size()));
        qint64 at = dataStart;
        for (int i = 0; i < count; ++i) {
            entries += be(2, quint64(i + 2)) + be(2, 0) + be(2, 0) + be(2, 1) + be(4, quint64(at)) +
                       be(4, quint64(tiles[i].data.size()));
            at += tiles[i].data.size();
        }
        return fullBox("iloc", 1, 0, be(1, 0x44) + be(1, 0x00) + entries);
    };
    const auto metaFor = [&](qint64 dataStart) {
        return fullBox("meta", 0, 0, hdlr + pitm + ilocFor(dataStart) + iinf + iref + iprp + idat);
    };
    // Every iloc field has a fixed width, so meta built with 0 has its final length. dataStart is
    // ftyp plus meta plus the 8-byte mdat header.
    const qint64 dataStart = ftyp.size() + metaFor(0).size() + 8;
    QByteArray data;
    for (const CodedTile &tile : std::as_const(tiles))
        data += tile.data;
    return ftyp + metaFor(dataStart) + box("mdat", data);
}

QImage HeifFixture::receiptImage()
{
    // A white 560×720 page.
    QImage page(560, 720, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 80;
    // Each line of receiptText is drawn 70 px below the previous one, starting at baseline 80.
    for (const QString &line : QString::fromUtf8(receiptText).split(u'\n')) {
        painter.drawText(50, y, line);
        y += 70;
    }
    return page;
}

bool HeifFixture::writeReceipt(const QString &path)
{
    // When encoding fails, any partial file is removed and the stored receipt fixture is copied in
    // its place.
    if (write(path, receiptImage()))
        return true;
    QFile::remove(path);
    return QFile::copy(QStringLiteral(MAROVEL_SOURCE_DIR "/tests/support/fixtures/receipt.heic"), path);
}
