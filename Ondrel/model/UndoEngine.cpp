#include "UndoEngine.h"

#include "CoreError.h"
#include "FileSystem.h"
#include "Localization.h"
#include "OwnChanges.h"
#include "Trash.h"

#include <QFileInfo>

#include <cerrno>

namespace {

// Reverses one pair; returns an empty string or the reason it stayed.
QString reversePair(Reversal reversal, const UndoStep::Pair &pair, const FileJob &job)
{
    const QString &from = pair.first;
    const QString &to = pair.second;
    switch (reversal) {
    case Reversal::MoveBack: {
        OwnChanges::note(to);
        OwnChanges::note(from);
        const int error = FileSystem::moveNoReplace(to, from, job.cancelCheck());
        if (error)
            return systemReason(error);
        // Back in the trash (a move out of it undone): trashed again from where it was.
        // Without its record the item would lie unseen in the Trash, so it stays out.
        if (const int noRecord = Trash::writeInfo(from, to)) {
            // A move back within one volume: a rename. Should even that fail, the item is
            // in the Trash without its record, and the reason says where.
            if (const int stuck = FileSystem::moveNoReplace(from, to))
                return L("“%@”回到了废纸篓，但记录无法写入（%@），也未能再移出（%@）：它在“%@”，没有记录",
                         QFileInfo(to).fileName(), systemReason(noRecord), systemReason(stuck), from);
            return systemReason(noRecord);
        }
        return {};
    }
    case Reversal::RestoreFromTrash: {
        const int error = Trash::restore(to, from);
        return error ? systemReason(error) : QString();
    }
    case Reversal::TrashCopies: {
        QString error;
        if (Trash::moveToTrash(to, &error))
            return {};
        return error.isEmpty() ? systemReason(EIO) : error;
    }
    }
    return systemReason(EINVAL);
}

// What the status says of items that were no longer there to reverse.
QString goneText(Reversal reversal, qint64 gone)
{
    switch (reversal) {
    case Reversal::RestoreFromTrash:
        return L("%lld 项已不在废纸篓，无法放回", Count(gone));
    case Reversal::TrashCopies:
        return L("%lld 个副本已不存在，已从撤销中移除", Count(gone));
    case Reversal::MoveBack:
        break;
    }
    return L("%lld 项已不在原处，已从撤销中移除", Count(gone));
}

// What the status says of the step's own outcome.
QString stepText(const UndoStep &step, const UndoOutcome &outcome)
{
    if (!outcome.failure.isEmpty())
        return L("未能撤销“%@”：%@", L(step.name), outcome.failure);
    if (outcome.left.isEmpty() && outcome.gone.isEmpty())
        return L("已撤销：%@", L(step.name));
    if (outcome.left.isEmpty()) {
        const QString gone = goneText(step.reversal, outcome.gone.size());
        return outcome.undone.isEmpty() ? gone : L("%@。%@", L("已撤销：%@", L(step.name)), gone);
    }
    const qint64 left = outcome.left.size();
    switch (step.reversal) {
    case Reversal::RestoreFromTrash:
        return L("%lld 项未能放回，仍在废纸篓：%@", Count(left), outcome.error);
    case Reversal::TrashCopies:
        return L("%lld 个副本未能移到废纸篓：%@", Count(left), outcome.error);
    case Reversal::MoveBack:
        break;
    }
    return L("%lld 项无法移回原处：%@", Count(left), outcome.error);
}

} // namespace

namespace UndoEngine {

UndoOutcome reverse(const UndoStep &step, const FileJob &job)
{
    UndoOutcome outcome;
    // Newest first: a later pair may have taken a name an earlier one must get back.
    for (qsizetype i = step.pairs.size() - 1; i >= 0; --i) {
        const UndoStep::Pair &pair = step.pairs.at(i);
        if (job.isCancelled()) {
            outcome.left.prepend(pair);
            continue;
        }
        // Gone from where the step left it (deleted for good, emptied from the Trash, moved
        // away): no retry can reverse it. Only a failure that may pass (its old name taken,
        // a folder not writable) is left to try again.
        if (!FileSystem::exists(pair.second)) {
            outcome.gone.prepend(pair);
            continue;
        }
        const QString error = reversePair(step.reversal, pair, job);
        if (error.isEmpty()) {
            outcome.undone.prepend(pair);
        } else {
            outcome.left.prepend(pair);
            outcome.error = error; // the newest-first walk ends on the oldest failure
        }
    }
    // The folders the step made for its items go once they are empty again, innermost
    // first; a folder that holds anything (an item that stayed, a file added since) stays.
    for (qsizetype i = step.createdFolders.size() - 1; i >= 0 && !job.isCancelled(); --i) {
        const QString &folder = step.createdFolders.at(i);
        OwnChanges::note(folder);
        if (FileSystem::removeEmptyFolder(folder) == 0)
            outcome.removedFolders.append(folder);
    }
    return outcome;
}

QString outcomeText(const UndoStep &step, const UndoOutcome &outcome)
{
    const QString text = stepText(step, outcome);
    qint64 partly = 0;
    for (const UndoStep::Pair &pair : outcome.undone)
        partly += step.partlyDeleted.contains(pair.second) ? 1 : 0;
    if (partly == 0)
        return text;
    return L("%@。%@", text, L("%lld 项在清空废纸篓时未能全部删除，放回的可能不完整", Count(partly)));
}

} // namespace UndoEngine
