#include "Archive.h"

#include "ArchiveNames.h"
#include "CoreError.h"
#include "Localization.h"
#include "RegularFile.h"
#include "SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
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
#include <memory>
#include <linux/limits.h>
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

// Whether a name of `parts`, or the whole `target`, is longer than a file system takes.
// Such an entry cannot be made, nor checked once libarchive made it through folders of
// its own: it is refused before anything is written.
bool tooLong(const QStringList &parts, const QByteArray &target)
{
    return target.size() >= PATH_MAX || std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) {
               return part.toUtf8().size() > NAME_MAX;
           });
}

// The start of a long entry name, enough to tell which one it is.
QString shortened(const QString &name)
{
    constexpr qsizetype shown = 40;
    return name.size() <= shown ? name : name.left(shown) + u'…';
}

// ---- names as stored ----

quint16 le16(const char *p)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    return quint16(b[0] | b[1] << 8);
}

quint32 le32(const char *p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

quint64 le64(const char *p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

// A central folder beyond this is not read for its names; libarchive's are used then.
constexpr quint64 largestCentralFolder = quint64(256) << 20;

// An entry's name as the archive stores it, and whether the archive says it is UTF-8 (a
// zip name flagged so or given in a Unicode extra field, a tar name from a pax record).
struct NameAsStored
{
    QByteArray bytes;
    bool utf8 = false;
    bool overlong = false; // longer than a path can be, and not kept (`bytes` is empty)
};

// The longest name kept when an archive's names are read: no longer path can be made.
constexpr qint64 longestName = PATH_MAX;

struct StoredName
{
    quint64 offset; // of the entry's local header
    NameAsStored name;
};

// The name of the central folder record at `record` (`size` bytes left), and where the
// record ends; false when the record is cut short or is not one.
bool readCentralRecord(const char *record, qsizetype size, StoredName *entry, qsizetype *length)
{
    constexpr qsizetype fixed = 46;
    if (size < fixed || le32(record) != 0x02014b50)
        return false;
    const qsizetype nameLength = le16(record + 28);
    const qsizetype extraLength = le16(record + 30);
    const qsizetype commentLength = le16(record + 32);
    *length = fixed + nameLength + extraLength + commentLength;
    if (*length > size)
        return false;
    constexpr quint16 utf8Flag = 0x0800;
    entry->name = {QByteArray(record + fixed, nameLength), bool(le16(record + 8) & utf8Flag)};
    entry->offset = le32(record + 42);
    // Extra fields: the 64-bit offset of a large archive, and a UTF-8 name that takes the
    // place of the stored one (libarchive reads it so as well).
    const char *extra = record + fixed + nameLength;
    for (qsizetype at = 0; at + 4 <= extraLength;) {
        const quint16 id = le16(extra + at);
        const qsizetype dataLength = le16(extra + at + 2);
        const char *data = extra + at + 4;
        if (at + 4 + dataLength > extraLength)
            break;
        if (id == 0x0001) {
            qsizetype field = 0;
            for (const qsizetype sizeAt : {24, 20})
                field += le32(record + sizeAt) == 0xFFFFFFFF ? 8 : 0;
            if (entry->offset == 0xFFFFFFFF && field + 8 <= dataLength)
                entry->offset = le64(data + field);
        } else if (id == 0x7075 && dataLength > 5 && data[0] == 1) {
            entry->name = {QByteArray(data + 5, dataLength - 5), true};
        }
        at += 4 + dataLength;
    }
    return true;
}

// The entry names of a zip archive exactly as stored, in the order of the entries in the
// file, which is the order libarchive gives them in; empty when its central folder cannot
// be read. libarchive hands names flagged as UTF-8 over in NFC, which makes two names
// that differ only in their normalisation one and changes a name stored decomposed.
QList<NameAsStored> zipStoredNames(const QString &path)
{
    QFile file;
    if (!RegularFile::open(file, path))
        return {};
    constexpr qint64 endSize = 22;
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - endSize - 0xFFFF);
    if (!file.seek(tailStart))
        return {};
    const QByteArray tail = file.read(size - tailStart);
    const qsizetype end = tail.lastIndexOf("PK\x05\x06");
    if (end < 0 || tail.size() - end < endSize)
        return {};
    quint64 count = le16(tail.constData() + end + 10);
    quint64 folderSize = le32(tail.constData() + end + 12);
    quint64 folderOffset = le32(tail.constData() + end + 16);
    if (count == 0xFFFF || folderSize == 0xFFFFFFFF || folderOffset == 0xFFFFFFFF) {
        // A large archive: the locator before the end record points to the 64-bit one.
        if (end < 20)
            return {};
        const char *locator = tail.constData() + end - 20;
        if (le32(locator) != 0x07064b50 || !file.seek(qint64(le64(locator + 8))))
            return {};
        const QByteArray record = file.read(56);
        if (record.size() < 56 || le32(record.constData()) != 0x06064b50)
            return {};
        count = le64(record.constData() + 32);
        folderSize = le64(record.constData() + 40);
        folderOffset = le64(record.constData() + 48);
    }
    if (folderSize > largestCentralFolder || folderOffset > quint64(size) - std::min(folderSize, quint64(size))
        || !file.seek(qint64(folderOffset)))
        return {};
    const QByteArray folder = file.read(qint64(folderSize));
    QList<StoredName> entries;
    for (qsizetype at = 0; quint64(entries.size()) < count;) {
        StoredName entry;
        qsizetype length = 0;
        if (!readCentralRecord(folder.constData() + at, folder.size() - at, &entry, &length))
            return {};
        entries.append(entry);
        at += length;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StoredName &a, const StoredName &b) { return a.offset < b.offset; });
    QList<NameAsStored> names;
    for (const StoredName &entry : std::as_const(entries))
        names.append(entry.name);
    return names;
}

