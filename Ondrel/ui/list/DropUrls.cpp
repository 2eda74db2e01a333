/*
 * Turns the URL list of a drag into local file paths and applies the drop rule the file views
 * share. A drag with no local file is ignored; a drag with at least one is taken as a move.
 * refuseWithoutLocalFiles calls localPaths itself, so its callers need no check of their own.
 */
#include "DropUrls.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace DropUrls {

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
            continue;
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            continue;
        // Only an absolute decoded path is kept, so a file URL whose path is relative is left out.
        const QString path = url.path(QUrl::FullyDecoded);
        if (path.startsWith(u'/'))
            paths << path;
    }
    return paths;
}

bool refuseWithoutLocalFiles(QDropEvent *event)
{
    if (!localPaths(event->mimeData()).isEmpty())
        return false;
    event->ignore();
    return true;
}

void acceptAsMove(QDropEvent *event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace DropUrls
