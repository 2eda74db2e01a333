/*
 * Keeps a process-wide, mutex-guarded list of named reset callbacks in registration order; names()
 * lists them and resetAll() runs a snapshot of them.
 */
#include "Resettable.h"

#include <QMutex>

#include <vector>

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

struct Entry
{
    QString name;
    std::function<void()> reset;
};

std::vector<Entry> &resets()
{
    static std::vector<Entry> list;
    return list;
}

} // namespace

void Resettable::add(const QString &name, std::function<void()> reset)
{
    QMutexLocker locker(&lock());
    resets().push_back({name, std::move(reset)});
}

QStringList Resettable::names()
{
    QMutexLocker locker(&lock());
    QStringList list;
    for (const Entry &entry : resets())
        list << entry.name;
    return list;
}

void Resettable::resetAll()
{
    std::vector<Entry> copy;
    {
        QMutexLocker locker(&lock());
        // Copying takes a snapshot, so an entry added by a running reset is not run in this pass,
        // and add() can take the lock meanwhile.
        copy = resets();
    }
    // Outside the lock: a reset may create another registered object.
    for (const Entry &entry : copy)
        entry.reset();
}
