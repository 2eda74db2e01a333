#include "FileListView.h"

#include "BrowserState.h"
#include "DropUrls.h"
#include "FileKeys.h"
#include "FileListModel.h"
#include "ListCellDelegate.h"
#include "Localization.h"
#include "PaneState.h"
#include "SelectionLink.h"
#include "preview/QuickLook.h"
#include "kit/Style.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include <array>

namespace {

constexpr int listRowHeight = 22;

struct ColumnWidth
{
    int width;   // as wide as this when the pane has room
    int minimum; // never narrower
};
// Name, suggestion, size, kind, date.
constexpr ColumnWidth columnWidths[FileListModel::ColumnCount] = {
    {300, 150}, {240, 120}, {78, 56}, {100, 64}, {140, 100}};

using Widths = std::array<int, FileListModel::ColumnCount>;

// The widths of the columns in `available` pixels, 0 for a column left out. The suggestion
// keeps its preferred width (the name an Apply writes must be readable) and every other
// shown column starts at its minimum; what the pane has beyond goes to the name up to its
// own width, then to size, kind and date in proportion to what each lacks of its preferred
// width, and the rest to the name. A pane narrower than that scrolls sideways.
Widths fitColumns(int available, const std::array<bool, FileListModel::ColumnCount> &shown, const Widths &preferred)
{
    Widths widths{};
    int room = available;
    for (int c = 0; c < FileListModel::ColumnCount; ++c) {
        const int least = c == FileListModel::SuggestionColumn ? std::max(columnWidths[c].minimum, preferred[c])
                                                               : columnWidths[c].minimum;
        widths[c] = shown[c] ? least : 0;
        room -= widths[c];
    }
    const auto grow = [&](int column, int upTo) {
        const int step = std::clamp(upTo - widths[column], 0, std::max(0, room));
        widths[column] += step;
        room -= step;
    };
    const int name = FileListModel::NameColumn;
    grow(name, columnWidths[name].width);

    const int rest[] = {FileListModel::SizeColumn, FileListModel::KindColumn, FileListModel::DateColumn};
    int lacking = 0;
    for (int c : rest)
        lacking += preferred[c] - widths[c];
    if (room > 0 && lacking > 0) {
        const int share = std::min(room, lacking);
        int given = 0;
        for (int c : rest) {
            const int step = (preferred[c] - widths[c]) * share / lacking;
            widths[c] += step;
            given += step;
        }
        room -= given;
        // What rounding left over goes to the columns still short of their width.
        for (int c : rest)
            grow(c, preferred[c]);
    }
    widths[name] += std::max(0, room);
    return widths;
}

bool isCopyPathKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_C
        && (event->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::AltModifier);
}

bool isCopyKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_C && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}


} // namespace

FileListView::FileListView(BrowserState &state, PaneState *pane, QWidget *parent)
    : InlineRenameView(state, parent), m_state(state), m_model(new FileListModel(state, this))
{
    setObjectName(QStringLiteral("fileList"));
    setModel(m_model);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(SelectedClicked); // the suggestion's cell; names rename with F2 only
    setTextElideMode(Qt::ElideMiddle);
    setWordWrap(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setIconSize(QSize(16, 16));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(DragDrop);
    // A move drag would otherwise clear the dragged cells (see FileListModel::setData).
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(false);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(listRowHeight);
    verticalHeader()->setDefaultSectionSize(listRowHeight);
    QHeaderView *header = horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    int least = columnWidths[0].minimum;
    for (int column = 0; column < FileListModel::ColumnCount; ++column) {
        m_preferredWidths[column] = columnWidths[column].width;
        header->resizeSection(column, columnWidths[column].width);
        least = std::min(least, columnWidths[column].minimum);
    }
    header->setMinimumSectionSize(least); // each column's own is kept in columnResizedByUser
    setItemDelegate(new ListCellDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(header, &QHeaderView::sectionResized, this, &FileListView::columnResizedByUser);

    m_model->setPane(pane);
    m_selection = new SelectionLink(this, m_model, [this] { activate(); });
    bind();
    afterUpdate();
    Kit::retranslate(this, [this] {
        setAccessibleName(L("文件列表"));
        emit m_model->headerDataChanged(Qt::Horizontal, 0, FileListModel::ColumnCount - 1);
        viewport()->update();
    });
}

PaneState *FileListView::pane() const
{
    return m_model->pane();
}

void FileListView::bind()
{
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &FileListView::rememberTopRow);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &FileListView::keepRenameEditor);
    connect(m_model, &QAbstractItemModel::modelReset, this, &FileListView::afterReset);
    connect(m_model, &FileListModel::updated, this, &FileListView::afterUpdate);
    connect(this, &QAbstractItemView::doubleClicked, this, &FileListView::open);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &FileListView::sortBy);
    connect(&m_state.editing(), &FileEditing::editingRenameChanged, this, &FileListView::openRenameEditor);
    if (PaneState *p = pane()) {
        connect(p, &PaneState::sortKeyChanged, this, &FileListView::showSortIndicator);
        connect(p, &PaneState::sortAscChanged, this, &FileListView::showSortIndicator);
    }
}

