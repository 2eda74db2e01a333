/*
 * Implements the browser's move, copy, duplicate, zip and extract operations on top of
 * FileSystem's no-replace calls. Every destination comes from createAtFreeName, which walks
 * numbered candidate names and skips those that exist. For each candidate it runs the test hook,
 * notes the path with OwnChanges, and calls a create callback that refuses a taken name, moving on
 * when that callback answers EEXIST. transfer drives move and copy item by item and records each
 * finished (source, destination) pair, so every FileOpsError it throws lists what stayed done. The
 * only shared state is the before-create hook, kept behind a mutex.
 */
#include "FileOps.h"

#include "Archive.h"
#include "ChangeIntent.h"
#include "FileItem.h"
#include "FileNameRules.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "Localization.h"
#include "OwnChanges.h"
#include "Trash.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far beyond any real folder; only guards against a file system that keeps answering
// "taken".
constexpr int maxCandidates = 1000000;

// Guards beforeCreate, which setBeforeCreateHook writes and runHook reads, possibly on different
// threads.
QMutex hookLock;
std::function<void(const QString &)> beforeCreate;

// The hook is copied under the lock and called after the lock is released. A hook that calls
// setBeforeCreateHook itself therefore does not block on the mutex, and a hook replaced meanwhile
// still runs whole.
void runHook(const QString &destination)
{
    std::function<void(const QString &)> hook;
    {
        QMutexLocker locker(&hookLock);
        hook = beforeCreate;
    }
    if (hook)
        hook(destination);
}

// Avoids a double slash at the root: ("/", "a") gives "/a", and ("/tmp", "a") gives "/tmp/a".
QString join(const QString &dir, const QString &name)
{
    return dir == u"/" ? dir + name : dir + u'/' + name;
}

// With no slash, lastIndexOf gives -1 and mid(0) returns the whole path; "/a/b" gives "b".
QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// A slash at index 0, or none at all, yields "/": "/a" gives "/" and "/a/b" gives "/a".
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Only files, folders and links go into an archive: a pipe, socket or device has no
// content to keep, and reading a pipe would wait on its writer.
std::optional<QString> notArchivable(const QString &path)
{
    // lstat judges a symbolic link as itself rather than its target, so a link to a pipe is still
    // archivable.
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt; // the archive's own read reports it
    const QString name = lastComponent(path);
    if (S_ISFIFO(info.st_mode))
        return L("“%@”是命名管道，只能压缩文件和文件夹", name);
    if (S_ISSOCK(info.st_mode))
        return L("“%@”是套接字，只能压缩文件和文件夹", name);
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return L("“%@”是设备，只能压缩文件和文件夹", name);
    return std::nullopt;
}

// error is 0 when the item was made at path, otherwise an errno; path is empty only when every
// candidate was taken.
struct Created
{
    int error = 0;
    QString path;
};

// Creates an item at the first free candidate name in `dir` with `create`, which must
// refuse a taken name with EEXIST (no-replace rename, O_EXCL, mkdir); a name taken between
// the check and the call moves on to the next candidate. `candidate(n)` gives the n-th
// name, n = 1 being the first choice.
Created createAtFreeName(const QString &dir, const std::function<QString(int)> &candidate,
                         const std::function<int(const QString &)> &create)
{
    for (int n = 1; n <= maxCandidates; ++n) {
        const QString path = join(dir, candidate(n));
        // An existing name is skipped before the hook and the system call run. A name taken after
        // this test is caught by the callback's EEXIST instead.
        if (FileSystem::exists(path))
            continue;
        runHook(path);
        // Noted before the create call, so the path is on record by the time the item exists.
        OwnChanges::note(path);
        const int error = create(path);
        if (error == EEXIST)
            continue;
        return {error, path};
    }
    // Reached only after maxCandidates names were all taken.
    return {EEXIST, QString()};
}

// Candidate 1 is the name itself; from 2 on, numberedName adds the number, as in "a.txt", then "a
// 2.txt", then "a 3.txt".
std::function<QString(int)> numbered(const QString &name)
{
    return [name](int n) { return n == 1 ? name : FileOps::numberedName(name, n); };
}

// Whether the folder `dir` is `folder` itself or lies below it, symbolic links resolved.
bool insideFolder(const QString &dir, const QString &folder)
{
    // canonicalFilePath is empty for a path that does not exist, which answers false. The trailing
    // slash keeps "/ab" from counting as inside "/a", while "/a/b" does, and every folder lies
    // inside "/".
    const QString real = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(dir).canonicalFilePath();
    if (real.isEmpty() || target.isEmpty())
        return false;
    return target == real || real == u"/" || target.startsWith(real + u'/');
}

