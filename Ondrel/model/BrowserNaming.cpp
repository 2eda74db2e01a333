// The browser's naming operations: scenario cache and filing, organising a folder into
// proposals, and applying proposals, batch rules and the demo.

#include "BrowserState.h"

#include "FileJobs.h"

#include "CoreError.h"
#include "Defaults.h"
#include "Extractor.h"
#include "FileFilter.h"
#include "FileNames.h"
#include "FileOps.h"
#include "FileOpsError.h"
#include "FileReadings.h"
#include "FileSystem.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "Namer.h"
#include "NamingDecision.h"
#include "NamingTemplate.h"
#include "Onboarding.h"
#include "OwnChanges.h"
#include "PaneDemo.h"
#include "PaneState.h"
#include "SampleGen.h"
#include "ScenarioDetection.h"
#include "Telemetry.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QFileInfo>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// How many proposals run at once. The next batch starts only when every proposal of the current
// one has settled, so 7 files go out as 3, 3 and 1.
constexpr int organizeBatch = 3;
// demoProposals looks at the first 12 paths at most.
constexpr int demoLimit = 12;
// Setting read by preReadCurrentFolder, which treats it as off when it is unset.
const QString preReadKey = QStringLiteral("preReadEnabled");

// Naming work (proposals, detections, filing and renames) runs here, away from the pools
// of listings and copies.
QThreadPool &namingPool()
{
    // The function-local static builds the pool once, even when first calls race, and every naming
    // task below reuses it.
    static QThreadPool *pool = WorkerPools::lifelong(QStringLiteral("Naming"), 4);
    return *pool;
}

QString parentOf(const QString &path)
{
    // The parent folder, e.g. /a/b for /a/b/c.txt.
    return QFileInfo(path).absolutePath();
}

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The outcome of one detection: the scenario, or why the file could not be read.
struct Detection
{
    std::optional<ScenarioMatch> match;
    QString error; // empty with a match, or when the failure gave no reason
};

// Extraction and detection of one file (through the shared readings, so naming the file
// afterwards reads it no second time), on the calling worker thread; `low` lowers the
// thread's priority for the time of the work (the pre-read). Whatever fails comes back as
// the outcome's error, never as an exception that would leave the detection unanswered.
Detection detectScenario(const QString &path, const QString &model, bool low)
{
    QThread *thread = QThread::currentThread();
    // The priority is saved because pool threads are reused, and a later task must not inherit the
    // lowered priority.
    const QThread::Priority before = thread->priority();
    if (low)
        thread->setPriority(QThread::LowPriority);
    Detection outcome;
    // Every failure ends in the outcome. A MarovelError gives its description and a standard
    // exception its what() text; anything else leaves the error empty, and scenarioAt then shows a
    // generic reason.
    try {
        outcome.match = FileReadings::shared().read(path, model).match;
    } catch (const MarovelError &error) {
        outcome.error = error.description();
    } catch (const std::exception &error) {
        outcome.error = QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    if (low)
        thread->setPriority(before == QThread::InheritPriority ? QThread::NormalPriority : before);
    return outcome;
}

// One rename or filing move done off the GUI thread: the final path, or the error text.
struct MoveOutcome
{
    // Also empty when the file already had the wanted name, which counts as neither gone nor
    // failed.
    QString destination; // empty: nothing to do, gone or failed
    QString error;
    bool gone = false; // the file was no longer there
    // Filled only by fileScenario, for its undo step.
    QStringList createdFolders = {}; // made for the move, outermost first
};

} // namespace

// --- Scenario cache and filing ------------------------------------------------------------

QFuture<ScenarioMatch> BrowserState::scenario(const QString &path)
{
    // Lookups the user asks for run at normal priority; only the pre-read asks for a low one.
    return scenarioAt(path, false);
}

