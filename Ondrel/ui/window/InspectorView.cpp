/*
 * Shows one of three pages in a stack for the active pane's selection: a hint when nothing is
 * selected, the GetInfo page for exactly one item, and a count with a total size for several.
 * bindPane moves the selection and item connections to whichever pane is active. apply picks and
 * fills the page each time one of those signals, a pane change or a language change fires.
 */
#include "InspectorView.h"

#include "BrowserState.h"
#include "DisplayHelpers.h"
#include "GetInfo.h"
#include "Localization.h"
#include "PaneState.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A centred column: a large symbol above the given labels.
QWidget *page(const QString &symbol, int size, Kit::Level level, int spacing,
              const QList<QLabel *> &labels)
{
    // The box is returned without a parent and is owned once the caller adds it to the stack; the
    // given labels are reparented into it.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setSpacing(spacing);
    column->addStretch(1);
    auto *image = new Kit::SymbolView(symbol, size, box);
    Kit::setTextLevel(image, level);
    column->addWidget(image, 0, Qt::AlignHCenter);
    for (QLabel *label : labels) {
        label->setParent(box);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return box;
}

} // namespace

InspectorView::InspectorView(BrowserState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_pages(new QStackedWidget(this)),
      m_emptyText(Kit::plainLabel({})),
      m_count(Kit::plainLabel({})),
      m_total(Kit::plainLabel({}))
{
    setObjectName(QStringLiteral("inspector"));
    m_emptyText->setObjectName(QStringLiteral("inspectorHint"));
    m_count->setObjectName(QStringLiteral("inspectorCount"));
    m_total->setObjectName(QStringLiteral("inspectorTotal"));
    Kit::setTextLevel(m_emptyText, Kit::Level::secondary);
    Kit::setTextRole(m_count, Kit::TextRole::headline);
    Kit::setTextLevel(m_total, Kit::Level::secondary);

    m_empty = page(QStringLiteral("info.circle"), 30, Kit::Level::tertiary, 10, {m_emptyText});
    m_empty->setObjectName(QStringLiteral("inspectorEmpty"));
    m_multi = page(QStringLiteral("square.stack.3d.up"), 34, Kit::Level::secondary, 12, {m_count, m_total});
    m_multi->setObjectName(QStringLiteral("inspectorMulti"));
    // Has no parent until addWidget puts it in the stack.
    m_info = new GetInfo(state);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_multi);
    m_pages->addWidget(m_info);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(&m_state, &BrowserState::activePaneChanged, this, &InspectorView::bindPane);
    connect(&m_state, &BrowserState::panesChanged, this, &InspectorView::bindPane);
    Kit::retranslate(this, [this] { apply(); });
    // Bound once here, so the first page is chosen without waiting for a signal.
    bindPane();
}

void InspectorView::bindPane()
{
    // Old connections are dropped first, so a pane that is no longer active stops driving the page
    // and a rebind does not connect twice.
    for (const auto &connection : std::as_const(m_paneConnections))
        disconnect(connection);
    m_paneConnections.clear();
    // With no active pane no connections are made, and apply shows the empty page.
    if (PaneState *pane = m_state.activePaneIfAny()) {
        m_paneConnections << connect(pane, &PaneState::selectionChanged, this, &InspectorView::apply)
                          << connect(pane, &PaneState::itemsChanged, this, &InspectorView::apply);
    }
    apply();
}

void InspectorView::apply()
{
    m_emptyText->setText(L("选中项目查看信息"));
    PaneState *pane = m_state.activePaneIfAny();
    const qsizetype selected = pane ? pane->selection().size() : 0;
    // Clearing the item for any count but one lets a later single selection, even of the same
    // path, get past setItem's same-path check and be read again.
    if (selected != 1)
        m_info->setItem({}, false); // coming back reads the item afresh
    if (selected == 0) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    if (selected == 1) {
        // The path comes from the selection set. isDir comes only from the listed item, and is
        // false when the selected path has no listed item.
        const QString path = *pane->selection().cbegin();
        const QList<FileItem> listed = pane->selectedItems();
        m_info->setItem(path, !listed.isEmpty() && listed.first().isDir);
        m_pages->setCurrentWidget(m_info);
        return;
    }
    // Counted from the listed items: a selected file removed meanwhile is not counted.
    const QList<FileItem> items = pane->selectedItems();
    const qint64 total = shownTotalSize(items);
    m_count->setText(L("%lld 个项目", Count(items.size())));
    m_total->setText(L("共 %@", sizeStr(total)));
    m_total->setVisible(total > 0); // folders alone have no size to sum, as their column shows
    m_pages->setCurrentWidget(m_multi);
}