// The pane whose list the user touched becomes the window's active pane.
void FileListView::activate()
{
    const int index = std::max(0, m_state.indexOf(pane()));
    if (m_state.activeIndex() != index)
        m_state.setActivePane(index);
}

void FileListView::open(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_model->items().size() || !pane())
        return;
    activate();
    const FileItem item = m_model->items().at(index.row());
    if (item.isDir)
        pane()->go(item.path, true);
    else
        m_state.open(item);
}

// A click on a header sorts by its column: a column clicked again turns the direction,
// another column starts with its own (the date newest first, the rest ascending). The
// suggestion column sorts by name.
void FileListView::sortBy(int column)
{
    PaneState *p = pane();
    if (!p)
        return;
    const SortKey key = FileListModel::sortKeyOf(column);
    const bool ascending = column == m_sortColumn ? !p->sortAsc() : key != SortKey::Date;
    m_sortColumn = column;
    if (p->sortKey() != key)
        p->setSort(key); // a new key starts in the direction chosen above
    else if (p->sortAsc() != ascending)
        p->setSort(key); // the same key turns round
    showSortIndicator();
}

void FileListView::showSortIndicator()
{
    const PaneState *p = pane();
    if (!p)
        return;
    int column = m_sortColumn;
    if (column < 0 || FileListModel::sortKeyOf(column) != p->sortKey()) {
        switch (p->sortKey()) {
        case SortKey::Size:
            column = FileListModel::SizeColumn;
            break;
        case SortKey::Kind:
            column = FileListModel::KindColumn;
            break;
        case SortKey::Date:
            column = FileListModel::DateColumn;
            break;
        case SortKey::Name:
            column = FileListModel::NameColumn;
            break;
        }
    }
    m_sortColumn = column; // a click on the column shown as sorted turns the direction
    QSignalBlocker quiet(horizontalHeader());
    horizontalHeader()->setSortIndicator(column, p->sortAsc() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void FileListView::rememberTopRow()
{
    const int top = rowAt(0);
    if (top >= 0 && top < m_model->items().size()) {
        m_topPath = m_model->items().at(top).path;
        m_topOffset = -rowViewportPosition(top); // how far the top row is scrolled out
    } else {
        m_topPath.clear();
        m_topOffset = 0;
    }
}

// A new listing keeps the scroll position on the row that was on top, and the selection.
void FileListView::afterReset()
{
    updateGeometries();
    const int row = m_topPath.isEmpty() ? -1 : m_model->rowOf(m_topPath);
    if (row >= 0)
        verticalScrollBar()->setValue(row * listRowHeight + m_topOffset);
    m_topPath.clear();
    m_selection->toView();
}

void FileListView::afterUpdate()
{
    fitColumns();
    showSortIndicator();
    openRenameEditor();
}

// The columns share the pane's width (see fitColumns above); size, kind and date are
// always shown, the suggestion only while a row has one.
void FileListView::fitColumns()
{
    if (m_fitting)
        return;
    std::array<bool, FileListModel::ColumnCount> shown;
    shown.fill(true);
    shown[FileListModel::SuggestionColumn] = m_model->hasSuggestions();
    const Widths widths = ::fitColumns(viewport()->width(), shown, m_preferredWidths);
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    for (int column = 0; column < FileListModel::ColumnCount; ++column) {
        setColumnHidden(column, !shown[column]);
        if (shown[column] && columnWidth(column) != widths[column])
            setColumnWidth(column, widths[column]);
    }
}

// A column the user drags keeps its new width as its preferred one, never below its
// minimum; dragging the name's edge moves the border between the name and the column
// after it.
void FileListView::columnResizedByUser(int column, int oldWidth, int newWidth)
{
    if (m_fitting || column < 0 || column >= FileListModel::ColumnCount || isColumnHidden(column))
        return;
    const int least = columnWidths[column].minimum;
    if (newWidth < least) {
        const QScopedValueRollback<bool> fitting(m_fitting, true);
        setColumnWidth(column, least);
        newWidth = least;
    }
    if (column == FileListModel::NameColumn) {
        for (int next = column + 1; next < FileListModel::ColumnCount; ++next) {
            if (!isColumnHidden(next)) {
                m_preferredWidths[next] = std::max(columnWidths[next].minimum,
                                                   m_preferredWidths[next] - (newWidth - oldWidth));
                break;
            }
        }
    } else {
        m_preferredWidths[column] = newWidth;
    }
    QTimer::singleShot(0, this, &FileListView::fitColumns);
}

// The viewport narrows when the window does and when the vertical scroll bar appears.
bool FileListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        fitColumns();
    return QTableView::viewportEvent(event);
}

// Home and End go to the first and the last row, as in the grid, rather than along the row.
QModelIndex FileListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if ((action == MoveHome || action == MoveEnd) && m_model->rowCount() > 0)
        return m_model->index(action == MoveHome ? 0 : m_model->rowCount() - 1, FileListModel::NameColumn);
    return QTableView::moveCursor(action, modifiers);
}

QStringList FileListView::selectedPaths() const
{
    QList<int> rows;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList paths;
    for (int row : rows) {
        if (row < m_model->items().size())
            paths << m_model->items().at(row).path;
    }
    return paths;
}

