#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

class OperationHost;

// The file jobs of a window on given items: duplicate, trash, delete for good, empty the
// trash, compress, extract, tags, and dropping items into a folder. Disk work runs off the
// GUI thread; the outcome is in the window's status line, and what was done is refreshed,
// selected and pushed onto the undo history even when a failure stopped it part-way.
class FileActions : public QObject
{
    Q_OBJECT

public:
    explicit FileActions(OperationHost &host, QObject *parent = nullptr);

    void duplicateSel();
    // Moves the items to the trash. Items already inside a trash folder are never trashed
    // again: deleteForeverRequested() asks for them instead.
    void trash(const QStringList &paths);
    // Deletes items inside a trash folder for good, with their .trashinfo, and drops the
    // undo steps that could only have put them back. Callers confirm first.
    void deleteForever(const QStringList &paths);
    // Why deleting `path` for good was refused with `error` (an errno of
    // Trash::removeForever, which names the `mountPoint` it stopped at), as one sentence
    // naming the item.
    static QString deleteForeverRefusal(const QString &path, int error, const QString &mountPoint = {});
    // The localisation key of the command trash(paths) carries out: deleting for good when
    // every item lies in a trash already, else moving to the Trash.
    static const char *trashCommandKey(const QStringList &paths);
    // Empties every trash folder and drops the undo steps whose items it deleted. Callers
    // confirm first (Trash::itemCount()).
    void emptyTrash();
    void compress(const QStringList &paths);
    void extract(const QString &archive);
    // Adds `tag` to each file lacking it and removes it from each having it. The future
    // finishes once the writes are done (at once when none could start).
    QFuture<void> toggleTag(const QString &tag, const QStringList &paths);
    // Moves the dropped items into `folder` as one undoable step. Items already in the
    // folder, and a folder dropped into itself or below itself, are skipped (paths compared
    // as given and with links resolved); nothing left does nothing. A failure part-way
    // keeps the moves done as the step.
    void dropInto(const QString &folder, const QStringList &paths);

    // The window's status line, where a file job that fails says why.
    void setStatus(const QString &text);

signals:
    // trash() was asked to move items that are inside a trash folder already: they can
    // only be deleted for good, which the window confirms before calling deleteForever().
    void deleteForeverRequested(const QStringList &paths);

private:
    OperationHost &m_host;
};
