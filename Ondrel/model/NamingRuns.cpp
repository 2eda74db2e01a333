/*
 * Runs the naming work a pane asks for: filing one file into a folder, organising files into
 * proposals, applying accepted renames, batch rules and the onboarding demo. Work that touches the
 * disk or asks the engines runs off the GUI thread. Its result comes back through whenReady
 * callbacks on this object, each holding a shared run state (OrganizeRun, ApplyRun, DemoWalk) so a
 * cancelled or replaced run can be recognised when late results arrive. Filing and renaming hold a
 * ChangeIntent scope while they work, then push one undo step, refresh the folders touched and
 * report through the host's status.
 */
#include "NamingRuns.h"

#include "OperationHost.h"
#include "ChangedField.h"

#include "FileJobs.h"

#include "CoreError.h"
#include "Defaults.h"
#include "Extractor.h"
#include "FileNameRules.h"
#include "FileNames.h"
#include "FileOps.h"
#include "FileOpsError.h"
#include "FileSystem.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "Namer.h"
#include "NamingDecision.h"
#include "NamingWork.h"
#include "Onboarding.h"
#include "OwnChanges.h"
#include "PaneDemo.h"
#include "PaneState.h"
#include "ScanProgress.h"
#include "ScenarioCache.h"
#include "SampleGen.h"
#include "ScenarioDetection.h"
#include "Telemetry.h"
#include "Trash.h"
#include "UndoHistory.h"
#include "WhenReady.h"

#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>

using Pair = UndoHistory::Pair;

namespace {

// Proposals are asked for three at a time; the next three start only after all of the current ones
// have settled.
constexpr int organizeBatch = 3;
// The demo looks at the first 12 paths at most.
constexpr int demoLimit = 12;

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

using Renames = QList<std::pair<QString, QString>>;

// Adds the rename a proposal asks for; a refused name is counted in `invalid`, and a
// proposal of the file's own name asks for nothing.
void addProposal(Renames &renames, int &invalid, const QString &path, const QString &currentName,
                 const QString &proposed)
{
    // Proposing the current name asks for nothing and is not counted as invalid.
    if (proposed == currentName)
        return;
    // checkProposal may adjust the name. When the adjusted name equals the current one, nothing is
    // added and nothing is counted.
    const FileNameRules::Verdict verdict = FileNameRules::checkProposal(proposed, currentName);
    if (!verdict.ok())
        ++invalid;
    else if (verdict.name != currentName)
        renames.append({path, verdict.name});
}

// One rename or filing move done off the GUI thread: the final path, or the error text.
struct MoveOutcome
{
    // Empty in three cases: nothing to do, the file gone (`gone` set), or a failure (`error` set).
    QString destination; // empty: nothing to do, gone or failed
    QString error;
    bool gone = false; // the file was no longer there
    // Kept so the undo step can take away the folders this move created.
    QStringList createdFolders = {}; // made for the move, outermost first
};

} // namespace

NamingRuns::NamingRuns(OperationHost &host, ScanProgress &scan, ScenarioCache &scenarios, QObject *parent)
    : QObject(parent), m_host(host), m_scan(scan), m_scenarios(scenarios)
{
    // Queued: the pane shows its new folder first, as the onboarding's sample demo expects.
    connect(this, &NamingRuns::sampleDemoDirChanged, this, &NamingRuns::runSampleDemoStep, Qt::QueuedConnection);
}

