/*
 * Shows the active pane's files as a grid of equal cells. A FileListModel follows the active pane,
 * and an IconDelegate paints each cell through a ThumbnailRequests queue. That queue drops a
 * request once its cell is off screen and repaints just the cell when a thumbnail arrives. Keys
 * are claimed in ShortcutOverride and handled in keyPressEvent, but only outside name editing. A
 * drop goes through dropFolder to choose its target and through files().dropInto to move the
 * files.
 */
#include "FileIconView.h"

#include "BrowserState.h"
#include "DropUrls.h"
#include "FileContextMenu.h"
#include "FileKeys.h"
#include "FileListModel.h"
#include "IconDelegate.h"
#include "Localization.h"
#include "PaneState.h"
#include "SelectionLink.h"
#include "ThumbnailRequests.h"
#include "kit/Style.h"
#include "preview/QuickLook.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

// Without a provider, thumbnails come from the state's thumbnail cache.
FileIconView::FileIconView(BrowserState &state, QWidget *parent, ThumbnailProvider *provider)
    : InlineRenameView(state, parent),
      m_state(state),
      m_model(new FileListModel(state, this)),
      m_delegate(new IconDelegate(state, this)),
      m_thumbnails(new ThumbnailRequests(provider ? *provider : state.thumbs(), this))
{
    setObjectName(QStringLiteral("fileGrid"));
    setModel(m_model);
    setModelColumn(FileListModel::NameColumn);
    setItemDelegate(m_delegate);
    setViewMode(IconMode);
    setMovement(Static);
    setResizeMode(Adjust);
    setFlow(LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(ExtendedSelection);
    // Editing starts only through the window's inline rename, never from a click or a key the view
    // would handle itself.
    setEditTriggers(NoEditTriggers);
    setVerticalScrollMode(ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(DragDrop);
    viewport()->setAcceptDrops(true); // a static grid turns drops off
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(false);
    setDefaultDropAction(Qt::MoveAction);

    m_delegate->setThumbnails(m_thumbnails);
    // Asked before a queued thumbnail is made. The answer is true only when the path still has a
    // row and its cell overlaps the visible viewport.
    m_thumbnails->setStillWanted([this](const QString &path) {
        const int row = m_model->rowOf(path);
        return row >= 0 && visualRect(m_model->index(row, 0)).intersects(viewport()->rect());
    });
    // Repaints only the cell whose thumbnail arrived. A path no longer listed is ignored.
    connect(m_thumbnails, &ThumbnailRequests::ready, this, [this](const QString &path) {
        const int row = m_model->rowOf(path);
        if (row >= 0)
            viewport()->update(visualRect(m_model->index(row, 0)));
    });
    // A reset replaces every row, so pending requests for the old rows are dropped.
    connect(m_model, &QAbstractItemModel::modelReset, m_thumbnails, &ThumbnailRequests::clear);

    new SelectionLink(this, m_model, {});
    connect(&m_state, &BrowserState::activePaneChanged, this, &FileIconView::followActivePane);
    connect(&m_state, &BrowserState::iconSizeChanged, this, &FileIconView::applyIconSize);
    connect(&m_state.editing(), &FileEditing::editingRenameChanged, this, &FileIconView::openRenameEditor);
    // keepRenameEditor runs just before the rows are replaced, and openRenameEditor after each
    // model update.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &FileIconView::keepRenameEditor);
    connect(m_model, &FileListModel::updated, this, &FileIconView::openRenameEditor);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The bounds check guards against an index left over from rows the model no longer has.
        if (index.isValid() && index.row() < m_model->items().size())
            m_state.open(m_model->items().at(index.row()));
    });
    applyIconSize();
    followActivePane();
    Kit::retranslate(this, [this] { setAccessibleName(L("图标")); });
}

void FileIconView::followActivePane()
{
    m_model->setPane(m_state.activePane());
}

void FileIconView::applyIconSize()
{
    // The cell size follows the icon size and the caption font. The grid adds the spacing once in
    // each direction: a 96×120 cell becomes a (96+spacing)×(120+spacing) grid step.
    const QSize cell = IconDelegate::cellSize(m_state.iconSize(), Kit::font(Kit::TextRole::caption, font()));
    setGridSize(cell + QSize(IconDelegate::spacing, IconDelegate::spacing));
    // The pixel ratio is passed so thumbnails are requested at device pixels.
    m_thumbnails->setSize(m_state.iconSize(), devicePixelRatioF());
    doItemsLayout();
}

