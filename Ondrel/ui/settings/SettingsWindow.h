#pragma once

#include "SettingsServices.h"
#include "kit/CoalescedCall.h"

#include <QWidget>

class QTabWidget;

// The settings window: one non-modal window of fixed size holding the settings pages as
// tabs ("通用", "智能助手", "AI 协作" while "showAICollaboration" is on, "系统集成", "探索", "关于").
// It is of dialog type, which window managers keep above the browser window it is opened
// over (see WindowPlacement). The AI collaboration tab comes and goes with its setting
// while the window is open. When the interface language changes, every page is built
// afresh in the new language (their passing state goes with the old ones) and the General
// page is shown. Ctrl+W and Escape close it.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize fixedSize{660, 560};
    static inline const QString collaborationKey = QStringLiteral("showAICollaboration");

    explicit SettingsWindow(SettingsServices services, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    // Shows the page whose object name is `name` ("aboutSettings"); false when there is
    // none (the collaboration page while it is hidden).
    bool showPage(const QString &name);
    // The page shown now.
    QWidget *currentPage() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void scheduleRebuild();
    void rebuild();
    void showCollaboration(bool shown);

    SettingsServices m_services;
    QTabWidget *m_tabs;
    QWidget *m_collaboration = nullptr;
    Kit::CoalescedCall m_pendingRebuild{this, [this] { rebuild(); }};
};
