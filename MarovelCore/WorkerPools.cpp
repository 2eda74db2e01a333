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

void add(QThreadPool *pool, const QString &name, int maxThreads)
{
    pool->setObjectName(name);
    pool->setMaxThreadCount(maxThreads);
    const QMutexLocker locker(&poolsLock());
    pools().append(pool);
}

} // namespace

QThreadPool *lifelong(const QString &name, int maxThreads)
{
    auto *pool = new QThreadPool;
    add(pool, name, maxThreads);
    return pool;
}

OwnedPool::OwnedPool(const QString &name, int maxThreads)
{
    add(this, name, maxThreads);
}

OwnedPool::~OwnedPool()
{
    {
        const QMutexLocker locker(&poolsLock());
        pools().removeOne(this);
    }
    waitForDone();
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
    // A task of one pool may start work on another: look until all are idle at once. The
    // pools are only looked at with the list locked (an owned pool may go away), and never
    // waited on with it locked (a task may make a pool meanwhile), so this polls.
    for (;;) {
        bool idle = QThreadPool::globalInstance()->activeThreadCount() == 0;
        if (idle) {
            const QMutexLocker locker(&poolsLock());
            for (const QThreadPool *pool : std::as_const(pools())) {
                if (pool->activeThreadCount() > 0) {
                    idle = false;
                    break;
                }
            }
        }
        if (idle)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
}

} // namespace WorkerPools
