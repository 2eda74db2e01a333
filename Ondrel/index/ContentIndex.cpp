/*
 * Runs the content index as one shared Qt object that keeps the enabled flag, the root folders and
 * the last indexing time in Defaults and publishes state changes as signals. withDatabase is the
 * only way to the database: it opens the database on first use, queues callers while the open is
 * in progress, and always calls them back later on the event loop, giving a null pointer when the
 * open failed. At most one ContentIndexScan runs at a time; a generation counter stamps each scan,
 * so signals from a retired or superseded scan are ignored. A RecursiveWatcher over the existing
 * roots restarts a single-shot timer on every change, and the timer's timeout starts a rescan.
 * Searches go straight to an open database or wait through withDatabase, and report a failure as
 * an exception rather than an empty list.
 */
#include "ContentIndex.h"

#include "Defaults.h"
#include "Resettable.h"
#include "FileFilter.h"
#include "Localization.h"
#include "MarovelPaths.h"
#include "NameCollator.h"
#include "RecursiveWatcher.h"
#include "WhenReady.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>

namespace {

QString describe(const std::exception_ptr &error)
{
    return ContentIndexError::describe(error);
}

// The roots of a first start: the download and desktop folders that exist, never the home
// folder itself (which a desktop without such folders reports).
QStringList defaultRoots()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QStringList roots;
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DesktopLocation}) {
        const QString path = QDir::cleanPath(QStandardPaths::writableLocation(location));
        // Skips a location that is empty, that equals the home folder, that does not exist, or
        // that is already listed, as when the download and desktop locations are one folder.
        if (!path.isEmpty() && path != home && QFileInfo::exists(path) && !roots.contains(path))
            roots << path;
    }
    return roots;
}

QStringList storedRoots()
{
    const QVariant value = Defaults::shared().value(ContentIndex::pathsKey);
    // Only a value that is not a list means nothing has been stored yet and falls back to the
    // defaults; a stored empty list stays empty, and list items that are not strings are dropped.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return defaultRoots();
    QStringList roots;
    for (const QVariant &item : value.toList())
        if (item.typeId() == QMetaType::QString)
            roots << item.toString();
    return roots;
}

QStringList inNameOrder(QStringList roots)
{
    const NameCollator collator;
    // The sort is stable, so paths that collate as equal keep their earlier order.
    std::stable_sort(roots.begin(), roots.end(),
                     [&](const QString &a, const QString &b) { return collator.lessThan(a, b); });
    return roots;
}

} // namespace

ContentIndex &ContentIndex::shared()
{
    // Never destroyed: the termination handler stops it, and nothing runs after that.
    static ContentIndex *instance = [] {
        auto *index = new ContentIndex;
        Resettable::add(QStringLiteral("ContentIndex"), [index] { index->reset(); });
        return index;
    }();
    return *instance;
}

ContentIndex::ContentIndex(Config config, QObject *parent)
    : QObject(parent), m_config(std::move(config))
{
    // When the configuration gives no extractor, the index uses Extractor::extractForIndex.
    if (!m_config.extract)
        m_config.extract = &Extractor::extractForIndex;
    const QVariant enabled = Defaults::shared().value(enabledKey);
    // Only a stored bool that is true enables the index; a missing value or a value of any other
    // type leaves it off.
    m_enabled = enabled.typeId() == QMetaType::Bool && enabled.toBool();
    m_roots = storedRoots();
    const QDateTime last = Defaults::shared().date(lastIndexedAtKey);
    if (last.isValid())
        m_lastIndexedAt = last;

    // QTimer::start restarts a running timer, so a burst of changes yields one rescan,
    // rescanDelayMs after the last change.
    m_rescanTimer.setSingleShot(true);
    connect(&m_rescanTimer, &QTimer::timeout, this, &ContentIndex::rescanNow);
}

ContentIndex::~ContentIndex()
{
    stop();
}

