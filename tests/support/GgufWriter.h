#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstdint>

// GGUF headers written byte by byte, for files that claim what the test needs them to
// claim: counts, architecture values and tensors that need not match any real model.
class GgufWriter
{
public:
    enum Type : quint32 { u32 = 4, i32 = 5, string = 8, array = 9, u64 = 10 };

    explicit GgufWriter(quint32 version = 3) : m_version(version) {}

    GgufWriter &text(const QByteArray &key, const QByteArray &value)
    {
        entry(key, string);
        putString(m_kvs, value);
        return *this;
    }
    GgufWriter &number(const QByteArray &key, quint32 value)
    {
        entry(key, u32);
        put<quint32>(m_kvs, value);
        return *this;
    }
    GgufWriter &numbers(const QByteArray &key, const QList<quint32> &values)
    {
        entry(key, array);
        put<quint32>(m_kvs, u32);
        put<quint64>(m_kvs, quint64(values.size()));
        for (quint32 value : values)
            put<quint32>(m_kvs, value);
        return *this;
    }
    // A one-dimensional tensor of `elements` of ggml type `type` (0 is f32) at `offset`
    // into the data section.
    GgufWriter &tensor(const QByteArray &name, quint64 elements, quint32 type = 0, quint64 offset = 0)
    {
        ++m_tensorCount;
        putString(m_tensors, name);
        put<quint32>(m_tensors, 1);
        put<quint64>(m_tensors, elements);
        put<quint32>(m_tensors, type);
        put<quint64>(m_tensors, offset);
        return *this;
    }
    // Counts written in place of the real ones.
    GgufWriter &counts(quint64 tensors, quint64 kvs)
    {
        m_forcedTensors = tensors;
        m_forcedKvs = kvs;
        m_forced = true;
        return *this;
    }

    // The header, padded to 32 bytes, then `dataBytes` zero bytes of tensor data.
    QByteArray bytes(qint64 dataBytes = 0) const
    {
        QByteArray out("GGUF");
        put<quint32>(out, m_version);
        put<quint64>(out, m_forced ? m_forcedTensors : m_tensorCount);
        put<quint64>(out, m_forced ? m_forcedKvs : m_kvCount);
        out += m_kvs;
        out += m_tensors;
        while (out.size() % 32)
            out += '\0';
        return out + QByteArray(dataBytes, '\0');
    }

private:
    template<typename T>
    static void put(QByteArray &out, T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        out.append(bytes, sizeof(T));
    }
    static void putString(QByteArray &out, const QByteArray &value)
    {
        put<quint64>(out, quint64(value.size()));
        out += value;
    }
    void entry(const QByteArray &key, quint32 type)
    {
        ++m_kvCount;
        putString(m_kvs, key);
        put<quint32>(m_kvs, type);
    }

    quint32 m_version;
    quint64 m_tensorCount = 0;
    quint64 m_kvCount = 0;
    bool m_forced = false;
    quint64 m_forcedTensors = 0;
    quint64 m_forcedKvs = 0;
    QByteArray m_kvs;
    QByteArray m_tensors;
};
