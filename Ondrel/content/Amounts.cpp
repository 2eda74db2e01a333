#include "AmountClues.h"
#include "ContentPatterns.h"
#include "ScenarioDetector.h"
#include "TextLayout.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace ScenarioDetector {

namespace {

using AmountClues::Meaning;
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

qsizetype lineStartOf(const QString &text, qsizetype position)
{
    return position > 0 ? text.lastIndexOf(u'\n', position - 1) + 1 : 0;
}

// The line a position stands on, at most 160 characters either side of it: a line's clues
// stand near its figures, and a text of one endless line is not read again for each.
QString lineAround(const QString &text, qsizetype position)
{
    constexpr qsizetype reach = 160;
    const qsizetype start = std::max(lineStartOf(text, position), position - reach);
    const qsizetype newline = text.indexOf(u'\n', position);
    const qsizetype end = std::min(newline < 0 ? text.size() : newline, position + reach);
    return text.mid(start, end - start);
}

bool withDecimals(const QString &figure)
{
    static const Rx::Pattern decimals(QStringLiteral(R"([.,][0-9]{1,2}$)"), Rx::NoOptions);
    return Rx::matches(decimals, figure);
}

// Whether a figure reads as money: written with decimals or thousands groups, or a short
// whole number on a line that numbers nothing. A long run of digits ("E987654321" read
// as "£987654321") or a number on a phone, order or reference line is no amount.
bool moneyShaped(const QString &figure, const QString &line)
{
    if (withDecimals(figure))
        return true;
    if (AmountClues::says(line, AmountClues::Meaning::identifier))
        return false;
    static const Rx::Pattern grouped(QStringLiteral(R"([0-9][,. ][0-9]{3}$)"), Rx::NoOptions);
    return Rx::matches(grouped, figure) || significantDigits(figure) <= 6;
}

// The figure a currency sign stands beside: after it ("$ 12.50") or before it ("12,50 €");
// "" when none does.
QString figureBesideSign(const QString &text, qsizetype signStart, qsizetype signEnd)
{
    static const Rx::Pattern after(
        QStringLiteral(R"(^[ \t]?-?([0-9]{1,3}(?:[,. ][0-9]{3})+(?:[.,][0-9]{1,2})?|[0-9]+(?:[.,][0-9]{1,2})?)(?![0-9/-]|[.,][0-9]))"),
        Rx::NoOptions);
    static const Rx::Pattern before(QStringLiteral(R"((?<![0-9,./])([0-9][0-9,.]*[0-9]|[0-9])[ \t]?\z)"),
                                    Rx::NoOptions);
    if (const auto g = Rx::groups(after, text.mid(signEnd, 24)))
        return g->value(1);
    const qsizetype from = std::max<qsizetype>(0, signStart - 24);
    if (const auto g = Rx::groups(before, text.mid(from, signStart - from)))
        return g->value(1);
    return QString();
}

// Whether a currency sign at [start, end) names the document's currency: written beside
// an amount on a line that is no discount and no number, or declaring the currency
// ("Amount (€)", "prices in £"). A sign glued between digits ("004271€3", "03-$123") or
// standing alone among other characters is recognition's reading of something else.
bool signCounts(const QString &text, qsizetype start, qsizetype end)
{
    const QString before = text.mid(std::max<qsizetype>(0, start - 8), std::min<qsizetype>(start, 8));
    const QString after = text.mid(end, 8);
    static const Rx::Pattern declared(QStringLiteral(R"((?:\(|\bin[ \t]+)\z)"), Rx::CaseInsensitive);
    if (Rx::matches(declared, before) && (!before.endsWith(u'(') || after.startsWith(u')')))
        return true;
    static const Rx::Pattern gluedToDigits(QStringLiteral(R"([0-9][-/]?\z)"), Rx::NoOptions);
    if (Rx::matches(gluedToDigits, before) && !after.isEmpty() && after[0].isDigit())
        return false;
    const QString figure = figureBesideSign(text, start, end);
    if (figure.isEmpty())
        return false;
    const QString line = lineAround(text, start);
    const bool negative = before.endsWith(u'-') || after.trimmed().startsWith(u'-');
    return !negative && !AmountClues::says(line, AmountClues::Meaning::discount) && moneyShaped(figure, line);
}

// How often a currency is named: its codes and words anywhere, its sign where it counts
// (see signCounts()).
int countCurrencyMarks(const Rx::Pattern &pattern, const QString &text)
{
    int count = 0;
    Rx::Matcher match(pattern, text);
    for (int tries = 0; tries < 64 && match.find(); ++tries) {
        const QString found = match.group(0).value_or(QString());
        const bool sign = found.size() == 1 && !found[0].isLetter();
        if (!sign || signCounts(text, match.start(), match.end()))
            ++count;
    }
    return count;
}

bool looksLikeYear(const QString &number)
{
    bool ok = false;
    const int value = number.toInt(&ok);
    return ok && number.size() == 4 && value >= 1990 && value <= 2100;
}

// The currency of a figure: its own sign, unless the document counts in another currency
// on most of its lines (recognition reads smudges as "¥" or "$").
QString figureCurrency(const QString &code, const QString &text)
{
    const QString own = sym(code, text);
    if (code.isEmpty())
        return own;
    const QString usual = inferCurrency(text);
    return usual.isEmpty() ? own : usual;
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
    const bool decimals = withDecimals((*g)[3]);
    // A bare year beside a label ("金额 2024", "Total 2019 …") is a date's piece, not money.
    if (code.isEmpty() && !decimals && looksLikeYear(number))
        return {};
    if (!decimals && !moneyShaped((*g)[3], QString()))
        return {};
    // A whole number glued to a letter ("order E987654321") is an identifier.
    const QString &match = (*g)[0];
    const qsizetype firstDigit = std::find_if(match.begin(), match.end(), [](QChar c) { return c.isDigit(); }) - match.begin();
    if (!decimals && (*g)[1].isEmpty() && (*g)[2].isEmpty() && firstDigit > 0 && match[firstDigit - 1].isLetter())
        return {};
    return {figureCurrency(code, text) + number, significantDigits((*g)[3]), decimals};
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

// Whether the words before a label on its line make it a part: "TAX TOTAL", "GST Total",
// "Discount Total", "Subtotal" (but not "Total incl. VAT").
bool partByWordsBefore(const QString &text, qsizetype labelStart)
{
    const qsizetype lineStart = lineStartOf(text, labelStart);
    QString before = text.mid(lineStart, labelStart - lineStart);
    // Only the label's own cell: a table's header "Subtotal   VAT   Total" has three.
    static const Rx::Pattern cellBreak(QStringLiteral(R"(^.*(?:\t|\||[ ]{2}))"), Rx::NoOptions);
    if (const auto g = Rx::groups(cellBreak, before))
        before = before.mid(g->at(0).size());
    before = before.right(24);
    if (AmountClues::says(before, Meaning::taxIncluded))
        return false;
    return AmountClues::says(before, Meaning::tax) || AmountClues::says(before, Meaning::discount)
           || AmountClues::says(before, Meaning::subtotal);
}

// Whether the rest of a total's label up to its figure makes it a part: "Total Sales
// (Excluding GST)", "Total GST" and "TOTAL INCLUDES 6% GST 0.53" label the amount before
// tax or the tax itself, as do "Gesamtbetrag netto" and "Summe MwSt"; "Total incl. VAT"
// and "Gesamtbetrag brutto" label the total.
bool restOfLabelSaysPart(const QString &text, qsizetype end)
{
    static const Rx::Pattern beforeTax(
        QStringLiteral(R"(\b(?:excl\w*|exclusive|ex\.?\s+(?:gst|vat|tax)|before\s+(?:tax|gst|vat|sst)|w/o)\b|^\W*(?:gst|sst|vat|tax|includes)\b)"),
        Rx::CaseInsensitive);
    qsizetype stop = end;
    while (stop < text.size() && stop < end + 40 && text[stop] != u'\n' && !text[stop].isDigit())
        ++stop;
    const QString rest = text.mid(end, stop - end);
    if (Rx::matches(beforeTax, rest))
        return true;
    return !AmountClues::says(rest, Meaning::taxIncluded)
           && (AmountClues::says(rest, Meaning::subtotal) || AmountClues::says(rest, Meaning::taxLine));
}

// Whether a "Total" stands for a part of the total (a subtotal, a net or tax line, a
// count, an amount still owed) rather than the total itself.
bool partOfTotal(const QString &text, qsizetype start, qsizetype end)
{
    const Rx::Pattern &excluded = ContentPatterns::get(Id::totalLabelExcluded);
    const QString before = text.mid(std::max<qsizetype>(0, start - 5), std::min<qsizetype>(start, 5));
    const QString after = text.mid(end, 16);
    if (Rx::matches(excluded, before) || Rx::matches(excluded, after))
        return true;
    if (partByWordsBefore(text, start) || AmountClues::says(lineAround(text, start), Meaning::owed))
        return true;
    if (restOfLabelSaysPart(text, end))
        return true;
    // A breakdown by tax rate ("Total 6% supplies", "Total @% supplies", "Total Q% supplies").
    static const Rx::Pattern rate(QStringLiteral(R"(^[ \t]*\S{0,3}[ \t]*[%&][ \t]|\bsuppl)"), Rx::CaseInsensitive);
    if (Rx::matches(rate, text.mid(end, 16)))
        return true;
    // The totals of a tax summary table, printed under the grand total: under its heading,
    // or under a header that names its tax codes ("TaxCode % Amt(RM) Tax(RM)").
    static const Rx::Pattern summary(QStringLiteral(R"((?:GST|VAT|SST|Tax)\s*Summ?ary|\bTax\s*Code\b)"),
                                     Rx::CaseInsensitive);
    const qsizetype from = std::max<qsizetype>(0, start - 400);
    const QString above = text.mid(from, start - from);
    Rx::Matcher heading(summary, above);
    while (heading.find()) {
        const QStringList lines = above.mid(heading.end()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() <= 6)
            return true;
    }
    return false;
}

// The amount a total label labels: on its line, in the next cell, or below it in its
// column. The labels are tried from the most telling; of several plain "Total" labels the
// last with a value wins (a table's column of line totals comes before the grand total).
// Where the labels of one tier stand (start, end), at most 64: in text order for labels
// only a total carries, the last first for plain ones (a table's column of line totals
// comes before the grand total).
QList<std::pair<qsizetype, qsizetype>> labelsOfTier(const Rx::Pattern &tier, const QString &text,
                                                   bool lastFirst)
{
    QList<std::pair<qsizetype, qsizetype>> labels;
    Rx::Matcher match(tier, text);
    while (labels.size() < 64 && match.find())
        labels << std::pair{match.start(), match.end()};
    if (lastFirst)
        std::reverse(labels.begin(), labels.end());
    return labels;
}

// A row of an invoice's items: it opens with a position or a quantity ("1 Beratung 2
// 80,00 € 160,00 €", "2 x Coffee 3.50 7.00"), prints two money figures or more (the unit
// price and the row's amount) and no label of a total or of a part of one. Its figures
// are never the document's total.
bool isLineItem(const QString &line)
{
    static const Rx::Pattern opensWithCount(QStringLiteral(R"(^[ \t]*(?:Pos\.?[ \t]*)?[0-9]{1,4}[.)]?[ \t]+\S)"),
                                            Rx::CaseInsensitive);
    if (!Rx::matches(opensWithCount, line))
        return false;
    int figures = 0;
    Rx::Matcher money(ContentPatterns::get(Id::amountDecimals), line);
    while (figures < 2 && money.find())
        ++figures;
    if (figures < 2)
        return false;
    const bool labelled = Rx::matches(ContentPatterns::get(Id::totalLabelDue), line)
                          || Rx::matches(ContentPatterns::get(Id::totalLabelPlain), line)
                          || AmountClues::says(line, Meaning::total) || AmountClues::says(line, Meaning::subtotal);
    return !labelled;
}

// The figure a label at [start, end) labels: on its line, in the next cell, or below it in
// its column (unless that is a row of the items); none when no value stands there.
Figure labelledValue(const QString &text, qsizetype start, qsizetype end, const QString &document)
{
    const qsizetype newline = text.indexOf(u'\n', end);
    const qsizetype lineEnd = newline < 0 ? text.size() : newline;
    for (const TextLayout::Span &span : TextLayout::valueSpans(text, start, end)) {
        if (span.start > lineEnd && isLineItem(lineAround(text, span.start)))
            continue;
        const Figure value = valueAt(text.mid(span.start, span.end - span.start), document);
        if (value.value.isEmpty())
            continue;
        return span.start < lineEnd ? unlessSuspect(value, text, end, document) : value;
    }
    return {};
}

// A total a document's label gives, with the label as written and how telling it is.
struct Candidate
{
    enum Tier { settled, totalsOnly, plain, amountColumn };
    Figure figure;
    QString label; // folded: "amount due"
    Tier tier = plain;
};

// The labels of one tier of totals.
struct LabelTier
{
    const Rx::Pattern &labels;
    Candidate::Tier tier;
};

// The figures of the labels of several tiers, the most telling first: labels only a total
// carries in text order, the others from the last. At most `limit` of them. A label only
// totals carry still names a part by the words beside it ("Gesamtbetrag netto").
QList<Candidate> labelledCandidates(const QString &text, std::initializer_list<LabelTier> tiers,
                                    const QString &document, qsizetype limit)
{
    QList<Candidate> found;
    for (const auto &[labels, tier] : tiers) {
        for (const auto &[start, end] : labelsOfTier(labels, text, tier != Candidate::totalsOnly)) {
            if (found.size() >= limit)
                return found;
            const bool part = tier == Candidate::totalsOnly
                                  ? restOfLabelSaysPart(text, end) || partByWordsBefore(text, start)
                                  : partOfTotal(text, start, end);
            if (part)
                continue;
            const Figure value = labelledValue(text, start, end, document);
            if (!value.value.isEmpty())
                found << Candidate{value, text.mid(start, end - start).simplified().toLower(), tier};
        }
    }
    return found;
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

// ---------------------------------------------------------------------------------------
// Totals read from a scan or a photo. Recognition misreads digits ("18.00" as "48.00",
// "31.45" as "34.45"), so a recognised total goes into a name only when the page confirms
// it: the same figure stands elsewhere on it (a second total line, the one item's price,
// the cash handed over), or the page's own arithmetic gives it (cash less change, the
// amount before tax plus the tax).

qint64 centsOf(const QString &tidy)
{
    const qsizetype point = tidy.indexOf(u'.');
    bool ok = false;
    const qint64 whole = (point < 0 ? tidy : tidy.left(point)).toLongLong(&ok);
    if (!ok)
        return -1;
    QString fraction = point < 0 ? QString() : tidy.mid(point + 1);
    fraction = (fraction + QStringLiteral("00")).left(2);
    const qint64 cents = fraction.toLongLong(&ok);
    return ok ? whole * 100 + cents : -1;
}

// The number of a figure as a name writes it ("MYR31.45" → 3145).
qint64 centsOfValue(const QString &value)
{
    qsizetype digit = 0;
    while (digit < value.size() && !value[digit].isDigit())
        ++digit;
    return centsOf(value.mid(digit));
}

struct PageFigure
{
    qint64 cents = 0;
    qsizetype start = 0;
    QString line; // the line it stands on
};

// A page's money figures, and what its lines say, sorted once: the cash and card payments,
// the change given, the amounts before tax (and those with the tax in) and the taxes. A
// line of one figure that says it is an amount before tax or a tax bounds the total from
// below, unless the page prints a discount, or a rounding that may take a few cents off.
struct Page
{
    QList<PageFigure> figures;
    QList<qint64> tendered, change, net, withTax, taxes;
    QList<PageFigure> subtotalLines, taxLines;
    bool discounted = false;
    bool rounded = false;
};

// What the figures on a line are, by the clues on it.
void sortFigure(Page &page, const PageFigure &figure, bool alone)
{
    const auto says = [&](Meaning meaning) { return AmountClues::says(figure.line, meaning); };
    if (says(Meaning::change))
        page.change << figure.cents;
    else if (says(Meaning::tendered))
        page.tendered << figure.cents;
    const bool paid = says(Meaning::paid);
    const bool included = says(Meaning::taxIncluded);
    if (says(Meaning::subtotal)) {
        page.net << figure.cents;
        if (included)
            page.withTax << figure.cents;
        if (alone && !paid)
            page.subtotalLines << figure;
    } else if (says(Meaning::tax)) {
        page.taxes << figure.cents;
        if (alone && !paid && !included && says(Meaning::taxLine))
            page.taxLines << figure;
    }
}

Page readPage(const QString &text)
{
    Page page;
    page.discounted = AmountClues::says(text, Meaning::discount);
    page.rounded = AmountClues::says(text, Meaning::rounding);
    QHash<qsizetype, int> figuresOnLine; // by where the line starts, zeros counted
    Rx::Matcher match(ContentPatterns::get(Id::amountDecimals), text);
    while (page.figures.size() < 256 && match.find()) {
        const QString number = tidyNumber(text.mid(match.start(), match.end() - match.start()), false);
        const qint64 cents = centsOf(number);
        ++figuresOnLine[lineStartOf(text, match.start())];
        if (cents <= 0)
            continue;
        page.figures << PageFigure{cents, match.start(), lineAround(text, match.start())};
        page.discounted = page.discounted || (match.start() > 0 && text[match.start() - 1] == u'-');
    }
    for (const PageFigure &figure : std::as_const(page.figures))
        sortFigure(page, figure, figuresOnLine.value(lineStartOf(text, figure.start)) == 1);
    return page;
}

// Whether the page contradicts a total: a tax printed above it, or an amount before tax
// above it where no discount or rounding explains the difference. On a recognised page a
// bound counts only where its figure stands twice or was read surely (`sure`): recognition
// misreads a subtotal as often as a total.
bool contradicted(qint64 cents, const Page &page, bool recognised, const QSet<qint64> &sure = {})
{
    const auto standsTwice = [&](const PageFigure &bound) {
        return sure.contains(bound.cents) || std::any_of(page.figures.begin(), page.figures.end(), [&](const PageFigure &f) {
            return f.cents == bound.cents && f.start != bound.start;
        });
    };
    const auto above = [&](qint64 slack) {
        return [&, slack](const PageFigure &bound) {
            return bound.cents > cents + slack && (!recognised || standsTwice(bound));
        };
    };
    if (std::any_of(page.taxLines.begin(), page.taxLines.end(), above(0)))
        return true;
    if (page.discounted)
        return false;
    const qint64 slack = page.rounded ? 50 : 0;
    return std::any_of(page.subtotalLines.begin(), page.subtotalLines.end(), above(slack));
}

// The total the cash handed over less the change says, when the page prints one of each.
std::optional<qint64> cashLessChange(const Page &page)
{
    // A line that opens with what the customer handed over ("CASH", "PAYMENT", "Tendered").
    static const Rx::Pattern tender(QStringLiteral(R"(^[ \t]*(?:)") + AmountClues::patternOf(Meaning::tendered) + u')',
                                    Rx::CaseInsensitive);
    QList<qint64> tendered, changeGiven;
    for (const PageFigure &figure : page.figures) {
        if (AmountClues::says(figure.line, Meaning::change))
            changeGiven << figure.cents;
        else if (Rx::matches(tender, figure.line))
            tendered << figure.cents;
    }
    if (tendered.size() != 1 || changeGiven.size() != 1 || changeGiven[0] <= 0)
        return std::nullopt;
    return tendered[0] - changeGiven[0];
}

// Whether the page's own arithmetic gives a total: the cash less the change, an amount
// before tax plus a tax, or an amount before tax that says the tax is in it.
bool arithmeticGives(qint64 cents, const Page &page)
{
    for (qint64 paid : page.tendered) {
        for (qint64 back : page.change) {
            if (paid - back == cents)
                return true;
        }
    }
    for (qint64 amount : page.net) {
        for (qint64 added : page.taxes) {
            if (amount + added == cents)
                return true;
        }
    }
    return page.withTax.contains(cents);
}

// Whether the figure at [from, to) stands elsewhere on the page, or the page's arithmetic
// gives it.
bool confirmedByPage(qint64 cents, qsizetype from, qsizetype to, const Page &page)
{
    const auto elsewhere = [&](const PageFigure &f) { return f.cents == cents && (f.start < from || f.start >= to); };
    return std::any_of(page.figures.begin(), page.figures.end(), elsewhere) || arithmeticGives(cents, page);
}

// The labels of a recognised total: the plain "Total" also as recognition spells it
// ("Tota!", "Tolal", "TotalAmt").
const Rx::Pattern &recognisedTotalLabel()
{
    static const Rx::Pattern label(QStringLiteral(R"(\bT[o0][tl][a@][l1!|I](?-i:(?![a-z])))"),
                                   Rx::CaseInsensitive);
    return label;
}

// The first figure on the rest of a label's line, however many words stand between
// ("Total Sales (Inclusive of GST) : 18.74"); a rate ("6%") is passed over.
Figure valueOnLabelLine(const QString &text, qsizetype labelEnd)
{
    const qsizetype newline = text.indexOf(u'\n', labelEnd);
    const qsizetype lineEnd = newline < 0 ? text.size() : std::min(newline, labelEnd + 80);
    static const Rx::Pattern rate(QStringLiteral(R"(^[0-9]+(?:\.[0-9]+)?[ \t]?%)"), Rx::NoOptions);
    qsizetype at = labelEnd;
    while (at < lineEnd) {
        if (!text[at].isDigit()) {
            ++at;
            continue;
        }
        const QString rest = text.mid(at, lineEnd - at);
        if (!Rx::matches(rate, rest)) {
            const qsizetype from = std::max(labelEnd, at - 4);
            return valueAt(text.mid(from, lineEnd - from), text);
        }
        while (at < lineEnd && !text[at].isSpace())
            ++at;
    }
    return {};
}

// A figure a total label labels on a recognised page, with where it stands.
struct LabelledFigure
{
    Figure figure;
    qsizetype start = 0;
    qsizetype end = 0;
    bool totalsOnly = false; // under a label only a document's total carries ("Total Due")
    bool settled = false;    // the total after the till's rounding ("Rounded Total", "Final Total")
};

// The labels of a till's total after its rounding adjustment: what was paid. "Net Total"
// and "Nett Total" are that only below a rounding line; elsewhere a net total may be the
// amount before tax.
QList<std::pair<qsizetype, qsizetype>> settledLabels(const QString &figures)
{
    auto labels = labelsOfTier(AmountClues::pattern(Meaning::paid), figures, false);
    const qsizetype firstRounding = Rx::indexIn(AmountClues::pattern(Meaning::rounding), figures);
    if (firstRounding >= 0) {
        static const Rx::Pattern net(QStringLiteral(R"(\bNett?\s+(?:Total|Amount)\b)"), Rx::CaseInsensitive);
        for (const auto &label : labelsOfTier(net, figures, false)) {
            if (label.first > firstRounding)
                labels << label;
        }
        std::sort(labels.begin(), labels.end());
    }
    return labels;
}

// Whether two totals differ by no more than a till's rounding to five cents.
bool withinRounding(qint64 a, qint64 b)
{
    return a != b && std::abs(a - b) <= 4;
}

// Every figure a total label labels, the labels tried from the most telling, plain totals
// from the last.
QList<LabelledFigure> labelledFigures(const QString &figures)
{
    QList<LabelledFigure> found;
    const auto add = [&](qsizetype start, qsizetype end, bool totalsOnly, bool settled) {
        const Figure onLine = valueOnLabelLine(figures, end);
        if (!onLine.value.isEmpty()) {
            const qsizetype newline = figures.indexOf(u'\n', end);
            found << LabelledFigure{onLine, end, newline < 0 ? figures.size() : newline, totalsOnly, settled};
            return;
        }
        const qsizetype lineEnd = figures.indexOf(u'\n', end);
        for (const TextLayout::Span &span : TextLayout::valueSpans(figures, start, end)) {
            if (lineEnd >= 0 && span.start > lineEnd && isLineItem(lineAround(figures, span.start)))
                continue;
            const Figure value = valueAt(figures.mid(span.start, span.end - span.start), figures);
            if (value.value.isEmpty())
                continue;
            found << LabelledFigure{value, span.start, span.end, totalsOnly, settled};
            break;
        }
    };
    for (const auto &[start, end] : settledLabels(figures))
        add(start, end, true, true);
    const std::pair<const Rx::Pattern *, bool> tiers[] = {
        {&ContentPatterns::get(Id::totalLabelDue), true},
        {&AmountClues::pattern(Meaning::total), true},
        {&recognisedTotalLabel(), false},
        {&ContentPatterns::get(Id::totalLabelAmount), false},
    };
    for (const auto &[tier, totalsOnly] : tiers) {
        for (const auto &[start, end] : labelsOfTier(*tier, figures, !totalsOnly)) {
            if (!partOfTotal(figures, start, end))
                add(start, end, totalsOnly, false);
        }
    }
    return found;
}

// The confirmed total of a recognised page; "" when no labelled figure is confirmed. A
// figure under a label only totals carry needs no confirmation when no other total of the
// page disagrees with it.
QString confirmedTotal(const QString &figures, const QString &sure)
{
    const Page page = readPage(figures);
    QSet<qint64> sureCents;
    if (!sure.isEmpty()) {
        for (const PageFigure &figure : readPage(figuresText(normDigits(sure))).figures)
            sureCents << figure.cents;
    }
    // A till prints its total with decimals: a whole number beside a "Total" is a count.
    QList<LabelledFigure> labelled = labelledFigures(figures);
    labelled.removeIf([](const LabelledFigure &l) { return !l.figure.decimals; });
    labelled.removeIf([&](const LabelledFigure &l) {
        return contradicted(centsOfValue(l.figure.value), page, true, sureCents);
    });
    // The total after the till's rounding, where the page prints it again or prints the
    // total it was rounded from, is what was paid: it stands even where the cash less the
    // change disagrees, as recognition misreads those lines as often as the total.
    for (const LabelledFigure &candidate : labelled) {
        if (!candidate.settled)
            continue;
        const qint64 cents = centsOfValue(candidate.figure.value);
        const bool rounded = std::any_of(labelled.begin(), labelled.end(), [&](const LabelledFigure &other) {
            return withinRounding(centsOfValue(other.figure.value), cents);
        });
        if (rounded || confirmedByPage(cents, candidate.start, candidate.end, page))
            return candidate.figure.value;
    }
    // A total rounded to five cents that nothing confirms and that stands further from the
    // page's other totals than a rounding: one of them is misread, and which cannot be told.
    const bool unconfirmedRounding = std::any_of(labelled.begin(), labelled.end(), [&](const LabelledFigure &settled) {
        const qint64 cents = centsOfValue(settled.figure.value);
        return settled.settled && cents % 5 == 0 && std::any_of(labelled.begin(), labelled.end(), [&](const LabelledFigure &other) {
            const qint64 before = centsOfValue(other.figure.value);
            return !other.settled && std::abs(before - cents) > 2;
        });
    });
    if (unconfirmedRounding)
        return QString();
    // Recognition may misread a figure the same way twice; the cash less the change, where
    // the page prints them, rules such a figure out.
    const std::optional<qint64> paid = cashLessChange(page);
    labelled.removeIf([&](const LabelledFigure &l) { return paid && *paid != centsOfValue(l.figure.value); });
    const QList<LabelledFigure> all = labelled;
    // Where a label only totals carry ("Total Payable") has a figure, a plain "Total" is a
    // line of the breakdown above it.
    if (std::any_of(labelled.begin(), labelled.end(), [](const LabelledFigure &l) { return l.totalsOnly; }))
        labelled.removeIf([](const LabelledFigure &l) { return !l.totalsOnly; });
    for (const LabelledFigure &candidate : labelled) {
        const qint64 cents = centsOfValue(candidate.figure.value);
        if (confirmedByPage(cents, candidate.start, candidate.end, page))
            return candidate.figure.value;
    }
    for (const LabelledFigure &candidate : labelled) {
        const qint64 cents = centsOfValue(candidate.figure.value);
        const bool disputed = std::any_of(all.begin(), all.end(), [&](const LabelledFigure &other) {
            return centsOfValue(other.figure.value) != cents;
        });
        if (candidate.totalsOnly && !disputed)
            return candidate.figure.value;
    }
    return QString();
}

// The total a document's text gives by its labels (see Candidate), unless the page says
// otherwise: a total below a tax or an amount before tax is no total, nor are the figures
// of a label printed twice with different figures. Of the rest, one the page's arithmetic
// gives goes first. Absent when no label gives a figure; "" when the page contradicts
// every labelled figure.
std::optional<QString> labelledDocumentTotal(const QString &text)
{
    QList<Candidate> candidates;
    for (const auto &[start, end] : settledLabels(text)) {
        const Figure value = labelledValue(text, start, end, text);
        if (!value.value.isEmpty())
            candidates << Candidate{value, text.mid(start, end - start).simplified().toLower(), Candidate::settled};
    }
    candidates << labelledCandidates(text,
                                     {{ContentPatterns::get(Id::totalLabelDue), Candidate::totalsOnly},
                                      {AmountClues::pattern(Meaning::total), Candidate::totalsOnly},
                                      {ContentPatterns::get(Id::totalLabelPlain), Candidate::plain},
                                      {ContentPatterns::get(Id::totalLabelAmount), Candidate::amountColumn}},
                                     text, 12);
    if (candidates.isEmpty())
        return std::nullopt;
    const Page page = readPage(text);
    const auto cents = [](const Candidate &c) { return centsOfValue(c.figure.value); };
    QSet<QString> disputed;
    for (const Candidate &c : std::as_const(candidates)) {
        for (const Candidate &other : std::as_const(candidates)) {
            if (c.tier <= Candidate::totalsOnly && other.label == c.label && cents(other) != cents(c))
                disputed << c.label;
        }
    }
    // Where a telling label disagrees with itself, the plainer labels are no better evidence.
    candidates.removeIf([&](const Candidate &c) {
        return disputed.contains(c.label) || (!disputed.isEmpty() && c.tier > Candidate::totalsOnly)
               || contradicted(cents(c), page, false);
    });
    for (const Candidate &c : std::as_const(candidates)) {
        if (c.tier != Candidate::amountColumn && arithmeticGives(cents(c), page))
            return c.figure.value;
    }
    return candidates.isEmpty() ? QString() : candidates.first().figure.value;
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
    return labelledCandidates(folded, {{ContentPatterns::get(Id::totalLabelChinese), Candidate::plain}}, folded, 1)
        .value(0)
        .figure.value;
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
        {"R$", "BRL"},  {"FR.", "CHF"}, {"SFR.", "CHF"}, {"KR", ""},     {"KR.", ""},
        {"RM", "MYR"},  {"RINGGIT", "MYR"}};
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

// Whether a text is written in Chinese: ideographs, and not a few among many Latin letters
// (recognition reads smudges on an English receipt as "了" or "有").
bool chineseText(const QString &text)
{
    int ideographs = 0;
    int latin = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x4E00 && u <= 0x9FA5)
            ++ideographs;
        else if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            ++latin;
    }
    return ideographs >= 2 && ideographs * 4 >= latin;
}

} // namespace

