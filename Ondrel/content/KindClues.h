#pragma once

#include "ScenarioMatch.h"

#include <QList>
#include <QString>

// Clues that argue for or against a document kind, one row per clue (KindClues.cpp). The
// words that make a kind (ContentPatterns' word lists) are also printed by documents of
// other kinds: a till receipt's loyalty block says "Opening Balance", an electricity bill
// "Account Summary", a reminder "payment", a thesis "Invoice Number". A kind is taken only
// when the page's main evidence does not speak against it.
namespace KindClues {

enum class Stance {
    confirms, // the page is this kind
    refutes,  // the page is not this kind, whatever its words say
    doubts,   // the page may be this kind, but not surely
};

// Where a clue is looked for.
enum class Where {
    page,    // anywhere in the page's keyword text
    heading, // on the page's own heading line: what the page says it is
};

struct Clue
{
    const char *label;         // what the clue means, for people reading the table
    QString words;             // a pattern, matched ignoring case on the keyword text
    QList<ScenarioKind> kinds; // the kinds it speaks about
    Stance stance;
    int weight; // 2 for a clue that decides alone, 1 for one that needs another
    Where where = Where::page;
};

const QList<Clue> &table();

// Whether a heading clue stands on `line` (the keyword text of one line): the line names
// what a document is ("QUOTATION", "Credit Note CN-0042", "报价单", "INVOICE").
bool isKindHeading(const QString &line);

// Whether the heading clues on `heading` (keyword text of the page's heading line) refute
// `kind`: a page headed "Quotation" is no invoice, whatever totals it prints.
bool headingRefutes(ScenarioKind kind, const QString &heading);

// What the clues of a page weigh for, against and in doubt of a kind.
struct Weights
{
    int confirms = 0;
    int refutes = 0;
    int doubts = 0;
};
Weights weigh(ScenarioKind kind, const QString &keys, const QString &heading = QString());

enum class Verdict {
    agrees,  // nothing of weight speaks against the kind
    doubted, // evidence against it, outweighed: never sure, no move
    refuted, // the page is not this kind
};

// What the clues of `keys` (keywordText of the page) and of `heading` (keywordText of its
// heading line, see isKindHeading) say about `kind`. Refuted when the clues against it
// weigh 2 or more and more than those for it; doubted when such clues are outweighed, or
// when clues that doubt it weigh 2 or more.
Verdict verdict(ScenarioKind kind, const QString &keys, const QString &heading = QString());

} // namespace KindClues
