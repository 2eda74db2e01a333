/*
 * Setters for a window's sheet and panel flags, each handing its own field and its own notify
 * signal to assignChanged; the constructor only passes the parent on.
 */
#include "WindowSheets.h"

#include "ChangedField.h"

WindowSheets::WindowSheets(QObject *parent) : QObject(parent) {}

// Each setter pairs one field with one signal, so a new flag needs both named here, or the wrong
// view is told of the change.
void WindowSheets::setShowGoTo(bool show) { assignChanged(this, m_showGoTo, show, &WindowSheets::showGoToChanged); }
void WindowSheets::setShowBatchRename(bool show) { assignChanged(this, m_showBatchRename, show, &WindowSheets::showBatchRenameChanged); }
void WindowSheets::setShowConnectServer(bool show) { assignChanged(this, m_showConnectServer, show, &WindowSheets::showConnectServerChanged); }
void WindowSheets::setShowContentSearch(bool show) { assignChanged(this, m_showContentSearch, show, &WindowSheets::showContentSearchChanged); }
void WindowSheets::setShowOnboarding(bool show) { assignChanged(this, m_showOnboarding, show, &WindowSheets::showOnboardingChanged); }
void WindowSheets::setShowInspector(bool show) { assignChanged(this, m_showInspector, show, &WindowSheets::showInspectorChanged); }
