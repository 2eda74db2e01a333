#pragma once

#include "Telemetry.h"
#include "Waits.h"

namespace TestSupport {

// Waits until every usage event tracked so far has reached its server and been answered:
// the background work that may track more ends first. A test that asserts that no event
// (or no second one) was sent calls this before counting.
inline bool telemetryDelivered(int ms = 10000)
{
    finishWork();
    return waitUntil([] { return Telemetry::requestsInFlight() == 0; }, ms);
}

} // namespace TestSupport
