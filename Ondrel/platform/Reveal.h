#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QStringList>

// Showing files in the desktop's file manager, selected in their folders, through the
// freedesktop FileManager1 D-Bus interface.
namespace Reveal {

inline constexpr char service[] = "org.freedesktop.FileManager1";
inline constexpr char objectPath[] = "/org/freedesktop/FileManager1";
inline constexpr char interface[] = "org.freedesktop.FileManager1";

// How long a file manager may take to answer, starting included.
inline constexpr int answerTimeoutMs = 8000;

// Whether another program owns FileManager1 on `bus` or can be started as it. False with
// no bus, no such service, or when this connection owns the name itself. Only the bus
// daemon is asked.
bool offeredElsewhere(const QDBusConnection &bus = QDBusConnection::sessionBus());

// Asks the file manager on `bus` to show the items at `paths`, without waiting: the call
// ends with its answer, an error, or after answerTimeoutMs.
QDBusPendingCall showItems(const QStringList &paths, const QDBusConnection &bus = QDBusConnection::sessionBus());

} // namespace Reveal
