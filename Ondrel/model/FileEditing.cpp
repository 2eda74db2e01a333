/*
 * Carries out the clipboard, rename and new-folder commands of the window's active pane. Copy and
 * cut put the sorted selection on the clipboard twice, as URLs and as a "copy"/"cut" list. Paste
 * reads either form back and decides whether to move or copy. Each disk change goes through
 * runFileJob: a worker lambda does the work inside a ChangeIntent scope and returns an outcome
 * struct. A second lambda then refreshes or shows the result, pushes the undo step with the same
 * intent and sets the status. Inline renames run startInlineRename, then commitRename or
 * renameFromEditor, then renameItem, then renameInPlace, and renameFinished reports how each
 * ended.
 */
#include "FileEditing.h"

#include "OperationHost.h"
#include "UndoHistory.h"
#include "ChangedField.h"

#include "FileJobs.h"

#include "CoreError.h"
#include "FileNameRules.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "Localization.h"
#include "PaneState.h"
#include "Trash.h"
#include "WhenReady.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>

#include <cerrno>
#include <sys/stat.h>

using Pair = UndoHistory::Pair;

namespace {

// Its data is "copy" or "cut" on the first line, then one encoded file URL per line; putFiles
// writes it and clipboardFiles reads it.
const QString gnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

// The selection in a stable order (sorted paths).
QStringList selectionList(const PaneState *pane)
{
    // The selection is a set with no useful order; sorting it gives the same list, and so the same
    // clipboard text and paste pairs, for the same selection.
    QStringList paths(pane->selection().cbegin(), pane->selection().cend());
    std::sort(paths.begin(), paths.end());
    return paths;
}

void putFiles(const QStringList &paths, bool cut)
{
    QList<QUrl> urls;
    QByteArray special = cut ? "cut" : "copy";
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        urls << url;
        special += '\n' + url.toEncoded();
    }
    // setMimeData hands this object to the clipboard, which owns it from then on, so it is not
    // deleted here.
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setData(gnomeCopiedFiles, special);
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setMimeData(data);
}

// The local files on the clipboard, from either list (other URLs are left out), and whether
// they were cut: other file managers, like our own cut, put "cut" on the first line of
// their list, and such files move when pasted.
struct ClipboardFiles
{
    QStringList paths;
    bool cut = false;
};

ClipboardFiles clipboardFiles()
{
    // No clipboard data yields no paths and cut false, and paste then does nothing.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    ClipboardFiles files;
    QList<QUrl> urls = data->urls();
    if (data->hasFormat(gnomeCopiedFiles)) {
        const QList<QByteArray> lines = data->data(gnomeCopiedFiles).split('\n');
        files.cut = lines.first().trimmed() == "cut";
        // The text/uri-list URLs win; the special lines are parsed for URLs only when that list is
        // empty, from the second line on, with blank lines skipped.
        if (urls.isEmpty()) {
            for (qsizetype i = 1; i < lines.size(); ++i)
                if (!lines[i].trimmed().isEmpty())
                    urls << QUrl::fromEncoded(lines[i].trimmed());
        }
    }
    // Non-local URLs, and local ones with an empty path, are dropped; each kept path is passed
    // through identityPath.
    for (const QUrl &url : std::as_const(urls)) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.paths << FileItem::identityPath(url.toLocalFile());
    }
    return files;
}

// What a paste did: the pairs (source, new path) done, and the failure if it stopped.
struct PasteResult
{
    QList<Pair> pairs;
    QString error;
};

// Compares the names in normalization form C, so a name typed with a precomposed accent equals the
// same name stored as a base letter plus a combining mark.
bool sameName(const QString &a, const QString &b)
{
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// Creates the first free folder of `first`, then `numbered` with n = 2, 3, …, never over
// an existing name (mkdir refuses one). Returns the new folder, or empty with `error` set.
QString makeFreeFolder(const QString &dir, const QString &first, const char *numbered, int *error)
{
    // mkdir both checks and creates in one step, so no other process can take the name between a
    // check and the create. For example, if `first` exists, the second try makes `numbered` with n
    // = 2. After 9999 taken names the result is empty, with EEXIST.
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? first : L(QString::fromUtf8(numbered), n);
        const QString path = dir + u'/' + name;
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            return path;
        // Any failure other than an existing name (no permission, no such folder) stops at once
        // with that errno.
        if (errno != EEXIST) {
            *error = errno;
            return {};
        }
    }
    *error = EEXIST;
    return {};
}

} // namespace

