#pragma once

#include <QObject>
#include <QPointer>

#include <QSet>
#include <QString>

#include <functional>

class FileListModel;
class QAbstractItemView;
class QModelIndex;

// Keeps a view's row selection and its pane's selection in step, both ways. The pane's
// selection is shown as row ranges in one call (row by row costs seconds for big
// folders); a selection the view makes is written to the pane, and a non-empty one calls
// `touched` (the view's pane becomes the active one). Neither direction echoes back.
//
// A plain click on a row leaves exactly that row's item selected in the pane, even when
// the view's own selection does not change (the row was the only one shown selected while
// the filter hid other selected items).
//
// It also keeps the selection where the user sees it: items the pane selects by itself
// (a new, duplicated or pasted item) are scrolled into view once they are listed, and
// after a sort the current item stays in view, or with nothing selected the view shows
// its top.
class SelectionLink : public QObject
{
    Q_OBJECT

public:
    SelectionLink(QAbstractItemView *view, FileListModel *model, std::function<void()> touched);

    // Shows the pane's selection in the view (after a new listing, or a pane change).
    void toView();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fromView();
    void clicked(const QModelIndex &index);
    void followPane();
    void paneSelectionChanged();
    // Scrolls to what is waiting to be seen, once its rows are there: after a sort, the
    // selection or the top; else what the pane selected by itself.
    void reveal();
    void revealAdded();
    // The row to keep in view after a sort: the current one if selected, else the first
    // selected; -1 without a selection.
    int selectedRowToShow() const;

    QAbstractItemView *m_view;
    QObject *m_viewport = nullptr; // the view's, whose presses it watches
    FileListModel *m_model;
    std::function<void()> m_touched;
    QObject *m_paneLink = nullptr;
    bool m_updating = false;
    bool m_plainPress = false;     // the last press on a row had no modifier
    QSet<QString> m_lastSelection; // the pane's selection as last seen
    QSet<QString> m_toReveal;      // selected by the pane, not yet scrolled to
    bool m_sorted = false;         // a sort waits for its rows
};
