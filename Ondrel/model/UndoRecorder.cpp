#include "UndoRecorder.h"

#include "CollaborationStore.h"
#include "CoreError.h"
#include "MarovelCore.h"
#include "Resettable.h"
#include "TextUtil.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The item's path with the links of its folder resolved, the item itself as named: a
// renamed symbolic link stays the link, not whatever it points to.
QString resolvedItemPath(const QString &path)
{
    const QString standard = standardizedPath(path);
    if (standard == u"/")
        return standard;
    const QFileInfo info(standard);
    const QString folder = resolvedPath(info.path());
    return folder == u"/" ? u'/' + info.fileName() : folder + u'/' + info.fileName();
}

// `path` below `root` without the slashes around it; "" for the root itself.
QString relativeTo(const QString &path, const QString &root)
{
    QString rest = path.mid(root.size());
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    while (rest.endsWith(u'/'))
        rest.chop(1);
    return rest;
}

QString describe(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const MarovelError *>(&error))
        return own->description();
    return QString::fromLocal8Bit(error.what());
}

// The latest record of the transaction `id`; none when it has none or the journal cannot
// be read (nothing can be said about the step then).
std::optional<Transaction> latestRecord(const QString &id)
{
    std::optional<Transaction> latest;
    try {
        for (const Transaction &transaction : MarovelCore::history())
            if (transaction.id == id)
                latest = transaction;
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return latest;
}

// The collaboration page reloads on the GUI thread, whether or not a record was written.
void refreshCollaborationStore()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { CollaborationStore::shared().refresh(); },
                                  Qt::QueuedConnection);
}

} // namespace

UndoRecorder &UndoRecorder::shared()
{
    static UndoRecorder recorder;
    static const bool registered = [] {
        Resettable::add(QStringLiteral("UndoRecorder"), [] {
            recorder.flush();
            recorder.m_journalFailing = false; // the worker is idle after the flush
        });
        return true;
    }();
    Q_UNUSED(registered);
    return recorder;
}

std::optional<Transaction> UndoRecorder::transactionFor(OpKind kind, const QList<Pair> &pairs,
                                                       const QString &id)
{
    if (pairs.isEmpty())
        return std::nullopt;
    std::optional<Workspace> workspace;
    try {
        workspace = WorkspaceRegistry::shared().rootContaining(resolvedItemPath(pairs.first().first));
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!workspace)
        return std::nullopt;

    QList<MarovelOperation> operations;
    for (const Pair &pair : pairs) {
        const QString from = resolvedItemPath(pair.first);
        const QString to = resolvedItemPath(pair.second);
        if (!inside(from, workspace->path) || !inside(to, workspace->path))
            continue;
        const QString relativeFrom = relativeTo(from, workspace->path);
        const QString relativeTo_ = relativeTo(to, workspace->path);
        if (relativeFrom.isEmpty() || relativeTo_.isEmpty())
            continue;
        operations.push_back({QUuid::createUuid(), kind, relativeFrom, relativeTo_});
    }
    if (operations.isEmpty())
        return std::nullopt;
    return Transaction{id.isEmpty() ? TextUtil::newUuidText() : id,
                       QStringLiteral("gui-") + TextUtil::newUuidText(),
                       workspace->id, QStringLiteral("applied"),
                       QDateTime::currentDateTimeUtc(), operations};
}

QString UndoRecorder::record(const QString &name, OpKind kind, const QList<Pair> &pairs,
                            Recording how)
{
    if (how == Recording::None)
        return {};
    UndoLog::shared().append(name, pairs);
    if (how == Recording::LogOnly || pairs.isEmpty())
        return {};
    const QString id = TextUtil::newUuidText();
    m_queue.post([this, kind, pairs, id] {
        const std::optional<Transaction> transaction = transactionFor(kind, pairs, id);
        if (transaction)
            append(*transaction);
    });
    return id;
}

UndoOutcome UndoRecorder::undo(const UndoStep &step, const std::function<UndoOutcome()> &reverse)
{
    if (step.journalID.isEmpty())
        return reverse();
    m_queue.waitForIdle(); // the step's own record is written first
    std::optional<MarovelCore::JournalLock> lock;
    QString lockError;
    try {
        lock.emplace();
    } catch (const std::exception &error) {
        lockError = describe(error); // the reversal still runs: the step is the user's
    }
    const std::optional<Transaction> latest = latestRecord(step.journalID);

    UndoOutcome outcome = reverse();
    outcome.journalID = step.journalID;
    // Items gone from the Trash close their record too; a step of which nothing was
    // reversed otherwise leaves its record as it is.
    const bool trashGone = step.reversal == Reversal::RestoreFromTrash && !outcome.gone.isEmpty();
    const bool reversedAny = !outcome.undone.isEmpty() || trashGone;
    if (!latest || latest->status != u"applied" || !reversedAny)
        return outcome;
    if (!lock) {
        outcome.journalError = lockError;
        return outcome;
    }

    QList<Transaction> records;
    std::optional<Transaction> remaining;
    if (!outcome.left.isEmpty())
        remaining = transactionFor(step.kind, outcome.left);
    if (remaining) {
        remaining->planID = latest->planID;
        records << *remaining;
    }
    Transaction undone = *latest;
    undone.status = QStringLiteral("undone");
    undone.createdAt = QDateTime::currentDateTimeUtc();
    records << undone;
    try {
        MarovelCore::record(records, *lock);
        outcome.journalID = remaining ? remaining->id : QString();
    } catch (const std::exception &error) {
        outcome.journalError = describe(error);
    }
    refreshCollaborationStore();
    return outcome;
}

void UndoRecorder::append(const Transaction &transaction)
{
    QString failure;
    try {
        MarovelCore::record(transaction);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!failure.isEmpty() && !m_journalFailing)
        emit journalFailed(failure);
    m_journalFailing = !failure.isEmpty();
    refreshCollaborationStore();
}

void UndoRecorder::flush()
{
    m_queue.waitForIdle();
    UndoLog::shared().flush();
}
