/*
 * Looks up and starts applications and terminals for files. Lookups and launches run on the
 * general worker pool, and their outcomes are handled through whenReady with this object as
 * context. Lookup answers are cached by lower-case extension, so later files of the same type get
 * a finished future without another lookup.
 */
#include "AppLauncher.h"

#include "Applications.h"
#include "FileNames.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QFileInfo>
#include <QtConcurrent>

AppLauncher::AppLauncher(QObject *parent) : QObject(parent) {}

QFuture<QList<Applications::App>> AppLauncher::appsFor(const QString &path)
{
    using Apps = QList<Applications::App>;
    // Lower-casing lets files ending in .JPG and .jpg share one cache entry. A file with no
    // extension gets an empty key and is never cached.
    const QString key = FileNames::extension(QFileInfo(path).fileName()).toLower();
    if (!key.isEmpty()) {
        // The cached list is copied into a future that is already finished.
        if (const auto cached = m_appsCache.constFind(key); cached != m_appsCache.constEnd())
            return QtFuture::makeReadyFuture<Apps>(Apps(*cached));
    }
    const QFuture<Apps> lookup = QtConcurrent::run(&WorkerPools::general(), m_appsLookup, path);
    if (!key.isEmpty())
        // A failed lookup caches nothing; whoever asked learns of it from the future.
        whenReady(lookup, this, [this, key](const Apps &apps) { m_appsCache.insert(key, apps); },
                  [](const std::exception_ptr &) {});
    return lookup;
}

void AppLauncher::openWith(const QString &path, const QString &appId)
{
    // The launch runs on a worker. Only a reported launch error reaches launchFailed, and an
    // exception from the worker is dropped.
    const QFuture<Applications::Launch> launched = QtConcurrent::run(&WorkerPools::general(), &Applications::launch, appId, path);
    whenReady(launched, this, [this, path](const Applications::Launch &launch) {
        if (launch.error)
            emit launchFailed(path, *launch.error);
    }, [](const std::exception_ptr &) {});
}

void AppLauncher::openInTerminal(const QString &folder)
{
    // Runs on the calling thread and signals only when openTerminal returns false.
    if (!Applications::openTerminal(folder))
        emit terminalFailed(folder);
}

QList<Volume> AppLauncher::cloudDrives() const
{
    return Applications::cloudDrives();
}

