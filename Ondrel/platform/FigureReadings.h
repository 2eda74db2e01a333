#pragma once

#include <QList>
#include <QString>

#include <utility>

// The figures recognition reads on a line (amounts, dates, long numbers) compared with
// another reading of the same line, to tell a figure read surely from a misread one.
namespace FigureReadings {

// A figure as read: its digits, its shape (its separators, each digit a "9", a decimal
// comma as a point) and each digit's confidence, where known.
struct FigureRun
{
    QString digits;
    QString shape;
    QList<float> confidence;
};

// The figures of a line that a name may carry: amounts with decimals and dates, as runs of
// digits and separators ("102.00", "19/10/2018", "10052017"), a date with a space read
// after a separator ("30- 04-18") whole. Each as where it stands: start, length.
QList<std::pair<qsizetype, qsizetype>> figureRuns(const QString &text);

// The run as written, with the confidences of its characters (one for each, if any).
FigureRun figureRunOf(const QString &written, const QList<float> &confidence = {});

// The runs of digits in another reading of a line, a space after a separator allowed
// ("31. 05"), with the confidences of the reading's characters (one for each, if any).
QList<FigureRun> otherRuns(const QString &text, const QList<float> &confidence = {});

// The runs that are figures as figureRuns() takes them.
QList<FigureRun> figuresOf(const QList<FigureRun> &runs);

// Whether another reading reads the figure alike: the same digits (a decimal point read as
// a comma or lost is no disagreement), or a longer run that holds them.
bool readAlike(const FigureRun &figure, const QList<FigureRun> &other);

// Where another reading reads the line's figure `index` otherwise, its figure there; null
// where it does not. Where both readings cut the line into as many figures, the one in its
// place with the same separators and other digits ("24-01-16" for "24-01-18", "06/12/2016"
// for "06/2/2016"); else any figure of its very shape with one or two digits different. A
// reading that agrees elsewhere does not outweigh it: recognition repeats a misread at
// nearby scales as readily as the true figure. The result points into `other`.
const FigureRun *readOtherwise(const QList<FigureRun> &line, qsizetype index,
                               const QList<FigureRun> &other);

// Whether another reading that reads a figure otherwise outweighs the page's reading of it.
// Any does for an amount. Lines read again at other scales misread a date's digit about as
// often as the page does, so for a date one does not when it is no day on the calendar
// ("14-62-2018"), when it lost digits the page read, or when the page read each digit they
// differ in more surely than it did. One that reads a digit the page lost does.
bool outweighs(const FigureRun &other, const FigureRun &figure);

} // namespace FigureReadings
