#include "Archive.h"

#include "CoreError.h"
#include "Localization.h"
#include "SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libarchive converts entry names through the calling thread's character set. For the
// length of one archive operation this thread uses a UTF-8 LC_CTYPE, so names survive a
// C or Latin-1 process locale; other threads are not affected.
class Utf8Names
{
public:
    Utf8Names()
    {
        const char *codeset = ::nl_langinfo(CODESET);
        if (codeset && std::strcmp(codeset, "UTF-8") == 0)
            return;
        for (const char *name : {"C.UTF-8", "en_US.UTF-8"}) {
            m_locale = ::newlocale(LC_CTYPE_MASK, name, locale_t(nullptr));
            if (m_locale)
                break;
        }
        if (m_locale)
            m_previous = ::uselocale(m_locale);
    }
    ~Utf8Names()
    {
        if (!m_locale)
            return;
        ::uselocale(m_previous);
        ::freelocale(m_locale);
    }
    Utf8Names(const Utf8Names &) = delete;
    Utf8Names &operator=(const Utf8Names &) = delete;

private:
    locale_t m_locale = locale_t(nullptr);
    locale_t m_previous = locale_t(nullptr);
};

bool isCancelled(const Archive::CancelCheck &cancelled)
{
    return cancelled && cancelled();
}

QString cancelledText()
{
    return L("操作已取消");
}

// The reason libarchive failed: the system's when it names one, else a general sentence
// with libarchive's own text as the detail.
QString archiveReason(struct archive *a)
{
    const int e = archive_errno(a);
    if (e > 0 && SystemError::fromErrno(e).cause() != SystemError::Cause::Other)
        return systemReason(e);
    const char *text = archive_error_string(a);
    if (text && *text)
        return L("操作未能完成（%@）", QString::fromUtf8(text));
    return e > 0 ? systemReason(e) : SystemError::reasonOf(SystemError::Cause::Other);
}

// ---- writing ----

class ZipWriter
{
public:
    ZipWriter(struct archive *a, dev_t skipDev, ino_t skipIno, QString archiveName,
              Archive::CancelCheck cancelled)
        : m_a(a), m_skipDev(skipDev), m_skipIno(skipIno), m_archiveName(std::move(archiveName)),
          m_cancelled(std::move(cancelled))
    {
    }

    // Adds `path` as `name`; returns the error sentence of the first failure.
    std::optional<QString> add(const QByteArray &path, const QString &name)
    {
        if (isCancelled(m_cancelled))
            return cancelledText();
        struct stat info;
        if (::lstat(path.constData(), &info) != 0)
            return readError(path, errno);
        if (info.st_dev == m_skipDev && info.st_ino == m_skipIno)
            return std::nullopt;
        if (S_ISDIR(info.st_mode))
            return addFolder(path, name, info);
        if (S_ISLNK(info.st_mode))
            return addLink(path, name, info);
        if (S_ISREG(info.st_mode))
            return addFile(path, name, info);
        return std::nullopt; // sockets, pipes, devices: nothing to archive
    }

private:
    static QString readError(const QByteArray &path, int error)
    {
        return L("无法读取文件“%@”：%@", QFile::decodeName(path), systemReason(error));
    }

    QString writeError() const
    {
        return L("无法写入文件“%@”：%@", m_archiveName, archiveReason(m_a));
    }

    struct archive_entry *entryFor(const QString &name, const struct stat &info, mode_t type) const
    {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, type);
        archive_entry_set_perm(entry, info.st_mode & 0777);
        archive_entry_set_mtime(entry, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        return entry;
    }

    std::optional<QString> writeHeader(struct archive_entry *entry)
    {
        const int r = archive_write_header(m_a, entry);
        archive_entry_free(entry);
        if (r < ARCHIVE_WARN)
            return writeError();
        return std::nullopt;
    }

