#pragma once

#include <QStringList>

class QDropEvent;
class QMimeData;

// The local files a drag carries, as any application writes them into text/uri-list:
// "file:" URLs with no host or the host "localhost", percent-encoding undone. Other URLs
// (another host, http, ...) are left out; text alone carries no files.
namespace DropUrls {

QStringList localPaths(const QMimeData *data);

// For the file views' drag handlers, which move what is dropped: refuses a drag that
// carries no local files (and says so), and takes one that does as a move.
bool refuseWithoutLocalFiles(QDropEvent *event);
void acceptAsMove(QDropEvent *event);

} // namespace DropUrls
