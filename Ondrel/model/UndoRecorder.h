#pragma once

#include "ChangeIntent.h"
#include "Plan.h"
#include "SerialQueue.h"
#include "UndoEngine.h"
#include "UndoLog.h"
#include "UndoStep.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace MarovelCore {
class JournalLock;
}

// How a step is recorded: fully (undo log, and the journal when the files lie in an
// authorised workspace), in the undo log only (a step that copied: its pairs are not moves,
// and a journalled "move" would mislead AI clients and fail the library's undo), or not at
// all (someone recorded it already).
enum class Recording { Full, LogOnly, None };

// The one process-wide recorder of the application's renames and moves. Every window's
// undo stack and every caller without a window (the watch agent) records through it, so a
// rename made with no window open is still written down.
//
// Callable from the GUI thread; never waits. The undo log appends on its own worker; the
// workspace lookup and the journal append run on the recorder's serial worker, in call
// order, and the collaboration store reloads afterwards on the GUI thread. A failed undo-log
// append is signalled by UndoLog::writeFailed, a failed journal append by journalFailed; the
// step itself is unaffected. A failed registry lookup records nothing.
//
// A journal record that cannot be written (its lock busy past JournalLock::wait(), or the
// write failing) is never dropped: it stays pending, in order, and goes with the next
// record, or the next try every `retryInterval`. It is also kept in keptPath() at once (and
// what is still pending at quit too), and written into the journal at the next start
// unless the journal has it by then.
class UndoRecorder : public QObject
{
    Q_OBJECT

public:
    using Pair = UndoLog::Pair; // (from, to)

    // How often records a busy or failing journal kept back are tried again.
    static constexpr std::chrono::milliseconds retryInterval{2000};

    static UndoRecorder &shared();

    UndoRecorder() = default;

    // Returns the id the journal record will carry, or an empty text when the step is not
    // journalled (`how` is not Full). No record is written when no workspace holds it.
    // With the step's `intent`, the record carries its id and the intent's file is removed
    // once the record is in the journal (or kept beside it) and the undo log.
    QString record(const QString &name, OpKind kind, const QList<Pair> &pairs, Recording how,
                   const std::shared_ptr<ChangeIntent> &intent = {});

    // A new intent for a step (see ChangeIntent): the step's work writes its changes into
    // it (ChangeIntent::Scope) and its record() hands it back. An intent that is never
    // handed back is read back when the last holder lets it go, as at the next start: what
    // its step did is recorded then.
    static std::shared_ptr<ChangeIntent> newIntent(const QString &stepName, OpKind kind);

    // Records what the steps of intents left behind (by a process that died, or a step
    // whose record never came) did on disk, and removes the intents; on the recorder's
    // worker. What was recorded is told by keptRecordsTold. For the start of the
    // application, after writeKeptRecords().
    void recoverLeftChanges();

    // Runs `reverse` (the step's reversal) as the one undo of the step's transaction and
    // journals it as the library's own undo does: the step's record again with status
    // "undone", after a new "applied" record of what is still carried out when some pairs
    // stayed (its id becomes the outcome's journalID). The journal's lock is held from the
    // check of the record to the write, so an undo of the same transaction elsewhere (the
    // library's, another window's) never runs meanwhile. Nothing is journalled when the
    // step's latest record is not "applied" (undone elsewhere) or it was never journalled.
    // A journal whose lock stays busy, or whose pending records cannot be written first,
    // reverses nothing: the outcome's failure says why, every pair is left. A journal that
    // cannot be locked otherwise, or written afterwards, is said in the outcome's
    // journalError. Blocks: run it in the undo's file job, never on the GUI thread.
    UndoOutcome undo(const UndoStep &step, const std::function<UndoOutcome()> &reverse);

    // Blocks until every record made so far is in the undo log and has been tried in the
    // journal (records the journal kept back stay pending). For tests.
    void flush();

    // For quitting: tries the pending records once more, waits at most `bound` for them,
    // and keeps those still unwritten in keptPath(), after what it holds already. Returns
    // how many were kept.
    qsizetype flushWithin(std::chrono::milliseconds bound);

    // The records a run could not write before it quit, as journal lines: beside the
    // journal.
    static QString keptPath();
    // Writes the kept records into the journal under its lock, on the recorder's worker,
    // and removes the file (or empties it where it cannot be removed); when they cannot be
    // written they stay for the next start. A kept record the journal already holds (same
    // id and status) is not written again.
    // What happened is told by keptRecordsTold. For the start of the application.
    void writeKeptRecords();
    // The sentence for the status line about the kept records written at this start, once:
    // empty when there is nothing (more) to tell.
    QString takeKeptRecordsNotice();

    // The "applied" record of the pairs: the workspace holding the first source, with one
    // operation per pair whose both sides lie inside it (not the workspace folder itself),
    // paths relative to it. Both sides are compared with symbolic links resolved, as the
    // registry stores workspaces, so a workspace reached through a link is recorded. None
    // when no workspace holds the first source or no pair qualifies. Reads the registry.
    static std::optional<Transaction> transactionFor(OpKind kind, const QList<Pair> &pairs,
                                                     const QString &id = {});

signals:
    // A record could not be appended to the journal; `reason` is a finished sentence.
    // Emitted on the recorder's worker, once until an append succeeds again: receivers on
    // the GUI thread get it queued.
    void journalFailed(const QString &reason);
    // takeKeptRecordsNotice() has a sentence. Emitted on the recorder's worker.
    void keptRecordsTold();

private:
    // On the recorder's worker: writes the pending records, waiting at most `wait` for the
    // lock, and has the collaboration page reload. A failure is signalled and tried again.
    void writePending(std::chrono::milliseconds wait);
    // Writes the pending records while the caller holds the lock; why not, when they could
    // not be written (they stay pending).
    QString writePending(const MarovelCore::JournalLock &held);
    void retryLater();
    void keepOnDisk();
    qsizetype keepPending();
    bool appendKept(const QList<Transaction> &records);
    // Writes the kept file's records while the caller holds the lock (none: why not, in
    // `failure`) and removes the file; the sentence that tells what happened.
    QString writeKept(const MarovelCore::JournalLock *held, QString failure);
    // On the recorder's worker: removes the intent once the record `id` is safe on disk
    // and the undo log written.
    void settle(const std::shared_ptr<ChangeIntent> &intent, const QString &id);
    // Whether the record `id` waits in memory only.
    bool waitsInMemory(const QString &id);
    // On the recorder's worker: records what one left intent's step did; the sentence
    // that tells it, empty when there is nothing to tell.
    QString recoverLeft(const QString &file);
    void tellKept(const QString &sentence);

    std::mutex m_pendingLock; // guards the four below; taken after the journal's lock
    QList<Transaction> m_pending; // oldest first
    QSet<QString> m_onDisk;       // ids of pending records already in the kept file
    bool m_retryPlanned = false;
    QString m_keptNotice;
    bool m_journalFailing = false; // used by the queue's jobs only
    SerialQueue m_queue{QStringLiteral("Journal")}; // last: destroyed first, waiting for its jobs
};
