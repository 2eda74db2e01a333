#pragma once

#include "FileEntry.h"
#include "Plan.h"

#include <QList>
#include <QString>

#include <optional>

// The guarded road from an AI client's wish to a change on disk, the transaction journal,
// and what AI clients may see of authorised workspaces. Every function is synchronous and
// throws a MarovelError subclass on failure.
namespace MarovelCore {

// Validates a request against the registry and the disk and stores it as a plan file.
// Touches no user file.
Plan plan(const PlanRequest &request);
// Carries out a stored plan and journals an "applied" record. When an operation fails after
// others were carried out, those are journalled as an "applied" transaction of their own
// and the error says how many were done; nothing is rolled back.
Transaction apply(const QString &planID);
// Reverses an applied transaction and journals an "undone" record. When a step fails after
// others were reversed, the transaction is journalled as undone and the operations still
// carried out as a new "applied" transaction.
Transaction undo(const QString &transactionID);

// Appends a record made by the caller (the application's own renames and moves).
void record(const Transaction &transaction);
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
    // Whether an unreadable line after `transactions[index]` may be a later record of that
    // transaction: one that shows no id, or shows this one.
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
