#pragma once

#include <QPointer>
#include <QWidget>

class BrowserState;
#include "PaneState.h"
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QAbstractButton;

// The bar above a pane's list: back, forward, up, refresh and the crumbs of the folder
// shown. Back, forward, up and a crumb make the pane the window's active pane first;
// refresh re-lists it without. The crumb row scrolls without bars and keeps its last
// crumb in view; when the outer crumbs do not fit, the first one shown is whole and a sign
// before the row says that more are hidden at its left.
class PaneNav : public QWidget
{
    Q_OBJECT

public:
    PaneNav(BrowserState &state, PaneState *pane, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activate();
    void updateButtons();
    void rebuildCrumbs();
    void scrollToEnd();
    QList<QAbstractButton *> crumbButtons() const;

    BrowserState &m_state;
    QPointer<PaneState> m_pane;
    QToolButton *m_back;
    QToolButton *m_forward;
    QToolButton *m_up;
    QToolButton *m_refresh;
    QLabel *m_hiddenSign;
    QScrollArea *m_crumbArea;
    QWidget *m_crumbRow;
    QHBoxLayout *m_crumbLayout;
};
