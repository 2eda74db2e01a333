/*
 * Works out what an interrupted step really did, by comparing the (device, inode) identities its
 * intent recorded with what lstat finds on disk now. carriedOut() goes through the moves newest
 * first, so a move can be credited through a later move that took its item on, and then lists the
 * made moves oldest first. Moves across file systems, where the inode changes, are judged by
 * whether the source is gone and the target is there. removePartials() deletes only leftover
 * hidden ".part-" copies.
 */
#include "LeftChanges.h"

#include "FileSystem.h"
#include "Trash.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Uses lstat, so a link is identified as itself. `present` tells the caller whether anything is at
// the path without them needing to unpack the optional.
std::optional<std::pair<quint64, quint64>> identityOf(const QString &path, bool *present = nullptr)
{
    struct stat info;
    const bool found = ::lstat(QFile::encodeName(path).constData(), &info) == 0;
    if (present)
        *present = found;
    if (!found)
        return std::nullopt;
    return std::pair<quint64, quint64>(info.st_dev, info.st_ino);
}

// The device of the folder `path` would be made in.
std::optional<quint64> deviceOfFolder(const QString &path)
{
    struct stat info;
    // Stats the parent folder, because the target itself may not exist yet. stat follows links, so
    // the device is that of the folder's real location.
    if (::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &info) != 0)
        return std::nullopt;
    return quint64(info.st_dev);
}

} // namespace

namespace LeftChanges {

Found carriedOut(const ChangeIntent::Left &left)
{
    Found found;
    const QList<ChangeIntent::Move> &moves = left.moves;
    // Newest first, so a move whose item a later move took on knows that it was made.
    QList<bool> made(moves.size(), false);
    QList<QString> targets(moves.size());
    // Going backwards means every later move j > i is settled before move i reads made[j].
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        const ChangeIntent::Move &move = moves.at(i);
        QString target = move.to;
        // An empty `to` is a move to the trash. It counts only when the source is gone and
        // Trash::trashedFrom finds the trashed item by its recorded identity; that trash path
        // becomes the target.
        if (target.isEmpty()) {
            bool sourceThere = false;
            identityOf(move.from, &sourceThere);
            if (!sourceThere)
                target = Trash::trashedFrom(move.from, move.identity).value_or(QString());
            made[i] = !target.isEmpty();
        } else {
            bool targetThere = false;
            bool sourceThere = false;
            const auto atTarget = identityOf(target, &targetThere);
            identityOf(move.from, &sourceThere);
            const auto targetDevice = deviceOfFolder(target);
            // Across volumes the inode at the target is new, so identity alone cannot prove the
            // move.
            const bool acrossVolumes = move.identity && targetDevice && *targetDevice != move.identity->first;
            // The same device and inode at the target means a rename within one file system took
            // place.
            if (move.identity && atTarget == move.identity)
                made[i] = true;
            else if ((acrossVolumes || !move.identity) && targetThere && !sourceThere)
                made[i] = true;
            else if (acrossVolumes && targetThere && sourceThere)
                found.copied.prepend({move.from, target});
            // Example: moves a→b then b→c. Nothing is left at b, but move b→c was made and starts
            // at b, so a→b counts as made too.
            for (qsizetype j = i + 1; !made[i] && j < moves.size(); ++j)
                made[i] = made[j] && moves.at(j).from == target;
        }
        targets[i] = target;
    }
    // The list is rebuilt in the intent's order, oldest first, with the target found for each made
    // move.
    for (qsizetype i = 0; i < moves.size(); ++i)
        if (made[i])
            found.moved << Pair(moves.at(i).from, targets.at(i));
    return found;
}

int removePartials(const ChangeIntent::Left &left)
{
    int removed = 0;
    for (const QString &partial : left.partials) {
        // Only the hidden partial copies this application names: never anything else.
        const QString name = QFileInfo(partial).fileName();
        // A name that does not start with "." or lacks ".part-" is left alone whatever the intent
        // lists.
        if (!name.startsWith(u'.') || !name.contains(QStringLiteral(".part-")))
            continue;
        bool there = false;
        identityOf(partial, &there);
        // removeTree returns 0 on success. Only partials still present and removed are counted.
        if (there && FileSystem::removeTree(partial) == 0)
            ++removed;
    }
    return removed;
}

} // namespace LeftChanges
