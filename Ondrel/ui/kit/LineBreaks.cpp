#include "LineBreaks.h"

namespace Kit::LineBreaks {

namespace {

constexpr QChar breakHere(0x200B);  // zero-width space: a break is allowed
constexpr QChar keepTogether(0x2060); // word joiner: no break

bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u'_': case u'-': case u'.': case u'/': case u'+': case u',': case u';': case u')': case u']':
        return true;
    default:
        return false;
    }
}

// A currency sign or a sign that belongs to the number after it.
bool isNumberPrefix(QChar c)
{
    return c.category() == QChar::Symbol_Currency || c == u'#' || c == u'№';
}

// A sign that belongs to the number before it.
bool isNumberSuffix(QChar c)
{
    return c == u'%' || c == u'‰' || c.category() == QChar::Symbol_Currency;
}

bool isDigit(QChar c)
{
    return c.isDigit();
}

// Whether the separator at `i` stands inside a number: digits on both sides.
bool insideNumber(const QString &text, qsizetype i)
{
    return i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) && isDigit(text[i + 1]);
}

// Whether no break may fall between `text[i]` and `text[i + 1]`, which belong to one number.
bool joinedInNumber(const QString &text, qsizetype i)
{
    const QChar a = text[i], b = text[i + 1];
    if (isDigit(a) && isDigit(b))
        return true;
    if (isNumberPrefix(a) && isDigit(b))
        return true;
    if (isDigit(a) && isNumberSuffix(b))
        return true;
    // "128.00", "2024-03-01", "1,280": the separator and its digits stay together.
    if (isSeparator(a) && insideNumber(text, i))
        return true;
    if (isSeparator(b) && insideNumber(text, i + 1))
        return true;
    return false;
}

// The index of the "」" that closes a control name opened at `open`, or -1 when the quote
// holds something longer, such as a file name, which breaks as names do.
qsizetype controlNameEnd(const QString &text, qsizetype open)
{
    constexpr qsizetype longestControlName = 12;
    const qsizetype close = text.indexOf(u'」', open + 1);
    return close > open && close - open - 1 <= longestControlName ? close : -1;
}

} // namespace

QString withHints(const QString &text)
{
    QString hinted;
    hinted.reserve(text.size() + text.size() / 4);
    qsizetype quoteEnd = -1; // the "」" closing the control name being copied, if any
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'「')
            quoteEnd = controlNameEnd(text, i);
        hinted += c;
        if (i + 1 >= text.size())
            break;
        const QChar next = text[i + 1];
        if (c == breakHere || c == keepTogether || next == breakHere || next == keepTogether)
            continue; // placed by the caller
        if (i < quoteEnd && i + 1 < quoteEnd) {
            hinted += keepTogether;
        } else if (joinedInNumber(text, i)) {
            hinted += keepTogether;
        } else if (isSeparator(c) && !next.isSpace() && !isSeparator(next) && i > 0 && !text[i - 1].isSpace()) {
            hinted += breakHere;
        }
    }
    return hinted;
}

QString withoutHints(const QString &text)
{
    QString plain = text;
    plain.remove(breakHere);
    plain.remove(keepTogether);
    return plain;
}

} // namespace Kit::LineBreaks
