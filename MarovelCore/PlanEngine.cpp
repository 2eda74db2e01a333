// Planning, applying and undoing workspace-relative file operations.
#include "MarovelCore.h"

#include "ChangeIntent.h"
#include "CoreError.h"
#include "DataFiles.h"
#include "FileNameRules.h"
#include "FileSystem.h"
#include "JsonCoding.h"
#include "Localization.h"
#include "MarovelPaths.h"
#include "TextUtil.h"
#include "WorkspaceRoot.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QDateTime nowInWholeSeconds()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

// A workspace-relative path checked lexically: absolute paths and paths that leave the root
// by ".." are refused. Returns the path below the root, "" for the root itself.
QString below(const QString &relative, const QString &root)
{
    if (relative.startsWith(u'/'))
        throw CoreError(L("必须使用工作区内相对路径：%@", relative));
    const QString path = standardizedPath(relative.isEmpty() ? root : root + u'/' + relative);
    if (!inside(path, root) || FileSystem::hasNul(relative))
        throw CoreError(L("路径越界：%@", relative));
    if (path.size() == root.size())
        return QString();
    return path.mid(root == u"/" ? 1 : root.size() + 1);
}

QString absolute(const QString &below, const QString &root)
{
    return below.isEmpty() ? root : (root == u"/" ? root : root + u'/') + below;
}