QString amount(const QString &text, const QString &pagesRead)
{
    const QString figures = figuresText(text);
    // The document's total, by its label, in all of the pages read: the excerpt may have
    // cut it off and kept a column's "Amount" above the first item's price.
    if (const auto total = labelledDocumentTotal(pagesRead.isEmpty() ? figures : figuresText(pagesRead)))
        return *total;
    // Else the first signed amount, then the first figure with a currency code, that is
    // money and no discount, amount still owed or figure of a row of the items.
    const auto paidAmount = [&](const QString &written, qsizetype start) {
        const QString line = lineAround(figures, start);
        const bool negative = start > 0 && figures[start - 1] == u'-';
        return !negative && moneyShaped(written, line) && !AmountClues::says(line, Meaning::discount)
               && !AmountClues::says(line, Meaning::owed) && !isLineItem(line);
    };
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
            const QString written = match.group(row.number).value_or(QString());
            const QString number = tidyNumber(written, isEuro(code));
            if (!number.isEmpty() && isPositive(number) && paidAmount(written, match.start()))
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

QString recognisedTotal(const QString &text, const QString &pagesRead, const QString &sure)
{
    // A Chinese invoice is read by its own labels; recognition's stray ideographs on an
    // English receipt do not make it one.
    if (chineseText(text))
        return invoiceTotal(text, pagesRead);
    return confirmedTotal(figuresText(normDigits(text)), sure);
}

bool figureStands(const QString &value, const QString &text)
{
    const qint64 cents = centsOfValue(value);
    if (cents <= 0)
        return false;
    const QString figures = figuresText(normDigits(text));
    const Page page = readPage(figures);
    if (std::any_of(page.figures.begin(), page.figures.end(), [&](const PageFigure &f) { return f.cents == cents; })
        || arithmeticGives(cents, page))
        return true;
    // A whole figure ("¥120") stands as a number of its own.
    if (cents % 100 != 0)
        return false;
    const Rx::Pattern whole(QStringLiteral(R"((?<![0-9.,])%1(?![0-9]|[.,][0-9]))").arg(cents / 100), Rx::NoOptions);
    return Rx::matches(whole, figures);
}

QString inferCurrency(const QString &text)
{
    // The currency the text names most often (the four first on a tie): a sign that
    // recognition made of a smudge does not outvote the currency printed on every line.
    static constexpr std::pair<Id, char16_t> tests[] = {
        {Id::currencyYuan, u'¥'},
        {Id::currencyDollar, u'$'},
        {Id::currencyEuro, u'€'},
        {Id::currencyPound, u'£'},
    };
    QHash<QString, int> counts;
    for (const auto &[id, sign] : tests)
        counts[QString(QChar(sign))] = countCurrencyMarks(ContentPatterns::get(id), text);
    // Another currency the text names is written by its code; a sign of one ("C$", "₹")
    // glued to a number that is no amount (a receipt number read "C$1801/26874") names none.
    Rx::Matcher other(ContentPatterns::get(Id::currencyOther), text);
    for (int tries = 0; tries < 64 && other.find(); ++tries) {
        const QString found = other.group(0).value_or(QString());
        const bool sign = found.contains(u'$') || (found.size() == 1 && !found[0].isLetter());
        const bool glued = other.end() < text.size() && text[other.end()].isDigit();
        if (sign && glued && !signCounts(text, other.start(), other.end()))
            continue;
        const auto code = otherCurrency(found);
        if (code && !code->isEmpty())
            ++counts[*code];
    }
    // A page that counts in ringgit or is issued by a Malaysian company names no other
    // currency: what recognition reads as one is a tax code ("S" for standard rate, "S$"),
    // a receipt number ("C$1801/…"), a fuel's grade ("RON95") or a smudge.
    static const Rx::Pattern ringgitPage(
        QStringLiteral(R"(\b(?:Sdn\.?[ \t]*Bhd|Bhd|MYR|Ringgit)\b|\bS/B\b|(?-i:\bRM\b))"), Rx::CaseInsensitive);
    if (Rx::matches(ringgitPage, text))
        return counts.value(QStringLiteral("MYR")) > 0 ? QStringLiteral("MYR") : QString();
    QString best;
    int bestCount = 0;
    bool tied = false;
    for (const auto &[id, sign] : tests) {
        const QString key = QString(QChar(sign));
        tied = tied || (counts[key] == bestCount && bestCount > 0);
        if (counts[key] > bestCount) {
            best = key;
            bestCount = counts[key];
            tied = false;
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key().size() == 1)
            continue;
        tied = tied || (it.value() == bestCount && bestCount > 0);
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
            tied = false;
        }
    }
    // Two currencies named as often: which one counts cannot be told.
    if (bestCount > 0)
        return tied ? QString() : best;
    // A Chinese document counts in yuan. Any other names no currency: a name carries no
    // sign the document does not show.
    return chineseText(text) ? QStringLiteral("¥") : QString();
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
