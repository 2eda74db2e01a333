#include "WindowPlacement.h"

#include "AppHooks.h"
#include "MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

bool shownOnScreen(const QWidget *window)
{
    return window && window->isVisible() && !window->isMinimized();
}

// The browser window the user is in: the one shown last, else any shown one.
MainWindow *browserWindow()
{
    MainWindow *window = MainWindow::of(AppHooks::shared().active());
    if (shownOnScreen(window))
        return window;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *other = qobject_cast<MainWindow *>(top);
        if (shownOnScreen(other))
            return other;
    }
    return nullptr;
}

// The window a parentless `window` stays above: the modal sheet open over `browser` when
// there is one (a window kept above the browser window alone would take no input while
// the sheet is open), else the browser window.
QWidget *transientHost(const QWidget *window, QWidget *browser)
{
    QWidget *modal = QApplication::activeModalWidget();
    for (QWidget *step = modal; step && step != window;
         step = step->parentWidget() ? step->parentWidget()->window() : nullptr) {
        if (step == browser)
            return modal;
    }
    return browser;
}

} // namespace

void WindowPlacement::install()
{
    static QPointer<WindowPlacement> installed;
    if (installed || !qApp)
        return;
    installed = new WindowPlacement(qApp);
    qApp->installEventFilter(installed);
}

WindowPlacement::WindowPlacement(QObject *parent) : QObject(parent) {}

QRect WindowPlacement::centredInside(QSize frame, const QRect &anchor, const QRect &available)
{
    QRect placed(QPoint(), frame);
    placed.moveCenter(anchor.center());
    placed.moveLeft(qMax(available.left(), qMin(placed.left(), available.right() + 1 - frame.width())));
    placed.moveTop(qMax(available.top(), qMin(placed.top(), available.bottom() + 1 - frame.height())));
    return placed;
}

bool WindowPlacement::placesWindow(const QWidget *widget)
{
    if (!widget->isWindow() || qobject_cast<const MainWindow *>(widget))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // A window shown again by the window system (restored from an icon) keeps its place.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (placesWindow(widget))
            place(widget);
    }
    return false;
}

void WindowPlacement::place(QWidget *window)
{
    QWidget *browser = browserWindow();
    QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QWidget *anchor = owner ? owner : browser;
    if (!owner && browser && window->windowHandle() && browser->windowHandle()) {
        QWidget *host = transientHost(window, browser);
        window->windowHandle()->setTransientParent(host->windowHandle());
    }

    QScreen *screen = anchor ? anchor->screen() : window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // A window gets its frame from the window manager once it is first mapped; until then
    // its anchor's frame stands for it, and the position given is taken for the area
    // inside the frame.
    QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const bool frameKnown = !frame.isNull();
    if (!frameKnown && anchor && anchor->windowHandle())
        frame = anchor->windowHandle()->frameMargins();
    const QSize size = window->size().boundedTo(available.size().shrunkBy(frame)).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    const QRect over = anchor ? anchor->frameGeometry() : available;
    const QRect placed = centredInside(size.grownBy(frame), over, available);
    window->move(frameKnown ? placed.topLeft() : placed.topLeft() + QPoint(frame.left(), frame.top()));
}