// The entry of a checked path, walked from the root's descriptor. A walk that would leave
// the root, or that cannot be finished (a loop of links, names too long), is out of
// bounds; nothing falls back to a shorter path. Other failures are left to the caller.
WorkspaceRoot::Entry entryOf(const WorkspaceRoot &root, const QString &below,
                             const QString &asSent)
{
    if (below.isEmpty())
        throw CoreError(L("路径越界：%@", asSent)); // the root itself is no entry below it
    WorkspaceRoot::Entry entry = root.entry(below);
    const auto outOfBounds = [](int error) {
        return error == WorkspaceRoot::escapes || error == ELOOP || error == ENAMETOOLONG;
    };
    if (outOfBounds(entry.error))
        throw CoreError(L("路径越界：%@", asSent));
    // A link is moved as itself, but one that leads out of the workspace is not handed
    // around inside it either.
    struct stat info;
    if (!entry.error
        && ::fstatat(entry.folder.get(), entry.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(info.st_mode) && outOfBounds(root.open(below).error))
        throw CoreError(L("路径越界：%@", asSent));
    return entry;
}

bool missing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// Whether the entry exists, a dangling link included; throws when that cannot be told.
bool entryExists(const WorkspaceRoot::Entry &entry, const QString &asSent)
{
    struct stat info;
    if (::fstatat(entry.folder.get(), entry.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throw FileSystemError(L("无法检查路径“%@”：%@", asSent, systemReason(errno)));
}

// Names one entry whatever path reached it: its folder's device and inode, and its name.
QString identity(const WorkspaceRoot::Entry &entry)
{
    struct stat info;
    if (::fstat(entry.folder.get(), &info) != 0)
        return QString();
    return QStringLiteral("%1:%2/").arg(info.st_dev).arg(info.st_ino) + QFile::decodeName(entry.name);
}

WorkspaceRoot openRoot(const Workspace &workspace)
{
    WorkspaceRoot root(workspace.path);
    if (!root.isOpen()) // the folder is now a link, or gone
        throw CollaborationError(CollaborationError::WorkspaceRevoked);
    return root;
}

[[noreturn]] void throwMoveError(const QString &from, const QString &to, int error)
{
    throw FileSystemError(L("无法将“%@”移到“%@”：%@", from, to, systemReason(error)));
}

// Whether the folder holds anything, hidden entries included; throws when it cannot be
// read. A folder that became a link is not read.
bool folderHasEntries(const WorkspaceRoot::Entry &entry, const QString &path)
{
    const int fd = entry.error ? -1
                               : ::openat(entry.folder.get(), entry.name.constData(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *dir = folderEntries(fd, entry.error, path);
    bool found = false;
    while (dirent *item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name != "." && name != "..") {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// A path no file can have: half of a surrogate pair would reach the disk as "?" or as
// bytes that name something else.
void refuseBrokenText(const QString &path)
{
    if (FileNameRules::hasBrokenText(path))
        throw CoreError(L("路径含有无效的 Unicode 字符：%@", FileNameRules::shownEscaped(path)));
}

// Where the last name of a workspace-relative path lies in it, a trailing "/" left out.
std::pair<qsizetype, qsizetype> lastNameSpan(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    const qsizetype start = path.lastIndexOf(u'/', end - 1) + 1;
    return {start, end - start};
}

QString lastName(const QString &path)
{
    const auto [start, length] = lastNameSpan(path);
    return path.mid(start, length);
}

// The names an operation gives and reads are checked before anything else about it: no
// control, direction or invisible characters anywhere in its target, and the new name it
// gives is judged as the window judges a proposed name (no ":", no leading dot that would
// hide a file, nothing but blanks), and trimmed alike. A move that keeps the file's name
// gives none. Returns the operation as it is carried out.
MarovelOperation withNamesChecked(MarovelOperation operation)
{
    refuseBrokenText(operation.to);
    if (FileNameRules::hasDisguisingCharacter(operation.to))
        throw CoreError(FileNameRules::problemText({operation.to, FileNameRules::Problem::Disguised}));
    if (operation.from)
        refuseBrokenText(*operation.from);

    const QString current = operation.from ? lastName(*operation.from) : QString();
    const auto [start, length] = lastNameSpan(operation.to);
    const QString given = operation.to.mid(start, length);
    if (operation.kind != OpKind::Mkdir && given == current)
        return operation;
    const FileNameRules::Verdict verdict = FileNameRules::checkProposal(given, current);
    if (!verdict.ok())
        throw CoreError(L("名称“%@”不可用：%@", operation.to, FileNameRules::problemText(verdict)));
    operation.to.replace(start, length, verdict.name);
    return operation;
}

QString failureText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const MarovelError *>(&error))
        return own->description();
    return QString::fromLocal8Bit(error.what());
}

Transaction transaction(const QString &id, const QString &planID, const QString &workspaceID,
                        const QString &status, const QList<MarovelOperation> &operations)
{
    return {id, planID, workspaceID, status, nowInWholeSeconds(), operations};
}

QString planFile(const QString &planID)
{
    return MarovelPaths::plans() + u'/' + planID + QStringLiteral(".json");
}

// Carries out one operation of a plan on the root's descriptors.
void applyOne(const MarovelOperation &operation, const WorkspaceRoot &root, const QString &rootPath)
{
    const QString targetBelow = below(operation.to, rootPath);
    const QString target = absolute(targetBelow, rootPath);
    if (operation.kind == OpKind::Mkdir) {
        const WorkspaceRoot::Entry entry = entryOf(root, targetBelow, operation.to);
        if (entry.error || ::mkdirat(entry.folder.get(), entry.name.constData(), 0777) != 0)
            throw FileSystemError(L("无法创建文件夹“%@”：%@", target,
                                    systemReason(entry.error ? entry.error : errno)));
        return;
    }
    if (!operation.from)
        return;
    const QString sourceBelow = below(*operation.from, rootPath);
    const QString source = absolute(sourceBelow, rootPath);
    const WorkspaceRoot::Entry from = entryOf(root, sourceBelow, *operation.from);
    const WorkspaceRoot::Entry to = entryOf(root, targetBelow, operation.to);
    if (from.error || to.error)
        throwMoveError(source, target, from.error ? from.error : to.error);
    if (int error = FileSystem::moveNoReplaceAt(from.folder.get(), from.name, to.folder.get(),
                                                to.name))
        throwMoveError(source, target, error);
}

// Writes a move or rename of a plan into the step's intent before it is made.
void announce(ChangeIntent &intent, const MarovelOperation &operation, const QString &rootPath)
{
    if (operation.kind == OpKind::Mkdir || !operation.from)
        return;
    const QString from = absolute(below(*operation.from, rootPath), rootPath);
    const QString to = absolute(below(operation.to, rootPath), rootPath);
    if (const int error = intent.willMove(from, to))
        throw FileSystemError(ChangeIntent::notWrittenText(error));
}

// Reverses one carried-out operation on the root's descriptors.
void undoOne(const MarovelOperation &operation, const WorkspaceRoot &root, const QString &rootPath)
{
    const QString targetBelow = below(operation.to, rootPath);
    const QString target = absolute(targetBelow, rootPath);
    const WorkspaceRoot::Entry made = entryOf(root, targetBelow, operation.to);
    if (operation.kind == OpKind::Mkdir) {
        if (folderHasEntries(made, target))
            throw CoreError(L("目录非空，无法安全回退：%@", operation.to));
        if (::unlinkat(made.folder.get(), made.name.constData(), AT_REMOVEDIR) != 0)
            throw FileSystemError(L("无法删除空文件夹“%@”：%@", target, systemReason(errno)));
        return;
    }
    if (!operation.from)
        return;
    const QString sourceBelow = below(*operation.from, rootPath);
    const QString source = absolute(sourceBelow, rootPath);
    const WorkspaceRoot::Entry back = entryOf(root, sourceBelow, *operation.from);
    if (!back.error && entryExists(back, *operation.from))
        throw CoreError(L("原路径已被占用：%@", *operation.from));
    if (made.error || back.error)
        throwMoveError(target, source, made.error ? made.error : back.error);
    if (int error = FileSystem::moveNoReplaceAt(made.folder.get(), made.name, back.folder.get(),
                                                back.name))
        throwMoveError(target, source, error);
}

// Puts back what `operations` carried out, newest first, when their record could not be
// written. Goes on past a failure: every step is as guarded as an undo. Returns why each
// one that stays carried out does.
QStringList putBack(const QList<MarovelOperation> &operations, const WorkspaceRoot &root,
                    const QString &rootPath)
{
    QStringList stuck;
    for (qsizetype i = operations.size() - 1; i >= 0; --i) {
        try {
            undoOne(operations.at(i), root, rootPath);
        } catch (const std::exception &error) {
            stuck.prepend(failureText(error));
        }
    }
    return stuck;
}

// Carries out again, oldest first, what an undo reversed when its record could not be
// written. Returns why each one that stays reversed does.
QStringList carryOutAgain(const QList<MarovelOperation> &operations, const WorkspaceRoot &root,
                          const QString &rootPath)
{
    QStringList stuck;
    for (const MarovelOperation &operation : operations) {
        try {
            applyOne(operation, root, rootPath);
        } catch (const std::exception &error) {
            stuck.append(failureText(error));
        }
    }
    return stuck;
}

enum class Direction { PutBack, CarryOutAgain };

// What became of `count` operations whose record could not be written: all of them put
// back (or carried out again), or those that could not be, with their reasons.
QString notRecorded(const MarovelError &journal, qint64 count, const QStringList &stuck,
                    Direction direction)
{
    const bool putBack = direction == Direction::PutBack;
    if (stuck.isEmpty())
        return putBack ? L("已完成的 %lld 项操作未能记入事务记录（%@），已全部撤回", Count(count),
                           journal.description())
                       : L("已回退的 %lld 项操作未能记入事务记录（%@），已全部恢复", Count(count),
                           journal.description());
    QString reasons = stuck.first();
    for (qsizetype i = 1; i < stuck.size(); ++i)
        reasons = L("%@。%@", reasons, stuck.at(i));
    return putBack ? L("已完成的 %lld 项操作未能记入事务记录（%@），其中 %lld 项未能撤回：%@", count,
                       journal.description(), Count(stuck.size()), reasons)
                   : L("已回退的 %lld 项操作未能记入事务记录（%@），其中 %lld 项未能恢复：%@", count,
                       journal.description(), Count(stuck.size()), reasons);
}

} // namespace

namespace MarovelCore {

Plan plan(const PlanRequest &request)
{
    if (request.schemaVersion != 1 || request.operations.isEmpty())
        throw CoreError(L("计划必须为 schemaVersion=1 且包含操作"));
    const Workspace workspace = WorkspaceRegistry::shared().root(request.workspaceID);
    const QString rootPath = workspace.url();
    const WorkspaceRoot root = openRoot(workspace);

    QSet<QString> reserved;
    // What earlier operations take away: a later one may not act on it or inside it.
    struct MovedAway
    {
        QString below;
        QString identity;
    };
    QList<MovedAway> movedAway;
    const auto takenAway = [&](const QString &below, const QString &identity) {
        return std::any_of(movedAway.cbegin(), movedAway.cend(), [&](const MovedAway &earlier) {
            return (!identity.isEmpty() && earlier.identity == identity)
                   || inside(below, earlier.below);
        });
    };
    QList<MarovelOperation> operations;
    for (const MarovelOperation &asked : request.operations) {
        const MarovelOperation operation = withNamesChecked(asked);
        operations.append(operation);
        const QString targetBelow = below(operation.to, rootPath);
        if (targetBelow.isEmpty())
            throw CoreError(L("目标已存在：%@", operation.to)); // the root itself
        const WorkspaceRoot::Entry target = entryOf(root, targetBelow, operation.to);
        if (missing(target.error))
            throw CoreError(L("目标父目录不存在：%@", operation.to));
        if (target.error)
            throw FileSystemError(
                L("无法检查路径“%@”：%@", operation.to, systemReason(target.error)));
        const QString key = identity(target);
        if (reserved.contains(key) || entryExists(target, operation.to))
            throw CoreError(L("目标已存在：%@", operation.to));
        if (takenAway(targetBelow, QString()))
            throw CoreError(L("路径已被前面的操作移走：%@", operation.to));
        reserved.insert(key);
        if (operation.kind == OpKind::Mkdir)
            continue;
        if (!operation.from)
            throw CoreError(L("%@ 需要 from", opKindText(operation.kind)));
        const QString sourceBelow = below(*operation.from, rootPath);
        const WorkspaceRoot::Entry source = entryOf(root, sourceBelow, *operation.from);
        if (missing(source.error) || (!source.error && !entryExists(source, *operation.from)))
            throw CoreError(L("源文件不存在：%@", *operation.from));
        if (source.error)
            throw FileSystemError(
                L("无法检查路径“%@”：%@", *operation.from, systemReason(source.error)));
        const QString sourceKey = identity(source);
        if (takenAway(sourceBelow, sourceKey))
            throw CoreError(L("路径已被前面的操作移走：%@", *operation.from));
        if (inside(targetBelow, sourceBelow))
            throw CoreError(L("不能把文件夹移到它自身之中：%@", operation.to));
        movedAway.append({sourceBelow, sourceKey});
    }

    const Plan stored{TextUtil::newUuidText(), workspace, nowInWholeSeconds(), operations};
    DataFiles::writeAtomically(planFile(stored.id), JsonCoding::pretty(stored.toJson()));
    return stored;
}

namespace {
std::function<void(qsizetype)> beforeApply;
}

void setBeforeApplyHook(std::function<void(qsizetype)> hook)
{
    beforeApply = std::move(hook);
}

Transaction apply(const QString &planID)
{
    // Only a plan's own kind of id names a file, so nothing outside the plans folder is read.
    const QString file = planFile(planID);
    const auto bytes = TextUtil::isUuidText(planID) ? DataFiles::readIfExists(file) : std::nullopt;
    if (!bytes)
        throw FileSystemError(L("计划不存在：%@", planID));
    Plan stored = Plan::fromJson(JsonCoding::parse(*bytes, file));

    Workspace workspace;
    try {
        workspace = WorkspaceRegistry::shared().root(stored.workspace.id);
    } catch (const MarovelError &) {
        throw CollaborationError(CollaborationError::WorkspaceRevoked);
    }
    if (workspace.path != stored.workspace.path)
        throw CollaborationError(CollaborationError::WorkspaceRevoked);
    const QString rootPath = workspace.url();
    const WorkspaceRoot root = openRoot(workspace);

    for (MarovelOperation &operation : stored.operations)
        operation = withNamesChecked(operation); // a plan file edited by hand gets no further

    // The lock comes before the first change, so what is carried out is recorded at once;
    // a journal busy past the wait leaves everything as it was.
    const JournalLock lock;
    // Every path is checked again now, on the descriptors that the change then uses. What
    // was carried out before a failure is journalled, so that it can be undone.
    QList<MarovelOperation> done;
    QString failure;
    // Each change is written down before it is made, so a process that dies midway leaves
    // what it did to be recorded at the next start.
    ChangeIntent intent(QStringLiteral("应用计划"), OpKind::Move, stored.id);
    for (const MarovelOperation &operation : stored.operations) {
        try {
            announce(intent, operation, rootPath);
            if (beforeApply)
                beforeApply(done.size());
            applyOne(operation, root, rootPath);
        } catch (const std::exception &error) {
            if (done.isEmpty())
                throw;
            failure = failureText(error);
            break;
        }
        done.append(operation);
    }

    const qint64 total = stored.operations.size();
    const qint64 count = done.size();
    const Transaction applied = transaction(intent.id(), stored.id, stored.workspace.id,
                                            QStringLiteral("applied"), done);
    try {
        record({applied}, lock);
        intent.finish();
    } catch (const MarovelError &journal) {
        // Nothing stays moved without a record that can undo it; what cannot be put back
        // keeps its intent, for the next start to record.
        const QStringList stuck = putBack(done, root, rootPath);
        if (stuck.isEmpty())
            intent.finish();
        const QString undone = notRecorded(journal, count, stuck, Direction::PutBack);
        if (failure.isEmpty())
            throw CoreError(undone);
        throw CoreError(L("%@。%@", L("计划的 %lld 项操作只完成了 %lld 项：%@", total, Count(count), failure),
                          undone));
    }
    if (!failure.isEmpty())
        throw CoreError(L("计划的 %lld 项操作只完成了 %lld 项，已记为可撤销的事务 %@：%@", total,
                          Count(count), applied.id, failure));
    return applied;
}

Transaction undo(const QString &transactionID)
{
    // From the check of the latest record to the writing of the next one, no other undo
    // (of this process or another) acts on the journal's transactions.
    const JournalLock lock;
    const JournalContents journal = readJournal();
    const QList<Transaction> &transactions = journal.transactions;
    const auto latest = std::find_if(transactions.crbegin(), transactions.crend(),
                                     [&](const Transaction &t) { return t.id == transactionID; });
    if (latest == transactions.crend())
        throw CoreError(L("没有可回退的事务：%@", transactionID));
    if (latest->status != u"applied")
        throw CollaborationError(CollaborationError::AlreadyUndone);
    // A damaged line written after the latest record that shows this id is likely its own
    // "undone" record; undoing it a second time could move files that belong elsewhere now.
    if (journal.mayHideLaterRecordOf(std::distance(latest, transactions.crend()) - 1))
        throw CoreError(L("事务记录中此后有无法读取的内容，可能已记下它的撤销，无法安全回退：%@",
                          transactionID));
    const Workspace workspace = WorkspaceRegistry::shared().root(latest->workspaceID);
    const QString rootPath = workspace.url();
    const WorkspaceRoot root = openRoot(workspace);

    // Newest first. When a step fails after others were reversed, the journal says so: the
    // transaction counts as undone and what is still carried out becomes a transaction of
    // its own, which can be undone later.
    const QList<MarovelOperation> &operations = latest->operations;
    qsizetype left = operations.size();
    QString failure;
    for (; left > 0; --left) {
        try {
            undoOne(operations.at(left - 1), root, rootPath);
        } catch (const std::exception &error) {
            if (left == operations.size())
                throw;
            failure = failureText(error);
            break;
        }
    }

    const Transaction undone = transaction(latest->id, latest->planID, latest->workspaceID,
                                           QStringLiteral("undone"), operations);
    const Transaction remaining = transaction(TextUtil::newUuidText(), latest->planID,
                                              latest->workspaceID, QStringLiteral("applied"),
                                              operations.first(left));
    const qint64 total = operations.size();
    const qint64 count = total - left;
    try {
        // Both records in one write: the rest never loses its record to the undone one.
        record(failure.isEmpty() ? QList<Transaction>{undone} : QList<Transaction>{remaining, undone},
               lock);
    } catch (const MarovelError &journalError) {
        // The latest record still says "applied": the disk is made to say so again.
        const QString again = notRecorded(journalError, count,
                                          carryOutAgain(operations.mid(left), root, rootPath),
                                          Direction::CarryOutAgain);
        if (failure.isEmpty())
            throw CoreError(again);
        throw CoreError(L("%@。%@", L("事务的 %lld 项操作只回退了 %lld 项：%@", total, Count(count), failure),
                          again));
    }
    if (!failure.isEmpty())
        throw CoreError(L("事务的 %lld 项操作只回退了 %lld 项，其余已记为可撤销的事务 %@：%@", total,
                          Count(count), remaining.id, failure));
    return undone;
}

} // namespace MarovelCore
