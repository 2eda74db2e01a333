#pragma once

#include <QStyledItemDelegate>

// Paints the list's cells so that each value stays readable in a narrow column: a kind is
// cut at its end, a date drops its time and then its century rather than being cut (see
// dateStrWithin), and names and suggestions lose their middle, keeping the extension.
class ListCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