FileEditing::FileEditing(OperationHost &host, QObject *parent) : QObject(parent), m_host(host) {}

void FileEditing::setStatus(const QString &text)
{
    m_host.setStatus(text);
}

void FileEditing::setEditingRename(const QString &path)
{
    assignChanged(this, m_editingRename, path, &FileEditing::editingRenameChanged);
}

void FileEditing::setRenameText(const QString &text)
{
    assignChanged(this, m_renameText, text, &FileEditing::renameTextChanged);
}

void FileEditing::startInlineRename(const QString &path, const QString &text)
{
    // A trashed item's record names it: renamed, it could no longer be put back.
    if (Trash::isInsideTrash(path)) {
        setStatus(L("废纸篓中的项目不能重命名"));
        return;
    }
    // The text first: the view fills the editor from it when the editor opens.
    setRenameText(text.isEmpty() ? QFileInfo(path).fileName() : text);
    setEditingRename(path);
}

void FileEditing::setCutSet(const QSet<QString> &paths)
{
    assignChanged(this, m_cutSet, paths, &FileEditing::cutSetChanged);
}

// Copying clears the cut set: otherwise a paste of these same items would find them equal to the
// last cut and move them.
void FileEditing::copySel()
{
    const QStringList paths = selectionList(m_host.activePane());
    if (paths.isEmpty())
        return;
    setCutSet({});
    putFiles(paths, false);
    m_host.tellStatus([n = paths.size()] { return L("已复制 %lld 项", Count(n)); });
}

void FileEditing::cutSel()
{
    const QStringList paths = selectionList(m_host.activePane());
    if (paths.isEmpty())
        return;
    // paste compares the clipboard's set with this one, so a later copy of exactly these items by
    // another program still moves them.
    setCutSet(QSet<QString>(paths.cbegin(), paths.cend()));
    putFiles(paths, true);
    m_host.tellStatus([n = paths.size()] { return L("已剪切 %lld 项", Count(n)); });
}

void FileEditing::copyPath()
{
    const QStringList paths = selectionList(m_host.activePane());
    if (paths.isEmpty())
        return;
    QGuiApplication::clipboard()->clear();
    // Only plain text is set, one path per line, so clipboardFiles finds no file URLs in it.
    QGuiApplication::clipboard()->setText(paths.join(u'\n'));
    m_host.tellStatus([=] { return L("已拷贝路径"); });
}

void FileEditing::paste(bool forceMove)
{
    const ClipboardFiles clipboard = clipboardFiles();
    const QStringList &sources = clipboard.paths;
    if (sources.isEmpty())
        return;
    const QString destination = m_host.activePane()->current();
    // For example, after cutting /a and /b here, the list says "cut" and the items move; with a
    // "copy" list they still move when the clipboard's set equals m_cutSet, and they are copied
    // otherwise.
    const bool moving = forceMove || clipboard.cut ||
                        (!m_cutSet.isEmpty() && QSet<QString>(sources.cbegin(), sources.cend()) == m_cutSet);

    const auto intent = UndoRecorder::newIntent(moving ? LKey("移动") : LKey("粘贴"), OpKind::Move);
    runFileJob(this, [sources, destination, moving, intent](const FileJob &job) {
        const ChangeIntent::Scope writing(intent.get());
        PasteResult result;
        try {
            const QStringList made = moving ? FileOps::move(sources, destination, job.cancelCheck())
                                            : FileOps::copy(sources, destination, job.cancelCheck());
            // Each result is paired with the source at the same index; on failure completed()
            // supplies the pairs that were done before the stop.
            for (qsizetype i = 0; i < made.size(); ++i)
                result.pairs << Pair(FileItem::identityPath(sources[i]), made[i]);
        } catch (const FileOpsError &error) {
            result.pairs = error.completed();
            result.error = error.description();
        }
        return result;
    }, [this, moving, intent](const PasteResult &result) {
        // Only a paste that finished clears the cut set; one that stopped part-way keeps it.
        if (result.error.isEmpty())
            setCutSet({});
        if (result.pairs.isEmpty()) {
            setStatus(L("粘贴失败：%@", result.error));
            return;
        }
        m_host.showMade(result.pairs);
        // A move is undone by moving the items back; a copy is undone by trashing the copies, and
        // its step is pushed with Recording::LogOnly instead of Full.
        if (moving)
            m_host.undoHistory().push(LKey("移动"), OpKind::Move, result.pairs, Reversal::MoveBack,
                                      Recording::Full, intent);
        else
            m_host.undoHistory().push(LKey("粘贴"), OpKind::Move, result.pairs, Reversal::TrashCopies,
                                      Recording::LogOnly, intent);
        const qsizetype n = result.pairs.size();
        if (!result.error.isEmpty())
            setStatus(L("粘贴了 %lld 项后失败：%@", Count(n), result.error));
        else
            setStatus(moving ? L("已移动 %lld 项", Count(n)) : L("已粘贴 %lld 项", Count(n)));
    });
}

