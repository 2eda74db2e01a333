/*
 * Keeps the process-wide pointer to the active browser window and routes outside requests to it.
 * Reveals and opens that arrive while no window is active are stored and replayed by setActive().
 * Resettable can clear this state through startOver().
 */
#include "AppHooks.h"

#include "BrowserState.h"
#include "Defaults.h"
#include "FolderPrefetch.h"
#include "LaunchPaths.h"
#include "Localization.h"
#include "MainWindow.h"
#include "PaneState.h"
#include "Resettable.h"
#include "SystemError.h"

#include <QFileInfo>

#include <algorithm>

AppHooks &AppHooks::shared()
{
    static AppHooks hooks;
    // The lambda runs only on the first call, so the reset hook is registered once.
    static const bool registered = [] {
        Resettable::add(QStringLiteral("AppHooks"), [] { hooks.startOver(); });
        return true;
    }();
    Q_UNUSED(registered);
    return hooks;
}

void AppHooks::startOver()
{
    m_active = nullptr;
    m_pending.clear();
    m_pendingReveal.clear();
    menuBarVisibilityUpdater = nullptr;
    badgeUpdater = nullptr;
    agentPopoverAtWindow = nullptr;
}

AppHooks::AppHooks(QObject *parent) : QObject(parent) {}

void AppHooks::setActive(BrowserState *state)
{
    m_active = state;
    emit activeChanged();
    // Reveals are replayed before opens. The pending opens are then replayed into the same window,
    // and they navigate last.
    if (!m_pendingReveal.isEmpty() && m_active) {
        // The list is copied and cleared first, so that a nested call sees an empty list instead
        // of replaying it again.
        const QStringList replay = m_pendingReveal;
        m_pendingReveal.clear();
        reveal(replay);
    }
    if (!m_pending.isEmpty()) {
        const QStringList replay = m_pending;
        m_pending.clear();
        openExternal(replay);
    }
    // A folder read ahead for the start that this window did not show is let go.
    if (m_active)
        FolderPrefetch::drop();
}

void AppHooks::reveal(const QStringList &paths)
{
    if (!m_active) {
        // A later request replaces a waiting one; requests are not accumulated.
        m_pendingReveal = paths;
        return;
    }
    QStringList existing;
    for (const QString &path : paths)
        if (const QFileInfo info(path); info.exists())
            existing << info.absoluteFilePath();
    // Missing paths have been filtered out, so showInPane may receive an empty list, and the
    // window is still activated.
    m_active->showInPane(existing);
    activate();
}

void AppHooks::openExternal(const QStringList &paths)
{
    if (!m_active) {
        m_pending = paths;
        return;
    }
    for (const QString &path : paths) {
        // Each step may have closed the window (a listing never does, but be safe).
        if (!m_active)
            break;
        const QFileInfo info(path);
        // stat follows links, so a dangling link is reported here with its errno and the remaining
        // paths are still opened.
        if (const int error = launchPathError(path)) {
            m_active->setStatus(L("%@，无法打开 %@", systemReason(error), path));
            continue;
        }
        PaneState *pane = m_active->activePane();
        if (info.isDir())
            pane->go(path, true);
        else
            m_active->showInPane({info.absoluteFilePath()});
    }
    activate();
}

void AppHooks::activate()
{
    // When the state's window is gone or was never found, nothing is raised but activated is still
    // emitted.
    if (MainWindow *window = MainWindow::of(m_active)) {
        window->raise();
        window->activateWindow();
    }
    emit activated();
}

bool AppHooks::menuBarAgentVisible()
{
    const QVariant value = Defaults::shared().value(QStringLiteral("menuBarAgentVisible"));
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // Numbers count as true unless zero: 0 gives false and 2.5 gives true. Strings and other
        // types, like a missing value, give true.
        return value.toDouble() != 0;
    default:
        return true;
    }
}