// lstat means a link to a folder is not a real folder, so a link may be moved into the folder it
// points at.
bool isRealFolder(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

enum class Transfer { Move, Copy };

// An empty check means the operation is never cancelled.
bool isCancelled(const FileSystem::CancelCheck &cancelled)
{
    return cancelled && cancelled();
}

FileOpsError cancelledError(const QList<std::pair<QString, QString>> &done)
{
    return FileOpsError(L("操作已取消"), ECANCELED, done);
}

// Writes the move into the step's intent, when the step keeps one, before it is made; a
// move that cannot be written down is not made.
void announceMove(const QString &source, const QString &destination,
                  const QList<std::pair<QString, QString>> &done)
{
    // Throws before moveNoReplace runs, so a move that was not written into the intent never
    // happens; the exception leaves createAtFreeName and the caller unchanged.
    if (ChangeIntent *intent = ChangeIntent::current())
        if (const int error = intent->willMove(source, destination))
            throw FileOpsError(ChangeIntent::notWrittenText(error), error, done);
}

QStringList transfer(const QStringList &sources, const QString &dirIn, Transfer kind,
                     const FileSystem::CancelCheck &cancelled)
{
    const QString dir = FileItem::identityPath(dirIn);
    QStringList destinations;
    QList<std::pair<QString, QString>> done;
    // ECANCELED becomes the plain cancel error; any other errno gets a message naming the source
    // and folder. Both carry the pairs done so far.
    const auto fail = [&](const QString &source, int error) {
        if (error == ECANCELED)
            return cancelledError(done);
        const QString message =
            kind == Transfer::Move
                ? L("无法将“%@”移到“%@”：%@", source, dir, systemReason(error))
                : L("无法将“%@”拷贝到“%@”：%@", source, dir, systemReason(error));
        return FileOpsError(message, error, done);
    };
    for (const QString &sourceIn : sources) {
        if (isCancelled(cancelled))
            throw cancelledError(done);
        const QString source = FileItem::identityPath(sourceIn);
        if (!FileSystem::exists(source))
            throw fail(source, ENOENT);
        // Checked before anything is created, so a refused folder leaves the earlier items in
        // place and lists them in the error.
        if (isRealFolder(source) && insideFolder(dir, source)) {
            const QString message =
                kind == Transfer::Move
                    ? L("不能将文件夹“%@”移到它自身之内", lastComponent(source))
                    : L("不能将文件夹“%@”拷贝到它自身之内", lastComponent(source));
            throw FileOpsError(message, EINVAL, done);
        }
        // The source is noted too, since a move makes it vanish from its folder.
        OwnChanges::note(source);
        const Created made =
            createAtFreeName(dir, numbered(lastComponent(source)), [&](const QString &destination) {
                // A copy needs no intent entry. A move announces each candidate destination just
                // before trying it, so a retry after EEXIST writes the new destination.
                if (kind == Transfer::Copy)
                    return FileSystem::copyNoReplace(source, destination, cancelled);
                announceMove(source, destination, done);
                return FileSystem::moveNoReplace(source, destination, cancelled);
            });
        if (made.error)
            throw fail(source, made.error);
        OwnChanges::note(made.path); // again, after a long copy across volumes
        // An item moved out of the trash is no longer trashed: its record goes too.
        if (kind == Transfer::Move && QFileInfo(source).path() != dir)
            Trash::forgetInfo(source);
        // destinations and done grow together, so a later failure reports exactly the items
        // returned so far.
        destinations << made.path;
        done << std::pair(source, made.path);
    }
    return destinations;
}

} // namespace

