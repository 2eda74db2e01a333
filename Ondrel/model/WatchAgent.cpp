#include "WatchAgent.h"

#include "Defaults.h"
#include "Extractor.h"
#include "FileFilter.h"
#include "FileJobs.h"
#include "FileNameRules.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "Localization.h"
#include "Namer.h"
#include "NamingDecision.h"
#include "OwnChanges.h"
#include "Resettable.h"
#include "ScenarioDetection.h"
#include "SystemError.h"
#include "Telemetry.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include <utility>

namespace {

const QString watchedFolderPathsKey = QStringLiteral("watchedFolderPaths");
const QString agentEnabledKey = QStringLiteral("agentEnabled");

QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool sameText(const QString &a, const QString &b)
{
    return a == b || composed(a) == composed(b);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Accepted proposals are renamed one after another, in the order accepted: when two want
// the same name, the first accepted gets it.
QThreadPool *acceptPool()
{
    static QThreadPool *const pool = WorkerPools::lifelong(QStringLiteral("Agent renames"), 1);
    return pool;
}

QString renameInPlace(const QString &path, const QString &name)
{
    return FileOps::moveTo(path, folderOf(path), name, NameClash::NextFree);
}

} // namespace

bool WatchAgent::Item::operator==(const Item &other) const
{
    return sameText(path, other.path) && sameText(newName, other.newName);
}

WatchAgent &WatchAgent::shared()
{
    static auto *agent = [] {
        auto *made = new WatchAgent; // never freed: pending work may still reach it
        Resettable::add(QStringLiteral("WatchAgent"), [made] { made->startOver(); });
        return made;
    }();
    return *agent;
}

void WatchAgent::startOver()
{
    stop();
    m_hooks = {};
    m_seen.clear();
    m_accepting.clear();
    m_waitingSteps.clear();
    m_limitLogged = false;
    setPending({});
}

WatchAgent::WatchAgent(QObject *parent) : WatchAgent(Options(), parent) {}

WatchAgent::WatchAgent(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    if (!m_options.analyse)
        m_options.analyse = &WatchAgent::readAndDetect;
    if (!m_options.mover)
        m_options.mover = renameInPlace;
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        if (key == watchedFolderPathsKey)
            emit watchedFoldersChanged();
    });
}

WatchAgent::~WatchAgent()
{
    m_watcher.reset();
    m_pool.waitForDone();
}

ScenarioMatch WatchAgent::readAndDetect(const QString &path, const QString &model)
{
    const Extraction extraction = Extractor::extract(path, false);
    return ScenarioDetector::detect(path, extraction, model);
}

// --- Watched folders ------------------------------------------------------------------------

QStringList WatchAgent::defaultFolderPaths()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QStringList paths;
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DesktopLocation}) {
        const QString path = QDir::cleanPath(QStandardPaths::writableLocation(location));
        // Without a configured folder the standard paths answer the home folder, which is
        // far too much to watch.
        if (!path.isEmpty() && path != home && !paths.contains(path))
            paths << path;
    }
    return paths;
}

std::optional<QStringList> WatchAgent::storedFolderPaths()
{
    const QVariant value = Defaults::shared().value(watchedFolderPathsKey);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList paths;
    for (const QVariant &entry : value.toList()) {
        if (entry.typeId() != QMetaType::QString)
            return std::nullopt; // not a list of texts: as if absent
        paths << entry.toString();
    }
    return paths;
}

void WatchAgent::storeFolderPaths(const QStringList &paths)
{
    Defaults::shared().setValue(watchedFolderPathsKey, paths);
}

QStringList WatchAgent::watchedFolders() const
{
    QStringList folders;
    for (const QString &path : storedFolderPaths().value_or(defaultFolderPaths())) {
        if (QFileInfo::exists(path))
            folders << path;
    }
    return folders;
}

void WatchAgent::addWatchedFolder(const QString &pathIn)
{
    const QString path = QDir::cleanPath(pathIn);
    QStringList paths = storedFolderPaths().value_or(defaultFolderPaths());
    for (const QString &listed : std::as_const(paths)) {
        if (sameText(listed, path))
            return;
    }
    paths << path;
    storeFolderPaths(paths);
    restartIfEnabled();
}

