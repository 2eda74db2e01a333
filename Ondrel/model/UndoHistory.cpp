/*
 * Keeps a window's undo steps by building a changed copy and handing it to setSteps(), which emits
 * stepsChanged and, when the newest name differs, undoNameChanged. push() records a step with
 * UndoRecorder before keeping it. undo() takes the newest step, runs the reverser inside
 * UndoRecorder::undo as a file job, and on completion pushes back what stayed, refreshes the
 * touched folders, selects the restored items and sets the status. m_undoing blocks a second undo
 * until that completion runs.
 */
#include "UndoHistory.h"

#include "ChangedField.h"
#include "FileItem.h"
#include "FileJobs.h"
#include "Localization.h"
#include "OperationHost.h"
#include "Telemetry.h"
#include "UndoEngine.h"
#include "WhenReady.h"

#include <QFileInfo>

UndoHistory::UndoHistory(OperationHost &host, QObject *parent)
    : QObject(parent), m_host(host), m_reverser(&UndoEngine::reverse)
{
}

void UndoHistory::setReverser(Reverser reverser)
{
    // An empty function puts UndoEngine::reverse back, so undo() never calls an empty m_reverser.
    m_reverser = reverser ? std::move(reverser) : Reverser(&UndoEngine::reverse);
}

void UndoHistory::setStatus(const QString &text)
{
    m_host.setStatus(text);
}

QString UndoHistory::undoName() const
{
    // The stored name goes through L() on each call, not once when pushed.
    return m_steps.isEmpty() ? QString() : L(m_steps.last().name);
}

void UndoHistory::setSteps(const QList<UndoStep> &steps)
{
    m_steps = steps;
    emit stepsChanged();
    assignChanged(this, m_undoName, undoName(), &UndoHistory::undoNameChanged);
}

void UndoHistory::push(const QString &name, OpKind kind, const QList<Pair> &pairs, Reversal reversal,
                       Recording how, const std::shared_ptr<ChangeIntent> &intent)
{
    UndoStep step;
    step.name = name;
    step.kind = kind;
    step.reversal = reversal;
    step.pairs = pairs;
    push(std::move(step), how, intent);
}

void UndoHistory::push(UndoStep step, Recording how, const std::shared_ptr<ChangeIntent> &intent)
{
    // An empty id (Recording::None, LogOnly or no pairs) keeps whatever journal id the caller set
    // on the step.
    const QString journalID = UndoRecorder::shared().record(L(step.name), step.kind, step.pairs, how, intent);
    if (!journalID.isEmpty())
        step.journalID = journalID;
    QList<UndoStep> steps = m_steps;
    steps.push_back(std::move(step));
    // Oldest first: the 61st push drops the step at the front.
    while (steps.size() > maxSteps)
        steps.removeFirst();
    setSteps(steps);
}

void UndoHistory::undo()
{
    if (m_steps.isEmpty() || m_undoing)
        return;
    QList<UndoStep> steps = m_steps;
    // Taken from a copy; m_steps loses the step only after the job has started, below.
    const UndoStep step = steps.takeLast();
    // The journal tells AI clients what was reversed, as the library's undo does.
    const bool started = runFileJob(
        this,
        [step, reverse = m_reverser](const FileJob &job) {
            // Anything thrown becomes an outcome with every pair left, so the completion still
            // runs, clears m_undoing and offers the step again.
            try {
                return UndoRecorder::shared().undo(step, [&] { return reverse(step, job); });
            } catch (...) {
                // Said as this step's failure, so the stack takes the step back and
                // accepts undos again.
                UndoOutcome failed;
                failed.left = step.pairs;
                failed.journalID = step.journalID;
                failed.failure = workFailureText(std::current_exception());
                return failed;
            }
        },
        [this, step](const UndoOutcome &outcome) {
            m_undoing = false;
            // Goes on top of whatever was pushed while the job ran, keeping only the left pairs
            // and the journal id the recorder gave them; gone pairs are dropped here.
            if (!outcome.left.isEmpty() || !outcome.failure.isEmpty()) {
                // What stayed is offered again; the reversed pairs are no longer part of it.
                UndoStep rest = step;
                rest.pairs = outcome.left;
                rest.journalID = outcome.journalID;
                QList<UndoStep> again = m_steps;
                again.push_back(rest);
                setSteps(again);
            }
            // Both the folders of reversed items and the parents of removed created folders are
            // refreshed.
            QSet<QString> touched = OperationHost::foldersOf(outcome.undone);
            for (const QString &folder : outcome.removedFolders)
                touched << FileItem::identityPath(QFileInfo(folder).path());
            m_host.refreshFolders(touched);
            QStringList restored;
            // pair.first is the path the item had before the step, where a reversed item now is.
            for (const Pair &pair : outcome.undone)
                restored << pair.first;
            m_host.selectShown(restored);
            // Told again in the language the interface is switched to.
            m_host.tellStatus([step, outcome] {
                const QString text = UndoEngine::outcomeText(step, outcome);
                return outcome.journalError.isEmpty()
                           ? text
                           : L("%@。%@", text, L("未能记入事务记录：%@", outcome.journalError));
            });
        });
    if (!started)
        return; // quitting: the step stays
    // Set only once the job has been accepted, so a refused start leaves the history usable.
    m_undoing = true;
    setSteps(steps);
    Telemetry::track(Telemetry::Event::undo(QStringLiteral("file")));
}

void UndoHistory::notePartlyDeleted(const QSet<QString> &items)
{
    QList<UndoStep> steps = m_steps;
    bool noted = false;
    for (UndoStep &step : steps) {
        for (const Pair &pair : std::as_const(step.pairs)) {
            // Only pairs not yet marked count, so with nothing new no signal is emitted.
            if (items.contains(pair.second) && !step.partlyDeleted.contains(pair.second)) {
                step.partlyDeleted << pair.second;
                noted = true;
            }
        }
    }
    if (noted)
        setSteps(steps);
}

int UndoHistory::forget(const QSet<QString> &gone)
{
    const auto isGone = [&gone](const QString &path) {
        // Matches the item or anything under it: with "/a/b" gone, "/a/b/c" matches but "/a/bc"
        // does not.
        for (const QString &item : gone)
            if (path == item || path.startsWith(item + u'/'))
                return true;
        return false;
    };
    QList<UndoStep> steps;
    int touched = 0;
    for (UndoStep step : std::as_const(m_steps)) {
        const qsizetype before = step.pairs.size();
        step.pairs.removeIf([&](const Pair &pair) { return isGone(pair.second); });
        // A step counts once however many of its pairs went; one left with no pair is dropped from
        // the list.
        if (step.pairs.size() != before)
            ++touched;
        if (!step.pairs.isEmpty())
            steps << step;
    }
    if (touched > 0)
        setSteps(steps);
    return touched;
}
