#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QIODevice;

// The header of a GGUF model file as llama.cpp's loader reads it: the counts, the
// architecture's sizes and where each tensor's data lies. llama.cpp asserts (and so
// aborts the process) on some impossible values instead of failing the load, so a file
// is checked here first and refused with a reason when any value is one the loader
// cannot take.
class GgufHeader
{
public:
    struct Tensor
    {
        quint64 offset = 0;             // from the start of the data section
        std::optional<quint64> bytes;   // none for a tensor type this reader does not know
    };

    // The loader's own limits of layers and experts (it aborts beyond them), and bounds
    // no real model comes near for the sizes it does not bound itself.
    static constexpr qint64 maxLayers = 512;
    static constexpr qint64 maxExperts = 512;
    static constexpr qint64 maxEmbedding = qint64(1) << 20;
    static constexpr qint64 maxHeads = qint64(1) << 16;

    // Reads the header of the GGUF file open in `file` (from its start). A file whose
    // header cannot be read whole (cut short, a count or a length beyond what the file
    // holds, a value of an unknown type) gives the reason instead, in the interface
    // language.
    static GgufHeader read(QIODevice &file);

    // Why the loader cannot take this file, in the interface language; none when every
    // check passes.
    std::optional<QString> problem() const;

    // An integer value of the architecture's key `name` ("block_count" reads
    // "<architecture>.block_count"): one item, or an array's items. None when absent.
    std::optional<QList<qint64>> archValues(const QString &name) const;
    std::optional<qint64> archValue(const QString &name) const;

    // The bytes of `elements` elements of ggml tensor type `type`; none for a type this
    // reader does not know or a size beyond 64 bits.
    static std::optional<quint64> tensorBytes(quint32 type, quint64 elements);

    quint32 version = 0;
    quint64 tensorCount = 0;
    quint64 kvCount = 0;
    qint64 fileSize = 0;
    qint64 dataStart = 0;
    quint64 alignment = 32;
    QString architecture;
    QHash<QString, QList<qint64>> integers; // every integer key: its value or its array's items
    QList<Tensor> tensors;
    QString readError; // why the header could not be read whole, in the interface language
};
