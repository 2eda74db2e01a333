#pragma once

#include <QStringList>

#include <functional>

// Process-wide objects that keep state read from the environment (a settings file opened
// once, paths under HOME, an outcome remembered for the session) register how to start
// over. A test runner calls resetAll() after it gives a test fresh folders, so no test sees
// what the one before it left behind.
namespace Resettable {

// Called once by each such object, usually where it is made; `name` is its class's name.
void add(const QString &name, std::function<void()> reset);

// The names of the objects registered so far, in the order they were added.
QStringList names();

// Runs every registered reset, in the order they were added. Call with no background work
// running: a reset may replace what a worker is reading.
void resetAll();

} // namespace Resettable