namespace FileOps {

// Splits at the extension FileNames::splitExtension finds and puts the number before it:
// "report.pdf" with 3 gives "report 3.pdf".
QString numberedName(const QString &name, int n)
{
    const auto [base, ext] = FileNames::splitExtension(name);
    const QString numberedBase = base + u' ' + QString::number(n);
    return ext.isEmpty() ? numberedBase : numberedBase + u'.' + ext;
}

// This only tests existence and creates nothing, so the returned name can be taken before the
// caller uses it. n starts at 2 because candidate 1 is the name itself.
QString collisionFree(const QString &dirIn, const QString &name)
{
    const QString dir = FileItem::identityPath(dirIn);
    QString path = join(dir, name);
    for (int n = 2; FileSystem::exists(path) && n <= maxCandidates; ++n)
        path = join(dir, numberedName(name, n));
    return path;
}

// taken holds names already chosen in the same batch that do not exist on disk yet; with {"a.txt"}
// and an empty folder, the answer is "a 2.txt".
QString collisionFreeName(const QString &dirIn, const QString &name, const QSet<QString> &taken)
{
    const QString dir = FileItem::identityPath(dirIn);
    QString candidate = name;
    for (int n = 2; (taken.contains(candidate) || FileSystem::exists(join(dir, candidate))) &&
                    n <= maxCandidates;
         ++n)
        candidate = numberedName(name, n);
    return candidate;
}

QStringList move(const QStringList &sources, const QString &dir, const CancelCheck &cancelled)
{
    return transfer(sources, dir, Transfer::Move, cancelled);
}

QString moveTo(const QString &sourceIn, const QString &targetDirIn, const QString &name,
               NameClash clash, const CancelCheck &cancelled)
{
    const QString source = FileItem::identityPath(sourceIn);
    const QString dir = FileItem::identityPath(targetDirIn);
    const auto fail = [&](int error) {
        if (error == ECANCELED)
            return cancelledError({});
        return FileOpsError(L("无法将“%@”移到“%@”：%@", source, dir, systemReason(error)), error);
    };
    // The name is judged before the disk is touched, so an unusable name fails even for a source
    // that does not exist.
    switch (FileNameRules::systemProblem(name)) {
    case FileNameRules::Problem::None:
        break;
    case FileNameRules::Problem::TooLong:
        throw fail(ENAMETOOLONG); // as the system would answer
    default:
        throw FileOpsError(L("“%@”不能用作名称", name), EINVAL);
    }
    // An empty source or dir, or the root as source, fails with EINVAL.
    if (source.isEmpty() || source == u"/" || dir.isEmpty())
        throw fail(EINVAL);
    if (!FileSystem::exists(source))
        throw fail(ENOENT);
    // The paths are compared as strings after identityPath, so an item already at its destination
    // returns unchanged with no rename.
    if (join(dir, name) == source)
        return source;
    if (isRealFolder(source) && insideFolder(dir, source))
        throw FileOpsError(L("不能将文件夹“%@”移到它自身之内", lastComponent(source)), EINVAL);

    // Asked once here; a move across file systems is asked again inside moveNoReplace.
    if (isCancelled(cancelled))
        throw cancelledError({});

    OwnChanges::note(source);
    const auto move = [&](const QString &destination) {
        announceMove(source, destination, {});
        return FileSystem::moveNoReplace(source, destination, cancelled);
    };
    Created made;
    // With Refuse the existence test fails fast, and moveNoReplace still answers EEXIST for a name
    // taken after the test.
    if (clash == NameClash::NextFree) {
        made = createAtFreeName(dir, numbered(name), move);
    } else {
        made.path = join(dir, name);
        if (FileSystem::exists(made.path)) {
            made.error = EEXIST;
        } else {
            runHook(made.path);
            OwnChanges::note(made.path);
            made.error = move(made.path);
        }
    }
    if (made.error)
        throw fail(made.error);
    return made.path;
}

QStringList copy(const QStringList &sources, const QString &dir, const CancelCheck &cancelled)
{
    return transfer(sources, dir, Transfer::Copy, cancelled);
}

QStringList duplicate(const QStringList &sources, const CancelCheck &cancelled)
{
    QStringList copies;
    QList<std::pair<QString, QString>> done;
    for (const QString &sourceIn : sources) {
        if (isCancelled(cancelled))
            throw cancelledError(done);
        const QString source = FileItem::identityPath(sourceIn);
        const QString dir = parentOf(source);
        const auto [base, ext] = FileNames::splitExtension(lastComponent(source));
        if (!FileSystem::exists(source))
            throw FileOpsError(L("无法将“%@”拷贝到“%@”：%@", source, dir, systemReason(ENOENT)),
                               ENOENT, done);
        // Candidate 1 is "a 副本.txt" for "a.txt"; candidate 2 is "a 副本 2.txt"; a name without an
        // extension drops the ".ext" part.
        const auto name = [base = base, ext = ext](int n) {
            if (n == 1)
                return ext.isEmpty() ? L("%@ 副本", base) : L("%@ 副本.%@", base, ext);
            return ext.isEmpty() ? L("%@ 副本 %lld", base, n) : L("%@ 副本 %lld.%@", base, n, ext);
        };
        const Created made = createAtFreeName(dir, name, [&](const QString &destination) {
            return FileSystem::copyNoReplace(source, destination, cancelled);
        });
        // Cancelling ends with the cancel error; the copies made before stay and are listed in it.
        if (made.error == ECANCELED)
            throw cancelledError(done);
        if (made.error)
            throw FileOpsError(L("无法将“%@”拷贝到“%@”：%@", source, dir, systemReason(made.error)),
                               made.error, done);
        copies << made.path;
        done << std::pair(source, made.path);
    }
    return copies;
}

QString zip(const QStringList &sourcesIn, const CancelCheck &cancelled)
{
    if (sourcesIn.isEmpty())
        throw FileOpsError(L("没有可压缩的项目"), ENOENT);
    QStringList sources;
    for (const QString &source : sourcesIn) {
        sources << FileItem::identityPath(source);
        // Every source is checked before anything is written, so a pipe anywhere in the list
        // leaves no temporary file behind.
        if (std::optional<QString> refusal = notArchivable(sources.last()))
            throw FileOpsError(*refusal, EINVAL);
    }
    // The archive goes beside the first source, even when the other sources come from other
    // folders.
    const QString dir = parentOf(sources.first());
    const QString archiveName =
        sources.size() == 1
            ? FileNames::withoutExtension(lastComponent(sources.first())) + QStringLiteral(".zip")
            : L("归档.zip");

    // Items with equal names are numbered as files in one folder would be.
    QList<Archive::Item> items;
    QSet<QString> taken;
    for (const QString &source : sources) {
        QString entry = lastComponent(source);
        // Entries are numbered against this archive only: two sources named "a.txt" from different
        // folders become "a.txt" and "a 2.txt".
        for (int n = 2; taken.contains(entry); ++n)
            entry = numberedName(lastComponent(source), n);
        taken.insert(entry);
        items.append({source, entry});
    }

    // Written under a hidden temporary name beside its destination, then given its name
    // with a no-replace rename: a failed archive never appears under the real name.
    QByteArray temp = QFile::encodeName(join(dir, u'.' + archiveName + QStringLiteral(".XXXXXX")));
    // mkostemp replaces the six X's with a unique suffix and creates the file exclusively with
    // mode 0600; O_CLOEXEC keeps the descriptor from child processes. The fchmod below later gives
    // the finished archive 0644.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw FileOpsError(L("无法写入文件“%@”：%@", join(dir, archiveName), systemReason(errno)),
                           errno);
    const QString tempPath = QFile::decodeName(temp);
    OwnChanges::note(tempPath);
    std::optional<QString> error = Archive::writeZip(items, fd, archiveName, cancelled);
    if (!error && ::fchmod(fd, 0644) != 0)
        error = L("无法写入文件“%@”：%@", join(dir, archiveName), systemReason(errno));
    // The archive reaches the disk before it takes its name: a writeback error shows here.
    if (!error && ::fsync(fd) != 0)
        error = L("无法写入文件“%@”：%@", join(dir, archiveName), systemReason(errno));
    // close runs on every path so the descriptor is never leaked, but its error counts only when
    // nothing failed before.
    if (::close(fd) != 0 && !error)
        error = L("无法写入文件“%@”：%@", join(dir, archiveName), systemReason(errno));
    // After a failure the temporary file is removed; a cancel is reported as cancelled rather than
    // EIO.
    if (error) {
        ::unlink(temp.constData());
        if (isCancelled(cancelled))
            throw cancelledError({});
        throw FileOpsError(*error, EIO);
    }
    // The temporary file lies in the same folder, so this no-replace move only gives the archive
    // its final name, numbered if that name is taken.
    const Created made = createAtFreeName(dir, numbered(archiveName), [&](const QString &path) {
        return FileSystem::moveNoReplace(tempPath, path);
    });
    if (made.error) {
        ::unlink(temp.constData());
        throw FileOpsError(
            L("无法写入文件“%@”：%@", join(dir, archiveName), systemReason(made.error)),
            made.error);
    }
    return made.path;
}

