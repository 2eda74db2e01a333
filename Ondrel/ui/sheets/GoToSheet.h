#pragma once

#include <QDialog>

class BrowserState;
class QLabel;
class QLineEdit;
class SheetPresenter;

// The small sheet in which the user types a folder path to show in the active pane. It
// only collects the text: BrowserState::goToPath() expands "~" and checks the folder.
// "前往" and Return hand over the text exactly as typed and close the sheet once the pane
// goes there; a path that names no folder keeps the sheet open with the text and the
// reason under it. "取消" only closes it.
class GoToSheet : public QDialog
{
    Q_OBJECT

public:
    explicit GoToSheet(BrowserState &state, QWidget *parent = nullptr);

    // Registers the sheet for the window's `showGoTo` flag.
    static void add(SheetPresenter &sheets, BrowserState &state);

private:
    void go();

    BrowserState &m_state;
    QLineEdit *m_path;
    QLabel *m_reason;
    bool m_gone = false;
};