// The names of a tar archive's entries exactly as its headers store them, one by one in
// the order libarchive gives the entries, read from the decompressed stream. libarchive
// hands a pax header's UTF-8 name over in NFC.
class TarNames
{
public:
    explicit TarNames(const QString &path) : m_fd(RegularFile::open(path)), m_a(archive_read_new())
    {
        archive_read_support_format_raw(m_a);
        archive_read_support_filter_all(m_a);
        struct archive_entry *entry = nullptr;
        m_open = m_fd.valid() && archive_read_open_fd(m_a, m_fd.get(), 1 << 16) == ARCHIVE_OK
                 && archive_read_next_header(m_a, &entry) == ARCHIVE_OK;
    }
    ~TarNames() { archive_read_free(m_a); }
    TarNames(const TarNames &) = delete;
    TarNames &operator=(const TarNames &) = delete;

    // The stored name of the next entry; nothing at the end, or once the stream cannot be
    // read as tar (every later call then answers nothing as well).
    std::optional<NameAsStored> next()
    {
        QByteArray paxPath, longName;
        std::optional<qint64> paxSize;
        bool pax = false;
        bool overlong = false;
        while (m_open) {
            const QByteArray header = take(block);
            if (header.size() < block || header == QByteArray(block, '\0'))
                break;
            const char type = header.at(156);
            const qint64 headerSize = number(header.mid(124, 12));
            if (headerSize < 0)
                break;
            if (!isEntry(type)) {
                if (headerSize > largestHeaderData)
                    break;
                // Only the data of a long name or a pax header are read; a long name
                // longer than any path is only noted.
                const bool read = (type == 'L' && headerSize <= longestName) || type == 'x' || type == 'X';
                const QByteArray data = read ? take(padded(headerSize)).left(headerSize) : QByteArray();
                if (!read && !skip(padded(headerSize)))
                    break;
                if (type == 'L') {
                    overlong = headerSize > longestName;
                    longName = data.left(data.indexOf('\0'));
                }
                if (type == 'x' || type == 'X') {
                    readPax(data, &paxPath, &paxSize);
                    pax = true;
                }
                continue;
            }
            if (type == 'S' && !skipSparseExtensions(header))
                break;
            // As libarchive reads them: a hard link has data only after a pax header.
            const qint64 size = type == '1' && !pax ? 0 : paxSize.value_or(headerSize);
            if (!skip(padded(size)))
                break;
            if (paxPath.size() > longestName)
                return NameAsStored{{}, true, true};
            if (!paxPath.isEmpty())
                return NameAsStored{paxPath, true};
            if (overlong)
                return NameAsStored{{}, false, true};
            if (!longName.isEmpty())
                return NameAsStored{longName, false};
            return NameAsStored{ustarName(header), false};
        }
        m_open = false;
        return std::nullopt;
    }

private:
    static constexpr qsizetype block = 512;
    static constexpr qint64 largestHeaderData = qint64(1) << 20;

