/*
 * Holds at most one folder reading started ahead of a window, kept in a function-local static
 * slot. start drops any earlier reading, then runs a task on the folder's worker pool that opens
 * the watch and lists the folder under a shared stop flag. take hands the future and the flag over
 * once, to a caller asking for the same folder without hidden files. drop sets the flag and
 * forgets a reading nobody took.
 */
#include "FolderPrefetch.h"

#include "FileLister.h"
#include "WorkerPools.h"

#include <QtConcurrent>

namespace {

struct Pending
{
    QString folder;
    FolderPrefetch::Taken taken;
};

std::optional<Pending> &pending()
{
    static std::optional<Pending> value;
    return value;
}

} // namespace

void FolderPrefetch::start(const QString &folder)
{
    drop();
    const QString target = FileItem::identityPath(folder);
    if (target.isEmpty())
        return;
    auto stop = std::make_shared<std::atomic_bool>(false);
    QFuture<Reading> reading = QtConcurrent::run(&WorkerPools::forPath(target), [target, stop] {
        Reading result;
        result.watch = FSWatcher::openWatch(FileLister::foldersShown(target));
        result.items = FileLister::list(target, false, &result.error, stop.get());
        return result;
    });
    pending() = Pending{target, Taken{std::move(reading), std::move(stop)}};
}

std::optional<FolderPrefetch::Taken> FolderPrefetch::take(const QString &folder, bool showHidden)
{
    std::optional<Pending> &slot = pending();
    if (!slot || showHidden || slot->folder != FileItem::identityPath(folder))
        return std::nullopt;
    Taken taken = std::move(slot->taken);
    slot.reset();
    return taken;
}

void FolderPrefetch::drop()
{
    if (std::optional<Pending> &slot = pending()) {
        slot->taken.stop->store(true);
        slot.reset();
    }
}
