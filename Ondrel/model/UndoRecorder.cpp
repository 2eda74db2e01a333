#include "UndoRecorder.h"

#include "CollaborationStore.h"
#include "CoreError.h"
#include "DataFiles.h"
#include "FileSystem.h"
#include "JsonCoding.h"
#include "LeftChanges.h"
#include "Localization.h"
#include "MarovelCore.h"
#include "MarovelPaths.h"
#include "Resettable.h"
#include "TextUtil.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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

// An undo that reverses nothing because the journal could not take its record.
UndoOutcome nothingUndone(const UndoStep &step, const QString &why)
{
    UndoOutcome outcome;
    outcome.left = step.pairs;
    outcome.journalID = step.journalID;
    outcome.failure = why;
    return outcome;
}

QByteArray journalLines(const QList<Transaction> &transactions)
{
    QByteArray lines;
    for (const Transaction &transaction : transactions)
        lines += JsonCoding::compact(transaction.toJson()) + '\n';
    return lines;
}

// The records of a kept file, and how many of its lines hold none.
struct KeptRecords
{
    QList<Transaction> transactions;
    qsizetype unreadable = 0;
};

KeptRecords readKept(const QByteArray &bytes, const QString &path)
{
    KeptRecords kept;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        try {
            kept.transactions << Transaction::fromJson(JsonCoding::parse(line, path));
        } catch (const MarovelError &) {
            ++kept.unreadable;
        }
    }
    return kept;
}

// The records kept beside the journal, read only from a file of their own: a link at that
// name is not followed, and counts as no kept file (appending replaces it with one).
std::optional<QByteArray> readKeptFile(const QString &path)
{
    QByteArray bytes;
    const int error = DataFiles::readWhole(path, bytes, RegularFile::Links::refuse);
    if (error == ENOENT || error == ELOOP)
        return std::nullopt;
    if (error)
        return DataFiles::readIfExists(path, RegularFile::Links::refuse); // throws why
    return bytes;
}

// The collaboration page reloads on the GUI thread, whether or not a record was written.
void refreshCollaborationStore()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { CollaborationStore::shared().refresh(); },
                                  Qt::QueuedConnection);
}

