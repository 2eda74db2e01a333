/*
 * Lays items out in rows from the left, wrapping at the available width, as a height-for-width
 * layout. arrange() does both jobs: heightForWidth() calls it to measure only, and setGeometry()
 * calls it to place each item. addItem() and takeAt() invalidate the layout so its parent measures
 * again. The layout owns its items and deletes the rest on destruction. sizeHint() reports one
 * unwrapped row, and minimumSize() reports the widest single item.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace Kit {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_horizontal(horizontalSpacing), m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt(0) returns nullptr once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items << item;
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value gives nullptr for an index out of range, which tells a caller walking the items
    // that the list has ended.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No direction: the layout takes no more space than its items ask for.
    return {};
}

int FlowLayout::heightForWidth(int width) const
{
    // Only the width matters here, because the returned height is the result; place=false leaves
    // every item where it is.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: everything else wraps.
    QSize size;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row, as wide as its items; the height follows the width given.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // Spacing only goes between items: widths 40 and 60 with spacing 6 give 106.
        width += (width > 0 ? m_horizontal : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    // The base call stores the rectangle so geometry() reports it; arrange() then moves the items
    // into it.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed
    {
        QLayoutItem *item;
        QSize size;
        int x;
    };
    QList<Placed> row;
    int top = area.top();
    int x = area.left();
    int rowHeight = 0;
    // Flushes the pending row at `top`, each item centred in the row's height: a 20-pixel item in
    // a 24-pixel row sits 2 pixels down. It moves `top` only for a non-empty row, so the final
    // call after the loop adds no spacing when there is nothing to place.
    const auto finishRow = [&] {
        if (place) {
            for (const Placed &p : std::as_const(row))
                p.item->setGeometry(QRect(QPoint(p.x, top + (rowHeight - p.size.height()) / 2), p.size));
        }
        if (!row.isEmpty())
            top += rowHeight + m_vertical;
        row.clear();
        x = area.left();
        rowHeight = 0;
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is cut to the area's width, so it takes a row alone instead
        // of widening the parent; a height-for-width item is measured again at that width.
        QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        if (item->hasHeightForWidth())
            size.setHeight(item->heightForWidth(size.width()));
        // The first item of a row is never wrapped, so every row holds at least one item. In an
        // area 100 wide starting at 0, an item 40 wide at x=60 ends at 100 and still fits.
        if (!row.isEmpty() && x + size.width() > area.right() + 1)
            finishRow();
        row << Placed{item, size, x};
        x += size.width() + m_horizontal;
        rowHeight = std::max(rowHeight, size.height());
    }
    finishRow();
    // `top` carries one vertical gap past the last row: two rows of 20 with spacing 4 leave top at
    // 48, so 44 is used. With no rows, 0.
    const int used = top == area.top() ? 0 : top - m_vertical - area.top();
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}

} // namespace Kit
