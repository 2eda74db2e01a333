/*
 * Supplies FileItem's placeholder date and confidence label, the identity form of paths and the
 * size total; the date is built once and each call returns a copy.
 */
#include "FileItem.h"

#include <QDir>

QDateTime FileItem::distantPast()
{
    static const QDateTime date(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

QString FileItem::noConfidence()
{
    return QStringLiteral("\u2014");
}

QString FileItem::identityPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    // A relative path resolves against the current folder and is then cleaned, so "a/./b/" read in
    // /home/x becomes "/home/x/a/b".
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path
                                                      : QDir::current().absoluteFilePath(path));
}

qint64 shownTotalSize(const QList<FileItem> &items)
{
    qint64 total = 0;
    for (const FileItem &item : items) {
        if (!item.isDir)
            total += item.size;
    }
    return total;
}
