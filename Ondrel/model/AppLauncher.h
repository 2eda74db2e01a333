#pragma once

#include "Applications.h"
#include "Volumes.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Opening a window's files with applications, terminals in its folders, and the cloud
// folders GIO reports.
class AppLauncher : public QObject
{
    Q_OBJECT

public:
    explicit AppLauncher(QObject *parent = nullptr);

    // The applications able to open the file, sorted by name, looked up on a worker (the
    // desktop database is read from disk). Cached by lower-case extension: a cached answer
    // is a finished future. Files without an extension are asked about every time.
    QFuture<QList<Applications::App>> appsFor(const QString &path);
    // The cached answers of appsFor(), by lower-case extension.
    const QHash<QString, QList<Applications::App>> &appsCache() const { return m_appsCache; }
    using AppsLookup = std::function<QList<Applications::App>(const QString &path)>;
    // Replaces the lookup appsFor() runs on its worker (tests); Applications::forFileNamed
    // by default.
    void setAppsLookup(AppsLookup lookup) { m_appsLookup = std::move(lookup); }
    // Starts the application with the file on a worker; launchFailed() tells when it would not.
    void openWith(const QString &path, const QString &appId);
    // Opens a terminal in the folder; terminalFailed() tells when none is installed or it
    // would not start.
    void openInTerminal(const QString &folder);
    // The online-account folders GIO reports, by display name; read anew each time.
    QList<Volume> cloudDrives() const;

signals:
    void launchFailed(const QString &path, const LaunchError &error);
    void terminalFailed(const QString &folder);

private:
    QHash<QString, QList<Applications::App>> m_appsCache;
    AppsLookup m_appsLookup = &Applications::forFileNamed;
};
