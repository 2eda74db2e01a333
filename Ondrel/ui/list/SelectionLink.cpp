#include "SelectionLink.h"

#include "FileListModel.h"
#include "PaneState.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include <utility>

SelectionLink::SelectionLink(QAbstractItemView *view, FileListModel *model, std::function<void()> touched)
    : QObject(view), m_view(view), m_model(model), m_touched(std::move(touched))
{
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SelectionLink::fromView);
    connect(view, &QAbstractItemView::clicked, this, &SelectionLink::clicked);
    m_viewport = view->viewport();
    m_viewport->installEventFilter(this);
    connect(model, &QAbstractItemModel::modelReset, this, &SelectionLink::followPane);
    // After the view has restored its scroll position for the new rows.
    connect(model, &FileListModel::updated, this, &SelectionLink::reveal);
    followPane();
}

// After a reset the model may follow another pane: listen to that one.
void SelectionLink::followPane()
{
    delete m_paneLink;
    m_paneLink = new QObject(this);
    if (PaneState *pane = m_model->pane()) {
        if (pane->selection() != m_lastSelection) {
            m_lastSelection = pane->selection();
            m_toReveal.clear();
        }
        connect(pane, &PaneState::selectionChanged, m_paneLink, [this] { paneSelectionChanged(); });
        connect(pane, &PaneState::sorted, m_paneLink, [this] { m_sorted = true; });
    }
    toView();
}

void SelectionLink::paneSelectionChanged()
{
    const QSet<QString> &selection = m_model->pane()->selection();
    if (!m_updating) {
        // Only what the pane added itself waits to be seen; what it dropped does not move
        // the view.
        m_toReveal = selection - m_lastSelection;
    }
    m_lastSelection = selection;
    toView();
    revealAdded();
}

void SelectionLink::reveal()
{
    if (!std::exchange(m_sorted, false)) {
        revealAdded();
        return;
    }
    m_toReveal.clear();
    const int row = selectedRowToShow();
    if (row >= 0)
        m_view->scrollTo(m_model->index(row, 0));
    else
        m_view->scrollToTop();
}

void SelectionLink::revealAdded()
{
    if (m_toReveal.isEmpty())
        return;
    int first = -1;
    for (const QString &path : std::as_const(m_toReveal)) {
        const int row = m_model->rowOf(path);
        if (row >= 0 && (first < 0 || row < first))
            first = row;
    }
    if (first < 0)
        return; // not listed yet
    m_toReveal.clear();
    m_view->scrollTo(m_model->index(first, 0));
}

int SelectionLink::selectedRowToShow() const
{
    const QItemSelectionModel *selection = m_view->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row()))
        return current.row();
    int first = -1;
    for (const QItemSelectionRange &range : selection->selection())
        first = first < 0 ? range.top() : std::min(first, range.top());
    return first;
}

void SelectionLink::toView()
{
    const PaneState *pane = m_model->pane();
    if (!pane || m_updating)
        return;
    const QSet<QString> &selected = pane->selection();
    const QList<FileItem> &items = m_model->items();
    const int last = m_model->columnCount() - 1;
    QItemSelection rows;
    if (!selected.isEmpty()) {
        int first = -1;
        for (int row = 0; row <= items.size(); ++row) {
            const bool in = row < items.size() && selected.contains(items.at(row).path);
            if (in && first < 0)
                first = row;
            if (!in && first >= 0) {
                rows.select(m_model->index(first, 0), m_model->index(row - 1, last));
                first = -1;
            }
        }
    }
    QItemSelectionModel *selection = m_view->selectionModel();
    if (rows == selection->selection())
        return;
    m_updating = true;
    // Clearing first keeps Qt from comparing every old range with every new one, which
    // takes minutes for tens of thousands of scattered rows.
    if (selection->hasSelection())
        selection->clearSelection();
    selection->select(rows, QItemSelectionModel::Select);
    // The arrow keys go on from what the pane selected, not from the top or a row the
    // selection has left; where the view scrolls stays the reveal's choice.
    const QModelIndex current = selection->currentIndex();
    if (!rows.isEmpty() && !(current.isValid() && selection->isRowSelected(current.row()))) {
        const bool scrolls = m_view->hasAutoScroll();
        m_view->setAutoScroll(false);
        selection->setCurrentIndex(m_model->index(rows.first().top(), FileListModel::NameColumn),
                                   QItemSelectionModel::NoUpdate);
        m_view->setAutoScroll(scrolls);
    }
    m_updating = false;
}

void SelectionLink::fromView()
{
    PaneState *pane = m_model->pane();
    if (!pane || m_updating)
        return;
    QSet<QString> selection;
    const QList<FileItem> &items = m_model->items();
    for (const QItemSelectionRange &range : m_view->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom() && row < items.size(); ++row)
            selection.insert(items.at(row).path);
    }
    m_updating = true;
    m_toReveal.clear(); // the user's own choice is where the user looks
    pane->setSelection(selection);
    m_updating = false;
    if (!selection.isEmpty() && m_touched)
        m_touched();
}

bool SelectionLink::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the viewport kept at the start: while the view is being destroyed its
    // viewport still sends events, and the view can no longer be asked for it.
    if (watched == m_viewport && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        m_plainPress = press->button() == Qt::LeftButton
                       && (press->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == 0;
    }
    return QObject::eventFilter(watched, event);
}

// The view reports no change when the clicked row was already its only selected one, yet
// the pane may hold more: items the filter hides. A plain click selects the row alone.
void SelectionLink::clicked(const QModelIndex &index)
{
    PaneState *pane = m_model->pane();
    if (!pane || !m_plainPress || !index.isValid() || index.row() >= m_model->items().size())
        return;
    const QSet<QString> only{m_model->items().at(index.row()).path};
    if (pane->selection() == only)
        return;
    m_updating = true;
    m_toReveal.clear();
    pane->setSelection(only);
    m_updating = false;
    toView();
    if (m_touched)
        m_touched();
}
