#pragma once

#include "FSWatcher.h"
#include "FileItem.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// The folder a start was asked to show, read before its window exists: building the
// window and reading a folder of many thousand files then overlap. Its watch is opened
// before the reading, so no change made meanwhile goes unnoticed. The first visit of that
// folder takes the reading; whatever is not taken once the first window runs is let go.
// GUI thread only.
class FolderPrefetch
{
public:
    struct Reading
    {
        FSWatcher::Watch watch; // invalid when the folder cannot be watched
        QList<FileItem> items;  // as FileLister::list gives them, hidden files left out
        int error = 0;
    };
    struct Taken
    {
        QFuture<Reading> reading;
        std::shared_ptr<std::atomic_bool> stop; // stops the reading; the visit's own flag now
    };

    // Starts reading `folder` on a worker thread, as a new window shows it (no hidden files).
    static void start(const QString &folder);
    // The reading of `folder`, once, if one was started and the caller lists as it did.
    static std::optional<Taken> take(const QString &folder, bool showHidden);
    // Stops and forgets a reading nobody took.
    static void drop();
};
