#pragma once

#include "Rx.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a page tells about its dates, one row per clue: how it writes a numeric date whose
// day and month could change places, which runs of digits are numbers rather than dates,
// where a date stands, which labels give each kind's own date, and what marks a date a
// sentence only mentions. A clue is added by adding a row; the date readers
// (DateRecognition.cpp) only read these tables.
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

// Labels of the day an invoice or a bill was issued, most telling first.
const QStringList &issueDateLabels();
// Labels of the date a page of any kind gives itself: its issue date, "Date:", "Datum:",
// 日期. A date after one beats a date without a label. Labels of an event's day or time
// (时间, "Departure") are not among them.
const QStringList &pageDateLabels();
// Labels of the day something was booked: never the date of the page that says so.
const QStringList &bookingDateLabels();
// Labels of the day of travel a ticket or an itinerary gives, most telling first.
const QStringList &travelDateLabels();
// What follows a day of travel on a ticket that prints no label before it ("09:00开").
const QStringList &departureMarks();
// Labels of the day a ticket was bought or issued: never its date.
const QStringList &ticketIssueLabels();
// Labels of a hotel stay's first day ("Check-in", 入住).
const QStringList &stayDateLabels();

// Labels of a paper's own dates: its publication, its acceptance, and the rest of its
// history (received, revised). A paper is dated by these or not at all.
const QStringList &paperPublishedLabels();
const QStringList &paperAcceptedLabels();
const QStringList &paperHistoryLabels();

// What marks a date a sentence mentions rather than the date of the page it stands on:
// a document it refers to ("your bill dated", "Ihre Rechnung vom"), the start or end of a
// term ("with effect from", "ends on", "Mietbeginn"), a deadline ("due by"), an example
// ("e.g."). Each row is a fragment that stands shortly before such a date on its line.
const QStringList &mentionMarks();
// Phrases by which a sentence states the document's own act and its day: "Signed by both
// parties on", "This Agreement is made on", "unterzeichnet am", 签署于. Each row is a
// fragment that stands shortly before such a date on its line; a date after one is the
// document's own, though a sentence holds it.
const QStringList &ownActPhrases();
// What introduces an example ("e.g.", "for instance", 例如): a date after it on its line is
// one the page quotes.
const QStringList &exampleMarks();
// The words a sentence broken before its date ends its line with ("… will terminate on",
// "… with effect from", "… Ihrer Rechnung vom"): the date on the next line is the
// sentence's.
const QStringList &runOnWords();

// A place-and-date line ("Bochum, den 15.07.2024", "London, 3 June 2025", "北京，2024年7月15日"):
// a place, its comma, and the word some languages put before the day. The date on such a
// line is the day the page was written or signed.
const QStringList &placeNames();
const QStringList &wordsBeforeTheDay();

// Labels of the day a contract was made or signed, most telling first; anchors for the
// date readers (pattern fragments).
const QStringList &contractMadeLabels();
// The marks of a contract's signature block: the date after the last one is the day it
// was signed.
const QStringList &signatureMarks();
const Rx::Pattern &signatureBlock();
// Labels of the dates of a contract's term (its start, its end, how long it runs): never
// the day a contract was made or signed.
QString contractTermLabels();

// Labels of the period a payslip pays for, most telling first; anchors for the date
// readers. A payslip's month is its period's, not the month it was paid or issued.
const QStringList &payPeriodLabels();
// Labels of the day a payslip was paid: its date when it prints no period.
const QStringList &payDateLabels();

} // namespace DateClues