bool FileIconView::event(QEvent *event)
{
    // The caption font is derived from font(), so a font change has to resize the grid.
    if (event->type() == QEvent::FontChange)
        applyIconSize();
    // The grid's own keys win over the window's shortcuts while it has focus.
    if (event->type() == QEvent::ShortcutOverride && state() != EditingState) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (FileKeys::isViewKey(key)) {
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

void FileIconView::keyPressEvent(QKeyEvent *event)
{
    // While a name is being edited, these keys fall through to the base view and so to the editor.
    if (state() != EditingState) {
        if (FileKeys::isPreviewKey(event)) {
            QuickLook::toggle(selectedPaths());
            return;
        }
        if (FileKeys::isOpenKey(event)) {
            m_state.openSelection();
            return;
        }
        if (FileKeys::isRenameKey(event)) {
            renameCurrent();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

QStringList FileIconView::selectedPaths() const
{
    QModelIndexList selected = selectionModel()->selectedIndexes();
    // The selection model reports indexes in no particular order, so they are sorted by row to
    // give grid order.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex &index : std::as_const(selected)) {
        if (index.row() < m_model->items().size())
            paths << m_model->items().at(index.row()).path;
    }
    return paths;
}

// The grid renames through the window's inline rename, as its file menu does.
void FileIconView::renameCurrent()
{
    const int row = rowToRename();
    // rowToRename may give -1 or a row beyond the items; either does nothing.
    if (row < 0 || row >= m_model->items().size())
        return;
    const QString path = m_model->items().at(row).path;
    m_state.editing().startInlineRename(path);
}

QMenu *FileIconView::cellMenu(int row)
{
    if (row < 0 || row >= m_model->items().size())
        return nullptr;
    return FileContextMenu::build(m_state, m_model->items().at(row), this);
}

void FileIconView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key opens the menu of the current item, under it.
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
    // A key-opened menu uses the current cell, and a mouse-opened one the cell under the pointer.
    // Empty space opens no menu.
    const QModelIndex index = byKey ? currentIndex() : indexAt(event->pos());
    if (!index.isValid() || index.row() >= m_model->items().size())
        return;
    // As in other file managers, the menu's item is marked before the menu shows: it
    // becomes the selection unless it is part of it already.
    if (!selectionModel()->isSelected(index))
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves focus to the cell without changing the selection just made.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    QMenu *menu = cellMenu(index.row());
    if (!menu)
        return;
    // popup does not block, so the menu deletes itself when closed instead of being freed here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(byKey ? viewport()->mapToGlobal(visualRect(index).center()) : event->globalPos());
}

QString FileIconView::dropFolder(const QPoint &pos) const
{
    // A folder cell gives its path and a file cell an empty string. Empty space gives the pane's
    // current folder, or an empty string when there is no pane.
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && index.row() < m_model->items().size()) {
        const FileItem &item = m_model->items().at(index.row());
        return item.isDir ? item.path : QString();
    }
    return m_model->pane() ? m_model->pane()->current() : QString();
}

void FileIconView::dragEnterEvent(QDragEnterEvent *event)
{
    if (DropUrls::refuseWithoutLocalFiles(event))
        return;
    // The base handler runs first for its own bookkeeping, then the action is forced to a move.
    QListView::dragEnterEvent(event);
    DropUrls::acceptAsMove(event);
}

void FileIconView::dragMoveEvent(QDragMoveEvent *event)
{
    if (DropUrls::refuseWithoutLocalFiles(event))
        return;
    QListView::dragMoveEvent(event); // scrolls near the edges
    // A file cell under the pointer refuses the drop while the drag is still moving.
    if (dropFolder(event->position().toPoint()).isEmpty()) {
        event->ignore();
        return;
    }
    DropUrls::acceptAsMove(event);
}

void FileIconView::dropEvent(QDropEvent *event)
{
    const QStringList paths = DropUrls::localPaths(event->mimeData());
    const QString folder = dropFolder(event->position().toPoint());
    // The base dropEvent is not called, so the view's auto-scroll and drag state are ended here
    // for every outcome.
    stopAutoScroll();
    setState(NoState);
    if (paths.isEmpty() || folder.isEmpty()) {
        event->ignore();
        return;
    }
    // The files are moved by the window model. The event only reports a move to the drag source.
    m_state.files().dropInto(folder, paths);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void FileIconView::makeRenameCellCurrent(const QModelIndex &name)
{
    // Only the current index moves; the selection stays as it is.
    selectionModel()->setCurrentIndex(name, QItemSelectionModel::NoUpdate);
}

