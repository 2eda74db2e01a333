#include "UndoRecorder.h"

#include "CollaborationStore.h"
#include "MarovelCore.h"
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

} // namespace

UndoRecorder &UndoRecorder::shared()
{
    static UndoRecorder recorder;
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
    m_queue.post([kind, pairs, id] {
        const std::optional<Transaction> transaction = transactionFor(kind, pairs, id);
        if (transaction)
            append(*transaction);
    });
    return id;
}

QString UndoRecorder::recordUndo(const UndoStep &step, const QList<Pair> &left)
{
    if (step.journalID.isEmpty())
        return {};
    const QString remainingID = left.isEmpty() ? QString() : TextUtil::newUuidText();
    m_queue.post([id = step.journalID, kind = step.kind, left, remainingID] {
        std::optional<Transaction> latest;
        try {
            for (const Transaction &transaction : MarovelCore::history())
                if (transaction.id == id)
                    latest = transaction;
        } catch (const std::exception &) {
            return; // an unreadable journal: nothing can be said about the step
        }
        if (!latest || latest->status != u"applied")
            return;
        if (!left.isEmpty()) {
            std::optional<Transaction> remaining = transactionFor(kind, left, remainingID);
            if (remaining) {
                remaining->planID = latest->planID;
                if (!append(*remaining))
                    return; // what is still carried out keeps its "applied" record
            }
        }
        Transaction undone = *latest;
        undone.status = QStringLiteral("undone");
        undone.createdAt = QDateTime::currentDateTimeUtc();
        append(undone);
    });
    return remainingID;
}

bool UndoRecorder::append(const Transaction &transaction)
{
    bool written = true;
    try {
        MarovelCore::record(transaction);
    } catch (const std::exception &) {
        written = false; // the journal could not be written; the collaboration page reloads anyway
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { CollaborationStore::shared().refresh(); },
                                  Qt::QueuedConnection);
    return written;
}

void UndoRecorder::flush()
{
    m_queue.waitForIdle();
    UndoLog::shared().flush();
}