QString extract(const QString &archiveIn, const CancelCheck &cancelled)
{
    const QString archive = FileItem::identityPath(archiveIn);
    const QString dir = parentOf(archive);
    if (!FileSystem::exists(archive))
        throw FileOpsError(L("无法读取文件“%@”：%@", archive, systemReason(ENOENT)), ENOENT);
    const QString base = FileNames::withoutExtension(lastComponent(archive));
    // mkdir refuses an existing name with EEXIST, as createAtFreeName requires. The folder is made
    // first, so the extraction always has a folder of its own.
    const Created made = createAtFreeName(dir, numbered(base), [](const QString &path) {
        return ::mkdir(QFile::encodeName(path).constData(), 0755) == 0 ? 0 : errno;
    });
    if (made.error)
        throw FileOpsError(L("无法创建文件夹“%@”：%@", join(dir, base), systemReason(made.error)),
                           made.error);
    if (std::optional<QString> error = Archive::extract(archive, made.path, cancelled)) {
        // The archive has taken back its own entries. The folder is visible from the moment
        // it is made, so anything else in it now was put there by someone else: the folder
        // goes only when it is empty.
        ::rmdir(QFile::encodeName(made.path).constData());
        if (isCancelled(cancelled))
            throw cancelledError({});
        throw FileOpsError(*error, EIO);
    }
    OwnChanges::note(made.path);
    return made.path;
}

// An empty function switches the hook off, since runHook calls it only when it is set.
void setBeforeCreateHook(std::function<void(const QString &)> hook)
{
    QMutexLocker locker(&hookLock);
    beforeCreate = std::move(hook);
}

} // namespace FileOps