void FileEditing::rename(const QString &path, const QString &name)
{
    // Passing no editor text makes the status name the new name on success and keeps any editor
    // closed on failure.
    renameItem(path, FileNameRules::check(name), std::nullopt);
}

void FileEditing::renameToProposal(const QString &path, const QString &name)
{
    renameItem(path, FileNameRules::checkProposal(name, QFileInfo(path).fileName()), std::nullopt);
}

// A name the rules refuse is reported from the verdict, and a typed name reopens its editor. A
// name equal to the current one, after normalization, ends with no disk work and no editor. Only a
// real change reaches renameInPlace.
void FileEditing::renameItem(const QString &path, const FileNameRules::Verdict &verdict,
                             const std::optional<QString> &editorText)
{
    const QString current = QFileInfo(path).fileName();
    if (!verdict.ok()) {
        m_host.tellStatus([verdict] { return FileNameRules::problemText(verdict); });
        emit renameFinished(FileItem::identityPath(path), {});
        reopenEditor(path, editorText);
        return;
    }
    if (sameName(verdict.name, current)) {
        m_host.tellStatus([] { return L("已经是这个名字了"); });
        emit renameFinished(FileItem::identityPath(path), {});
        return;
    }
    renameInPlace(path, verdict.name, editorText);
}

void FileEditing::commitRename()
{
    if (m_editingRename.isEmpty())
        return;
    // The path is copied and m_editingRename is cleared before the rename starts, so the editor
    // closes; reopenEditor later relies on it being empty.
    const QString path = m_editingRename;
    setEditingRename({});
    renameFromEditor(path, m_renameText);
}

void FileEditing::renameFromEditor(const QString &path, const QString &text)
{
    // Leaving the editor blank or unchanged is no rename; anything else goes the one way,
    // with its failures said in full.
    const FileNameRules::Verdict verdict = FileNameRules::check(text);
    if (verdict.name.isEmpty() || sameName(verdict.name, QFileInfo(path).fileName())) {
        emit renameFinished(FileItem::identityPath(path), {});
        return;
    }
    renameItem(path, verdict, text);
}

// Typed renames only: the editor opens again through the event queue, after the event that
// committed it has finished. This matches the header's rule that the committing editor closes
// first.
void FileEditing::reopenEditor(const QString &path, const std::optional<QString> &editorText)
{
    if (!editorText)
        return;
    QMetaObject::invokeMethod(this, [this, path, text = *editorText] {
        // Another rename begun meanwhile keeps what it has.
        if (m_editingRename.isEmpty())
            startInlineRename(path, text);
    }, Qt::QueuedConnection);
}

void FileEditing::renameInPlace(const QString &path, const QString &name, const std::optional<QString> &editorText)
{
    struct Outcome
    {
        QString renamed;
        QString failure;
        bool sourceGone = false;
    };
    // The rename runs in two stages. First an existence check on both names gives clear messages.
    // Then moveTo with NameClash::Refuse still catches a name that appeared in between, as EEXIST,
    // and reports it the same way as the check.
    const QString source = FileItem::identityPath(path);
    const auto intent = UndoRecorder::newIntent(LKey("重命名"), OpKind::Rename);
    const bool started = runFileJob(this, [source, name, intent](const FileJob &job) {
        const ChangeIntent::Scope writing(intent.get());
        const QString taken = L("已存在同名文件：%@", name);
        if (!FileSystem::exists(source))
            return Outcome{{}, L("原文件已不在（可能已移动/改名），请刷新"), true};
        const QString dir = FileItem::identityPath(QFileInfo(source).path());
        if (FileSystem::exists(dir + u'/' + name))
            return Outcome{{}, taken};
        try {
            return Outcome{FileOps::moveTo(source, dir, name, NameClash::Refuse, job.cancelCheck()), {}};
        } catch (const FileOpsError &error) {
            if (error.code() == EEXIST)
                return Outcome{{}, taken};
            return Outcome{{}, L("重命名失败：%@", error.description())};
        }
    }, [this, source, name, editorText, intent](const Outcome &outcome) {
        if (outcome.renamed.isEmpty()) {
            setStatus(outcome.failure);
            emit renameFinished(source, {});
            if (!outcome.sourceGone)
                reopenEditor(source, editorText);
            return;
        }
        const QList<Pair> pairs{{source, outcome.renamed}};
        m_host.showMade(pairs);
        // The inline editor reports nothing on success; an earlier report goes all the same.
        setStatus(editorText ? QString() : L("已重命名为 %@", name));
        m_host.undoHistory().push(LKey("重命名"), OpKind::Rename, pairs, Reversal::MoveBack,
                                  Recording::Full, intent);
        emit renameFinished(source, outcome.renamed);
    });
    // runFileJob returns false when the job never started; renameFinished is emitted here, so a
    // caller waiting for the rename's end is not left waiting.
    if (!started)
        emit renameFinished(source, {}); // quitting: nothing renamed
}

