// Figures recognition reads on a line, compared with another reading of it: which runs are
// figures, and which other reading outweighs the page's own.
#include "FigureReadings.h"

#include <gtest/gtest.h>

namespace {

using namespace FigureReadings;

QStringList figuresIn(const QString &line)
{
    QStringList found;
    for (const auto &[start, length] : figureRuns(line))
        found << line.mid(start, length);
    return found;
}

TEST(FigureReadings, RunsThatAreFigures)
{
    const std::pair<const char *, QStringList> cases[] = {
        {"TOTAL RM 12.50", {"12.50"}},
        {"24-01-16 09:23PM 559412", {"24-01-16", "559412"}},
        // A date with a space read after a separator is one figure.
        {"30- 04-18 18:17 SHO1 T2", {"30- 04-18"}},
        {"Date: 14/03/ 2018", {"14/03/ 2018"}},
        // A number before the date does not join it, nor a time split by a space.
        {"ORD #15 -REG #19- 02/03/2018 12:59:16", {"02/03/2018", "12:59:16"}},
        {"28-12-17 18: 52", {"28-12-17"}},
        // Short numbers are no figures.
        {"Table 12 Tel 1300", {}},
    };
    for (const auto &[line, expected] : cases)
        EXPECT_EQ(figuresIn(QString::fromUtf8(line)), expected) << line;
}

FigureRun read(const char *written, std::initializer_list<float> digitConfidence = {})
{
    FigureRun run = figureRunOf(QString::fromUtf8(written));
    run.confidence = digitConfidence;
    return run;
}

// A date that another reading reads otherwise stays sure when that reading is the weaker
// one: no day on the calendar, digits lost, or the differing digit read less surely than
// the page read its own. An amount read otherwise is always in doubt.
TEST(FigureReadings, AnotherReadingOutweighsThePagesOnlyWhenItIsTheSurer)
{
    struct Case
    {
        const char *label;
        FigureRun page;
        FigureRun other;
        bool outweighs;
    };
    const Case cases[] = {
        {"the day read less surely again", read("28-12-17", {100, 99, 100, 100, 100, 100}),
         read("26-12-17", {100, 97, 100, 100, 100, 100}), false},
        {"the day read more surely again", read("24-01-18", {99, 100, 99, 100, 99, 96}),
         read("24-01-16", {100, 99, 99, 100, 99, 98}), true},
        {"as surely", read("10/06/2018", {99, 99, 99, 97, 99, 99, 99, 99}),
         read("10/08/2018", {99, 99, 99, 97, 99, 99, 99, 99}), true},
        {"no month 62", read("14-02-2018", {100, 100, 96, 100, 100, 100, 100, 100}),
         read("14-62-2018", {100, 100, 97, 99, 100, 100, 100, 100}), false},
        {"no day 63", read("03/09/2017", {97, 99, 99, 95, 100, 99, 99, 100}),
         read("63/03/2017", {98, 99, 99, 99, 100, 99, 99, 100}), false},
        {"a digit lost", read("18-03-18", {100, 100, 100, 99, 100, 100}),
         read("8-09-18", {99, 99, 99, 99, 99}), false},
        {"a digit the page lost", read("22/2/2017", {98, 93, 94, 99, 99, 99, 99}),
         read("22/12/2017", {99, 90, 90, 99, 99, 99, 99, 99}), true},
        {"year first", read("2018/02/22", {99, 99, 99, 99, 99, 90, 99, 99}),
         read("2018/03/22", {99, 99, 99, 99, 99, 95, 99, 99}), true},
        {"confidences unknown", read("24-01-18"), read("24-01-16"), true},
        {"an amount", read("102.00", {90, 99, 99, 99, 99}), read("402.00", {80, 99, 99, 99, 99}),
         true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(outweighs(c.other, c.page), c.outweighs) << c.label;
}

// Another reading reads a figure otherwise where it reads the figure in its place with
// other digits, or a figure of its very shape one or two digits apart.
TEST(FigureReadings, ReadOtherwise)
{
    const QList<FigureRun> line{read("24-01-18"), read("559412")};
    const QList<FigureRun> placed = figuresOf(otherRuns(QStringLiteral("24-01-16 559412")));
    ASSERT_NE(readOtherwise(line, 0, placed), nullptr);
    EXPECT_EQ(readOtherwise(line, 0, placed)->digits, "240116");
    EXPECT_EQ(readOtherwise(line, 1, placed), nullptr);
    // Cut otherwise, the same shape elsewhere with one digit apart.
    const QList<FigureRun> noisy = figuresOf(otherRuns(QStringLiteral("O 24-01-16")));
    EXPECT_NE(readOtherwise(line, 0, noisy), nullptr);
    // A time is no figure: the date is still compared in its place.
    const QList<FigureRun> dateAndTime{read("22/2/2017")};
    const QList<FigureRun> again = figuresOf(otherRuns(QStringLiteral("Date : 22/12/2017 14:03")));
    ASSERT_EQ(again.size(), 1);
    EXPECT_NE(readOtherwise(dateAndTime, 0, again), nullptr);
    // Read alike somewhere: no disagreement.
    EXPECT_EQ(readOtherwise(line, 0, figuresOf(otherRuns(QStringLiteral("x 24-01-18 x")))),
              nullptr);
    // A decimal comma is a point.
    EXPECT_EQ(figureRunOf(QStringLiteral("12,50")).shape, "99.99");
}

} // namespace
