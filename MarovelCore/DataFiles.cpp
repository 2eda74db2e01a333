#include "DataFiles.h"

#include "CoreError.h"
#include "FileSystem.h"
#include "Localization.h"
#include "RegularFile.h"

#include <cerrno>
#include <unistd.h>

namespace DataFiles {

std::optional<QByteArray> readIfExists(const QString &path)
{
    // Opened as a regular file only: a pipe or a device at a data file's name would leave
    // the reader waiting for ever.
    const UniqueFd fd = RegularFile::open(path);
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        const QString reason = error == EINVAL ? L("它不是普通文件") : systemReason(error);
        throw FileSystemError(L("无法读取文件“%@”：%@", path, reason));
    }
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileSystemError(L("无法读取文件“%@”：%@", path, systemReason(errno)));
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    if (int error = FileSystem::writeAtomically(path, bytes))
        throw FileSystemError(L("无法写入文件“%@”：%@", path, systemReason(error)));
}

} // namespace DataFiles
