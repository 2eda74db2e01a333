/*
 * Builds the background-watch section of the settings from setting-bound switches, captions and a
 * folder list, and relays their changes to WatchAgent. Each switch stores its key through
 * SettingsForm::boundCheck and then calls back: the tray switch calls services.setTrayItemVisible
 * when one is given, and the agent switch calls start() or stop(). The folder list and the add row
 * only ask the agent to remove or add a folder. The list is redrawn by showFolders(), once at
 * construction and again on each watchedFoldersChanged, so it shows the agent's own list.
 */
#include "WatchSection.h"

#include "Localization.h"
#include "WatchAgent.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The remove callback captures the agent by reference, so the agent must outlive this section.
WatchSection::WatchSection(WatchAgent &agent, const SettingsServices &services, QWidget *parent)
    : SettingsForm::Section(L("后台盯梢"), parent), m_agent(agent),
      m_folders(new SettingsForm::FolderList({QStringLiteral("watchedFolderRow"), QStringLiteral("folderName"),
                                              QStringLiteral("removeFolder")},
                                             [&agent](const QString &path) { agent.removeWatchedFolder(path); },
                                             this))
{
    // Defaults to true: with no stored value the tray item counts as shown.
    auto *trayItem = SettingsForm::boundCheck(menuBarKey, true, L("在系统托盘显示盯梢"), this,
                                              [show = services.setTrayItemVisible](bool on) {
                                                  // The services may leave the setter empty; then the
                                                  // switch only stores its setting.
                                                  if (show)
                                                      show(on);
                                              });
    trayItem->setObjectName(QStringLiteral("menuBarSwitch"));
    addRow(trayItem);
    addRow(SettingsForm::caption(L("关闭后只隐藏托盘图标，不会停止后台盯梢；需要时可在这里重新打开。"), this));
    // Added only when the services can report tray availability and report none; when no check is
    // given, this caption is left out.
    if (services.trayAvailable && !services.trayAvailable()) {
        auto *noTray = SettingsForm::caption(
            L("这个桌面没有系统托盘，不会出现托盘图标；盯梢列表在窗口菜单「显示」里的「后台盯梢」。"), this);
        noTray->setObjectName(QStringLiteral("noTrayCaption"));
        addRow(noTray);
    }

    // Defaults to false, so the agent stays off until the user turns it on.
    auto *enabled = SettingsForm::boundCheck(agentEnabledKey, false, L("启用后台盯梢，盯着 Downloads / Desktop"), this,
                                             [&agent](bool on) {
                                                 if (on)
                                                     agent.start();
                                                 else
                                                     agent.stop();
                                             });
    enabled->setObjectName(QStringLiteral("agentSwitch"));
    addRow(enabled);
    addRow(SettingsForm::caption(L("文件一落地就在本地读内容、备好命名方案。全本地 · 永不自动改名 · 永不删除。"),
                                 this));

    m_folders->setObjectName(QStringLiteral("watchedFolders"));
    addRow(m_folders);
    addRow(SettingsForm::addFolderRow(L("添加文件夹…"), QStringLiteral("addWatchedFolder"), services.chooseFolder,
                                      [&agent](const QString &path) { agent.addWatchedFolder(path); }, this));
    addRow(SettingsForm::caption(L("盯梢只看这些文件夹；源码 / 开发目录里的文件会自动跳过，不打扰你。"), this));

    connect(&m_agent, &WatchAgent::watchedFoldersChanged, this, &WatchSection::showFolders);
    // Fills the list once now; the connection above covers later changes.
    showFolders();
}

void WatchSection::showFolders()
{
    m_folders->setFolders(m_agent.watchedFolders());
}
