// The header checks that keep a model file llama.cpp's loader would abort on from being
// loaded: crafted headers, each with the one value that is wrong, and real files.
#include "GgufHeader.h"
#include "GgufWriter.h"
#include "Localization.h"
#include "ScopedLanguage.h"

#include <QBuffer>
#include <QFile>

#include <ggml.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Wraps the bytes in an in-memory QBuffer so that GgufHeader::read sees an ordinary device. It
// returns the header's problem, which is nullopt only when every check passes.
std::optional<QString> problemOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The buffer is opened after setData, so reading starts at the first byte of the crafted
    // header.
    buffer.open(QIODevice::ReadOnly);
    return GgufHeader::read(buffer).problem();
}

// A small model header that passes every check: two layers with one 64-float tensor each,
// and their data.
GgufWriter plausible(const QByteArray &arch = "qwen3", quint32 layers = 2)
{
    GgufWriter gguf;
    // Every key is prefixed with the architecture, so plausible("llama") writes llama.* keys that
    // the expert cases then extend. The numbers agree: 64 embedding / 4 heads = 16 per head, and 4
    // heads / 2 key/value heads = 2 heads per group. A head count of 5 breaks this unless
    // key_length supplies the head size.
    gguf.text("general.architecture", arch)
        .number(arch + ".block_count", layers)
        .number(arch + ".context_length", 128)
        .number(arch + ".embedding_length", 64)
        .number(arch + ".attention.head_count", 4)
        .number(arch + ".attention.head_count_kv", 2);
    // Each layer gets one 64-element tensor of type 0 at offset i * 256, since 64 floats × 4 bytes
    // = 256. With two layers the data spans 512 bytes, so bytes(512) passes and bytes(300) leaves
    // the second tensor past the end.
    for (quint32 i = 0; i < layers; ++i)
        gguf.tensor("blk." + QByteArray::number(i) + ".w", 64, 0, i * 256);
    return gguf;
}

TEST(GgufHeader, RefusesTheValuesTheLoaderAssertsOn)
{
    // Pins the interface language so that each L(...) message built here matches, word for word,
    // the text the reader produces.
    ScopedLanguage uiLanguage("zh-Hans");
    // The shift is done in qlonglong because 1 << 31 overflows an int. The message repeats the
    // declared count.
    const QString layers = L("声明的层数（%@）不合理", QString::number(qlonglong(1) << 31));
    const QString experts = L("声明的专家数不合理");
    const QString heads = L("声明的注意力头数不合理");
    const QString damaged = L("文件头已损坏或不完整");
    const QString pastEnd = L("张量数据超出了文件末尾，文件可能不完整");
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<QString> problem;
    };
    // Each case differs from the plausible header in one value. For example, block_count 3 with
    // only two layer tensors is "more layers than tensors".
    const Case cases[] = {
        {"a plausible header", plausible().bytes(512), std::nullopt},
        {"layers 2^31", plausible().number("qwen3.block_count", 1u << 31).bytes(512), layers},
        {"layers beyond the loader's 512", plausible().number("qwen3.block_count", 513).bytes(512),
         L("声明的层数（%@）不合理", QStringLiteral("513"))},
        {"no layers", plausible().number("qwen3.block_count", 0).bytes(512), L("声明的层数（%@）不合理", QStringLiteral("0"))},
        {"more layers than tensors", plausible().number("qwen3.block_count", 3).bytes(512),
         L("声明的层数（%@）不合理", QStringLiteral("3"))},
        {"experts used beyond experts",
         plausible("llama").number("llama.expert_count", 2).number("llama.expert_used_count", 4).bytes(512), experts},
        {"experts used without experts", plausible("llama").number("llama.expert_used_count", 1).bytes(512), experts},
        {"experts but none used", plausible("llama").number("llama.expert_count", 8).bytes(512), experts},
        {"experts beyond the loader's 512",
         plausible("llama").number("llama.expert_count", 600).number("llama.expert_used_count", 2).bytes(512), experts},
        {"eight experts, two used",
         plausible("llama").number("llama.expert_count", 8).number("llama.expert_used_count", 2).bytes(512), std::nullopt},
        {"no heads", plausible().number("qwen3.attention.head_count", 0).bytes(512), heads},
        {"heads not splitting the embedding", plausible().number("qwen3.attention.head_count", 5).bytes(512), heads},
        {"the same, with the head size given",
         plausible().number("qwen3.attention.head_count", 5).number("qwen3.attention.head_count_kv", 5)
             .number("qwen3.attention.key_length", 16).bytes(512), std::nullopt},
        {"no key/value heads", plausible().number("qwen3.attention.head_count_kv", 0).bytes(512), heads},
        {"key/value heads not splitting the heads", plausible().number("qwen3.attention.head_count_kv", 3).bytes(512), heads},
        {"heads per layer, one layer without attention",
         plausible().numbers("qwen3.attention.head_count_kv", {2, 0}).bytes(512), std::nullopt},
        {"heads per layer, one absurd", plausible().numbers("qwen3.attention.head_count", {4, 1u << 30}).bytes(512), heads},
        {"no embedding", plausible().number("qwen3.embedding_length", 0).bytes(512), L("声明的嵌入维度不合理")},
        {"no context", plausible().number("qwen3.context_length", 0).bytes(512), L("声明的上下文长度不合理")},
        {"no architecture", GgufWriter().number("qwen3.block_count", 1).tensor("w", 8).bytes(32), L("文件没有写明模型架构")},
        {"no tensors", plausible("qwen3", 0).number("qwen3.block_count", 28).bytes(), L("文件里没有模型权重")},
        {"tensor data past the end", plausible().bytes(300), pastEnd},
        {"tensor offset past the end", plausible().tensor("far", 8, 0, 1ull << 40).number("qwen3.block_count", 3).bytes(512), pastEnd},
        {"alignment not a power of two", plausible().number("general.alignment", 48).bytes(512), damaged},
        {"alignment beyond any file", plausible().number("general.alignment", 1u << 31).bytes(512), damaged},
        {"unknown tensor type", plausible().tensor("odd", 8, 31, 0).number("qwen3.block_count", 3).bytes(512),
         L("含有不认识的张量类型")},
        {"version 1", GgufWriter(1).text("general.architecture", "llama").bytes(), L("GGUF 版本 %@ 不受支持", QStringLiteral("1"))},
        {"kv count beyond the file", plausible().counts(2, 1ull << 40).bytes(512), damaged},
        {"tensor count beyond the file", plausible().counts(1ull << 40, 6).bytes(512), damaged},
        {"header cut short", plausible().bytes().left(150), damaged},
        {"not GGUF", QByteArray(224, 'x'), damaged},
        {"empty", QByteArray(), damaged},
    };
    // The optionals are compared by presence and by text, so a wrong message fails just as a
    // missed refusal does.
    for (const Case &c : cases)
        EXPECT_EQ(problemOf(c.bytes), c.problem) << c.name;
}

