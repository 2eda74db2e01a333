#pragma once

#include <QObject>

// Which of a window's sheets (go to, batch rename, connect to server, content search,
// onboarding) and side panels (inspector) are shown. Each flag signals a real change only.
class WindowSheets : public QObject
{
    Q_OBJECT

public:
    explicit WindowSheets(QObject *parent = nullptr);

    bool showGoTo() const { return m_showGoTo; }
    void setShowGoTo(bool show);
    bool showBatchRename() const { return m_showBatchRename; }
    void setShowBatchRename(bool show);
    bool showConnectServer() const { return m_showConnectServer; }
    void setShowConnectServer(bool show);
    bool showContentSearch() const { return m_showContentSearch; }
    void setShowContentSearch(bool show);
    bool showOnboarding() const { return m_showOnboarding; }
    void setShowOnboarding(bool show);
    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool show);

signals:
    void showGoToChanged();
    void showBatchRenameChanged();
    void showConnectServerChanged();
    void showContentSearchChanged();
    void showOnboardingChanged();
    void showInspectorChanged();

private:
    bool m_showGoTo = false;
    bool m_showBatchRename = false;
    bool m_showConnectServer = false;
    bool m_showContentSearch = false;
    bool m_showOnboarding = false;
    bool m_showInspector = false;
};
