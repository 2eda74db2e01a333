/*
 * Gathers the facts the information panel shows about one item, and the size of a folder. read()
 * asks statx first through links and, when that fails, about the link itself, so a dangling link
 * still gives its own facts. folderSize() walks every entry below a folder without entering links,
 * adds up allocated blocks, and asks `stop` every 256 entries and once more at the end. The
 * remaining functions format dates and permission bits and hand out one pool, made on first use,
 * for the walks.
 */
#include "ItemInfo.h"

#include "DisplayHelpers.h"
#include "FileTags.h"
#include "FileTimes.h"
#include "Localization.h"
#include "WorkerPools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThreadPool>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ItemInfo {

namespace {

// The target written in the symbolic link `name`; empty for anything else.
QString linkTarget(const QByteArray &name)
{
    // readlink does not add a terminating NUL, so the buffer is cut to the length it returns
    // rather than read as a C string.
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
    // A negative length means `name` is not a link or could not be read; both give an empty
    // target.
    if (length <= 0)
        return {};
    target.truncate(length);
    return QFile::decodeName(target);
}

// How many entries the walk reads between two questions to `stop`.
constexpr int entriesPerStopCheck = 256;

} // namespace

Facts read(const QString &path)
{
    Facts facts;
    const QByteArray name = QFile::encodeName(path);
    constexpr unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    struct statx info;
    // A link shows what it points to; a dangling one keeps its own facts.
    const bool followed = ::statx(AT_FDCWD, name.constData(), AT_NO_AUTOMOUNT, mask, &info) == 0;
    // Following fails for a dangling link or a missing item. The retry without following separates
    // the two: a missing item fails again and keeps the default facts, with `readable` false.
    if (!followed && ::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &info) != 0)
        return facts;
    facts.readable = true;
    facts.linkTarget = linkTarget(name);
    // A missing plain item never reaches this line, so `brokenLink` needs both a failed follow and
    // a readable link text.
    facts.brokenLink = !followed && !facts.linkTarget.isEmpty();
    facts.isDir = S_ISDIR(info.stx_mode);
    // stx_mask says which fields the file system actually filled in. Birth time is the one most
    // often absent, which leaves `created` invalid.
    if (info.stx_mask & STATX_SIZE)
        facts.size = qint64(info.stx_size);
    if (info.stx_mask & STATX_BTIME)
        facts.created = recordedTime(info.stx_btime);
    if (info.stx_mask & STATX_MTIME)
        facts.modified = recordedTime(info.stx_mtime);
    if (info.stx_mask & STATX_MODE)
        facts.permissions = info.stx_mode & 0777;
    facts.tags = FileTags::read(path).value_or(QStringList());
    return facts;
}

QString createdText(const Facts &facts)
{
    if (facts.created.isValid())
        return dateStr(facts.created);
    if (facts.modified.isValid())
        return L("未记录（列表显示修改日期）");
    return {};
}

std::optional<qint64> folderSize(const QString &folder, const std::function<bool()> &stop)
{
    // Without FollowSymlinks the iterator lists links but never enters them.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    qint64 total = 0;
    // Counts down only when `stop` is given. With 600 entries, `stop` is asked at entries 256 and
    // 512 and then again after the loop.
    int untilCheck = entriesPerStopCheck;
    while (it.hasNext()) {
        const QString path = it.next();
        if (stop && --untilCheck == 0) {
            if (stop())
                return std::nullopt;
            untilCheck = entriesPerStopCheck;
        }
        struct stat info;
        // lstat counts a link's own blocks rather than its target's. st_blocks is in 512-byte
        // units. An entry lstat cannot read adds nothing.
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
            total += qint64(info.st_blocks) * 512;
    }
    // Catches a stop asked for after the last in-loop check, so a cancelled walk never returns a
    // total.
    if (stop && stop())
        return std::nullopt;
    return total;
}

QThreadPool &walkPool()
{
    static QThreadPool *const pool = WorkerPools::lifelong(QStringLiteral("FolderSizes"), 2);
    return *pool;
}

QString permissionText(int permissions)
{
    // Masking drops any type or special bits. For example 0644 gives "644" and 0007 gives "7".
    return QString::number(permissions & 0777, 8);
}

} // namespace ItemInfo
