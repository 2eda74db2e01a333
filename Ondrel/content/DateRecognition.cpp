#include "ContentPatterns.h"
#include "DateClues.h"
#include "NumberLabels.h"
#include "ScenarioDetector.h"
#include "TextLayout.h"

#include <algorithm>
#include <tuple>

namespace ScenarioDetector {

namespace {

// A decimal integer: an optional sign, then ASCII digits only. Runs too long for 64 bits
// are no number, like any other malformed text.
std::optional<qint64> parseInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

QString withCentury(const QString &year)
{
    return year.size() == 2 ? QStringLiteral("20") + year : year;
}

bool yearInWindow(qint64 year)
{
    return year >= 2000 && year <= qint64(today().year()) + 1;
}

} // namespace

const QHash<QString, int> &monthIndexTable()
{
    static const QHash<QString, int> table{
        {QStringLiteral("jan"), 1},  {QStringLiteral("feb"), 2},  {QStringLiteral("mar"), 3},
        {QStringLiteral("apr"), 4},  {QStringLiteral("may"), 5},  {QStringLiteral("jun"), 6},
        {QStringLiteral("jul"), 7},  {QStringLiteral("aug"), 8},  {QStringLiteral("sep"), 9},
        {QStringLiteral("oct"), 10}, {QStringLiteral("nov"), 11}, {QStringLiteral("dec"), 12}};
    return table;
}

std::optional<QString> validISO(const QString &year, const QString &month, const QString &day)
{
    const auto y = parseInteger(year);
    const auto m = parseInteger(month);
    const auto d = parseInteger(day);
    if (!y || !m || !d)
        return std::nullopt;
    if (!yearInWindow(*y) || *m < 1 || *m > 12)
        return std::nullopt;
    // A day the month does not have (0, 31 April, 29 February of a common year) is no date.
    if (*d < 1 || *d > 31 || !QDate::isValid(int(*y), int(*m), int(*d)))
        return std::nullopt;
    return QString::number(*y) + u'-' + pad(*m) + u'-' + pad(*d);
}

std::optional<DateHit> matchMonthNameDate(const QString &prefix, const QString &text)
{
    const auto pattern = Rx::compiled(ContentPatterns::monthNameDate(prefix), Rx::CaseInsensitive);
    for (const QStringList &g : Rx::allMatches(*pattern, text)) {
        if (g.size() < 7)
            continue;
        // The month-first form, the day-first form, or the airline form "12MAR24".
        const int form = !g[1].isEmpty() ? 0 : !g[5].isEmpty() ? 1 : 2;
        if (form == 2 && g.size() < 10)
            continue;
        const QString word = form == 0 ? g[1] : form == 1 ? g[5] : g[8];
        const auto month = monthIndexTable().constFind(word.toLower().left(3));
        if (month == monthIndexTable().constEnd())
            continue;
        const QString year = withCentury(form == 0 ? g[3] : form == 1 ? g[6] : g[9]);
        const QString day = form == 0 ? g[2] : form == 1 ? g[4] : g[7];
        if (auto date = validISO(year, QString::number(*month), day))
            return DateHit{*date, false};
    }
    return std::nullopt;
}

std::optional<DateHit> matchNumericDate(const QString &prefix, const QString &text,
                                        bool monthFirst)
{
    const auto pattern = Rx::compiled(ContentPatterns::numericDate(prefix), Rx::CaseInsensitive);
    for (const QStringList &g : Rx::allMatches(*pattern, text)) {
        if (g.size() < 5)
            continue;
        const QString &separator = g[2];
        const QString &yearText = g[4];
        // Dotted triples with a two-digit year are version numbers, not dates.
        if (separator == u"." && yearText.size() == 2)
            continue;
        const auto a = parseInteger(g[1]);
        const auto b = parseInteger(g[3]);
        if (!a || !b)
            continue;
        qint64 month = 0;
        qint64 day = 0;
        bool ambiguous = false;
        if (*a <= 12) {
            if (*b <= 12) {
                ambiguous = true;
                month = monthFirst ? *a : *b;
                day = monthFirst ? *b : *a;
            } else {
                month = *a;
                day = *b;
            }
        } else {
            if (*b > 12)
                continue;
            month = *b;
            day = *a;
            // "24/03/05" might be year-first.
            ambiguous = yearText.size() == 2;
        }
        if (auto date = validISO(withCentury(yearText), QString::number(month), QString::number(day)))
            return DateHit{*date, ambiguous};
    }
    return std::nullopt;
}

namespace {

// Whether numeric dates are read month first; none when the document does not tell.
using ReadingOrder = std::optional<bool>;

struct Found
{
    qsizetype start;
    qsizetype end;
};

// Every date-shaped run of the text (year-first, month-name and numeric), in text order,
// without overlaps. Validity is not checked: this is where dates stand, for masking and
// for periods.
QList<Found> dateRuns(const QString &text)
{
    QList<Found> runs;
    for (const QString &source : {ContentPatterns::isoDate(QString()), ContentPatterns::monthNameDate(QString()),
                                  ContentPatterns::numericDate(QString())}) {
        Rx::Matcher match(*Rx::compiled(source, Rx::CaseInsensitive), text);
        while (match.find())
            runs << Found{match.start(), match.end()};
    }
    std::sort(runs.begin(), runs.end(), [](const Found &a, const Found &b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    QList<Found> kept;
    for (const Found &run : runs) {
        if (kept.isEmpty() || run.start >= kept.last().end)
            kept << run;
    }
    return kept;
}

void blank(QString &text, qsizetype start, qsizetype end)
{
    for (qsizetype i = start; i < end && i < text.size(); ++i) {
        if (text[i] != u'\n')
            text[i] = u' ';
    }
}

// Where the runs labelled as numbers stand ("Receipt No: 10052017", "Invoice:
// 2024-03-1187", "Tel 03-7214 6638"): none is ever read, nor mended, into a date.
QList<Found> labelledNumbers(const QString &text)
{
    QList<Found> numbers;
    Rx::Matcher number(NumberLabels::labelledNumber(), text);
    while (number.find()) {
        const qsizetype length = number.group(1).value_or(QString()).size();
        numbers << Found{number.end() - length, number.end()};
    }
    return numbers;
}

// The text with every run labelled as a number blanked out; positions and line breaks stay.
QString withoutNumbers(const QString &text)
{
    QString blanked = text;
    for (const Found &number : labelledNumbers(text))
        blank(blanked, number.start, number.end);
    return blanked;
}

bool isRangeSeparator(QStringView between)
{
    static const Rx::Pattern separator(ContentPatterns::dateRangeSeparator(), Rx::NoOptions);
    return between.size() <= 12 && Rx::matches(separator, between.toString());
}

// What may stand before a date at the start of a cell: a few signs, and a weekday
// ("Mon, 3 Oct 2022", "Wednesday 5.10.2022").
QString cellLead()
{
    return QStringLiteral(
        R"(^[^0-9A-Za-z]{0,3}(?:(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)(?:day|sday|nesday|rsday|urday|s|t|r)?\.?,?[ \t]*)?)");
}

// The first date run that begins at the start of `span` (after what cellLead() allows),
// or none.
std::optional<Found> runAtStart(const QString &text, const QList<Found> &runs, const TextLayout::Span &span)
{
    static const Rx::Pattern lead(cellLead() + u'$', Rx::CaseInsensitive);
    for (const Found &run : runs) {
        if (run.start >= span.end || run.start > span.start + 16)
            break;
        if (run.start >= span.start && Rx::matches(lead, text.mid(span.start, run.start - span.start)))
            return run;
    }
    return std::nullopt;
}

// Blanks out in `masked` the labels of `labels` found in `text` and the date each labels.
void blankLabelled(QString &masked, const QString &text, const QList<Found> &runs, const QString &labels)
{
    Rx::Matcher label(*Rx::compiled(labels, Rx::CaseInsensitive), text);
    while (label.find()) {
        for (const TextLayout::Span &span : TextLayout::valueSpans(text, label.start(), label.end())) {
            if (const auto run = runAtStart(text, runs, span)) {
                blank(masked, run->start, run->end);
                break;
            }
        }
        blank(masked, label.start(), label.end());
    }
}

QString anyOf(const QStringList &fragments)
{
    return QStringLiteral("(?:") + fragments.join(u'|') + u')';
}

struct LineSpan
{
    qsizetype start;
    qsizetype end;
};

// Where the lines of a text begin, so that the line of a position is found without
// scanning a long line again for each date on it.
class Lines
{
public:
    explicit Lines(const QString &text) : m_size(text.size())
    {
        m_starts << 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n')
                m_starts << i + 1;
        }
    }

    // The line that holds `position`, without its line break.
    LineSpan at(qsizetype position) const
    {
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), position);
        const qsizetype end = next == m_starts.end() ? m_size : *next - 1;
        return {*(next - 1), end};
    }

private:
    QList<qsizetype> m_starts;
    qsizetype m_size;
};

// Blanks the dates a document quotes rather than bears: those of an example ("e.g.
// 2019-03-05", "例如 2020年1月1日"), those of a reference list ("[3] … 2018-05-04"), and
// every date after the heading of one.
void blankQuoted(QString &masked, const QString &text, const QList<Found> &runs)
{
    static const Rx::Pattern example(anyOf(DateClues::exampleMarks()), Rx::CaseInsensitive);
    static const Rx::Pattern reference(QStringLiteral(R"(^\s*\[\d{1,3}\])"), Rx::NoOptions);
    static const Rx::Pattern references(
        QStringLiteral(R"((?m)^[ \t]*(?:[0-9IVX]+\.?[ \t]+)?(?:References|Bibliography|Works\s+Cited|参考文献)[ \t]*$)"),
        Rx::CaseInsensitive);
    const qsizetype referencesAt = Rx::indexIn(references, text);
    const Lines lines(text);
    for (const Found &run : runs) {
        const qsizetype lineStart = lines.at(run.start).start;
        const qsizetype from = std::max(lineStart, run.start - 40);
        const QString before = text.mid(from, run.start - from);
        if ((referencesAt >= 0 && run.start > referencesAt) || Rx::matches(example, before)
            || Rx::matches(reference, text.mid(lineStart, run.start - lineStart)))
            blank(masked, run.start, run.end);
    }
}

// Every label a page gives one of its own dates with, whatever its kind: a date right after
// one is the date it labels, even inside a sentence ("This Agreement is made this
// 3 March 2024 by and between …").
const QStringList &ownDateLabels()
{
    static const QStringList labels = DateClues::dateLabels() + DateClues::issueDateLabels()
                                      + DateClues::travelDateLabels() + DateClues::stayDateLabels()
                                      + DateClues::contractMadeLabels() + DateClues::paperPublishedLabels()
                                      + DateClues::paperAcceptedLabels() + DateClues::paperHistoryLabels()
                                      + DateClues::payDateLabels();
    return labels;
}

// Whether `words` (a line without its dates) reads as running text: Latin words mostly in
// lower case, at least three of them, or a clause of Chinese.
bool readsAsSentence(const QString &words)
{
    int latin = 0;
    int lower = 0;
    int han = 0;
    for (const QString &word : words.simplified().split(u' ', Qt::SkipEmptyParts)) {
        QString letters;
        for (QChar c : word) {
            if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fa5)
                ++han;
            else if (c.isLetter())
                letters += c;
        }
        if (letters.isEmpty())
            continue;
        ++latin;
        if (letters.size() >= 2 && letters == letters.toLower())
            ++lower;
    }
    if (lower >= 3 && lower * 2 >= latin)
        return true;
    static constexpr QStringView clauseSigns = u",;。；！？";
    return han >= 8 && std::any_of(words.begin(), words.end(), [](QChar c) { return clauseSigns.contains(c); });
}

