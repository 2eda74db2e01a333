#pragma once

#include "kit/CoalescedCall.h"

#include <QPointer>
#include <QWidget>

class BarButton;
class BrowserState;
class ModelStatusView;
class QCheckBox;
class QHBoxLayout;
class QMenu;
class QProgressBar;

// The second bar of the window: the model status chip, the date-prefix switch of the
// naming template, the organise commands for the active pane's folder and selection, the
// batch rename sheet's entry, the progress of a running analysis and, at the trailing
// edge, clearing the proposals, undoing the newest step and applying the accepted renames.
// It is one row at any width, as tall in every state, and no label is ever cut: when the
// row is short of room the undo button gives up its step's name, the progress bar
// shortens, and then the commands least often needed move into a "more" menu.
//
// It keeps no state of its own: every control shows and writes the window model or the
// process-wide NamingStore, and follows whichever pane is active.
class AIBar : public QWidget
{
    Q_OBJECT

public:
    explicit AIBar(BrowserState &state, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followPane();
    void scheduleApply();
    void apply();
    // Fits the commands shown into the bar's one row.
    void fit();
    // The bar's height: its tallest control in any state, whichever are shown now.
    void keepHeight();
    // The commands that move into the "more" menu, the first to go first.
    QList<QWidget *> dropOrder() const;
    void fillMoreMenu();
    QList<BarButton *> leading() const;
    QList<BarButton *> trailing() const;
    void showDatePrefix();
    void setDatePrefix(bool on);
    void organizeSelected();

    BrowserState &m_state;
    QHBoxLayout *m_rows = nullptr;
    ModelStatusView *m_status;
    QCheckBox *m_datePrefix;
    BarButton *m_organizeFolder;
    BarButton *m_organizeSelected;
    BarButton *m_batchRename;
    QProgressBar *m_progress;
    BarButton *m_clear;
    BarButton *m_undo;
    BarButton *m_apply;
    BarButton *m_more;
    QMenu *m_moreMenu;
    // The controls the state asks for, and those of them the row had no room for.
    QList<QWidget *> m_wanted;
    QList<QWidget *> m_dropped;
    // The connections to the active pane: deleting it drops them all.
    QPointer<QObject> m_paneLink;
    Kit::CoalescedCall m_pendingApply{this, [this] { apply(); }};
};
