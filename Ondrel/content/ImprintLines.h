#pragma once

#include <QList>
#include <QString>

// Lines a page prints about itself rather than about its business: a copyright notice, the
// publisher's imprint (managing directors, the registered office, the company register)
// and the style sheet that rendered it with its version. They name the maker of a template
// or a rendering, and date its release, so a name never takes its issuer, its title or its
// date from them. One row per kind of line (ImprintLines.cpp).
namespace ImprintLines {

enum class Reach {
    alone,        // the line is an imprint line by itself
    besideImprint // only within two lines of one that is (a style sheet's version line)
};

struct Row
{
    const char *label; // what the line is, for people reading the table
    QString words;     // a pattern, matched ignoring case on one line
    Reach reach;
    bool notProse;     // a sentence that matches is no imprint ("(c) the term ends in 2025")
};

const QList<Row> &table();

// The text with every imprint line left blank; the other lines, and the line breaks,
// stay where they were.
QString blanked(const QString &text);

} // namespace ImprintLines
