#include "PaneState.h"

#include "BrowserState.h"
#include "FSWatcher.h"
#include "FileLister.h"
#include "FolderPrefetch.h"
#include "ItemOrder.h"
#include "Localization.h"
#include "PaneDemo.h"
#include "RemoteMounts.h"
#include "SampleGen.h"
#include "Store.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent>

#include <cerrno>

// What one background listing produced, sorted by the order in effect when it started.
struct PaneState::Listing
{
    QString folder;
    QList<FileItem> items;
    std::optional<qint64> freeBytes;
    int error = 0; // why the folder could not be read, or 0
    SortKey key = SortKey::Name;
    bool ascending = true;
    FSWatcher::Watch watch; // a folder read ahead brings the watch opened before its reading
};

PaneState::PaneState(const QString &folder, BrowserState *owner)
    : QObject(owner), m_owner(owner), m_current(FileItem::identityPath(folder)), m_demo(new PaneDemo(*this))
{
    // The free space is told in the interface language: a switch tells it again.
    connect(&Loc::shared(), &Loc::revisionChanged, this, [this] {
        if (m_freeBytes)
            emit freeSpaceChanged();
    });
}

PaneState::~PaneState()
{
    m_visitEnded->store(true);
}

BrowserState *PaneState::owner() const
{
    return m_owner;
}

void PaneState::setOwner(BrowserState *owner)
{
    m_owner = owner;
}

void PaneState::setCurrent(const QString &folder)
{
    if (folder == m_current)
        return;
    m_demo->end(); // the demo belongs to the folder left
    m_current = folder;
    emit currentChanged();
}

void PaneState::setItems(const QList<FileItem> &items)
{
    m_items = items;
    emit itemsChanged();
}

void PaneState::setSelection(const QSet<QString> &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void PaneState::setBack(const QStringList &back)
{
    if (back == m_back)
        return;
    m_back = back;
    emit backChanged();
}

void PaneState::setForward(const QStringList &forward)
{
    if (forward == m_forward)
        return;
    m_forward = forward;
    emit forwardChanged();
}

void PaneState::setSortKey(SortKey key)
{
    if (key == m_sortKey)
        return;
    m_sortKey = key;
    emit sortKeyChanged();
}

void PaneState::setSortAsc(bool asc)
{
    if (asc == m_sortAsc)
        return;
    m_sortAsc = asc;
    emit sortAscChanged();
}

void PaneState::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    emit filterTextChanged();
}

QString PaneState::freeSpace() const
{
    return m_freeBytes ? FileLister::freeSpaceText(*m_freeBytes) : QString();
}

void PaneState::setFreeBytes(std::optional<qint64> bytes)
{
    if (bytes == m_freeBytes)
        return;
    m_freeBytes = bytes;
    emit freeSpaceChanged();
}

void PaneState::setListingError(int error)
{
    if (error == m_listingError)
        return;
    m_listingError = error;
    emit listingErrorChanged();
}

void PaneState::go(const QString &folder, bool record)
{
    const QString target = FileItem::identityPath(folder);
    if (record && target != m_current) {
        setBack(m_back + QStringList{m_current});
        setForward({});
    }
    // Asked again for the folder whose first reading of this visit is still under way (a
    // start that restores the folder it was also asked to open): that reading is as new
    // as another would be.
    const bool stillReading = target == m_current && m_visitFirstListing > m_listingApplied;
    setCurrent(target);
    if (const auto view = Store::shared().sortFor(target)) {
        if (const auto key = sortKeyFromRaw(view->sortKey)) {
            setSortKey(*key);
            setSortAsc(view->asc);
        }
    }
    if (!SampleGen::isSampleDir(target)) // the demo's own folder, gone after it
        Store::shared().recordVisit(target);
    if (m_owner)
        m_owner->saveSession();
    if (stillReading)
        return;
    // The listings of the visit before, of this folder or another, are of no use now: a
    // folder of 100,000 files would otherwise still be read beside the new listing.
    m_visitEnded->store(true);
    m_visitFirstListing = m_listingsStarted + 1;
    if (std::optional<FolderPrefetch::Taken> early = FolderPrefetch::take(target, m_owner && m_owner->showHidden())) {
        m_visitEnded = early->stop;
        stopWatching(); // the reading brings the watch it opened first
        const auto finish = [target, key = m_sortKey, ascending = m_sortAsc,
                             visitEnded = m_visitEnded](QFuture<FolderPrefetch::Reading> done) {
            // Taken, not copied: sorting a shared list would copy every item.
            FolderPrefetch::Reading reading = done.takeResult();
            Listing listing = completed(target, std::move(reading.items), reading.error, key, ascending, *visitEnded);
            listing.watch = std::move(reading.watch);
            return listing;
        };
        applyWhenReady(early->reading.then(&WorkerPools::forPath(target), finish), false);
        return;
    }
    m_visitEnded = std::make_shared<std::atomic_bool>(false);
    armWatcher();
    rebuild(false);
}

