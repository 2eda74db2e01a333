/*
 * Reads a GGUF file's header in one forward pass and then judges it. GgufHeader::read walks the
 * fixed fields, the metadata entries and the tensor table through Reader, which keeps a position
 * and a failure flag so that the first short or oversized read stops every later read. Integer
 * metadata goes into integers under its full key, and the architecture string and the alignment go
 * into their own fields. Each tensor keeps its offset and a byte size from tensorBytes. problem()
 * returns the read error if there is one, else the reason of the first entry of checks() that
 * fails, so the table's order decides which reason is shown.
 */
#include "GgufHeader.h"

#include "Localization.h"

#include <QIODevice>
#include <QtEndian>

#include <functional>
#include <limits>

namespace {

// The value types of GGUF metadata.
enum ValueType : quint32 {
    // Numbered from 0 in this order, so each enumerator's value is its position: string is 8,
    // array 9, f64 12.
    u8 = 0, i8, u16, i16, u32, i32, f32, boolean, string, array, u64, i64, f64,
};

// Bytes of one value of a fixed-size type; string, array and any unknown number give 0, which
// readValue treats as damage.
int scalarSize(quint32 type)
{
    switch (type) {
    case u8: case i8: case boolean: return 1;
    case u16: case i16: return 2;
    case u32: case i32: case f32: return 4;
    case u64: case i64: case f64: return 8;
    default: return 0;
    }
}

bool isInteger(quint32 type)
{
    switch (type) {
    case u8: case i8: case u16: case i16: case u32: case i32: case u64: case i64: return true;
    default: return false;
    }
}

// Elements per block and bytes per block of each ggml tensor type GGUF files hold.
struct TypeSize
{
    quint32 type;
    quint64 block;
    quint64 bytes;
};
// Looked up by a linear scan in typeSize; a type absent here has no known size, so its tensors get
// no byte count.
constexpr TypeSize typeSizes[] = {
    {0, 1, 4},      {1, 1, 2},      {2, 32, 18},    {3, 32, 20},    {6, 32, 22},
    {7, 32, 24},    {8, 32, 34},    {9, 32, 36},    {10, 256, 84},  {11, 256, 110},
    {12, 256, 144}, {13, 256, 176}, {14, 256, 210}, {15, 256, 292}, {16, 256, 66},
    {17, 256, 74},  {18, 256, 98},  {19, 256, 50},  {20, 32, 18},   {21, 256, 110},
    {22, 256, 82},  {23, 256, 136}, {24, 1, 1},     {25, 1, 2},     {26, 1, 4},
    {27, 1, 8},     {28, 1, 8},     {29, 256, 56},  {30, 1, 2},     {34, 256, 54},
    {35, 256, 66},  {39, 32, 17},   {40, 64, 36},   {41, 128, 18},  {42, 64, 18},
};

const TypeSize *typeSize(quint32 type)
{
    for (const TypeSize &size : typeSizes) {
        if (size.type == type)
            return &size;
    }
    return nullptr;
}

constexpr int maxDims = 4;
// The smallest a metadata entry (key length, a one-byte key, type, one byte) and a tensor
// entry (name length, one dimension, type, offset) can be.
constexpr quint64 leastKvBytes = 8 + 1 + 4 + 1;
constexpr quint64 leastTensorBytes = 8 + 4 + 8 + 4 + 8;
// Per-layer arrays are kept; longer ones (the vocabulary's) are only stepped over.
constexpr quint64 keptArrayItems = 4096;

// Sequential little-endian reads that stop at the first failure and never ask for more
// than the file still holds.
class Reader
{
public:
    // Every read is checked against `size`, the length measured before reading, and the position
    // starts at 0, so the device must be at its start; read() seeks there first.
    Reader(QIODevice &file, qint64 size) : m_file(file), m_size(size) {}

    bool ok() const { return m_ok; }
    qint64 position() const { return m_position; }
    qint64 left() const { return m_size - m_position; }

    template<typename T>
    T number()
    {
        char bytes[sizeof(T)] = {};
        if (!take(bytes, sizeof(T)))
            return T();
        return qFromLittleEndian<T>(bytes);
    }

    QByteArray string()
    {
        // The declared length is checked against the bytes left before the buffer is allocated, so
        // a huge length in a short file fails without allocating.
        const quint64 length = number<quint64>();
        if (!m_ok || length > quint64(left()))
            return fail(), QByteArray();
        QByteArray text(qsizetype(length), Qt::Uninitialized);
        take(text.data(), qint64(length));
        return text;
    }

