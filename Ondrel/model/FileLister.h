#pragma once

#include "FileItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// Turns one folder into FileItem records and describes a volume's free space. Stateless
// apart from a process-wide cache of kind texts; safe on any thread. Callers run it off
// the GUI thread: it reads the disk.
namespace FileLister {

// The folder's entries (one level), in directory order. Hidden entries (a name that starts
// with a dot) are left out unless `showHidden`. A folder that cannot be read lists as
// empty, and `error`, when given, receives why (an errno; 0 once the folder was read); an
// entry whose facts cannot be read is listed with fallbacks. A large folder's entries are
// read on a few threads of the listing's own, which it joins before returning. Once `stop`
// is set the listing ends early, with no items, and `error` receives ECANCELED.
//
// The Trash (Trash::filesFolder()) lists the entries of every folder foldersShown() gives,
// each under its own path, hidden ones too whatever `showHidden` says; `error` tells of
// the Trash's own folder alone, as a volume's trash that cannot be read holds nothing
// Trash::itemCount() counts either.
QList<FileItem> list(const QString &folder, bool showHidden, int *error = nullptr,
                     const std::atomic_bool *stop = nullptr);

// The folders whose entries list(folder) gives: `folder` itself and, for the Trash, the
// other "files" folders of Trash::filesFolders() (the trashes of the mounted volumes).
// Reads the mount table for the Trash only.
QStringList foldersShown(const QString &folder);

// Whether `folder` (an identity path) is the Trash as the sidebar opens it, whose listing
// gathers the items of every trash folder. Compares paths only.
bool isTrash(const QString &folder);

// Whether a listing of `shown` holds the entries of `folder`: the same folder, or any
// trash's "files" folder when `shown` is the Trash. Compares paths only.
bool showsEntriesOf(const QString &shown, const QString &folder);

// The kind column's text in the interface language: "文件夹" for a folder, the MIME
// type's description for a known extension, "XYZ 文件" for an unknown extension xyz,
// "文件" for a name without extension.
QString kindOf(const QString &path, bool isDir);

// The kind column's text of a symbolic link whose target is missing.
QString brokenLinkKind();

// The kind of a listed item in the language shown now, whichever the listing was read in.
QString kindShown(const FileItem &item);

// "<size> 可用" for the volume that holds `path`, or "" when that cannot be read.
QString freeSpace(const QString &path);
// The bytes free on the volume of `path`, or nothing when it cannot be asked.
std::optional<qint64> freeBytes(const QString &path);
// "12.3 GB 可用" in the interface language now shown.
QString freeSpaceText(qint64 bytes);

} // namespace FileLister
