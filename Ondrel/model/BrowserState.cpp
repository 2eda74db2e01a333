/*
 * Runs one browser window's model. The constructor wires the owned parts and the shared background
 * writers to the status line. bootstrap() restores or makes the panes and lists them. setPanes(),
 * setActiveIndex() and updateActivePane() keep the active pane, its leave-folder hook and the
 * summary in step after every change to the panes. Navigation and opening act on the active pane
 * and report through setStatus() or tellStatus(). tellStatus() keeps a teller, so that text is
 * said again when the language changes.
 */
#include "BrowserState.h"

#include "ChangedField.h"

#include "CoreError.h"
#include "Defaults.h"
#include "FileLister.h"
#include "FileSystem.h"
#include "Localization.h"
#include "Opener.h"
#include "PaneState.h"
#include "Store.h"
#include "WhenReady.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString homeFolder()
{
    // Kept in identity form so that it compares equal with the panes' current() folders.
    return FileItem::identityPath(QDir::homePath());
}

} // namespace

// The members are built in the header's declaration order, not this list's. m_naming is safe only
// because m_scan and m_scenarios are declared before it, so reordering the fields would hand it
// unbuilt pointers.
BrowserState::BrowserState(QObject *parent)
    : QObject(parent), m_scenarios(new ScenarioCache(*this, this)), m_summary(new ActivePaneSummary(this)),
      m_sheets(new WindowSheets(this)), m_places(new Places(*this)), m_scan(new ScanProgress(this)),
      m_undo(new UndoHistory(*this, this)), m_editing(new FileEditing(*this, this)),
      m_files(new FileActions(*this, this)), m_naming(new NamingRuns(*this, *m_scan, *m_scenarios, this)),
      m_apps(new AppLauncher(this))
{
    connect(m_apps, &AppLauncher::launchFailed, this, &BrowserState::tellNotOpened);
    connect(m_apps, &AppLauncher::terminalFailed, this, [this](const QString &folder) {
        const QString name = QFileInfo(folder).fileName();
        const QString program = QFileInfo(Applications::terminal()).fileName();
        tellStatus([name, program] {
            // An empty program name means no terminal program was found at all, as opposed to one
            // that failed to start.
            return program.isEmpty() ? L("没有找到终端程序，未能在终端打开“%@”", name)
                                     : L("终端“%@”未能启动，未能在终端打开“%@”", program, name);
        });
    });
    // The background writers report a failing file once; every window says it. The reason
    // comes before the file's path, which is what a short status line cuts.
    connect(&Store::shared(), &Store::writeFailed, this, [this](const QString &path, int error) {
        // These writer failures use setStatus, so the text is built once: it clears the teller and
        // stays in the language it was said in.
        setStatus(L("%@，无法保存浏览状态到“%@”", systemReason(error), path));
    });
    connect(&UndoLog::shared(), &UndoLog::writeFailed, this, [this](const QString &path, int error) {
        setStatus(L("%@，无法写入撤销记录“%@”", systemReason(error), path));
    });
    connect(&UndoRecorder::shared(), &UndoRecorder::journalFailed, this, [this](const QString &reason) {
        setStatus(L("未能记入事务记录：%@", reason));
    });
    // The journal records the last run kept, written at this start or not: told once, by
    // whichever window is there first.
    const auto sayKeptRecords = [this] {
        const QString notice = UndoRecorder::shared().takeKeptRecordsNotice();
        if (!notice.isEmpty())
            setStatus(notice);
    };
    connect(&UndoRecorder::shared(), &UndoRecorder::keptRecordsTold, this, sayKeptRecords);
    // Called once here for a notice raised before this window connected; the signal covers the
    // ones raised later.
    sayKeptRecords();
    // A damaged file found before this window was made is said by it too.
    const auto sayDamaged = [this] {
        // Each damaged file replaces the status in turn, so with several files only the last one
        // stays shown.
        for (const auto &[path, copy] : Store::shared().takeDamaged())
            setStatus(L("“%@”无法读取，已重新开始；原文件另存为“%@”", path, copy));
    };
    connect(&Store::shared(), &Store::damagedFileKept, this, sayDamaged);
    sayDamaged();
    const auto sayUnreadable = [this] {
        for (const QPair<QString, int> &file : Store::shared().takeUnreadable()) {
            // The same last-one-wins rule applies here, but tellStatus keeps the teller, so this
            // text follows a language change.
            tellStatus([file] {
                return L("%@，无法读取；它保持原样，本次运行中的更改不会写入它：“%@”", systemReason(file.second),
                         file.first);
            });
        }
    };
    connect(&Store::shared(), &Store::unreadableFileKept, this, sayUnreadable);
    sayUnreadable();
    // A volume mounted or gone brings or takes its trash: the Trash gathers them anew.
    connect(m_places, &Places::volumesChanged, this, [this] {
        for (PaneState *pane : std::as_const(m_panes)) {
            if (FileLister::isTrash(pane->current())) {
                // The watcher is armed before the rebuild so that a newly mounted volume's trash
                // is watched as well as listed.
                pane->armWatcher();
                pane->rebuild(true);
            }
        }
    });
    connect(&Loc::shared(), &Loc::revisionChanged, this, [this] {
        // A status set with plain setStatus, or an empty one, has no teller and stays as it is.
        if (!m_statusTeller)
            return;
        // The teller runs again in the new language. setStatus is bypassed, so the Open With offer
        // in m_unopened survives the change.
        m_status = m_statusTeller();
        emit statusChanged();
    });
}

