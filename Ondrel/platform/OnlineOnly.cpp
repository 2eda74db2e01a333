/*
 * Keeps one process-wide OnlineOnly query behind a mutex: shared() hands out the current one,
 * setShared() replaces it, and the default SystemOnlineOnly answers by asking OnlineFiles.
 */
#include "OnlineOnly.h"

#include "OnlineFiles.h"
#include "Resettable.h"

#include <QMutex>
#include <QThread>

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<OnlineOnly> &current()
{
    static std::shared_ptr<OnlineOnly> query = [] {
        // Built on first use; the reset hook puts a fresh system query back.
        Resettable::add(QStringLiteral("OnlineOnly"), [] { OnlineOnly::setShared(nullptr); });
        return std::make_shared<SystemOnlineOnly>();
    }();
    return query;
}

} // namespace

bool SystemOnlineOnly::isOnlineOnly(const QString &path) const
{
    return OnlineFiles::isOnlineOnly(path);
}

void OnlineOnly::pause(std::chrono::milliseconds duration)
{
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

std::shared_ptr<OnlineOnly> OnlineOnly::shared()
{
    QMutexLocker locker(&lock());
    return current();
}

void OnlineOnly::setShared(std::shared_ptr<OnlineOnly> query)
{
    QMutexLocker locker(&lock());
    // A null query restores the system one, so current() never holds null.
    current() = query ? std::move(query) : std::make_shared<SystemOnlineOnly>();
}
