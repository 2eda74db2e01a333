/*
 * Reads and writes whole files of the data folder: readWhole reports failures as an errno,
 * readIfExists turns a missing file into nothing and any other failure into a FileSystemError, and
 * writeAtomically wraps the file-system layer's atomic replacement in the same way.
 */
#include "DataFiles.h"

#include "CoreError.h"
#include "FileSystem.h"
#include "Localization.h"
#include "RegularFile.h"

#include <cerrno>
#include <unistd.h>

namespace DataFiles {

int readWhole(const QString &path, QByteArray &bytes, RegularFile::Links links)
{
    // Opened as a regular file only: a pipe or a device at a data file's name would leave
    // the reader waiting for ever.
    const UniqueFd fd = RegularFile::open(path, links);
    if (!fd.valid())
        return errno;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not reported as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // End of file. Bytes read before a later failure stay appended to `bytes`.
        if (n == 0)
            return 0;
        bytes.append(buffer, n);
    }
}

std::optional<QByteArray> readIfExists(const QString &path, RegularFile::Links links)
{
    QByteArray bytes;
    if (const int error = readWhole(path, bytes, links)) {
        if (error == ENOENT)
            return std::nullopt;
        // EINVAL is worded as "not a regular file"; every other errno gets the system's reason.
        const QString reason = error == EINVAL ? L("它不是普通文件") : systemReason(error);
        throw FileSystemError(L("无法读取文件“%@”：%@", path, reason));
    }
    return bytes;
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    if (int error = FileSystem::writeAtomically(path, bytes))
        throw FileSystemError(L("无法写入文件“%@”：%@", path, systemReason(error)));
}

} // namespace DataFiles
