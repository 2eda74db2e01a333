#pragma once

#include "FileJobs.h"
#include "UndoStep.h"

#include <QList>
#include <QString>

// What reversing a step did: the pairs reversed and those left as they were, each list in
// the step's own order, and the first failure's reason.
struct UndoOutcome
{
    QList<UndoStep::Pair> undone;
    QList<UndoStep::Pair> left;
    QString error; // the reason of the first pair that could not be reversed
    // Items no longer where the step left them (a trashed item emptied from the trash, a
    // copy or a moved item deleted since): nothing can reverse them, so they are not left
    // to try again.
    QList<UndoStep::Pair> gone;
    QStringList removedFolders; // created folders of the step that were empty again
    // The journal record the pairs that stayed belong to (empty: none), and why the undo
    // could not be journalled, when it could not (see UndoRecorder::undo).
    QString journalID;
    QString journalError;
    // Why the undo stopped before it could tell what it reversed (its work threw): every
    // pair counts as left, the step stays to try again.
    QString failure;
};

namespace UndoEngine {

// Reverses the step's pairs, newest first, never over an existing name: an item whose old
// name is taken, or that cannot be moved, stays as it is and is listed in `left`; an item
// no longer where the step left it is listed in `gone`. Stops before the next pair once
// the job is cancelled (the rest is left). Reads and writes the disk: run it
// as a file job, never on the GUI thread.
UndoOutcome reverse(const UndoStep &step, const FileJob &job);

// The status line after a reversal: what was undone, or how many items stayed and why.
QString outcomeText(const UndoStep &step, const UndoOutcome &outcome);

} // namespace UndoEngine