void PaneState::goUp()
{
    if (m_current == u"/")
        return;
    go(QFileInfo(m_current).path(), true);
}

void PaneState::goBack()
{
    if (m_back.isEmpty())
        return;
    QStringList back = m_back;
    const QString target = back.takeLast();
    setBack(back);
    setForward(m_forward + QStringList{m_current});
    go(target, false);
}

void PaneState::goForward()
{
    if (m_forward.isEmpty())
        return;
    QStringList forward = m_forward;
    const QString target = forward.takeLast();
    setForward(forward);
    setBack(m_back + QStringList{m_current});
    go(target, false);
}

void PaneState::setSort(SortKey key)
{
    if (key != m_sortKey) {
        setSortKey(key);
        setSortAsc(key != SortKey::Date); // dates start newest first
    } else {
        setSortAsc(!m_sortAsc);
    }
    sortItems();
    Store::shared().setSort(m_current, rawValue(key), m_sortAsc);
}

void PaneState::sortItems()
{
    ItemOrder::sort(m_items, m_sortKey, m_sortAsc);
    emit itemsChanged();
    emit sorted();
}

// A listing's last steps on the worker: the free space and the order in effect.
PaneState::Listing PaneState::completed(const QString &folder, QList<FileItem> items, int error, SortKey key,
                                        bool ascending, const std::atomic_bool &visitEnded)
{
    Listing result;
    result.folder = folder;
    result.items = std::move(items);
    result.error = error;
    if (visitEnded.load())
        return result; // never shown
    result.freeBytes = FileLister::freeBytes(folder);
    result.key = key;
    result.ascending = ascending;
    ItemOrder::sort(result.items, key, ascending);
    return result;
}

void PaneState::rebuild(bool preserveSelection)
{
    const QString folder = m_current;
    const bool hidden = m_owner && m_owner->showHidden();
    const auto read = [folder, hidden, key = m_sortKey, ascending = m_sortAsc, visitEnded = m_visitEnded] {
        int error = 0;
        QList<FileItem> items = FileLister::list(folder, hidden, &error, visitEnded.get());
        return completed(folder, std::move(items), error, key, ascending, *visitEnded);
    };
    applyWhenReady(QtConcurrent::run(&WorkerPools::forPath(folder), read), preserveSelection);
}

void PaneState::applyWhenReady(const QFuture<Listing> &listing, bool preserveSelection)
{
    const quint64 number = ++m_listingsStarted;
    const QString folder = m_current;
    const SortKey key = m_sortKey;
    const bool ascending = m_sortAsc;
    const auto settle = [this, number, preserveSelection](const Listing &result) {
        // A listing of a visit left, of a folder no longer shown, or one older than a
        // listing already applied (it may miss changes the newer one saw), is dropped.
        if (number < m_visitFirstListing || result.folder != m_current || number < m_listingApplied)
            return;
        m_listingApplied = number;
        if (result.watch.isValid())
            startWatcher(result.watch);
        apply(result, preserveSelection);
    };
    const auto fail = [settle, folder, key, ascending](int error) {
        Listing failed;
        failed.folder = folder;
        failed.error = error;
        failed.key = key;
        failed.ascending = ascending;
        settle(failed);
    };
    // A listing that failed shows the folder as unreadable.
    whenReady(listing, this, settle, [fail](const std::exception_ptr &) { fail(EIO); });
    // A remote folder that does not answer in time is shown as timed out; should the
    // listing come after all, it is shown then.
    if (RemoteMounts::contains(folder)) {
        QTimer::singleShot(remoteTimeout(), this, [this, number, fail] {
            if (m_listingApplied < number)
                fail(ETIMEDOUT);
        });
    }
}

