#include "FileTypeSniff.h"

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
    QByteArray head;
    // Only regular files are opened: a pipe or a device could block or never end. The
    // database looks at no more than its first 16 KiB.
    if (info.isFile()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            head = file.read(16 * 1024);
    }
    return contentOnly ? mimes.mimeTypeForData(head) : mimes.mimeTypeForFileNameAndData(path, head);
}

} // namespace FileTypeSniff