BrowserState::~BrowserState() = default;

// --- Observed fields -------------------------------------------------------------------

void BrowserState::setViewMode(ViewMode mode) { assignChanged(this, m_viewMode, mode, &BrowserState::viewModeChanged); }
void BrowserState::setIconSize(double size) { assignChanged(this, m_iconSize, size, &BrowserState::iconSizeChanged); }
void BrowserState::setShowHidden(bool show) { assignChanged(this, m_showHidden, show, &BrowserState::showHiddenChanged); }
void BrowserState::setStatus(const QString &text)
{
    // Plain text has no teller, so it is dropped first; tellStatus sets it again afterwards.
    m_statusTeller = {};
    // When an Open With offer is pending, the signal goes out even for identical text, so the
    // views can drop the offer.
    if (m_status == text && m_unopened.isEmpty())
        return;
    m_status = text;
    m_unopened.clear(); // the offer goes with the status that made it
    emit statusChanged();
}

void BrowserState::tellStatus(const std::function<QString()> &tell)
{
    // Order matters: setStatus clears m_statusTeller, so the teller is stored only after it.
    // Swapped, it would be wiped at once.
    setStatus(tell());
    m_statusTeller = tell;
}

void BrowserState::setTagFilter(const QString &tag)
{
    assignChanged(this, m_tagFilter, tag, &BrowserState::tagFilterChanged);
}

void BrowserState::setPanes(const QList<PaneState *> &panes)
{
    // Emitted even when the list is unchanged. updateActivePane then clamps the index against the
    // new size.
    m_panes = panes;
    emit panesChanged();
    updateActivePane();
}

void BrowserState::watchForScenarios(PaneState *pane)
{
    // Scenarios found for another folder's files are of no use there, and a file that
    // changed is read again.
    connect(pane, &PaneState::currentChanged, m_scenarios, &ScenarioCache::clear);
    connect(pane, &PaneState::itemsChanged, m_scenarios, [this, pane] {
        // Only entries for the files that changed are dropped, so the pane's other scenarios stay
        // cached.
        m_scenarios->forgetChanged(pane->items());
    });
}

void BrowserState::setActiveIndex(int index)
{
    assignChanged(this, m_activeIndex, index, &BrowserState::activeIndexChanged);
    // Runs even when the index is unchanged, because the panes behind that index may have changed.
    updateActivePane();
}

// --- Panes -------------------------------------------------------------------------------

PaneState *BrowserState::makePane(const QString &folder)
{
    // Parented to this window and hooked to the caches before anyone lists it. Listing happens
    // later, in bootstrap() or setLayout().
    auto *pane = new PaneState(folder, this);
    watchForScenarios(pane);
    m_naming->watchPane(pane);
    return pane;
}

PaneState *BrowserState::activePane()
{
    if (m_panes.isEmpty())
        setPanes({makePane(homeFolder())});
    return activePaneIfAny();
}

PaneState *BrowserState::activePaneIfAny() const
{
    if (m_panes.isEmpty())
        return nullptr;
    // The index is clamped rather than trusted: index 5 with 2 panes gives the second pane, and -1
    // gives the first.
    return m_panes.at(std::clamp(m_activeIndex, 0, int(m_panes.size()) - 1));
}

void BrowserState::updateActivePane()
{
    PaneState *pane = activePaneIfAny();
    if (pane != m_activePane) {
        m_activePane = pane;
        // The old pane's hook is dropped so that its navigation no longer clears this window's
        // status.
        disconnect(m_leaveFolderConnection);
        // A status reports on an operation in the folder shown; leaving the folder ends it.
        if (pane)
            m_leaveFolderConnection = connect(pane, &PaneState::currentChanged, this, [this] { setStatus({}); });
        // The summary reads the new pane before anyone hears of it, and signals after.
        m_summary->follow(pane);
        emit activePaneChanged();
    }
    // The summary is refreshed on every call, even when the active pane did not change.
    m_summary->refresh();
}

