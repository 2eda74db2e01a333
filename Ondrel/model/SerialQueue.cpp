#include "SerialQueue.h"

// With a single thread the pool's queue runs jobs of equal priority first in, first out.
SerialQueue::SerialQueue(const QString &name) : m_pool(name, 1) {}

SerialQueue::~SerialQueue()
{
    m_pool.waitForDone();
}

void SerialQueue::post(std::function<void()> job)
{
    m_pool.start(std::move(job));
}

void SerialQueue::waitForIdle()
{
    m_pool.waitForDone();
}

bool SerialQueue::waitForIdle(std::chrono::milliseconds bound)
{
    return m_pool.waitForDone(int(bound.count()));
}
