#include "ArchiveNames.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace ArchiveNames {

namespace {

bool readsIn(const QList<QByteArray> &names, const QByteArray &charset)
{
    return std::all_of(names.cbegin(), names.cend(),
                       [&](const QByteArray &name) { return decoded(name, charset).has_value(); });
}

// The legacy character set Windows writes names in under `locale`, where it is one of
// those tried before GB18030.
std::optional<QByteArray> localeCharset(const QLocale &locale)
{
    if (locale.language() == QLocale::Japanese)
        return QByteArrayLiteral("CP932");
    if (locale.language() == QLocale::Chinese && locale.script() == QLocale::TraditionalHanScript)
        return QByteArrayLiteral("BIG5");
    return std::nullopt;
}

} // namespace

QByteArray charsetFor(const QList<QByteArray> &names, Family family, const QLocale &locale)
{
    const bool utf8 = std::all_of(names.cbegin(), names.cend(),
                                  [](const QByteArray &name) { return QByteArrayView(name).isValidUtf8(); });
    if (utf8)
        return QByteArrayLiteral("UTF-8");
    if (const std::optional<QByteArray> local = localeCharset(locale); local && readsIn(names, *local))
        return *local;
    if (readsIn(names, "GB18030"))
        return QByteArrayLiteral("GB18030");
    return family == Family::zip ? QByteArrayLiteral("CP437") : QByteArrayLiteral("ISO-8859-1");
}

std::optional<QString> decoded(QByteArrayView bytes, const QByteArray &charset)
{
    if (charset == "UTF-8")
        return bytes.isValidUtf8() ? std::optional(QString::fromUtf8(bytes)) : std::nullopt;
    const iconv_t converter = ::iconv_open("UTF-8", charset.constData());
    if (converter == iconv_t(-1))
        return std::nullopt;
    // Four bytes of UTF-8 at most for each byte read.
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *at = out.data();
    size_t outLeft = size_t(out.size());
    const size_t r = ::iconv(converter, &in, &inLeft, &at, &outLeft);
    const bool whole = r != size_t(-1) && inLeft == 0
                       && ::iconv(converter, nullptr, nullptr, &at, &outLeft) != size_t(-1);
    ::iconv_close(converter);
    if (!whole)
        return std::nullopt;
    out.truncate(at - out.data());
    return QString::fromUtf8(out);
}

QString withBadBytesShown(QByteArrayView bytes)
{
    QString shown;
    for (qsizetype at = 0; at < bytes.size();) {
        // The longest well-formed run from here, then one byte that is not.
        qsizetype end = at;
        for (qsizetype length = 1; end < bytes.size(); ++length) {
            const qsizetype next = end + length;
            if (next > bytes.size() || length > 4)
                break;
            const QByteArrayView piece = bytes.sliced(end, length);
            if (piece.isValidUtf8() && !piece.contains('\0')) {
                end = next;
                length = 0;
            }
        }
        shown += QString::fromUtf8(bytes.sliced(at, end - at));
        if (end < bytes.size())
            shown += u'%' + QString::number(uchar(bytes.at(end)), 16).toUpper().rightJustified(2, u'0');
        at = end + 1;
    }
    return shown;
}

} // namespace ArchiveNames
