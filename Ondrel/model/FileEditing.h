#pragma once

#include "FileNameRules.h"

#include <QObject>
#include <QSet>
#include <QString>

class OperationHost;

// The clipboard, renaming and new folders of a window's active pane. The clipboard holds
// file URLs as text/uri-list plus the "copy"/"cut" list other file managers read. A paste
// moves when forced, when that list says "cut" (a cut made here or in another file
// manager) or when the pasted set is exactly the last cut; it copies otherwise. Work on
// the disk runs off the GUI thread as file jobs; the outcome is in the window's status.
class FileEditing : public QObject
{
    Q_OBJECT

public:
    explicit FileEditing(OperationHost &host, QObject *parent = nullptr);

    // The item being renamed inline; empty when no inline rename is open.
    const QString &editingRename() const { return m_editingRename; }
    void setEditingRename(const QString &path);
    const QString &renameText() const { return m_renameText; }
    void setRenameText(const QString &text);
    // The items of the last cut, until a paste finishes or a copy replaces it.
    const QSet<QString> &cutSet() const { return m_cutSet; }

    void copySel();
    void cutSel();
    void copyPath();
    void paste(bool forceMove = false);
    // Renames one item within its folder, never over an existing name; the outcome is in
    // `status`. commitRename() applies the inline editor's text the same way, saying
    // nothing on success (and nothing for a blank or unchanged text).
    void rename(const QString &path, const QString &name);
    // As rename(), for a name a rule or a model proposed: such a name is also refused with
    // a control, direction or invisible character, or when it would hide the item.
    void renameToProposal(const QString &path, const QString &name);
    void commitRename();
    // Makes an untitled folder and opens the inline editor on it.
    void newFolder();
    // Makes a new folder, moves the selection into it and enters it.
    void newFolderWithSelection();

    // The window's status line, where a file job that fails says why.
    void setStatus(const QString &text);

signals:
    void editingRenameChanged();
    void renameTextChanged();
    void cutSetChanged();
    // A rename asked for with rename() or commitRename() has ended: `to` is the new path,
    // empty when the rename failed (the status says why).
    void renameFinished(const QString &from, const QString &to);

private:
    void setCutSet(const QSet<QString> &paths);
    // Renames one item within its folder to the name `verdict` checked (as typed or as a
    // proposal); a failure is always in `status`, a success only when `announceSuccess` says so.
    void renameItem(const QString &path, const FileNameRules::Verdict &verdict, bool announceSuccess);
    // Renames one item within its folder as a file job, never over an existing name;
    // `announce` says the new name in the status line.
    void renameInPlace(const QString &path, const QString &name, bool announce);

    OperationHost &m_host;
    QString m_editingRename;
    QString m_renameText;
    QSet<QString> m_cutSet;
};
