#include "WorkerPools.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QThreadPool>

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
