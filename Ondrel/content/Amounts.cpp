#include "ContentPatterns.h"
#include "ScenarioDetector.h"
#include "TextLayout.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace ScenarioDetector {

namespace {

using ContentPatterns::Id;

// A figure as it goes into a name: thousands separators gone, a decimal comma made a
// point, no ".00". The last "." or "," is the decimal mark when one of each is present;
// a lone "," before one or two digits is a decimal comma; a lone "." before three digits
// separates thousands only in euro amounts ("1.262 €").
QString tidyNumber(QString number, bool euro)
{
    number.remove(u' ');
    const qsizetype comma = number.lastIndexOf(u',');
    const qsizetype point = number.lastIndexOf(u'.');
    if (comma >= 0 && point >= 0) {
        const QChar decimal = comma > point ? u',' : u'.';
        number.remove(decimal == u',' ? u'.' : u',');
        number.replace(u',', u'.');
    } else if (comma >= 0) {
        if (number.size() - comma - 1 == 3 || number.count(u',') > 1)
            number.remove(u',');
        else
            number.replace(u',', u'.');
    } else if (point >= 0 && (number.count(u'.') > 1 || (euro && number.size() - point - 1 == 3))) {
        number.remove(u'.');
    }
    if (number.endsWith(QLatin1String(".00")))
        number.chop(3);
    if (number.endsWith(u'.'))
        number.chop(1);
    return number;
}

bool isPositive(const QString &number)
{
    for (QChar c : number) {
        if (c >= u'1' && c <= u'9')
            return true;
    }
    return false;
}

bool isEuro(const QString &code)
{
    return code == u"€" || code.compare(u"EUR", Qt::CaseInsensitive) == 0 || code == u"欧元";
}

// A figure as it goes into a name, with what says whether it is whole: how many digits it
// was written with (leading zeros aside) and whether it was written with decimals.
struct Figure
{
    QString value; // currency and number ("$4.11"), "" for none
    int digits = 0;
    bool decimals = false;
};

int significantDigits(const QString &written)
{
    int digits = 0;
    for (QChar c : written) {
        if (c.isDigit() && (digits > 0 || c != u'0'))
            ++digits;
    }
    return digits;
}

// The amount at the start of a cell; no value when the cell holds none.
Figure valueAt(const QString &cell, const QString &text)
{
    const auto g = Rx::groups(ContentPatterns::get(Id::amountValue), cell);
    if (!g || g->size() < 5)
        return {};
    const QString code = !(*g)[2].isEmpty() ? (*g)[2] : !(*g)[1].isEmpty() ? (*g)[1] : (*g)[4];
    const QString number = tidyNumber((*g)[3], isEuro(code));
    if (number.isEmpty() || !isPositive(number))
        return {};
    static const Rx::Pattern decimals(QStringLiteral(R"([.,][0-9]{1,2}$)"), Rx::NoOptions);
    return {sym(code, text) + number, significantDigits((*g)[3]), Rx::matches(decimals, (*g)[3])};
}

// The money figures of a stretch of text: signed amounts and figures with two decimals.
QList<Figure> moneyIn(const QString &stretch, const QString &document)
{
    QList<Figure> found;
    for (Id id : {Id::amountSign, Id::amountDecimals}) {
        Rx::Matcher match(ContentPatterns::get(id), stretch);
        while (found.size() < 16 && match.find()) {
            const Figure figure = valueAt(stretch.mid(match.start()), document);
            if (!figure.value.isEmpty())
                found << figure;
        }
    }
    return found;
}

// A labelled value is suspect when it is a whole number with fewer significant digits than
// another money figure after the label on the same line: the piece of a figure that
// recognition split ("¥12, 000. 00"), a count or a day ("Total (3 items) $45.60"). The
// figure with the most digits is the total then.
Figure unlessSuspect(const Figure &value, const QString &text, qsizetype labelEnd,
                     const QString &document)
{
    if (value.decimals)
        return value;
    const qsizetype lineEnd = text.indexOf(u'\n', labelEnd);
    const QString rest = text.mid(labelEnd, lineEnd < 0 ? -1 : lineEnd - labelEnd);
    Figure best = value;
    for (const Figure &other : moneyIn(rest, document)) {
        if (other.digits > best.digits)
            best = other;
    }
    return best;
}

// Whether a "Total" stands for a part of the total (a subtotal, a net or tax line, a
// count) rather than the total itself.
bool partOfTotal(const QString &text, qsizetype start, qsizetype end)
{
    const Rx::Pattern &excluded = ContentPatterns::get(Id::totalLabelExcluded);
    const QString before = text.mid(std::max<qsizetype>(0, start - 5), std::min<qsizetype>(start, 5));
    const QString after = text.mid(end, 16);
    return Rx::matches(excluded, before) || Rx::matches(excluded, after);
}

// The amount a total label labels: on its line, in the next cell, or below it in its
// column. The labels are tried from the most telling; of several plain "Total" labels the
// last with a value wins (a table's column of line totals comes before the grand total).
QString labelledTotal(const QString &text, std::initializer_list<Id> tiers, const QString &document)
{
    for (Id id : tiers) {
        QList<std::pair<qsizetype, qsizetype>> labels;
        Rx::Matcher match(ContentPatterns::get(id), text);
        while (labels.size() < 64 && match.find())
            labels << std::pair{match.start(), match.end()};
        if (id != Id::totalLabelDue)
            std::reverse(labels.begin(), labels.end());
        for (const auto &[start, end] : labels) {
            if (id != Id::totalLabelDue && partOfTotal(text, start, end))
                continue;
            const qsizetype newline = text.indexOf(u'\n', end);
            const qsizetype lineEnd = newline < 0 ? text.size() : newline;
            for (const TextLayout::Span &span : TextLayout::valueSpans(text, start, end)) {
                Figure value = valueAt(text.mid(span.start, span.end - span.start), document);
                if (value.value.isEmpty())
                    continue;
                if (span.start < lineEnd)
                    value = unlessSuspect(value, text, end, document);
                return value.value;
            }
        }
    }
    return QString();
}

// The text as the amount readers search it: dates blanked out, so that a date after a
// total's label is never read as its value, and figures that text recognition split with
// spaces ("12, 000. 00") joined again.
QString figuresText(const QString &text)
{
    QString figures = withoutDates(text);
    Rx::Matcher match(ContentPatterns::get(Id::amountSplitFigure), figures);
    QList<std::pair<qsizetype, qsizetype>> split;
    while (split.size() < 256 && match.find()) {
        const QStringView found = QStringView(figures).mid(match.start(), match.end() - match.start());
        if (found.contains(u' ') || found.contains(u'\t'))
            split << std::pair{match.start(), match.end()};
    }
    // From the last, so that earlier positions stay where they were.
    for (auto it = split.crbegin(); it != split.crend(); ++it) {
        QString joined = figures.mid(it->first, it->second - it->first);
        joined.remove(u' ');
        joined.remove(u'\t');
        figures.replace(it->first, it->second - it->first, joined);
    }
    return figures;
}

QString labelledDocumentTotal(const QString &text)
{
    return labelledTotal(text, {Id::totalLabelDue, Id::totalLabelPlain, Id::totalLabelAmount}, text);
}

// The totals a Chinese invoice prints by its own labels: the figures after 小写, the
// total with tax, a total by its own label.
QString chineseTotal(const QString &folded)
{
    for (Id id : {Id::totalFigures, Id::totalTaxIncluded}) {
        const auto g = Rx::groups(ContentPatterns::get(id), folded);
        if (g && g->size() >= 2)
            return inferCurrency(folded) + tidyNumber((*g)[1], false);
    }
    return labelledTotal(folded, {Id::totalLabelChinese}, folded);
}

// The ISO 4217 code of a currency other than the four with signs of their own, as a
// marker names it: its code, its sign ("₹", "zł", "HK$") or its name ("港元", "Indian
// Rupees"). Empty for a marker several currencies share ("kr"); none for no such marker.
std::optional<QString> otherCurrency(const QString &marker)
{
    static const QHash<QString, QString> markers{
        {"₹", "INR"},   {"RS", "INR"},  {"RS.", "INR"},  {"卢比", "INR"}, {"ZŁ", "PLN"},
        {"KČ", "CZK"},  {"₩", "KRW"},   {"韩元", "KRW"}, {"₽", "RUB"},   {"₺", "TRY"},
        {"₪", "ILS"},   {"₫", "VND"},   {"₱", "PHP"},    {"₦", "NGN"},   {"₴", "UAH"},
        {"฿", "THB"},   {"円", "JPY"},  {"日元", "JPY"}, {"HK$", "HKD"}, {"港元", "HKD"},
        {"港币", "HKD"}, {"NT$", "TWD"}, {"S$", "SGD"},   {"A$", "AUD"},  {"C$", "CAD"},
        {"R$", "BRL"},  {"FR.", "CHF"}, {"SFR.", "CHF"}, {"KR", ""},     {"KR.", ""}};
    static const QSet<QString> codes{"AED", "AUD", "BRL", "CAD", "CHF", "CZK", "DKK", "HKD",
                                     "HUF", "IDR", "ILS", "INR", "JPY", "KRW", "MXN", "MYR",
                                     "NOK", "NZD", "PHP", "PLN", "RON", "RUB", "SAR", "SEK",
                                     "SGD", "THB", "TRY", "TWD", "UAH", "VND", "ZAR"};
    const QString key = marker.simplified().toUpper();
    if (codes.contains(key))
        return key;
    if (const auto it = markers.constFind(key); it != markers.constEnd())
        return *it;
    static const Rx::Pattern named(QStringLiteral(R"(^(?:(indian)\s+rupees?|(swiss)\s+francs?|(złot)(?:y|e|ych))$)"),
                                   Rx::CaseInsensitive);
    if (const auto g = Rx::groups(named, key)) {
        return !g->value(1).isEmpty() ? QStringLiteral("INR")
               : !g->value(2).isEmpty() ? QStringLiteral("CHF")
                                         : QStringLiteral("PLN");
    }
    return std::nullopt;
}

// Whether a text of Latin words reads as English rather than another language: fewer than
// two of its words carry letters with diacritics ("zapłaty", "Größe").
bool readsAsEnglish(const QString &text)
{
    int foreignWords = 0;
    bool inForeignWord = false;
    for (QChar c : text) {
        if (!c.isLetter()) {
            inForeignWord = false;
            continue;
        }
        const char16_t u = c.unicode();
        if (!inForeignWord && u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7) {
            inForeignWord = true;
            if (++foreignWords >= 2)
                return false;
        }
    }
    return true;
}

// Whether the text is written in a script other than Latin and Han (Cyrillic, Greek,
// Hangul, Arabic, Hebrew, Thai, Devanagari): its currency is not told by its language.
bool otherScript(const QString &text)
{
    int letters = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x370 && u <= 0x6FF) || (u >= 0x900 && u <= 0x97F) || (u >= 0xE00 && u <= 0xE7F)
            || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F) || (u >= 0xAC00 && u <= 0xD7A3)) {
            if (++letters >= 3)
                return true;
        }
    }
    return false;
}

} // namespace