    std::optional<QString> addFolder(const QByteArray &path, const QString &name,
                                     const struct stat &info)
    {
        const QString folderName = name.endsWith(u'/') ? name : name + u'/';
        struct archive_entry *entry = entryFor(folderName, info, AE_IFDIR);
        if (auto error = writeHeader(entry))
            return error;
        DIR *dir = ::opendir(path.constData());
        if (!dir)
            return readError(path, errno);
        QList<QByteArray> children;
        errno = 0;
        while (dirent *child = ::readdir(dir)) {
            if (std::strcmp(child->d_name, ".") && std::strcmp(child->d_name, ".."))
                children << QByteArray(child->d_name);
            errno = 0;
        }
        const int readFailure = errno;
        ::closedir(dir);
        if (readFailure)
            return readError(path, readFailure);
        std::sort(children.begin(), children.end());
        for (const QByteArray &child : children)
            if (auto error = add(path + '/' + child, folderName + QFile::decodeName(child)))
                return error;
        return std::nullopt;
    }

    std::optional<QString> addLink(const QByteArray &path, const QString &name,
                                   const struct stat &info)
    {
        QByteArray target(info.st_size > 0 ? info.st_size + 1 : 4096, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), target.size());
        if (n < 0)
            return readError(path, errno);
        target.truncate(n);
        struct archive_entry *entry = entryFor(name, info, AE_IFLNK);
        archive_entry_set_symlink_utf8(entry, target.constData());
        return writeHeader(entry);
    }

    std::optional<QString> addFile(const QByteArray &path, const QString &name,
                                   const struct stat &info)
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return readError(path, errno);
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != info.st_ino) {
            ::close(fd);
            return readError(path, EAGAIN);
        }
        struct archive_entry *entry = entryFor(name, opened, AE_IFREG);
        archive_entry_set_size(entry, opened.st_size);
        if (auto error = writeHeader(entry)) {
            ::close(fd);
            return error;
        }
        std::optional<QString> error;
        qint64 total = 0;
        static thread_local char buffer[1 << 16];
        for (;;) {
            if (isCancelled(m_cancelled)) {
                error = cancelledText();
                break;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = readError(path, errno);
                break;
            }
            if (n == 0)
                break;
            total += n;
            if (total > opened.st_size)
                break;
            if (archive_write_data(m_a, buffer, size_t(n)) < 0) {
                error = writeError();
                break;
            }
        }
        ::close(fd);
        // A file that grew or shrank while it was read would be stored wrongly.
        if (!error && total != opened.st_size)
            error = L("“%@”在压缩过程中发生了变化", QFile::decodeName(path));
        return error;
    }

    struct archive *m_a;
    dev_t m_skipDev;
    ino_t m_skipIno;
    QString m_archiveName;
    Archive::CancelCheck m_cancelled;
};

// ---- extraction ----

QMutex probeLock;
std::function<std::optional<Archive::VolumeSpace>(const QString &)> spaceProbe;

std::optional<Archive::VolumeSpace> volumeSpace(const QString &folder)
{
    {
        QMutexLocker locker(&probeLock);
        if (spaceProbe)
            return spaceProbe(folder);
    }
    struct statvfs info;
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0 || info.f_blocks == 0)
        return std::nullopt;
    return Archive::VolumeSpace{qint64(info.f_blocks) * qint64(info.f_frsize),
                                qint64(info.f_bavail) * qint64(info.f_frsize)};
}

// What an extraction may write: the volume's free space less what must stay free (5 % of
// the volume or 1 GiB, whichever is smaller). Entries are charged in whole blocks, and at
// least one block each, so a million empty entries count as well as one huge one.
class SpaceBudget
{
public:
    static constexpr qint64 block = 4096;
    static constexpr qint64 keepFreeAtMost = qint64(1) << 30;

    explicit SpaceBudget(const std::optional<Archive::VolumeSpace> &space)
    {
        if (!space)
            return; // a volume that cannot tell its space is not bounded here
        const qint64 keep = std::min(space->size / 20, keepFreeAtMost);
        m_left = std::max<qint64>(0, space->available - keep);
        m_bounded = true;
    }

