#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "Defaults.h"
#include "Localization.h"
#include "PaneState.h"
#include "ScopedLanguage.h"
#include "Volumes.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace BrowserTest;

namespace {

class Servers : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        Defaults::shared().remove("recentServers");
    }

    static QStringList recent() { return Defaults::shared().stringList("recentServers"); }
};

TEST_F(Servers, AddressesAreNormalizedAndRemembered)
{
    const struct
    {
        QString typed;
        QString normalized; // empty: refused
    } cases[] = {
        {" nas.local ", "smb://nas.local"},
        {"afp://mac.local/Share", "afp://mac.local/Share"},
        {"https://dav.example.org/files", "https://dav.example.org/files"},
        {"smb://anna:secret@nas/share", "smb://anna@nas/share"},
        {"smb:///share", ""},
        {"smb://exa mple/", ""},
    };
    for (const auto &c : cases) {
        const auto normalized = Places::normalizeServerAddress(c.typed);
        EXPECT_EQ(normalized.value_or(QString()), c.normalized) << c.typed.toStdString();
    }

    ScopedVolumeMonitor monitor;
    QStringList passwords;
    monitor.mountHandler = [&](const QString &, const QString &user, const QString &password) {
        passwords << user + "/" + password;
        return VolumeMonitor::MountResult{};
    };
    BrowserState browser;
    browser.places().connectToServer("   ");
    EXPECT_TRUE(browser.status().isEmpty());
    browser.places().connectToServer("smb:///x");
    EXPECT_TRUE(browser.status().startsWith("地址格式不对（例：")) << browser.status().toStdString();
    EXPECT_TRUE(recent().isEmpty());

    browser.places().connectToServer("smb://anna:secret@nas/share");
    EXPECT_EQ(browser.status(), "正在连接 nas…");
    settle();
    EXPECT_EQ(browser.status(), "连接失败");
    EXPECT_EQ(passwords, QStringList{"anna/secret"}); // the password goes to the mount only
    EXPECT_EQ(recent(), QStringList{"smb://anna@nas/share"}); // failed addresses are kept

    for (int i = 1; i <= 9; ++i)
        browser.places().connectToServer(QString("host%1").arg(i));
    browser.places().connectToServer("host5");
    settle();
    EXPECT_EQ(recent(), (QStringList{"smb://host5", "smb://host9", "smb://host8", "smb://host7",
                                     "smb://host6", "smb://host4", "smb://host3", "smb://host2"}));
}

TEST_F(Servers, AMountIsEnteredWithHistory)
{
    const QString share = makeTree("servers/mnt/share", {"a.txt"});
    const QString start = makeTree("servers/start", {});
    ScopedVolumeMonitor monitor;
    QString asked;
    monitor.mountHandler = [&](const QString &address, const QString &, const QString &) {
        asked = address;
        return VolumeMonitor::MountResult{share};
    };
    BrowserState browser;
    browser.activePane()->go(start, false);
    browser.places().connectToServer("https://dav.example.org/files");
    settle();
    EXPECT_EQ(asked, "davs://dav.example.org/files");
    EXPECT_EQ(browser.activePane()->current(), share);
    EXPECT_EQ(browser.activePane()->back(), QStringList{start});
    EXPECT_EQ(browser.status(), "已连接 share");
}

TEST_F(Servers, WithoutTheMountServiceTheStatusSaysSo)
{
    ScopedVolumeMonitor monitor; // no fake: the real GIO call
    BrowserState browser;
    browser.places().connectToServer("smb://marovel-test.invalid/share");
    ASSERT_TRUE(waitUntil([&] { return !browser.status().startsWith("正在连接"); }, 30000));
    EXPECT_TRUE(browser.status() == "无法连接：系统缺少网络挂载服务（GVfs）" || browser.status() == "连接失败")
        << browser.status().toStdString();
}

TEST_F(Servers, EjectMovesOnlyPanesOnTheVolume)
{
    const QString data = makeTree("servers/media/Data", {"inner/"});
    const QString dataSet = makeTree("servers/media/DataSet", {});
    ScopedVolumeMonitor monitor({Volume{"Data", data, true, true}});
    QStringList ejected;
    bool succeed = false;
    monitor.ejectHandler = [&](const QString &path) {
        ejected << path;
        return succeed;
    };
    BrowserState browser;
    browser.bootstrap();
    browser.setLayout(PaneLayout::TriPin);
    settle();
    browser.panes().at(0)->go(data, false);
    browser.panes().at(1)->go(data + "/inner", false);
    browser.panes().at(2)->go(dataSet, false);
    settle();

    browser.places().ejectVolume(data);
    EXPECT_EQ(browser.status(), "正在推出 Data…");
    EXPECT_EQ(browser.panes().at(0)->current(), QDir::homePath());
    EXPECT_EQ(browser.panes().at(1)->current(), QDir::homePath());
    EXPECT_EQ(browser.panes().at(2)->current(), dataSet);
    settle();
    EXPECT_EQ(ejected, QStringList{data});
    EXPECT_EQ(browser.status(), "无法推出 Data（可能仍有文件被占用）");

    succeed = true;
    browser.places().ejectVolume(data);
    settle();
    EXPECT_EQ(browser.status(), "已推出 Data");
}

TEST_F(Servers, FavoritesHoldEachPlaceOnce)
{
    BrowserState browser;
    browser.places().setFavorites({"/a"});
    browser.places().addFavorite("/b");
    browser.places().addFavorite("/b");
    EXPECT_EQ(browser.places().favorites(), (QStringList{"/a", "/b"}));
    browser.places().removeFavorite("/c");
    browser.places().removeFavorite("/a");
    EXPECT_EQ(browser.places().favorites(), QStringList{"/b"});
}

} // namespace
