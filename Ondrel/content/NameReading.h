#pragma once

#include <QString>
#include <QStringList>

// What a file's current name already says: the date and time it carries, its identifiers,
// the app it came from and its other informative words. A proposal built by the rules is
// compared with it so that it never knows less than the name it replaces.
namespace NameReading {

struct Reading
{
    QString date;            // "yyyy-MM-dd", or "yyyy-MM" for a month ("statement_Sep2022")
    QString time;            // "HH-mm-ss" of a capture time after the date, else empty
    QStringList identifiers; // runs of at least 5 characters holding a digit ("INV-20417"), labelled numbers ("INV-0042"),
                             // short runs of letters and digits ("3B", "A12")
    QString app;             // an app's package ("com.example.app"), else empty
    QStringList periods;     // periods as written: "Q3 2023", "FY2024", "2023-24", "2023"
    QString madeBy;          // the maker of a name a device or a tool gave ("camera"), else empty
    QStringList words;       // the name's own words, without dates, times and generic words
    QStringList kept;        // the name's parts as they stand, dates, times and generic words left out
    QStringList kinds;       // the words naming a document's kind, as written ("Ticket", "发票")

    // The name says something of its own: words, an identifier, a period or an app.
    bool informative() const
    {
        return !words.isEmpty() || !identifiers.isEmpty() || !periods.isEmpty() || !app.isEmpty();
    }
    // A person wrote the name's date: it is no camera's, scanner's or screenshot tool's
    // capture time.
    bool personDated() const { return !date.isEmpty() && madeBy.isEmpty(); }
};

// Reads a file name (with or without its extension). In a name a device or a tool gave
// (NameClues::makers) the date and time are a capture time, and its counters and stamps
// are neither identifiers nor periods. A name an application gives by default
// ("Dokument1", "新建 Microsoft Word 文档") has no words, identifiers or kinds.
Reading read(const QString &fileName);

// True when `name` still holds the identifier: compared without separators and case, a
// version suffix ("v2" of an arXiv id) aside.
bool holdsIdentifier(const QString &name, const QString &identifier);

// Words that name a kind of document or say nothing ("scan", "invoice", "截图", "发票"):
// a name made of them alone is generic.
bool isGenericWord(const QString &word);

} // namespace NameReading
