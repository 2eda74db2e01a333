#include "Trash.h"

#include "ChangeIntent.h"
#include "FileSystem.h"
#include "Localization.h"
#include "OwnChanges.h"
#include "UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens `name` below `dirFd` as a folder, refusing a symbolic link.
int openFolderAt(int dirFd, const char *name)
{
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The trash folders of the volume at `root`: "$topdir/.Trash/$uid" and "$topdir/.Trash-$uid",
// each only when it is a real folder owned by us; for the shared ".Trash" the parent must
// be a real folder with the sticky bit. Items may lie in both.
QStringList volumeTrashes(const QString &root)
{
    QStringList found;
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray top = QFile::encodeName(root == u"/" ? QString() : root);
    struct stat info;
    const QByteArray shared = top + "/.Trash";
    if (::lstat(shared.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX)) {
        const QByteArray mine = shared + '/' + uid;
        if (::lstat(mine.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_uid == ::getuid())
            found << QFile::decodeName(mine);
    }
    const QByteArray own = top + "/.Trash-" + uid;
    if (::lstat(own.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::getuid())
        found << QFile::decodeName(own);
    return found;
}

// Removes every entry of the folder `name` below `trashFd` but those named in `keep`;
// returns the number of entries that could not be removed, whose names go to `stayed`. A
// missing folder holds nothing. What lies on another file system is left; the paths of its
// mount points, below `trashPath`, go to `mountPoints`.
int emptyFolder(int trashFd, const char *name, const QString &trashPath,
                QStringList *mountPoints, const QSet<QByteArray> &keep = {},
                QSet<QByteArray> *stayed = nullptr)
{
    const int fd = openFolderAt(trashFd, name);
    if (fd < 0)
        return errno == ENOENT ? 0 : 1;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 1;
    }
    QList<QByteArray> names;
    while (dirent *entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..") &&
            !keep.contains(QByteArray(entry->d_name)))
            names << QByteArray(entry->d_name);
    int failed = 0;
    for (const QByteArray &entry : names) {
        QString mountPoint;
        if (FileSystem::removeTreeAt(::dirfd(dir), entry, &mountPoint) != 0) {
            ++failed;
            if (stayed)
                stayed->insert(entry);
        }
        if (!mountPoint.isEmpty() && mountPoints)
            *mountPoints << trashPath + u'/' + QFile::decodeName(name) + u'/' + mountPoint;
    }
    ::closedir(dir);
    return failed;
}

// The mount points this process sees, as /proc/self/mountinfo names them (octal escapes
// undone).
QStringList visibleMountPoints()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList points;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray &escaped = fields.at(4);
        QByteArray point;
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            if (escaped.at(i) == '\\' && i + 3 < escaped.size()) {
                bool ok = false;
                const int code = escaped.mid(i + 1, 3).toInt(&ok, 8);
                if (ok) {
                    point += char(code);
                    i += 3;
                    continue;
                }
            }
            point += escaped.at(i);
        }
        points << QFile::decodeName(point);
    }
    return points;
}

// The names in `folder`, without "." and "..".
QList<QByteArray> entriesOf(const QString &folder)
{
    QList<QByteArray> names;
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (dirent *entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
            names << QByteArray(entry->d_name);
    ::closedir(dir);
    return names;
}

int countEntries(const QString &folder)
{
    return int(entriesOf(folder).size());
}

QByteArray uidName()
{
    return QByteArray::number(::getuid());
}

bool isTrashFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return folder == QDir::cleanPath(Trash::homeTrash()) ||
           info.fileName() == QStringLiteral(".Trash-") + QString::fromLatin1(uidName()) ||
           (info.fileName() == QString::fromLatin1(uidName()) &&
            QFileInfo(info.path()).fileName() == u".Trash");
}

// The trash folder whose "files" folder holds `path` directly, or an empty string.
QString trashFolderHolding(const QString &path)
{
    const QString files = QFileInfo(QDir::cleanPath(path)).path();
    if (QFileInfo(files).fileName() != u"files")
        return {};
    const QString folder = QFileInfo(files).path();
    return isTrashFolder(folder) ? folder : QString();
}

// Where a path inside a trash lies: the folder that holds the trash folder, trusted as the
// trash was found there, and the names from the trash folder's own name down to the item.
struct TrashPlace
{
    QString base;
    QStringList below;
};