void FileListView::renameCurrent()
{
    const int row = rowToRename();
    if (row < 0)
        return;
    const QModelIndex name = m_model->index(row, FileListModel::NameColumn);
    selectionModel()->setCurrentIndex(name, QItemSelectionModel::NoUpdate);
    edit(name);
}

void FileListView::copyPaths()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(paths.join(u'\n'));
    m_state.setStatus(L("已拷贝路径"));
}

// The list's own keys win over the window's shortcuts while it has focus.
bool FileListView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && state() != EditingState) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (FileKeys::isViewKey(key) || isCopyKey(key) || isCopyPathKey(key)) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    if (state() != EditingState) {
        if (FileKeys::isPreviewKey(event)) {
            QuickLook::toggle(selectedPaths());
            return;
        }
        if (FileKeys::isOpenKey(event)) {
            activate();
            m_state.openSelection();
            return;
        }
        if (FileKeys::isRenameKey(event)) {
            renameCurrent();
            return;
        }
        if (isCopyPathKey(event)) {
            copyPaths();
            return;
        }
        if (isCopyKey(event)) {
            activate();
            m_state.editing().copySel();
            return;
        }

    }
    QTableView::keyPressEvent(event);
}

QMenu *FileListView::rowMenu(int row)
{
    const QList<FileItem> &items = m_model->items();
    if (row < 0 || row >= items.size())
        return nullptr;
    if (!selectionModel()->isRowSelected(row)) {
        selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
    }
    selectionModel()->setCurrentIndex(m_model->index(row, FileListModel::NameColumn),
                                      QItemSelectionModel::NoUpdate);
    const FileItem item = items.at(row);

    QPointer<FileListView> self(this);
    FileContextMenu::Handlers handlers;
    handlers.run = [self](FileContextMenu::Command command) {
        if (self)
            self->runMenuCommand(command);
    };
    return FileContextMenu::build(FileContextMenu::Kind::Row, item, handlers, this);
}

// The row menu's entries act on the rows selected in this view.
void FileListView::runMenuCommand(FileContextMenu::Command command)
{
    using Command = FileContextMenu::Command;
    switch (command) {
    case Command::Open: {
        int first = -1;
        for (const QModelIndex &index : selectionModel()->selectedRows())
            first = first < 0 ? index.row() : std::min(first, index.row());
        if (first < 0 || first >= m_model->items().size())
            return;
        const FileItem chosen = m_model->items().at(first);
        if (!chosen.isDir)
            m_state.open(chosen);
        else if (pane())
            pane()->go(chosen.path, true);
        return;
    }
    case Command::QuickLook:
        QuickLook::toggle(selectedPaths());
        return;
    case Command::Rename:
        renameCurrent();
        return;
    case Command::Reveal:
        if (!selectedPaths().isEmpty())
            m_state.reveal(selectedPaths());
        return;
    case Command::CopyPath:
        copyPaths();
        return;
    case Command::DownloadName:
        if (!selectedPaths().isEmpty())
            m_state.naming().organizeURLs(selectedPaths(), true);
        return;
    case Command::Trash:
        m_state.files().trash(selectedPaths());
        return;
    default:
        return; // not in the row menu
    }
}

void FileListView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key opens the menu of the current row, under its name.
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
    const int row = byKey ? currentIndex().row() : rowAt(event->pos().y());
    if (row < 0 || (!byKey && indexAt(event->pos()).row() < 0))
        return;
    QMenu *menu = rowMenu(row);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QRect name = visualRect(m_model->index(row, FileListModel::NameColumn));
    menu->popup(byKey ? viewport()->mapToGlobal(name.center()) : event->globalPos());
}

void FileListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (DropUrls::refuseWithoutLocalFiles(event))
        return;
    QTableView::dragEnterEvent(event);
    DropUrls::acceptAsMove(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (DropUrls::refuseWithoutLocalFiles(event))
        return;
    QTableView::dragMoveEvent(event); // scrolls near the edges
    DropUrls::acceptAsMove(event);
}

// Files dropped on a folder row go into that folder; anywhere else, into the pane's.
void FileListView::dropEvent(QDropEvent *event)
{
    const QStringList paths = DropUrls::localPaths(event->mimeData());
    PaneState *p = pane();
    if (paths.isEmpty() || !p) {
        event->ignore();
        return;
    }
    activate();
    const QModelIndex index = indexAt(event->position().toPoint());
    QString folder = p->current();
    if (index.isValid() && index.row() < m_model->items().size() && m_model->items().at(index.row()).isDir)
        folder = m_model->items().at(index.row()).path;
    m_state.files().dropInto(folder, paths);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
}

void FileListView::makeRenameCellCurrent(const QModelIndex &name)
{
    selectionModel()->setCurrentIndex(name, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Many scattered rows changing at once repaint the whole viewport: adding up the region of
// every range costs far more than one repaint.
void FileListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (selected.size() + deselected.size() > 256) {
        viewport()->update();
        return;
    }
    QTableView::selectionChanged(selected, deselected);
}
