/*
 * Sends files and addresses to the desktop's opener unless a handler is installed; that handler
 * lives in one mutex-guarded global which ScopedHandler swaps in and back out. openFile() first
 * tries GIO's default application on a worker pool, then falls back to QDesktopServices on the
 * context's thread.
 */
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

// Installs the handler under the lock and returns the one it replaced, which ScopedHandler keeps
// to restore later.
std::function<bool(const QUrl &)> exchange(std::function<bool(const QUrl &)> handler)
{
    QMutexLocker locker(&handlerLock);
    std::swap(installed, handler);
    return handler;
}

// A copy is returned, so the handler runs after the lock is released.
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

void openFile(const QString &path, QObject *context, std::function<void(const Applications::Launch &)> done)
{
    if (path.isEmpty()) {
        done({});
        return;
    }
    if (const std::function<bool(const QUrl &)> handler = current()) {
        done({handler(QUrl::fromLocalFile(path))});
        return;
    }
    // Parented to context: deleting context deletes the watcher and its connection, so done never
    // runs afterwards.
    auto *watcher = new QFutureWatcher<Applications::Launch>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, path, done = std::move(done)] {
        watcher->deleteLater();
        const QFuture<Applications::Launch> launched = watcher->future();
        const Applications::Launch launch = launched.resultCount() > 0 ? launched.result() : Applications::Launch{};
        // The default application would not start: the desktop's opener would pick it again.
        if (launch.started || launch.error) {
            done(launch);
            return;
        }
        // No application for the type in GIO's database: the desktop may know another way.
        done({QDesktopServices::openUrl(QUrl::fromLocalFile(path))});
    });
    // launchDefault runs on the general worker pool; finished is delivered on the watcher's
    // thread, which is the context's.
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