TEST(GgufHeader, ALongStringLengthIsRefusedWithoutReadingIt)
{
    // The header holds only the architecture key and no tensors, which keeps the byte layout
    // before the string length fixed.
    QByteArray bytes = GgufWriter().text("general.architecture", "qwen3").bytes();
    // The architecture's length, right after the counts and the key and its type.
    const qsizetype at = 4 + 4 + 8 + 8 + 8 + qsizetype(strlen("general.architecture")) + 4;
    // The length is set to 2^63 − 1, far past the buffer's end. The reader has to refuse it from
    // the header alone, without trying to read or allocate that much.
    qToLittleEndian<quint64>(~quint64(0) / 2, bytes.data() + at);
    EXPECT_EQ(problemOf(bytes), L("文件头已损坏或不完整"));
}

TEST(GgufHeader, TheTinyModelPassesAndItsTypesMatchGgml)
{
    // The path comes from the build, so this case checks a real model file rather than a crafted
    // one.
    QFile model(QStringLiteral(MAROVEL_TINY_MODEL));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    const GgufHeader header = GgufHeader::read(model);
    EXPECT_EQ(header.problem(), std::nullopt);
    EXPECT_EQ(header.architecture, "qwen2");
    EXPECT_GT(header.tensors.size(), 0);

    // The sizes this reader computes are ggml's own, for every type it knows.
    for (int type = 0; type < GGML_TYPE_COUNT; ++type) {
        // Asks the reader for the byte size of a 1024-element row of each ggml type id.
        const std::optional<quint64> bytes = GgufHeader::tensorBytes(quint32(type), 1024);
        // ggml reports a block size of 0 for ids it no longer defines, and the reader must return
        // no size for those same ids.
        if (ggml_blck_size(ggml_type(type)) == 0) {
            EXPECT_EQ(bytes, std::nullopt) << type;
            continue;
        }
        ASSERT_TRUE(bytes) << ggml_type_name(ggml_type(type));
        // ggml_row_size gives the count of blocks times the block's byte size. The reader's table
        // must agree with it type by type.
        EXPECT_EQ(*bytes, ggml_row_size(ggml_type(type), 1024)) << ggml_type_name(ggml_type(type));
    }
}

} // namespace
