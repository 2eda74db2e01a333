#pragma once

#include <chrono>
#include <functional>

// A time limit for one piece of heavy work done on one thread (recognising or decoding an
// image). It counts the CPU time of the thread doing the work, so a run that waits for
// cores while many others run is not cut short; a wall-clock ceiling of six times the limit
// still ends a run starved for so long that nobody waits for it any more.
//
// Made, asked and left on the thread that does the work: that thread's CPU time is counted.
class WorkLimit
{
public:
    using Clock = std::function<std::chrono::nanoseconds()>;
    // Where the two times are read: the calling thread's CPU time and a steady wall clock.
    // A test puts in its own.
    struct Clocks
    {
        Clock cpu;
        Clock wall;
    };
    static constexpr int wallFactor = 6;

    explicit WorkLimit(std::chrono::milliseconds cpu, Clocks clocks = threadClocks());

    // Whether the work has used its CPU time, or its wall-clock ceiling has passed.
    bool exceeded() const;
    std::chrono::milliseconds cpuLimit() const { return m_cpuLimit; }

    static Clocks threadClocks();

private:
    std::chrono::milliseconds m_cpuLimit;
    Clocks m_clocks;
    std::chrono::nanoseconds m_cpuStart;
    std::chrono::nanoseconds m_wallStart;
};
