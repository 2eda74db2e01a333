#include "ListCellDelegate.h"

#include "DisplayHelpers.h"
#include "FileListModel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>

void ListCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == FileListModel::KindColumn || index.column() == FileListModel::DateColumn)
        option->textElideMode = Qt::ElideRight;
}

void ListCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (index.column() == FileListModel::DateColumn) {
        // A date the viewport cuts while scrolling sideways is drawn within the part in
        // view: shortened whole or marked cut, never a fragment such as "2026-12-1".
        if (const auto *view = qobject_cast<const QAbstractScrollArea *>(widget))
            cell.rect = cell.rect.intersected(view->viewport()->rect());
        // The style draws the text this far inside the text's rectangle on either side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).width() - 2 * margin;
        cell.text = dateStrWithin(index.data(FileListModel::CreatedRole).toDateTime(), QFontMetricsF(cell.font), width);
    }
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}