// Whether a line breaks a sentence right before its date: it ends in a word that takes a
// date after it ("… will terminate on").
bool runsOn(const QString &line)
{
    static const Rx::Pattern runOn(anyOf(DateClues::runOnWords()) + QStringLiteral(R"([ \t]*$)"),
                                   Rx::CaseInsensitive);
    return Rx::matches(runOn, line);
}

// What stands before a date on its own line: nothing, a weekday, or a place and its comma
// ("Bochum, den", "London,", "北京，"). After it: nothing, or a time of day.
bool standsAlone(const QString &before, const QString &after)
{
    static const Rx::Pattern lead(
        QStringLiteral(R"(^[ \t]*(?:)") + anyOf(DateClues::placeNames()) + QStringLiteral(R"([ \t]*[,，][ \t]*(?:)")
            + anyOf(DateClues::wordsBeforeTheDay())
            + QStringLiteral(R"([ \t]+)?)?[^0-9\p{L}]{0,3})")
            + QStringLiteral(R"((?i:(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)(?:day|sday|nesday|rsday|urday|s|t|r)?\.?,?[ \t]*)?$)"),
        Rx::NoOptions);
    static const Rx::Pattern tail(
        QStringLiteral(R"(^[日号]?[ \t,]*(?:[0-2]?[0-9][:：][0-5][0-9](?:[:：][0-5][0-9])?(?:[ \t]*[AaPp]\.?[Mm]\.?)?)?[ \t.]*$)"),
        Rx::NoOptions);
    return Rx::matches(lead, before) && Rx::matches(tail, after);
}

