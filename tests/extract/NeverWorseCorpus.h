#pragma once

#include "Extractor.h"
#include "Proposal.h"
#include "ScenarioMatch.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Documents as they arrive in a Downloads folder, named the ways people, scanners, phones
// and desktops name them (copies whose birth time is newer than their modification time,
// dates in every usual form, screenshots of four systems, papers whose author the rules
// cannot read, encrypted PDFs), and the "never worse" judgement of a rules-only proposal
// against the name it replaces. Shared by the corpus test and the naming benchmark.
namespace NeverWorse {

// What a proposed name lost against the current one: its date (dropped, or replaced by one
// of a year the document's text never mentions), an identifier, its app, a word it says
// (a person, a party, an author, a topic, a title word) that the proposal does not say,
// or everything but a generic base. Empty when it lost nothing (a kept name loses nothing).
QStringList losses(const QString &oldName, const QString &newName, const QString &newBase,
                   const QString &text);
// The same for a detector's match, rendered through the naming template.
QStringList losses(const QString &oldName, const ScenarioMatch &match, const QString &text);

struct Document
{
    const char *label;
    QString file;                               // the current name
    std::function<QByteArray()> content;        // the file's bytes
    QDateTime modified;                         // set after writing, when valid
    ScenarioKind kind = ScenarioKind::unknown;  // what the rules must recognise
    QString date;                               // the proposed name's date; "" none
    QStringList parts;                          // the proposed name holds each
    QString keptReason;                         // not empty: the name is kept for this reason
};

QList<Document> corpus();

// Writes the document into the folder, with its times; its path.
QString write(const Document &document, const QString &folder);

struct Outcome
{
    Extraction read;
    ScenarioMatch match;
    Proposal proposal;
    double milliseconds = 0; // reading, detecting and proposing
};

// The rules-only proposal for a file: read, detected with no language model, proposed
// through the naming decision (a file of no known kind keeps its name).
Outcome propose(const QString &path);

// PNG bytes with a tEXt chunk added after the header chunk, as screenshot tools write their
// "Creation Time".
QByteArray withPngText(const QByteArray &png, const QByteArray &key, const QByteArray &value);

// The date a proposed name carries ("" none).
QString dateOf(const QString &name);

} // namespace NeverWorse