QFuture<ScenarioMatch> BrowserState::scenarioAt(const QString &path, bool lowPriority)
{
    // The order matters: a cached match answers at once, and a running detection of the same path
    // is shared. Only after both checks is a new detection started, so one path is never detected
    // twice at once.
    if (const auto cached = m_scenarioCache.constFind(path); cached != m_scenarioCache.constEnd())
        return QtFuture::makeReadyFuture(*cached);
    if (const auto running = m_scenarioInFlight.constFind(path); running != m_scenarioInFlight.constEnd())
        return *running;

    // The promise is shared because both settle handlers capture it, and it must live until one of
    // them finishes it.
    auto promise = std::make_shared<QPromise<ScenarioMatch>>();
    promise->start();
    QFuture<ScenarioMatch> shared = promise->future();
    // Registered before the work starts, so calls made in the meantime join this future.
    m_scenarioInFlight.insert(path, shared);

    // The model is read on the GUI thread and passed to the worker by value.
    const QString model = Namer::preferredModel();
    QFuture<Detection> detection = QtConcurrent::run(&namingPool(), [path, model, lowPriority] {
        return detectScenario(path, model, lowPriority);
    });
    const auto settle = [this, path, promise](const Detection &outcome) {
        // The in-flight entry goes in every case, so a failure leaves nothing behind and the next
        // call detects again.
        m_scenarioInFlight.remove(path);
        if (!outcome.match) {
            // Not kept: selecting the file again tries again. Those waiting get "nothing
            // recognised", and the status line says why.
            const QString reason = outcome.error.isEmpty() ? L("意外错误") : outcome.error;
            qWarning("scenario detection failed for %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
            setStatus(L("无法读取文件“%@”：%@", nameOf(path), reason));
            // A failure resolves with an empty ScenarioMatch instead of an exception. Waiters such
            // as preReadStep and demoStep therefore always move on through their result handler.
            promise->addResult(ScenarioMatch{});
            promise->finish();
            return;
        }
        ScenarioMatch match = *outcome.match;
        // Only recognised kinds are counted in telemetry.
        if (match.kind != ScenarioKind::unknown) {
            Telemetry::track(Telemetry::Event::scenarioDetected(
                ScenarioKinds::rawValue(match.kind), ScenarioMatch::rawValue(match.conf), 1));
        }
        // The folder hint becomes an existing subfolder of the active pane, when one fits. It is
        // worked out once and cached with the match, so later listing changes do not alter it.
        if (const auto bucket = existingBucket(match.bucketKeywords))
            match.folderHint = *bucket;
        m_scenarioCache.insert(path, match);
        promise->addResult(match);
        promise->finish();
    };
    // An exception from the worker also goes through settle, so the shared future always finishes.
    whenReady(detection, this, settle, [settle](const std::exception_ptr &error) {
        settle(Detection{std::nullopt, workFailureText(error)});
    });
    return shared;
}

std::optional<QString> BrowserState::existingBucket(const QStringList &keywords) const
{
    PaneState *pane = activePaneIfAny();
    if (!pane || keywords.isEmpty())
        return std::nullopt;
    // The first folder in listing order whose name contains any non-empty keyword wins, ignoring
    // case. For example, keyword "invoice" matches a folder named "Old Invoices".
    for (const FileItem &item : pane->items()) {
        if (!item.isDir)
            continue;
        for (const QString &keyword : keywords) {
            if (!keyword.isEmpty() && item.name.contains(keyword, Qt::CaseInsensitive))
                return item.name;
        }
    }
    return std::nullopt;
}

bool BrowserState::acceptableName(const QString &name, const QString &currentName)
{
    // A name is refused when it is empty, has leading or trailing spaces, or is "." or "..". It is
    // also refused when it contains '/', ':' or NUL. A leading dot is allowed only when the
    // current name has one too: ".a" to ".b" passes, "notes.txt" to ".notes" does not.
    if (name != name.trimmed() || name.isEmpty() || name == u"." || name == u"..")
        return false;
    if (name.contains(u'/') || name.contains(u':') || name.contains(QChar(0)))
        return false;
    return !name.startsWith(u'.') || currentName.startsWith(u'.');
}

void BrowserState::fileScenario(const QString &path, const QString &folder, const QString &finalName)
{
    // Each non-empty piece of the folder safeFolder returns is appended under the active pane's
    // folder. Doubled slashes therefore add no empty level: "Bills//Power" under /home/u becomes
    // /home/u/Bills/Power.
    const QString safe = ScenarioDetector::safeFolder(folder);
    QString destination = activePane()->current();
    for (const QString &piece : safe.split(u'/', Qt::SkipEmptyParts))
        destination += u'/' + piece;
    // A blank final name keeps the file's own name.
    const QString name = finalName.trimmed().isEmpty() ? nameOf(path) : finalName.trimmed();
    if (!acceptableName(name, nameOf(path))) {
        setStatus(L("归档失败：%@", L("名字无效")));
        return;
    }

    // The status names the subfolder path, or the current folder's own name when the subfolder is
    // empty.
    const QString shown = safe.isEmpty() ? nameOf(destination) : safe;
    runFileJob(this, [path, destination, name](const FileJob &job) {
        QStringList created;
        // makePath returns a non-zero error code on failure and lists the folders it had to make.
        if (const int error = FileSystem::makePath(destination, &created))
            return MoveOutcome{{}, systemReason(error)};
        // Already there under that name (an empty or unsafe folder names the current
        // one): nothing to move, and no numbered copy of its own name.
        if (destination + u'/' + name == path)
            return MoveOutcome{path, {}};
        try {
            // The free name is found first, so the exact destination path can be noted before the
            // move.
            const QString free = FileOps::collisionFreeName(destination, name, {});
            OwnChanges::note(path);
            OwnChanges::note(destination + u'/' + free);
            // NextFree covers a name taken between the check and the move.
            return MoveOutcome{FileOps::moveTo(path, destination, free, NameClash::NextFree,
                                               job.cancelCheck()),
                               {}, false, created};
        } catch (const FileOpsError &error) {
            return MoveOutcome{{}, error.description()};
        }
    }, [this, path, shown](const MoveOutcome &outcome) {
        if (outcome.destination.isEmpty()) {
            setStatus(L("归档失败：%@", outcome.error));
            return;
        }
        // Nothing moved, so there is no refresh and no undo step, only the confirmation.
        if (outcome.destination == path) {
            setStatus(L("已归入 %@", shown));
            return;
        }
        Telemetry::track(Telemetry::Event::fileFiled(QStringLiteral("unknown"), true));
        const QList<Pair> pairs{{path, outcome.destination}};
        // Both the source folder and the destination folder are listed again.
        refreshFolders(foldersOf(pairs));
        UndoStep step;
        step.name = L("归档");
        step.pairs = pairs;
        // The folders made for the move are stored in the same undo step as the move.
        step.createdFolders = outcome.createdFolders;
        pushUndo(std::move(step));
        setStatus(L("已归入 %@", shown));
    });
}

// --- Organising a folder ------------------------------------------------------------------

struct BrowserState::OrganizeRun
{
    // Paths not yet sent to the pool; each batch is taken from the front.
    QStringList pending;
    QString model;
    bool allowDownload = false;
    int total = 0;
    // Proposals settled so far, the numerator of the progress.
    int finished = 0;
    // Proposals of the current batch still running; the one that brings it to 0 starts the next
    // batch.
    int inFlight = 0;
    // Set by cancelOrganize. Results arriving later are then dropped, and no further batch starts.
    bool cancelled = false;
    // Keyed by the proposal's own path, which finishOrganize matches against item paths.
    QHash<QString, Proposal> results;
};

namespace {

QStringList eligiblePaths(const QList<FileItem> &items)
{
    QStringList paths;
    for (const FileItem &item : items) {
        // Paths that FileFilter excludes from naming are never proposed or pre-read.
        if (!FileFilter::excludedFromNaming(item.path, item.isDir))
            paths << item.path;
    }
    return paths;
}

} // namespace

void BrowserState::preReadCurrentFolder()
{
    if (!Defaults::shared().boolValue(preReadKey, false))
        return;
    // A new generation makes any earlier walk stop at its next step.
    const int generation = ++m_preReadGen;
    QStringList paths;
    // Files whose scenario is already cached are skipped.
    for (const QString &path : eligiblePaths(activePane()->items())) {
        if (!m_scenarioCache.contains(path))
            paths << path;
    }
    if (paths.isEmpty())
        return;

    preReadStep(paths, 0, generation);
}

// One file at a time: the next starts when the previous one's scenario is in, and the walk
// ends for good once a newer pre-read has started.
void BrowserState::preReadStep(const QStringList &paths, int index, int generation)
{
    // The walk ends when the list is done, or when a newer pre-read has bumped m_preReadGen.
    if (index >= paths.size() || m_preReadGen != generation)
        return;
    // True asks for low priority, so pre-reading yields to the user's own work.
    whenReady(scenarioAt(paths.at(index), true), this,
              [this, paths, index, generation](const ScenarioMatch &) {
                  preReadStep(paths, index + 1, generation);
              },
              // scenario() has put the failure on the status line; the walk goes on.
              [this, paths, index, generation](const std::exception_ptr &) {
                  preReadStep(paths, index + 1, generation);
              });
}

void BrowserState::organize()
{
    organizeURLs(eligiblePaths(activePane()->items()), false);
}

void BrowserState::organizeURLs(const QStringList &paths, bool allowDownload)
{
    if (paths.isEmpty())
        return;
    // Only reported to telemetry: Ollama if it is up, else the built-in model if one is active,
    // else regex. The proposals themselves use run->model.
    const QString tier = m_ollamaUp ? QStringLiteral("ollama")
                         : LocalLLM::activeModelPath() ? QStringLiteral("builtin_qwen")
                                                       : QStringLiteral("regex");
    Telemetry::track(Telemetry::Event::modelUsed(tier, 0));

    auto run = std::make_shared<OrganizeRun>();
    run->pending = paths;
    run->model = Namer::preferredModel();
    run->allowDownload = allowDownload;
    run->total = int(paths.size());
    // A newer run replaces this one in m_organizeRun. An older run keeps going, but its
    // finishOrganize no longer clears scanning.
    m_organizeRun = run;
    setScanning(true);
    setProgress(0);
    nextOrganizeBatch(run);
}

void BrowserState::nextOrganizeBatch(const std::shared_ptr<OrganizeRun> &run)
{
    if (run->cancelled)
        return;
    if (run->pending.isEmpty()) {
        finishOrganize(run);
        return;
    }
    const QStringList batch = run->pending.mid(0, organizeBatch);
    run->pending.remove(0, batch.size());
    // Set before any proposal can settle, because settle callbacks arrive later on this thread.
    run->inFlight = int(batch.size());
    for (const QString &path : batch) {
        QFuture<Proposal> proposal = QtConcurrent::run(
            &namingPool(), [path, model = run->model, allow = run->allowDownload] {
                return Core::propose(path, model, allow);
            });
        const auto settle = [this, run](const Proposal &result) {
            // After a cancel, late results change neither the counts nor the items.
            if (run->cancelled)
                return;
            run->results.insert(result.path, result);
            ++run->finished;
            --run->inFlight;
            // max(...,1) guards the division; for example, 2 of 7 gives about 0.29.
            setProgress(double(run->finished) / std::max(run->total, 1));
            setStatus(L("分析中… %lld/%lld", qint64(run->finished), qint64(run->total)));
            if (run->inFlight == 0)
                nextOrganizeBatch(run);
        };
        // A file whose proposal failed keeps its name, with the reason to hover over.
        whenReady(proposal, this, settle, [settle, path](const std::exception_ptr &error) {
            const QString name = nameOf(path);
            // The failure text travels as the proposal's reason.
            settle(Proposal{path, name, name, QStringLiteral("low"), workFailureText(error), false});
        });
    }
}

void BrowserState::finishOrganize(const std::shared_ptr<OrganizeRun> &run)
{
    PaneState *pane = activePane();
    // Items are edited in a copy and written back once. Items without a result, whether not
    // proposed or still pending at a cancel, keep their previous suggestion.
    QList<FileItem> items = pane->items();
    int accepted = 0;
    for (FileItem &item : items) {
        const auto found = run->results.constFind(item.path);
        if (found == run->results.constEnd())
            continue;
        item.conf = found->confidence;
        item.reason = found->reason;
        // A proposal that changes nothing also clears an older suggestion and unticks the item.
        item.suggestion = found->changed ? std::optional<QString>(found->newName) : std::nullopt;
        item.accept = found->changed;
        if (item.accept)
            ++accepted;
    }
    pane->setItems(items);
    // Only the current run clears scanning, so a stale run does not end a newer run's progress.
    if (m_organizeRun == run) {
        m_organizeRun.reset();
        setScanning(false);
    }
    if (run->cancelled)
        return;
    // Counted over this run's files only, so earlier ticks never make "kept" negative.
    const int kept = run->total - accepted;
    // For example, 10 files with 4 changed proposals report 4 suggested and 6 kept. A cancelled
    // run has already returned without this summary.
    if (accepted >= 1)
        setStatus(L("AI 建议改名 %lld 个，保持原样 %lld 个 · 勾选后点「应用改名」", qint64(accepted), qint64(kept)));
    else if (kept >= 1)
        setStatus(L("AI 看过 %lld 个文件：都已是合适的名字，或没读出可命名的内容（鼠标悬停文件看原因）", Count(kept)));
}

void BrowserState::cancelOrganize()
{
    // The copy keeps the run alive after finishOrganize resets m_organizeRun.
    const std::shared_ptr<OrganizeRun> run = m_organizeRun;
    if (!run)
        return;
    // Set before finishOrganize, so partial results are written but its summary status is skipped
    // in favour of the stopped count below.
    run->cancelled = true;
    finishOrganize(run); // writes what has finished, clears `scanning`
    setStatus(L("已停止分析 %lld/%lld", qint64(run->finished), qint64(run->total)));
}

// --- Applying proposals, batch rules and the demo -----------------------------------------

struct BrowserState::ApplyRun
{
    QList<std::pair<QString, QString>> renames; // (path, wanted name), in order
    // Index of the next rename; it is raised when a rename starts, so progress counts started
    // files.
    int next = 0;
    // Names refused by acceptableName before the apply began; they are only reported.
    int invalid = 0;
    bool cancelled = false;
    QString stepName;
    QString doneText;
    QString statusBefore; // shown again when nothing was renamed
    // nextApply turns the entries in the same folder into names to avoid. Two files wanting one
    // name in one folder then get different names, even before the folder is listed again.
    QSet<QString> reserved; // names given in this apply, per folder: "folder/name"
    QList<Pair> pairs;
    int failed = 0;
    int gone = 0;
    QString firstError;
    FileJob job; // the whole apply is one job: quitting waits for it or stops it between files
};

void BrowserState::setAccept(const QString &path, bool on)
{
    // Only the first item with that path changes; an unknown path writes nothing back.
    PaneState *pane = activePane();
    QList<FileItem> items = pane->items();
    for (FileItem &item : items) {
        if (item.path == path) {
            item.accept = on;
            pane->setItems(items);
            return;
        }
    }
}

void BrowserState::setSuggestion(const QString &path, const QString &name)
{
    PaneState *pane = activePane();
    QList<FileItem> items = pane->items();
    for (FileItem &item : items) {
        if (item.path == path) {
            item.suggestion = name;
            pane->setItems(items);
            return;
        }
    }
}

void BrowserState::clearSuggestions()
{
    PaneState *pane = activePane();
    QList<FileItem> items = pane->items();
    // Folders are cleared as well; every suggestion, tick, confidence and reason goes.
    for (FileItem &item : items) {
        item.suggestion.reset();
        item.accept = false;
        item.conf = FileItem::noConfidence();
        item.reason.clear();
    }
    pane->setItems(items);
}

void BrowserState::applyBatchRule(const QString &find, const QString &replace, const QString &prefix,
                                  bool addSeq)
{
    PaneState *pane = activePane();
    QList<FileItem> items = pane->items();
    int sequence = 1;
    for (FileItem &item : items) {
        // Folders are skipped, and any suggestion they already have stays.
        if (item.isDir)
            continue;
        // Order: replace, then prefix, then number. For example, "report.pdf" with find "report",
        // replace "memo", prefix "x_" and numbering becomes "x_memo_001.pdf".
        auto [base, ext] = FileNames::splitExtension(item.name);
        if (!find.isEmpty())
            base.replace(find, replace, Qt::CaseSensitive);
        if (!prefix.isEmpty())
            base.prepend(prefix);
        // The number counts every file in listing order, including files whose name ends up
        // unchanged.
        if (addSeq)
            base += QString::asprintf("_%03d", sequence++);
        const QString name = ext.isEmpty() ? base : base + u'.' + ext;
        // A rule that leaves the name as it was clears the suggestion and unticks the item.
        if (name == item.name) {
            item.suggestion.reset();
            item.accept = false;
        } else {
            item.suggestion = name;
            item.accept = true;
        }
        item.conf = QStringLiteral("high");
        item.reason = L("批量规则");
    }
    pane->setItems(items);
    setStatus(L("批量规则已生成建议，检查后点应用"));
}

void BrowserState::applyRenames()
{
    // Only one apply runs at a time.
    if (m_applying)
        return;
    QList<std::pair<QString, QString>> renames;
    int invalid = 0;
    for (const FileItem &item : activePane()->items()) {
        // Only ticked suggestions that differ from the current name count, and refused names are
        // only counted.
        if (!item.accept || !item.suggestion || *item.suggestion == item.name)
            continue;
        if (acceptableName(*item.suggestion, item.name))
            renames.append({item.path, *item.suggestion});
        else
            ++invalid;
    }
    startApply(renames, invalid, L("AI 改名"), LKey("已改名 %lld 个（可撤销）"));
}

void BrowserState::applyDemo(const QList<DemoItem> &items)
{
    if (m_applying)
        return;
    QList<std::pair<QString, QString>> renames;
    int invalid = 0;
    for (const DemoItem &item : items) {
        if (!item.accept)
            continue;
        // Demo items are checked against the current file name taken from their path.
        if (acceptableName(item.newName, nameOf(item.path)))
            renames.append({item.path, item.newName});
        else
            ++invalid;
    }
    startApply(renames, invalid, L("AI 命名"), LKey("已重命名 %lld 个（可撤销）"));
}

void BrowserState::cancelApply()
{
    // Takes effect before the next file starts; the file in progress finishes first.
    if (m_applyRun)
        m_applyRun->cancelled = true;
}

void BrowserState::startApply(const QList<std::pair<QString, QString>> &renames, int invalid,
                              const QString &stepName, const QString &doneText)
{
    auto run = std::make_shared<ApplyRun>();
    // The job starts first. When none is given, nothing begins, and even the applying flag stays
    // off.
    run->job = FileJobs::shared().start();
    if (!run->job)
        return; // quitting
    run->renames = renames;
    run->invalid = invalid;
    run->stepName = stepName;
    run->doneText = doneText;
    // Kept so the status can return to it when nothing was renamed and there is nothing to report.
    run->statusBefore = m_status;
    m_applyRun = run;
    setApplying(true);
    setProgress(0);
    nextApply(run);
}

void BrowserState::nextApply(const std::shared_ptr<ApplyRun> &run)
{
    if (run->cancelled || run->job.isCancelled() || run->next >= run->renames.size()) {
        finishApply(run);
        return;
    }
    // The index advances before the work, so each settle reports how many renames have started.
    const auto [path, wanted] = run->renames.at(run->next++);
    const QString folder = parentOf(path);
    // Names already given in this folder during this apply, passed to collisionFreeName.
    QSet<QString> taken;
    for (const QString &reserved : std::as_const(run->reserved)) {
        if (parentOf(reserved) == folder)
            taken.insert(nameOf(reserved));
    }
    QFuture<MoveOutcome> moving = QtConcurrent::run(&namingPool(), [job = run->job, path, folder, wanted, taken] {
        // A file that vanished is counted as gone, not as failed.
        if (!FileSystem::exists(path))
            return MoveOutcome{{}, {}, true};
        const QString free = FileOps::collisionFreeName(folder, wanted, taken);
        // When the free name is the file's own, the empty outcome counts as renamed, gone and
        // failed alike: none of them.
        if (folder + u'/' + free == path)
            return MoveOutcome{};
        try {
            OwnChanges::note(path);
            OwnChanges::note(folder + u'/' + free);
            return MoveOutcome{FileOps::moveTo(path, folder, free, NameClash::NextFree, job.cancelCheck()), {}};
        } catch (const FileOpsError &error) {
            return MoveOutcome{{}, error.description()};
        }
    });
    const auto settle = [this, run, path](const MoveOutcome &outcome) {
        if (!outcome.destination.isEmpty()) {
            run->pairs.append({path, outcome.destination});
            run->reserved.insert(outcome.destination);
        } else if (outcome.gone) {
            ++run->gone;
        } else if (!outcome.error.isEmpty()) {
            // Only the first error text is kept; further failures just raise the count.
            if (run->failed++ == 0)
                run->firstError = outcome.error;
        }
        // For example, the third settle of 4 renames gives 0.75.
        setProgress(double(run->next) / std::max<qsizetype>(run->renames.size(), 1));
        setStatus(L("改名中… %lld/%lld", qint64(run->next), qint64(run->renames.size())));
        // The next rename starts only after this one settles, one file at a time, so reserved is
        // always up to date.
        nextApply(run);
    };
    whenReady(moving, this, settle, [settle](const std::exception_ptr &error) {
        settle(MoveOutcome{{}, workFailureText(error)});
    });
}

void BrowserState::finishApply(const std::shared_ptr<ApplyRun> &run)
{
    if (m_applyRun == run)
        m_applyRun.reset();
    // The run's handle on the job is released; the worker's copy still holds it until that work
    // ends.
    run->job = FileJob(); // ends the job once the last file's work has let go of it
    setApplying(false);
    // Destination folders of the renames done, plus the folder of every requested file, are listed
    // again.
    QSet<QString> folders = foldersOf(run->pairs);
    for (const auto &[path, wanted] : std::as_const(run->renames))
        folders << parentOf(path);
    refreshFolders(folders);

    // Every file that was not renamed is accounted for, after what was done.
    QStringList notes;
    if (run->invalid > 0)
        notes << L("%lld 个名字无效，已跳过", Count(run->invalid));
    if (run->failed > 0)
        notes << L("%lld 个未能改名：%@", Count(run->failed), run->firstError);
    if (run->gone > 0)
        notes << L("%lld 个文件已不在，已跳过", Count(run->gone));
    // With nothing renamed there is no undo step: the notes are shown, or the previous status when
    // there are none.
    if (run->pairs.isEmpty()) {
        setStatus(notes.isEmpty() ? run->statusBefore : notes.join(u' '));
        return;
    }
    // The whole apply is one undo step.
    pushUndo(run->stepName, OpKind::Rename, run->pairs, Reversal::MoveBack);
    QStringList renamed;
    for (const Pair &pair : std::as_const(run->pairs))
        renamed << pair.second;
    selectShown(renamed);
    // The done text comes first, followed by the notes on files that were not renamed.
    setStatus((QStringList{L(run->doneText, Count(run->pairs.size()))} + notes).join(u' '));
}

namespace {

// The demo's walk over its files, one scenario after another. Owned by the callback that
// waits for the next scenario, so it ends (and its future is cancelled) with the state.
struct DemoWalk
{
    QStringList paths;
    QList<DemoItem> rows;
    // Finished with the rows once every path has been visited.
    QPromise<QList<DemoItem>> promise;
};

void demoStep(BrowserState *state, const std::shared_ptr<DemoWalk> &walk, int index)
{
    if (index >= walk->paths.size()) {
        walk->promise.addResult(walk->rows);
        walk->promise.finish();
        return;
    }
    const QString path = walk->paths.at(index);
    whenReady(state->scenario(path), state, [state, walk, path, index](const ScenarioMatch &match) {
        // Only recognised kinds that are rename-ready and have a base name give a row.
        if (match.kind != ScenarioKind::unknown && match.renameReady && !match.base.isEmpty()) {
            const QString name = nameOf(path);
            // The name is rendered from the base, the date prefix and the current name's
            // extension. A result equal to the current name gives no row.
            const QString rendered = NamingTemplate::loadOrMigrate().render(
                match.base, match.datePrefix, FileNames::extension(name));
            if (rendered != name)
                walk->rows.append(DemoItem{QUuid::createUuid(), path, name, rendered, match.recognized, true});
        }
        demoStep(state, walk, index + 1);
    }, [state, walk, index](const std::exception_ptr &) { demoStep(state, walk, index + 1); });
}

} // namespace

QFuture<QList<DemoItem>> BrowserState::demoProposals(const QStringList &paths)
{
    auto walk = std::make_shared<DemoWalk>();
    walk->paths = paths.mid(0, demoLimit);
    walk->promise.start();
    QFuture<QList<DemoItem>> result = walk->promise.future();
    // The first step runs now and later ones from callbacks; the shared walk outlives this call.
    demoStep(this, walk, 0);
    return result;
}

void BrowserState::startSampleDemo()
{
    const QString dir = SampleGen::makeDir();
    // The cache is emptied so the sample files are detected afresh.
    m_scenarioCache.clear();
    if (PaneState *pane = activePane())
        pane->go(dir, true);
    setSampleDemoDir(dir);
    // Records in the defaults that the sample demo has run.
    Defaults::shared().setValue(QString::fromLatin1(OnboardingKeys::sampleDemoRan), true);
}

void BrowserState::runSampleDemoStep()
{
    if (m_sampleDemoDir.isEmpty())
        return;
    // The demo folder is normalised with identityPath before it is compared with each pane's
    // current folder.
    const QString dir = FileItem::identityPath(m_sampleDemoDir);
    for (PaneState *pane : std::as_const(m_panes)) {
        if (pane->current() == dir) {
            // Cleared before loading, so a later call finds no folder and the samples load only
            // once.
            setSampleDemoDir({});
            pane->demo().loadSamples(dir);
            return;
        }
    }
}
