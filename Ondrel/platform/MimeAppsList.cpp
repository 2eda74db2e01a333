/*
 * Reads and edits INI-style key files line by line, leaving every byte outside the changed line as
 * it was, comments and line ends included. value returns the first matching entry. withValue
 * replaces, removes or adds one entry, creating the group at the end when it is absent. readValue
 * and writeValue apply these to a file. writeFile replaces a file atomically through QSaveFile,
 * creating its directory first.
 */
#include "MimeAppsList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace MimeAppsList {

namespace {

// The group a header line opens, or nothing when the line is not a header.
std::optional<QByteArray> groupOf(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    // "[Default Applications]" gives "Default Applications"; the name itself is not trimmed inside
    // the brackets.
    if (trimmed.startsWith('[') && trimmed.endsWith(']'))
        return trimmed.mid(1, trimmed.size() - 2);
    return std::nullopt;
}

// The key of an entry line, or nothing for comments, blank lines and headers.
std::optional<QByteArray> keyOf(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    // Spaces around the key are dropped, so "Exec = x" has the key Exec.
    return trimmed.left(equals).trimmed();
}

// Lines with their line ends, so joining them gives the text back unchanged.
QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // A last line without '\n' is still kept, and empty text gives no lines.
    while (start < text.size()) {
        const qsizetype end = text.indexOf('\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        lines << text.mid(start, next - start);
        start = next;
    }
    return lines;
}

} // namespace

std::optional<QString> value(const QByteArray &text, const QString &group, const QString &key)
{
    const QByteArray wantedGroup = group.toUtf8();
    const QByteArray wantedKey = key.toUtf8();
    bool inGroup = false;
    for (const QByteArray &line : linesOf(text)) {
        if (const auto header = groupOf(line)) {
            // Every header of the wanted name enters the group again, so a key under a group that
            // appears twice is still found.
            inGroup = *header == wantedGroup;
            continue;
        }
        // A nullopt key never equals the wanted one, and the first match in the file wins.
        if (inGroup && keyOf(line) == wantedKey) {
            const QByteArray trimmed = line.trimmed();
            // The value is everything after the first '=', trimmed; no key-file escapes are
            // undone.
            return QString::fromUtf8(trimmed.mid(trimmed.indexOf('=') + 1).trimmed());
        }
    }
    return std::nullopt;
}

QByteArray withValue(const QByteArray &text, const QString &group, const QString &key,
                     const std::optional<QString> &value)
{
    const QByteArray wantedGroup = group.toUtf8();
    const QByteArray wantedKey = key.toUtf8();
    const QByteArray newLine = value ? wantedKey + '=' + value->toUtf8() + '\n' : QByteArray();

    QList<QByteArray> lines = linesOf(text);
    qsizetype groupStart = -1; // the header's index
    qsizetype lastEntry = -1;  // the group's last entry (or its header)
    bool inGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto header = groupOf(lines.at(i))) {
            inGroup = *header == wantedGroup;
            // lastEntry keeps moving through later sections of the same name, so a new line
            // follows the group's last entry wherever that group recurs.
            if (inGroup && groupStart < 0) {
                groupStart = i;
                lastEntry = i;
            }
            continue;
        }
        if (!inGroup)
            continue;
        // Only the first matching line is replaced or removed; any later duplicates stay.
        if (keyOf(lines.at(i)) == wantedKey) {
            if (value)
                lines[i] = newLine;
            else
                lines.removeAt(i);
            return lines.join();
        }
        if (keyOf(lines.at(i)))
            lastEntry = i;
    }
    // Removing a key that is not there returns the text unchanged, which lets writeValue skip the
    // write.
    if (!value)
        return text;
    QByteArray result = text;
    if (groupStart < 0) {
        if (!result.isEmpty() && !result.endsWith('\n'))
            result += '\n';
        if (!result.isEmpty())
            result += '\n';
        // For example, "a=1" becomes "a=1\n\n[G]\nk=v\n": the missing line end is added first,
        // then a blank line before the new group.
        return result + '[' + wantedGroup + "]\n" + newLine;
    }
    // The line before may lack its line end when it is the file's last.
    if (!lines[lastEntry].endsWith('\n'))
        lines[lastEntry] += '\n';
    // The new entry goes right after the last entry, before any comments or blank lines that
    // follow it.
    lines.insert(lastEntry + 1, newLine);
    return lines.join();
}

std::optional<QString> readValue(const QString &path, const QString &group, const QString &key)
{
    QFile file(path);
    // A missing or unreadable file reads the same as an absent key.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return value(file.readAll(), group, key);
}

bool writeValue(const QString &path, const QString &group, const QString &key,
                const std::optional<QString> &value)
{
    QByteArray text;
    QFile existing(path);
    // An absent file starts from empty text, while an existing file that cannot be read fails the
    // call rather than being overwritten.
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        text = existing.readAll();
        existing.close();
    }
    const QByteArray changed = withValue(text, group, key, value);
    if (changed == text && existing.exists())
        return true;
    return writeFile(path, changed);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A failed write makes commit fail, and the old file stays as it was until commit replaces it.
    file.write(bytes);
    return file.commit();
}

} // namespace MimeAppsList