std::optional<TrashPlace> placeInTrash(const QString &clean)
{
    const QString home = QDir::cleanPath(Trash::homeTrash());
    if (clean.startsWith(home + u'/')) {
        const QFileInfo trash(home);
        return TrashPlace{trash.path(), (trash.fileName() + clean.mid(home.size())).split(u'/')};
    }
    const QStringList parts = clean.split(u'/');
    const QString uid = QString::fromLatin1(uidName());
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        const bool own = parts[i] == QStringLiteral(".Trash-") + uid;
        const bool shared = parts[i] == u".Trash" && i + 2 < parts.size() && parts[i + 1] == uid;
        if (own || shared) {
            const QString base = parts.mid(0, i).join(u'/');
            return TrashPlace{base.isEmpty() ? QStringLiteral("/") : base, parts.mid(i)};
        }
    }
    return std::nullopt;
}

// Opens the folder that holds the last name of `place.below`, one folder at a time from
// the base, never following a symbolic link: what it opens is really inside the trash.
// ELOOP when a folder on the way is a link.
int openHoldingFolder(const TrashPlace &place, UniqueFd *folder)
{
    UniqueFd current(::open(QFile::encodeName(place.base).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid())
        return errno;
    for (qsizetype i = 0; i + 1 < place.below.size(); ++i) {
        const QByteArray name = QFile::encodeName(place.below[i]);
        UniqueFd next(openFolderAt(current.get(), name.constData()));
        if (!next.valid()) {
            const int error = errno;
            struct stat info;
            if (::fstatat(current.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(info.st_mode))
                return ELOOP;
            return error;
        }
        current = std::move(next);
    }
    *folder = std::move(current);
    return 0;
}

QString infoFile(const QString &trashFolder, const QString &itemName)
{
    return trashFolder + QStringLiteral("/info/") + itemName + QStringLiteral(".trashinfo");
}

// The text of the record of an item of `trashFolder` that came from `originalPath`. The
// path is percent-encoded as in a file URI ("/" kept), as other file managers read it, and
// relative to the volume's top folder in a per-volume trash.
QByteArray recordText(const QString &trashFolder, const QString &originalPath,
                      const QByteArray &deletionDate)
{
    QString recorded = QDir::cleanPath(originalPath);
    if (trashFolder != QDir::cleanPath(Trash::homeTrash())) {
        QString top = QFileInfo(trashFolder).path();
        if (QFileInfo(top).fileName() == u".Trash")
            top = QFileInfo(top).path();
        if (recorded.startsWith(top + u'/'))
            recorded = recorded.mid(top.size() + 1);
    }
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(recorded, "/") + "\nDeletionDate="
           + deletionDate + "\n";
}

// Whether a recorded path can be percent-encoded: one that holds what encoding never
// leaves (a space, a control or non-ASCII character, a character a URI must escape, a "%"
// without two hex digits) or that does not decode to UTF-8 was written unescaped, as
// earlier versions did. A path such as "100%41" fits both forms and is read as encoded.
bool isEscapedPath(const QByteArray &value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const uchar c = uchar(value[i]);
        if (c <= ' ' || c >= 0x7f || std::strchr("\"#<>?\\^`{|}", c))
            return false;
        if (c == '%' && (i + 2 >= value.size() || !std::isxdigit(uchar(value[i + 1]))
                         || !std::isxdigit(uchar(value[i + 2]))))
            return false;
    }
    return QByteArray::fromPercentEncoding(value).isValidUtf8();
}

// The system's trash call may record the path unescaped: the record of `trashedPath` is
// written again, escaped, keeping its deletion date. Should that fail, the record stays as
// it was, which Trash::originalPath() still reads.
void rewriteRecordEscaped(const QString &trashedPath, const QString &originalPath)
{
    const QString folder = trashFolderHolding(trashedPath);
    if (folder.isEmpty())
        return;
    const QString info = infoFile(folder, QFileInfo(QDir::cleanPath(trashedPath)).fileName());
    QFile record(info);
    if (!record.open(QIODevice::ReadOnly))
        return;
    QByteArray date;
    for (const QByteArray &line : record.readAll().split('\n'))
        if (line.startsWith("DeletionDate="))
            date = line.mid(13).trimmed();
    record.close();
    FileSystem::writeAtomically(info, recordText(folder, originalPath, date));
}

// The path a record's Path= value names, escaped or as earlier versions wrote it.
QString recordedPath(const QByteArray &value)
{
    return QString::fromUtf8(isEscapedPath(value) ? QByteArray::fromPercentEncoding(value) : value);
}

} // namespace

namespace Trash {

QStringList volumeRoots()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !volume.isReadOnly())
            roots << volume.rootPath();
    return roots;
}

QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash");
}

QString filesFolder()
{
    return homeTrash() + QStringLiteral("/files");
}

std::optional<QString> moveToTrash(const QString &path, QString *error)
{
    if (ChangeIntent *intent = ChangeIntent::current()) {
        if (const int notWritten = intent->willTrash(path)) {
            if (error)
                *error = ChangeIntent::notWrittenText(notWritten);
            return std::nullopt;
        }
    }
    OwnChanges::note(path);
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash) || inTrash.isEmpty()) {
        if (error)
            *error = L("无法将“%@”移到废纸篓", QFileInfo(path).fileName());
        return std::nullopt;
    }
    OwnChanges::note(inTrash);
    rewriteRecordEscaped(inTrash, QFileInfo(path).absoluteFilePath());
    return QDir::cleanPath(inTrash);
}

int restore(const QString &trashedPath, const QString &originalPath)
{
    const QString item = QDir::cleanPath(trashedPath);
    OwnChanges::note(originalPath);
    OwnChanges::note(item);
    if (int error = FileSystem::moveNoReplace(item, originalPath))
        return error;
    forgetInfo(item);
    return 0;
}

bool isFilesFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    return QFileInfo(clean).fileName() == u"files" && isTrashFolder(QFileInfo(clean).path());
}

bool isInsideTrash(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.startsWith(QDir::cleanPath(homeTrash()) + u'/'))
        return true;
    const QStringList parts = clean.split(u'/');
    const QString uid = QString::fromLatin1(uidName());
    // Strictly below "$topdir/.Trash-$uid" or "$topdir/.Trash/$uid".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == QStringLiteral(".Trash-") + uid)
            return true;
        if (parts[i] == u".Trash" && i + 2 < parts.size() && parts[i + 1] == uid)
            return true;
    }
    return false;
}

void forgetInfo(const QString &trashedPath)
{
    // Only an item directly in a trash's "files" folder has a .trashinfo of its own; an
    // item inside a trashed folder must not remove another item's record.
    const QString folder = trashFolderHolding(trashedPath);
    if (!folder.isEmpty())
        QFile::remove(infoFile(folder, QFileInfo(QDir::cleanPath(trashedPath)).fileName()));
}

int writeInfo(const QString &trashedPath, const QString &originalPath)
{
    const QString folder = trashFolderHolding(trashedPath);
    // A record never points into a trash: such an item could never be put back.
    if (folder.isEmpty() || isInsideTrash(originalPath))
        return 0;
    ::mkdir(QFile::encodeName(folder + QStringLiteral("/info")).constData(), 0700);
    const QByteArray path = QFile::encodeName(infoFile(folder, QFileInfo(QDir::cleanPath(trashedPath)).fileName()));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == EEXIST ? 0 : errno;
    const QByteArray text = recordText(
        folder, originalPath, QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1());
    const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
    const int error = written < 0 ? errno : written != text.size() ? ENOSPC : 0;
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        const int closeError = errno;
        ::unlink(path.constData());
        return closeError;
    }
    if (error)
        ::unlink(path.constData()); // a cut-short record would name a wrong place
    return error;
}

int removableForever(const QString &path)
{
    const std::optional<TrashPlace> place = placeInTrash(QDir::cleanPath(path));
    if (!place)
        return EPERM;
    UniqueFd parent;
    return openHoldingFolder(*place, &parent);
}

int removeForever(const QString &path, QString *mountPoint)
{
    const QString clean = QDir::cleanPath(path);
    const std::optional<TrashPlace> place = placeInTrash(clean);
    if (!place)
        return EPERM;
    UniqueFd parent;
    if (const int error = openHoldingFolder(*place, &parent))
        return error;
    OwnChanges::note(clean);
    QString stoppedAt;
    const int error = FileSystem::removeTreeAt(parent.get(), QFile::encodeName(place->below.last()),
                                               &stoppedAt);
    if (mountPoint)
        *mountPoint = stoppedAt.isEmpty() ? QString() : QFileInfo(clean).path() + u'/' + stoppedAt;
    if (error == 0)
        forgetInfo(clean);
    return error;
}

