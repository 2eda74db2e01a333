#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// The system's thumbnailer programs, as desktops declare them in `.thumbnailer` files
// under thumbnailers/ of $XDG_DATA_HOME and each $XDG_DATA_DIRS folder (ffmpegthumbnailer
// for videos, for example). A program runs directly, never through a shell, with the
// file's name as one argument of its own, writing into a private temporary folder, at most
// maxOutputBytes; it is killed with everything it started (what left its session too)
// after the time limit, when it writes more or when the caller cancels. Only a few run at once in the
// whole process. Safe to call from several threads at once. The private folder's name
// carries the process's id and start time, so that a later start can tell the folders of
// an instance that is gone.
namespace SystemThumbnailers {

struct Entry
{
    QString file;          // the .thumbnailer file
    QString program;       // TryExec resolved, else the program of Exec, as an absolute path
    QStringList arguments; // Exec split into arguments, field codes not yet replaced
    QStringList mimeTypes;
};

constexpr int maxRunning = 3;
constexpr std::chrono::milliseconds timeLimit{10000};
constexpr qint64 maxOutputBytes = qint64(64) << 20;

// The usable entries of the folders the environment names now (first folder first, a
// file name taken from the first folder that has it); entries whose program is missing
// are left out.
QList<Entry> entries();
// The entry for a MIME type (or one of its aliases or ancestors), if any.
std::optional<Entry> forMimeType(const QString &mimeType);

// Exec split as the desktop entry format quotes it, with %i (path), %u (URI), %o (output
// file), %s (size in pixels) and %% replaced inside each argument.
QStringList commandLine(const QStringList &arguments, const QString &path, const QString &output,
                        int pixels);

// The picture the entry's program makes of the file, fitted to `pixels`; null when the
// program fails, writes no picture, runs out of time or is cancelled.
QImage run(const Entry &entry, const QString &path, int pixels, const std::function<bool()> &cancelled = {},
           std::chrono::milliseconds limit = timeLimit);
// The picture of the file by the thumbnailer for its MIME type; null when there is none.
QImage thumbnail(const QString &path, int pixels, const std::function<bool()> &cancelled = {});

// Ends every run in progress as its time limit does (its process group and what left it
// are killed, its folder removed); runs asked for afterwards fail at once. For quitting.
void endAll();

// Removes the private folders (in the temporary folder) that this user's instances which
// are no longer running left behind; the folders of a running instance, another user's
// and any whose owner cannot be told are kept. Reads the file system: not for the GUI thread.
void removeFoldersOfEndedInstances();

} // namespace SystemThumbnailers