    void skip(quint64 bytes)
    {
        if (!m_ok || bytes > quint64(left()))
            return fail();
        m_position += qint64(bytes);
        if (!m_file.seek(m_position))
            fail();
    }

    void fail() { m_ok = false; }

private:
    // A short read from the device also fails the reader, so a file shorter than its measured size
    // stops the parse.
    bool take(char *into, qint64 bytes)
    {
        if (!m_ok || bytes > left() || m_file.read(into, bytes) != bytes) {
            fail();
            return false;
        }
        m_position += bytes;
        return true;
    }

    QIODevice &m_file;
    qint64 m_size;
    qint64 m_position = 0;
    bool m_ok = true;
};

// Widens any integer type to qint64; a u64 above qint64's maximum is clamped to that maximum
// instead of turning negative, so range checks still see it as too large. Non-integer types read
// nothing and give 0.
qint64 integerOf(Reader &in, quint32 type)
{
    switch (type) {
    case u8: return in.number<quint8>();
    case i8: return in.number<qint8>();
    case u16: return in.number<quint16>();
    case i16: return in.number<qint16>();
    case u32: return in.number<quint32>();
    case i32: return in.number<qint32>();
    case i64: return in.number<qint64>();
    case u64: {
        const quint64 value = in.number<quint64>();
        return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                   : qint64(value);
    }
    default: return 0;
    }
}

void readValue(Reader &in, GgufHeader &header, const QString &key, quint32 type)
{
    if (type == string) {
        const QByteArray text = in.string();
        // Every other string value is read and dropped.
        if (key == QLatin1String("general.architecture"))
            header.architecture = QString::fromUtf8(text);
        return;
    }
    if (type == array) {
        const quint32 itemType = in.number<quint32>();
        const quint64 count = in.number<quint64>();
        if (!in.ok())
            return;
        if (itemType == string) {
            // String arrays are stepped over item by item; each skip is checked against the bytes
            // left, and the loop ends at the first failure.
            for (quint64 i = 0; i < count && in.ok(); ++i)
                in.skip(in.number<quint64>());
            return;
        }
        const int size = scalarSize(itemType);
        // Bounding count by the bytes left keeps count * size from overflowing and from reaching
        // past the file: 1,000 bytes left allow at most 250 items of 4 bytes.
        if (size == 0 || count > quint64(in.left()) / quint64(size))
            return in.fail();
        // Arrays of non-integers, or of more than 4096 integers, are skipped whole; only shorter
        // integer arrays are kept.
        if (!isInteger(itemType) || count > keptArrayItems)
            return in.skip(count * quint64(size));
        QList<qint64> items;
        items.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i)
            items << integerOf(in, itemType);
        header.integers.insert(key, items);
        return;
    }
    const int size = scalarSize(type);
    if (size == 0)
        return in.fail();
    if (!isInteger(type))
        return in.skip(quint64(size));
    const qint64 value = integerOf(in, type);
    header.integers.insert(key, {value});
    // A negative alignment is stored as 0, which the alignment check later refuses.
    if (key == QLatin1String("general.alignment"))
        header.alignment = quint64(qMax<qint64>(value, 0));
}

// The elements of a tensor of these dimensions, or none when the product overflows.
std::optional<quint64> elementsOf(const quint64 (&dims)[maxDims], int count)
{
    // A zero dimension gives 0 elements and skips the overflow test, which would otherwise divide
    // by zero.
    quint64 elements = 1;
    for (int i = 0; i < count; ++i) {
        if (dims[i] != 0 && elements > std::numeric_limits<quint64>::max() / dims[i])
            return std::nullopt;
        elements *= dims[i];
    }
    return elements;
}

QString damaged()
{
    return L("文件头已损坏或不完整");
}

} // namespace

