#include "Waits.h"

#include "WorkerPools.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

namespace TestSupport {

bool waitUntil(const std::function<bool()> &done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

void finishWork()
{
    // A delivered result may start more work (a listing starts its thumbnails): a few rounds.
    for (int round = 0; round < 4; ++round) {
        WorkerPools::waitForAll(30000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Objects let go with deleteLater() go too: no event loop of a test would end before.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace TestSupport