// No undo step is pushed for the new folder. Once it exists, the pane's folder is refreshed and
// the inline editor opens on it, so the folder can be named at once.
void FileEditing::newFolder()
{
    struct Outcome
    {
        QString folder;
        int error = 0;
    };
    const QString dir = m_host.activePane()->current();
    runFileJob(this, [dir](const FileJob &) {
        Outcome outcome;
        outcome.folder = makeFreeFolder(dir, L("未命名文件夹"), LKey("未命名文件夹 %lld"), &outcome.error);
        return outcome;
    }, [this, dir](const Outcome &outcome) {
        if (outcome.folder.isEmpty()) {
            setStatus(L("无法创建文件夹“%@”：%@", dir, systemReason(outcome.error)));
            return;
        }
        setStatus({}); // an earlier operation's report no longer holds
        m_host.refreshFolders({dir});
        startInlineRename(outcome.folder);
    });
}

void FileEditing::newFolderWithSelection()
{
    // The pane the selection came from enters the new folder, even when another pane is
    // active by the time the move ends.
    const QPointer<PaneState> pane = m_host.activePane();
    const QStringList paths = selectionList(pane);
    if (paths.isEmpty()) {
        newFolder();
        return;
    }
    const QString dir = pane->current();
    struct Outcome
    {
        QString folder;
        QList<Pair> pairs;
        QString error;
    };
    const auto intent = UndoRecorder::newIntent(LKey("移动"), OpKind::Move);
    runFileJob(this, [paths, dir, intent](const FileJob &job) {
        const ChangeIntent::Scope writing(intent.get());
        Outcome outcome;
        int error = 0;
        // The folder is made inside the job because mkdir touches the disk; if it cannot be made,
        // nothing is moved and the outcome carries only the error.
        outcome.folder = makeFreeFolder(dir, L("新建文件夹"), LKey("新建文件夹 %lld"), &error);
        if (outcome.folder.isEmpty()) {
            outcome.error = L("无法创建文件夹“%@”：%@", dir, systemReason(error));
            return outcome;
        }
        try {
            const QStringList made = FileOps::move(paths, outcome.folder, job.cancelCheck());
            for (qsizetype i = 0; i < made.size(); ++i)
                outcome.pairs << Pair(paths[i], made[i]);
        } catch (const FileOpsError &failure) {
            outcome.pairs = failure.completed();
            outcome.error = failure.description();
        }
        return outcome;
    }, [this, dir, pane, intent](const Outcome &outcome) {
        // Only the pane's folder is refreshed: the selection came from it, and the new folder was
        // made inside it.
        m_host.refreshFolders({dir});
        // The moves can be undone like any other; the new folder itself stays.
        if (!outcome.pairs.isEmpty())
            m_host.undoHistory().push(LKey("移动"), OpKind::Move, outcome.pairs, Reversal::MoveBack,
                                      Recording::Full, intent);
        // The new folder is entered only when one was made, the pane still exists, and the pane
        // still shows the folder it was made in; a pane the user has moved elsewhere stays where
        // it is.
        if (!outcome.folder.isEmpty() && pane && pane->current() == dir)
            pane->go(outcome.folder, true);
        // After entering the new folder, which replaces the status of the folder left.
        setStatus(outcome.error.isEmpty() ? QString() : L("移入新文件夹失败：%@", outcome.error));
    });
}