// A date's line and what stands around it there.
struct DatePlace
{
    LineSpan line;
    QString lead;   // the line before the date, its last 80 characters at most
    QString before; // the same, after the sentence it goes on from when it does
    QString after;  // the line after the date, its first 40 characters at most
    bool alone;     // the date stands on a line of its own (standsAlone())
    bool continues; // the date begins its line, and the line above runs on into it
};

DatePlace placeOf(const QString &text, const Lines &lines, const Found &run)
{
    constexpr qsizetype leadReach = 80;
    constexpr qsizetype tailReach = 40;
    DatePlace place{lines.at(run.start), {}, {}, {}, false, false};
    const qsizetype from = std::max(place.line.start, run.start - leadReach);
    place.lead = text.mid(from, run.start - from);
    place.before = place.lead;
    place.after = text.mid(run.end, std::min(place.line.end - run.end, tailReach));
    place.alone = run.start - place.line.start <= leadReach && place.line.end - run.end <= tailReach
                  && standsAlone(place.lead, place.after);
    if (place.lead.trimmed().isEmpty() && place.line.start > 0) {
        const LineSpan above = lines.at(place.line.start - 1);
        const QString aboveText = text.mid(above.start, above.end - above.start).right(80);
        if (runsOn(aboveText)) {
            place.continues = true;
            place.before = aboveText + u' ' + place.before;
        }
    }
    return place;
}

// The line's words without the dates on it.
QString wordsOfLine(const QString &text, const LineSpan &line, const QList<Found> &runs)
{
    QString words = text.mid(line.start, line.end - line.start);
    const auto first = std::partition_point(runs.begin(), runs.end(),
                                            [&](const Found &run) { return run.end <= line.start; });
    for (auto run = first; run != runs.end() && run->start < line.end; ++run)
        blank(words, std::max(run->start, line.start) - line.start, std::min(run->end, line.end) - line.start);
    return words;
}

// Whether a date stands inside typographic quotation marks on its line.
bool inQuotes(const DatePlace &place)
{
    static const Rx::Pattern opened(QStringLiteral(R"([“„«「『][^“”„«»「」『』\n]{0,40}$)"), Rx::NoOptions);
    static const Rx::Pattern closed(QStringLiteral(R"(^[^“”„«»「」『』\n]{0,40}[“”»」』])"), Rx::NoOptions);
    return Rx::matches(opened, place.before) && Rx::matches(closed, place.after);
}

// Whether a date is a field's value ("Date of the meeting: 3 June 2025") or a machine's
// timestamp ("3 June 2025 14:02"): never running text, whatever words stand beside it.
bool fieldOrTimestamp(const DatePlace &place)
{
    static const Rx::Pattern field(QStringLiteral(R"([:：][ \t]*$)"), Rx::NoOptions);
    static const Rx::Pattern timestamp(QStringLiteral(R"(^[日号]?[ \t]*[0-2]?[0-9][:：][0-5][0-9](?![0-9]))"),
                                       Rx::NoOptions);
    return Rx::matches(field, place.lead) || Rx::matches(timestamp, place.after);
}

