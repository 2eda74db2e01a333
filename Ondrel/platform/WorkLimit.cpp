/*
 * Reads the two clocks a WorkLimit compares: the calling thread's CPU time and the steady clock's
 * time since its epoch. The constructor records both once as its start; exceeded() subtracts that
 * start from fresh readings.
 */
#include "WorkLimit.h"

#include <time.h>

namespace {

std::chrono::nanoseconds threadCpuTime()
{
    timespec now{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return std::chrono::nanoseconds::zero();
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::chrono::nanoseconds wallTime()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

} // namespace

WorkLimit::WorkLimit(std::chrono::milliseconds cpu, Clocks clocks)
    : m_cpuLimit(cpu), m_clocks(std::move(clocks)), m_cpuStart(m_clocks.cpu()),
      m_wallStart(m_clocks.wall())
{
}

bool WorkLimit::exceeded() const
{
    const auto cpu = m_clocks.cpu() - m_cpuStart;
    const auto wall = m_clocks.wall() - m_wallStart;
    // With a 500 ms limit the work ends after 500 ms of CPU time or after 3 s of wall time,
    // whichever comes first.
    return cpu >= m_cpuLimit || wall >= wallFactor * m_cpuLimit;
}

WorkLimit::Clocks WorkLimit::threadClocks()
{
    return {&threadCpuTime, &wallTime};
}
