/*
 * Holds the one naming thread pool, made on the first call with four threads, and reduces a
 * listing to the paths naming may handle, keeping their order.
 */
#include "NamingWork.h"

#include "FileFilter.h"
#include "WorkerPools.h"

QThreadPool &namingPool()
{
    static QThreadPool *pool = WorkerPools::lifelong(QStringLiteral("Naming"), 4);
    return *pool;
}

QStringList namingCandidates(const QList<FileItem> &items)
{
    QStringList paths;
    for (const FileItem &item : items) {
        if (!FileFilter::excludedFromNaming(item.path, item.isDir))
            paths << item.path;
    }
    return paths;
}