// Blanks the dates that a sentence mentions rather than the page bears: a date after a
// mark of a mention ("your bill dated", "with effect from", "Mietbeginn", "due by") or in
// quotation marks; and, unless a label of the page's own date stands right before it or
// it is a field's value or a timestamp, a date inside running text or on the line a
// sentence broken before it goes on in.
void blankMentioned(QString &masked, const QString &text, const QList<Found> &runs)
{
    static const Rx::Pattern mention(anyOf(DateClues::mentionMarks()) + QStringLiteral(R"([^0-9\n]{0,12}$)"),
                                     Rx::CaseInsensitive);
    static const Rx::Pattern labelled(ContentPatterns::anchorPrefix(anyOf(ownDateLabels())) + u'$',
                                      Rx::CaseInsensitive);
    static const Rx::Pattern ownAct(anyOf(DateClues::ownActPhrases()) + QStringLiteral(R"(\s*$)"),
                                    Rx::CaseInsensitive);
    // Whether a line reads as a sentence, kept for the dates after the first on it.
    std::optional<std::pair<qsizetype, bool>> sentenceLine;
    const auto isSentenceLine = [&](const LineSpan &line) {
        if (!sentenceLine || sentenceLine->first != line.start)
            sentenceLine = std::pair{line.start, readsAsSentence(wordsOfLine(text, line, runs))};
        return sentenceLine->second;
    };
    const Lines lines(text);
    for (const Found &run : runs) {
        const DatePlace place = placeOf(text, lines, run);
        bool mentioned = Rx::matches(mention, place.before) || inQuotes(place);
        if (!mentioned && !Rx::matches(labelled, place.before) && !Rx::matches(ownAct, place.before)
            && !fieldOrTimestamp(place)) {
            mentioned = (place.continues && readsAsSentence(wordsOfLine(text, lines.at(place.line.start - 1), runs)))
                        || (!place.alone && isSentenceLine(place.line));
        }
        if (mentioned)
            blank(masked, run.start, run.end);
    }
}

void blankRuledOut(QString &masked, const QString &text, const QList<Found> &runs);

// The text with the dates that are never the document's own date blanked out, together
// with their labels: runs labelled as numbers, the start of a period, dates labelled as
// due, booked, printed, received, valid-until or expiry dates, or dates of birth, those of
// `moreLabels`, and the dates a sentence mentions. Positions stay as they were.
QString documentDateText(const QString &text, const QString &moreLabels = QString())
{
    const QList<Found> runs = dateRuns(text);
    if (runs.isEmpty())
        return text;
    QString masked = withoutNumbers(text);
    for (qsizetype i = 0; i + 1 < runs.size(); ++i) {
        if (isRangeSeparator(QStringView(text).mid(runs[i].end, runs[i + 1].start - runs[i].end)))
            blank(masked, runs[i].start, runs[i].end);
    }
    blankLabelled(masked, text, runs, ContentPatterns::excludedDateLabels());
    blankLabelled(masked, text, runs, anyOf(DateClues::bookingDateLabels()));
    if (!moreLabels.isEmpty())
        blankLabelled(masked, text, runs, moreLabels);
    blankQuoted(masked, text, runs);
    blankMentioned(masked, text, runs);
    blankRuledOut(masked, text, runs);
    return masked;
}

// A day of the calendar, in any year: the order an impossible date ("05/88/2017") would
// tell is no evidence.
bool calendarDay(const QString &year, qint64 month, qint64 day)
{
    const auto y = parseInteger(withCentury(year));
    return y && QDate::isValid(int(*y), int(month), int(day));
}

// How the page's numeric dates that can be read one way only are written: more month first
// than day first gives a positive count.
int numericOrderVotes(const QString &text)
{
    int votes = 0;
    for (const QStringList &g : Rx::allMatches(*Rx::compiled(ContentPatterns::numericDate(QString()),
                                                             Rx::CaseInsensitive), text)) {
        if (g.size() < 5)
            continue;
        const auto a = parseInteger(g[1]);
        const auto b = parseInteger(g[3]);
        if (!a || !b)
            continue;
        // With a two-digit year the first number could be the year ("17-12-28"); a day
        // over 12 before a month still tells the order when it cannot be a year's end.
        const bool longYear = g[4].size() == 4;
        if (*a > 12 && *b <= 12 && (longYear || *a > *b) && calendarDay(g[4], *b, *a))
            --votes;
        else if (longYear && *a <= 12 && *b > 12 && calendarDay(g[4], *a, *b))
            ++votes;
    }
    return votes;
}

// How the page writes the dates whose month it spells: "March 5, 2024" month first,
// "5 March 2024" day first. The airline form "12MAR24" is a convention of its own.
int writtenMonthVotes(const QString &text)
{
    int votes = 0;
    const auto pattern = Rx::compiled(ContentPatterns::monthNameDate(QString()), Rx::CaseInsensitive);
    for (const QStringList &g : Rx::allMatches(*pattern, text)) {
        if (g.size() < 7 || (g[1].isEmpty() && g[5].isEmpty()))
            continue;
        const bool monthFirst = !g[1].isEmpty();
        const int month = monthIndexTable().value((monthFirst ? g[1] : g[5]).toLower().left(3));
        const auto day = parseInteger(monthFirst ? g[2] : g[4]);
        if (month > 0 && day && calendarDay(monthFirst ? g[3] : g[6], month, *day))
            votes += monthFirst ? 1 : -1;
    }
    return votes;
}

// The order the page's class clues (its currency, tax, postcode, company form, script)
// agree on; none when they disagree, or when fewer than `atLeast` different clues say it.
ReadingOrder clueOrder(const QString &text, int atLeast = 1)
{
    int dayFirst = 0;
    int monthFirst = 0;
    for (const DateClues::OrderClue &clue : DateClues::orderClues()) {
        if (Rx::matches(*Rx::compiled(clue.pattern, Rx::CaseInsensitive), text))
            ++(clue.order == DateClues::Order::monthFirst ? monthFirst : dayFirst);
    }
    if ((dayFirst > 0) == (monthFirst > 0) || std::max(dayFirst, monthFirst) < atLeast)
        return std::nullopt;
    return monthFirst > 0;
}