std::optional<QString> originalPath(const QString &trashedPath)
{
    const QFileInfo info(QDir::cleanPath(trashedPath));
    const QString trashFolder = QFileInfo(info.path()).path();
    QFile file(trashFolder + QStringLiteral("/info/") + info.fileName() +
               QStringLiteral(".trashinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("Path="))
            continue;
        const QString path = recordedPath(line.mid(5).trimmed());
        if (path.isEmpty())
            return std::nullopt;
        if (QDir::isAbsolutePath(path))
            return QDir::cleanPath(path);
        // Per-volume trash folders record paths relative to the volume's top folder.
        QString top = trashFolder;
        if (QFileInfo(top).fileName() != QStringLiteral(".Trash-%1").arg(::getuid()))
            top = QFileInfo(top).path(); // "$topdir/.Trash/$uid"
        return QDir::cleanPath(QFileInfo(top).path() + u'/' + path);
    }
    return std::nullopt;
}

std::optional<QString> trashedFrom(const QString &original,
                                   const std::optional<std::pair<quint64, quint64>> &identity)
{
    const QString wanted = QDir::cleanPath(original);
    std::optional<QString> latest;
    QDateTime latestTime;
    for (const QString &folder : trashFolders()) {
        const QString files = folder + QStringLiteral("/files");
        const QStringList names = QDir(files).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            const QString item = files + u'/' + name;
            struct stat info;
            if (identity && ::lstat(QFile::encodeName(item).constData(), &info) == 0
                && quint64(info.st_dev) == identity->first && quint64(info.st_ino) == identity->second)
                return item;
            if (originalPath(item) != wanted)
                continue;
            const QDateTime trashed = QFileInfo(infoFile(folder, name)).lastModified();
            if (!latest || trashed > latestTime) {
                latest = item;
                latestTime = trashed;
            }
        }
    }
    return latest;
}

QStringList trashFolders()
{
    return trashFolders(volumeRoots());
}

QStringList trashFolders(const QStringList &volumeRoots)
{
    QStringList folders;
    struct stat info;
    const QString home = homeTrash();
    // A home trash that is not a real folder is still listed: emptying then reports it.
    if (::lstat(QFile::encodeName(home).constData(), &info) == 0)
        folders << home;
    for (const QString &root : volumeRoots) {
        for (const QString &found : volumeTrashes(root))
            if (!folders.contains(found))
                folders << found;
    }
    return folders;
}

QStringList filesFolders()
{
    return filesFolders(volumeRoots());
}

QStringList filesFolders(const QStringList &volumeRoots)
{
    QStringList folders;
    // A volume mounted twice (a bind mount) shows one trash under two paths: its items
    // count once.
    QSet<QPair<dev_t, ino_t>> seen;
    struct stat info;
    for (const QString &folder : trashFolders(volumeRoots)) {
        const QString files = folder + QStringLiteral("/files");
        if (::lstat(QFile::encodeName(files).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        const QPair<dev_t, ino_t> identity(info.st_dev, info.st_ino);
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        folders << files;
    }
    return folders;
}

int itemCount()
{
    return itemCount(volumeRoots());
}

int itemCount(const QStringList &volumeRoots)
{
    int count = 0;
    for (const QString &files : filesFolders(volumeRoots))
        count += countEntries(files);
    return count;
}

int removableCount()
{
    return removableCount(volumeRoots());
}

int removableCount(const QStringList &volumeRoots)
{
    const QStringList mounts = visibleMountPoints();
    int count = 0;
    for (const QString &files : filesFolders(volumeRoots)) {
        const QString real = QFileInfo(files).canonicalFilePath();
        for (const QByteArray &name : entriesOf(files)) {
            const QString item = (real.isEmpty() ? files : real) + u'/' + QFile::decodeName(name);
            const bool holdsMount = std::any_of(mounts.begin(), mounts.end(), [&](const QString &point) {
                return point == item || point.startsWith(item + u'/');
            });
            if (!holdsMount)
                ++count;
        }
    }
    return count;
}

int empty()
{
    return empty(volumeRoots());
}

int empty(const QStringList &volumeRoots, QStringList *mountPoints)
{
    int failed = 0;
    for (const QString &folder : trashFolders(volumeRoots)) {
        const int fd = ::open(QFile::encodeName(folder).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ++failed;
            continue;
        }
        OwnChanges::note(folder);
        QSet<QByteArray> stayed;
        failed += emptyFolder(fd, "files", folder, mountPoints, {}, &stayed);
        // An item that stays keeps its record, or it could never be put back; records of
        // items gone are leftovers and count for nothing.
        QSet<QByteArray> records;
        for (const QByteArray &name : std::as_const(stayed))
            records.insert(name + ".trashinfo");
        emptyFolder(fd, "info", folder, mountPoints, records);
        ::unlinkat(fd, "directorysizes", 0);
        ::close(fd);
    }
    return failed;
}

} // namespace Trash
