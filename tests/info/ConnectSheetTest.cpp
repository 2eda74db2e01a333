// The connect-to-server sheet over a real window with a recording fake of the mount layer:
// scheme buttons, what reaches the mount, Return, the remembered servers, and that a
// password never leaves the mount call.
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "Defaults.h"
#include "MenuCommands.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "Volumes.h"
#include "WindowTestSupport.h"
#include "kit/SheetPresenter.h"
#include "kit/Widgets.h"
#include "sheets/ConnectSheet.h"
#include "window/ContentView.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace BrowserTest;

namespace {

const SheetPresenter::Flag connectFlag{&WindowSheets::showConnectServer, &WindowSheets::setShowConnectServer, &WindowSheets::showConnectServerChanged};

// One mount request as the mount layer received it.
struct Mount
{
    QString address;
    QString user;
    QString password;
};

// A browser window with its menus, whose mounts go to a recording fake that fails them.
class ConnectSheet : public testing::Test
{
protected:
    ConnectSheet() : language(QStringLiteral("zh-Hans"))
    {
        Defaults::shared().remove("recentServers"); // the settings live as long as the process
        monitor.mountHandler = [this](const QString &address, const QString &user, const QString &password) {
            mounts << Mount{address, user, password};
            return VolumeMonitor::MountResult{};
        };
        state.activePane()->go(makeTree("start", {}), false);
        settle();
        view = new ContentView(state);
        window.setCentralWidget(view);
        menus = new MenuCommands(state, &window, {});
        window.setMenuBar(menus->menuBar());
        window.resize(1280, 800);
        window.show();
    }
    ~ConnectSheet() override
    {
        delete menus;
        delete window.takeCentralWidget();
        settle();
    }

    // Opens the sheet as the menu item does.
    ConnectServerDialog *open()
    {
        menus->action(QStringLiteral("connectServer"))->trigger();
        return sheet();
    }
    ConnectServerDialog *sheet() const
    {
        return qobject_cast<ConnectServerDialog *>(view->sheets().shown(connectFlag));
    }
    static QLineEdit *field(QWidget *sheet, const char *name)
    {
        return sheet->findChild<QLineEdit *>(QLatin1String(name));
    }
    // Types the three texts and presses Return in the address field.
    void submit(const QString &address, const QString &user = {}, const QString &password = {})
    {
        ConnectServerDialog *dialog = open();
        ASSERT_TRUE(dialog);
        QTest::keyClicks(field(dialog, "serverUser"), user);
        QTest::keyClicks(field(dialog, "serverPassword"), password);
        QTest::keyClicks(field(dialog, "serverAddress"), address);
        QTest::keyClick(field(dialog, "serverAddress"), Qt::Key_Return);
        settle();
    }

