/*
 * Carries out file operations asked for from the interface: duplicate, trash, delete for good,
 * empty the Trash, compress, extract and tag. Each runs its work in a background job, and a
 * GUI-thread handler then refreshes folders, updates UndoHistory and reports status through
 * OperationHost. Operations that write create an UndoRecorder intent, enter its
 * ChangeIntent::Scope inside the worker, and pass the same intent to the undo push. Loops over
 * several paths keep going after a failure: they count every failure, keep only the first error
 * text, and stop between items once cancelled.
 */
#include "FileActions.h"

#include "OperationHost.h"
#include "UndoHistory.h"

#include "FileJobs.h"

#include "CoreError.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "FileTags.h"
#include "Localization.h"
#include "PaneState.h"
#include "Trash.h"
#include "WhenReady.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>

using Pair = UndoHistory::Pair;

namespace {

// What a background operation did: the pairs done, and a failure description if any.
struct Done
{
    // Pairs of original identity path and resulting path, used both to show the new items and to
    // record undo.
    QList<Pair> pairs;
    QString error;
    // Only the per-path loops count failures here; the throwing operations leave it at 0.
    int failed = 0;
};

QStringList sortedSelection(const PaneState *pane)
{
    // Sorting gives a fixed order, and duplicateSel pairs copies with sources by this order.
    QStringList paths(pane->selection().cbegin(), pane->selection().cend());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Why a folder was left when deleting: another file system is mounted there.
QString mountedText(const QString &mountPoint)
{
    return L("“%@”处挂载着另一个文件系统，其中的内容未删除", mountPoint);
}

QSet<QString> parentFolders(const QStringList &paths)
{
    QSet<QString> folders;
    // Parent folders are refreshed even when every item failed, so the listing shows what really
    // happened.
    for (const QString &path : paths)
        folders << FileItem::identityPath(QFileInfo(path).path());
    return folders;
}

} // namespace

FileActions::FileActions(OperationHost &host, QObject *parent) : QObject(parent), m_host(host) {}

void FileActions::setStatus(const QString &text)
{
    m_host.setStatus(text);
}

void FileActions::duplicateSel()
{
    const QStringList sources = sortedSelection(m_host.activePane());
    if (sources.isEmpty())
        return;
    // Names the partial copies, so that one a killed process left goes at the next start.
    const auto intent = UndoRecorder::newIntent(LKey("重复"), OpKind::Move);
    runFileJob(this, [sources, intent](const FileJob &job) {
        const ChangeIntent::Scope writing(intent.get());
        Done done;
        try {
            const QStringList copies = FileOps::duplicate(sources, job.cancelCheck());
            // Each copy is paired with the source at the same index.
            for (qsizetype i = 0; i < copies.size(); ++i)
                done.pairs << Pair(FileItem::identityPath(sources[i]), copies[i]);
        } catch (const FileOpsError &error) {
            // Copies made before the failure are still shown and recorded for undo.
            done.pairs = error.completed();
            done.error = error.description();
        }
        return done;
    }, [this, intent](const Done &done) {
        // An empty pairs list means nothing was made.
        if (done.pairs.isEmpty()) {
            setStatus(L("重复失败：%@", done.error));
            return;
        }
        m_host.showMade(done.pairs);
        m_host.undoHistory().push(LKey("重复"), OpKind::Move, done.pairs, Reversal::TrashCopies,
                                  Recording::LogOnly, intent);
        if (done.error.isEmpty())
            m_host.tellStatus([n = done.pairs.size()] { return L("已重复 %lld 项", Count(n)); });
        else
            setStatus(L("重复了 %lld 项后失败：%@", Count(done.pairs.size()), done.error));
    });
}

void FileActions::trash(const QStringList &pathsIn)
{
    QStringList paths;
    QStringList trashed; // inside a trash already: only deleting them for good is left
    // Items already in a trash go to deleteForeverRequested; only the rest are moved.
    for (const QString &path : pathsIn)
        (Trash::isInsideTrash(path) ? trashed : paths) << path;
    if (!trashed.isEmpty())
        emit deleteForeverRequested(trashed);
    if (paths.isEmpty())
        return;
    const auto intent = UndoRecorder::newIntent(LKey("移到废纸篓"), OpKind::Move);
    runFileJob(this, [paths, intent](const FileJob &job) {
        const ChangeIntent::Scope writing(intent.get());
        Done done;
        for (const QString &path : paths) {
            // Items moved before the cancellation stay in pairs and are still recorded for undo.
            if (job.isCancelled())
                break;
            QString error;
            if (const auto trashed = Trash::moveToTrash(path, &error)) {
                done.pairs << Pair(FileItem::identityPath(path), *trashed);
            } else {
                ++done.failed;
                if (done.error.isEmpty())
                    done.error = error;
            }
        }
        return done;
    }, [this, paths, intent](const Done &done) {
        // Both the folders the items left and the folders they landed in are refreshed.
        m_host.refreshFolders(parentFolders(paths) + OperationHost::foldersOf(done.pairs));
        // An undo step is pushed only when at least one item moved.
        if (!done.pairs.isEmpty())
            m_host.undoHistory().push(LKey("移到废纸篓"), OpKind::Move, done.pairs,
                                      Reversal::RestoreFromTrash, Recording::Full, intent);
        if (done.failed == 0)
            m_host.tellStatus([n = done.pairs.size()] { return L("已移到废纸篓 %lld 项", Count(n)); });
        else
            setStatus(L("已移到废纸篓 %lld 项，%lld 项失败：%@", Count(done.pairs.size()), done.failed, done.error));
    });
}

void FileActions::deleteForever(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    struct Deleted
    {
        QSet<QString> gone;
        int failed = 0;
        QString error;
    };
    runFileJob(this, [paths](const FileJob &job) {
        Deleted deleted;
        for (const QString &path : paths) {
            if (job.isCancelled())
                break;
            // The identity path is what gets removed and recorded, so gone matches the keys undo
            // history forgets by.
            const QString item = FileItem::identityPath(path);
            QString mountPoint;
            if (const int error = Trash::removeForever(item, &mountPoint)) {
                ++deleted.failed;
                if (deleted.error.isEmpty())
                    deleted.error = deleteForeverRefusal(item, error, mountPoint);
            } else {
                deleted.gone << item;
            }
        }
        return deleted;
    }, [this, paths](const Deleted &deleted) {
        m_host.refreshFolders(parentFolders(paths));
        // Undo steps that would restore deleted items are dropped.
        m_host.undoHistory().forget(deleted.gone);
        if (deleted.failed == 0)
            m_host.tellStatus([n = deleted.gone.size()] { return L("已永久删除 %lld 项", Count(n)); });
        else
            setStatus(L("已永久删除 %lld 项，%lld 项失败：%@", Count(deleted.gone.size()), deleted.failed,
                        deleted.error));
    });
}

QString FileActions::deleteForeverRefusal(const QString &path, int error, const QString &mountPoint)
{
    const QString name = QFileInfo(path).fileName();
    if (!mountPoint.isEmpty())
        return L("无法删除“%@”：%@", name, mountedText(mountPoint));
    // ELOOP gets its own message; any other code is described by systemReason.
    return error == ELOOP ? L("经由链接打开，不在废纸篓里，未删除：“%@”", name)
                          : L("无法删除“%@”：%@", name, systemReason(error));
}

const char *FileActions::trashCommandKey(const QStringList &paths)
{
    // all_of is true for an empty list, hence the isEmpty guard: the delete-for-good key needs at
    // least one path, all in trash.
    const bool allTrashed = !paths.isEmpty() && std::all_of(paths.begin(), paths.end(), &Trash::isInsideTrash);
    return allTrashed ? "永久删除…" : "移到废纸篓";
}

void FileActions::emptyTrash()
{
    struct Emptied
    {
        int failed = 0;
        QString mountPoint; // the first folder left as another file system is mounted there
        QSet<QString> gone; // items of undo steps that emptying deleted
        QSet<QString> partly; // folders of undo steps that stayed, maybe lacking some items
    };
    QStringList trashedByUndo;
    // Collected on the GUI thread before the job starts: the destinations of undo steps that lie
    // inside a trash.
    for (const UndoStep &step : std::as_const(m_host.undoHistory().steps()))
        for (const Pair &pair : step.pairs)
            if (Trash::isInsideTrash(pair.second))
                trashedByUndo << pair.second;
    runFileJob(this, [trashedByUndo](const FileJob &) {
        Emptied emptied;
        QStringList mountPoints;
        // Trash::empty returns a count of failures, and only the first mount point is kept.
        emptied.failed = Trash::empty(Trash::volumeRoots(), &mountPoints);
        emptied.mountPoint = mountPoints.value(0);
        for (const QString &path : trashedByUndo) {
            // After emptying, an item that no longer exists is gone. A folder that still exists
            // after a failed emptying is marked partly, because some of its contents may be
            // deleted.
            if (!FileSystem::exists(path))
                emptied.gone << path;
            else if (emptied.failed > 0 && QFileInfo(path).isDir())
                emptied.partly << path; // what lay inside may be deleted
        }
        return emptied;
    }, [this](const Emptied &emptied) {
        m_host.refreshFolders({FileItem::identityPath(Trash::filesFolder())});
        // forget returns how many steps it dropped, which decides whether to warn that undo is
        // lost.
        const bool undoLost = m_host.undoHistory().forget(emptied.gone) > 0;
        m_host.undoHistory().notePartlyDeleted(emptied.partly);
        if (emptied.failed > 0 && !emptied.mountPoint.isEmpty())
            m_host.tellStatus([n = emptied.failed, mountPoint = emptied.mountPoint] {
                return L("清空废纸篓失败：%@",
                         L("%@。%@", L("%lld 项无法删除", Count(n)), mountedText(mountPoint)));
            });
        else if (emptied.failed > 0)
            m_host.tellStatus([n = emptied.failed] { return L("清空废纸篓失败：%@", L("%lld 项无法删除", Count(n))); });
        else if (undoLost)
            m_host.tellStatus([] { return L("已清空废纸篓，其中的项目无法再恢复"); });
        else
            m_host.tellStatus([] { return L("已清空废纸篓"); });
    });
}

void FileActions::compress(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // The whole request is refused if any item is inside a trash.
    if (std::any_of(paths.begin(), paths.end(), &Trash::isInsideTrash)) {
        setStatus(L("压缩失败：%@", L("废纸篓中的项目不能压缩")));
        return;
    }
    runFileJob(this, [paths](const FileJob &job) {
        Done done;
        try {
            const QString archive = FileOps::zip(paths, job.cancelCheck());
            // No single source: the archive is made from all the paths.
            done.pairs << Pair(QString(), archive);
        } catch (const FileOpsError &error) {
            done.error = error.description();
        }
        return done;
    }, [this](const Done &done) {
        if (done.pairs.isEmpty()) {
            setStatus(L("压缩失败：%@", done.error));
            return;
        }
        m_host.showMade(done.pairs);
        m_host.tellStatus([name = QFileInfo(done.pairs.first().second).fileName()] {
            return L("已压缩为 %@", name);
        });
    });
}

void FileActions::extract(const QString &archive)
{
    runFileJob(this, [archive](const FileJob &job) {
        Done done;
        try {
            done.pairs << Pair(archive, FileOps::extract(archive, job.cancelCheck()));
        } catch (const FileOpsError &error) {
            done.error = error.description();
        }
        return done;
    }, [this](const Done &done) {
        if (done.pairs.isEmpty()) {
            setStatus(L("解压失败：%@", done.error));
            return;
        }
        m_host.showMade(done.pairs);
        m_host.tellStatus([name = QFileInfo(done.pairs.first().second).fileName()] {
            return L("已解压到 %@", name);
        });
    });
}

QFuture<void> FileActions::toggleTag(const QString &tag, const QStringList &paths)
{
    // startFileJob is used instead of runFileJob so that a future can be returned to the caller.
    QFuture<Done> work = startFileJob([tag, paths](const FileJob &job) {
        Done done;
        for (const QString &path : paths) {
            if (job.isCancelled())
                break;
            if (const int error = FileTags::toggle(path, tag)) {
                ++done.failed;
                if (done.error.isEmpty())
                    done.error = systemReason(error);
            }
        }
        return done;
    });
    // A job refused at start while quitting gives a ready future, and no handler runs.
    if (work.isCanceled() && FileJobs::shared().isRefusing())
        return QtFuture::makeReadyFuture(); // quitting
    whenReady(work, this, [this, tag, paths](const Done &done) {
        m_host.refreshFolders(parentFolders(paths));
        // Nothing to say on success, but an earlier operation's report no longer holds.
        setStatus(done.failed > 0 ? L("无法更改 %lld 项的标签“%@”：%@", Count(done.failed), tag, done.error)
                                  : QString());
    }, [this, paths](const std::exception_ptr &error) {
        m_host.refreshFolders(parentFolders(paths));
        setStatus(workFailureText(error));
    });
    // The continuation turns the result into QFuture<void>, which completes once the job has
    // finished.
    return work.then([](const Done &) {});
}