    // Headers that only describe the entry after them (pax records, long names, ACLs, a
    // volume label) against those of entries; libarchive takes any other type for a file.
    static bool isEntry(char type) { return !std::strchr("AgKLNVXx", type) || type == '\0'; }

    static qint64 padded(qint64 size) { return (size + block - 1) / block * block; }

    // An octal field, or a base-256 one (the high bit of its first byte set); -1 if unsound.
    static qint64 number(const QByteArray &field)
    {
        if (uchar(field.at(0)) & 0x80) {
            qint64 value = uchar(field.at(0)) & 0x3F;
            for (qsizetype i = 1; i < field.size(); ++i) {
                if (value > (std::numeric_limits<qint64>::max() >> 8))
                    return -1;
                value = value << 8 | uchar(field.at(i));
            }
            return value;
        }
        bool ok = false;
        const QByteArray digits = field.left(field.indexOf('\0')).trimmed();
        const qint64 value = digits.isEmpty() ? 0 : digits.toLongLong(&ok, 8);
        return digits.isEmpty() || ok ? value : -1;
    }

    // "name" with the ustar prefix before it.
    static QByteArray ustarName(const QByteArray &header)
    {
        const auto field = [&](qsizetype at, qsizetype length) {
            const QByteArray bytes = header.mid(at, length);
            return bytes.left(bytes.indexOf('\0') < 0 ? length : bytes.indexOf('\0'));
        };
        const QByteArray name = field(0, 100);
        // GNU headers ("ustar  ") keep times where POSIX ones ("ustar\0") keep the prefix.
        const bool posix = header.mid(257, 6) == QByteArray("ustar\0", 6);
        const QByteArray prefix = posix ? field(345, 155) : QByteArray();
        return prefix.isEmpty() ? name : prefix + '/' + name;
    }

    // The "path" and "size" records of a pax header ("<length> <key>=<value>\n" each).
    static void readPax(const QByteArray &data, QByteArray *path, std::optional<qint64> *size)
    {
        for (qsizetype at = 0; at < data.size();) {
            const qsizetype space = data.indexOf(' ', at);
            bool ok = false;
            const qsizetype length = space < 0 ? 0 : data.mid(at, space - at).toLongLong(&ok);
            if (!ok || length < space - at + 2 || at + length > data.size())
                return; // a record holds at least its length, a space and a line feed
            const QByteArray record = data.mid(space + 1, at + length - space - 2);
            const qsizetype equals = record.indexOf('=');
            if (equals > 0 && record.left(equals) == "path")
                *path = record.mid(equals + 1);
            else if (equals > 0 && record.left(equals) == "size")
                *size = record.mid(equals + 1).toLongLong();
            at += length;
        }
    }

    // An old GNU sparse header may be followed by blocks that extend its map.
    bool skipSparseExtensions(const QByteArray &header)
    {
        for (bool more = header.at(482) != 0; more;) {
            const QByteArray extension = take(block);
            if (extension.size() < block)
                return false;
            more = extension.at(504) != 0;
        }
        return true;
    }

    // The next `n` bytes of the stream; fewer at its end.
    QByteArray take(qint64 n)
    {
        QByteArray bytes;
        while (bytes.size() < n && fill())
            bytes += takeBuffered(n - bytes.size());
        return bytes;
    }

    bool skip(qint64 n)
    {
        while (n > 0 && fill())
            n -= takeBuffered(n).size();
        return n == 0;
    }

    QByteArray takeBuffered(qint64 n)
    {
        const QByteArray bytes = m_buffer.mid(m_at, qsizetype(std::min<qint64>(n, m_buffer.size() - m_at)));
        m_at += bytes.size();
        return bytes;
    }