std::chrono::milliseconds &PaneState::remoteTimeout()
{
    static std::chrono::milliseconds timeout{15000};
    return timeout;
}

void PaneState::apply(const Listing &listing, bool preserveSelection)
{
    // Suggestions, ticks, confidences and reasons stay with the items still listed under
    // the same path: a re-listing must not throw away an organise run's work.
    QHash<QString, const FileItem *> suggested;
    for (const FileItem &item : std::as_const(m_items)) {
        if (item.suggestion || item.accept || !item.reason.isEmpty())
            suggested.insert(item.path, &item);
    }
    QList<FileItem> items = listing.items;
    if (!suggested.isEmpty()) {
        for (FileItem &item : items) {
            if (const FileItem *before = suggested.value(item.path)) {
                item.suggestion = before->suggestion;
                item.conf = before->conf;
                item.reason = before->reason;
                item.accept = before->accept;
            }
        }
    }
    setListingError(listing.error);
    m_items = std::move(items);
    if (listing.key != m_sortKey || listing.ascending != m_sortAsc)
        ItemOrder::sort(m_items, m_sortKey, m_sortAsc); // the order changed while listing
    emit itemsChanged();

    QSet<QString> kept;
    if (preserveSelection) {
        for (const FileItem &item : std::as_const(m_items)) {
            if (m_selection.contains(item.path))
                kept.insert(item.path);
        }
    }
    setSelection(kept);
    setFreeBytes(listing.freeBytes);
    if (m_owner && m_owner->activePaneIfAny() == this)
        m_owner->scenarios().preRead(m_items);
    emit listed();
}

void PaneState::armWatcher()
{
    stopWatching();
    const QString folder = m_current;
    whenReady(QtConcurrent::run(&WorkerPools::forPath(folder),
                                [folder] { return FSWatcher::openWatch(FileLister::foldersShown(folder)); }),
              this,
              [this, folder](const FSWatcher::Watch &watch) {
                  if (folder == m_current)
                      startWatcher(watch);
                  // else the watch closes as the last copy goes
              },
              // Unwatched, the listing stays right until the next visit; nothing to tell.
              [folder](const std::exception_ptr &error) {
                  qWarning("no watch on %s: %s", qUtf8Printable(folder),
                           qUtf8Printable(workFailureText(error)));
              });
}

void PaneState::startWatcher(const FSWatcher::Watch &watch)
{
    QPointer<PaneState> pane(this);
    const QString folder = m_current;
    m_watcher = FSWatcher::create(watch, [pane, folder] {
        if (pane && pane->current() == folder)
            pane->rebuild(true);
    });
}

void PaneState::stopWatching()
{
    if (m_watcher) {
        m_watcher->stop();
        m_watcher.reset();
    }
}

QList<FileItem> PaneState::displayed() const
{
    const QString tag = m_owner ? m_owner->tagFilter() : QString();
    if (m_filterText.isEmpty() && tag.isEmpty())
        return m_items; // shared, not copied: the common case of a large folder
    QList<FileItem> shown;
    for (const FileItem &item : m_items) {
        if (!m_filterText.isEmpty() && !item.name.contains(m_filterText, Qt::CaseInsensitive))
            continue;
        if (!tag.isEmpty() && !item.tags.contains(tag))
            continue;
        shown.push_back(item);
    }
    return shown;
}

QList<FileItem> PaneState::selectedItems() const
{
    QList<FileItem> selected;
    for (const FileItem &item : m_items) {
        if (m_selection.contains(item.path))
            selected.push_back(item);
    }
    return selected;
}

QStringList PaneState::selectedFileURLs() const
{
    return selectedFiles().paths;
}

PaneState::SelectedFiles PaneState::selectedFiles() const
{
    SelectedFiles files;
    for (const FileItem &item : m_items) {
        if (!item.isDir && m_selection.contains(item.path)) {
            files.paths << item.path;
            files.total += item.size;
        }
    }
    return files;
}