GgufHeader GgufHeader::read(QIODevice &file)
{
    GgufHeader header;
    header.fileSize = file.size();
    Reader in(file, header.fileSize);
    // The text "GGUF" taken as a little-endian number equals the first field read the same way, so
    // this compares the file's first four bytes with that text.
    if (!file.seek(0) || in.number<quint32>() != qFromLittleEndian<quint32>("GGUF")) {
        header.readError = damaged();
        return header;
    }
    header.version = in.number<quint32>();
    // Versions 2 and 3 share the layout read below; llama.cpp reads no other.
    if (header.version < 2 || header.version > 3) {
        header.readError = L("GGUF 版本 %@ 不受支持", QString::number(header.version));
        return header;
    }
    header.tensorCount = in.number<quint64>();
    header.kvCount = in.number<quint64>();
    // Counts no file of this length could hold are refused before anything is allocated.
    if (!in.ok() || header.kvCount > quint64(in.left()) / leastKvBytes
        || header.tensorCount > quint64(in.left()) / leastTensorBytes) {
        // Example: with 1,400 bytes left after the counts, a kvCount above 100 (1,400 / 14) is
        // refused, as is a tensorCount above 43 (1,400 / 32).
        header.readError = damaged();
        return header;
    }
    for (quint64 i = 0; i < header.kvCount && in.ok(); ++i) {
        const QString key = QString::fromUtf8(in.string());
        const quint32 type = in.number<quint32>();
        if (in.ok())
            readValue(in, header, key, type);
    }
    for (quint64 i = 0; i < header.tensorCount && in.ok(); ++i) {
        // The name's length goes straight to skip, which fails when it reaches past the file.
        in.skip(in.number<quint64>()); // the name
        const quint32 dimCount = in.number<quint32>();
        if (dimCount == 0 || dimCount > maxDims) {
            in.fail();
            break;
        }
        quint64 dims[maxDims] = {1, 1, 1, 1};
        for (quint32 d = 0; d < dimCount; ++d)
            dims[d] = in.number<quint64>();
        const quint32 type = in.number<quint32>();
        Tensor tensor;
        tensor.offset = in.number<quint64>();
        // An unknown tensor type does not stop the read: bytes stays empty and problem() reports
        // it. A known type whose size overflows 64 bits is damage.
        if (typeSize(type)) {
            const std::optional<quint64> elements = elementsOf(dims, int(dimCount));
            tensor.bytes = elements ? tensorBytes(type, *elements) : std::nullopt;
            if (!tensor.bytes)
                in.fail();
        }
        header.tensors << tensor;
    }
    if (!in.ok()) {
        header.readError = damaged();
        return header;
    }
    // Example: a header ending at byte 1,000 with alignment 32 gives (1,000 + 31) / 32 * 32 =
    // 1,024. An alignment of 0 rounds by 1 here and is refused later by the alignment check.
    const quint64 align = header.alignment ? header.alignment : 1;
    header.dataStart = qint64((quint64(in.position()) + align - 1) / align * align);
    return header;
}

std::optional<quint64> GgufHeader::tensorBytes(quint32 type, quint64 elements)
{
    const TypeSize *size = typeSize(type);
    if (!size)
        return std::nullopt;
    // Blocks round up: 4,100 elements in blocks of 32 make 129 blocks, and at 18 bytes a block
    // that is 2,322 bytes.
    const quint64 blocks = elements / size->block + (elements % size->block != 0);
    if (blocks > std::numeric_limits<quint64>::max() / size->bytes)
        return std::nullopt;
    return blocks * size->bytes;
}

std::optional<QList<qint64>> GgufHeader::archValues(const QString &name) const
{
    const auto found = integers.constFind(architecture + u'.' + name);
    if (found == integers.cend())
        return std::nullopt;
    return *found;
}

std::optional<qint64> GgufHeader::archValue(const QString &name) const
{
    const std::optional<QList<qint64>> values = archValues(name);
    // An array of several items, as per-layer values are, gives none here; only a single value
    // counts.
    if (!values || values->size() != 1)
        return std::nullopt;
    return values->first();
}