    // Charges a new entry of `size` bytes; false when it does not fit.
    bool startEntry(qint64 size)
    {
        m_charged = 0;
        return grow(std::max<qint64>(size, 1));
    }
    // The entry turned out to reach `end` bytes; false when that no longer fits.
    bool grow(qint64 end)
    {
        const qint64 blocks = end / block + (end % block ? 1 : 0);
        const qint64 cost = blocks > std::numeric_limits<qint64>::max() / block
                                ? std::numeric_limits<qint64>::max()
                                : blocks * block;
        if (cost <= m_charged)
            return true;
        const qint64 more = cost - m_charged;
        if (m_bounded && more > m_left)
            return false;
        m_left -= m_bounded ? more : 0;
        m_charged = cost;
        return true;
    }

private:
    bool m_bounded = false;
    qint64 m_left = 0;
    qint64 m_charged = 0; // by the current entry
};

// The entry name as relative components, or nothing when it is absolute or climbs out
// with "..". "." and empty components are dropped.
std::optional<QStringList> safeComponents(const QString &name)
{
    if (name.startsWith(u'/'))
        return std::nullopt;
    QStringList parts;
    for (const QString &part : name.split(u'/')) {
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..")
            return std::nullopt;
        parts << part;
    }
    return parts;
}

// What one extraction made, in the order it made it, so that a failed or cancelled one can
// take it back. Only names that did not exist before are noted, each with the identity of
// what the extraction put there: whatever someone else made, or put in its place since, is
// never removed, and a folder goes only when it is empty.
class Made
{
public:
    // Notes `path`, which `info` (its lstat) shows as made now.
    void note(const QByteArray &path, const struct stat &info)
    {
        m_items.append({path, info.st_dev, info.st_ino});
    }

    // Removes it all, newest first, so a folder's entries go before the folder.
    void removeAll() const
    {
        for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
            struct stat info;
            if (::lstat(it->path.constData(), &info) != 0 || info.st_dev != it->dev ||
                info.st_ino != it->ino)
                continue;
            if (S_ISDIR(info.st_mode))
                ::rmdir(it->path.constData());
            else
                ::unlink(it->path.constData());
        }
    }

private:
    struct Item
    {
        QByteArray path;
        dev_t dev;
        ino_t ino;
    };
    QList<Item> m_items;
};

// The folders between `base` and `target` (neither included) that do not exist yet,
// outermost first: libarchive makes them before the entry itself.
QList<QByteArray> missingFolders(const QByteArray &base, const QByteArray &target)
{
    QList<QByteArray> missing;
    for (qsizetype slash = target.indexOf('/', base.size() + 1); slash > 0;
         slash = target.indexOf('/', slash + 1)) {
        const QByteArray folder = target.left(slash);
        struct stat info;
        if (!missing.isEmpty() || ::lstat(folder.constData(), &info) != 0)
            missing << folder;
    }
    return missing;
}

// Whether `target` holds what libarchive was asked to make there (`made` is its lstat).
// Given a name taken since it was checked, libarchive leaves it alone and still reports
// success; for a regular file it then also sets the entry's size to 0, as for anything it
// has not opened. Only an empty file taken by an empty file cannot be told apart.
bool madeAsAsked(struct archive_entry *entry, qint64 declared, const QByteArray &target,
                 const QByteArray &hardlinkSource, struct stat &made)
{
    if (::lstat(target.constData(), &made) != 0)
        return false;
    if (!hardlinkSource.isEmpty()) {
        struct stat source;
        return ::lstat(hardlinkSource.constData(), &source) == 0 && source.st_dev == made.st_dev &&
               source.st_ino == made.st_ino;
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
        return S_ISDIR(made.st_mode);
    case AE_IFLNK:
        return S_ISLNK(made.st_mode);
    default:
        return S_ISREG(made.st_mode) && !(declared != 0 && archive_entry_size_is_set(entry) &&
                                          archive_entry_size(entry) == 0);
    }
}

