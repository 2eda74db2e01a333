#pragma once

#include "MarovelDelegate.h"
#include "ScopedLanguage.h"
#include "Waits.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using TestSupport::waitUntil;

class BrowserState;
class MainWindow;
class PaneState;
class QAbstractItemView;
class QWidget;

// Every journey process has file types and desktop entries of its own, read by GIO as the
// desktop's:
//   *.mvview  listed by "Marovel Test Viewer", its default, which opens it and does nothing
//   *.mvterm  opened by default by "Marovel Terminal Tool", which runs in a terminal
//   *.mvnone  no application opens it
//
// A journey starts the application as `marovel` does (the delegate's launch steps, a
// temporary home, no telemetry, no model), shows its window at a given size and then
// touches it only through input events: clicks and key presses on whatever widget lies
// under a point. What it asserts is what is on screen.
class Journey : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Launches with `paths` on the command line and shows the window at `size`.
    void launch(const QStringList &paths, QSize size = {1440, 900});
    // A later start of `marovel` hands `paths` to the running one.
    void forward(const QStringList &paths);

    MainWindow &window() const;
    BrowserState &state() const;
    PaneState &activePane() const;

    // The widget of `name` (object name) in the window, inside the pane column `pane`
    // when it is given.
    QWidget *find(const QString &name, int pane = -1) const;
    QAbstractItemView *list(int pane = 0) const;

    // Input, at a point in global coordinates: the event goes to the widget under it.
    void click(QPoint global, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {});
    // Two clicks as a user makes them: the second one lands on whatever lies under the
    // point once the first one has been handled.
    void doubleClick(QPoint global);
    void press(int key, Qt::KeyboardModifiers modifiers = {});
    // The menu key, as the window system reports it: a keyboard context-menu request to
    // the active window, which Qt hands to the focused widget.
    void pressMenuKey();
    void type(const QString &text);

    // Where things are on screen.
    static QRect globalRect(const QWidget *widget);
    static QPoint centre(const QWidget *widget);
    // The centre of the row showing `name` in the list of pane `pane`, scrolled into view
    // by the wheel when it is not; a null point when no row shows it.
    QPoint rowCentre(const QString &name, int pane = 0);
    // The centre of the sidebar row titled `text`; a null point when there is none.
    QPoint sidebarRow(const QString &text) const;
    // Waits until pane `pane` (the active one when not given) shows `path`.
    bool arrivedAt(const QString &path, int pane = -1) const;
    // Opens the settings window with Ctrl+, and clicks its tab titled `tab`; the tab's page,
    // or null when the window or the tab is not there.
    QWidget *openSettingsTab(const QString &tab);
    // The widget under a global point, as the window system would deliver a click.
    static QWidget *widgetAt(QPoint global);
    // The tooltip shown after the pointer rests on a global point; empty when none shows.
    static QString toolTipAt(QPoint global);
    // Waits until a shown top-level window has been placed where the pointer finds it.
    static bool placed(QWidget *window);
    // The name shown by the row under a global point of a list, or an empty text.
    static QString rowAt(QPoint global);

    // Every text a user can read in the window: visible labels, buttons, line edits,
    // item views' visible rows and the menu bar's titles.
    static QStringList visibleText(const QWidget *window);

    // Runs what the last input started to its end: background work finishes and the
    // events it queued, and the window system's answers read so far, are delivered.
    static void settle();

    QString folder(const QString &name) const; // below the test's home, created
    // Whether folder permissions hold for this process as for a user (root's override is
    // given up when the journeys start).
    static bool permissionsApply();
    QString m_home;
    ScopedLanguage uiLanguage; // Chinese from SetUp on

private:
    MarovelDelegate m_delegate;
    QPointer<MainWindow> m_window;
    bool m_launched = false;
};
