/*
 * Opens a path read-only with O_NONBLOCK so that a pipe or device cannot stall the open, then
 * confirms with fstat that the descriptor is a regular file, then clears O_NONBLOCK. The QFile
 * overload and read() both build on that descriptor.
 */
#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace RegularFile {

UniqueFd open(const QString &path, Links links)
{
    const QByteArray name = QFile::encodeName(path);
    // An empty name, or one with an embedded NUL that the C call would cut short, is refused as
    // ENOENT before any system call.
    if (name.isEmpty() || name.contains('\0')) {
        errno = ENOENT;
        return {};
    }
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::refuse)
        flags |= O_NOFOLLOW;
    UniqueFd fd(::open(name.constData(), flags));
    if (!fd.valid())
        return {};
    struct stat info;
    // The check runs on the open descriptor itself, so what is checked is exactly what will be
    // read.
    if (::fstat(fd.get(), &info) != 0)
        return {};
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return {};
    }
    const int status = ::fcntl(fd.get(), F_GETFL);
    // Only the O_NONBLOCK bit is masked out of the current status flags; the others are kept.
    if (status == -1 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) == -1)
        return {};
    return fd;
}

bool open(QFile &file, const QString &path, Links links)
{
    UniqueFd fd = open(path, links);
    if (!fd.valid())
        return false;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    fd.release(); // the file closes it
    return true;
}

std::optional<QByteArray> read(const QString &path, qint64 limit, Links links)
{
    QFile file;
    if (!open(file, path, links))
        return std::nullopt;
    // A negative limit is clamped to zero, so the result is an empty array rather than an error;
    // for example, a limit of -5 reads 0 bytes.
    return file.read(qMax<qint64>(0, limit));
}

QString descriptorPath(int fd)
{
    return QStringLiteral("/proc/self/fd/") + QString::number(fd);
}

} // namespace RegularFile
