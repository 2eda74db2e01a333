// The settings window: its tabs, the AI collaboration tab coming and going with its
// setting, the fixed size, and the pages built afresh in a new language.
#include "Defaults.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "SettingsLauncher.h"
#include "SettingsTestSupport.h"
#include "settings/GeneralSettings.h"
#include "settings/SettingsWindow.h"

#include <QCheckBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace SettingsTest;

namespace {

// Returns the tab labels in index order, so comparing the list checks both which tabs exist and
// their order.
QStringList titles(const QTabWidget *tabs)
{
    QStringList list;
    for (int i = 0; i < tabs->count(); ++i)
        list << tabs->tabText(i);
    return list;
}

// Each test runs with the interface language set to zh-Hans through this member, which is why the
// expected titles below are in Chinese.
class Window : public testing::Test
{
protected:
    ScopedLanguage uiLanguage{QStringLiteral("zh-Hans")};
};

TEST_F(Window, ShowsItsTabsInOrderAndTheCollaborationTabFollowsItsSwitch)
{
    Services services;
    SettingsWindow window(services.services());
    window.show();
    QTabWidget *tabs = window.tabs();
    EXPECT_EQ(titles(tabs), (QStringList{"通用", "智能助手", "系统集成", "探索", "关于"}));
    EXPECT_EQ(window.windowTitle(), "设置");

    // The switch on the General page inserts the third tab while the window is open...
    auto *collaboration = child<QCheckBox>(tabs->widget(0), "collaborationSwitch");
    // The click lands near the check box's box. The test then reads "showAICollaboration" from the
    // shared defaults, so the switch writes through to them rather than only changing the window.
    click(collaboration);
    EXPECT_EQ(Defaults::shared().value("showAICollaboration"), QVariant(true));
    EXPECT_EQ(titles(tabs), (QStringList{"通用", "智能助手", "AI 协作", "系统集成", "探索", "关于"}));
    // The inserted page goes in at index 2, between 智能助手 and 系统集成, and is named
    // "collaborationSettings".
    EXPECT_EQ(tabs->widget(2)->objectName(), "collaborationSettings");

    // ...every page keeps the window's size...
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Processing events lets the layout react to the newly current page before the size is
        // compared. Every page, including the inserted one, must leave the window at 660×560.
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), QSize(660, 560)) << tabs->tabText(i).toStdString();
    }

    // ...and turning it off, here or anywhere else, removes the tab again.
    QPointer<QWidget> page = tabs->widget(2);
    // The default is changed directly, not through the switch. The window must still drop the tab,
    // destroy its page (the QPointer goes null), and uncheck the switch.
    Defaults::shared().setValue("showAICollaboration", false);
    EXPECT_EQ(titles(tabs), (QStringList{"通用", "智能助手", "系统集成", "探索", "关于"}));
    EXPECT_TRUE(page.isNull());
    EXPECT_FALSE(collaboration->isChecked());
}

// Pages are found by name, so the collaboration page coming and going moves none.
TEST_F(Window, ShowsAPageByItsNameWhateverPagesComeBeforeIt)
{
    Services services;
    SettingsWindow window(services.services());
    // The five fixed pages must be found with the setting off and on. "collaborationSettings" is
    // found only when the setting is on.
    for (const bool collaboration : {false, true}) {
        Defaults::shared().setValue("showAICollaboration", collaboration);
        for (const char *name : {"generalSettings", "aiSettings", "integrationSettings", "exploreSettings",
                                 "aboutSettings"}) {
            EXPECT_TRUE(window.showPage(QString::fromLatin1(name)));
            ASSERT_TRUE(window.currentPage());
            EXPECT_EQ(window.currentPage()->objectName(), QString::fromLatin1(name)) << collaboration;
        }
        EXPECT_EQ(window.showPage(QStringLiteral("collaborationSettings")), collaboration);
    }
    // Turns the shared setting off again so it does not carry into later tests. An unknown name
    // then makes showPage return false.
    Defaults::shared().setValue("showAICollaboration", false);
    EXPECT_FALSE(window.showPage(QStringLiteral("noSuchPage")));
}