QString amount(const QString &text, const QString &pagesRead)
{
    const QString figures = figuresText(text);
    // The document's total, by its label, in all of the pages read: the excerpt may have
    // cut it off and kept a column's "Amount" above the first item's price.
    const QString total = labelledDocumentTotal(pagesRead.isEmpty() ? figures : figuresText(pagesRead));
    if (!total.isEmpty())
        return total;
    // Else the first signed amount, then the first figure with a currency code.
    const struct
    {
        Id pattern;
        int sign;
        int number;
    } rows[] = {{Id::amountSign, 1, 2}, {Id::amountCode, 2, 1}};
    for (const auto &row : rows) {
        Rx::Matcher match(ContentPatterns::get(row.pattern), figures);
        for (int tries = 0; tries < 16 && match.find(); ++tries) {
            const QString code = match.group(row.sign).value_or(QString());
            const QString number = tidyNumber(match.group(row.number).value_or(QString()), isEuro(code));
            if (!number.isEmpty() && isPositive(number))
                return sym(code, figures) + number;
        }
    }
    return QString();
}

QString invoiceTotal(const QString &text, const QString &pagesRead)
{
    const QString folded = figuresText(normDigits(text));
    // The figures after 小写, the total with tax, a total by its own label (in all of the
    // pages read), the ticket price.
    const QString total = chineseTotal(pagesRead.isEmpty() ? folded : figuresText(normDigits(pagesRead)));
    if (!total.isEmpty())
        return total;
    if (const auto g = Rx::groups(ContentPatterns::get(Id::totalTicketPrice), folded); g && g->size() >= 2)
        return inferCurrency(folded) + tidyNumber((*g)[1], false);
    // A Chinese document without one of its own total labels gets no amount.
    if (Rx::matches(ContentPatterns::get(Id::cjkIdeograph), folded))
        return QString();
    return amount(normDigits(text), normDigits(pagesRead));
}

