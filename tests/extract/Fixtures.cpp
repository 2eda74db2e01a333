/*
 * Builds test input files in memory: PDFs, zip archives, binary property lists, a minimal Word 97
 * compound file and an image of painted text. PdfBuilder::build first draws the content of every
 * page, because the TextPdf::Text writer's fonts need what was drawn. It then adds the fonts, the
 * page objects, the catalog, the page tree, the optional info and encryption dictionaries, and has
 * TextPdf::Objects write the file. When a user password is set, streams and strings are
 * RC4-encrypted with a key per object, derived from one file key. PlistWriter keeps a flat object
 * list that its recursive add fills depth-first.
 */
#include "Fixtures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QPainter>

#include "TextPdf.h"

#include <archive.h>
#include <archive_entry.h>

#include <map>

namespace Fixtures {

namespace {

// ---- PDF ----

const unsigned char passwordPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// RC4: the key schedule permutes s with the key bytes repeated cyclically, and each output byte is
// the data byte XORed with the next keystream byte, so the same call both encrypts and decrypts.
QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype k = 0, i = 0, j = 0; k < data.size(); ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[k] = char(data[k] ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

// Cuts the password to 32 bytes and fills the rest from passwordPadding, so the result is always
// 32 bytes long; a 5-byte password takes the first 27 padding bytes.
QByteArray padded(const QByteArray &password)
{
    QByteArray out = password.left(32);
    out.append(reinterpret_cast<const char *>(passwordPadding), 32 - out.size());
    return out;
}

QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// Each QChar gives its high byte and then its low byte; the caller hex-encodes only after any
// encryption, because RC4 works on these raw bytes.
QByteArray pdfString(const QString &text)
{
    // UTF-16BE with a byte-order mark, as a hexadecimal string.
    QByteArray bytes("\xFE\xFF");
    for (const QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return bytes;
}

// Escapes parentheses and backslashes for a PDF literal string; the text goes through toLatin1, so
// characters beyond Latin-1 are not kept as written.
QByteArray literal(const QString &line)
{
    QByteArray out;
    for (const char c : line.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Fixed notation with two decimals, so 12 becomes "12.00".
QByteArray num(double value)
{
    return QByteArray::number(value, 'f', 2);
}

} // namespace

// An empty value leaves that entry out of the info dictionary; with all three empty, no info
// object is written.
void PdfBuilder::setInfo(const QString &title, const QString &subject, const QString &keywords)
{
    m_title = title;
    m_subject = subject;
    m_keywords = keywords;
}

QByteArray PdfBuilder::build() const
{
    // A fixed digest as file ID makes every build give the same bytes, and the ID is also part of
    // the encryption key.
    const QByteArray fileId = md5("marovel-fixture");
    const bool encrypted = !m_userPassword.isEmpty();
    QByteArray key, ownerEntry, userEntry;
    // The same value is written as /P and, as four little-endian bytes, enters the file key, so
    // both must come from this one constant.
    const qint32 permissions = -44;
    if (encrypted) {
        // The owner key is derived from "owner-" plus the user password and cut to five bytes, the
        // key length that /V 1 uses.
        const QByteArray ownerKey = md5(padded("owner-" + m_userPassword)).left(5);
        ownerEntry = rc4(ownerKey, padded(m_userPassword));
        QByteArray p(4, 0);
        for (int i = 0; i < 4; ++i)
            p[i] = char((quint32(permissions) >> (8 * i)) & 0xFF);
        // The order of the hashed parts is fixed, because a reader recomputes the key the same way
        // from the padded password, /O, /P and the ID.
        key = md5(padded(m_userPassword) + ownerEntry + p + fileId).left(5);
        // /U is the padding encrypted with the file key; a reader checks a password by repeating
        // this step.
        userEntry = rc4(key, QByteArray(reinterpret_cast<const char *>(passwordPadding), 32));
    }
    // Per-object key: the file key, the three low bytes of the object number and two zero bytes
    // for generation 0, hashed and cut to 10 bytes; it is used only when encrypting.
    const auto objectKey = [&](int number) {
        QByteArray extra;
        extra += char(number & 0xFF);
        extra += char((number >> 8) & 0xFF);
        extra += char((number >> 16) & 0xFF);
        extra += char(0);
        extra += char(0);
        return md5(key + extra).left(10);
    };
    // The data is taken by value, so encryption replaces only this copy before TextPdf::stream
    // wraps it.
    const auto stream = [&](int number, const QByteArray &entries, QByteArray data) {
        if (encrypted)
            data = rc4(objectKey(number), data);
        return TextPdf::stream(data, entries);
    };
    // A string is encrypted with the key of the object that holds it, which is why the info
    // strings are passed the info object's number.
    const auto text = [&](int number, const QString &value) {
        QByteArray bytes = pdfString(value);
        if (encrypted)
            bytes = rc4(objectKey(number), bytes);
        return "<" + bytes.toHex() + ">";
    };

    TextPdf::Objects objects;
    // The catalog and the page tree are reserved first, so page objects can refer to the tree's
    // number; both are filled at the end with set.
    const int catalog = objects.add();
    const int pages = objects.add();
    int mapped = 0;
    // The CMap maps codes from 0x41 upward to the characters of m_mapping; for "xy", <41> maps to
    // 0078 and <42> to 0079, so extracted text shows the mapped characters rather than the bytes
    // drawn.
    if (!m_mapping.isEmpty()) {
        QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                          "/CMapName /Mapped def /CMapType 2 def\n"
                          "1 begincodespacerange <00> <FF> endcodespacerange\n" +
                          QByteArray::number(m_mapping.size()) + " beginbfchar\n";
        for (qsizetype i = 0; i < m_mapping.size(); ++i) {
            const ushort code = m_mapping[i].unicode();
            cmap += "<" + QByteArray::number(0x41 + int(i), 16).toUpper() + "> <" +
                    QByteArray::number(code, 16).rightJustified(4, '0').toUpper() + ">\n";
        }
        cmap += "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
        // The ToUnicode stream is added before the font so the font can refer to its number.
        const int toUnicode = objects.add();
        objects.set(toUnicode, stream(toUnicode, {}, cmap));
        mapped = objects.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                             QByteArray::number(toUnicode) + " 0 R >>");
    }

    // The text of every page first: the fonts carry the widths of what was drawn.
    TextPdf::Text writer;
    // Holds each page's content stream and XObject resources until the fonts are known.
    struct Drawn
    {
        QByteArray content, xobjects;
    };
    QList<Drawn> drawn;
    for (const Page &page : m_pages) {
        Drawn out;
        // Rows are copied width bytes at a time, dropping the padding at the end of QImage
        // scanlines, so the data matches the declared width and height.
        if (!page.picture.isNull()) {
            const QImage grey = page.picture.convertToFormat(QImage::Format_Grayscale8);
            QByteArray raw;
            for (int y = 0; y < grey.height(); ++y)
                raw.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
            const int image = objects.add();
            // qCompress puts a 4-byte length before the zlib data; mid(4) leaves the plain zlib
            // stream that FlateDecode expects.
            objects.set(image, stream(image,
                                      "/Type /XObject /Subtype /Image /Width " +
                                          QByteArray::number(grey.width()) + " /Height " +
                                          QByteArray::number(grey.height()) +
                                          " /ColorSpace /DeviceGray /BitsPerComponent 8 "
                                          "/Filter /FlateDecode",
                                      qCompress(raw).mid(4)));
            out.xobjects = " /XObject << /Im1 " + QByteArray::number(image) + " 0 R >>";
            // The image, a unit square, is scaled to fill the whole page.
            out.content += "q " + num(page.size.width()) + " 0 0 " + num(page.size.height()) +
                           " 0 0 cm /Im1 Do Q\n";
        }
        // The lines in a box 10 points from the sides and one font size from top and bottom.
        const QRectF box(10, page.fontSize, page.size.width() - 20,
                         page.size.height() - 2 * page.fontSize);
        // bottom starts at the box top and is passed to writer.box by pointer; with no lines it
        // stays there, and the mapped text below is placed from it.
        double bottom = box.top();
        if (!page.lines.isEmpty())
            out.content += writer.box(page.lines.join(u'\n'), box, page.size.height(), page.fontSize,
                                      &bottom);
        // Placed items use top-down coordinates, turned into PDF's upward y by subtracting from
        // the page height; a font size of zero or less falls back to the page's.
        for (const Page::Placed &item : page.placed)
            out.content += writer.line(item.text,
                                       QPointF(item.at.x(), page.size.height() - item.at.y()),
                                       item.fontSize > 0 ? item.fontSize : page.fontSize);
        if (!page.mappedLine.isEmpty()) {
            // The mapped text starts one font size below bottom, in PDF coordinates.
            const double y = page.size.height() - bottom - page.fontSize;
            // Leading is 1.2 times the font size; "3 Tr" renders the text invisibly, so it is not
            // drawn but can still be extracted.
            out.content += "BT /F3 " + num(page.fontSize) + " Tf " + num(page.fontSize * 1.2) + " TL " +
                           (page.mappedInvisible ? "3 Tr " : "") + "10 " + num(y) + " Td\n";
            // Each line is drawn with Tj, and T* then moves down one leading.
            for (const QString &line : page.mappedLine.split(u'\n'))
                out.content += "(" + literal(line) + ") Tj T*\n";
            out.content += "ET\n";
        }
        drawn << out;
    }
    // The fonts are added only after every page is drawn, and the one resource string is shared by
    // all pages.
    QByteArray fonts = writer.addFonts(objects);
    if (mapped)
        fonts += " /F3 " + QByteArray::number(mapped) + " 0 R";

    QByteArray kids;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        const Page &page = m_pages[i];
        const int contents = objects.add();
        // Each content stream is encrypted with its own object number.
        objects.set(contents, stream(contents, {}, drawn[i].content));
        const int pageObject = objects.add(
            "<< /Type /Page /Parent " + QByteArray::number(pages) + " 0 R /MediaBox [0 0 " +
            num(page.size.width()) + " " + num(page.size.height()) + "] /Resources << /Font << " +
            fonts + " >>" + drawn[i].xobjects + " >> /Contents " + QByteArray::number(contents) +
            " 0 R >>");
        kids += QByteArray::number(pageObject) + " 0 R ";
    }
    objects.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R >>");
    objects.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                           QByteArray::number(m_pages.size()) + " >>");

    QByteArray trailer;
    // The info object exists only when some metadata is set.
    if (!m_title.isEmpty() || !m_subject.isEmpty() || !m_keywords.isEmpty()) {
        const int info = objects.add();
        QByteArray dictionary = "<<";
        if (!m_title.isEmpty())
            dictionary += " /Title " + text(info, m_title);
        if (!m_subject.isEmpty())
            dictionary += " /Subject " + text(info, m_subject);
        if (!m_keywords.isEmpty())
            dictionary += " /Keywords " + text(info, m_keywords);
        objects.set(info, dictionary + " >>");
        trailer += "/Info " + QByteArray::number(info) + " 0 R ";
    }
    if (encrypted) {
        // The encryption dictionary is added as a plain object, and its /O and /U go in hex.
        const int encryption =
            objects.add("<< /Filter /Standard /V 1 /R 2 /O <" + ownerEntry.toHex() + "> /U <" +
                        userEntry.toHex() + "> /P " + QByteArray::number(permissions) + " >>");
        trailer += "/Encrypt " + QByteArray::number(encryption) + " 0 R ";
    }
    // Both ID entries use the same fixed digest.
    trailer += "/ID [<" + fileId.toHex() + "> <" + fileId.toHex() + ">]";
    return objects.file(catalog, trailer);
}

// ---- zip ----

QByteArray zip(const QList<std::pair<QString, QByteArray>> &entries)
{
    // Writes the zip through a callback that appends to out; every entry is a regular file with
    // mode 0644.
    QByteArray out;
    archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    const auto write = [](archive *, void *data, const void *buffer, size_t length) -> la_ssize_t {
        static_cast<QByteArray *>(data)->append(static_cast<const char *>(buffer),
                                                qsizetype(length));
        return la_ssize_t(length);
    };
    // One byte per last block keeps libarchive from padding the output to a block size.
    archive_write_set_bytes_in_last_block(writer, 1);
    archive_write_open(writer, &out, nullptr, write, nullptr);
    for (const auto &[name, bytes] : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, bytes.size());
        archive_write_header(writer, entry);
        archive_write_data(writer, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

// ---- binary property list ----

namespace {

// Writes "bplist00", the objects, a table of 4-byte offsets and a trailer; references are 2 bytes,
// so there can be at most 65536 objects.
class PlistWriter
{
public:
    QByteArray write(const QVariant &root)
    {
        // The root is added first, so its index, written as the top object, is 0.
        const int top = add(root);
        QByteArray out = "bplist00";
        QList<quint64> offsets;
        for (const QByteArray &object : m_objects) {
            offsets << quint64(out.size());
            out += object;
        }
        const quint64 tableAt = quint64(out.size());
        for (const quint64 offset : offsets)
            out += be(offset, 4);
        // The 32-byte trailer: six zero bytes, the offset size, the reference size, then the
        // object count, the top object and the table offset as 8-byte values.
        QByteArray trailer(6, 0);
        trailer += char(4); // offset size
        trailer += char(2); // reference size
        trailer += be(quint64(m_objects.size()), 8);
        trailer += be(quint64(top), 8);
        trailer += be(tableAt, 8);
        return out + trailer;
    }

private:
    // Big-endian: be(0x1234, 4) gives 00 00 12 34.
    static QByteArray be(quint64 value, int size)
    {
        QByteArray out(size, 0);
        for (int i = size - 1; i >= 0; --i, value >>= 8)
            out[i] = char(value & 0xFF);
        return out;
    }

    // The high nibble is the type and the low nibble the length; from 15 up, 0xF is followed by a
    // 4-byte integer object, so a 20-character ASCII string starts 5F 12 00 00 00 14.
    static QByteArray marker(int type, qsizetype length)
    {
        if (length < 15)
            return QByteArray(1, char((type << 4) | int(length)));
        return QByteArray(1, char((type << 4) | 0xF)) + QByteArray(1, char(0x12)) +
               be(quint64(length), 4);
    }

    // The slot is reserved before the children are added, so a container's index precedes its
    // children's; the body is stored at that index last.
    int add(const QVariant &value)
    {
        const int index = int(m_objects.size());
        m_objects << QByteArray();
        QByteArray body;
        switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            QList<int> keys, values;
            for (auto it = map.begin(); it != map.end(); ++it) {
                keys << add(it.key());
                values << add(it.value());
            }
            // A dictionary holds all key references first and then all value references, in the
            // map's key order.
            body = marker(0xD, map.size());
            for (const int k : keys)
                body += be(quint64(k), 2);
            for (const int v : values)
                body += be(quint64(v), 2);
            break;
        }
        case QMetaType::QVariantList: {
            QList<int> items;
            for (const QVariant &item : value.toList())
                items << add(item);
            body = marker(0xA, items.size());
            for (const int i : items)
                body += be(quint64(i), 2);
            break;
        }
        case QMetaType::QByteArray:
            body = marker(0x4, value.toByteArray().size()) + value.toByteArray();
            break;
        case QMetaType::Bool:
            // 0x08 is false and 0x09 is true.
            body = QByteArray(1, value.toBool() ? char(0x09) : char(0x08));
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            // Integers are always 8 bytes; negative values are written in two's complement.
            body = QByteArray(1, char(0x13)) + be(quint64(value.toLongLong()), 8);
            break;
        // Any other type is written as its toString text: ASCII as type 0x5, otherwise UTF-16BE as
        // type 0x6 with the length in UTF-16 units.
        default: {
            const QString text = value.toString();
            bool ascii =
                std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
            if (ascii) {
                body = marker(0x5, text.size()) + text.toLatin1();
            } else {
                body = marker(0x6, text.size());
                for (const QChar c : text)
                    body += be(c.unicode(), 2);
            }
        }
        }
        m_objects[index] = body;
        return index;
    }

    QList<QByteArray> m_objects;
};

} // namespace

QByteArray binaryPropertyList(const QVariant &root)
{
    return PlistWriter().write(root);
}

// ---- Word compound file ----

namespace {

// Little-endian; b must already hold the bytes at at and at + 1.
void put16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

// Writes a compound file with 512-byte sectors: the header, one allocation-table sector, one
// directory sector, then the WordDocument stream with UTF-16LE text at 0x800.
QByteArray wordDocument(const QString &text)
{
    constexpr quint32 endOfChain = 0xFFFFFFFE, freeSector = 0xFFFFFFFF, fatSector = 0xFFFFFFFD;
    constexpr qsizetype sector = 512;

    // The WordDocument stream: a file information block, then the text at 0x800.
    QByteArray body;
    for (const QChar c : text) {
        body += char(c.unicode() & 0xFF);
        body += char(c.unicode() >> 8);
    }
    const qsizetype textStart = 0x800;
    // At least 4096 bytes, the cutoff set at 0x38, so the stream lives in regular sectors rather
    // than the mini stream.
    QByteArray stream(std::max<qsizetype>(4096, textStart + body.size()), 0);
    stream.replace(textStart, body.size(), body);
    put16(stream, 0, 0xA5EC);  // Word 97 signature
    put16(stream, 2, 0x00C1);  // version
    put16(stream, 10, 0x1000); // extended (Unicode) characters
    // Offsets 24 and 28 hold the byte positions where the text starts and ends.
    put32(stream, 24, quint32(textStart));
    put32(stream, 28, quint32(textStart + body.size()));
    // Rounded up to whole sectors: 3000 characters give 0x800 + 6000 = 8048 bytes, which becomes
    // 8192, 16 sectors.
    stream.resize((stream.size() + sector - 1) / sector * sector, 0);
    const quint32 streamSectors = quint32(stream.size() / sector);

    // Sector 0: allocation table; sector 1: directory; sectors 2...: the stream.
    QByteArray header(sector, 0);
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(header, 0x18, 0x003E);
    put16(header, 0x1A, 0x0003);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9); // 512-byte sectors
    put16(header, 0x20, 6); // 64-byte mini sectors
    put32(header, 0x2C, 1); // one allocation-table sector
    put32(header, 0x30, 1); // directory at sector 1
    put32(header, 0x38, 4096);
    // No mini allocation table and no extra allocation-table index sectors.
    put32(header, 0x3C, endOfChain);
    put32(header, 0x40, 0);
    put32(header, 0x44, endOfChain);
    put32(header, 0x48, 0);
    // The header's 109 table slots point the first at sector 0 and mark the rest free.
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? 0 : freeSector);

