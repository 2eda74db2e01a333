/*
 * Tells a surely read figure from a misread one by comparing a line's figures with another reading
 * of it. figureRunOf reduces written text to digits, a shape and per-digit confidences. figureRuns
 * finds figures in the page's text, and otherRuns collects every run of digits in another reading.
 * figuresOf keeps the runs that count as figures. readOtherwise picks the other reading's
 * disagreeing counterpart of a figure, and outweighs decides whether that counterpart wins.
 */
#include "FigureReadings.h"

#include <QRegularExpression>

#include <algorithm>

namespace FigureReadings {

namespace {

// The figure's separators in order ("//" of "24/01/2016"): its skeleton.
QString skeletonOf(const FigureRun &run)
{
    QString skeleton = run.shape;
    skeleton.remove(u'9');
    return skeleton;
}

// The numbers of a run written as a date ("24-01-16", "2018/6/4"), day, month and year in
// some order; none for any other run.
QList<int> dateParts(const FigureRun &run)
{
    static const QRegularExpression date(QStringLiteral(
        R"(^(9{1,2})([/.-])(9{1,2})\2(9{2}|9{4})$|^(9{4})([/.-])(9{1,2})\6(9{1,2})$)"));
    const QRegularExpressionMatch m = date.match(run.shape);
    if (!m.hasMatch())
        return {};
    QList<int> parts;
    qsizetype at = 0;
    // Only one alternative matches, so only its three groups have a length; digits are taken in
    // order, e.g. shape "9999/9/9" with digits "201864" gives 2018, 6, 4.
    for (const int group : {1, 3, 4, 5, 7, 8}) {
        const qsizetype length = m.capturedLength(group);
        if (length <= 0)
            continue;
        parts << run.digits.mid(at, length).toInt();
        at += length;
    }
    return parts;
}

// Whether the parts are a day on the calendar, as day, month and year in any order a
// page writes them.
bool onCalendar(const QList<int> &parts)
{
    const auto valid = [](int day, int month) {
        return day >= 1 && day <= 31 && month >= 1 && month <= 12;
    };
    if (parts.size() != 3)
        return false;
    // Year first ("2018/6/4") is checked as day 4, month 6; otherwise either day-month or
    // month-day may hold, so "14-62-2018" fails both ways.
    if (parts[0] > 31) // year first
        return valid(parts[2], parts[1]);
    return valid(parts[0], parts[1]) || valid(parts[1], parts[0]);
}

// Whether a run is a figure a name may carry: three digits or more with a decimal or date
// separator (a time's colon separates none), or six digits or more.
bool isFigure(const FigureRun &run)
{
    // A colon counts as no separator, but "12:30:45" still qualifies by its six digits.
    const bool separated = run.shape.contains(u'.') || run.shape.contains(u'/') || run.shape.contains(u'-');
    return (separated && run.digits.size() >= 3) || run.digits.size() >= 6;
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> figureRuns(const QString &text)
{
    static const QRegularExpression run(QStringLiteral(
        R"((?<![0-9])(?:[0-9]{1,2}([/.-]) ?[0-9]{1,2}\1 ?[0-9]{2,4}|[0-9][0-9.,/:-]*[0-9])(?![0-9]))"));
    QList<std::pair<qsizetype, qsizetype>> runs;
    for (auto it = run.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (isFigure(figureRunOf(m.captured(0))))
            runs.append({m.capturedStart(0), m.capturedLength(0)});
    }
    return runs;
}

FigureRun figureRunOf(const QString &written, const QList<float> &confidence)
{
    FigureRun run;
    // Spaces vanish and a comma becomes a point, so "30- 04-18" gets the shape "99-99-99";
    // confidence is indexed by character, but kept only for digits.
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QChar c = written[i];
        if (c.isDigit()) {
            run.digits += c;
            run.shape += u'9';
            if (i < confidence.size())
                run.confidence << confidence[i];
        } else if (c != u' ') {
            run.shape += c == u',' ? u'.' : c;
        }
    }
    return run;
}

QList<FigureRun> otherRuns(const QString &text, const QList<float> &confidence)
{
    static const QRegularExpression run(QStringLiteral(R"([0-9]+(?:[.,/:-] ?[0-9]+)*)"));
    QList<FigureRun> runs;
    for (auto it = run.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The confidences are cut at the run's character offsets, so they line up with
        // figureRunOf's indexing.
        runs << figureRunOf(m.captured(0), confidence.mid(m.capturedStart(0), m.capturedLength(0)));
    }
    return runs;
}

QList<FigureRun> figuresOf(const QList<FigureRun> &runs)
{
    QList<FigureRun> figures;
    for (const FigureRun &run : runs) {
        if (isFigure(run))
            figures << run;
    }
    return figures;
}

bool readAlike(const FigureRun &figure, const QList<FigureRun> &other)
{
    return std::any_of(other.begin(), other.end(), [&](const FigureRun &run) {
        // A containing run counts only for four digits or more, so a short figure like "102" is
        // not matched inside an unrelated longer run.
        return run.digits == figure.digits ||
               (figure.digits.size() >= 4 && run.digits.contains(figure.digits));
    });
}

const FigureRun *readOtherwise(const QList<FigureRun> &line, qsizetype index,
                               const QList<FigureRun> &other)
{
    const FigureRun &figure = line[index];
    // With as many figures on both sides, only the figure in the same place is compared:
    // "24-01-16" against "24-01-18" shares the skeleton "--" and differs in digits.
    if (other.size() == line.size()) {
        const FigureRun &placed = other[index];
        return placed.digits != figure.digits && skeletonOf(placed) == skeletonOf(figure) ? &placed
                                                                                          : nullptr;
    }
    if (readAlike(figure, other))
        return nullptr;
    const auto found = std::find_if(other.begin(), other.end(), [&](const FigureRun &run) {
        // An equal shape means an equal number of digits, so indexing figure.digits by run's
        // positions stays in range.
        if (run.shape != figure.shape)
            return false;
        int different = 0;
        for (qsizetype i = 0; i < run.digits.size(); ++i)
            different += run.digits[i] != figure.digits[i] ? 1 : 0;
        return different <= 2;
    });
    return found == other.end() ? nullptr : &*found;
}

bool outweighs(const FigureRun &other, const FigureRun &figure)
{
    if (dateParts(figure).isEmpty())
        return true;
    if (!onCalendar(dateParts(other)))
        return false;
    // Checked after the calendar test, so a longer reading still has to be a real day.
    if (other.digits.size() > figure.digits.size())
        return true; // the page's reading lost a digit: "22/2/2017" for "22/12/2017"
    if (other.shape != figure.shape)
        return false;
    // Without a confidence for every digit on either side, the other reading wins.
    if (other.confidence.size() != other.digits.size() ||
        figure.confidence.size() != figure.digits.size())
        return true;
    for (qsizetype i = 0; i < figure.digits.size(); ++i) {
        // It wins when, for any digit they differ in, its confidence is at least the page's.
        if (other.digits[i] != figure.digits[i] && other.confidence[i] >= figure.confidence[i])
            return true;
    }
    return false;
}

} // namespace FigureReadings
