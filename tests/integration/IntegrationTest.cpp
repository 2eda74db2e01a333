/*
 * Tests the desktop integration on the test's own XDG folders: writing the desktop entry and
 * quoting its Exec line, claiming and giving back the folder handler in the user's mimeapps.list,
 * the rule for claiming it again, and the login autostart entry. GIO is used directly to launch a
 * written entry as a desktop would, and helpers wait until GIO has seen file changes before
 * anything is asserted. The handler checks poll because GIO notices mimeapps.list edits only after
 * a delay.
 */
#include "Defaults.h"
#include "Integration.h"
#include "IntegrationTestSupport.h"
#include "MimeAppsList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#undef signals // GLib uses the name
#include <gio/gio.h>
// Puts the Qt keyword back after GIO's header, which uses the name itself.
#define signals Q_SIGNALS

using namespace IntegrationTest;

namespace {

// The section and key of the folder handler in mimeapps.list.
const QString defaults = QStringLiteral("Default Applications");
const QString folders = QStringLiteral("inode/directory");

QString userEntry()
{
    return dataHome() + QStringLiteral("/applications/marovel.desktop");
}

// std::nullopt when the user's file has no folder handler line.
std::optional<QString> userHandler()
{
    return MimeAppsList::readValue(mimeApps(), defaults, folders);
}

// Installs the entry, then waits until GIO has seen it.
void install()
{
    // /usr/bin/true exists, so the entry is one that GIO will accept.
    ASSERT_TRUE(Integration::installDesktopEntry(QStringLiteral("/usr/bin/true")));
    ASSERT_TRUE(gioKnowsMarovel());
}

TEST(Integration, DesktopEntryRunsAnExecutableWhosePathNeedsQuoting)
{
    // A stand-in for the executable that notes how it was started. (No "%" in the path:
    // GIO checks the program before it undoes the doubled "%%" the format asks for, and
    // refuses such an entry; ExecArgumentQuotesAndEscapes covers the doubling.)
    const QString folder = TestSupport::makeFolder(QStringLiteral("odd dir/\"sure\" $HOME `x` \\"));
    // The program's name contains a space, and its folder holds quotes, $, a backquote and a
    // backslash.
    const QString executable = folder + QStringLiteral("/mar ovel");
    const QString marker = TestSupport::root() + QStringLiteral("/marker");
    // The script writes $0 and then each argument on its own line into the marker file, whose path
    // is placed in single quotes.
    TestSupport::writeFile(executable, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1'\n").arg(marker).toUtf8());
    QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_TRUE(Integration::installDesktopEntry(executable));
    const QByteArray entry = TestSupport::readFile(userEntry());
    EXPECT_TRUE(entry.contains("\nIcon=marovel\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=inode/directory;\n"));
    EXPECT_TRUE(entry.contains("\nTryExec="));
    EXPECT_TRUE(Integration::isInstalled());

    // GIO loads and launches the entry exactly as it was written, so the quoting is tested end to
    // end.
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(userEntry().toUtf8().constData());
    ASSERT_NE(info, nullptr) << entry.constData();
    const QString argument = TestSupport::makeFolder(QStringLiteral("a folder"));
    GList *uris = g_list_append(nullptr, g_strdup(QUrl::fromLocalFile(argument).toEncoded().constData()));
    GError *error = nullptr;
    const gboolean launched = g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, &error);
    g_list_free_full(uris, g_free);
    g_object_unref(info);
    ASSERT_TRUE(launched) << (error ? error->message : "");
    // The launch returns before the script has run, so the test waits for the marker to fill.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(marker).size() > 0; }));
    const QStringList lines = QString::fromUtf8(TestSupport::readFile(marker)).split(u'\n', Qt::SkipEmptyParts);
    // Exactly two lines: the program's path, unchanged by the quoting, and the single folder
    // argument.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), executable);
    // The folder arrives as its address or as its path.
    const QString given = lines.at(1).startsWith(QLatin1String("file:")) ? QUrl(lines.at(1)).toLocalFile() : lines.at(1);
    EXPECT_EQ(given, argument);
}

TEST(Integration, ExecArgumentQuotesAndEscapes)
{
    // A plain path is only wrapped in double quotes.
    EXPECT_EQ(Integration::execArgument(QStringLiteral("/usr/bin/marovel")), QStringLiteral("\"/usr/bin/marovel\""));
    // " ` $ \ get a backslash, % doubles, then the key file escapes each backslash again.
    EXPECT_EQ(Integration::execArgument(QStringLiteral("/a \"b\"/c$`d\\e%f")),
              QStringLiteral("\"/a \\\\\"b\\\\\"/c\\\\$\\\\`d\\\\\\\\e%%f\""));
}

TEST(Integration, InstallReplacesAnOldEntryAndFailsWhereItCannotWrite)
{
    EXPECT_FALSE(Integration::isInstalled());
    TestSupport::writeFile(userEntry(), "[Desktop Entry]\nExec=/old/marovel\n");
    ASSERT_TRUE(Integration::installDesktopEntry(QStringLiteral("/new/marovel")));
    // The new entry replaces the old one, with the quoted path followed by %U.
    EXPECT_TRUE(TestSupport::readFile(userEntry()).contains("Exec=\"/new/marovel\" %U"));

    // A system folder of $XDG_DATA_DIRS counts as installed too.
    QFile::remove(userEntry());
    const QString system = TestSupport::makeFolder(QStringLiteral("system-share"));
    // Pointing XDG_DATA_DIRS at an empty folder shows that only an entry found there counts.
    qputenv("XDG_DATA_DIRS", system.toUtf8());
    EXPECT_FALSE(Integration::isInstalled());
    TestSupport::writeFile(system + QStringLiteral("/applications/marovel.desktop"), "[Desktop Entry]\n");
    EXPECT_TRUE(Integration::isInstalled());

    // The data folder's place taken by a file: nothing can be written.
    QDir(dataHome()).removeRecursively();
    TestSupport::writeFile(dataHome(), "not a folder");
    // With a file in the data folder's place, the install reports failure.
    EXPECT_FALSE(Integration::installDesktopEntry(QStringLiteral("/new/marovel")));
}

TEST(Integration, DefaultViewerFromNoLineToOnAndBackLeavesTheUsersOtherLines)
{
    // The desktop's own choice, below the user's file.
    writeOtherHandler(QStringLiteral("other-fm.desktop"));
    // The desktop's own choice sits in the data folder's mimeapps.list, while the user's file
    // holds only unrelated lines.
    TestSupport::writeFile(dataHome() + QStringLiteral("/applications/mimeapps.list"),
                           "[Default Applications]\ninode/directory=other-fm.desktop\n");
    const QByteArray user = "[Default Applications]\ntext/plain=gedit.desktop\n\n[Added Associations]\nimage/png=eog.desktop;\n";
    TestSupport::writeFile(mimeApps(), user);
    install();
    EXPECT_FALSE(Integration::isDefaultFileViewer());

    // The line is written at once, but GIO's view is polled because it changes later.
    Integration::setDefaultFileViewer(true);
    EXPECT_EQ(userHandler(), QStringLiteral("marovel.desktop"));
    EXPECT_TRUE(waitUntil([] { return Integration::isDefaultFileViewer(); }));

    Integration::setDefaultFileViewer(false);
    // No handler had been noted from the user's file, so giving back removes the line and the
    // desktop's choice applies again.
    EXPECT_EQ(userHandler(), std::nullopt);
    EXPECT_TRUE(waitUntil([] { return !Integration::isDefaultFileViewer(); }));
    const QByteArray after = TestSupport::readFile(mimeApps());
    // Each of the user's original lines survives both the claim and the giving back.
    for (const QByteArray &line : user.split('\n'))
        EXPECT_TRUE(after.contains(line)) << line.constData();
}

TEST(Integration, GivingBackRestoresThePreviousHandlerButNotALaterChoice)
{
    writeOtherHandler(QStringLiteral("other-fm.desktop"));
    writeOtherHandler(QStringLiteral("later-fm.desktop"));
    TestSupport::writeFile(mimeApps(), "[Default Applications]\ninode/directory=other-fm.desktop\n");
    install();

    Integration::setDefaultFileViewer(true);
    EXPECT_EQ(userHandler(), QStringLiteral("marovel.desktop"));
    // Claiming twice does not note this program as the previous handler.
    Integration::setDefaultFileViewer(true); // again: the handler noted stays the other one
    Integration::setDefaultFileViewer(false);
    EXPECT_EQ(userHandler(), QStringLiteral("other-fm.desktop"));

    // Claimed again, then another program takes the role: giving back leaves its choice.
    Integration::setDefaultFileViewer(true);
    // Another program takes the role after the claim.
    ASSERT_TRUE(MimeAppsList::writeValue(mimeApps(), defaults, folders, QStringLiteral("later-fm.desktop")));
    Integration::setDefaultFileViewer(false);
    // Giving back does not overwrite a choice made after the claim.
    EXPECT_EQ(userHandler(), QStringLiteral("later-fm.desktop"));
}

TEST(Integration, ReassertsOnlyWhenWantedInstalledAndNotDefault)
{
    writeOtherHandler(QStringLiteral("other-fm.desktop"));
    install();
    struct Case
    {
        bool wanted;
        bool installed;
        bool isDefault;
        QString expected; // the user's handler line afterwards
    };
    const QString marovel = QStringLiteral("marovel.desktop");
    const QString other = QStringLiteral("other-fm.desktop");
    // Only wanted, installed and not default leads to a claim. In every row where this program is
    // already default, its line stays. For example, wanted with no entry and the other program as
    // default leaves the other program.
    const QList<Case> cases{
        {true, true, false, marovel}, {true, true, true, marovel},    {true, false, false, other},
        {true, false, true, marovel}, {false, true, false, other},    {false, true, true, marovel},
        {false, false, false, other}, {false, false, true, marovel},
    };
    const QByteArray entry = TestSupport::readFile(userEntry());
    for (const Case &c : cases) {
        // Each case starts from its own handler line, and the test waits until GIO agrees before
        // changing the wish.
        ASSERT_TRUE(MimeAppsList::writeValue(mimeApps(), defaults, folders, c.isDefault ? marovel : other));
        ASSERT_TRUE(waitUntil([&] { return Integration::isDefaultFileViewer() == c.isDefault; }));
        Defaults::shared().setValue(QLatin1String(Integration::wantedKey), c.wanted);
        if (c.installed)
            TestSupport::writeFile(userEntry(), entry);
        else
            QFile::remove(userEntry());
        Integration::reassertIfWanted();
        EXPECT_EQ(userHandler(), c.expected)
            << "wanted " << c.wanted << " installed " << c.installed << " default " << c.isDefault;
        // Restores the entry so the next case starts from an installed program.
        TestSupport::writeFile(userEntry(), entry);
    }
}

TEST(Integration, LoginEntryIsWrittenReadAndRemoved)
{
    const QString autostart = configHome() + QStringLiteral("/autostart/marovel.desktop");
    EXPECT_FALSE(Integration::isLoginEnabled());
    // Turning login on writes the autostart entry with the quoted Exec line.
    Integration::setLogin(true, QStringLiteral("/opt/marovel/bin/marovel"));
    EXPECT_TRUE(Integration::isLoginEnabled());
    EXPECT_TRUE(TestSupport::readFile(autostart).contains("Exec=\"/opt/marovel/bin/marovel\" %U"));
    Integration::setLogin(false, QStringLiteral("/opt/marovel/bin/marovel"));
    EXPECT_FALSE(QFileInfo::exists(autostart));
    EXPECT_FALSE(Integration::isLoginEnabled());

    // A user entry that hides itself is off.
    TestSupport::writeFile(autostart, "[Desktop Entry]\nType=Application\nExec=marovel\nHidden=true\n");
    EXPECT_FALSE(Integration::isLoginEnabled());
}

TEST(Integration, LoginOffHidesASystemEntry)
{
    const QString system = TestSupport::makeFolder(QStringLiteral("etc-xdg"));
    // A system autostart entry turns login on until the user's own entry hides it.
    qputenv("XDG_CONFIG_DIRS", system.toUtf8());
    TestSupport::writeFile(system + QStringLiteral("/autostart/marovel.desktop"),
                           "[Desktop Entry]\nType=Application\nExec=marovel\n");
    EXPECT_TRUE(Integration::isLoginEnabled());
    Integration::setLogin(false, QStringLiteral("/usr/bin/marovel"));
    const QString user = configHome() + QStringLiteral("/autostart/marovel.desktop");
    EXPECT_TRUE(TestSupport::readFile(user).contains("\nHidden=true\n"));
    EXPECT_FALSE(Integration::isLoginEnabled());
    // Turning login on again overrides the hiding entry.
    Integration::setLogin(true, QStringLiteral("/usr/bin/marovel"));
    EXPECT_TRUE(Integration::isLoginEnabled());
}

TEST(Integration, LoginThrowsWhenTheAutostartFolderIsAFile)
{
    TestSupport::writeFile(configHome() + QStringLiteral("/autostart"), "a file");
    // When the autostart folder is a file, setLogin throws Integration::Error, and login stays
    // off.
    EXPECT_THROW(Integration::setLogin(true, QStringLiteral("/usr/bin/marovel")), Integration::Error);
    EXPECT_FALSE(Integration::isLoginEnabled());
}

} // namespace
