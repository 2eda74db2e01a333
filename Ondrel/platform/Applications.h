#pragma once

#include "LaunchError.h"
#include "Volumes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The desktop's applications (desktop entries known to GIO) for opening files, terminals
// and online-account folders. Applications are named by their desktop-file id
// ("org.example.Viewer.desktop").
//
// The lookups and launches (forMimeType, forFile, forFileNamed, displayName, iconName,
// launch, launchDefault) block: they read the desktop database and desktop files from disk,
// and forFile reads the file itself. Call them off the GUI thread; on the GUI thread they
// refuse, log a warning and answer nothing.
namespace Applications {

// An application able to open a file: its desktop-file id, display name and icon (GIO's
// text of it: a theme name, a file path or a serialised list of names; see Kit::appIcon).
struct App
{
    QString id;
    QString name;
    QString icon;

    // The same application: the icon is how it looks, not which one it is.
    bool operator==(const App &other) const { return id == other.id && name == other.name; }
};

// How starting an application with a file ended: started, or not, with the reason when
// there was an application that would not start.
struct Launch
{
    bool started = false;
    std::optional<LaunchError> error = {};
};

// The applications that can open files of the MIME type: those GIO recommends for it, its
// fallbacks (applications for the types it belongs to) and those that open any file. Each
// once (by id), sorted by display name with digits by value.
QStringList forMimeType(const QString &mimeType);
// The same for the file at `path`, its type found by name and content. Not cached.
QStringList forFile(const QString &path);
// forFile() with each application's display name.
QList<App> forFileNamed(const QString &path);

QString displayName(const QString &appId);
QString iconName(const QString &appId);

// Starts the application with the file and waits for it to be started.
Launch launch(const QString &appId, const QString &path);
// The same with the default application for the file's type (found by name and content);
// not started and no error when the type has none.
Launch launchDefault(const QString &path);

// The first of ghostty, x-terminal-emulator and xterm found on PATH; empty when none.
QString terminal();
// Starts terminal() with `folder` as its working directory; false when there is none.
bool openTerminal(const QString &folder);

// The folders of online-account mounts (cloud storage) GIO reports, by display name.
QList<Volume> cloudDrives();

} // namespace Applications
