#pragma once

#include "Rx.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What parts of a file name mean, one row per clue, for reading what a current name says
// (NameReading): the starts that cameras, phones, messengers, scanners and screenshot tools
// give their files, and the periods people write ("Q3 2023", "FY2024", "2023-24", a year).
// And the labels that say in which role a page names a party (the issuer, the addressee, a
// director), for reading who issued a document (Parties).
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

// The role a label (or a mark after a name) gives the name it stands beside.
enum class Role {
    sender,    // labels the issuer: "From", "Seller", "Verkäufer"
    addressee, // labels the addressee: "Bill To", "Customer", "Kunde", "Rechnungsempfänger"
    honorific, // follows the addressee's name: 御中, 様, 殿
    director,  // labels a person who runs the issuer: "Geschäftsführer", "Managing Director"
    person,    // opens the name of a private person: 个人, "Privatperson"
};

struct PartyClue
{
    Role role;
    const char16_t *label; // a pattern fragment, matched ignoring case
    const char *example;   // a line the row finds
};
const QList<PartyClue> &partyClues();

// The rows of one role as written, in the table's order.
QStringList partyLabels(Role role);
// The rows of one role as one alternation, and compiled (ignoring case).
QString partyPatternOf(Role role);
const Rx::Pattern &partyPattern(Role role);

} // namespace NameClues
