/*
 * Samples the call stack of the thread that creates the sampler while it goes without a beat, and
 * reports its longest gaps. The constructor installs a SIGPROF handler and arms a kernel timer
 * aimed at that thread every 2 ms. Once 3 ms have passed since the last beat, the handler stores
 * stacks in a fixed static array. beat() records each gap over the threshold with its processor
 * and queue time from schedstat, and rolls the sample count back after a short gap, so only stalls
 * keep their samples. report() ranks the stalls, resolves each distinct frame address once through
 * addr2line, and prints every stall's samples.
 */
#include "StallSampler.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int maxFrames = 48;
// 32768 samples at most. The handler keeps counting past this but stores nothing, so beat() and
// report() clamp the count to this bound.
constexpr int maxSamples = 1 << 15;
// Sampling starts this far into a gap between beats, so a stall's start is seen too.
constexpr long long sampleFrom = 3'000'000;

struct Sample
{
    // The value of beatNumber while the gap lasts; beat() files the stall under this same number
    // before incrementing it, which is how report() matches samples to stalls.
    unsigned long long beat;
    long long intoStall; // ns since the last beat
    int depth;
    void *frames[maxFrames];
};

// Written by the signal handler only: no allocation there.
Sample samples[maxSamples];
std::atomic<int> sampleCount{0};
std::atomic<unsigned long long> beatNumber{0};
// Shared with the signal handler, so it is atomic; the handler compares now() against it.
std::atomic<long long> lastBeatAt{0};

long long now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // For example, 2 s and 5 ns gives 2'000'000'005 ns.
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// The calling thread's time on a processor and time waiting for one, in ns.
std::pair<long long, long long> schedstat()
{
    long long running = 0, queued = 0;
    // The first two fields of the thread's schedstat. If the file is missing or unreadable both
    // stay 0, so the per-gap differences become 0 and the whole gap counts as blocked.
    if (FILE *file = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(file, "%lld %lld", &running, &queued) != 2)
            running = queued = 0;
        std::fclose(file);
    }
    return {running, queued};
}

void onSignal(int)
{
    if (now() - lastBeatAt.load() < sampleFrom)
        return;
    // The counter is bumped even when the array is full; an index at or past maxSamples returns
    // without writing.
    const int i = sampleCount.fetch_add(1);
    if (i >= maxSamples)
        return;
    // backtrace may change errno, and the interrupted code must find its own errno again.
    const int saved = errno;
    Sample &sample = samples[i];
    sample.beat = beatNumber.load();
    sample.intoStall = now() - lastBeatAt.load();
    sample.depth = backtrace(sample.frames, maxFrames);
    errno = saved;
}

// "function (file:line)" for each address, through addr2line on the module that holds it.
std::unordered_map<void *, std::string> resolve(const std::vector<void *> &addresses)
{
    std::unordered_map<std::string, std::vector<std::pair<void *, uintptr_t>>> byModule;
    std::unordered_map<void *, std::string> names;
    for (void *address : addresses) {
        Dl_info info{};
        // A return address points after the call: step back one byte into it.
        if (!dladdr(static_cast<char *>(address) - 1, &info) || !info.dli_fname) {
            names[address] = "??";
            continue;
        }
        // The address is relative to the module's load base, so addr2line can read a shared
        // library: 0x7f0000001234 in a module loaded at 0x7f0000000000 gives 0x1233.
        const auto offset = uintptr_t(address) - 1 - uintptr_t(info.dli_fbase);
        byModule[info.dli_fname].push_back({address, offset});
    }
    for (const auto &[module, entries] : byModule) {
        // -a starts each address's block with the address; -i adds its inlined callers.
        std::string command = "addr2line -a -C -f -i -e '" + module + "'";
        for (const auto &entry : entries) {
            char hex[32];
            std::snprintf(hex, sizeof hex, " 0x%zx", size_t(entry.second));
            command += hex;
        }
        command += " 2>/dev/null";
        std::vector<std::string> lines;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            char buffer[8192];
            while (std::fgets(buffer, sizeof buffer, pipe)) {
                std::string line = buffer;
                if (!line.empty() && line.back() == '\n')
                    line.pop_back();
                lines.push_back(line);
            }
            pclose(pipe);
        }
        // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
        const std::string base = module.substr(module.rfind('/') + 1);
        size_t at = 0;
        for (const auto &entry : entries) {
            std::string joined;
            // Skips the "0x…" line that -a puts before each address's block.
            if (at < lines.size() && lines[at].rfind("0x", 0) == 0)
                ++at;
            // Pairs of lines, innermost first: function, then file:line.
            while (at + 1 < lines.size() && lines[at].rfind("0x", 0) != 0) {
                std::string fn = lines[at], file = lines[at + 1];
                file = file.substr(file.rfind('/') + 1);
                if (fn.size() > 160)
                    fn = fn.substr(0, 160) + "...";
                if (fn != "??")
                    joined += (joined.empty() ? "" : " <- ") + fn + " (" + file + ")";
                at += 2;
            }
            names[entry.first] = (joined.empty() ? std::string("??") : joined) + " [" + base + "]";
        }
    }
    return names;
}

} // namespace

