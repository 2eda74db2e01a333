#pragma once

#include <functional>

// Tests wait for a condition, never for a fixed time: a fixed wait is too short on a busy
// machine and proves nothing when the test asserts that something does not happen.
namespace TestSupport {

// Runs the calling thread's event loop until `done` holds or `ms` pass; returns `done()`.
bool waitUntil(const std::function<bool()> &done, int ms = 10000);

// Runs the background work already started to its end: the worker pools go idle, the
// results they queued for this thread are delivered and objects let go with deleteLater()
// are deleted, rounds over until nothing new comes.
// A test that asserts an absence ("no second listing", "no status") calls this first.
void finishWork();

} // namespace TestSupport
