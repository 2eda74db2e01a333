#pragma once

#include "Plan.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUuid>

// How a step's pairs are reversed.
enum class Reversal {
    MoveBack,         // each `to` moves back to its `from` (renames, moves, filing, drops)
    RestoreFromTrash, // each trashed `to` goes back to its `from`
    TrashCopies,      // each copy `to` goes to the trash; its `from` was never touched
};

// One entry of a window's undo stack: a name for the Undo command, the pairs the operation
// did (from, to) in the order it did them, and how they are reversed. A plain value: the
// one undo engine (UndoEngine.h) runs every kind of step.
struct UndoStep
{
    using Pair = QPair<QString, QString>;

    QUuid id = QUuid::createUuid();
    QString name; // a text key: shown as L(name), in the language of the moment
    Reversal reversal = Reversal::MoveBack;
    QList<Pair> pairs;
    OpKind kind = OpKind::Move;
    // The journal record of the step, when one was written (files in an authorised
    // workspace): its undo is journalled under the same id.
    QString journalID;
    // Folders the operation itself created for its items, outermost first: undoing removes
    // those that are empty again, newest first, and no other.
    QStringList createdFolders;
    // Trashed items (their `to`) that emptying the Trash could not delete whole: what comes
    // back may lack what was deleted, and the undo says so.
    QStringList partlyDeleted;
};