StallSampler::StallSampler(std::chrono::nanoseconds threshold)
    : m_threshold(threshold.count()), m_thread(pid_t(syscall(SYS_gettid)))
{
    void *warm[1];
    backtrace(warm, 1); // loads the unwinder now, not inside the handler
    struct sigaction action{};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, nullptr);
    m_lastBeat = now();
    std::tie(m_lastRunning, m_lastQueued) = schedstat();
    // Set before the timer is armed, so the first signal measures from a real beat rather than
    // from 0.
    lastBeatAt = m_lastBeat;
    // The kernel sends the signal to this thread every 2 ms, however busy the machine.
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGPROF;
    event._sigev_un._tid = m_thread;
    timer_create(CLOCK_MONOTONIC, &event, &m_timer);
    const itimerspec every{{0, 2'000'000}, {0, 2'000'000}};
    timer_settime(m_timer, 0, &every, nullptr);
}

StallSampler::~StallSampler()
{
    timer_delete(m_timer);
    signal(SIGPROF, SIG_IGN);
}

void StallSampler::beat()
{
    const long long at = now();
    const auto [running, queued] = schedstat();
    // m_threshold is in ns: with 12 ms, a 15 ms gap is a stall.
    const bool stalled = at - m_lastBeat > m_threshold;
    if (stalled)
        m_stalls[beatNumber.load()] = {at - m_lastBeat, running - m_lastRunning, queued - m_lastQueued};
    m_lastBeat = at;
    m_lastRunning = running;
    m_lastQueued = queued;
    lastBeatAt = at;
    beatNumber.fetch_add(1);
    // The samples of a gap too short to count are dropped.
    if (!stalled)
        sampleCount.store(std::min(m_firstSample, maxSamples));
    // Marks where the next gap's samples begin; after a kept stall, the samples below this mark
    // stay.
    m_firstSample = std::min(sampleCount.load(), maxSamples);
}

void StallSampler::report(std::FILE *out, int longest) const
{
    std::vector<std::pair<long long, unsigned long long>> stalls;
    for (const auto &[beat, stall] : m_stalls)
        stalls.push_back({stall.length - stall.queued, beat});
    // Sorting through reverse iterators puts the longest first.
    std::sort(stalls.rbegin(), stalls.rend());
    if (int(stalls.size()) > longest)
        stalls.resize(size_t(longest));
    const int count = std::min(sampleCount.load(), maxSamples);
    std::vector<void *> addresses;
    for (int i = 0; i < count; ++i)
        addresses.insert(addresses.end(), samples[i].frames, samples[i].frames + samples[i].depth);
    std::sort(addresses.begin(), addresses.end());
    // Duplicates are removed so each address is resolved once, with one addr2line run per module.
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    const auto names = resolve(addresses);
    std::fprintf(out, "stalls longer than %.1f ms: %zu\n", m_threshold / 1e6, m_stalls.size());
    for (const auto &[length, beat] : stalls) {
        const Stall &stall = m_stalls.at(beat);
        std::fprintf(out, "\n=== stall of %.1f ms: %.1f running, %.1f waiting for a processor, %.1f blocked\n",
                     stall.length / 1e6, stall.running / 1e6, stall.queued / 1e6,
                     (stall.length - stall.running - stall.queued) / 1e6);
        // Each reported stall scans every stored sample, keeping only those whose beat number
        // matches it.
        for (int i = 0; i < count; ++i) {
            if (samples[i].beat != beat)
                continue;
            std::fprintf(out, "  -- sample at %.1f ms\n", samples[i].intoStall / 1e6);
            // Frame 0 and 1 are the handler and the signal trampoline.
            for (int f = 2; f < samples[i].depth; ++f)
                std::fprintf(out, "     %s\n", names.at(samples[i].frames[f]).c_str());
        }
    }
}
