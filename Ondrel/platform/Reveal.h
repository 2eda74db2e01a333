#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingCall>
#include <QStringList>

// Showing files in the desktop's file manager, selected in their folders, through the
// freedesktop FileManager1 D-Bus interface. Nothing here waits: each call ends later.
namespace Reveal {

inline constexpr char service[] = "org.freedesktop.FileManager1";
inline constexpr char objectPath[] = "/org/freedesktop/FileManager1";
inline constexpr char interface[] = "org.freedesktop.FileManager1";

// How long a file manager may take to answer, starting included.
inline constexpr int answerTimeoutMs = 8000;

// Asks the bus daemon which connection owns FileManager1: its unique name, or an error
// when none does.
QDBusPendingCall askOwner(const QDBusConnection &bus);

// Asks the file manager on `bus` to show the items at `paths`; one that is not running but
// can be started on demand is started by the bus. The call ends with its answer, an error,
// or after answerTimeoutMs.
QDBusPendingCall showItems(const QStringList &paths, const QDBusConnection &bus);

// Whether a failed showItems() means that there is no file manager to ask at all, rather
// than one that could not show the items.
bool noFileManager(const QDBusError &error);

} // namespace Reveal
