// Opening files with applications, terminals and cloud folders of the browser window.
#include "BrowserState.h"

#include "Applications.h"
#include "FileNames.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QFileInfo>
#include <QtConcurrent>

QFuture<QList<Applications::App>> BrowserState::appsFor(const QString &path)
{
    using Apps = QList<Applications::App>;
    const QString key = FileNames::extension(QFileInfo(path).fileName()).toLower();
    if (!key.isEmpty()) {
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

void BrowserState::openWith(const QString &path, const QString &appId)
{
    Applications::launch(appId, path);
}

void BrowserState::openInTerminal(const QString &folder)
{
    Applications::openTerminal(folder);
}

QList<Volume> BrowserState::cloudDrives() const
{
    return Applications::cloudDrives();
}