void BrowserState::saveSession()
{
    Store::Session session;
    for (const PaneState *pane : std::as_const(m_panes))
        session.panes << pane->current();
    // Stored raw; bootstrap reads it back through paneLayoutFromRaw and falls back to Single.
    session.layout = rawValue(m_layout);
    session.active = m_activeIndex;
    Store::shared().saveSession(session);
}

// --- Start-up, layout and navigation ------------------------------------------------------

void BrowserState::bootstrap()
{
    m_places->load();

    if (m_panes.isEmpty()) {
        const QVariant restoreSetting = Defaults::shared().value(QStringLiteral("launchRestore"));
        // Only a stored bool counts. A missing value or one of another type means restore.
        const bool restore =
            restoreSetting.typeId() == QMetaType::Bool ? restoreSetting.toBool() : true;
        const std::optional<Store::Session> &session = Store::shared().session();
        if (restore && session && !session->panes.isEmpty()) {
            assignChanged(this, m_layout, paneLayoutFromRaw(session->layout).value_or(PaneLayout::Single),
                   &BrowserState::layoutChanged);
            QList<PaneState *> restored;
            // A saved folder that is no longer a directory opens as the home folder.
            for (const QString &folder : session->panes)
                restored << makePane(FileSystem::isDirectory(folder) ? folder : homeFolder());
            setPanes(restored);
            // Clamped in 64 bits before the cast: a saved index of 7 with 3 panes gives 2. The
            // restored list is never empty here.
            setActiveIndex(int(std::clamp<qint64>(session->active, 0, restored.size() - 1)));
            // A session whose layout and pane count disagree gets the layout's panes.
            fitPanes(paneCount(m_layout));
        } else {
            setPanes({makePane(homeFolder())});
            setActiveIndex(0);
        }
    }
    // The loop runs over a copy, so a reassignment of m_panes during go() leaves it undisturbed.
    for (PaneState *pane : QList<PaneState *>(m_panes)) {
        pane->setOwner(this);
        // Panes made above are not yet listed or owned; this does both for each pane.
        pane->go(pane->current(), false);
    }
    m_scan->recheckModel();
}

QList<PaneState *> BrowserState::fitPanes(int count)
{
    // This may make a home-folder pane when there are none, so `active` is never null.
    PaneState *active = activePane();
    QList<PaneState *> added;
    if (m_panes.size() < count) {
        QList<PaneState *> grown = m_panes;
        while (grown.size() < count) {
            // New panes open on the active pane's folder: going from 1 to 3 panes adds two on that
            // same folder.
            PaneState *pane = makePane(active->current());
            grown << pane;
            added << pane;
        }
        setPanes(grown);
    } else if (m_panes.size() > count) {
        // The active pane is kept first, then the others in order until `count` is reached. Panes
        // A,B,C with C active and a count of 2 give [C,A].
        QList<PaneState *> kept{active};
        for (PaneState *pane : std::as_const(m_panes)) {
            if (pane != active && kept.size() < count)
                kept << pane;
        }
        for (PaneState *pane : std::as_const(m_panes)) {
            if (!kept.contains(pane)) {
                pane->stopWatching();
                pane->deleteLater();
            }
        }
        setPanes(kept);
    }
    // After a shrink the active pane sits at index 0. After a grow it keeps its old index; min
    // guards the end.
    setActiveIndex(std::min(int(m_panes.size()) - 1, indexOf(active)));
    return added;
}

void BrowserState::setLayout(PaneLayout layout)
{
    // Only the panes added are listed. The session is saved after the layout is assigned, so it
    // records the new layout.
    for (PaneState *pane : fitPanes(paneCount(layout)))
        pane->go(pane->current(), false);
    assignChanged(this, m_layout, layout, &BrowserState::layoutChanged);
    saveSession();
}

void BrowserState::setActivePane(int index)
{
    // Out-of-range indexes are ignored here, unlike setActiveIndex, which stores any value.
    if (index < 0 || index >= m_panes.size())
        return;
    setActiveIndex(index);
    saveSession();
}

int BrowserState::indexOf(const PaneState *pane) const
{
    // QList::indexOf gives -1 for a pane not in the list; that maps to 0.
    return std::max(0, int(m_panes.indexOf(pane)));
}