void NamingRuns::watchPane(PaneState *pane)
{
    // UniqueConnection keeps a pane watched twice from running the step twice for one change.
    connect(pane, &PaneState::currentChanged, this, &NamingRuns::runSampleDemoStep,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

NamingRuns::~NamingRuns() = default;

void NamingRuns::setStatus(const QString &text)
{
    m_host.setStatus(text);
}

// --- Filing ------------------------------------------------------------

void NamingRuns::fileScenario(const QString &path, const QString &folder, const QString &finalName)
{
    // Each piece of the folder path must pass the file-name check with no current name. The
    // destination is built under the active pane's current folder even when a piece fails, but
    // then nothing is moved.
    const QString safe = ScenarioDetector::safeFolder(folder);
    QString destination = m_host.activePane()->current();
    bool valid = true;
    for (const QString &piece : safe.split(u'/', Qt::SkipEmptyParts)) {
        valid = valid && FileNameRules::checkProposal(piece, {}).ok();
        destination += u'/' + piece;
    }
    // Without a final name the file keeps its own, which is not judged again.
    QString name = nameOf(path);
    // A blank final name keeps the file's name unchecked; a given one is checked against the
    // current name and may be adjusted.
    if (!finalName.trimmed().isEmpty()) {
        const FileNameRules::Verdict verdict = FileNameRules::checkProposal(finalName, name);
        valid = valid && verdict.ok();
        name = verdict.name;
    }
    if (!valid) {
        m_host.tellStatus([] { return L("归档失败：%@", L("名字无效")); });
        return;
    }

    // The status names the folder as asked for, or the destination's own folder name when no
    // folder was given.
    const QString shown = safe.isEmpty() ? nameOf(destination) : safe;
    // The intent exists before the job starts, so the worker can write into it while it makes
    // folders and moves the file.
    const auto intent = UndoRecorder::newIntent(LKey("归档"), OpKind::Move);
    runFileJob(this, [path, destination, name, intent](const FileJob &job) {
        const ChangeIntent::Scope writing(intent.get());
        QStringList created;
        // makePath returns a nonzero error code on failure and lists in `created` the folders it
        // made.
        if (const int error = FileSystem::makePath(destination, &created))
            return MoveOutcome{{}, systemReason(error)};
        // Already there under that name (an empty or unsafe folder names the current
        // one): nothing to move, and no numbered copy of its own name.
        if (destination + u'/' + name == path)
            return MoveOutcome{path, {}};
        try {
            // collisionFreeName chooses a name not taken in the destination. Both the old and the
            // new path are noted with OwnChanges before the move.
            const QString free = FileOps::collisionFreeName(destination, name, {});
            OwnChanges::note(path);
            OwnChanges::note(destination + u'/' + free);
            return MoveOutcome{FileOps::moveTo(path, destination, free, NameClash::NextFree,
                                               job.cancelCheck()),
                               {}, false, created};
        } catch (const FileOpsError &error) {
            return MoveOutcome{{}, error.description()};
        }
    }, [this, path, shown, intent](const MoveOutcome &outcome) {
        if (outcome.destination.isEmpty()) {
            m_host.setStatus(L("归档失败：%@", outcome.error));
            return;
        }
        // A file already in place gets the filed status, but no undo step and no telemetry.
        if (outcome.destination == path) {
            m_host.tellStatus([=] { return L("已归入 %@", shown); });
            return;
        }
        Telemetry::track(Telemetry::Event::fileFiled(QStringLiteral("unknown"), true));
        const QList<Pair> pairs{{path, outcome.destination}};
        // The folders on both sides of the move are refreshed before the undo step is pushed.
        m_host.refreshFolders(OperationHost::foldersOf(pairs));
        UndoStep step;
        step.name = LKey("归档");
        step.pairs = pairs;
        step.createdFolders = outcome.createdFolders;
        m_host.undoHistory().push(std::move(step), Recording::Full, intent);
        m_host.tellStatus([=] { return L("已归入 %@", shown); });
    });
}

// --- Organising a folder ------------------------------------------------------------------

struct NamingRuns::OrganizeRun
{
    // A QPointer becomes null if the pane is destroyed, which paneOf() checks.
    QPointer<PaneState> pane; // the pane organised, and the folder it showed then
    QString folder;
    // Paths not yet given to a batch; `finished` counts settled proposals and `inFlight` those of
    // the current batch.
    QStringList pending;
    QString model;
    bool allowDownload = false;
    int total = 0;
    int finished = 0;
    int inFlight = 0;
    bool cancelled = false;
    // Keyed by path, so finishOrganize can match results to the pane's items.
    QHash<QString, Proposal> results;
};

void NamingRuns::organize()
{
    // Organising from the pane never downloads online files.
    organizeURLs(namingCandidates(m_host.activePane()->items()), false);
}

PaneState *NamingRuns::paneOf(const OrganizeRun &run)
{
    // The pane counts only while it still exists and still shows the folder the run started in.
    return run.pane && run.pane->current() == run.folder ? run.pane.data() : nullptr;
}

void NamingRuns::organizeURLs(const QStringList &pathsIn, bool allowDownload)
{
    // Trashed items keep the names their records give them.
    QStringList paths;
    for (const QString &path : pathsIn)
        if (!Trash::isInsideTrash(path))
            paths << path;
    if (paths.isEmpty()) {
        // An empty request stays silent; a request made only of trashed items says why nothing
        // happens.
        if (!pathsIn.isEmpty())
            m_host.setStatus(L("废纸篓中的项目不能整理"));
        return;
    }
    // The tier label only feeds telemetry: Ollama when it is up, then the built-in model when one
    // is active, else the regex tier.
    const QString tier = m_scan.ollamaUp() ? QStringLiteral("ollama")
                         : LocalLLM::activeModelPath() ? QStringLiteral("builtin_qwen")
                                                       : QStringLiteral("regex");
    Telemetry::track(Telemetry::Event::modelUsed(tier, 0));

    auto run = std::make_shared<OrganizeRun>();
    run->pane = m_host.activePane();
    run->folder = run->pane->current();
    run->pending = paths;
    run->model = Namer::preferredModel();
    run->allowDownload = allowDownload;
    run->total = int(paths.size());
    // A new run replaces the current one. An older run keeps going, but finishOrganize clears
    // `scanning` only for the run that is still current.
    m_organizeRun = run;
    m_scan.setScanning(true);
    m_scan.setProgress(0);
    nextOrganizeBatch(run);
}

void NamingRuns::nextOrganizeBatch(const std::shared_ptr<OrganizeRun> &run)
{
    if (run->cancelled)
        return;
    if (run->pending.isEmpty()) {
        finishOrganize(run);
        return;
    }
    const QStringList batch = run->pending.mid(0, organizeBatch);
    run->pending.remove(0, batch.size());
    // Each settle lowers this by one, and only the last settle of the batch starts the next batch.
    run->inFlight = int(batch.size());
    for (const QString &path : batch) {
        QFuture<Proposal> proposal = QtConcurrent::run(
            &namingPool(), [path, model = run->model, allow = run->allowDownload] {
                return Core::propose(path, model, allow);
            });
        // The callback holds the run itself, so the run outlives its removal from m_organizeRun.
        const auto settle = [this, run](const Proposal &result) {
            // After a cancel, late results are dropped; cancelOrganize already wrote the finished
            // ones.
            if (run->cancelled)
                return;
            run->results.insert(result.path, result);
            ++run->finished;
            --run->inFlight;
            // The divisor cannot be zero; for example 4 of 10 settled shows 0.4.
            m_scan.setProgress(double(run->finished) / std::max(run->total, 1));
            m_host.tellStatus([done = qint64(run->finished), total = qint64(run->total)] { return L("分析中… %lld/%lld", done, total); });
            if (run->inFlight == 0)
                nextOrganizeBatch(run);
        };
        // A file whose proposal failed keeps its name, with the reason to hover over.
        whenReady(proposal, this, settle, [settle, path](const std::exception_ptr &error) {
            const QString name = nameOf(path);
            // A proposal that threw becomes a kept name with low confidence and the failure text
            // as its reason.
            settle(Proposal{path, name, name, QStringLiteral("low"), workFailureText(error), false});
        });
    }
}

void NamingRuns::finishOrganize(const std::shared_ptr<OrganizeRun> &run)
{
    // Only the current run clears the pointer and `scanning`; an older one must not stop the newer
    // run's progress.
    if (m_organizeRun == run) {
        m_organizeRun.reset();
        m_scan.setScanning(false);
    }
    // The proposals belong to the folder organised: when its pane shows another one now,
    // they are dropped rather than put on files they were not made for.
    PaneState *pane = paneOf(*run);
    if (!pane) {
        m_host.tellStatus([folder = nameOf(run->folder)] { return L("已放弃整理结果：「%@」已不在窗格中显示", folder); });
        return;
    }
    // The pane's list is copied, annotated and set back in one call. Items without a result, and
    // results for files no longer listed, are left out.
    QList<FileItem> items = pane->items();
    int accepted = 0;
    int shown = 0;
    for (FileItem &item : items) {
        const auto found = run->results.constFind(item.path);
        if (found == run->results.constEnd())
            continue;
        ++shown;
        item.conf = found->confidence;
        item.reason = found->reason;
        // A suggestion is shown and ticked only for a changed name.
        item.suggestion = found->changed ? std::optional<QString>(found->newName) : std::nullopt;
        item.accept = found->changed;
        if (item.accept)
            ++accepted;
    }
    pane->setItems(items);
    // A cancelled run writes its results but leaves the status to cancelOrganize.
    if (run->cancelled)
        return;
    // Counted over this run's files still listed, so earlier ticks never make "kept"
    // negative and a file gone meanwhile is not reported as kept.
    const int kept = shown - accepted;
    // Example: 5 results shown and 3 changed names give 3 proposed and 2 kept; 0 shown means every
    // organised file has left the folder.
    if (accepted >= 1)
        m_host.tellStatus([=] { return L("AI 建议改名 %lld 个，保持原样 %lld 个 · 勾选后点「应用改名」", qint64(accepted), qint64(kept)); });
    else if (kept >= 1)
        m_host.tellStatus([=] { return L("AI 看过 %lld 个文件：都已是合适的名字，或没读出可命名的内容（鼠标悬停文件看原因）", Count(kept)); });
    else
        m_host.tellStatus([folder = nameOf(run->folder)] { return L("整理的文件已不在「%@」中", folder); });
}

void NamingRuns::cancelOrganize()
{
    // Held in a local because finishOrganize resets m_organizeRun.
    const std::shared_ptr<OrganizeRun> run = m_organizeRun;
    if (!run)
        return;
    run->cancelled = true;
    finishOrganize(run); // writes what has finished, clears `scanning`
    // When the pane has moved on, the status finishOrganize gave about dropping the results stays.
    if (paneOf(*run))
        m_host.tellStatus([done = qint64(run->finished), total = qint64(run->total)] { return L("已停止分析 %lld/%lld", done, total); });
}

// --- Applying proposals, batch rules and the demo -----------------------------------------

struct NamingRuns::ApplyRun
{
    QList<std::pair<QString, QString>> renames; // (path, wanted name), in order
    // Index of the next rename to start; it also drives the progress shown.
    int next = 0;
    int invalid = 0;
    bool cancelled = false;
    QString stepName;
    QString doneText;
    QString statusBefore; // shown again when nothing was renamed
    // Names are reserved as full paths, so the same name in two folders never collides.
    QSet<QString> reserved; // names given in this apply, per folder: "folder/name"
    QList<Pair> pairs;
    int failed = 0;
    int gone = 0;
    QString firstError;
    FileJob job; // the whole apply is one job: quitting waits for it or stops it between files
    std::shared_ptr<ChangeIntent> intent; // every rename is written into it before it is made
};

void NamingRuns::setAccept(const QString &path, bool on)
{
    PaneState *pane = m_host.activePane();
    QList<FileItem> items = pane->items();
    // Only the first item with that path is changed. No match leaves the pane untouched.
    for (FileItem &item : items) {
        if (item.path == path) {
            item.accept = on;
            pane->setItems(items);
            return;
        }
    }
}

void NamingRuns::setSuggestion(const QString &path, const QString &name)
{
    PaneState *pane = m_host.activePane();
    QList<FileItem> items = pane->items();
    for (FileItem &item : items) {
        if (item.path == path) {
            item.suggestion = name;
            pane->setItems(items);
            return;
        }
    }
}

void NamingRuns::clearSuggestions()
{
    PaneState *pane = m_host.activePane();
    QList<FileItem> items = pane->items();
    for (FileItem &item : items) {
        item.suggestion.reset();
        item.accept = false;
        item.conf = FileItem::noConfidence();
        item.reason.clear();
    }
    pane->setItems(items);
    m_host.tellStatus([] { return L("已清除建议"); });
}

void NamingRuns::applyBatchRule(const QString &find, const QString &replace, const QString &prefix,
                                  bool addSeq)
{
    PaneState *pane = m_host.activePane();
    QList<FileItem> items = pane->items();
    int sequence = 1;
    for (FileItem &item : items) {
        // Folders are skipped and do not use up a sequence number.
        if (item.isDir)
            continue;
        // Example: "a.txt" with find "a", replace "b", prefix "x_" and the sequence on becomes
        // "x_b_001.txt" for the first file.
        auto [base, ext] = FileNames::splitExtension(item.name);
        if (!find.isEmpty())
            base.replace(find, replace, Qt::CaseSensitive);
        if (!prefix.isEmpty())
            base.prepend(prefix);
        if (addSeq)
            base += QString::asprintf("_%03d", sequence++);
        const QString name = ext.isEmpty() ? base : base + u'.' + ext;
        // An unchanged name gets no suggestion, but still gets the rule's confidence and reason.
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
    m_host.tellStatus([] { return L("批量规则已生成建议，检查后点应用"); });
}

void NamingRuns::applyRenames()
{
    // A second apply is ignored while one is running.
    if (m_scan.applying())
        return;
    Renames renames;
    int invalid = 0;
    for (const FileItem &item : m_host.activePane()->items()) {
        // Only ticked items that still have a suggestion are renamed.
        if (item.accept && item.suggestion)
            addProposal(renames, invalid, item.path, item.name, *item.suggestion);
    }
    startApply(renames, invalid, LKey("AI 改名"), LKey("已改名 %lld 个（可撤销）"));
}

void NamingRuns::applyDemo(const QList<DemoItem> &items)
{
    if (m_scan.applying())
        return;
    Renames renames;
    int invalid = 0;
    for (const DemoItem &item : items) {
        if (item.accept)
            addProposal(renames, invalid, item.path, nameOf(item.path), item.newName);
    }
    startApply(renames, invalid, LKey("AI 命名"), LKey("已重命名 %lld 个（可撤销）"));
}

void NamingRuns::cancelApply()
{
    if (m_applyRun)
        m_applyRun->cancelled = true;
}

void NamingRuns::startApply(const QList<std::pair<QString, QString>> &renames, int invalid,
                              const QString &stepName, const QString &doneText)
{
    auto run = std::make_shared<ApplyRun>();
    run->job = FileJobs::shared().start();
    // Without a job, nothing is started and the status is left as it was.
    if (!run->job)
        return; // quitting
    run->renames = renames;
    run->invalid = invalid;
    run->stepName = stepName;
    run->intent = UndoRecorder::newIntent(stepName, OpKind::Rename);
    run->doneText = doneText;
    // The status before the apply is kept, to show again when nothing was renamed and there is
    // nothing to report.
    run->statusBefore = m_host.status();
    m_applyRun = run;
    m_scan.setApplying(true);
    m_scan.setProgress(0);
    nextApply(run);
}

void NamingRuns::nextApply(const std::shared_ptr<ApplyRun> &run)
{
    // Ends on the user's cancel, on the job's cancel (quitting) or after the last rename.
    if (run->cancelled || run->job.isCancelled() || run->next >= run->renames.size()) {
        finishApply(run);
        return;
    }
    // `next` moves on before the work starts, so progress counts this file as done once it
    // settles.
    const auto [path, wanted] = run->renames.at(run->next++);
    const QString folder = parentOf(path);
    // Names already given in this folder during the apply are passed as taken. Two files that both
    // want the same name therefore get different free names, even before the disk shows the first
    // rename.
    QSet<QString> taken;
    for (const QString &reserved : std::as_const(run->reserved)) {
        if (parentOf(reserved) == folder)
            taken.insert(nameOf(reserved));
    }
    QFuture<MoveOutcome> moving = QtConcurrent::run(&namingPool(), [job = run->job, intent = run->intent,
                                                                    path, folder, wanted, taken] {
        const ChangeIntent::Scope writing(intent.get());
        // A file that has disappeared is reported as gone, not as a failure.
        if (!FileSystem::exists(path))
            return MoveOutcome{{}, {}, true};
        const QString free = FileOps::collisionFreeName(folder, wanted, taken);
        // A free name equal to the current path means nothing to do, and no counter is raised.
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
        // A success is recorded and reserved; a gone file or an error is counted; nothing-to-do
        // counts nowhere.
        if (!outcome.destination.isEmpty()) {
            run->pairs.append({path, outcome.destination});
            run->reserved.insert(outcome.destination);
        } else if (outcome.gone) {
            ++run->gone;
        } else if (!outcome.error.isEmpty()) {
            // Only the first error text is kept for the status; the rest are only counted.
            if (run->failed++ == 0)
                run->firstError = outcome.error;
        }
        m_scan.setProgress(double(run->next) / std::max<qsizetype>(run->renames.size(), 1));
        m_host.tellStatus([done = qint64(run->next), total = qint64(run->renames.size())] { return L("改名中… %lld/%lld", done, total); });
        // The next rename starts only from this callback, so renames run strictly one after
        // another.
        nextApply(run);
    };
    whenReady(moving, this, settle, [settle](const std::exception_ptr &error) {
        // An exception from the worker counts as a failure with its text.
        settle(MoveOutcome{{}, workFailureText(error)});
    });
}

void NamingRuns::finishApply(const std::shared_ptr<ApplyRun> &run)
{
    if (m_applyRun == run)
        m_applyRun.reset();
    // The run's copy of the job is let go; the job ends once the worker's copy is released too.
    run->job = FileJob(); // ends the job once the last file's work has let go of it
    m_scan.setApplying(false);
    // The folder of every requested file is refreshed as well, including files that failed or were
    // gone.
    QSet<QString> folders = OperationHost::foldersOf(run->pairs);
    for (const auto &[path, wanted] : std::as_const(run->renames))
        folders << parentOf(path);
    m_host.refreshFolders(folders);

    // Every file that was not renamed is accounted for, after what was done.
    QStringList notes;
    if (run->invalid > 0)
        notes << L("%lld 个名字无效，已跳过", Count(run->invalid));
    if (run->failed > 0)
        notes << L("%lld 个未能改名：%@", Count(run->failed), run->firstError);
    if (run->gone > 0)
        notes << L("%lld 个文件已不在，已跳过", Count(run->gone));
    // With nothing renamed no undo step is pushed, and the intent goes away with the run.
    if (run->pairs.isEmpty()) {
        m_host.setStatus(notes.isEmpty() ? run->statusBefore : notes.join(u' '));
        return;
    }
    // The intent is moved out of the run into the undo step.
    m_host.undoHistory().push(run->stepName, OpKind::Rename, run->pairs, Reversal::MoveBack,
                              Recording::Full, std::exchange(run->intent, {}));
    QStringList renamed;
    for (const Pair &pair : std::as_const(run->pairs))
        renamed << pair.second;
    // The renamed files are selected under their new names.
    m_host.selectShown(renamed);
    m_host.setStatus((QStringList{L(run->doneText, Count(run->pairs.size()))} + notes).join(u' '));
}

namespace {

// The demo's walk over its files, one scenario after another. Owned by the callback that
// waits for the next scenario, so it ends (and its future is cancelled) with the cache.
struct DemoWalk
{
    // The paths to visit, the rows collected so far, and the promise behind the future
    // demoProposals returned.
    QStringList paths;
    QList<DemoItem> rows;
    QPromise<QList<DemoItem>> promise;
};

void demoStep(ScenarioCache *scenarios, const std::shared_ptr<DemoWalk> &walk, int index)
{
    // After the last path, the rows are published as the single result and the future finishes.
    if (index >= walk->paths.size()) {
        walk->promise.addResult(walk->rows);
        walk->promise.finish();
        return;
    }
    const QString path = walk->paths.at(index);
    // Each scenario is awaited before the next path is asked for, so the paths are visited in
    // order. The cache is the callback's context.
    whenReady(scenarios->scenario(path), scenarios, [scenarios, walk, path, index](const ScenarioMatch &match) {
        // Decided as organising decides; the demo shows only the names it would change.
        if (match.kind != ScenarioKind::unknown) {
            const Proposal proposal = Core::fromScenario(path, match);
            // Only changed names are added, each ticked and with a fresh id.
            if (proposal.changed)
                walk->rows.append(DemoItem{QUuid::createUuid(), path, proposal.oldName, proposal.newName,
                                           proposal.reason, true});
        }
        demoStep(scenarios, walk, index + 1);
    }, [scenarios, walk, index](const std::exception_ptr &) { demoStep(scenarios, walk, index + 1); });
}

} // namespace

QFuture<QList<DemoItem>> NamingRuns::demoProposals(const QStringList &paths)
{
    auto walk = std::make_shared<DemoWalk>();
    // Paths past the limit are ignored.
    walk->paths = paths.mid(0, demoLimit);
    // The promise is started before the first step, because demoStep may finish it before this
    // function returns.
    walk->promise.start();
    QFuture<QList<DemoItem>> result = walk->promise.future();
    demoStep(&m_scenarios, walk, 0);
    return result;
}

void NamingRuns::setSampleDemoDir(const QString &path)
{
    // The change signal is connected with a queued connection in the constructor, so
    // runSampleDemoStep follows later.
    assignChanged(this, m_sampleDemoDir, path, &NamingRuns::sampleDemoDirChanged);
}

void NamingRuns::runSampleDemoStep()
{
    // Nothing pending: an ordinary folder change runs no demo.
    if (m_sampleDemoDir.isEmpty())
        return;
    // The pending folder is compared in its identity form, which is the form the pane's current()
    // is compared in.
    const QString dir = FileItem::identityPath(m_sampleDemoDir);
    for (PaneState *pane : m_host.panes()) {
        if (pane->current() == dir) {
            // Cleared before loading, so later folder changes find nothing pending and the samples
            // load only once.
            setSampleDemoDir({});
            pane->demo().loadSamples(dir);
            return;
        }
    }
}

void NamingRuns::startSampleDemo()
{
    // The sample folder is made and the active pane sent there before the folder is set. The
    // queued step then finds a pane already showing it.
    const QString dir = SampleGen::makeDir();
    if (PaneState *pane = m_host.activePane())
        pane->go(dir, true);
    setSampleDemoDir(dir);
    // Records in the defaults that the sample demo has run.
    Defaults::shared().setValue(QString::fromLatin1(OnboardingKeys::sampleDemoRan), true);
}
