#pragma once

#include "BrowserState.h"
#include "FileListModel.h"

#include <QAbstractItemDelegate>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QShowEvent>

#include <utility>

// A view of a pane's files that shows the window's inline rename
// (FileEditing::editingRename): the name editor opens on the item's cell as soon as the
// item is there, closes unrenamed when the rename ends elsewhere, and Escape ends it. A
// re-listing that resets the rows opens it again with what was typed (keepRenameEditor).
// A name editor opens with the name selected up to its extension, and never on a slow
// second click. Shared by the list (QTableView) and the icon view (QListView).
template <class View>
class InlineRenameView : public View
{
public:
    InlineRenameView(BrowserState &state, QWidget *parent) : View(parent), m_renameState(state) {}
    using View::edit; // edit(index) stays public beside the override below

protected:
    // The model whose name cells are edited.
    virtual FileListModel *renameModel() const = 0;
    // Makes the item's name cell current, the view's own way, before its editor opens.
    virtual void makeRenameCellCurrent(const QModelIndex &name) = 0;

    // The row a rename key works on: the current row when it is selected, else the first
    // selected row; -1 without a selection.
    int rowToRename() const
    {
        const QItemSelectionModel *selection = this->selectionModel();
        const int current = this->currentIndex().row();
        if (current >= 0 && selection->isRowSelected(current))
            return current;
        int first = -1;
        for (const QModelIndex &index : selection->selectedIndexes())
            first = first < 0 ? index.row() : std::min(first, index.row());
        return first;
    }

    // Selects the part of a name a rename usually changes: all of a folder's name, a file's
    // name up to its extension. A leading dot (a hidden file) starts no extension.
    static void selectStem(QLineEdit *field, bool isDir)
    {
        const QString name = field->text();
        const int dot = isDir ? -1 : int(name.lastIndexOf(u'.'));
        field->setSelection(0, dot > 0 ? dot : int(name.size()));
    }

    bool edit(const QModelIndex &index, QAbstractItemView::EditTrigger trigger, QEvent *event) override
    {
        const bool isName = index.column() == FileListModel::NameColumn;
        // A second click on a selected name only selects: F2 renames.
        if (isName && trigger == QAbstractItemView::SelectedClicked)
            return false;
        const bool wasOpen = this->indexWidget(index) != nullptr;
        if (!View::edit(index, trigger, event))
            return false;
        auto *field = qobject_cast<QLineEdit *>(this->indexWidget(index));
        if (isName && field && !wasOpen) {
            // The list's default editor is frameless, which on a dark row leaves the
            // field without any visible edge.
            field->setFrame(true);
            selectStem(field, index.data(FileListModel::IsDirRole).toBool());
        }
        return true;
    }

    // Call it before the model resets: the open name editor, the window's inline rename or
    // one F2 opened, goes with the rows, so what it holds is kept for the editor opened
    // again on the same item once the rows are back (openRenameEditor()).
    void keepRenameEditor()
    {
        QModelIndex name;
        if (!m_renamingPath.isEmpty()) {
            const int row = renameModel()->rowOf(m_renamingPath);
            name = row < 0 ? QModelIndex() : renameModel()->index(row, FileListModel::NameColumn);
        } else if (this->state() == QAbstractItemView::EditingState
                   && this->currentIndex().column() == FileListModel::NameColumn) {
            name = this->currentIndex();
        }
        if (auto *field = qobject_cast<QLineEdit *>(this->indexWidget(name))) {
            m_keptEdit = {name.data(FileListModel::PathRole).toString(), m_renamingPath.isEmpty(), field->text(),
                          field->cursorPosition(), field->selectionStart(), int(field->selectedText().size())};
        }
        m_renamingPath.clear(); // no editor after the reset: the next update opens one
    }

