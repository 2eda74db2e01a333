#pragma once

#include <QByteArray>
#include <QSize>

#include <QByteArrayView>

#include <algorithm>
#include <array>

// Image files of any declared size made in a moment, as a crafted file is: every block or
// row the same, so a picture of a billion pixels takes a few megabytes. What decoding one
// costs is what its size costs, however little its content says.
namespace CraftedImages {

inline QByteArray bigEndian(int bytes, quint64 value)
{
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xFF);
    return out;
}

// Bits written from the lowest of each byte up, as deflate and (reversed) JPEG want them.
class BitWriter
{
public:
    // `count` bits of `value`, lowest first (deflate's header fields).
    void low(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    // `count` bits of `code`, highest first (deflate's Huffman codes).
    void high(quint32 code, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit((code >> i) & 1);
    }
    QByteArray bytes() const { return m_count ? m_bytes + char(m_current) : m_bytes; }

private:
    void bit(quint32 value)
    {
        m_current |= quint8(value << m_count);
        if (++m_count == 8) {
            m_bytes += char(m_current);
            m_current = 0;
            m_count = 0;
        }
    }
    QByteArray m_bytes;
    quint8 m_current = 0;
    int m_count = 0;
};

inline quint32 crc32(QByteArrayView bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> values{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// A zlib stream of `count` zero bytes: one literal, then copies of 258 bytes from one back.
inline QByteArray zeros(qint64 count)
{
    BitWriter bits;
    bits.low(1, 1); // the last block
    bits.low(1, 2); // fixed Huffman codes
    qint64 left = count;
    if (left > 0) {
        bits.high(0x30, 8); // literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        bits.high(0xC5, 8); // length 258 (symbol 285)
        bits.high(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        bits.high(0x30, 8);
    bits.high(0, 7); // end of block
    const quint32 adler = (quint32(count % 65521) << 16) | 1u;
    return QByteArray("\x78\x01", 2) + bits.bytes() + bigEndian(4, adler);
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(4, quint64(data.size())) + typed + bigEndian(4, crc32(typed));
}

// A black PNG of `size`, 8 bits a sample: colour type 2 (RGB), 6 (RGBA) or 0 (grey); rows
// in the seven passes of Adam7 when `interlaced`.
inline QByteArray png(QSize size, int colourType, bool interlaced = false)
{
    const int channels = colourType == 2 ? 3 : colourType == 6 ? 4 : 1;
    qint64 raw = 0;
    const auto addRows = [&](qint64 width, qint64 height) {
        if (width > 0 && height > 0)
            raw += height * (1 + width * channels);
    };
    if (interlaced) {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto &p : passes)
            addRows((qint64(size.width()) - p[0] + p[2] - 1) / p[2],
                    (qint64(size.height()) - p[1] + p[3] - 1) / p[3]);
    } else {
        addRows(size.width(), size.height());
    }
    const QByteArray header = bigEndian(4, quint64(size.width())) +
                              bigEndian(4, quint64(size.height())) + char(8) + char(colourType) +
                              char(0) + char(0) + char(interlaced ? 1 : 0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", zeros(raw)) + pngChunk("IEND", {});
}

inline QByteArray jpegSegment(int marker, const QByteArray &content)
{
    return QByteArray(1, char(0xFF)) + char(marker) + bigEndian(2, quint64(content.size() + 2)) +
           content;
}

// A mid-grey JPEG of `size`: grey, or colour with its chroma at half resolution (4:2:0);
// baseline, or progressive with its first (DC) scan only. Every block codes the same nothing.
inline QByteArray jpeg(QSize size, bool colour, bool progressive = false)
{
    static const char dcCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    static const char acCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
    static const QByteArray acValues =
        QByteArray::fromHex("01020300041105122131410613516107227114328191a1082342b1c11552d1f0243362"
                            "7282090a161718191a25262728292a343536"
                            "3738393a434445464748494a535455565758595a636465666768696a73747576777879"
                            "7a838485868788898a9293949596979899"
                            "9aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8"
                            "d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5"
                            "f6f7f8f9fa");
    QByteArray out("\xFF\xD8", 2);
    out += jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    const QByteArray components =
        colour ? QByteArray::fromHex("012200021100031100") : QByteArray::fromHex("011100");
    out += jpegSegment(progressive ? 0xC2 : 0xC0, char(8) + bigEndian(2, quint64(size.height())) +
                                                      bigEndian(2, quint64(size.width())) +
                                                      char(colour ? 3 : 1) + components);
    QByteArray dcValues;
    for (int i = 0; i < 12; ++i)
        dcValues += char(i);
    out += jpegSegment(0xC4, char(0x00) + QByteArray(dcCounts, 16) + dcValues);
    if (!progressive)
        out += jpegSegment(0xC4, char(0x10) + QByteArray(acCounts, 16) + acValues);
    const QByteArray scanComponents =
        colour ? QByteArray::fromHex("010002000300") : QByteArray::fromHex("0100");
    out += jpegSegment(
        0xDA, char(colour ? 3 : 1) + scanComponents +
                  (progressive ? QByteArray::fromHex("000000") : QByteArray::fromHex("003f00")));
    // Each block: DC difference 0 ("00"), then for a baseline block the end of block
    // ("1010"). Units of whole bytes, then the rest padded with ones.
    const qint64 units = colour ? (qint64(size.width() + 15) / 16) * ((size.height() + 15) / 16)
                                : (qint64(size.width() + 7) / 8) * ((size.height() + 7) / 8);
    const QByteArray block = progressive ? "00" : "001010";
    const QByteArray unitBits = block.repeated(colour ? 6 : 1);
    int perGroup = 1;
    while ((unitBits.size() * perGroup) % 8 != 0)
        ++perGroup;
    const auto packed = [](const QByteArray &bits) {
        QByteArray bytes;
        for (qsizetype i = 0; i < bits.size(); i += 8)
            bytes += char(bits.mid(i, 8).leftJustified(8, '1').toInt(nullptr, 2));
        return bytes;
    };
    out += packed(unitBits.repeated(perGroup)).repeated(units / perGroup);
    if (units % perGroup)
        out += packed(unitBits.repeated(units % perGroup));
    return out + "\xFF\xD9";
}

} // namespace CraftedImages