// Blanks the numeric dates that the order several clues of the page's class agree on rules
// out: "03/16/2017" on a page priced in ringgit by a Sdn Bhd is recognition's misreading of
// a digit, not a date written month first. The page contradicts such a date, so it is
// neither read nor counted as evidence of the order.
void blankRuledOut(QString &masked, const QString &text, const QList<Found> &runs)
{
    const ReadingOrder order = clueOrder(text, 2);
    if (!order)
        return;
    const auto numeric = Rx::compiled(ContentPatterns::numericDate(QString()), Rx::CaseInsensitive);
    for (const Found &run : runs) {
        const auto g = Rx::groups(*numeric, text.mid(run.start, run.end - run.start));
        if (!g || g->size() < 5 || (*g)[4].size() != 4)
            continue;
        const auto a = parseInteger((*g)[1]);
        const auto b = parseInteger((*g)[3]);
        if (!a || !b)
            continue;
        const qint64 month = *order ? *a : *b;
        const qint64 day = *order ? *b : *a;
        if (month > 12 && day <= 12 && calendarDay((*g)[4], day, month))
            blank(masked, run.start, run.end);
    }
}

// Whether the document writes numeric dates month first: as its dates that can be read one
// way only do, else as it writes its spelt months, else as the clues of its class agree.
// None when the page does not tell: neither the interface language nor a Latin word is
// evidence of how a document writes its dates.
ReadingOrder readsMonthFirst(const QString &text)
{
    QString numbersOut = withoutNumbers(text);
    blankRuledOut(numbersOut, text, dateRuns(text));
    if (const int votes = numericOrderVotes(numbersOut))
        return votes > 0;
    if (const int votes = writtenMonthVotes(numbersOut))
        return votes > 0;
    return clueOrder(text);
}

// The first numeric date after `prefix` when the document does not tell its order: one
// whose both numbers could be the month has two readings, and no date.
std::optional<DateHit> numericDateEitherWay(const QString &prefix, const QString &text)
{
    const auto dayFirst = matchNumericDate(prefix, text, false);
    const auto monthFirst = matchNumericDate(prefix, text, true);
    if (!dayFirst || !monthFirst || dayFirst->date == monthFirst->date)
        return dayFirst;
    return DateHit{QString(), true, {dayFirst->date, monthFirst->date}};
}

std::optional<DateHit> dateAfter(const QString &prefix, const QString &text, ReadingOrder monthFirst)
{
    // Only the first year-first match after the anchor is tried.
    const auto iso = Rx::groups(ContentPatterns::isoDate(prefix), text, Rx::CaseInsensitive);
    if (iso && iso->size() >= 4) {
        if (auto date = validISO((*iso)[1], (*iso)[2], (*iso)[3]))
            return DateHit{*date, false};
    }
    if (auto hit = matchMonthNameDate(prefix, text))
        return hit;
    return monthFirst ? matchNumericDate(prefix, text, *monthFirst) : numericDateEitherWay(prefix, text);
}

// The date at the start of a cell, after at most three signs and a weekday.
std::optional<DateHit> dateAtStart(const QString &cell, ReadingOrder monthFirst)
{
    return dateAfter(cellLead(), cell, monthFirst);
}

// Where an anchor stands: CJK anchors anywhere, Latin ones at a word boundary.
std::shared_ptr<const Rx::Pattern> anchorPattern(const QString &anchor)
{
    const bool latin = !anchor.isEmpty() && anchor[0].unicode() < 0x80;
    return Rx::compiled(latin ? QStringLiteral(R"(\b(?:)") + anchor + QStringLiteral(")") : anchor,
                        Rx::CaseInsensitive);
}

// The date an anchor labels in a table: in the next cell of its line or in its column of
// the next row.
std::optional<DateHit> dateInLayout(const QString &text, const QString &anchor, ReadingOrder monthFirst)
{
    Rx::Matcher match(*anchorPattern(anchor), text);
    for (int occurrence = 0; occurrence < 8 && match.find(); ++occurrence) {
        for (const TextLayout::Span &span : TextLayout::valueSpans(text, match.start(), match.end())) {
            if (auto hit = dateAtStart(text.mid(span.start, span.end - span.start), monthFirst))
                return hit;
        }
    }
    return std::nullopt;
}

// The end of a period that an anchor labels ("Statement Period: 02/01/2024 - 02/29/2024"),
// as "yyyy-MM"; "" when the anchor labels no period.
QString periodEndMonth(const QString &text, const QString &anchor, ReadingOrder monthFirst)
{
    Rx::Matcher match(*anchorPattern(anchor), text);
    for (int occurrence = 0; occurrence < 4 && match.find(); ++occurrence) {
        for (const TextLayout::Span &span : TextLayout::valueSpans(text, match.start(), match.end())) {
            const QString cell = text.mid(span.start, span.end - span.start);
            const QList<Found> runs = dateRuns(cell);
            if (runs.size() < 2 || runs[0].start > 3)
                continue;
            if (!isRangeSeparator(QStringView(cell).mid(runs[0].end, runs[1].start - runs[0].end)))
                continue;
            const auto end = dateAtStart(cell.mid(runs[1].start, runs[1].end - runs[1].start), monthFirst);
            if (end && !end->date.isEmpty())
                return end->date.left(7);
        }
    }
    return QString();
}

// The date after the first anchor that labels one in `masked`, else none.
std::optional<DateHit> anchoredDate(const QString &masked, const QStringList &near, ReadingOrder monthFirst)
{
    for (const QString &anchor : near) {
        if (auto hit = dateAfter(ContentPatterns::anchorPrefix(anchor), masked, monthFirst))
            return hit;
        if (auto hit = dateInLayout(masked, anchor, monthFirst))
            return hit;
    }
    return std::nullopt;
}

