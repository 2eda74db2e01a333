#pragma once

#include "FileEntry.h"
#include "Plan.h"
#include "ScopedOverride.h"
#include "UniqueFd.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The guarded road from an AI client's wish to a change on disk, the transaction journal,
// and what AI clients may see of authorised workspaces. Every function is synchronous and
// throws a MarovelError subclass on failure.
namespace MarovelCore {

// Validates a request against the registry and the disk and stores it as a plan file.
// Touches no user file.
Plan plan(const PlanRequest &request);
// Carries out a stored plan and journals an "applied" record. Takes the journal's lock
// first: when it stays busy, nothing is carried out and JournalBusyError says so. When an operation fails after
// others were carried out, those are journalled as an "applied" transaction of their own
// and the error says how many were done. No change stays without a record: when the
// record cannot be written, what was carried out is reversed again and the error says so,
// naming whatever could not be put back. Each change is written into an intent (see
// ChangeIntent) before it is made, so one that dies midway is recorded at the next start.
Transaction apply(const QString &planID);
// Test hook: called with each operation's index just before apply() carries it out. Not
// for production use.
void setBeforeApplyHook(std::function<void(qsizetype index)> hook);
// Reverses an applied transaction and journals an "undone" record. When a step fails after
// others were reversed, the transaction is journalled as undone and the operations still
// carried out as a new "applied" transaction. When that cannot be written, the reversed
// operations are carried out again, so the journal still says what is on disk. Holds the
// journal's lock throughout: one undo at a time, whichever process asks; when the lock
// stays busy, nothing is reversed and JournalBusyError says so.
Transaction undo(const QString &transactionID);

// The journal's advisory lock (flock on a lock file beside it), in every process: each
// append holds it, and so does each apply and undo from before its first change to the
// writing of its record, so nothing is changed that cannot be recorded at once and two
// undos of one transaction never both act on the disk. Waits at most `wait()` for a lock
// held elsewhere (a hung or stopped process may hold it for ever), then throws
// JournalBusyError; throws FileSystemError when the lock file cannot be opened. Blocks:
// never on the GUI thread.
class JournalLock
{
public:
    static constexpr std::chrono::milliseconds defaultWait{3000};

    explicit JournalLock(std::chrono::milliseconds longest = wait());

    // The longest wait: `defaultWait`, or what a test installs in `waitOverride()`.
    static std::chrono::milliseconds wait();
    static Overridable<std::chrono::milliseconds> &waitOverride();

private:
    UniqueFd m_file;
};

// Appends a record made by the caller (the application's own renames and moves), taking
// the lock as JournalLock does.
void record(const Transaction &transaction);
// Appends the records, in order, by one write while the caller holds the lock: all of
// them are written or none is.
void record(const QList<Transaction> &transactions, const JournalLock &held);
// Every readable journal record, oldest first. Lines that hold no record (cut short by a
// crash, zeros left by one, anything else) are skipped.
QList<Transaction> history();

struct JournalContents
{
    // A line that holds no record: how many records were read before it, and the
    // transaction id it still shows, when it shows one.
    struct Unreadable
    {
        qsizetype position = 0;
        QString id;
    };

    QList<Transaction> transactions; // oldest first
    QList<Unreadable> unreadable;

    int unreadableLines() const { return int(unreadable.size()); }
    // Whether an unreadable line after `transactions[index]` shows that transaction's id:
    // a later record of it (its "undone" one) cut short. A line that shows no id is no
    // reason to doubt any record, so it never holds up the others.
    bool mayHideLaterRecordOf(qsizetype index) const;
};
// The same read, with the lines that hold no record.
JournalContents readJournal();

// The visible children (at most 100, in listing order) of a folder inside a workspace.
QList<FileEntry> context(const QString &folder);
// The metadata of the item `path` whose folder lies inside a workspace, or nothing when no
// such item exists. The folder is authorised first, so a path outside every workspace is
// refused whether or not it exists; the item is read from the folder's checked descriptor
// without following a final link.
std::optional<FileEntry> entryInside(const QString &path);
// Files and folders below a workspace whose names contain `query`, case-insensitively, in
// walk order; `limit` is clamped to 1...200.
QList<FileEntry> find(const QString &query, const QString &rootID, int limit);

} // namespace MarovelCore
