#pragma once

#include "FileNameRules.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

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
    // Opens the inline editor on `path` holding `text` (the item's name when empty).
    void startInlineRename(const QString &path, const QString &text = {});
    // The items of the last cut, until a paste finishes or a copy replaces it.
    const QSet<QString> &cutSet() const { return m_cutSet; }

    void copySel();
    void cutSel();
    void copyPath();
    void paste(bool forceMove = false);
    // Renames one item within its folder, never over an existing name; the outcome is in
    // `status`. commitRename() applies the inline editor's text the same way, saying
    // nothing on success (and nothing for a blank or unchanged text); when the rename
    // fails, the editor opens again with what was typed, beside the reason in `status`.
    // renameFromEditor() does the same for an editor the view opened itself.
    void rename(const QString &path, const QString &name);
    // As rename(), for a name a rule or a model proposed: such a name is also refused with
    // a control, direction or invisible character, or when it would hide the item.
    void renameToProposal(const QString &path, const QString &name);
    void commitRename();
    void renameFromEditor(const QString &path, const QString &text);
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
    // proposal); a failure is always in `status`. A rename typed in an editor has its
    // `editorText`: it says nothing on success, and opens the editor again with that text
    // on failure; any other rename says the new name.
    void renameItem(const QString &path, const FileNameRules::Verdict &verdict,
                    const std::optional<QString> &editorText);
    // Renames one item within its folder as a file job, never over an existing name.
    void renameInPlace(const QString &path, const QString &name, const std::optional<QString> &editorText);
    // A rename typed in an editor failed: the editor opens again with what was typed, once
    // the editor that committed it has closed.
    void reopenEditor(const QString &path, const std::optional<QString> &editorText);

    OperationHost &m_host;
    QString m_editingRename;
    QString m_renameText;
    QSet<QString> m_cutSet;
};
