#include "FileTypeSniff.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace FileTypeSniff {

QMimeType ofFile(const QString &path, bool contentOnly)
{
    const QMimeDatabase mimes;
    const QFileInfo info(path);
    if (info.isDir())
        return mimes.mimeTypeForName(QStringLiteral("inode/directory"));
    // Only regular files are read: a pipe or a device could block or never end. The
    // database looks at no more than its first 16 KiB.
    const QByteArray head = RegularFile::read(path, 16 * 1024).value_or(QByteArray());
    return contentOnly ? mimes.mimeTypeForData(head) : mimes.mimeTypeForFileNameAndData(path, head);
}

} // namespace FileTypeSniff
