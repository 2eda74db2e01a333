// Showing items in the desktop's file manager over D-Bus, and in the active pane when no
// file manager offers to. A private bus daemon stands in for the session bus.
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "Localization.h"
#include "PaneState.h"
#include "Reveal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace BrowserTest;

namespace {

// A bus daemon of the test's own, stopped with the test.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_process.start(daemon, {"--session", "--nofork", "--print-address=1"});
        if (!m_process.waitForStarted(5000))
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    const QString &address() const { return m_address; }
    QDBusConnection connect(const QString &name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_process;
    QString m_address;
    QStringList m_connections;
};

// Answers ShowItems as a file manager would, or with an error when told to fail, and
// keeps what it was asked.
class FakeFileManager : public QDBusVirtualObject
{
public:
    QList<QVariantList> calls;
    bool fails = false;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String(Reveal::interface) ||
            message.member() != QLatin1String("ShowItems"))
            return false;
        calls << message.arguments();
        connection.send(fails ? message.createErrorReply(QDBusError::Failed, QStringLiteral("No display"))
                              : message.createReply());
        return true;
    }

    bool serve(QDBusConnection &bus)
    {
        return bus.registerVirtualObject(QString::fromLatin1(Reveal::objectPath), this) &&
               bus.registerService(QString::fromLatin1(Reveal::service));
    }
};

class RevealTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (m_bus.address().isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
    }

    PrivateBus m_bus;
};

TEST_F(RevealTest, SendsFileUrlsToTheFileManagerThatOwnsTheName)
{
    QDBusConnection fmBus = m_bus.connect("fake-file-manager");
    QDBusConnection client = m_bus.connect("reveal-client");
    ASSERT_TRUE(fmBus.isConnected() && client.isConnected());
    const auto finished = [](QDBusPendingCall call) {
        EXPECT_TRUE(waitUntil([&] { return call.isFinished(); }));
        return call;
    };
    const QStringList paths = {"/tmp/reveal/年度 报告#1.pdf", "/tmp/reveal/100%.txt"};

    // Nobody offers the service yet: the caller must show the items itself.
    EXPECT_TRUE(finished(Reveal::askOwner(client)).isError());
    QDBusPendingCall call = finished(Reveal::showItems(paths, client));
    EXPECT_TRUE(Reveal::noFileManager(call.error())) << call.error().name().toStdString();

    FakeFileManager fm;
    ASSERT_TRUE(fm.serve(fmBus));
    const QDBusPendingReply<QString> owner = finished(Reveal::askOwner(client));
    EXPECT_EQ(owner.value(), fmBus.baseService());

    call = finished(Reveal::showItems(paths, client));
    EXPECT_FALSE(call.isError()) << call.error().message().toStdString();
    ASSERT_EQ(fm.calls.size(), 1);
    const QStringList uris = fm.calls.first().value(0).toStringList();
    EXPECT_EQ(uris, QStringList({"file:///tmp/reveal/%E5%B9%B4%E5%BA%A6%20%E6%8A%A5%E5%91%8A%231.pdf",
                                 "file:///tmp/reveal/100%25.txt"}));
    EXPECT_EQ(fm.calls.first().value(1).toString(), QString());
    for (const QString &uri : uris)
        EXPECT_TRUE(paths.contains(QUrl(uri).toLocalFile())) << uri.toStdString();

    // A file manager that cannot show them is not the same as none.
    fm.fails = true;
    call = finished(Reveal::showItems(paths, client));
    EXPECT_TRUE(call.isError());
    EXPECT_FALSE(Reveal::noFileManager(call.error()));
}

