#include "WorkerPools.h"

#include "RemoteMounts.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace WorkerPools {

namespace {

QMutex &poolsLock()
{
    static QMutex lock;
    return lock;
}

QList<QThreadPool *> &pools()
{
    static QList<QThreadPool *> all;
    return all;
}

} // namespace

QThreadPool *lifelong(const QString &name, int maxThreads)
{
    auto *pool = new QThreadPool;
    pool->setObjectName(name);
    pool->setMaxThreadCount(maxThreads);
    const QMutexLocker locker(&poolsLock());
    pools().append(pool);
    return pool;
}

QThreadPool &general()
{
    static QThreadPool *const pool = [] {
        QThreadPool *made =
            lifelong(QStringLiteral("General"), qMax(4, QThread::idealThreadCount()));
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

QThreadPool &remote()
{
    static QThreadPool *const pool = lifelong(QStringLiteral("Remote mounts"), 4);
    return *pool;
}

QThreadPool &forPath(const QString &path)
{
    return RemoteMounts::contains(path) ? remote() : general();
}

void startQtPoolThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    // A pool starts a thread only when none is idle: each task holds its thread until all
    // have one (or a moment has passed), so every thread starts. Nothing here waits.
    const int threads = pool->maxThreadCount();
    auto arrived = std::make_shared<std::atomic_int>(0);
    auto allArrived = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i) {
        pool->start([arrived, allArrived, threads] {
            if (++*arrived == threads)
                allArrived->release(threads - 1);
            else
                allArrived->tryAcquire(1, 2000);
        });
    }
}

bool waitForAll(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    // A task of one pool may start work on another: go round until all are idle at once.
    for (;;) {
        QList<QThreadPool *> all{QThreadPool::globalInstance()};
        {
            const QMutexLocker locker(&poolsLock());
            all += pools();
        }
        bool idle = true;
        for (QThreadPool *pool : std::as_const(all)) {
            if (pool->activeThreadCount() > 0) {
                idle = false;
                pool->waitForDone(int(qMax<qint64>(0, deadline.remainingTime())));
            }
        }
        if (idle)
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace WorkerPools
