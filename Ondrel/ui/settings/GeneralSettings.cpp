/*
 * Builds the General page, one section after another in the order of the constructor's calls.
 * Sections defined in other files get their collaborators from SettingsServices. The sections
 * built here either bind check boxes to Defaults keys through boundCheck or change the Loc
 * language override directly. The content index section is followed by ClearIndexRow, which is
 * added as a loose row outside any card.
 */
#include "GeneralSettings.h"

#include "ContentIndexSection.h"
#include "Defaults.h"
#include "Localization.h"
#include "NamingTemplateSection.h"
#include "Onboarding.h"
#include "PrivacySection.h"
#include "SidebarDataSection.h"
#include "WatchSection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {
// The item data of "跟随系统", which stands for having no language override.
const QString systemTag = QStringLiteral("system");
} // namespace

GeneralSettings::GeneralSettings(const SettingsServices &services, QWidget *parent) : SettingsForm::Page(parent)
{
    setObjectName(QStringLiteral("generalSettings"));
    addLanguage();
    // Every section is parented to widget(), the page's scrolling content.
    add(new NamingTemplateSection(*services.naming, widget()));
    addStartup();
    add(new WatchSection(*services.agent, services, widget()));
    add(new ContentIndexSection(*services.contentIndex, services.chooseFolder, widget()));
    // Goes directly under the content index section and shares its ContentIndex.
    add(new ClearIndexRow(*services.contentIndex, widget()));
    addPreRead();
    add(new SidebarDataSection(*services.store, widget()));
    add(new PrivacySection(widget()));
    addExperimental();
}

void GeneralSettings::addLanguage()
{
    SettingsForm::Section *section = addSection(L("界面语言"));
    auto *picker = new QComboBox(section);
    picker->setObjectName(QStringLiteral("languagePicker"));
    picker->setMinimumWidth(220);
    picker->addItem(L("跟随系统"), systemTag);
    picker->addItem(QStringLiteral("简体中文"), QStringLiteral("zh-Hans"));
    picker->addItem(QStringLiteral("English"), QStringLiteral("en"));
    // With no override, the system item is selected. An override tag that matches no item gives
    // index -1, which leaves the picker with nothing selected.
    picker->setCurrentIndex(picker->findData(Loc::shared().override().value_or(systemTag)));
    // activated fires only when the user picks an item, not for the setCurrentIndex above, so
    // building the page never changes the language.
    connect(picker, &QComboBox::activated, this, [picker] {
        const QString tag = picker->currentData().toString();
        // The window rebuilds its pages for the new language once this call has returned.
        Loc::shared().setOverride(tag == systemTag ? std::nullopt : std::optional<QString>(tag));
    });
    section->addRow(SettingsForm::labelledRow(L("语言"), picker, section));
    section->addRow(SettingsForm::caption(L("界面立即切换，无需重新启动。"), section));
}

void GeneralSettings::addStartup()
{
    SettingsForm::Section *section = addSection(L("启动"));
    // The setting is on unless it has been stored as false.
    auto *restore = SettingsForm::boundCheck(QStringLiteral("launchRestore"), true,
                                             L("启动时回到上次的窗口和文件夹"), section);
    restore->setObjectName(QStringLiteral("launchRestoreSwitch"));
    section->addRow(restore);
    section->addRow(SettingsForm::caption(L("关掉则每次打开个人文件夹。"), section));

    auto *replay = new QPushButton(L("重新显示首启引导"), section);
    replay->setObjectName(QStringLiteral("replayOnboarding"));
    connect(replay, &QPushButton::clicked, this, &GeneralSettings::replayOnboarding);
    section->addRow(SettingsForm::labelledRow(L("首启引导"), replay, section));
    section->addRow(SettingsForm::caption(L("重新走一遍「授权 → 准备本地大脑 → 看示例」三步。"), section));
}

void GeneralSettings::replayOnboarding()
{
    // The browser window comes to the front first: the guide the change opens over it
    // then lies above it and above this window.
    const QString mainTitle = L("Marovel"); // the browser windows' title
    // Takes the first visible top-level window whose title is the localized app name; if none
    // matches, nothing is raised, but the guide flag is still reset.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isWindow() || !window->isVisible() || window->windowTitle() != mainTitle)
            continue;
        // Clears only the minimized bit, so a maximized or full-screen window keeps that state.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
        break;
    }
    Defaults::shared().setValue(QString::fromLatin1(OnboardingKeys::completed), false);
}

void GeneralSettings::addPreRead()
{
    SettingsForm::Section *section = addSection(L("预读"));
    // Off by default, as the caption below says.
    auto *preRead = SettingsForm::boundCheck(QStringLiteral("preReadEnabled"), false,
                                             L("进入文件夹时后台预读，点文件即出建议"), section);
    preRead->setObjectName(QStringLiteral("preReadSwitch"));
    section->addRow(preRead);
    section->addRow(SettingsForm::caption(L("提前在后台读内容、备好命名；更跟手，但会多用些 CPU / 电量。默认关。"), section));
}

void GeneralSettings::addExperimental()
{
    SettingsForm::Section *section = addSection(L("实验性功能"));
    // Off by default; the switch only changes the stored key.
    auto *collaboration = SettingsForm::boundCheck(QStringLiteral("showAICollaboration"), false,
                                                   L("显示 AI 协作（实验性）"), section);
    collaboration->setObjectName(QStringLiteral("collaborationSwitch"));
    section->addRow(collaboration);
    section->addRow(SettingsForm::caption(L("面向终端与 AI 工具的只读协作接口，仍在试验中。"), section));
}