QString inferCurrency(const QString &text)
{
    static constexpr std::pair<Id, char16_t> tests[] = {
        {Id::currencyYuan, u'¥'},
        {Id::currencyDollar, u'$'},
        {Id::currencyEuro, u'€'},
        {Id::currencyPound, u'£'},
    };
    for (const auto &[id, sign] : tests) {
        if (Rx::matches(ContentPatterns::get(id), text))
            return QString(QChar(sign));
    }
    // Another currency the text names is written by its code.
    if (const auto g = Rx::groups(ContentPatterns::get(Id::currencyOther), text)) {
        if (const auto code = otherCurrency(g->value(0)))
            return *code;
    }
    if (Rx::matches(ContentPatterns::get(Id::cjkIdeograph), text))
        return QStringLiteral("¥");
    // An English document without a currency sign counts in dollars, whatever the
    // interface language; a document in another language, whose currency cannot be told,
    // gets no sign rather than a wrong one; a text of figures alone follows the interface
    // language.
    if (otherScript(text))
        return QString();
    static const Rx::Pattern word(QStringLiteral(R"([A-Za-z]{3,})"), Rx::NoOptions);
    if (Rx::matches(word, text))
        return readsAsEnglish(text) ? QStringLiteral("$") : QString();
    return uiLanguage() == u"en" ? QStringLiteral("$") : QStringLiteral("¥");
}

QString sym(const QString &code, const QString &text)
{
    const QString c = code.toUpper();
    if (c == u"$" || c == u"US$" || c == u"USD" || c == u"美元")
        return QStringLiteral("$");
    if (c == u"€" || c == u"EUR" || c == u"欧元")
        return QStringLiteral("€");
    if (c == u"£" || c == u"GBP" || c == u"英镑")
        return QStringLiteral("£");
    if (c == u"¥" || c == u"￥" || c == u"CNY" || c == u"RMB" || c == u"元")
        return QStringLiteral("¥");
    if (const auto other = otherCurrency(code))
        return *other;
    return inferCurrency(text);
}

} // namespace ScenarioDetector
