#pragma once

#include "WorkerPools.h"

#include <QString>

#include <chrono>
#include <functional>

// One background worker that runs posted jobs one at a time, in the order they were
// posted. Used for the writes of the browser's small state files, so that a later write
// can never land before an earlier one. Its worker is one of those a test run waits for.
class SerialQueue
{
public:
    explicit SerialQueue(const QString &name);
    ~SerialQueue(); // waits for the jobs already posted

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void post(std::function<void()> job);
    // Blocks until every job posted so far has run. For quitting and for tests; never
    // called on the GUI thread during normal work.
    void waitForIdle();
    // The same for at most `bound`; whether the queue went idle.
    bool waitForIdle(std::chrono::milliseconds bound);

private:
    WorkerPools::OwnedPool m_pool;
};