void WatchAgent::removeWatchedFolder(const QString &pathIn)
{
    const QString path = QDir::cleanPath(pathIn);
    QStringList paths = storedFolderPaths().value_or(defaultFolderPaths());
    paths.removeIf([&path](const QString &listed) { return sameText(listed, path); });
    storeFolderPaths(paths);
    restartIfEnabled();
}

void WatchAgent::restartIfEnabled()
{
    if (Defaults::shared().boolValue(agentEnabledKey, false))
        start();
}

// --- Running --------------------------------------------------------------------------------

void WatchAgent::start()
{
    m_watcher.reset();
    const QStringList folders = watchedFolders();
    if (!folders.isEmpty()) {
        m_watcher = std::make_unique<RecursiveWatcher>(folders, m_options.latencyMs);
        // Development trees are never proposed from: do not spend watches on them.
        m_watcher->setFolderFilter([](const QString &folder) {
            return FileFilter::devDirs().contains(nameOf(folder));
        });
        // The program's own removals and moves count too: a proposal whose file the user
        // deleted or moved in a window must go. Its own new files are left out below.
        m_watcher->setKeepOwnChanges(true);
        connect(m_watcher.get(), &RecursiveWatcher::changed, this, &WatchAgent::onChanges);
        connect(m_watcher.get(), &RecursiveWatcher::ready, this, &WatchAgent::watching);
        connect(m_watcher.get(), &RecursiveWatcher::watchLimitReached, this, [this](const QString &folder) {
            if (std::exchange(m_limitLogged, true))
                return;
            qWarning("watch agent: out of folder watches below %s; new files deeper down go unseen",
                     qUtf8Printable(folder));
        });
        m_watcher->start();
    }
    if (!std::exchange(m_running, true))
        emit runningChanged(true);
}

void WatchAgent::stop()
{
    m_watcher.reset();
    if (std::exchange(m_running, false))
        emit runningChanged(false);
}

bool WatchAgent::skippedByName(const QString &path)
{
    static const QSet<QString> partial{QStringLiteral("crdownload"), QStringLiteral("part"),
                                       QStringLiteral("download"), QStringLiteral("tmp"),
                                       QStringLiteral("partial")};
    const QString name = nameOf(path);
    const QString ext = Extractor::pathExtension(path);
    if (name.startsWith(u'.') || FileFilter::codeExt().contains(ext) ||
        FileFilter::buildFiles().contains(name.toLower()) || partial.contains(ext))
        return true;
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &component : components) {
        if (FileFilter::devDirs().contains(component))
            return true;
    }
    return false;
}

void WatchAgent::onChanges(const QList<RecursiveWatcher::Event> &events)
{
    using Change = RecursiveWatcher::Change;
    QStringList gone;
    bool recheck = false;
    for (const RecursiveWatcher::Event &event : events) {
        if (event.change == Change::Removed || event.change == Change::MovedFrom
            || event.change == Change::RootGone) {
            gone << event.path;
            continue;
        }
        recheck = recheck || event.change == Change::Overflow;
        if (event.isDir || (event.change != Change::Created && event.change != Change::MovedTo))
            continue;
        // A skipped path is not remembered: when a partial download is renamed to its
        // final name, that name arrives as an event of its own.
        if (m_seen.contains(composed(event.path)) || skippedByName(event.path)
            || OwnChanges::isOwn(event.path))
            continue;
        onNewFile(event.path);
    }
    if (recheck)
        forgetGone({}); // events were lost: every proposal is checked
    else if (!gone.isEmpty())
        forgetGone(gone);
}

// A proposal waits only for a file that exists: one whose file was deleted or moved away
// (the path itself or a folder above it among `paths`; every proposal when `paths` is
// empty) is dropped. The agent forgets having seen those paths, so that a file arriving
// later under such a name is a new arrival. A proposal being accepted stays: its rename
// reports the outcome.
void WatchAgent::forgetGone(const QStringList &paths)
{
    QSet<QString> goneKeys;
    for (const QString &path : paths)
        goneKeys.insert(composed(path));
    const auto below = [&goneKeys](const QString &key) {
        for (QString at = key; !at.isEmpty(); at.truncate(at.lastIndexOf(u'/'))) {
            if (goneKeys.contains(at))
                return true;
        }
        return false;
    };
    if (!goneKeys.isEmpty())
        m_seen.removeIf(below);
    QList<Item> items = m_pending;
    const qsizetype before = items.size();
    items.removeIf([&](const Item &item) {
        return !m_accepting.contains(item.id) && (goneKeys.isEmpty() || below(composed(item.path)))
               && !FileSystem::exists(item.path);
    });
    if (items.size() == before)
        return;
    setPending(items);
    notifyBadge();
}

