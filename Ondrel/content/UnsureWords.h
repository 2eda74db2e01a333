#pragma once

#include <QString>
#include <QStringList>

// Naming's guard against recognition misreads: a name never carries a word that text
// recognition read with little confidence (TextRecognition::unsureConfidence).
namespace UnsureWords {

// The name base ("_"-joined name parts) without the parts that hold an unsure word.
// `markedLines` are the recognised lines that hold unsure words, each between
// TextRecognition::unsureOpen and unsureClose (Extraction::unsure). A word of the base that
// stands on such a line where an unsure word stands is unsure; so are the base's words
// around it that stand next to it on that line (the rest of a shop's name), and all of
// them are left out. A word the name took from elsewhere (a kind word, another line) stays,
// and so do the `confirmed` parts (a figure the page confirms elsewhere).
QString withoutUnsure(const QString &base, const QStringList &markedLines,
                      const QStringList &confirmed = {});

// The recognised text with every unsure word of `markedLines` blanked out (each character a
// space; line breaks and positions stay): what the page says surely.
QString sureText(const QString &text, const QStringList &markedLines);

} // namespace UnsureWords