// Reloads the stored settings as the constructor does and clears the counters and errors; dropping
// m_database and m_openError makes the next withDatabase call open the database again.
void ContentIndex::reset()
{
    stop();
    m_database.reset();
    m_openError = nullptr;
    const QVariant enabled = Defaults::shared().value(enabledKey);
    m_enabled = enabled.typeId() == QMetaType::Bool && enabled.toBool();
    m_roots = storedRoots();
    const QDateTime last = Defaults::shared().date(lastIndexedAtKey);
    m_lastIndexedAt = last.isValid() ? std::optional<QDateTime>(last) : std::nullopt;
    m_indexedCount = 0;
    m_progress = 0;
    m_lastError.clear();
    m_searchError.clear();
}

QString ContentIndex::defaultDatabasePath()
{
    return MarovelPaths::appSupport() + QStringLiteral("/content-index.sqlite");
}

// Both OCR sources share one label, and any source not listed here, including an empty one, gets
// the file-name label.
QString ContentIndex::sourceLabel(const QString &source)
{
    if (source == u"pdf-text")
        return L("PDF 文本");
    if (source == u"pdf-ocr" || source == u"image-ocr")
        return QStringLiteral("OCR");
    if (source == u"office")
        return QStringLiteral("Office");
    if (source == u"text")
        return L("文本");
    if (source == u"online")
        return L("在线占位");
    return L("文件名");
}

void ContentIndex::setEnabled(bool on)
{
    // The setting is written even when the value did not change; only the signal depends on a
    // change.
    setEnabledValue(on);
    Defaults::shared().setValue(enabledKey, on);
    if (on)
        startIfNeeded();
    else
        stop();
}

void ContentIndex::startIfNeeded()
{
    if (!m_enabled || m_started)
        return;
    // m_started is set before the asynchronous open, so a second call made while the database is
    // opening returns early.
    m_started = true;
    stopStreams();
    withDatabase([this](DatabasePtr database) {
        if (!database) {
            m_started = false; // the next call tries again
            return;
        }
        // Checked again because stop() or setEnabled(false) may have run while the database was
        // opening.
        if (!m_enabled || !m_started)
            return;
        // Streams and the scan start only after the count is answered or has failed, and only if
        // the index is still running by then.
        const auto counted = [this, database](std::optional<int> documents) {
            setIndexedCount(documents);
            if (!m_enabled || !m_started)
                return; // stopped while counting
            startStreams();
            startScan(database);
        };
        whenReady(database->count(), this, [counted](int documents) { counted(documents); },
                  [counted](const std::exception_ptr &error) {
                      qWarning("content index: the stored documents could not be counted: %s",
                               qUtf8Printable(describe(error)));
                      counted(std::nullopt); // unknown, never 0
                  });
    });
}

void ContentIndex::stop()
{
    // Bumping the generation makes every later signal of the current scan stale; the database
    // connection itself stays open.
    m_started = false;
    ++m_scanGeneration;
    retireScan();
    m_rescanTimer.stop();
    setIsIndexing(false);
    stopStreams();
}

void ContentIndex::rebuild()
{
    if (!m_enabled)
        return;
    // When the index is not yet started, startIfNeeded starts it; either way a scan over the
    // current roots is requested once the database is there.
    startIfNeeded();
    withDatabase([this](DatabasePtr database) {
        if (database && m_enabled && m_started)
            startScan(database);
    });
}

void ContentIndex::addRoot(const QString &path)
{
    // The path is made absolute against the current directory and cleaned, so relative forms and
    // forms with a trailing slash match the stored entries.
    const QString standard = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (!QFileInfo::exists(standard) || m_roots.contains(standard))
        return;
    setRoots(inNameOrder(m_roots + QStringList{standard}));
    persistRoots();
    if (m_enabled)
        rebuild();
}

void ContentIndex::removeRoot(const QString &path)
{
    // The earlier list is kept so that keep can tell whether the path really was a root.
    const QStringList before = m_roots;
    QStringList roots = m_roots;
    roots.removeAll(path);
    setRoots(roots);
    persistRoots();
    // A scan still running would go on storing documents of the removed folder after the
    // deletion below; the rebuild afterwards scans what is left.
    if (m_scan) {
        ++m_scanGeneration;
        retireScan();
        setIsIndexing(false);
    }
    // Documents that could not be deleted would still be found, and no scan prunes them
    // once the folder is no root: the folder stays listed, to be removed again, and the
    // error says why.
    const auto keep = [this, path, wasRoot = before.contains(path)] {
        // The path is restored only if it was a root and nothing has added it back in the
        // meantime.
        if (!wasRoot || m_roots.contains(path))
            return;
        setRoots(inNameOrder(m_roots + QStringList{path}));
        persistRoots();
    };
    withDatabase([this, path, keep](DatabasePtr database) {
        if (!database) {
            keep(); // lastError() says why the database did not open
            return;
        }
        // On success, rebuild rescans the remaining roots; rebuild does nothing when the index is
        // disabled.
        whenReady(database->removeUnder(path), this, [this] { rebuild(); },
                  [this, keep](const std::exception_ptr &error) {
                      keep();
                      setLastError(describe(error));
                  });
    });
}