    // Whether buffered bytes are left, reading more when none are.
    bool fill()
    {
        if (m_at < m_buffer.size())
            return true;
        m_buffer.resize(1 << 16);
        m_at = 0;
        const la_ssize_t n = archive_read_data(m_a, m_buffer.data(), size_t(m_buffer.size()));
        m_buffer.resize(n > 0 ? qsizetype(n) : 0);
        return n > 0;
    }

    UniqueFd m_fd; // outlives the reader below
    struct archive *m_a;
    bool m_open = false;
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

bool isAscii(const char *text)
{
    for (; text && *text; ++text)
        if (uchar(*text) >= 0x80)
            return false;
    return true;
}

// The names of an entry as they are made on disk.
struct EntryNames
{
    QString path;
    std::optional<QString> hardlink;
    // Set only where it differs from libarchive's: the target of a link whose name is in a
    // legacy character set, read in that set.
    std::optional<QString> symlink;
    // Why the archive is refused, when its names cannot be read within bounds.
    std::optional<QString> refusal;
};

// The names of an archive's entries, read from the archive itself where libarchive falls
// short: it hands a name stored as UTF-8 over in NFC, which makes two names that differ
// only in their normalisation one and changes a name stored decomposed; and it cannot read
// a name in a legacy character set at all. The names an archive does not mark as UTF-8
// are all read in one character set, chosen from them all (ArchiveNames::CharsetChoice), so
// one archive never mixes two readings. Asked for every entry in turn.
//
// A tar stream is read twice more, neither time keeping its names: once whole to choose the
// character set, then in step with the extraction for each entry's stored name. However
// many names the archive holds, at most one is in memory at a time, no longer than a path.
class StoredNames
{
public:
    StoredNames(QString archivePath, QLocale locale, Archive::CancelCheck cancelled)
        : m_path(std::move(archivePath)), m_locale(std::move(locale)), m_cancelled(std::move(cancelled))
    {
    }

    // The names of the `index`-th entry (from 0, asked in order), `entry` as libarchive
    // read it from an archive of `format`.
    EntryNames of(qsizetype index, int format, struct archive_entry *entry)
    {
        const int family = format & ARCHIVE_FORMAT_BASE_MASK;
        const char *utf8 = archive_entry_pathname_utf8(entry);
        const QByteArray raw = archive_entry_pathname(entry);
        if (family == ARCHIVE_FORMAT_ZIP && index == 0)
            readZip();
        // The tar stream is read again only once a name may need it; the names
        // before are ASCII, which every character set reads alike.
        const bool plain = utf8 && isAscii(utf8) && isAscii(raw.constData())
                           && isAscii(archive_entry_hardlink(entry)) && isAscii(archive_entry_symlink(entry));
        if (family == ARCHIVE_FORMAT_TAR && !m_read && !plain)
            readTar();

        EntryNames names;
        if (m_overlong) {
            names.refusal = L("有条目的名称长于 %lld 字节", Count(longestName));
            return names;
        }
        const std::optional<NameAsStored> stored = storedName(index);
        bool legacy = false;
        if (stored && stored->utf8) {
            names.path = stored->bytes.isValidUtf8() ? matching(utf8, stored->bytes)
                                                     : ArchiveNames::withBadBytesShown(stored->bytes);
        } else if (stored) {
            // libarchive's bytes are the stored ones; should the two readings disagree on
            // which entry this is, libarchive's name is the one read.
            legacy = true;
            names.path = read(raw, m_charset);
        } else if (utf8) {
            names.path = QString::fromUtf8(utf8);
        } else {
            // A format whose names are not read here: the name alone decides.
            legacy = true;
            names.path = read(raw, ArchiveNames::charsetFor({raw}, familyOf(family), m_locale));
        }
        const auto link = [&](const char *linkUtf8, const char *linkRaw) -> std::optional<QString> {
            if (!linkRaw && !linkUtf8)
                return std::nullopt;
            if (legacy && linkRaw)
                return read(linkRaw, m_charset);
            return linkUtf8 ? QString::fromUtf8(linkUtf8) : ArchiveNames::withBadBytesShown(linkRaw);
        };
        names.hardlink = link(archive_entry_hardlink_utf8(entry), archive_entry_hardlink(entry));
        if (legacy && archive_entry_filetype(entry) == AE_IFLNK)
            names.symlink = link(nullptr, archive_entry_symlink(entry));
        return names;
    }

private:
    static ArchiveNames::Family familyOf(int family)
    {
        return family == ARCHIVE_FORMAT_ZIP ? ArchiveNames::Family::zip : ArchiveNames::Family::tar;
    }