// Whether the journal, or the file of records kept beside it, holds a record `id`; none
// when that cannot be told.
std::optional<bool> hasRecord(const QString &id)
{
    try {
        for (const Transaction &transaction : MarovelCore::history())
            if (transaction.id == id)
                return true;
    } catch (const std::exception &) {
        return std::nullopt;
    }
    const QString kept = UndoRecorder::keptPath();
    for (const QString &file : {kept + QStringLiteral(".writing"), kept}) {
        try {
            const std::optional<QByteArray> bytes = readKeptFile(file);
            if (!bytes)
                continue;
            for (const Transaction &transaction : readKept(*bytes, file).transactions)
                if (transaction.id == id)
                    return true;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    return false;
}

// The moves a step left without a record, for the status line: the first few by name.
QString movesText(const QList<UndoRecorder::Pair> &moves)
{
    constexpr qsizetype shown = 5;
    QString text;
    for (qsizetype i = 0; i < std::min(shown, moves.size()); ++i) {
        const QFileInfo from(moves.at(i).first);
        const QFileInfo to(moves.at(i).second);
        // The new name alone within one folder, the whole path where the item went elsewhere.
        const QString move = L("“%@”→“%@”", from.fileName(),
                               from.path() == to.path() ? to.fileName() : to.filePath());
        text = text.isEmpty() ? move : L("%@，%@", text, move);
    }
    if (moves.size() > shown)
        text = L("%@ 等 %lld 项", text, Count(moves.size()));
    return text;
}

} // namespace

UndoRecorder &UndoRecorder::shared()
{
    static UndoRecorder recorder;
    static const bool registered = [] {
        Resettable::add(QStringLiteral("UndoRecorder"), [] {
            recorder.flush();
            recorder.m_journalFailing = false; // the worker is idle after the flush
            const std::lock_guard guard(recorder.m_pendingLock);
            recorder.m_pending.clear();
            recorder.m_onDisk.clear();
            recorder.m_keptNotice.clear();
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
                            Recording how, const std::shared_ptr<ChangeIntent> &intent)
{
    if (how == Recording::None) {
        if (intent)
            m_queue.post([this, intent] { settle(intent, {}); });
        return {};
    }
    UndoLog::shared().append(name, pairs);
    if (how == Recording::LogOnly || pairs.isEmpty()) {
        if (intent)
            m_queue.post([this, intent] { settle(intent, {}); });
        return {};
    }
    const QString id = intent ? intent->id() : TextUtil::newUuidText();
    m_queue.post([this, kind, pairs, id, intent] {
        if (const std::optional<Transaction> transaction = transactionFor(kind, pairs, id)) {
            bool retrying = false;
            {
                const std::lock_guard guard(m_pendingLock);
                m_pending << *transaction;
                retrying = m_retryPlanned;
            }
            // While a try is planned the journal is known to be busy: a record made
            // meanwhile takes the lock only if it is free now, so the records behind it are
            // not held up.
            writePending(retrying ? std::chrono::milliseconds(0) : MarovelCore::JournalLock::wait());
        }
        settle(intent, id);
    });
    return id;
}

std::shared_ptr<ChangeIntent> UndoRecorder::newIntent(const QString &stepName, OpKind kind)
{
    return std::shared_ptr<ChangeIntent>(new ChangeIntent(stepName, kind), [](ChangeIntent *intent) {
        const QString left = intent->path();
        delete intent; // lets go of the file's lock
        if (left.isEmpty())
            return;
        UndoRecorder &recorder = shared();
        recorder.m_queue.post([&recorder, left] {
            recorder.tellKept(recorder.recoverLeft(left));
        });
    });
}

void UndoRecorder::settle(const std::shared_ptr<ChangeIntent> &intent, const QString &id)
{
    if (!intent)
        return;
    UndoLog::shared().flush();
    // A record that neither the journal nor the kept file took keeps its intent, which the
    // next start reads.
    if (!id.isEmpty() && waitsInMemory(id))
        return;
    intent->finish();
}

bool UndoRecorder::waitsInMemory(const QString &id)
{
    const std::lock_guard guard(m_pendingLock);
    return std::any_of(m_pending.cbegin(), m_pending.cend(), [&](const Transaction &transaction) {
        return transaction.id == id;
    }) && !m_onDisk.contains(id);
}

void UndoRecorder::recoverLeftChanges()
{
    m_queue.post([this] {
        for (const QString &file : ChangeIntent::leftFiles())
            tellKept(recoverLeft(file));
    });
}

void UndoRecorder::tellKept(const QString &sentence)
{
    if (sentence.isEmpty())
        return;
    {
        const std::lock_guard guard(m_pendingLock);
        m_keptNotice = m_keptNotice.isEmpty() ? sentence : L("%@。%@", m_keptNotice, sentence);
    }
    refreshCollaborationStore();
    emit keptRecordsTold();
}

QString UndoRecorder::recoverLeft(const QString &file)
{
    UniqueFd lock;
    const std::optional<ChangeIntent::Left> left = ChangeIntent::takeLeft(file, lock);
    if (!left)
        return {}; // its step still runs, or it cannot be read: it stays
    {
        const std::lock_guard guard(m_pendingLock);
        for (const Transaction &transaction : std::as_const(m_pending))
            if (transaction.id == left->id)
                return {}; // its record waits to be written; the next start looks again
    }
    const auto removeFile = [&file] { ::unlink(QFile::encodeName(file).constData()); };
    const std::optional<bool> recorded = hasRecord(left->id);
    if (!recorded)
        return {}; // the journal cannot be read now: tried again at the next start
    if (*recorded) {
        removeFile(); // the step's record was written; only its intent outlived it
        return {};
    }

    LeftChanges::removePartials(*left);
    const LeftChanges::Found found = LeftChanges::carriedOut(*left);
    const QString stepName = L(left->stepName);
    QString told;
    const auto tell = [&told](const QString &sentence) {
        told = told.isEmpty() ? sentence : L("%@。%@", told, sentence);
    };
    if (!found.moved.isEmpty()) {
        UndoLog::shared().append(stepName, found.moved);
        const qint64 count = found.moved.size();
        std::optional<Transaction> transaction = transactionFor(left->kind, found.moved, left->id);
        if (transaction) {
            if (!left->planID.isEmpty())
                transaction->planID = left->planID;
            {
                const std::lock_guard guard(m_pendingLock);
                m_pending << *transaction;
            }
            writePending(MarovelCore::JournalLock::wait());
            tell(L("上次未正常结束的“%@”已完成 %lld 项，现已补记，可在 AI 协作中撤销", stepName, Count(count)));
        } else {
            tell(L("上次未正常结束的“%@”已完成 %lld 项：%@", stepName, Count(count), movesText(found.moved)));
        }
    }
    if (!found.copied.isEmpty())
        tell(L("上次未正常结束的“%@”已把“%@”拷贝到“%@”，原处的项目可能只移走了一部分", stepName,
               found.copied.first().first, found.copied.first().second));
    UndoLog::shared().flush();
    if (!waitsInMemory(left->id))
        removeFile();
    return told;
}

UndoOutcome UndoRecorder::undo(const UndoStep &step, const std::function<UndoOutcome()> &reverse)
{
    if (step.journalID.isEmpty())
        return reverse();
    m_queue.waitForIdle(); // the step's own record is written first, or pending
    std::optional<MarovelCore::JournalLock> lock;
    QString lockError;
    try {
        lock.emplace();
    } catch (const JournalBusyError &busy) {
        return nothingUndone(step, busy.description()); // nothing moves without its record
    } catch (const std::exception &error) {
        lockError = describe(error); // the reversal still runs: the step is the user's
    }
    // Records kept back go first, the step's own among them, so that its "undone" record
    // follows its "applied" one.
    if (lock) {
        const QString pendingError = writePending(*lock);
        if (!pendingError.isEmpty())
            return nothingUndone(step, L("未能记入事务记录：%@", pendingError));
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

void UndoRecorder::writePending(std::chrono::milliseconds wait)
{
    {
        const std::lock_guard guard(m_pendingLock);
        if (m_pending.isEmpty())
            return; // written meanwhile (by an undo), or kept at quit
    }
    QString failure;
    try {
        const MarovelCore::JournalLock lock(wait);
        failure = writePending(lock);
    } catch (const JournalBusyError &) {
        failure = L("事务记录正被占用，记录会在其空闲时写入");
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!failure.isEmpty()) {
        if (!m_journalFailing)
            emit journalFailed(failure);
        keepOnDisk();
        retryLater();
    }
    m_journalFailing = !failure.isEmpty();
    refreshCollaborationStore();
}

QString UndoRecorder::writePending(const MarovelCore::JournalLock &held)
{
    const std::lock_guard guard(m_pendingLock);
    if (m_pending.isEmpty())
        return {};
    try {
        MarovelCore::record(m_pending, held);
    } catch (const std::exception &error) {
        return describe(error);
    }
    m_pending.clear();
    m_onDisk.clear();
    return {};
}

// A record the journal keeps back is kept on disk at once, so a window that is killed
// before it quits loses none; the next start writes it unless the journal has it by then.
void UndoRecorder::keepOnDisk()
{
    const std::lock_guard guard(m_pendingLock);
    QList<Transaction> fresh;
    for (const Transaction &transaction : std::as_const(m_pending))
        if (!m_onDisk.contains(transaction.id))
            fresh << transaction;
    if (fresh.isEmpty() || !appendKept(fresh))
        return;
    for (const Transaction &transaction : std::as_const(fresh))
        m_onDisk.insert(transaction.id);
}

// One try is planned at a time, by a timer of the GUI thread that posts it to the worker.
void UndoRecorder::retryLater()
{
    {
        const std::lock_guard guard(m_pendingLock);
        if (m_retryPlanned || m_pending.isEmpty())
            return;
        m_retryPlanned = true;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return; // no event loop: the next record, or the quit, tries again
    QMetaObject::invokeMethod(app, [this, app] {
        QTimer::singleShot(retryInterval, app, [this] {
            {
                const std::lock_guard guard(m_pendingLock);
                m_retryPlanned = false;
            }
            m_queue.post([this] { writePending(MarovelCore::JournalLock::wait()); });
        });
    }, Qt::QueuedConnection);
}

void UndoRecorder::flush()
{
    m_queue.waitForIdle();
    UndoLog::shared().flush();
}

qsizetype UndoRecorder::flushWithin(std::chrono::milliseconds bound)
{
    m_queue.post([this] { writePending(MarovelCore::JournalLock::wait()); });
    m_queue.waitForIdle(bound);
    return keepPending();
}

QString UndoRecorder::keptPath()
{
    return MarovelPaths::journal() + QStringLiteral(".pending");
}

// Appends the records to the kept file, by replacing it atomically: a write cut short
// leaves the file as it was or with all of them. A failure is told on stderr.
bool UndoRecorder::appendKept(const QList<Transaction> &records)
{
    const QString path = keptPath();
    try {
        const QByteArray before = readKeptFile(path).value_or(QByteArray());
        DataFiles::writeAtomically(path, before + journalLines(records));
    } catch (const MarovelError &error) {
        std::fprintf(stderr, "marovel: %s\n", qPrintable(L("未能记入事务记录：%@", error.description())));
        return false;
    }
    return true;
}

qsizetype UndoRecorder::keepPending()
{
    const std::lock_guard guard(m_pendingLock);
    const qsizetype count = m_pending.size();
    if (count == 0)
        return 0;
    QList<Transaction> fresh;
    for (const Transaction &transaction : std::as_const(m_pending))
        if (!m_onDisk.contains(transaction.id))
            fresh << transaction;
    if (!fresh.isEmpty() && !appendKept(fresh))
        return count - fresh.size();
    m_pending.clear();
    m_onDisk.clear();
    return count;
}

void UndoRecorder::writeKeptRecords()
{
    m_queue.post([this] {
        std::optional<MarovelCore::JournalLock> lock;
        QString failure;
        try {
            lock.emplace();
        } catch (const std::exception &error) {
            failure = describe(error);
        }
        {
            const std::lock_guard guard(m_pendingLock);
            m_keptNotice = writeKept(lock ? &*lock : nullptr, failure);
            if (m_keptNotice.isEmpty())
                return;
        }
        refreshCollaborationStore();
        emit keptRecordsTold();
    });
}

QString UndoRecorder::writeKept(const MarovelCore::JournalLock *held, QString failure)
{
    const QString path = keptPath();
    const QString aside = path + QStringLiteral(".writing");
    KeptRecords kept;
    try {
        // Set aside first, so that what a quitting window keeps meanwhile starts a new file
        // and is not removed with these. Where the folder refuses (read-only), the file is
        // read in place; an aside left by an earlier start comes first.
        if (held && !FileSystem::exists(aside))
            FileSystem::moveNoReplace(path, aside);
        QStringList files;
        QByteArray bytes;
        for (const QString &file : {aside, path}) {
            if (std::optional<QByteArray> read = readKeptFile(file)) {
                files << file;
                bytes += *read;
                if (!bytes.isEmpty() && !bytes.endsWith('\n'))
                    bytes += '\n';
            }
        }
        if (files.isEmpty())
            return {};
        kept = readKept(bytes, path);
        if (held) {
            // A record the journal holds already (same id and status) was written by an
            // earlier start that could not remove its file: it is not written again.
            QSet<std::pair<QString, QString>> written;
            for (const Transaction &transaction : MarovelCore::history())
                written.insert({transaction.id, transaction.status});
            QList<Transaction> fresh;
            for (const Transaction &transaction : std::as_const(kept.transactions)) {
                const std::pair key(transaction.id, transaction.status);
                if (written.contains(key))
                    continue;
                written.insert(key);
                fresh << transaction;
            }
            kept.transactions = fresh;
            if (!fresh.isEmpty())
                MarovelCore::record(fresh, *held);
            // Written: the files go, or at least lose their records.
            for (const QString &file : std::as_const(files)) {
                if (::unlink(QFile::encodeName(file).constData()) != 0) {
                    const UniqueFd emptied(::open(QFile::encodeName(file).constData(),
                                                  O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
                    Q_UNUSED(emptied);
                }
            }
        }
    } catch (const std::exception &error) {
        if (failure.isEmpty())
            failure = describe(error);
    }
    const qint64 count = kept.transactions.size();
    QString told;
    const auto tell = [&told](const QString &sentence) {
        told = told.isEmpty() ? sentence : L("%@。%@", told, sentence);
    };
    if (count > 0)
        tell(failure.isEmpty()
                 ? L("上次退出时未写入的 %lld 条事务记录已补记", Count(count))
                 : L("上次退出时未写入的 %lld 条事务记录未能补记（%@），下次启动时再试", Count(count), failure));
    if (kept.unreadable > 0)
        tell(L("上次退出时留下的 %lld 行事务记录无法读取，未能补记", Count(kept.unreadable)));
    return told;
}

QString UndoRecorder::takeKeptRecordsNotice()
{
    const std::lock_guard guard(m_pendingLock);
    return std::exchange(m_keptNotice, QString());
}