void ContentIndex::clearStoredData()
{
    // Stopping first keeps a running scan from writing after the clear; the index then stays
    // stopped until startIfNeeded or rebuild runs again.
    stop();
    withDatabase([this](DatabasePtr database) {
        if (!database)
            return;
        whenReady(database->clearAll(), this, [this] {
            setIndexedCount(0);
            setProgress(0);
            setLastIndexedAt(std::nullopt);
            setLastError(QString());
            // The stored time is removed too, so a restart shows no last indexing either.
            Defaults::shared().remove(lastIndexedAtKey);
        }, [this](const std::exception_ptr &error) { setLastError(describe(error)); });
    });
}

QFuture<QList<ContentIndex::SearchResult>> ContentIndex::search(const QString &query)
{
    QString cleaned = query;
    // NUL characters are removed before trimming, so a query that holds nothing else ends up
    // empty.
    cleaned.remove(QChar(0));
    cleaned = cleaned.trimmed();
    // An open database answers the caller's own watcher: one hop back to this thread, not two.
    if (m_enabled && m_database && !cleaned.isEmpty())
        return askDatabase(m_database, cleaned);

    auto promise = std::make_shared<QPromise<QList<SearchResult>>>();
    QFuture<QList<SearchResult>> future = promise->future();
    // The promise is started at once, so the future reports running until answer or fail finishes
    // it.
    promise->start();
    const auto answer = [promise](const QList<SearchResult> &results) {
        promise->addResult(results);
        promise->finish();
    };
    // A failure is never an empty answer: "nothing found" would be a wrong statement.
    const auto fail = [promise](const std::exception_ptr &error) {
        promise->setException(error);
        promise->finish();
    };
    // A disabled index answers with an empty list, not an error.
    if (!m_enabled) {
        answer({});
        return future;
    }
    const auto connectionClosed = [] {
        return std::make_exception_ptr(ContentIndexError(ContentIndexError::Kind::Open, L("数据库连接已关闭")));
    };
    const auto ask = [this, cleaned, answer, fail, connectionClosed](DatabasePtr database) {
        // An empty query reaches this point only when the database was not open; it is answered
        // empty without opening anything.
        if (cleaned.isEmpty()) {
            answer({});
            return;
        }
        if (!database) {
            // The stored open error is preferred, because it says why the database failed to open.
            fail(m_openError ? m_openError : connectionClosed());
            return;
        }
        whenReady(askDatabase(database, cleaned), this, answer,
                  [this, fail, connectionClosed](std::exception_ptr error) {
                      if (!error) { // cancelled: the connection went away
                          error = connectionClosed();
                          // askDatabase reports only errors thrown during the search itself, so a
                          // cancellation is reported here.
                          searchFailed(error);
                      }
                      fail(error);
                  });
    };
    withDatabase(ask);
    return future;
}

QFuture<QList<ContentIndex::SearchResult>> ContentIndex::askDatabase(const DatabasePtr &database,
                                                                     const QString &query)
{
    // The reply is posted later, so a QPointer is needed to check that the index still exists by
    // then.
    const QPointer<ContentIndex> self(this);
    return database->run([self, query](ContentIndexConnection &connection) {
        const auto tell = [self](std::exception_ptr error) {
            // The outcome is posted to the application object's thread, so searchFailed and
            // searchAnswered run there whatever thread runs this closure.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, error] {
                if (!self)
                    return;
                if (error)
                    self->searchFailed(error);
                else
                    self->searchAnswered();
            }, Qt::QueuedConnection);
        };
        try {
            // At most searchLimit rows come back.
            QList<SearchResult> rows = connection.search(query, searchLimit);
            tell(nullptr);
            return rows;
        } catch (...) {
            tell(std::current_exception());
            // Rethrowing puts the exception into the returned future as well, besides reporting it
            // through tell.
            throw;
        }
    });
}