    // `bytes` in `charset`, or with the bytes that do not read shown.
    static QString read(QByteArrayView bytes, const QByteArray &charset)
    {
        return ArchiveNames::decoded(bytes, charset).value_or(ArchiveNames::withBadBytesShown(bytes));
    }

    // The stored bytes when they are UTF-8 that normalises to libarchive's `given`, else
    // `given`.
    static QString matching(const char *given, const QByteArray &stored)
    {
        const QString exact = QString::fromUtf8(stored);
        if (!given)
            return exact;
        const QString theirs = QString::fromUtf8(given);
        return exact.normalized(QString::NormalizationForm_C) == theirs ? exact : theirs;
    }

    void readZip()
    {
        m_read = true;
        m_names = zipStoredNames(m_path);
        ArchiveNames::CharsetChoice choice(ArchiveNames::Family::zip, m_locale);
        for (const NameAsStored &name : std::as_const(m_names))
            if (!name.utf8)
                choice.add(name.bytes);
        m_charset = choice.charset();
    }

    void readTar()
    {
        m_read = true;
        ArchiveNames::CharsetChoice choice(ArchiveNames::Family::tar, m_locale);
        TarNames all(m_path);
        while (!isCancelled(m_cancelled)) {
            const std::optional<NameAsStored> name = all.next();
            if (!name)
                break;
            if (name->overlong) {
                m_overlong = true;
                return;
            }
            if (!name->utf8)
                choice.add(name->bytes);
        }
        m_charset = choice.charset();
        m_tar = std::make_unique<TarNames>(m_path);
    }

    // The stored name of the `index`-th entry, asked in order; nothing when it is unknown.
    std::optional<NameAsStored> storedName(qsizetype index)
    {
        if (!m_tar)
            return index < m_names.size() ? std::optional(m_names.at(index)) : std::nullopt;
        for (; m_tarAt < index; ++m_tarAt)
            m_tarName = m_tar->next();
        return m_tarName;
    }

    QString m_path;
    QLocale m_locale;
    Archive::CancelCheck m_cancelled;
    bool m_read = false;
    bool m_overlong = false;
    QList<NameAsStored> m_names;     // of a zip archive
    std::unique_ptr<TarNames> m_tar; // of a tar stream, read along with the extraction
    qsizetype m_tarAt = -1;          // the entry m_tarName belongs to
    std::optional<NameAsStored> m_tarName;
    QByteArray m_charset = QByteArrayLiteral("UTF-8");
};

// What one extraction made, in the order it made it, so that a failed or cancelled one can
// take it back. Only names that did not exist before are noted, each with the identity of
// what the extraction put there: whatever someone else made, or put in its place since, is
// never removed, and a folder goes only when it is empty. Paths are kept as one name under
// a folder noted once, so a deep archive of many entries costs no more than its names.
class Made
{
public:
    // Everything noted lies under `base`.
    explicit Made(QByteArray base) : m_base(std::move(base)) {}

    // Notes `path`, which `info` (its lstat) shows as made now.
    void note(const QByteArray &path, const struct stat &info)
    {
        const qsizetype slash = path.lastIndexOf('/');
        m_items.append({folderOf(path.left(slash)), path.mid(slash + 1), info.st_dev, info.st_ino});
    }

