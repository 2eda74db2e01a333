#pragma once

#include <QString>

class QThreadPool;

// Thread pools kept for the whole run, each with threads of its own so that slow work of
// one kind (a hung mount, a minutes-long naming request) never queues the others. They are
// never destroyed; whoever ends the process without the application's quit (a test run)
// waits for them first, so no task still runs while the process takes its memory down.
namespace WorkerPools {

// A new lifelong pool named `name` with at most `maxThreads` threads.
QThreadPool *lifelong(const QString &name, int maxThreads);

// Waits until the global pool and every lifelong pool are idle, `msecs` in all; false when
// some work was still running then.
bool waitForAll(int msecs);

} // namespace WorkerPools
