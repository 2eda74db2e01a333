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
// one archive are read in: UTF-8 when every one is UTF-8; else the legacy set of a
// Japanese or traditional Chinese `locale` (CP932, Big5) when every one reads in it; else
// GB18030 when every one reads in it; else CP437 for zip, ISO-8859-1 for tar, which read
// any bytes.
QByteArray charsetFor(const QList<QByteArray> &names, Family family, const QLocale &locale);

// `bytes` read in `charset`; nothing when they are not well formed in it.
std::optional<QString> decoded(QByteArrayView bytes, const QByteArray &charset);

// A name stored as UTF-8: each byte that is not part of a well-formed sequence, and a zero
// byte, shown as "%XX" (its value in hexadecimal); well-formed text stays as it is.
QString withBadBytesShown(QByteArrayView bytes);

} // namespace ArchiveNames