void ContentIndex::withDatabase(std::function<void(DatabasePtr)> then)
{
    if (m_database) {
        // Always later, never inside the caller, like every other way through here.
        QMetaObject::invokeMethod(
            this, [then = std::move(then), database = m_database] { then(database); },
            Qt::QueuedConnection);
        return;
    }
    // Every caller waits in this list; when an open is already in progress, the caller is served
    // when that open ends.
    m_databaseWaiters << std::move(then);
    if (m_opening)
        return;
    const QString path =
        m_config.databasePath.isEmpty() ? defaultDatabasePath() : m_config.databasePath;
    m_opening = std::make_shared<ContentIndexDatabase>(path, m_config.databaseOptions);
    const auto settle = [this](const std::exception_ptr &error) {
        // m_opening is cleared before the waiters run, so a waiter that calls withDatabase after a
        // failed open starts a new open.
        DatabasePtr database = std::exchange(m_opening, nullptr);
        if (error) {
            m_openError = error;
            setLastError(describe(error));
            // After a failure, every waiter receives a null pointer.
            database.reset(); // the next call tries again
        } else {
            m_database = database;
            m_openError = nullptr;
        }
        // The list is swapped out first, so callers added while the waiters run are not served
        // from this loop.
        const auto waiters = std::exchange(m_databaseWaiters, {});
        for (const auto &waiter : waiters)
            waiter(database);
    };
    whenReady(m_opening->opened(), this, [settle] { settle(nullptr); },
              [settle](std::exception_ptr error) {
                  // A future that ends without an exception was cancelled; that is treated as a
                  // closed connection.
                  if (!error)
                      error = std::make_exception_ptr(ContentIndexError(
                          ContentIndexError::Kind::Open, L("数据库连接已关闭")));
                  settle(error);
              });
}

void ContentIndex::startScan(const DatabasePtr &database)
{
    // The previous scan is retired before the generation moves on, so at most one scan reports to
    // the index.
    retireScan();
    const quint64 generation = ++m_scanGeneration;
    setIsIndexing(true);
    setProgress(0);
    setLastError(QString());
    auto *scan = new ContentIndexScan(database, m_roots, m_config.extract, this);
    m_scan = scan;
    // Each handler below compares the generation captured here with the current one and ignores
    // signals once another scan or stop() has moved it on.
    const auto current = [this, generation] { return generation == m_scanGeneration; };
    connect(scan, &ContentIndexScan::progressed, this, [this, current](double value) {
        if (current())
            setProgress(value);
    });
    connect(scan, &ContentIndexScan::counted, this, [this, current](int documents) {
        if (current())
            setIndexedCount(documents);
    });
    connect(scan, &ContentIndexScan::failed, this, [this, current](const QString &description) {
        if (current())
            setLastError(description);
    });
    connect(scan, &ContentIndexScan::uncounted, this, [this, current] {
        if (current())
            setIndexedCount(std::nullopt);
    });
    connect(scan, &ContentIndexScan::completed, this, [this, current](int documents) {
        if (!current())
            return;
        setIndexedCount(documents);
        // The time is taken and stored in UTC.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        setLastIndexedAt(now);
        Defaults::shared().setValue(lastIndexedAtKey, now);
    });
    connect(scan, &ContentIndexScan::ended, this, [this, current, scan] {
        if (!current())
            return;
        setIsIndexing(false);
        // Only the current scan deletes itself here; a retired scan is deleted by retireScan.
        scan->deleteLater();
        m_scan = nullptr;
    });
    scan->start();
}

void ContentIndex::retireScan()
{
    if (!m_scan)
        return;
    ContentIndexScan *scan = m_scan;
    m_scan = nullptr;
    // The scan is told to retire and cut off from this object before it is deleted, and the
    // deletion waits for the event loop rather than happening at once.
    scan->retire();
    scan->disconnect(this);
    scan->deleteLater();
}

