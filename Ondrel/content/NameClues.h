#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What parts of a file name mean, one row per clue, for reading what a current name says
// (NameReading): the starts that cameras, phones, messengers, scanners and screenshot tools
// give their files, and the periods people write ("Q3 2023", "FY2024", "2023-24", a year).
// A newcomer adds a clue by adding a row in NameClues.cpp.
namespace NameClues {

// The start of a name that a device or a tool wrote. The date after it is a capture time
// and the numbers after it are counters; none of them is a person's.
struct Maker
{
    const char *label;
    QRegularExpression start; // anchored at the name's start; may match an empty start
};
const QList<Maker> &makers();

// The label of the maker whose start the stem has, and that start's length; no label when
// a person named the file.
struct MadeBy
{
    QString label;
    qsizetype length = 0;
};
MadeBy madeBy(const QString &stem);

// A token a maker numbers or stamps its files with: digits, or a few letters and digits
// ("DSC01234", "WA0001", "E2201", "0003", "03-05-2024").
bool isCounter(const QString &token);

// A period a person wrote into a name: a quarter, a half, a fiscal, tax or school year, a
// year alone. `pattern` takes the period whole; `check`, when set, says whether what was
// taken is one (a tax year's second year follows its first).
struct Period
{
    const char *label;
    QRegularExpression pattern;
    bool (*check)(const QRegularExpressionMatch &) = nullptr;
};
const QList<Period> &periods();

// The periods of a text as it writes them, leftmost first, each with where it stands.
struct PeriodHit
{
    QString text;
    qsizetype start = 0;
};
QList<PeriodHit> periodsIn(const QString &text);

} // namespace NameClues
