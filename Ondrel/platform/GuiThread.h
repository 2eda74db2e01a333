#pragma once

#include <QCoreApplication>
#include <QThread>

// Whether the calling thread is the application's GUI thread (the thread of the
// QCoreApplication instance). Code that would wait for the network or the model checks
// it and refuses, so the interface never freezes.
inline bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Hands `object` to the GUI thread when there is an application, so its signals and timers
// belong there whichever thread made it: for process-wide objects that a worker may be the
// first to ask for. Returns `object`.
template<typename T>
T *movedToGuiThread(T *object)
{
    if (const QCoreApplication *app = QCoreApplication::instance())
        object->moveToThread(app->thread());
    return object;
}
