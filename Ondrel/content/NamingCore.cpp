/*
 * Judges whether extracted text is garbled and picks a document's date from its name, an image's
 * capture date, or the file's own times.
 */
#include "NamingCore.h"

#include "Extractor.h"
#include "NameReading.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace Core {

bool garbled(const QString &text)
{
    if (text.isEmpty())
        return false;
    qsizetype characters = 0;
    qsizetype replacements = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Counts graphemes. One counts as a replacement only when it is a lone U+FFFD code unit, so 1
    // in 50 (exactly 2 %) is not garbled and 2 in 50 is.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        ++characters;
        if (end - start == 1 && text[start] == QChar(QChar::ReplacementCharacter))
            ++replacements;
        start = end;
    }
    if (characters == 0)
        return false;
    return double(replacements) / double(characters) > 0.02;
}

QString fileDate(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    const QDateTime born = info.birthTime();
    const QDateTime modified = info.lastModified();
    // Without a valid birth time, the modification time is used alone. A modification time earlier
    // than the birth time, as a copy that keeps times has, wins.
    QDateTime earlier = born.isValid() ? born : modified;
    if (born.isValid() && modified.isValid() && modified < born)
        earlier = modified;
    return earlier.isValid() ? earlier.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString documentDate(const QString &path)
{
    // The name's date may be month-only ("yyyy-MM") and is returned as it stands.
    const QString named = NameReading::read(QFileInfo(path).fileName()).date;
    if (!named.isEmpty())
        return named;
    if (Extractor::imageExt().contains(Extractor::pathExtension(path))) {
        const QString captured = captureDate(path);
        if (!captured.isEmpty())
            return captured;
    }
    return fileDate(path);
}

} // namespace Core