void ContentIndex::startStreams()
{
    stopStreams();
    // Only roots that exist now are watched; with none, no watcher is made and m_watching stays
    // false.
    QStringList existing;
    for (const QString &root : std::as_const(m_roots))
        if (QFileInfo::exists(root))
            existing << root;
    if (existing.isEmpty())
        return;
    m_watcher = new RecursiveWatcher(existing, m_config.watchLatencyMs, this);
    // Renames made in this program must reach the index too, and folders that are never
    // indexed need no watches.
    m_watcher->setKeepOwnChanges(true);
    m_watcher->setFolderFilter(&FileFilter::shouldSkipForIndexing);
    m_watcher->setWatchLimit(m_config.watchLimit);
    connect(m_watcher, &RecursiveWatcher::changed, this, &ContentIndex::scheduleRescan);
    // Watching counts as established only when the watcher reports ready, not when it starts.
    connect(m_watcher, &RecursiveWatcher::ready, this, [this] { m_watching = true; });
    // Not fatal: the folders already watched stay watched, but the user should know that
    // changes elsewhere wait for the next rebuild.
    connect(m_watcher, &RecursiveWatcher::watchLimitReached, this, [this](const QString &folder) {
        qWarning("content index: out of folder watches below %s; changes deeper down are not followed",
                 qUtf8Printable(folder));
        setUnwatchedFolder(folder);
    });
    m_watcher->start();
}

void ContentIndex::stopStreams()
{
    // The watcher is deleted at once and the pointer left null, so a second call deletes nothing.
    delete std::exchange(m_watcher, nullptr);
    m_watching = false;
    setUnwatchedFolder(QString());
}

void ContentIndex::scheduleRescan()
{
    // Changes reported while the index is disabled or stopped are ignored.
    if (!m_enabled || !m_started)
        return;
    m_rescanTimer.start(m_config.rescanDelayMs);
}

void ContentIndex::rescanNow()
{
    withDatabase([this](DatabasePtr database) {
        // stop() cancels a pending rescan, also one already waiting for the database
        if (database && m_started)
            startScan(database);
    });
}

void ContentIndex::persistRoots()
{
    // Stored as a list of strings, the form storedRoots reads back.
    Defaults::shared().setValue(pathsKey, QVariant(QVariantList(m_roots.begin(), m_roots.end())));
}

void ContentIndex::setEnabledValue(bool value)
{
    // This setter and the ones below emit their signal only when the value actually changes.
    if (m_enabled == value)
        return;
    m_enabled = value;
    emit enabledChanged();
}

void ContentIndex::setRoots(const QStringList &value)
{
    if (m_roots == value)
        return;
    m_roots = value;
    emit rootsChanged();
}

void ContentIndex::setIsIndexing(bool value)
{
    if (m_isIndexing == value)
        return;
    m_isIndexing = value;
    emit isIndexingChanged();
}

void ContentIndex::setProgress(double value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    emit progressChanged();
}

void ContentIndex::setIndexedCount(std::optional<int> value)
{
    if (m_indexedCount == value)
        return;
    m_indexedCount = value;
    emit indexedCountChanged();
}

void ContentIndex::setLastIndexedAt(const std::optional<QDateTime> &value)
{
    if (m_lastIndexedAt == value)
        return;
    m_lastIndexedAt = value;
    emit lastIndexedAtChanged();
}

void ContentIndex::setLastError(const QString &value)
{
    if (m_lastError == value)
        return;
    m_lastError = value;
    emit lastErrorChanged();
}

void ContentIndex::setUnwatchedFolder(const QString &value)
{
    if (m_unwatchedFolder == value)
        return;
    m_unwatchedFolder = value;
    emit unwatchedFolderChanged();
}

void ContentIndex::searchFailed(const std::exception_ptr &error)
{
    // The description is remembered so that searchAnswered can tell whether the current error is
    // the one a search left.
    m_searchError = describe(error);
    setLastError(m_searchError);
}

void ContentIndex::searchAnswered()
{
    // A search that answers again ends the error the last one left; any other stays.
    if (!m_searchError.isEmpty() && m_lastError == m_searchError)
        setLastError(QString());
    // Cleared in every case, so an older search error can never clear a later error of another
    // kind.
    m_searchError.clear();
}
