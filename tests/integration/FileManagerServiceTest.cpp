// Other programs' "show in file manager" requests over a private session bus, answered by
// a browser window.
#include "AppHooks.h"
#include "FileManagerService.h"
#include "LoopbackHttp.h"
#include "MainWindow.h"
#include "ModelDownload.h"
#include "PaneState.h"
#include "Reveal.h"
#include "TestSupport.h"
#include "WindowTeardown.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using TestSupport::waitUntil;

class FileManagerBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default model file points at the loopback mirror, which answers 404 to every
        // request, so a download the window might start fails locally.
        ModelDownload::ModelFile file;
        file.urls = {mirror.url(QStringLiteral("/model.gguf"))};
        file.sha256 = QString(64, u'0');
        file.targetPath = TestSupport::root() + QStringLiteral("/models/test.gguf");
        ModelDownload::setDefaultFile(file);

        // A private bus for the test: --nofork keeps the daemon a child that TearDown can kill,
        // and --print-address writes its address as the first output line.
        daemon.start(QStringLiteral(DBUS_DAEMON), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon is missing";
        // The address appears only once the daemon is ready, so the test waits for a whole line
        // before reading it.
        ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine().trimmed());
    }

    void TearDown() override
    {
        // Windows go first, then both named connections, then the daemon they were connected to.
        TestSupport::deleteMainWindows();
        QDBusConnection::disconnectFromBus(QStringLiteral("marovel"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        daemon.kill();
        daemon.waitForFinished();
    }

    // Connections are named so TearDown can close them by the same names, "marovel" and "client".
    QDBusConnection connect(const QString &name) const { return QDBusConnection::connectToBus(address, name); }

    static QString owner(const QDBusConnection &bus)
    {
        // Gives the unique name of the reveal service's current owner, or an empty string when
        // nobody owns it.
        return bus.interface()->serviceOwner(QString::fromLatin1(Reveal::service)).value();
    }

    QProcess daemon;
    QString address;
    // Answers 404 to every request, whatever its path.
    Loopback::Server mirror{[](const Loopback::Request &) { return Loopback::Reply::json({}, 404); }};
};

QStringList uris(const QStringList &paths)
{
    // Converts each path to a file URL, the form callers put on the bus.
    QStringList result;
    for (const QString &path : paths)
        result << QUrl::fromLocalFile(path).toString();
    return result;
}

TEST_F(FileManagerBus, ShowItemsSelectsThemInTheirFolderAndShowFoldersEntersIt)
{
    const QString folder = TestSupport::makeFolder(QStringLiteral("shown"));
    const QString other = TestSupport::makeFolder(QStringLiteral("other"));
    for (const char *name : {"shown/a.txt", "shown/b.txt", "other/c.txt"})
        TestSupport::writeFile(TestSupport::root() + u'/' + QLatin1String(name), "x");
    // A window is open before any request, so there is a pane to show the items in.
    auto *window = MainWindow::openNew();
    PaneState *pane = window->state().activePane();

    const QDBusConnection bus = connect(QStringLiteral("marovel"));
    ASSERT_TRUE(bus.isConnected());
    // The service's two callbacks forward the paths to the shared reveal and openExternal hooks.
    FileManagerService service({[](const QStringList &paths) { AppHooks::shared().reveal(paths); },
                                [](const QStringList &paths) { AppHooks::shared().openExternal(paths); }},
                               bus);
    service.setWanted(true);
    const QDBusConnection client = connect(QStringLiteral("client"));
    // Passes only once the client sees the service's own connection owning the name.
    ASSERT_TRUE(waitUntil([&] { return owner(client) == bus.baseService(); }));

    // Called as other programs do, without waiting: the service answers on this thread.
    const auto call = [&](const QString &method, const QStringList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(Reveal::service),
                                                              QString::fromLatin1(Reveal::objectPath),
                                                              QString::fromLatin1(Reveal::interface), method);
        // The list of URLs is followed by an empty second string argument.
        message << arguments << QString();
        client.asyncCall(message);
    };
    // Items of a second folder come after: the first folder's items are shown.
    call(QStringLiteral("ShowItems"),
         uris({folder + "/a.txt", folder + "/b.txt", other + "/c.txt"}) << QStringLiteral("https://x/y"));
    const QSet<QString> both{folder + "/a.txt", folder + "/b.txt"};
    // The selection is checked together with a non-empty listing, so it is known to be set on the
    // listed folder.
    ASSERT_TRUE(waitUntil([&] { return pane->current() == folder && pane->selection() == both && !pane->items().isEmpty(); }));
    // After all pending work, including the listing, the selection must still hold both items.
    TestSupport::finishWork(); // the listing must not take the selection away
    EXPECT_EQ(pane->selection(), both);

    call(QStringLiteral("ShowFolders"), uris({other}));
    ASSERT_TRUE(waitUntil([&] { return pane->current() == other; }));

    // Giving the role back gives the name up.
    service.setWanted(false);
    // owner() turns empty once the name is released.
    EXPECT_TRUE(waitUntil([&] { return owner(client).isEmpty(); }));
}

TEST_F(FileManagerBus, WaitsBehindAnotherOwnerAndTakesOverWhenItLeaves)
{
    const QDBusConnection first = connect(QStringLiteral("client"));
    // The client owns the name before the service asks for it.
    ASSERT_EQ(first.interface()->registerService(QString::fromLatin1(Reveal::service)).value(),
              QDBusConnectionInterface::ServiceRegistered);
    const QDBusConnection bus = connect(QStringLiteral("marovel"));
    FileManagerService service({}, bus);
    service.setWanted(true);
    // The request for the name waits in the bus's queue behind the first owner.
    ASSERT_TRUE(waitUntil([&] {
        // ListQueuedOwners, asked of the bus itself, lists every connection waiting for the name
        // in order.
        const QDBusReply<QStringList> queued = first.interface()->call(
            QStringLiteral("ListQueuedOwners"), QString::fromLatin1(Reveal::service));
        return queued.isValid() && queued.value().contains(bus.baseService());
    }));
    // While queued, the service does not own the name.
    EXPECT_EQ(owner(bus), first.baseService());
    first.interface()->unregisterService(QString::fromLatin1(Reveal::service));
    // Once the first owner leaves, the bus hands the name to the next in the queue without a new
    // request.
    EXPECT_TRUE(waitUntil([&] { return owner(bus) == bus.baseService(); }));
}

} // namespace
