#pragma once

#include "Rx.h"

#include <QList>
#include <QString>

// The labels that say the number after them identifies something ("Receipt No", "Invoice #",
// "Terminal", "Ref", "Tel", "Account", 号码): such a number is neither money nor a date, on
// a page or in a file's name. One table for the amount, date and name readers; a label is
// added by adding a row.
namespace NumberLabels {

struct Row
{
    const char16_t *label; // a pattern fragment taking its own boundaries, matched ignoring case
    const char *example;   // a line the row labels a number on
};
const QList<Row> &rows();

// Any label, as one pattern, and its source.
const Rx::Pattern &label();
QString labelPattern();

// A label and the run it labels; the run is group 1.
const Rx::Pattern &labelledNumber();

// Whether a word of a file name labels the number glued to it ("INV-0042", "PO-117").
bool isLabel(const QString &word);

} // namespace NumberLabels
