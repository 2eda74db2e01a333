// The settings page "系统集成" and the install banner, on the real files of the test's
// own XDG folders.
#include "Defaults.h"
#include "Integration.h"
#include "IntegrationTestSupport.h"
#include "MimeAppsList.h"
#include "settings/IntegrationSettings.h"
#include "window/InstallBanner.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace IntegrationTest;

namespace {

template <typename T>
T *child(QWidget &widget, const char *name)
{
    // A missing child is reported with its name, and the test carries on with null.
    T *found = widget.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

bool wanted()
{
    // The stored wish to be the folder handler; false when it was never set.
    return Defaults::shared().boolValue(QLatin1String(Integration::wantedKey), false);
}

QString handlerLine()
{
    // The user's folder handler line in mimeapps.list, or an empty string when there is none.
    return MimeAppsList::readValue(mimeApps(), QStringLiteral("Default Applications"), QStringLiteral("inode/directory"))
        .value_or(QString());
}

TEST(IntegrationPage, NotInstalledShowsTheInstallStepsAndDisablesTheToggles)
{
    // The test's XDG folders start empty, so nothing is installed.
    IntegrationSettings page;
    page.show();
    EXPECT_TRUE(child<QWidget>(page, "integrationInstallSection")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(page, "integrationFileViewer")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(page, "integrationLogin")->isEnabled());
    // Giving the role back stays possible even without an installed entry.
    EXPECT_TRUE(child<QPushButton>(page, "integrationGiveBack")->isEnabled());

    // The data folder's place is a file: the red hint, and nothing else changes.
    QDir(dataHome()).removeRecursively();
    // A file takes the data folder's place, so the entry cannot be written there.
    TestSupport::writeFile(dataHome(), "a file");
    child<QPushButton>(page, "integrationInstallButton")->click();
    EXPECT_TRUE(child<QLabel>(page, "integrationInstallFailed")->isVisible());
    EXPECT_TRUE(child<QWidget>(page, "integrationInstallSection")->isVisible());

    // With the file gone, the same button installs, the steps hide, and both toggles turn on.
    QFile::remove(dataHome());
    child<QPushButton>(page, "integrationInstallButton")->click();
    EXPECT_TRUE(Integration::isInstalled());
    EXPECT_FALSE(child<QWidget>(page, "integrationInstallSection")->isVisible());
    EXPECT_TRUE(child<QCheckBox>(page, "integrationFileViewer")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(page, "integrationLogin")->isEnabled());
}

TEST(IntegrationPage, TogglesChangeTheFilesAndGiveBackRestores)
{
    writeOtherHandler(QStringLiteral("other-fm.desktop"));
    // Another program is the user's folder handler before the page is shown.
    TestSupport::writeFile(mimeApps(), "[Default Applications]\ninode/directory=other-fm.desktop\n");
    ASSERT_TRUE(Integration::installDesktopEntry());
    ASSERT_TRUE(gioKnowsMarovel());
    // Waits until GIO reports that this program is not the default, so the page starts from a
    // settled state.
    ASSERT_TRUE(waitUntil([] { return !Integration::isDefaultFileViewer(); }));

    IntegrationSettings page;
    page.show();
    auto *viewer = child<QCheckBox>(page, "integrationFileViewer");
    auto *login = child<QCheckBox>(page, "integrationLogin");
    EXPECT_FALSE(viewer->isChecked());
    EXPECT_FALSE(wanted()); // showing wrote nothing

    // One click both stores the wish and writes the handler line.
    viewer->click();
    EXPECT_TRUE(wanted());
    EXPECT_EQ(handlerLine(), QStringLiteral("marovel.desktop"));

    login->click();
    EXPECT_TRUE(QFileInfo::exists(configHome() + QStringLiteral("/autostart/marovel.desktop")));
    EXPECT_TRUE(login->isChecked());
    login->click();
    EXPECT_FALSE(QFileInfo::exists(configHome() + QStringLiteral("/autostart/marovel.desktop")));
    EXPECT_FALSE(login->isChecked());

    // Giving back restores the handler noted when the role was taken.
    child<QPushButton>(page, "integrationGiveBack")->click();
    EXPECT_FALSE(wanted());
    EXPECT_FALSE(viewer->isChecked());
    EXPECT_EQ(handlerLine(), QStringLiteral("other-fm.desktop"));
}

TEST(IntegrationPage, ShowingWhileWantedTakesTheRoleBack)
{
    writeOtherHandler(QStringLiteral("other-fm.desktop"));
    TestSupport::writeFile(mimeApps(), "[Default Applications]\ninode/directory=other-fm.desktop\n");
    ASSERT_TRUE(Integration::installDesktopEntry());
    // The wish is stored while another program holds the role.
    Defaults::shared().setValue(QLatin1String(Integration::wantedKey), true);
    ASSERT_TRUE(gioKnowsMarovel());
    ASSERT_TRUE(waitUntil([] { return !Integration::isDefaultFileViewer(); }));

    IntegrationSettings page;
    // Before it is shown, the page has not checked anything yet.
    EXPECT_FALSE(child<QCheckBox>(page, "integrationFileViewer")->isChecked());
    page.show();
    EXPECT_TRUE(child<QCheckBox>(page, "integrationFileViewer")->isChecked());
    EXPECT_TRUE(waitUntil([] { return handlerLine() == QStringLiteral("marovel.desktop"); }));
}

TEST(IntegrationPage, ALoginThatFailsEndsOff)
{
    ASSERT_TRUE(Integration::installDesktopEntry());
    // A file where the autostart folder belongs makes turning login on fail.
    TestSupport::writeFile(configHome() + QStringLiteral("/autostart"), "a file");
    IntegrationSettings page;
    page.show();
    auto *login = child<QCheckBox>(page, "integrationLogin");
    login->click();
    // The box reflects the failed write rather than the click.
    EXPECT_FALSE(login->isChecked());
}

TEST(InstallBanner, ShownUntilInstalledWithARedHintWhenItFails)
{
    InstallBanner banner;
    banner.show();
    EXPECT_TRUE(banner.isVisible());
    // The note's normal text is kept to prove that a failure changes it.
    const QString normal = child<QLabel>(banner, "installBannerNote")->text();

    QDir(dataHome()).removeRecursively();
    TestSupport::writeFile(dataHome(), "a file");
    child<QPushButton>(banner, "installBannerButton")->click();
    EXPECT_TRUE(banner.isVisible());
    EXPECT_TRUE(banner.installFailed());
    EXPECT_NE(child<QLabel>(banner, "installBannerNote")->text(), normal);

    QFile::remove(dataHome());
    child<QPushButton>(banner, "installBannerButton")->click();
    // The banner hides itself once the install succeeds.
    EXPECT_FALSE(banner.isVisible());
    EXPECT_TRUE(Integration::isInstalled());
}

} // namespace
