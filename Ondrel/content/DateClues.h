#pragma once

#include "Rx.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a page tells about its dates, one row per clue: how it writes a numeric date whose
// day and month could change places, which runs of digits are numbers rather than dates,
// where a date stands, and which labels give a contract's or a payslip's date. A clue is
// added by adding a row; the date readers (DateRecognition.cpp) only read these tables.
namespace DateClues {

enum class Order { dayFirst, monthFirst };

// A clue of the class a document belongs to (its currency, tax, postcode, company form,
// script), never of one place: where it stands, the order such documents write, and why.
struct OrderClue
{
    QString pattern; // matched ignoring case unless the pattern says otherwise
    Order order;
    const char *why;
};
const QList<OrderClue> &orderClues();

// Labels of a date ("Date", "Datum", 日期): a misread date is mended on their lines.
const QStringList &dateLabels();
const Rx::Pattern &dateLabel();
// A time of day ("14:41", "8:01:33"): a line that holds one is a date-time line.
const Rx::Pattern &timeOfDay();

// Labels of the day a contract was made or signed, most telling first; anchors for the
// date readers (pattern fragments).
const QStringList &contractMadeLabels();
// Where a contract's signature block begins: the date after its last one is the day it was
// signed.
const Rx::Pattern &signatureBlock();
// Labels of the dates of a contract's term (its start, its end, how long it runs): a
// contract is dated by them only when it prints no date it was made or signed.
QString contractTermLabels();

// Labels of the period a payslip pays for, most telling first; anchors for the date
// readers. A payslip's month is its period's, not the month it was paid or issued.
const QStringList &payPeriodLabels();
// Labels of the day a payslip was paid: its date when it prints no period.
const QStringList &payDateLabels();

} // namespace DateClues
