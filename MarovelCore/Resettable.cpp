#include "Resettable.h"

#include <QMutex>

#include <vector>

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

std::vector<std::function<void()>> &resets()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

void Resettable::add(std::function<void()> reset)
{
    QMutexLocker locker(&lock());
    resets().push_back(std::move(reset));
}

void Resettable::resetAll()
{
    std::vector<std::function<void()>> copy;
    {
        QMutexLocker locker(&lock());
        copy = resets();
    }
    // Outside the lock: a reset may create another registered object.
    for (const auto &reset : copy)
        reset();
}
