#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <ctime>

#include <sys/types.h>

// Finds where a thread stalls: the thread calls beat() often (from a timer); a kernel
// timer sends it SIGPROF every 2 ms, and the signal handler records the thread's call
// stack when no beat came for 3 ms. A stack taken in a blocking call (a lock, a read) shows
// the wait as well as work. report() prints, for the longest gaps over `threshold`, their
// length (split into time on a processor, time waiting for one, and the rest: blocked) and
// the stacks taken during them, resolved to function names with addr2line. Gaps are ranked
// by their length less the wait for a processor. One sampler at a time per process; create
// it on the thread to watch.
class StallSampler
{
public:
    explicit StallSampler(std::chrono::nanoseconds threshold);
    ~StallSampler();

    StallSampler(const StallSampler &) = delete;
    StallSampler &operator=(const StallSampler &) = delete;

    void beat();
    void report(std::FILE *out, int longest) const;

private:
    const long long m_threshold;
    const pid_t m_thread;
    struct Stall
    {
        long long length; // ns between two beats
        long long running; // of which on a processor
        long long queued; // of which runnable, waiting for a processor
    };
    std::map<unsigned long long, Stall> m_stalls; // by beat number
    long long m_lastBeat = 0, m_lastRunning = 0, m_lastQueued = 0;
    int m_firstSample = 0; // of the current gap
    timer_t m_timer{};
};