namespace {

// One value the loader relies on: the header fails the check when `fails` holds, and
// `reason` says so.
struct Check
{
    std::function<bool(const GgufHeader &)> fails;
    std::function<QString(const GgufHeader &)> reason;
};

// Absent values pass; any one item outside [least, most] fails.
bool anyOutside(const std::optional<QList<qint64>> &values, qint64 least, qint64 most)
{
    if (!values)
        return false;
    for (qint64 value : *values) {
        if (value < least || value > most)
            return true;
    }
    return false;
}

QString layerReason(const GgufHeader &header)
{
    // An absent or array-valued block_count shows as 0.
    return L("声明的层数（%@）不合理", QString::number(header.archValue(QStringLiteral("block_count")).value_or(0)));
}

const QList<Check> &checks()
{
    using H = GgufHeader;
    // problem() stops at the first failing entry, so later entries may rely on earlier ones: the
    // comparison of block_count with tensorCount runs only after block_count was found between 1
    // and maxLayers.
    static const QList<Check> table{
        {[](const H &h) { return h.architecture.isEmpty(); },
         [](const H &) { return L("文件没有写明模型架构"); }},
        {[](const H &h) {
             const std::optional<qint64> layers = h.archValue(QStringLiteral("block_count"));
             return !layers || *layers < 1 || *layers > H::maxLayers;
         },
         layerReason},
        {[](const H &h) {
             const std::optional<qint64> width = h.archValue(QStringLiteral("embedding_length"));
             return !width || *width < 1 || *width > H::maxEmbedding;
         },
         [](const H &) { return L("声明的嵌入维度不合理"); }},
        {[](const H &h) { return anyOutside(h.archValues(QStringLiteral("context_length")), 1, std::numeric_limits<qint32>::max()); },
         [](const H &) { return L("声明的上下文长度不合理"); }},
        // Heads: per layer (an array, where a layer without attention has none) or one
        // count; one count must split the embedding evenly unless the head size is given,
        // and the key/value heads must split the heads.
        {[](const H &h) {
             const auto heads = h.archValues(QStringLiteral("attention.head_count"));
             const auto kvHeads = h.archValues(QStringLiteral("attention.head_count_kv"));
             if (anyOutside(heads, 0, H::maxHeads) || anyOutside(kvHeads, 0, H::maxHeads))
                 return true;
             const std::optional<qint64> head = h.archValue(QStringLiteral("attention.head_count"));
             // A per-layer array is only range-checked; the even-split rules apply to a single
             // count. Example: embedding 4096, 32 heads and 8 key/value heads pass; 30 heads fail,
             // since 4096 % 30 is 16, unless attention.key_length is given.
             if (!head || heads->size() > 1)
                 return false;
             const std::optional<qint64> width = h.archValue(QStringLiteral("embedding_length"));
             const bool sizeGiven = h.archValue(QStringLiteral("attention.key_length")).has_value();
             if (*head < 1 || (width && !sizeGiven && *width % *head != 0))
                 return true;
             const std::optional<qint64> kvHead = h.archValue(QStringLiteral("attention.head_count_kv"));
             return kvHead && (*kvHead < 1 || *kvHead > *head || *head % *kvHead != 0);
         },
         [](const H &) { return L("声明的注意力头数不合理"); }},
        {[](const H &h) {
             const qint64 experts = h.archValue(QStringLiteral("expert_count")).value_or(0);
             const qint64 used = h.archValue(QStringLiteral("expert_used_count")).value_or(0);
             // Without experts both counts are 0; with experts at least one must be used and no
             // more than all: 8 experts with 0 used fail.
             return experts < 0 || experts > H::maxExperts || used < 0 || used > experts
                    || (experts > 0 && used == 0);
         },
         [](const H &) { return L("声明的专家数不合理"); }},
        {[](const H &h) { return h.tensorCount == 0; },
         [](const H &) { return L("文件里没有模型权重"); }},
        // Every layer has weights of its own, so a file holds at least one tensor a layer.
        {[](const H &h) { return quint64(h.archValue(QStringLiteral("block_count")).value_or(0)) > h.tensorCount; },
         layerReason},
        // A power of two, and far below any file's length (real files use 32).
        {[](const H &h) { return h.alignment == 0 || (h.alignment & (h.alignment - 1)) != 0 || h.alignment > 65536; },
         [](const H &) { return L("文件头已损坏或不完整"); }},
        {[](const H &h) {
             for (const H::Tensor &tensor : h.tensors) {
                 if (!tensor.bytes)
                     return true;
             }
             return false;
         },
         [](const H &) { return L("含有不认识的张量类型"); }},
        {[](const H &h) {
             // room is the bytes after dataStart; testing offset first keeps room - offset from
             // wrapping. Example: room 1,000, offset 900 and 200 bytes fail, since 200 > 100.
             const quint64 room = quint64(qMax<qint64>(h.fileSize - h.dataStart, 0));
             for (const H::Tensor &tensor : h.tensors) {
                 if (tensor.offset > room || tensor.bytes.value_or(0) > room - tensor.offset)
                     return true;
             }
             return false;
         },
         [](const H &) { return L("张量数据超出了文件末尾，文件可能不完整"); }},
    };
    return table;
}

} // namespace

std::optional<QString> GgufHeader::problem() const
{
    // The read error comes before every check, since the checks read fields that a failed read may
    // have left at their defaults.
    if (!readError.isEmpty())
        return readError;
    for (const Check &check : checks()) {
        if (check.fails(*this))
            return check.reason(*this);
    }
    return std::nullopt;
}
