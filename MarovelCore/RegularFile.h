#pragma once

#include "UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

// Opening the files whose content is read (documents, images, cached thumbnails, what a
// thumbnailer wrote) so that a pipe, a device or a socket under the name never blocks the
// reader: the name is opened with O_NONBLOCK, and what was opened must be a regular file by
// fstat, so a file swapped for a pipe after any earlier check is refused too. The
// descriptor reads in blocking mode again once checked.
namespace RegularFile {

enum class Links { follow, refuse };

// A close-on-exec descriptor reading the regular file at `path`; invalid when the name
// cannot be opened or is no regular file (errno then says why: EINVAL for another kind,
// ELOOP for a refused symbolic link).
UniqueFd open(const QString &path, Links links = Links::follow);

// `file` set to read that descriptor (it closes it); false as above.
bool open(QFile &file, const QString &path, Links links = Links::follow);

// At most `limit` bytes from the start of the regular file at `path`; none when it cannot
// be opened as one.
std::optional<QByteArray> read(const QString &path, qint64 limit, Links links = Links::follow);

// A name of the open file for libraries that take only names: /proc/self/fd/N. Opening it
// opens the very file the descriptor holds, whatever the name it came from now names.
QString descriptorPath(int fd);

} // namespace RegularFile
