#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Places every window the application opens, other than the browser windows themselves,
// when it is shown: centred on the window it belongs to (its parent's window, else the
// active browser window), on that window's screen, shrunk to the screen's available
// area when larger (never below its minimum size) and moved wholly inside it.
//
// A window without a parent is made transient for the active browser window (for the
// sheet open over it, when one is), so that the window manager keeps it above that window.
// Window managers only keep dialog-type windows above their parents: such windows are
// made with Qt::Dialog.
//
// It watches the whole application, so a window added later is placed without asking.
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    // Starts watching the application; later calls change nothing.
    static void install();

    // The frame of size `frame` centred on `anchor`, then moved inside `available`
    // (aligned to its top left side where it is larger).
    static QRect centredInside(QSize frame, const QRect &anchor, const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowPlacement(QObject *parent);

    // Whether `widget` is a window placed here: dialogs and plain windows, not the browser
    // windows, menus, tooltips or popovers.
    static bool placesWindow(const QWidget *widget);
    void place(QWidget *window);
};
