#pragma once

#include <QString>
#include <QThreadPool>

// Thread pools kept for the whole run, each with threads of its own so that slow work of
// one kind (a hung mount, a minutes-long naming request) never queues the others. They are
// never destroyed; whoever ends the process without the application's quit (a test run)
// waits for them first, so no task still runs while the process takes its memory down.
namespace WorkerPools {

// A new lifelong pool named `name` with at most `maxThreads` threads.
QThreadPool *lifelong(const QString &name, int maxThreads);

// The lifelong pool for short background work that has no pool of its own (a listing, a
// look-up). Ours never goes to Qt's global pool: Qt's drawing on the GUI thread hands
// pieces of large fills and scalings to that pool and waits for them, so work of ours
// queued there would make the GUI thread wait. Its threads are kept once started.
QThreadPool &general();

// The lifelong pool for work on remote mounts (listings, watches, free space, unmounting):
// a few threads of its own, so a mount that hangs holds these and never the general pool,
// and local folders stay responsive meanwhile.
QThreadPool &remote();
// The pool for work on `path`: remote() when it lies on a remote mount, else general().
QThreadPool &forPath(const QString &path);

// Keeps the threads of Qt's global pool for the whole run and starts them now, so Qt's
// drawing never waits for a thread to start on the GUI thread. Called once, at start-up.
void startQtPoolThreads();

// Waits until the global pool, every lifelong pool and every owned pool are idle, `msecs`
// in all; false when some work was still running then.
bool waitForAll(int msecs);

// A pool that belongs to one object (a writer's serial worker, an agent's own threads)
// rather than to the whole run. waitForAll() waits for it while it exists; destroying it
// waits for its tasks.
class OwnedPool : public QThreadPool
{
public:
    OwnedPool(const QString &name, int maxThreads);
    ~OwnedPool() override;
};

} // namespace WorkerPools