// The first date of `masked` that stands on a line of its own: a letterhead's date, a
// place-and-date line, the date at a letter's foot or below its signatures.
std::optional<DateHit> dateLineDate(const QString &masked, ReadingOrder monthFirst)
{
    const Lines lines(masked);
    for (const Found &run : dateRuns(masked)) {
        if (!placeOf(masked, lines, run).alone)
            continue;
        if (auto hit = dateAfter(QString(), masked.mid(run.start, run.end - run.start), monthFirst))
            return hit;
    }
    return std::nullopt;
}

// The page's own date in `masked`: after the first of `near` that labels one, else after a
// label any page gives its date with, else on a line of its own, else the first date left.
std::optional<DateHit> ownDate(const QString &masked, const QStringList &near, ReadingOrder monthFirst)
{
    if (auto hit = anchoredDate(masked, near, monthFirst))
        return hit;
    if (auto hit = anchoredDate(masked, DateClues::pageDateLabels(), monthFirst))
        return hit;
    if (auto hit = dateLineDate(masked, monthFirst))
        return hit;
    return dateAfter(QString(), masked, monthFirst);
}

// The first date of `masked` that a ticket's departure mark follows ("2024年03月06日 09:00开").
std::optional<DateHit> departureDate(const QString &masked, ReadingOrder monthFirst)
{
    static const Rx::Pattern departs(QStringLiteral(R"(^[日号]?[ \t]*)") + anyOf(DateClues::departureMarks()),
                                     Rx::CaseInsensitive);
    for (const Found &run : dateRuns(masked)) {
        if (!Rx::matches(departs, masked.mid(run.end, 24)))
            continue;
        if (auto hit = dateAfter(QString(), masked.mid(run.start, run.end - run.start), monthFirst))
            return hit;
    }
    return std::nullopt;
}

// The text before a paper's abstract, where it prints its own dates; all of it when no
// abstract is headed.
QString frontMatter(const QString &masked)
{
    const qsizetype abstract = Rx::indexIn(ContentPatterns::get(ContentPatterns::Id::abstractHeading), masked);
    return abstract >= 0 ? masked.left(abstract) : masked;
}

} // namespace

DateHit contentDateHit(const QString &text, const QStringList &near, std::optional<bool> monthFirst)
{
    const ReadingOrder order = monthFirst ? monthFirst : readsMonthFirst(text);
    return ownDate(documentDateText(text), near, order).value_or(DateHit{});
}

DateHit travelDateHit(const QString &text)
{
    const ReadingOrder order = readsMonthFirst(text);
    const QString masked = documentDateText(text, anyOf(DateClues::ticketIssueLabels()));
    if (auto hit = anchoredDate(masked, DateClues::travelDateLabels() + DateClues::stayDateLabels(), order))
        return *hit;
    if (auto hit = departureDate(masked, order))
        return *hit;
    return ownDate(masked, {}, order).value_or(DateHit{});
}

DateHit paperDateHit(const QString &text)
{
    const ReadingOrder order = readsMonthFirst(text);
    const QStringList history = DateClues::paperAcceptedLabels() + DateClues::paperHistoryLabels();
    // Its publication date, else a date of its front matter that is not one of its history
    // (a journal's issue line), else its accepted date, else the rest of its history.
    const QString withoutHistory = documentDateText(text, anyOf(history));
    if (auto hit = anchoredDate(withoutHistory, DateClues::paperPublishedLabels(), order))
        return *hit;
    if (auto hit = dateAfter(QString(), frontMatter(withoutHistory), order))
        return *hit;
    return anchoredDate(documentDateText(text), history, order).value_or(DateHit{});
}

namespace {

// "the 3rd day of March, 2024", as agreements write a date, as "3 March, 2024".
QString withDaysOfMonthsPlain(const QString &text)
{
    static const Rx::Pattern dayOf(QStringLiteral(R"(\b([0-9]{1,2})(?:st|nd|rd|th)?[ \t]+day[ \t]+of[ \t]+)"),
                                   Rx::CaseInsensitive);
    QString plain;
    qsizetype from = 0;
    Rx::Matcher match(dayOf, text);
    while (match.find()) {
        plain += text.mid(from, match.start() - from) + match.group(1).value_or(QString()) + u' ';
        from = match.end();
    }
    return plain + text.mid(from);
}

// The first date after the last mark of a signature block, within the block's reach.
std::optional<DateHit> signatureBlockDate(const QString &masked, ReadingOrder order)
{
    qsizetype last = -1;
    Rx::Matcher mark(DateClues::signatureBlock(), masked);
    while (mark.find())
        last = mark.end();
    if (last < 0)
        return std::nullopt;
    return dateAfter(QString(), masked.mid(last, 400), order);
}

// `masked` with the dates of a contract's term blanked out too: both ends of a period, and
// the dates after the labels of its start, its end and how long it runs.
QString withoutTermDates(const QString &masked, const QString &text)
{
    const QList<Found> runs = dateRuns(text);
    QString kept = masked;
    for (qsizetype i = 0; i + 1 < runs.size(); ++i) {
        if (isRangeSeparator(QStringView(text).mid(runs[i].end, runs[i + 1].start - runs[i].end)))
            blank(kept, runs[i + 1].start, runs[i + 1].end);
    }
    blankLabelled(kept, text, runs, DateClues::contractTermLabels());
    return kept;
}

} // namespace

DateHit contractDateHit(const QString &text)
{
    const QString plain = withDaysOfMonthsPlain(text);
    const ReadingOrder order = readsMonthFirst(plain);
    const QString madeOnly = withoutTermDates(documentDateText(plain), plain);
    // The day it was made or signed: after its label, in the signature block, on a line of
    // its own (a place-and-date line), after a date's label; else any date not of its term.
    // The dates of its term never date it.
    if (auto hit = anchoredDate(madeOnly, DateClues::contractMadeLabels(), order))
        return *hit;
    if (auto hit = signatureBlockDate(madeOnly, order))
        return *hit;
    if (auto hit = dateLineDate(madeOnly, order))
        return *hit;
    static const QStringList dated{"Effective Date", "日期", "Date"};
    return ownDate(madeOnly, dated, order).value_or(DateHit{});
}

