#pragma once

#include "MainWindow.h"

#include <QApplication>
#include <QList>
#include <QPointer>

namespace TestSupport {

// Deletes every main window left open. Deleting a window deletes its popups, which are
// top-level widgets too, so the windows are gathered first and guarded while deleted.
inline void deleteMainWindows()
{
    QList<QPointer<MainWindow>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            windows << window;
    }
    for (const QPointer<MainWindow> &window : windows)
        delete window.data();
}

} // namespace TestSupport
