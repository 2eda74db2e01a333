/*
 * Helpers for the browser tests that build trees on disk and synthetic FileItems. makeTree makes a
 * folder under the test root and fills it, names lists item names in order, and item builds an
 * item without touching the disk.
 */
#include "BrowserTestSupport.h"

#include "TestSupport.h"
#include "WorkerPools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThreadPool>

namespace BrowserTest {

QString makeTree(const QString &relative, const QStringList &entries)
{
    const QString folder = TestSupport::makeFolder(relative);
    for (const QString &entry : entries) {
        // A trailing slash marks a sub-folder, created with any missing parents; every other entry
        // becomes a file.
        if (entry.endsWith(u'/'))
            QDir().mkpath(folder + u'/' + entry);
        else
            makeFile(folder + u'/' + entry);
    }
    return folder;
}

void makeFile(const QString &path, qint64 size)
{
    // `size` bytes of 'x'; a size of zero gives an empty file.
    TestSupport::writeFile(path, QByteArray(size, 'x'));
}

QStringList names(const QList<FileItem> &items)
{
    QStringList list;
    for (const FileItem &item : items)
        list << item.name;
    return list;
}

FileItem item(const QString &name, bool isDir, qint64 size, const QDateTime &created,
              const QString &kind, const QStringList &tags, const QString &folder)
{
    FileItem result;
    // With the default folder, item("a") has the path /tmp/x/a, the form the tests use in
    // selections.
    result.path = folder + u'/' + name;
    result.name = name;
    result.isDir = isDir;
    result.size = size;
    result.created = created;
    result.modified = created;
    result.kind = kind;
    result.tags = tags;
    return result;
}

} // namespace BrowserTest
