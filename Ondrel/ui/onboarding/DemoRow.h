#pragma once

#include "DemoItem.h"

#include <QWidget>

#include <utility>

class QCheckBox;
class QLabel;

namespace Kit {
class ElidingLabel;
}

// One proposal of the demo: a check box that says whether it is applied, what was
// recognised, and the old name struck through beside the new one. Both names elide in
// the middle, with the full name as tooltip when cut.
class DemoRow : public QWidget
{
    Q_OBJECT

public:
    explicit DemoRow(const DemoItem &item, QWidget *parent = nullptr);

    QUuid id() const { return m_id; }
    // Shows the item's texts and choice (the same id).
    void setItem(const DemoItem &item);

    // The widths of the old and the new name, as wide as each needs where `room` holds
    // both; else each has at least half of it, and one that needs less leaves the rest.
    static std::pair<int, int> nameWidths(int oldWidth, int newWidth, int room);

signals:
    void acceptToggled(const QUuid &id, bool accept);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QUuid m_id;
    QCheckBox *m_accept;
    Kit::ElidingLabel *m_recognized;
    Kit::ElidingLabel *m_oldName;
    Kit::ElidingLabel *m_newName;
    QWidget *m_names;
    QWidget *m_arrow;

    void shareNameWidth();
};
