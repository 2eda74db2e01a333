#include "Opener.h"

#include "Applications.h"
#include "WorkerPools.h"

#include <QDesktopServices>
#include <QFutureWatcher>
#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent>

namespace {

QMutex handlerLock;
std::function<bool(const QUrl &)> installed;

std::function<bool(const QUrl &)> exchange(std::function<bool(const QUrl &)> handler)
{
    QMutexLocker locker(&handlerLock);
    std::swap(installed, handler);
    return handler;
}

std::function<bool(const QUrl &)> current()
{
    QMutexLocker locker(&handlerLock);
    return installed;
}

} // namespace

namespace Opener {

bool open(const QString &path)
{
    if (path.isEmpty())
        return false;
    return openUrl(QUrl::fromLocalFile(path));
}

bool openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const std::function<bool(const QUrl &)> handler = current();
    return handler ? handler(url) : QDesktopServices::openUrl(url);
}

void openFile(const QString &path, QObject *context, std::function<void(bool opened)> done)
{
    if (path.isEmpty()) {
        done(false);
        return;
    }
    if (const std::function<bool(const QUrl &)> handler = current()) {
        done(handler(QUrl::fromLocalFile(path)));
        return;
    }
    auto *watcher = new QFutureWatcher<bool>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, path, done = std::move(done)] {
        watcher->deleteLater();
        const QFuture<bool> launched = watcher->future();
        if (launched.resultCount() > 0 && launched.result()) {
            done(true);
            return;
        }
        // No application for the type in GIO's database: the desktop may know another way.
        done(QDesktopServices::openUrl(QUrl::fromLocalFile(path)));
    });
    watcher->setFuture(QtConcurrent::run(&WorkerPools::general(), &Applications::launchDefault, path));
}

ScopedHandler::ScopedHandler(std::function<bool(const QUrl &)> handler)
    : m_previous(exchange(std::move(handler)))
{
}

ScopedHandler::~ScopedHandler()
{
    exchange(std::move(m_previous));
}

} // namespace Opener
