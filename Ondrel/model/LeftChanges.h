#pragma once

#include "ChangeIntent.h"
#include "UndoLog.h"

#include <QList>

// What a step that never finished did on disk, read from the intent it left (see
// ChangeIntent): which of its moves were carried out, checked against the disk now.
namespace LeftChanges {

using Pair = UndoLog::Pair; // (from, to)

struct Found
{
    QList<Pair> moved;  // carried out, oldest first; a move to the trash names the item there
    QList<Pair> copied; // a move across file systems that got as far as the copy: both exist
};

// A move counts as carried out when the item it moved is at its target: the same device
// and inode, or, where the target lies on another file system, the source gone and the
// target there. A move of an item that a later move of the step took on counts as well.
Found carriedOut(const ChangeIntent::Left &left);

// Removes the partial copies the step began that are still there; returns how many.
int removePartials(const ChangeIntent::Left &left);

} // namespace LeftChanges
