#include "NamingWork.h"

#include "Defaults.h"
#include "FileFilter.h"
#include "Namer.h"
#include "WorkerPools.h"

QThreadPool &namingPool()
{
    static QThreadPool *pool = WorkerPools::lifelong(QStringLiteral("Naming"), 4);
    return *pool;
}

QString preferredModel()
{
    const QString model = Defaults::shared().value(Namer::preferredModelKey).toString();
    return model.isEmpty() ? Namer::defaultModel : model;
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
