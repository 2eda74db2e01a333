#pragma once

#include <QWidget>

class QLabel;

// What a pane shows in place of its list when there is no list to show: a symbol, a
// headline and a line under it, centred. It takes no drops.
class PaneNotice : public QWidget
{
    Q_OBJECT

public:
    // `name` names the notice and, with "Title" added, its headline; `detailName` names the
    // line under it.
    PaneNotice(const QString &name, const QString &detailName, const QString &symbol, QWidget *parent);

protected:
    QLabel *headline() const { return m_title; }
    QLabel *detail() const { return m_detail; }

private:
    QLabel *m_title;
    QLabel *m_detail;
};