    // Entry 0 marks the table's own sector and entry 1 ends the directory chain; each stream
    // sector then points to the next, so 16 sectors chain from 2 to 17, ending there.
    QByteArray fat(sector, char(0xFF));
    put32(fat, 0, fatSector);
    put32(fat, 4, endOfChain);
    for (quint32 i = 0; i < streamSectors; ++i)
        put32(fat, 4 * (2 + i), i + 1 == streamSectors ? endOfChain : 3 + i);

    QByteArray directory(sector, 0);
    // Each 128-byte entry stores the name in UTF-16LE with its byte length including the
    // terminator, and has no siblings.
    const auto entry = [&](int index, const QString &name, int type, quint32 start, quint32 size,
                           quint32 child) {
        const qsizetype at = index * 128;
        for (qsizetype i = 0; i < name.size(); ++i)
            put16(directory, at + 2 * i, name[i].unicode());
        put16(directory, at + 0x40, quint16((name.size() + 1) * 2));
        directory[at + 0x42] = char(type);
        directory[at + 0x43] = 1; // black
        put32(directory, at + 0x44, freeSector);
        put32(directory, at + 0x48, freeSector);
        put32(directory, at + 0x4C, child);
        put32(directory, at + 0x74, start);
        put32(directory, at + 0x78, size);
    };
    // The root (type 5) has no mini stream, and its child is entry 1, the WordDocument stream
    // (type 2) starting at sector 2.
    entry(0, QStringLiteral("Root Entry"), 5, endOfChain, 0, 1);
    entry(1, QStringLiteral("WordDocument"), 2, 2, quint32(stream.size()), freeSector);

    // After the header, the order gives the sector numbers: table 0, directory 1, stream from 2.
    return header + fat + directory + stream;
}

// Draws black lines on white, starting at x = pixelSize with the first baseline at twice pixelSize
// and each next one 1.5 times pixelSize lower; at 20 pixels the baselines are 40, 70 and 100.
QImage paintedText(const QStringList &lines, const QString &family, int pixelSize,
                   const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(family);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    int y = pixelSize * 2;
    for (const QString &line : lines) {
        painter.drawText(pixelSize, y, line);
        y += pixelSize * 3 / 2;
    }
    painter.end();
    return image;
}

} // namespace Fixtures