    // Removes it all, newest first, so a folder's entries go before the folder.
    void removeAll() const
    {
        for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
            const QByteArray path = pathOf(it->folder) + '/' + it->name;
            struct stat info;
            if (::lstat(path.constData(), &info) != 0 || info.st_dev != it->dev || info.st_ino != it->ino)
                continue;
            if (S_ISDIR(info.st_mode))
                ::rmdir(path.constData());
            else
                ::unlink(path.constData());
        }
    }

private:
    struct Item
    {
        int folder; // in m_folders, -1 for the base
        QByteArray name;
        dev_t dev;
        ino_t ino;
    };
    struct Folder
    {
        int parent;
        QByteArray name;
    };

    int folderOf(const QByteArray &path)
    {
        int folder = -1;
        if (path.size() <= m_base.size())
            return folder;
        for (const QByteArray &name : path.mid(m_base.size() + 1).split('/')) {
            const auto key = std::pair(folder, name);
            const auto known = m_folderIds.constFind(key);
            if (known != m_folderIds.cend()) {
                folder = *known;
                continue;
            }
            m_folders.append({folder, name});
            folder = int(m_folders.size() - 1);
            m_folderIds.insert(key, folder);
        }
        return folder;
    }

    QByteArray pathOf(int folder) const
    {
        QByteArrayList names;
        for (; folder >= 0; folder = m_folders.at(folder).parent)
            names.prepend(m_folders.at(folder).name);
        return names.isEmpty() ? m_base : m_base + '/' + names.join('/');
    }

    QByteArray m_base;
    QList<Item> m_items;
    QList<Folder> m_folders;
    QHash<std::pair<int, QByteArray>, int> m_folderIds;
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

    // Opened without blocking and only as a regular file: a pipe under an archive's name
    // would hold the job for ever.
    const UniqueFd archiveFd = error ? UniqueFd() : RegularFile::open(archivePath);
    if (!error && !archiveFd.valid())
        error = failed(errno == EINVAL ? L("不是普通文件") : systemReason(errno));
    if (!error && archive_read_open_fd(in, archiveFd.get(), 1 << 16) != ARCHIVE_OK)
        error = failed(archiveReason(in));
    Made made(base);
    bool stopped = false;
    StoredNames stored(archiveFd.valid() ? RegularFile::descriptorPath(archiveFd.get()) : QString(),
                       QLocale::system(), cancelled);
    qsizetype index = -1;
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
        const EntryNames names = stored.of(++index, archive_format(in), entry);
        if (names.refusal) {
            error = failed(*names.refusal);
            break;
        }
        const QString &name = names.path;
        const std::optional<QStringList> parts = safeComponents(name);
        if (!parts) {
            error = failed(L("条目“%@”会写到目标文件夹之外", name));
            break;
        }
        if (parts->isEmpty())
            continue; // the archive's own top folder "./"
        const bool hardlink = names.hardlink.has_value();
        const mode_t type = archive_entry_filetype(entry);
        if (!hardlink && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            continue; // devices, pipes and sockets are not made
        QByteArray hardlinkSource;
        if (hardlink) {
            const std::optional<QStringList> linkParts = safeComponents(*names.hardlink);
            if (!linkParts || linkParts->isEmpty()) {
                error = failed(L("条目“%@”会写到目标文件夹之外", *names.hardlink));
                break;
            }
            hardlinkSource = base + '/' + linkParts->join(u'/').toUtf8();
            archive_entry_copy_hardlink(entry, hardlinkSource.constData());
        }
        if (names.symlink)
            archive_entry_copy_symlink(entry, names.symlink->toUtf8().constData());
        // libarchive skips a taken name and still reports success; a second entry of one
        // name (or a file where a folder was made) fails the extraction instead.
        const QByteArray target = base + '/' + parts->join(u'/').toUtf8();
        if (tooLong(*parts, target)) {
            error = failed(L("名称太长：%@", shortened(name)));
            break;
        }
        struct stat taken;
        const bool existed = ::lstat(target.constData(), &taken) == 0;
        if (existed && !(type == AE_IFDIR && !hardlink && S_ISDIR(taken.st_mode))) {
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
        // Set as the bytes the disk writer uses (this thread's names are UTF-8): set as
        // UTF-8, libarchive would turn it into NFC on the way.
        archive_entry_copy_pathname(entry, target.constData());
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