void WatchAgent::onNewFile(const QString &path)
{
    QTimer::singleShot(m_options.settleMs, this, [this, path] {
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return; // gone again
        if (m_seen.contains(composed(path)))
            return; // another event for it got here first
        // Only regular files are read: a FIFO would block the reader, a link may lead
        // anywhere, a folder is not a document.
        if (!S_ISREG(info.st_mode))
            return;
        m_seen.insert(composed(path));
        process(path);
    });
}

void WatchAgent::process(const QString &path)
{
    const QString model = Namer::preferredModel();
    QFuture<ScenarioMatch> detection = QtConcurrent::run(static_cast<QThreadPool *>(&m_pool), m_options.analyse, path, model);
    ++m_inAnalysis;
    // A file that could not be read gets no proposal, as one with nothing recognised.
    whenReady(detection, this,
              [this, path](const ScenarioMatch &match) {
                  --m_inAnalysis;
                  propose(path, match);
              },
              [this, path](const std::exception_ptr &error) {
                  --m_inAnalysis;
                  qWarning("watched file %s not read: %s", qUtf8Printable(path),
                           qUtf8Printable(workFailureText(error)));
              });
}

void WatchAgent::propose(const QString &path, const ScenarioMatch &match)
{
    if (match.kind == ScenarioKind::unknown || match.conf == ScenarioMatch::Conf::low)
        return;
    if (!FileSystem::exists(path)) { // gone while it was read
        m_seen.remove(composed(path));
        return;
    }
    // Decided as organising decides: a name that already says more is kept, not proposed.
    const Proposal proposal = Core::fromScenario(path, match);
    if (!proposal.changed)
        return;
    const QString oldName = nameOf(path);
    const FileNameRules::Verdict verdict = FileNameRules::checkProposal(proposal.newName, oldName);
    // The file will be renamed to exactly this text: never offer one that would leave the
    // folder, hide the file or fail.
    const QString &newName = verdict.name;
    if (!verdict.ok() || sameText(newName, oldName))
        return;
    for (const Item &item : std::as_const(m_pending)) {
        if (sameText(item.path, path))
            return;
    }
    QList<Item> items = m_pending;
    items.prepend(Item{QUuid::createUuid(), path, oldName, newName, match.recognized,
                       ScenarioKinds::rawValue(match.kind), ScenarioKinds::label(match.kind),
                       std::nullopt});
    setPending(items);
    notifyBadge();
}

void WatchAgent::setPending(const QList<Item> &items)
{
    if (items == m_pending)
        return;
    m_pending = items;
    emit pendingChanged();
}

void WatchAgent::notifyBadge()
{
    if (m_hooks.badge)
        m_hooks.badge(int(m_pending.size()));
}

void WatchAgent::setError(const QUuid &id, const QString &text, const QString &detail)
{
    for (Item &item : m_pending) {
        if (item.id == id) {
            item.lastError = text;
            item.lastErrorDetail = detail;
            emit itemChanged(id);
            return;
        }
    }
}

// --- Accepting and dismissing ---------------------------------------------------------------

void WatchAgent::accept(const Item &proposal)
{
    const Item item = proposal; // the caller may hand in an element of `pending` itself
    // Checked again here: the file is renamed to this text.
    const FileNameRules::Verdict verdict = FileNameRules::checkProposal(item.newName, nameOf(item.path));
    if (!verdict.ok()) {
        setError(item.id, FileNameRules::problemText(verdict));
        return;
    }
    const QString &newName = verdict.name;
    if (m_accepting.contains(item.id))
        return; // its rename is on its way

    // The new name must not come back as a new arrival, whatever the watcher reports; the
    // name asked for is the likely one, the one taken is known once the rename is done.
    const QString wantedKey = composed(folderOf(item.path) + u'/' + newName);
    const bool wantedWasSeen = m_seen.contains(wantedKey);
    m_seen.insert(wantedKey);
    const auto intent = UndoRecorder::newIntent(LKey("盯梢改名"), OpKind::Rename);
    QFuture<AcceptOutcome> renaming = startFileJob([path = item.path, name = newName,
                                                    mover = m_options.mover, intent](const FileJob &) {
        const ChangeIntent::Scope writing(intent.get());
        return renameProposed(path, name, mover);
    }, acceptPool());
    if (renaming.isCanceled()) { // quitting: nothing starts
        if (!wantedWasSeen)
            m_seen.remove(wantedKey);
        return;
    }
    m_accepting.insert(item.id);
    whenReady(renaming, this,
              [this, item, wantedKey, wantedWasSeen, intent](const AcceptOutcome &outcome) {
                  m_accepting.remove(item.id);
                  if (outcome.renamed.isEmpty() && !wantedWasSeen)
                      m_seen.remove(wantedKey);
                  finishAccept(item, outcome, intent);
              },
              [this, item](const std::exception_ptr &error) {
                  m_accepting.remove(item.id);
                  setError(item.id, L("移动失败：%@", workFailureText(error)));
              });
}

