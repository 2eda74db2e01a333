/*
 * Keeps the bar values for one pane in step with it. follow() connects to that pane's items,
 * selection and filter-text signals, and each connection calls update() with the bits of the
 * values its source can change. update() reads those values from the pane again and, through
 * assignChanged, compares each with m_last so only real changes signal. Switching panes signals
 * nothing by itself, so the caller follows with refresh() to compare every value read from the new
 * pane.
 */
#include "ActivePaneSummary.h"

#include "ChangedField.h"
#include "DisplayHelpers.h"
#include "NameCollator.h"
#include "PaneState.h"

#include <QSet>

#include <algorithm>

ActivePaneSummary::ActivePaneSummary(QObject *parent) : QObject(parent) {}

void ActivePaneSummary::follow(PaneState *pane)
{
    // Following the same pane again keeps its connections, so no signal is connected twice.
    if (pane == m_pane)
        return;
    // The old pane's connections go first; otherwise its changes would keep refreshing values that
    // are now read from another pane.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pane = pane;
    // With no pane every getter returns empty or zero, and m_last keeps the old values until
    // refresh() compares them.
    if (!pane)
        return;
    // Each source refreshes only the values read from it: a selection change in a large
    // folder does not count suggestions and tags again.
    m_connections << connect(pane, &PaneState::itemsChanged, this, [this] { update(ItemsPart | SelectionPart); })
                  << connect(pane, &PaneState::selectionChanged, this, [this] { update(SelectionPart); })
                  << connect(pane, &PaneState::filterTextChanged, this, [this] { update(FilterPart); });
}

QString ActivePaneSummary::filterText() const
{
    return m_pane ? m_pane->filterText() : QString();
}

QString ActivePaneSummary::previewURL() const
{
    // Zero or several selected paths give no preview.
    if (!m_pane || m_pane->selection().size() != 1)
        return {};
    return *m_pane->selection().begin();
}

int ActivePaneSummary::acceptCount() const
{
    if (!m_pane)
        return 0;
    // Counts suggestions that are also ticked: three suggestions with two ticked give 2.
    return int(std::count_if(m_pane->items().begin(), m_pane->items().end(),
                             [](const FileItem &item) { return item.suggestion && item.accept; }));
}

int ActivePaneSummary::suggestedCount() const
{
    if (!m_pane)
        return 0;
    return int(std::count_if(m_pane->items().begin(), m_pane->items().end(),
                             [](const FileItem &item) { return item.suggestion.has_value(); }));
}

QStringList ActivePaneSummary::tagsInUse() const
{
    if (!m_pane)
        return {};
    // The set merges a tag used by several items into one entry.
    QSet<QString> distinct;
    for (const FileItem &item : m_pane->items()) {
        for (const QString &tag : item.tags)
            distinct.insert(tag);
    }
    QStringList tags(distinct.begin(), distinct.end());
    const NameCollator collator;
    std::sort(tags.begin(), tags.end(), [&](const QString &a, const QString &b) {
        // Colour rank comes first, then the collator. Plain code-point order settles names the
        // collator calls equal, so the list comes out the same on every call and m_last sees no
        // false change.
        if (const int order = tagOrder(a) - tagOrder(b))
            return order < 0;
        if (const int order = collator.compare(a, b))
            return order < 0;
        return a < b;
    });
    return tags;
}

QString ActivePaneSummary::selectedSizeText() const
{
    if (!m_pane)
        return {};
    const qint64 total = shownTotalSize(m_pane->selectedItems());
    // A total of zero or below gives empty text, not a formatted zero size.
    return total <= 0 ? QString() : sizeStr(total);
}

void ActivePaneSummary::update(int parts)
{
    if (parts & FilterPart)
        assignChanged(this, m_last.filterText, filterText(), &ActivePaneSummary::filterTextChanged);
    if (parts & SelectionPart) {
        assignChanged(this, m_last.previewURL, previewURL(), &ActivePaneSummary::previewURLChanged);
        assignChanged(this, m_last.selectedSizeText, selectedSizeText(), &ActivePaneSummary::selectedSizeTextChanged);
    }
    // itemsChanged also passes SelectionPart, because the selection's size is read from the items.
    if (parts & ItemsPart) {
        assignChanged(this, m_last.acceptCount, acceptCount(), &ActivePaneSummary::acceptCountChanged);
        assignChanged(this, m_last.suggestedCount, suggestedCount(), &ActivePaneSummary::suggestedCountChanged);
        assignChanged(this, m_last.tagsInUse, tagsInUse(), &ActivePaneSummary::tagsInUseChanged);
    }
}
