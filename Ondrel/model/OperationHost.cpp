/*
 * Implements the two non-virtual helpers on top of the virtual hooks: showMade re-lists every
 * touched folder before it selects what was made.
 */
#include "OperationHost.h"

#include "FileItem.h"
#include "PaneState.h"

#include <QFileInfo>

void OperationHost::showMade(const QList<Pair> &pairs)
{
    refreshFolders(foldersOf(pairs));
    QSet<QString> made;
    for (const Pair &pair : pairs)
        made << pair.second;
    activePane()->setSelection(made);
}

QSet<QString> OperationHost::foldersOf(const QList<Pair> &pairs)
{
    QSet<QString> folders;
    for (const Pair &pair : pairs) {
        for (const QString &path : {pair.first, pair.second}) {
            // An empty side, such as a pair with no source, adds no folder.
            if (!path.isEmpty())
                folders << FileItem::identityPath(QFileInfo(path).path());
        }
    }
    return folders;
}
