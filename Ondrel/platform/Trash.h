#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The freedesktop trash: the home trash in $XDG_DATA_HOME/Trash and, on other mounted
// volumes, "$topdir/.Trash/$uid" or "$topdir/.Trash-$uid". Each trash folder holds the
// items in "files" and one "<name>.trashinfo" per item in "info". Every call touches the
// disk (emptying may take long): call off the GUI thread.
namespace Trash {

QString homeTrash();   // $XDG_DATA_HOME/Trash

// The top folders of the writable mounted volumes, where trash folders of their own may be.
QStringList volumeRoots();
QString filesFolder(); // homeTrash() + "/files": what the sidebar shows as the Trash

// Moves `path` to the trash of its volume (or the home trash), writing its .trashinfo.
// Returns the item's new path inside the trash's "files" folder; on failure nothing, with
// `error` set to a localised sentence when given.
std::optional<QString> moveToTrash(const QString &path, QString *error = nullptr);

// Moves a trashed item back to `originalPath`, never replacing anything there, then
// removes its .trashinfo. Returns 0 or an errno (EEXIST when the old name is taken again;
// the item then stays in the trash).
int restore(const QString &trashedPath, const QString &originalPath);

// The original path recorded in the item's .trashinfo, when it can be read.
std::optional<QString> originalPath(const QString &trashedPath);

// Where the item that lay at `originalPath` is in the trash: the item with `identity`
// (device, inode) when one has it, else the one most recently trashed from that path.
// None when no trash holds it.
std::optional<QString> trashedFrom(const QString &originalPath,
                                   const std::optional<std::pair<quint64, quint64>> &identity);

// Whether `path` lies inside a trash folder (the home trash, or a volume's ".Trash-$uid" or
// ".Trash/$uid"): an item of the trash, something inside a trashed folder, or an info file.
// Such items are never moved to the trash again. Compares paths only, no disk access.
bool isInsideTrash(const QString &path);
// Whether `path` is the "files" folder of a trash folder: what a user sees as a Trash.
// Compares paths only, no disk access.
bool isFilesFolder(const QString &path);

// Removes the .trashinfo of an item that lay directly in a trash's "files" folder, once the
// item has left it (moved out or deleted). Does nothing for any other path.
void forgetInfo(const QString &trashedPath);

// Writes a .trashinfo for an item that has just come (back) into a trash's "files" folder
// directly, recording `originalPath` and the current time. Does nothing for any other path,
// for an `originalPath` inside a trash, or when the item has a .trashinfo already. Returns
// the system error when the file cannot be written whole (nothing partial is left), else 0.
int writeInfo(const QString &trashedPath, const QString &originalPath);

// Deletes an item inside a trash for good, never following a symbolic link (a link is
// removed as a link), together with its .trashinfo. Only what really lies in the trash is
// deleted: the folders on the way are opened one by one without following links, so an
// item reached through a link in the trash gives ELOOP and nothing is deleted. Nothing on
// another file system is deleted either: a folder where one is mounted stays whole (EXDEV),
// its path in `mountPoint`. Returns 0 or an errno (EPERM for a path that is not inside a
// trash).
int removeForever(const QString &path, QString *mountPoint = nullptr);
// What removeForever(path) would refuse with, without deleting anything: 0 when it may go
// ahead, else the errno it would give (EPERM outside a trash, ELOOP through a link).
int removableForever(const QString &path);

// The trash folders that exist: the home trash first, then those of `volumeRoots` (by
// default every writable mounted volume). Folders that are symbolic links are left out.
QStringList trashFolders();
QStringList trashFolders(const QStringList &volumeRoots);

// The "files" folders of trashFolders() that are real folders (not symbolic links), in
// that order, each once however many paths reach it: where the items of the Trash lie.
QStringList filesFolders();
QStringList filesFolders(const QStringList &volumeRoots);

// The number of items in filesFolders().
int itemCount();
int itemCount(const QStringList &volumeRoots);

// The number of those items that emptying would delete: all but those where another file
// system is mounted (the item itself or something inside it).
int removableCount();
int removableCount(const QStringList &volumeRoots);

// Removes everything in the "files" and "info" folders of every trash folder, never
// following a symbolic link (a link in the trash is removed as a link) nor entering
// another file system: a folder where one is mounted stays with everything in it, its path
// added to `mountPoints`. An item that stays keeps its .trashinfo. Returns how many items
// could not be removed.
int empty();
int empty(const QStringList &volumeRoots, QStringList *mountPoints = nullptr);

} // namespace Trash