QString readDate(const DateHit &hit, const QDate &capturedOn)
{
    if (!hit.date.isEmpty() || !capturedOn.isValid())
        return hit.date;
    QStringList possible;
    for (const QString &reading : hit.readings) {
        if (QDate::fromString(reading, Qt::ISODate) <= capturedOn)
            possible << reading;
    }
    return possible.size() == 1 ? possible.first() : QString();
}

QSet<QString> datesReadIn(const QString &text)
{
    QSet<QString> dates;
    for (const Found &run : dateRuns(text)) {
        const QString piece = text.mid(run.start, run.end - run.start);
        for (const bool monthFirst : {false, true}) {
            if (const auto hit = dateAfter(QString(), piece, monthFirst); hit && !hit->date.isEmpty())
                dates << hit->date;
        }
    }
    return dates;
}

QString withoutDates(const QString &text)
{
    QString blanked = text;
    for (const Found &run : dateRuns(text))
        blank(blanked, run.start, run.end);
    return blanked;
}

namespace {

// A character recognition reads for a digit, as that digit; other characters unchanged.
QChar asDigit(QChar c)
{
    switch (c.unicode()) {
    case u'O': case u'o': case u'Q': case u'D': return u'0';
    case u'I': case u'l': case u'|': return u'1';
    case u'Z': return u'2';
    default: return c;
    }
}

// A four-digit year outside the years documents bear, with the digits recognition confuses
// with its 2 and 0 put back, when that makes it one; else as it was.
QString mendedYear(const QString &year)
{
    const auto inWindow = [](const QString &y) { return parseInteger(y) && yearInWindow(*parseInteger(y)); };
    if (year.size() != 4 || inWindow(year))
        return year;
    QString mended = year;
    if (mended[0] == u'7')
        mended[0] = u'2';
    if (mended[1] == u'6' || mended[1] == u'8' || mended[1] == u'9')
        mended[1] = u'0';
    return inWindow(mended) ? mended : year;
}

bool validEitherWay(const QString &first, const QString &second, const QString &year)
{
    const QString full = withCentury(year);
    return validISO(full, second, first) || validISO(full, first, second);
}

int digitCount(QStringView text)
{
    return int(std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }));
}

bool overlapsAny(const QList<Found> &spans, qsizetype start, qsizetype end)
{
    return std::any_of(spans.begin(), spans.end(),
                       [&](const Found &span) { return span.start < end && start < span.end; });
}

// Whether [start, end) stands where a date does: after a date's label on its line, below a
// line that is a date's label alone, or on a line that gives a time of day.
bool standsAsDate(const QString &text, qsizetype start, qsizetype end)
{
    const qsizetype lineStart = start > 0 ? text.lastIndexOf(u'\n', start - 1) + 1 : 0;
    qsizetype lineEnd = text.indexOf(u'\n', end);
    if (lineEnd < 0)
        lineEnd = text.size();
    if (Rx::matches(DateClues::dateLabel(), text.mid(lineStart, start - lineStart))
        || Rx::matches(DateClues::timeOfDay(), text.mid(lineStart, lineEnd - lineStart)))
        return true;
    if (lineStart == 0)
        return false;
    const qsizetype aboveStart = lineStart > 1 ? text.lastIndexOf(u'\n', lineStart - 2) + 1 : 0;
    const QString above = text.mid(aboveStart, lineStart - 1 - aboveStart);
    return digitCount(above) == 0 && Rx::matches(DateClues::dateLabel(), above);
}

} // namespace