    ScopedLanguage language;
    ScopedVolumeMonitor monitor;
    QList<Mount> mounts;
    BrowserState state;
    QMainWindow window;
    ContentView *view = nullptr;
    MenuCommands *menus = nullptr;
};

TEST_F(ConnectSheet, SchemeButtonsRewriteTheSchemeOnly)
{
    const struct
    {
        const char *typed;
        const char *button;
        const char *result;
    } cases[] = {
        {"smb://nas.example/share", "afp", "afp://nas.example/share"},
        {"nas.example/share", "ftp", "ftp://nas.example/share"},
        {"", "smb", "smb://"},
        {"smb://a://nas.example/x", "https", "https://nas.example/x"},
        {"afp://h", "sftp", "sftp://h"},
        {"h", "nfs", "nfs://h"},
    };
    ConnectServerDialog *dialog = open();
    ASSERT_TRUE(dialog);
    QStringList titles;
    for (QToolButton *button : dialog->findChildren<QToolButton *>())
        if (button->objectName().startsWith("scheme-"))
            titles << button->text();
    EXPECT_EQ(titles, (QStringList{"smb", "afp", "https", "ftp", "nfs", "sftp"}));
    for (const auto &c : cases) {
        field(dialog, "serverAddress")->setText(QString::fromUtf8(c.typed));
        dialog->findChild<QToolButton *>(QStringLiteral("scheme-") + c.button)->click();
        EXPECT_EQ(field(dialog, "serverAddress")->text(), QString::fromUtf8(c.result)) << c.typed;
    }
    EXPECT_TRUE(mounts.isEmpty());
}

TEST_F(ConnectSheet, WhatReachesTheMount)
{
    const struct
    {
        QString typed, user, password;
        QString address, mountUser, mountPassword;
    } cases[] = {
        {"https://dav.example/files", "", "", "davs://dav.example/files", "", ""},
        {"http://dav.example/x", "ann", "pw", "dav://dav.example/x", "ann", "pw"},
        {"nas.example/share", "", "", "smb://nas.example/share", "", ""},
        {"sftp://host.example/p", "", "", "sftp://host.example/p", "", ""},
        {"ftp://host.example", "", "", "ftp://host.example", "", ""},
        // An empty user field is absent: the address's own user stays.
        {"smb://bob@nas.example/s", "", "", "smb://bob@nas.example/s", "bob", ""},
    };
    for (const auto &c : cases) {
        mounts.clear();
        submit(c.typed, c.user, c.password);
        ASSERT_EQ(mounts.size(), 1) << c.typed.toStdString();
        EXPECT_EQ(mounts[0].address, c.address);
        EXPECT_EQ(mounts[0].user, c.mountUser);
        EXPECT_EQ(mounts[0].password, c.mountPassword);
        EXPECT_EQ(sheet(), nullptr) << "the sheet closes before the mount ends";
        EXPECT_EQ(state.status(), "连接失败");
    }
}

TEST_F(ConnectSheet, ReturnConnectsOnceAndABlankAddressOnlyCloses)
{
    ConnectServerDialog *dialog = open();
    auto *connectButton = dialog->findChild<QPushButton *>("connectButton");
    QLineEdit *address = field(dialog, "serverAddress");
    EXPECT_FALSE(connectButton->isEnabled());
    QTest::keyClicks(address, " \t ");
    EXPECT_FALSE(connectButton->isEnabled()) << "spaces and tabs only";
    QTest::keyClick(address, Qt::Key_Return);
    settle();
    EXPECT_EQ(sheet(), nullptr) << "Return in the address field still connects, and closes";
    EXPECT_FALSE(state.sheets().showConnectServer());
    EXPECT_TRUE(mounts.isEmpty());
    EXPECT_TRUE(state.status().isEmpty()) << "a blank address ends the request silently";

    dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(field(dialog, "serverAddress")->text().isEmpty()) << "every presentation starts empty";
    QTest::keyClicks(field(dialog, "serverAddress"), "nas.example");
    EXPECT_TRUE(dialog->findChild<QPushButton *>("connectButton")->isEnabled());
    EXPECT_TRUE(dialog->findChild<QPushButton *>("connectButton")->isDefault());
    QTest::keyClick(field(dialog, "serverAddress"), Qt::Key_Return);
    settle();
    EXPECT_EQ(mounts.size(), 1) << "the field and the default button both see Return";
    EXPECT_EQ(Defaults::shared().stringList("recentServers"), QStringList{"smb://nas.example"});

    // Cancel changes nothing but the flag, and the password field is emptied on closing.
    dialog = open();
    QPointer<QLineEdit> password = field(dialog, "serverPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(password, "pw");
    dialog->findChild<QPushButton *>("cancelButton")->click();
    ASSERT_TRUE(password);
    EXPECT_TRUE(password->text().isEmpty());
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(mounts.size(), 1);
}

TEST_F(ConnectSheet, RecentServersFillTheAddressOnly)
{
    EXPECT_TRUE(open()->findChild<QLabel *>("recentTitle") == nullptr) << "nothing remembered: no heading";
    sheet()->reject();
    settle();

    QStringList seven;
    for (int i = 1; i <= 7; ++i)
        seven << QStringLiteral("smb://host%1.example/s").arg(i);
    seven[1] = "smb://old:hunter2@host2.example/s"; // stored by an older version
    Defaults::shared().setValue("recentServers", seven);
    ConnectServerDialog *dialog = open();
    ASSERT_TRUE(dialog->findChild<QLabel *>("recentTitle"));
    QStringList rows;
    for (int i = 0; QToolButton *row = dialog->findChild<QToolButton *>(QStringLiteral("recentServer%1").arg(i)); ++i)
        rows << row->findChild<Kit::ElidingLabel *>("recentAddress")->text();
    EXPECT_EQ(rows, (QStringList{"smb://host1.example/s", "smb://old@host2.example/s", "smb://host3.example/s",
                                 "smb://host4.example/s", "smb://host5.example/s"}));

    QTest::keyClicks(field(dialog, "serverUser"), "me");
    dialog->findChild<QToolButton *>("recentServer2")->click();
    EXPECT_EQ(field(dialog, "serverAddress")->text(), "smb://host3.example/s");
    EXPECT_EQ(field(dialog, "serverUser")->text(), "me");
    settle();
    EXPECT_TRUE(mounts.isEmpty()) << "choosing a row does not connect";
    EXPECT_EQ(sheet(), dialog);
}

QStringList messages;
void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    messages << text;
}

TEST_F(ConnectSheet, APasswordGoesToTheMountOnly)
{
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    QStringList statuses;
    QObject::connect(&state, &BrowserState::statusChanged, &state, [&] { statuses << state.status(); });
    qWarning() << "capture works";
    // Stored by an older version: the next connection drops the password.
    Defaults::shared().setValue("recentServers", QStringList{"smb://old:hunter2@nas.example/x"});

    submit("smb://bob:secret@nas.example/share");
    submit("smb://carol@nas.example/other", "", "hidden2");
    Defaults::shared().sync();
    qInstallMessageHandler(previous);

    ASSERT_EQ(mounts.size(), 2);
    EXPECT_EQ(mounts[0].user, "bob");
    EXPECT_EQ(mounts[0].password, "secret");
    EXPECT_FALSE(mounts[0].address.contains("secret"));
    EXPECT_EQ(mounts[1].password, "hidden2");

    const QStringList recent = Defaults::shared().stringList("recentServers");
    EXPECT_EQ(recent, (QStringList{"smb://carol@nas.example/other", "smb://bob@nas.example/share",
                                   "smb://old@nas.example/x"}));
    const QByteArray settings = TestSupport::readFile(Defaults::filePath());
    EXPECT_TRUE(settings.contains("nas.example")) << "the settings were written";
    EXPECT_EQ(statuses, (QStringList{"正在连接 nas.example…", "连接失败", "正在连接 nas.example…", "连接失败"}));
    EXPECT_TRUE(messages.contains("capture works"));
    for (const char *secret : {"secret", "hidden2", "hunter2"}) {
        EXPECT_FALSE(settings.contains(secret));
        EXPECT_FALSE(statuses.join(u'\n').contains(QLatin1String(secret)));
        EXPECT_FALSE(messages.join(u'\n').contains(QLatin1String(secret))) << messages.join(u'\n').toStdString();
    }
}

TEST_F(ConnectSheet, TheMenuItemHasItsShortcut)
{
    QAction *item = menus->action(QStringLiteral("connectServer"));
    EXPECT_EQ(item->text(), "连接服务器…");
    EXPECT_TRUE(item->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_K)));
    item->trigger();
    item->trigger(); // asking again while shown does nothing
    EXPECT_EQ(window.findChildren<ConnectServerDialog *>().size(), 1);
}

} // namespace
