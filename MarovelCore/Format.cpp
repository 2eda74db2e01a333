/*
 * Renders printf-style format texts with a list of typed arguments, and lists the argument kinds a
 * format text expects. Both apply and signature jump from one '%' to the next and hand each to
 * readPlaceholder, so they agree on what counts as a placeholder and on how sequential and
 * positional arguments get their indices. render then turns one argument into text for its
 * placeholder's kind, and percentOf is a separate helper.
 */
#include "Format.h"

#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

// One placeholder as found in the format text; start and length let apply copy it back unchanged
// when its argument is missing.
struct Placeholder
{
    qsizetype start = 0;
    qsizetype length = 0;
    int position = -1; // explicit 1-based argument position, or -1
    char kind = 0;     // '@', 'd' or 'f'; '%' for a literal percent sign
    int precision = -1;
};

// Reads one placeholder that begins at `from` (the '%'). Returns nothing for text that is
// not a placeholder this formatter knows, which is then copied as it stands.
std::optional<Placeholder> readPlaceholder(const QString &text, qsizetype from)
{
    Placeholder p;
    p.start = from;
    qsizetype i = from + 1;
    const qsizetype n = text.size();
    // Only ASCII 0–9 count, so a digit of another script ends a position or a precision.
    auto digitAt = [&](qsizetype k) { return k < n && text[k].isDigit() && text[k].unicode() < 128; };

    if (i < n && text[i] == u'%') {
        p.kind = '%';
        p.length = 2;
        return p;
    }
    // Positional "%n$".
    qsizetype k = i;
    int number = 0;
    // At most three digits are read for a position. Without a following '$' (a width such as
    // "%5d") i stays just after the '%', the digit then fails the kind check below, and the whole
    // is not a placeholder.
    while (digitAt(k) && k - i < 3)
        number = number * 10 + text[k++].digitValue();
    if (k > i && k < n && text[k] == u'$' && number > 0) {
        p.position = number;
        i = k + 1;
    }
    if (i < n && text[i] == u'.') {
        qsizetype j = i + 1;
        int precision = 0;
        // Up to two precision digits: "%.123f" stops at the 3 and is rejected, and a "." with no
        // digit is rejected too.
        while (digitAt(j) && j - i <= 2)
            precision = precision * 10 + text[j++].digitValue();
        if (j == i + 1)
            return std::nullopt;
        p.precision = precision;
        i = j;
    }
    while (i < n && (text[i] == u'l' || text[i] == u'q' || text[i] == u'z') && i - from < 8)
        ++i;
    if (i >= n)
        return std::nullopt;
    const QChar c = text[i];
    // A precision is accepted only with 'f', so "%.2d" and "%.1@" stay literal text.
    if (c == u'@' && p.precision < 0)
        p.kind = '@';
    else if ((c == u'd' || c == u'i' || c == u'u') && p.precision < 0)
        p.kind = 'd';
    else if (c == u'f')
        p.kind = 'f';
    else
        return std::nullopt;
    // Example "%2$.1f": position 2, precision 1, kind 'f', length 6.
    p.length = i + 1 - from;
    return p;
}

QString render(const FormatArg &value, const Placeholder &p)
{
    switch (p.kind) {
    case 'd':
        if (auto v = std::get_if<qlonglong>(&value))
            return QString::number(*v);
        if (auto v = std::get_if<double>(&value))
            return QString::number(qlonglong(std::trunc(*v)));
        // A text argument is inserted as it stands, whatever the kind.
        return std::get<QString>(value);
    case 'f': {
        const int precision = p.precision < 0 ? 6 : p.precision;
        if (auto v = std::get_if<double>(&value))
            return QString::number(*v, 'f', precision);
        if (auto v = std::get_if<qlonglong>(&value))
            return QString::number(double(*v), 'f', precision);
        return std::get<QString>(value);
    }
    default:
        if (auto v = std::get_if<qlonglong>(&value))
            return QString::number(*v);
        if (auto v = std::get_if<double>(&value))
            return QString::number(*v, 'g', QLocale::FloatingPointShortest);
        return std::get<QString>(value);
    }
}

} // namespace

namespace Format {

QString apply(const QString &format, const FormatArgs &args)
{
    QString out;
    out.reserve(format.size() + 16);
    // Only placeholders without a position take the next sequential index: "%2$@ %@" uses args[1]
    // and then args[0].
    int nextSequential = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const qsizetype percent = format.indexOf(u'%', i);
        if (percent < 0) {
            out += QStringView(format).mid(i);
            break;
        }
        out += QStringView(format).mid(i, percent - i);
        const auto p = readPlaceholder(format, percent);
        if (!p) {
            // An unknown form gives a literal '%', and scanning resumes right after it, so the
            // characters that followed are copied as text.
            out += u'%';
            i = percent + 1;
            continue;
        }
        i = percent + p->length;
        if (p->kind == '%') {
            out += u'%';
            continue;
        }
        const int index = p->position > 0 ? p->position - 1 : nextSequential++;
        // A missing argument copies the placeholder's own text: apply("%d of %d", {3}) gives "3 of
        // %d".
        if (index < args.size())
            out += render(args[index], *p);
        else
            out += QStringView(format).mid(p->start, p->length);
    }
    return out;
}

QList<std::pair<int, char>> signature(const QString &format)
{
    // Sorted by argument index; when two placeholders share an index, the later one's kind
    // replaces the earlier.
    QMap<int, char> byIndex;
    int nextSequential = 0;
    qsizetype i = 0;
    while ((i = format.indexOf(u'%', i)) >= 0) {
        const auto p = readPlaceholder(format, i);
        if (!p) {
            ++i;
            continue;
        }
        i += p->length;
        if (p->kind == '%')
            continue;
        const int index = p->position > 0 ? p->position - 1 : nextSequential++;
        byIndex.insert(index, p->kind);
    }
    QList<std::pair<int, char>> result;
    for (auto it = byIndex.cbegin(); it != byIndex.cend(); ++it)
        result.append({it.key(), it.value()});
    return result;
}

qint64 percentOf(double fraction)
{
    if (!std::isfinite(fraction))
        return 0;
    // The small allowance keeps binary fractions such as 0.29 (28.999… × 100) at 29.
    const double percent = std::floor(std::clamp(fraction, 0.0, 1.0) * 100 + 1e-9);
    return qint64(percent);
}

} // namespace Format