WatchAgent::AcceptOutcome WatchAgent::renameProposed(const QString &path, const QString &name, const Mover &mover)
{
    AcceptOutcome outcome;
    if (!FileSystem::exists(path))
        return outcome; // the file went away: nothing to do, nothing to report
    const QString folder = folderOf(path);
    if (folder + u'/' + FileOps::collisionFreeName(folder, name, {}) == path)
        return outcome; // it has that name already
    OwnChanges::note(path);
    OwnChanges::note(folder + u'/' + name);
    try {
        outcome.renamed = mover(path, name); // taken names are skipped there
        OwnChanges::note(outcome.renamed);
    } catch (const FileOpsError &error) {
        outcome.errorCode = error.code();
        outcome.errorText = error.description();
        outcome.failed = true;
    }
    return outcome;
}

void WatchAgent::finishAccept(const Item &item, const AcceptOutcome &outcome,
                              const std::shared_ptr<ChangeIntent> &intent)
{
    if (outcome.failed) {
        // The cause in the interface language; the operation's own text, which may be the
        // system's, is the detail. A cause without a sentence of its own says only that
        // the move failed: its detail would be the system's text again.
        const SystemError cause = SystemError::fromErrno(outcome.errorCode);
        const QString reason = cause.cause() == SystemError::Cause::Other
                                   ? SystemError::reasonOf(SystemError::Cause::Other)
                                   : cause.advice();
        setError(item.id, L("移动失败：%@", reason), outcome.errorText);
        Telemetry::track(Telemetry::Event::fileFiled(item.kind, false));
        return;
    }
    if (!outcome.renamed.isEmpty()) {
        m_seen.insert(composed(outcome.renamed)); // a name taken in between gave the next free one
        recordRename(item.path, outcome.renamed, intent);
        Telemetry::track(Telemetry::Event::fileFiled(item.kind, true));
    }
    dismiss(item);
}

void WatchAgent::dismiss(const Item &item)
{
    const QUuid id = item.id; // `item` may be an element of the list changed here
    m_pending.removeIf([&id](const Item &listed) { return listed.id == id; });
    emit pendingChanged();
    notifyBadge();
}

// --- Undo -----------------------------------------------------------------------------------

void WatchAgent::recordRename(const QString &from, const QString &to,
                              const std::shared_ptr<ChangeIntent> &intent)
{
    UndoStep step;
    step.name = LKey("盯梢改名");
    step.kind = OpKind::Rename;
    step.pairs = {{from, to}};
    // Written down whether or not a window is open, so the rename is never lost; its undo
    // in a window is journalled under the same record.
    step.journalID = UndoRecorder::shared().record(L(step.name), step.kind, step.pairs, Recording::Full,
                                                   intent);
    BrowserState *window = m_hooks.activeWindow ? m_hooks.activeWindow() : nullptr;
    if (!window) {
        m_waitingSteps.append(step);
        while (m_waitingSteps.size() > maxWaitingSteps)
            m_waitingSteps.removeFirst();
        return;
    }
    const QList<BrowserState::Pair> pairs = step.pairs;
    window->undoHistory().push(std::move(step), Recording::None);
    window->refreshFolders(BrowserState::foldersOf(pairs));
}

void WatchAgent::windowBecameActive(BrowserState &window)
{
    const QList<UndoStep> steps = std::exchange(m_waitingSteps, {});
    for (const UndoStep &step : steps)
        window.undoHistory().push(step, Recording::None);
}