    // Follows editingRename; call it when the rename target or the rows change.
    void openRenameEditor()
    {
        const QString &path = m_renameState.editing().editingRename();
        if (path.isEmpty() && m_keptEdit.ownEditor) {
            reopenOwnEditor();
            return;
        }
        if (path != m_keptEdit.path)
            m_keptEdit = {};
        if (path.isEmpty()) {
            // Ended elsewhere (another window, a menu command): the editor closes
            // unrenamed, so it no longer holds the focus that keeps the window's commands away.
            const bool wasRenaming = !m_renamingPath.isEmpty();
            m_renamingPath.clear();
            // Ended by this view's own editor committing: the delegate closes that editor
            // next, and closing it here too would close it twice.
            if (m_committing)
                return;
            if (wasRenaming && this->state() == QAbstractItemView::EditingState) {
                // Editors closed earlier stay hidden children until they are deleted.
                const auto editors = this->viewport()->template findChildren<QLineEdit *>(
                    QString(), Qt::FindDirectChildrenOnly);
                for (QLineEdit *editor : editors) {
                    if (!editor->isHidden())
                        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                }
            }
            return;
        }
        if (path == m_renamingPath)
            return;
        // A pane has a list and a grid; only the one on screen edits, or the hidden one's
        // editor would take the focus and close the other's.
        if (!this->isVisible())
            return;
        const int row = renameModel()->rowOf(path);
        if (row < 0)
            return; // not listed yet: the next update tries again
        m_renamingPath = path;
        const QModelIndex name = renameModel()->index(row, FileListModel::NameColumn);
        makeRenameCellCurrent(name);
        this->scrollTo(name);
        if (!this->edit(name, QAbstractItemView::AllEditTriggers, nullptr)) {
            m_renamingPath.clear();
            return;
        }
        auto *field = qobject_cast<QLineEdit *>(this->indexWidget(name));
        // A rename that failed opens again with what was typed, not the name on disk.
        const QString &text = m_renameState.editing().renameText();
        if (field && !text.isEmpty() && text != field->text()) {
            field->setText(text);
            selectStem(field, name.data(FileListModel::IsDirRole).toBool());
        }
        restoreKeptEdit(field);
    }

    void showEvent(QShowEvent *event) override
    {
        View::showEvent(event);
        openRenameEditor(); // a rename asked for while the other view was on screen
    }

    void commitData(QWidget *editor) override
    {
        m_committing = true;
        View::commitData(editor);
        m_committing = false;
    }

    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        View::closeEditor(editor, hint);
        if (!m_renamingPath.isEmpty() && m_renameState.editing().editingRename() == m_renamingPath
            && hint == QAbstractItemDelegate::RevertModelCache) {
            m_renamingPath.clear();
            m_renameState.editing().setEditingRename({}); // Escape ends the inline rename without renaming
        }
    }

private:
    // What a name editor lost to a reset held: its text, and its cursor and selection.
    struct KeptEdit
    {
        QString path;
        bool ownEditor = false; // opened by the view (F2), not by the window's inline rename
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };

    // Opens the name editor F2 had open before a reset again, as it was; gone with its item.
    void reopenOwnEditor()
    {
        const int row = renameModel()->rowOf(m_keptEdit.path);
        if (row < 0 || !this->isVisible()) {
            m_keptEdit = {};
            return;
        }
        const QModelIndex name = renameModel()->index(row, FileListModel::NameColumn);
        makeRenameCellCurrent(name);
        this->scrollTo(name);
        if (this->edit(name, QAbstractItemView::AllEditTriggers, nullptr))
            restoreKeptEdit(qobject_cast<QLineEdit *>(this->indexWidget(name)));
        m_keptEdit = {};
    }

    void restoreKeptEdit(QLineEdit *field)
    {
        if (!field || m_keptEdit.path.isEmpty())
            return;
        const KeptEdit kept = std::exchange(m_keptEdit, {});
        field->setText(kept.text);
        if (kept.selectionLength == 0)
            field->setCursorPosition(kept.cursor);
        else if (kept.cursor == kept.selectionStart) // selected leftwards
            field->setSelection(kept.selectionStart + kept.selectionLength, -kept.selectionLength);
        else
            field->setSelection(kept.selectionStart, kept.selectionLength);
    }

    BrowserState &m_renameState;
    QString m_renamingPath; // the item whose editor the window's inline rename opened
    KeptEdit m_keptEdit;    // the editor of m_renamingPath closed by a reset, to open again as it was
    bool m_committing = false; // an editor of this view is handing its text to the model
};
