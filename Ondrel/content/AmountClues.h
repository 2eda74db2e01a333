#pragma once

#include "Rx.h"

#include <QString>
#include <QStringList>

// What the words on a receipt's or an invoice's line say about the figures on it. The
// clues are rows of one table in AmountClues.cpp, a label and what it means; a new clue is
// a new row there.
namespace AmountClues {

enum class Meaning {
    paid,        // the total after tax and the till's rounding: what was paid
    subtotal,    // an amount before tax
    tax,         // a tax: GST, SST, VAT
    taxLine,     // a line for the tax itself: opens with its word ("GST 6%", "Total VAT")
    taxIncluded, // says the tax is in the figure ("incl. VAT"), which makes it no tax line
    discount,    // a discount, a saving, a voucher
    owed,        // an amount still owed: outstanding, overdue, unpaid
    tendered,    // what the customer handed over: cash, card
    change,      // the change given back
    rounding,    // the till's rounding adjustment
    total,       // a label only a document's total carries ("Gesamtbetrag", "Zu zahlen"),
                 // beside the English and Chinese ones of ContentPatterns' totalLabelDue
    currency,    // a field naming the currency the document counts in ("Währung EUR")
    identifier,  // a number that is no money: a phone, an order, a reference (NumberLabels)
};

// Whether the text (a line, or a part of one) holds a clue of that meaning.
bool says(const QString &text, Meaning meaning);

// The clues of one meaning as one compiled pattern, for a search of where they stand.
const Rx::Pattern &pattern(Meaning meaning);

// The pattern all clues of one meaning make, for tests that compile every row.
QString patternOf(Meaning meaning);

// Each row of one meaning, as written, for tests that try every row. The rows of
// identifier are NumberLabels' labels.
QStringList rowsOf(Meaning meaning);

} // namespace AmountClues