void BrowserState::softRefresh()
{
    for (PaneState *pane : std::as_const(m_panes))
        pane->rebuild(true);
}

void BrowserState::refreshFolders(const QSet<QString> &folders)
{
    for (PaneState *pane : std::as_const(m_panes)) {
        const QString shown = pane->current();
        if (folders.contains(shown)) {
            pane->rebuild(true);
        } else if (std::any_of(folders.begin(), folders.end(), [&shown](const QString &folder) {
                       return FileLister::showsEntriesOf(shown, folder);
                   })) {
            // The Trash, changed in a volume's trash, which may be new: watched anew too.
            pane->armWatcher();
            pane->rebuild(true);
        }
    }
}

void BrowserState::selectShown(const QStringList &paths)
{
    PaneState *pane = activePaneIfAny();
    if (!pane)
        return;
    QSet<QString> shown;
    for (const QString &path : paths) {
        const QString item = FileItem::identityPath(path);
        // An item counts when the active pane shows the entries of its parent folder, so a Trash
        // pane selects items in a volume's trash.
        if (FileLister::showsEntriesOf(pane->current(), FileItem::identityPath(QFileInfo(item).path())))
            shown << item;
    }
    if (!shown.isEmpty())
        pane->setSelection(shown);
}

void BrowserState::enter(const QString &folder)
{
    activePane()->go(folder, true);
}

bool BrowserState::goToPath(const QString &path)
{
    const QString expanded = FileSystem::expandTilde(path);
    // A relative path is taken from the folder shown: a window's working folder means nothing
    // to its user.
    const QString target = !expanded.isEmpty() && QDir::isRelativePath(expanded)
                               ? activePane()->current() + u'/' + expanded
                               : expanded;
    if (target.isEmpty() || !FileSystem::isDirectory(target)) {
        tellStatus([] { return L("路径不存在或不是文件夹"); });
        return false;
    }
    enter(target);
    return true;
}

void BrowserState::open(const FileItem &item)
{
    if (item.isDir)
        enter(item.path);
    else
        openFile(item.path);
}

void BrowserState::openFile(const QString &path)
{
    Opener::openFile(path, this, [this, path](const Applications::Launch &launch) {
        // An error is reported; no error and nothing started leads to the Open With offer. A
        // successful start leaves the status as it was.
        if (launch.error)
            tellNotOpened(path, *launch.error);
        else if (!launch.started)
            offerOpenWith(path);
    });
}

// The reason comes first: a long name is what the status line cuts.
void BrowserState::tellNotOpened(const QString &path, const LaunchError &error)
{
    // The name is captured rather than built inside the teller, so a retranslation needs no file
    // access.
    const QString name = QFileInfo(path).fileName();
    tellStatus([name, error] { return L("%@，未能打开“%@”", error.reason(), name); });
}

// Open With is offered only when it has applications to list.
void BrowserState::offerOpenWith(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const auto tell = [this, path, name](const QList<Applications::App> &apps) {
        if (apps.isEmpty()) {
            tellStatus([name] { return L("没有能打开这类文件的应用：“%@”", name); });
            return;
        }
        tellStatus([name] { return L("没有默认打开它的应用，可在“打开方式”中选一个：“%@”", name); });
        // Set after tellStatus because its setStatus clears m_unopened. The second signal tells
        // the views the offer now exists.
        m_unopened = path;
        emit statusChanged();
    };
    // A failed lookup is treated like an empty list, so the status still says that nothing can
    // open the file.
    whenReady(m_apps->appsFor(path), this, tell, [tell](const std::exception_ptr &) { tell({}); });
}

void BrowserState::openSelection()
{
    const QList<FileItem> selected = activePane()->selectedItems();
    if (selected.isEmpty())
        return;
    // Only a lone folder is entered. In a larger selection the folders are skipped and each file
    // is opened.
    if (selected.size() == 1 && selected.first().isDir) {
        enter(selected.first().path);
        return;
    }
    for (const FileItem &item : selected) {
        if (!item.isDir)
            openFile(item.path);
    }
}

QStringList BrowserState::targets(const QString &path)
{
    const PaneState *pane = activePane();
    const QSet<QString> &selection = pane->selection();
    // Acting on an item outside the selection, or on the only selected one, targets just that
    // path.
    if (!selection.contains(path) || selection.size() < 2)
        return {path};
    // The selection in listing order; anything selected but no longer listed comes last.
    QStringList paths;
    for (const FileItem &item : pane->items()) {
        if (selection.contains(item.path))
            paths << item.path;
    }
    for (const QString &selected : selection) {
        if (!paths.contains(selected))
            paths << selected;
    }
    return paths;
}