QString mendRecognisedDates(const QString &text)
{
    static const Rx::Pattern shaped(
        QStringLiteral(R"((?<![0-9A-Za-z])([0-9OoQDIl|]{1,2})([-/.~])([0-9OoQDIl|]{1,2})([-/.~]))"
                       R"(([0-9OoQDIlZ]{4}|[0-9OoQDIlZ]{2})(?![0-9A-Za-z]))"),
        Rx::NoOptions);
    static const Rx::Pattern glued(
        QStringLiteral(R"((?<![0-9A-Za-z.,/-])([0-9]{2})([0-9]{2})[/.-]?(20[0-9]{2})(?![0-9A-Za-z.,/-]))"), Rx::NoOptions);
    // "26/08, 2017": the second separator read as a comma.
    static const Rx::Pattern commaBeforeYear(
        QStringLiteral(R"((?<![0-9A-Za-z.,/-])([0-9]{1,2})([/.-])([0-9]{1,2}), ?(20[0-9]{2})(?![0-9A-Za-z.,/-]))"),
        Rx::NoOptions);
    // "30- 04-18": a space read after a separator.
    static const Rx::Pattern spaced(
        QStringLiteral(R"((?<![0-9A-Za-z.,/-])([0-9]{1,2})([/.-]) ?([0-9]{1,2})\2 ?(20[0-9]{2}|[0-9]{2})(?![0-9A-Za-z.,/-]))"),
        Rx::NoOptions);
    // A run labelled as a number is never mended into a date.
    const QList<Found> numbers = labelledNumbers(text);
    QString mended = text;
    // Same-length repairs first, so that positions hold until the separators are put back.
    Rx::Matcher match(shaped, text);
    while (match.find()) {
        const QStringList g = match.groups();
        if (g.size() < 6 || (g[2] == u"~" && g[4] == u"~") || overlapsAny(numbers, match.start(), match.end()))
            continue;
        if (digitCount(g[1]) + digitCount(g[3]) + digitCount(g[5]) < 4)
            continue;
        QString first = g[1], second = g[3], year = g[5];
        for (QString *part : {&first, &second, &year})
            std::transform(part->begin(), part->end(), part->begin(), asDigit);
        year = mendedYear(year);
        const QString separator = g[2] == u"~" ? g[4] : g[2];
        const QString date = first + separator + second + separator + year;
        if (date != g[0] && validEitherWay(first, second, year))
            mended.replace(match.start(), match.end() - match.start(), date);
    }
    // Then the repairs that change the length, from the end so that earlier positions hold:
    // separators lost ("30032018", "2604/2017"), misread ("26/08, 2017") or followed by a space
// ("30- 04-18"). Eight digits
    // may be any number, so these apply only where a date stands.
    const auto mayMend = [&](const Rx::Matcher &at) {
        return !overlapsAny(numbers, at.start(), at.end()) && standsAsDate(mended, at.start(), at.end());
    };
    QList<std::tuple<qsizetype, qsizetype, QString>> separated;
    Rx::Matcher run(glued, mended);
    while (run.find()) {
        const QStringList g = run.groups();
        if (g.size() >= 4 && validEitherWay(g[1], g[2], g[3]) && mayMend(run))
            separated.append({run.start(), run.end() - run.start(), g[1] + u'/' + g[2] + u'/' + g[3]});
    }
    Rx::Matcher comma(commaBeforeYear, mended);
    while (comma.find()) {
        const QStringList g = comma.groups();
        if (g.size() >= 5 && validEitherWay(g[1], g[3], g[4]) && mayMend(comma))
            separated.append({comma.start(), comma.end() - comma.start(), g[1] + g[2] + g[3] + g[2] + g[4]});
    }
    Rx::Matcher spacedRun(spaced, mended);
    while (spacedRun.find()) {
        const QStringList g = spacedRun.groups();
        if (g.size() >= 5 && g[0].contains(u' ') && validEitherWay(g[1], g[3], g[4]) && mayMend(spacedRun))
            separated.append({spacedRun.start(), spacedRun.end() - spacedRun.start(), g[1] + g[2] + g[3] + g[2] + g[4]});
    }
    std::sort(separated.begin(), separated.end(),
              [](const auto &a, const auto &b) { return std::get<0>(a) > std::get<0>(b); });
    for (const auto &[start, length, date] : separated)
        mended.replace(start, length, date);
    return mended;
}

namespace {

// "yyyy-MM" of the year and month written after `anchor` ("2024年3月", "Period: 2024-03"),
// or after nothing when `anchor` is empty; "" when there is none.
QString yearMonthAfter(const QString &anchor, const QString &text)
{
    const auto g = Rx::groups(ContentPatterns::yearMonth(anchor), text, Rx::CaseInsensitive);
    if (!g || g->size() < 3)
        return QString();
    const auto year = parseInteger((*g)[1]);
    const auto month = parseInteger((*g)[2]);
    if (!year || !month || *month < 1 || *month > 12 || !yearInWindow(*year))
        return QString();
    return QString::number(*year) + u'-' + pad(*month);
}

// "yyyy-MM" of a month written with its name after `anchor` ("Pay Period: March 2024").
QString monthNameYearAfter(const QString &anchor, const QString &text)
{
    const QString prefix = ContentPatterns::anchorPrefix(anchor);
    const auto g = Rx::groups(ContentPatterns::monthNameYear(prefix), text, Rx::CaseInsensitive);
    if (!g || g->size() < 3)
        return QString();
    const int month = monthIndexTable().value(g->at(1).left(3).toLower(), 0);
    const auto day = validISO(g->at(2), QString::number(month), QStringLiteral("1"));
    return day ? day->left(7) : QString();
}

} // namespace

QString payPeriodMonth(const QString &text)
{
    const QString numbersOut = withoutNumbers(text);
    const ReadingOrder order = readsMonthFirst(text);
    const QString masked = documentDateText(text);
    for (const QString &anchor : DateClues::payPeriodLabels()) {
        QString month = periodEndMonth(numbersOut, anchor, order);
        if (month.isEmpty())
            month = monthNameYearAfter(anchor, numbersOut);
        if (month.isEmpty())
            month = yearMonthAfter(anchor, numbersOut);
        if (month.isEmpty()) {
            // A period given by its last day ("Period ending 31/03/2024").
            const auto hit = anchoredDate(masked, {anchor}, order);
            month = hit ? hit->date.left(7) : QString();
        }
        if (!month.isEmpty())
            return month;
    }
    // A Chinese title that names the month it pays for: "2024年3月工资条".
    static const Rx::Pattern titled(QStringLiteral(R"((?<![0-9])(20[0-9]{2})年([0-9]{1,2})月份?(?:工资|薪资|薪酬))"),
                                    Rx::NoOptions);
    if (const auto g = Rx::groups(titled, numbersOut); g && g->size() >= 3)
        return yearMonthAfter(QString(), g->at(1) + u'-' + g->at(2) + u'-');
    return QString();
}

QString contentMonth(const QString &text, const QStringList &near)
{
    // A statement's month is the month its period ends in.
    const QString numbersOut = withoutNumbers(text);
    const ReadingOrder order = readsMonthFirst(text);
    for (const QString &anchor : near) {
        const QString end = periodEndMonth(numbersOut, anchor, order);
        if (!end.isEmpty())
            return end;
    }
    QStringList anchors = near;
    anchors << QString();
    for (const QString &anchor : anchors) {
        if (const QString month = yearMonthAfter(anchor, numbersOut); !month.isEmpty())
            return month;
    }
    const DateHit hit = contentDateHit(text, near);
    if (!hit.ambiguous && hit.date.size() >= 7)
        return hit.date.left(7);
    return QString();
}

} // namespace ScenarioDetector