// Why writing an entry's data failed. libarchive's disk writer fails without a system
// error only when the data run past the size the entry declared.
QString dataWriteReason(struct archive *out, const QString &name)
{
    const int error = archive_errno(out);
    return error > 0 ? systemReason(error) : L("条目“%@”的数据多于它声明的大小", name);
}

} // namespace

namespace Archive {

std::optional<QString> writeZip(const QList<Item> &items, int fd, const QString &archiveName,
                                const CancelCheck &cancelled)
{
    Utf8Names utf8;
    struct stat self;
    if (::fstat(fd, &self) != 0)
        return L("无法写入文件“%@”：%@", archiveName, systemReason(errno));
    struct archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_zip_set_compression_deflate(a);
    archive_write_set_options(a, "zip:hdrcharset=UTF-8");
    std::optional<QString> error;
    if (archive_write_open_fd(a, fd) != ARCHIVE_OK) {
        error = L("无法写入文件“%@”：%@", archiveName, archiveReason(a));
    } else {
        ZipWriter writer(a, self.st_dev, self.st_ino, archiveName, cancelled);
        for (const Item &item : items)
            if ((error = writer.add(QFile::encodeName(item.source), item.entryName)))
                break;
        if (archive_write_close(a) != ARCHIVE_OK && !error)
            error = L("无法写入文件“%@”：%@", archiveName, archiveReason(a));
    }
    archive_write_free(a);
    return error;
}

std::optional<QString> extract(const QString &archivePath, const QString &destination,
                               const CancelCheck &cancelled)
{
    Utf8Names utf8;
    const QString archiveName = QFileInfo(archivePath).fileName();
    const auto failed = [&](const QString &reason) {
        return L("无法解压“%@”：%@", archiveName, reason);
    };

    struct archive *in = archive_read_new();
    archive_read_support_format_all(in);
    archive_read_support_filter_all(in);
    struct archive *out = archive_write_disk_new();
    archive_write_disk_set_options(out, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE |
                                            ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                            ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    std::optional<QString> error;
    // Entries are written under the real path of the destination, so the symbolic-link
    // check only ever meets links that the archive itself made.
    const QString real = QFileInfo(destination).canonicalFilePath();
    const QByteArray base = QFile::encodeName(real);
    // Opened before anything is written: syncfs on it at the end reports every writeback
    // error of the destination's file system since this moment.
    const int folder =
        real.isEmpty() ? -1 : ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (real.isEmpty())
        error = failed(systemReason(ENOENT));
    else if (folder < 0)
        error = failed(systemReason(errno));
    SpaceBudget budget(error ? std::nullopt : volumeSpace(real));
    const QString tooBig = L("解压后磁盘剩余空间将不足");

    if (!error && archive_read_open_filename(in, QFile::encodeName(archivePath).constData(),
                                             1 << 16) != ARCHIVE_OK) {
        error = failed(archiveReason(in));
    }
    Made made;
    bool stopped = false;
    while (!error) {
        if (isCancelled(cancelled)) {
            stopped = true;
            break;
        }
        struct archive_entry *entry = nullptr;
        int r = archive_read_next_header(in, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            error = failed(archiveReason(in));
            break;
        }
        const char *rawName = archive_entry_pathname_utf8(entry);
        if (!rawName) {
            error = failed(L("条目名称无法读取"));
            break;
        }
        const QString name = QString::fromUtf8(rawName);
        const std::optional<QStringList> parts = safeComponents(name);
        if (!parts) {
            error = failed(L("条目“%@”会写到目标文件夹之外", name));
            break;
        }
        if (parts->isEmpty())
            continue; // the archive's own top folder "./"
        const char *rawLink = archive_entry_hardlink_utf8(entry);
        const mode_t type = archive_entry_filetype(entry);
        if (!rawLink && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            continue; // devices, pipes and sockets are not made
        QByteArray hardlinkSource;
        if (rawLink) {
            const QString link = QString::fromUtf8(rawLink);
            const std::optional<QStringList> linkParts = safeComponents(link);
            if (!linkParts || linkParts->isEmpty()) {
                error = failed(L("条目“%@”会写到目标文件夹之外", link));
                break;
            }
            hardlinkSource = base + '/' + linkParts->join(u'/').toUtf8();
            archive_entry_set_hardlink_utf8(entry, hardlinkSource.constData());
        }
        // libarchive skips a taken name and still reports success; a second entry of one
        // name (or a file where a folder was made) fails the extraction instead.
        const QByteArray target = base + '/' + parts->join(u'/').toUtf8();
        struct stat taken;
        const bool existed = ::lstat(target.constData(), &taken) == 0;
        if (existed && !(type == AE_IFDIR && !rawLink && S_ISDIR(taken.st_mode))) {
            error = failed(L("目标已存在：%@", name));
            break;
        }
        // Holes count like data: a copy of the file may well write them out.
        const qint64 declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        if (!budget.startEntry(std::max<qint64>(declared, 0))) {
            error = failed(tooBig);
            break;
        }
        const QList<QByteArray> missing =
            existed ? QList<QByteArray>{} : missingFolders(base, target);
        archive_entry_set_pathname_utf8(entry, target.constData());
        r = archive_write_header(out, entry);
        // The folders libarchive made on the way are this extraction's, even when the
        // entry itself then failed.
        for (const QByteArray &path : missing) {
            struct stat info;
            if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
                made.note(path, info);
        }
        if (r < ARCHIVE_WARN) {
            error = failed(archiveReason(out));
            break;
        }
        if (!existed) {
            struct stat info;
            if (!madeAsAsked(entry, declared, target, hardlinkSource, info)) {
                error = failed(L("目标已存在：%@", name));
                break;
            }
            made.note(target, info);
        }
        if (archive_entry_size_is_set(entry) == 0 || archive_entry_size(entry) > 0) {
            for (;;) {
                if (isCancelled(cancelled)) {
                    stopped = true;
                    break;
                }
                const void *block = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                r = archive_read_data_block(in, &block, &size, &offset);
                if (r == ARCHIVE_EOF)
                    break;
                // A warning says the data are not what the archive holds (a bad checksum,
                // a size that does not match what the entry declared).
                if (r != ARCHIVE_OK) {
                    error = failed(archiveReason(in));
                    break;
                }
                if (!budget.grow(qint64(offset) + qint64(size))) {
                    error = failed(tooBig);
                    break;
                }
                // A failed write(2) (no space, an I/O error, a file too large) comes back
                // as a mere warning; writing on would leave a hole of zeros in its place.
                if (archive_write_data_block(out, block, size, offset) < ARCHIVE_OK) {
                    error = failed(dataWriteReason(out, name));
                    break;
                }
            }
            if (error || stopped)
                break;
        }
        if (archive_write_finish_entry(out) < ARCHIVE_WARN) {
            const int e = archive_errno(out);
            error = failed(e > 0 ? systemReason(e) : archiveReason(out));
            break;
        }
    }
    // Closing the writer sets the times of folders; its failure counts as well.
    if (archive_write_close(out) < ARCHIVE_WARN && !error)
        error = failed(archiveReason(out));
    archive_read_close(in);
    archive_write_free(out);
    archive_read_free(in);
    // libarchive never checks close(2) nor flushes: the data are on the disk, with no
    // writeback error on its way, before success is reported.
    if (!error && !stopped && ::syncfs(folder) != 0)
        error = failed(systemReason(errno));
    if (folder >= 0)
        ::close(folder);
    if (stopped || error)
        made.removeAll();
    if (stopped)
        return cancelledText();
    return error;
}

void setVolumeSpaceProbe(std::function<std::optional<VolumeSpace>(const QString &)> probe)
{
    QMutexLocker locker(&probeLock);
    spaceProbe = std::move(probe);
}

} // namespace Archive