TEST_F(Window, ANewLanguageBuildsEveryPageAfreshAndShowsTheGeneralPage)
{
    // The setting is on before the window is built, so the window starts with six tabs.
    Defaults::shared().setValue("showAICollaboration", true);
    Services services;
    SettingsWindow window(services.services());
    window.show();
    QTabWidget *tabs = window.tabs();
    // Selects a page other than General, so the later check that index 0 is current shows that the
    // rebuild moved back to General.
    tabs->setCurrentIndex(3);
    QList<QPointer<QWidget>> old;
    for (int i = 0; i < tabs->count(); ++i)
        old << tabs->widget(i);

    auto *picker = child<QComboBox>(tabs->widget(0), "languagePicker");
    // The entries are the system choice, then Chinese, then English. Under zh-Hans the current
    // entry is index 1.
    ASSERT_EQ(entries(picker), (QStringList{"跟随系统", "简体中文", "English"}));
    EXPECT_EQ(picker->currentIndex(), 1);
    // Choosing English writes both keys: the override as "en" and the languages list as ["en"].
    choose(picker, 2);
    EXPECT_EQ(Defaults::shared().value(Loc::overrideKey), QVariant("en"));
    EXPECT_EQ(Defaults::shared().value(Loc::appleLanguagesKey).toStringList(), QStringList{"en"});

    // The test polls instead of checking at once, because the old pages may be destroyed only
    // after choose has returned.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(old.cbegin(), old.cend(), [](const QPointer<QWidget> &page) { return page.isNull(); });
    }));
    EXPECT_EQ(titles(tabs), (QStringList{"General", "AI Assistant", "AI Collaboration", "Integration", "Explore", "About"}));
    // Every page is reachable at a glance: no tab behind scroll arrows.
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->tabBar()->rect().contains(tabs->tabBar()->tabRect(i))) << tabs->tabText(i).toStdString();
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->currentWidget()->objectName(), "generalSettings");
    EXPECT_EQ(window.windowTitle(), "Settings");
    EXPECT_EQ(window.size(), QSize(660, 560));

    // "Same as System" takes both keys away again.
    picker = child<QComboBox>(tabs->widget(0), "languagePicker");
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_EQ(picker->itemText(0), "Same as System");
    // Index 0 removes both keys altogether rather than storing an empty value.
    choose(picker, 0);
    EXPECT_FALSE(Defaults::shared().contains(Loc::overrideKey));
    EXPECT_FALSE(Defaults::shared().contains(Loc::appleLanguagesKey));
}

TEST_F(Window, AStoredLanguageThatIsNotSupportedShowsTheSystemChoice)
{
    // "fr" matches no picker entry, so the picker falls back to index 0, the system choice.
    Defaults::shared().setValue(Loc::overrideKey, "fr");
    Services services;
    SettingsWindow window(services.services());
    EXPECT_EQ(child<QComboBox>(window.tabs()->widget(0), "languagePicker")->currentIndex(), 0);
}

TEST_F(Window, TheApplicationOpensOneWindowAndBringsItBack)
{
    SettingsLauncher::open();
    QPointer<SettingsWindow> first = SettingsLauncher::window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // A second open, while the first window still exists, returns that same window instead of
    // building another.
    SettingsLauncher::open();
    EXPECT_EQ(SettingsLauncher::window(), first.data());

    first->close(); // closing ends it; the next open builds it afresh
    // Destruction after close may come later, so the test waits for the pointer to go null.
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    SettingsLauncher::open();
    ASSERT_TRUE(SettingsLauncher::window());
    EXPECT_TRUE(SettingsLauncher::window()->isVisible());
    // The rebuilt window is deleted here so it does not outlive the test.
    delete SettingsLauncher::window();
}

} // namespace
