#include "ArchiveNames.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace ArchiveNames {

namespace {

const QByteArray gb18030 = QByteArrayLiteral("GB18030");

bool isEastAsian(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    return language == QLocale::Chinese || language == QLocale::Japanese || language == QLocale::Korean;
}

// The East Asian set Windows writes names in under `locale`, if it is one.
std::optional<QByteArray> eastAsianCharset(const QLocale &locale)
{
    if (locale.language() == QLocale::Japanese)
        return QByteArrayLiteral("CP932");
    if (locale.language() != QLocale::Chinese)
        return std::nullopt;
    if (locale.script() == QLocale::TraditionalHanScript)
        return QByteArrayLiteral("BIG5");
    return gb18030;
}

// The Western sets of the archive's family, the first that reads every name preferred.
// Windows writes zip names in its OEM code page: CP437 in the United States, CP850 in the
// rest of the West (the two agree on the letters of German and French); CP437 is also the
// zip format's own. Tar keeps the bytes of a file system, on Windows CP1252, which
// ISO-8859-1 reads where CP1252 cannot.
QList<QByteArray> westernCharsets(ArchiveNames::Family family, const QLocale &locale)
{
    if (family == ArchiveNames::Family::tar)
        return {QByteArrayLiteral("CP1252"), QByteArrayLiteral("ISO-8859-1")};
    const bool us = locale.language() == QLocale::C
                    || (locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates);
    return {us || isEastAsian(locale) ? QByteArrayLiteral("CP437") : QByteArrayLiteral("CP850")};
}

// How much a name read in a Western set looks like words, counted per byte: an accented
// Latin letter beside an unaccented one (as in "Größe") for it, any other character outside
// ASCII against it, box-drawing pieces and control characters most. Chinese read in a
// Western set becomes runs of accented capitals, symbols and box drawing.
int westernScore(const QString &name)
{
    const auto asciiLetter = [&](qsizetype at) {
        return at >= 0 && at < name.size() && name.at(at).unicode() < 0x80 && name.at(at).isLetter();
    };
    int score = 0;
    for (qsizetype at = 0; at < name.size(); ++at) {
        const QChar c = name.at(at);
        if (c.unicode() < 0x80)
            continue;
        if (c.isLetter() && c.script() == QChar::Script_Latin)
            score += asciiLetter(at - 1) || asciiLetter(at + 1) ? 1 : 0;
        else if ((c.unicode() >= 0x2500 && c.unicode() <= 0x259F) || c.category() == QChar::Other_Control)
            score -= 2;
        else
            score -= 1;
    }
    return score;
}

// The same for one GB18030 character of two bytes, per byte: an ideograph of GB2312's first
// level (the 3,755 in common use) for, one of its second level and common punctuation, digits
// and kana neither way, the rare ideographs and symbols GBK added against, its user-defined
// areas most.
int gbPairScore(uchar lead, uchar trail)
{
    if (lead < 0xA1)
        return -2;
    if (trail < 0xA1)
        return lead <= 0xA7 ? -4 : -2;
    if (lead >= 0xB0 && lead <= 0xD7)
        return 2;
    if (lead >= 0xD8 && lead <= 0xF7)
        return 0;
    if (lead <= 0xA5)
        return 0;
    if (lead <= 0xA9)
        return -2; // Greek, Cyrillic, pinyin letters, box drawing
    return -4;
}

// The score of a name that reads in GB18030. A character of four bytes lies outside GBK:
// rare in a name, so counted against.
int gbScore(QByteArrayView name)
{
    int score = 0;
    for (qsizetype at = 0; at < name.size();) {
        const uchar lead = uchar(name.at(at));
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const uchar trail = at + 1 < name.size() ? uchar(name.at(at + 1)) : 0;
        if (trail >= 0x30 && trail <= 0x39) {
            score -= 4;
            at += 4;
        } else {
            score += gbPairScore(lead, trail);
            at += 2;
        }
    }
    return score;
}

} // namespace

CharsetChoice::CharsetChoice(Family family, const QLocale &locale)
    : m_localIsGb(eastAsianCharset(locale) == gb18030), m_gb{gb18030}
{
    if (const std::optional<QByteArray> local = eastAsianCharset(locale); local && *local != gb18030)
        m_eastAsian = Reading{*local};
    for (const QByteArray &charset : westernCharsets(family, locale))
        m_western.append(Reading{charset});
}

void CharsetChoice::add(QByteArrayView name)
{
    m_utf8 = m_utf8 && name.isValidUtf8();
    if (m_eastAsian && m_eastAsian->readsAll)
        m_eastAsian->readsAll = decoded(name, m_eastAsian->charset).has_value();
    if (m_gb.readsAll) {
        m_gb.readsAll = decoded(name, gb18030).has_value();
        m_gb.score += gbScore(name);
    }
    for (Reading &western : m_western) {
        if (!western.readsAll)
            continue;
        const std::optional<QString> text = decoded(name, western.charset);
        western.readsAll = text.has_value();
        western.score += text ? westernScore(*text) : 0;
    }
}

QByteArray CharsetChoice::charset() const
{
    if (m_utf8)
        return QByteArrayLiteral("UTF-8");
    if (m_eastAsian && m_eastAsian->readsAll)
        return m_eastAsian->charset;
    // The last Western set reads any bytes.
    const Reading &western =
        *std::find_if(m_western.cbegin(), m_western.cend() - 1, [](const Reading &r) { return r.readsAll; });
    if (!m_gb.readsAll || m_gb.score < western.score)
        return western.charset;
    if (m_gb.score > western.score)
        return gb18030;
    return m_localIsGb ? gb18030 : western.charset;
}

QByteArray charsetFor(const QList<QByteArray> &names, Family family, const QLocale &locale)
{
    CharsetChoice choice(family, locale);
    for (const QByteArray &name : names)
        choice.add(name);
    return choice.charset();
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