// Both paths of reveal() in one test: the session bus connection is made once a process.
TEST_F(RevealTest, TheActivePaneShowsTheItemsUnlessAFileManagerTakesThem)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    const QString home = makeTree("reveal/home", {"h.txt"});
    const QString dir = makeTree("reveal/docs", {"a.txt", "b.txt", "c.txt", "sub/"});
    const QString elsewhere = makeTree("reveal/other", {"x.txt"});
    BrowserState browser;
    PaneState *pane = browser.activePane();
    pane->go(home, false);
    settle();

    // Items of the first item's folder are selected; one elsewhere and a missing one not.
    browser.reveal({dir + "/b.txt", dir + "/sub", elsewhere + "/x.txt", dir + "/gone.txt"});
    ASSERT_TRUE(waitUntil([&] { return pane->current() == dir && !pane->selection().isEmpty(); }));
    EXPECT_EQ(pane->selection(), QSet<QString>({dir + "/b.txt", dir + "/sub"}));
    EXPECT_EQ(pane->back().value(0), home); // a navigation the user can go back from
    // The status line says where they are, since no other window shows them.
    EXPECT_EQ(browser.status(), L("没有其他文件管理器，%@已在此选中", L("%lld 个项目", Count(2))));

    // The folder already shown: a file made after its listing is found and selected.
    makeFile(dir + "/new.txt");
    browser.reveal({dir + "/new.txt"});
    ASSERT_TRUE(waitUntil([&] { return pane->selection() == QSet<QString>({dir + "/new.txt"}); }));
    EXPECT_EQ(pane->current(), dir);
    EXPECT_EQ(browser.status(), L("没有其他文件管理器，%@已在此选中", QStringLiteral("“new.txt”")));

    // Nothing left to show: said, and the pane stays.
    browser.reveal({dir + "/gone.txt"});
    EXPECT_EQ(browser.status(), L("%@已不存在，无法显示", QStringLiteral("“gone.txt”")));
    EXPECT_EQ(pane->current(), dir);

    // This process owns the name: shown here, never asked of itself.
    QDBusConnection own = QDBusConnection::sessionBus();
    ASSERT_TRUE(own.registerService(QString::fromLatin1(Reveal::service)));
    browser.reveal({dir + "/b.txt"});
    ASSERT_TRUE(waitUntil([&] { return pane->selection() == QSet<QString>({dir + "/b.txt"}); }));
    EXPECT_EQ(browser.status(), L("没有其他文件管理器，%@已在此选中", QStringLiteral("“b.txt”")));
    own.unregisterService(QString::fromLatin1(Reveal::service));

    // A navigation elsewhere before the listing arrives wins over the pending selection.
    browser.showInPane({elsewhere + "/x.txt"});
    pane->go(home, true);
    settle();
    EXPECT_EQ(pane->current(), home);
    EXPECT_TRUE(pane->selection().isEmpty());

    // With a file manager on the bus the request goes there and the pane stays.
    QDBusConnection fmBus = m_bus.connect("fake-file-manager");
    FakeFileManager fm;
    ASSERT_TRUE(fm.serve(fmBus));
    browser.reveal({dir + "/a.txt"});
    ASSERT_TRUE(waitUntil([&] { return !fm.calls.isEmpty(); }));
    settle();
    EXPECT_EQ(pane->current(), home);
    EXPECT_EQ(fm.calls.first().value(0).toStringList(),
              QStringList({QUrl::fromLocalFile(dir + "/a.txt").toString()}));
    ASSERT_TRUE(waitUntil([&] { return browser.status() == L("已在文件管理器中显示%@", QStringLiteral("“a.txt”")); }))
        << browser.status().toStdString();

    // A file manager that fails: the pane shows the item after all, and says why.
    fm.fails = true;
    browser.reveal({dir + "/c.txt"});
    ASSERT_TRUE(waitUntil([&] { return pane->selection() == QSet<QString>({dir + "/c.txt"}); }));
    EXPECT_EQ(pane->current(), dir);
    EXPECT_EQ(browser.status(), L("文件管理器未能显示%@，已在此选中", QStringLiteral("“c.txt”")));
}

} // namespace
