#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// Reading the entry names of archives written without UTF-8: zip archives made by Windows
// store them in the code page of the maker's locale and say nothing of it, old tar archives
// keep them as the bytes of the file system they came from.
namespace ArchiveNames {

enum class Family { zip, tar };

// The one character set (an iconv name) that all `names` stored without the UTF-8 flag of
// one archive are read in. UTF-8 when every one is UTF-8. Else the set Windows writes names
// in under `locale` when it is CP932 (Japanese) or Big5 (traditional Chinese) and reads every
// name. Else GB18030 or the Western set (CP437 or CP850 for zip, CP1252 or ISO-8859-1 for
// tar): the one that reads every name when only one does, the more plausible reading when
// both do, and the locale's own (GB18030 for simplified Chinese) when they are equally so.
QByteArray charsetFor(const QList<QByteArray> &names, Family family, const QLocale &locale);

QByteArray charsetFor(const QList<QByteArray> &names, Family family, const QLocale &locale);

// The same choice made from names given one at a time and kept nowhere, so that an archive's
// names can be weighed as they stream by.
class CharsetChoice
{
public:
    CharsetChoice(Family family, const QLocale &locale);

    void add(QByteArrayView name);
    // The set for the names added so far.
    QByteArray charset() const;

private:
    struct Reading
    {
        QByteArray charset;
        bool readsAll = true;
        qint64 score = 0; // how plausible the names are in it
    };
    bool m_utf8 = true;
    bool m_localIsGb;
    std::optional<Reading> m_eastAsian; // CP932 or Big5
    Reading m_gb;
    QList<Reading> m_western; // the first that reads every name is taken
};

// `bytes` read in `charset`; nothing when they are not well formed in it.
std::optional<QString> decoded(QByteArrayView bytes, const QByteArray &charset);

// A name stored as UTF-8: each byte that is not part of a well-formed sequence, and a zero
// byte, shown as "%XX" (its value in hexadecimal); well-formed text stays as it is.
QString withBadBytesShown(QByteArrayView bytes);

} // namespace ArchiveNames
