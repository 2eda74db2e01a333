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

struct Clue
{
    const char *label;         // what the clue means, for people reading the table
    QString words;             // a pattern, matched ignoring case on the keyword text
    QList<ScenarioKind> kinds; // the kinds it speaks about
    Stance stance;
    int weight; // 2 for a clue that decides alone, 1 for one that needs another
};

const QList<Clue> &table();

enum class Verdict {
    agrees,  // nothing of weight speaks against the kind
    doubted, // evidence against it, outweighed: never sure, no move
    refuted, // the page is not this kind
};

// What the clues of `keys` (keywordText of the page) say about `kind`. Refuted when the
// clues against it weigh 2 or more and more than those for it; doubted when such clues
// are outweighed, or when clues that doubt it weigh 2 or more.
Verdict verdict(ScenarioKind kind, const QString &keys);

} // namespace KindClues
