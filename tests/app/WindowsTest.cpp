// Browser windows: the start-up steps of each window, files opened from outside, and the
// delegate that routes a launch or a later start into windows.
#include "AppHooks.h"
#include "BrowserState.h"
#include "Defaults.h"
#include "LocalLLM.h"
#include "LoopbackHttp.h"
#include "MainWindow.h"
#include "MarovelDelegate.h"
#include "ModelDownload.h"
#include "PaneState.h"
#include "TelemetryDelivered.h"
#include "TestSupport.h"
#include "WindowTeardown.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TestSupport::waitUntil;

// A model file that only a loopback server offers (it answers 404): no test reaches the
// mirrors.
class Windows : public ::testing::Test
{
protected:
    // Each test points the default model file and the telemetry URL at loopback servers, so no
    // download or event leaves the machine.
    void SetUp() override
    {
        ModelDownload::ModelFile file;
        file.urls = {mirror.url(QStringLiteral("/model.gguf"))};
        file.sha256 = QString(64, u'0');
        // The download target lies under the test root, so no test writes to the real models
        // folder.
        file.targetPath = TestSupport::root() + QStringLiteral("/models/test.gguf");
        ModelDownload::setDefaultFile(file);
        // Telemetry goes to the loopback server, whose requests() then lets eventTypes() read back
        // what each window sent.
        qputenv("MAROVEL_TELEMETRY_URL", telemetry.base().toUtf8());
    }

    // The URL is set to an empty value and every main window is deleted, so the next test starts
    // with no window left over.
    void TearDown() override
    {
        qputenv("MAROVEL_TELEMETRY_URL", "");
        TestSupport::deleteMainWindows();
    }

    // True only once the shared download exists and works on the default file set in SetUp; if no
    // download was ever made, the pointer is null and this is false.
    static bool downloadStarted()
    {
        ModelDownload *download = ModelDownload::sharedIfMade();
        return download && download->modelFile() == ModelDownload::defaultFile();
    }

    // Flattens the "type" of every event across every request, in order, so repeated events are
    // counted; a body that is not a JSON object adds nothing.
    QStringList eventTypes() const
    {
        QStringList types;
        for (const Loopback::Request &request : telemetry.requests()) {
            for (const QJsonValue &event : QJsonDocument::fromJson(request.body).object()["events"].toArray())
                types << event.toObject()["type"].toString();
        }
        return types;
    }

    static PaneState *paneOf(MainWindow *window) { return window->state().activePane(); }

    // The mirror answers every request with 404 and telemetry with 204, so downloads fail and
    // deliveries succeed without real servers.
    Loopback::Server mirror{[](const Loopback::Request &) { return Loopback::Reply::json({}, 404); }};
    Loopback::Server telemetry{[](const Loopback::Request &) { return Loopback::Reply::json({}, 204); }};
};

// One case per process: each starts from a fresh download.
enum class Before { nothing, modelFile, flagSet };

class StartUpDownload : public Windows, public ::testing::WithParamInterface<Before>
{
};

// Worked cases: with nothing before, the window downloads and sets the flag; with a model file, it
// neither downloads nor sets the flag; with the flag already set, nothing downloads and the flag
// stays true.
TEST_P(StartUpDownload, HappensAtMostOnceAndOnlyWithoutAModel)
{
    const Before before = GetParam();
    const bool downloads = before == Before::nothing;
    if (before == Before::modelFile)
        TestSupport::writeFile(LocalLLM::modelsFolder() + u'/' + LocalLLM::file05B, "not really a model");
    if (before == Before::flagSet)
        Defaults::shared().setValue(QStringLiteral("autoModelTried"), true);

    // The flag is stored before the download's first change of state.
    std::optional<bool> flagAtStart;
    // Records the flag once, at the download's first state change; this shows the flag was stored
    // before the download began.
    QObject::connect(&ModelDownload::shared(), &ModelDownload::stateChanged, &ModelDownload::shared(), [&] {
        if (!flagAtStart)
            flagAtStart = Defaults::shared().boolValue(QStringLiteral("autoModelTried"));
    });

    // A single processEvents pass is enough for the window's start-up to decide whether to
    // download.
    MainWindow::openNew();
    QCoreApplication::processEvents();
    EXPECT_EQ(ModelDownload::shared().state().kind != ModelDownload::State::Kind::idle, downloads);
    EXPECT_EQ(flagAtStart.has_value(), downloads);
    if (downloads)
        EXPECT_EQ(flagAtStart, std::optional<bool>(true));
    // The flag ends false only in the model-file case, because an existing model means the window
    // never tries the download.
    EXPECT_EQ(Defaults::shared().boolValue(QStringLiteral("autoModelTried")), before != Before::modelFile);
    // The download is stopped so that it does not carry over into the next case.
    ModelDownload::shared().shutDown();
}

// Gives each parameter a readable suffix in the test name; the final return is reached only for a
// value outside the enum.
std::string caseName(const ::testing::TestParamInfo<Before> &info)
{
    switch (info.param) {
    case Before::nothing: return "NoModelNeverTried";
    case Before::modelFile: return "ModelFile";
    case Before::flagSet: return "TriedBefore";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(Windows, StartUpDownload,
                         ::testing::Values(Before::nothing, Before::modelFile, Before::flagSet), caseName);

// The first window starts the download and becomes the active state; it must also delete itself
// when closed.
TEST_F(Windows, EachWindowHasItsOwnStateAndSendsTheLaunchEventsButDownloadsOnce)
{
    auto *first = MainWindow::openNew();
    ASSERT_TRUE(waitUntil([&] { return downloadStarted(); }));
    EXPECT_EQ(AppHooks::shared().active(), &first->state());
    EXPECT_EQ(first->windowTitle(), "Marovel");
    EXPECT_EQ(first->minimumSize(), QSize(1100, 640));
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));

    // After the first window's attempt is cancelled, a second window must not touch the download
    // again, since the flag is already set, so the spy must stay at zero.
    ModelDownload::shared().cancel();
    QSignalSpy changes(&ModelDownload::shared(), &ModelDownload::stateChanged);
    auto *second = MainWindow::openNew();
    EXPECT_NE(&second->state(), &first->state());
    EXPECT_EQ(AppHooks::shared().active(), &second->state());
    // Both windows send their own launch and daily_active events, so each type must appear twice.
    ASSERT_TRUE(waitUntil([&] { return eventTypes().count("launch") == 2 && eventTypes().count("daily_active") == 2; }));
    EXPECT_EQ(changes.count(), 0); // the flag was set by the first window

    // Closing a window deletes it and its state; the hub lets go of it.
    QPointer<MainWindow> gone(second);
    // Closing deletes the window through WA_DeleteOnClose; afterwards the active state is null
    // rather than falling back to the first window.
    second->close();
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
    EXPECT_EQ(AppHooks::shared().active(), nullptr);
}

// The argument domain turns on render mode by naming an output folder; it is cleared at the end so
// later tests start up normally.
TEST_F(Windows, RenderModeStopsTheStartUpAfterRegisteringTheWindow)
{
    Defaults::shared().setArgumentDomain(
        {{QStringLiteral("MarovelRenderOnboarding"), TestSupport::root() + QStringLiteral("/shots")}});
    auto *window = MainWindow::openNew();
    EXPECT_EQ(AppHooks::shared().active(), &window->state());
    // The window's own start-up still runs (its pane lists and watches its folder); the
    // launch events never follow it.
    ASSERT_TRUE(waitUntil([&] { return window->state().activePane()->watcher() != nullptr; }));
    // The missing events are checked only after delivery is confirmed, so their absence cannot be
    // put down to a delivery still in flight.
    ASSERT_TRUE(TestSupport::telemetryDelivered());
    EXPECT_FALSE(eventTypes().contains("launch"));
    EXPECT_FALSE(eventTypes().contains("daily_active"));
    EXPECT_EQ(ModelDownload::shared().state().kind, ModelDownload::State::Kind::idle);
    // Render mode never reaches the download step, so the flag stays unset.
    EXPECT_FALSE(Defaults::shared().boolValue(QStringLiteral("autoModelTried")));
    Defaults::shared().setArgumentDomain({});
}

TEST_F(Windows, PathsOpenedBeforeAnyWindowAreRevealedInTheFirstWindowOnly)
{
    const QString first = TestSupport::makeFolder(QStringLiteral("a")) + QStringLiteral("/one.txt");
    const QString second = TestSupport::makeFolder(QStringLiteral("b")) + QStringLiteral("/two.txt");
    TestSupport::writeFile(first, "1");
    TestSupport::writeFile(second, "2");
    QSignalSpy activated(&AppHooks::shared(), &AppHooks::activated);

    // With no window open, each call replaces the pending list rather than extending it, and
    // nothing is activated yet.
    AppHooks::shared().openExternal({first});
    AppHooks::shared().openExternal({second}); // replaces, does not extend
    EXPECT_EQ(AppHooks::shared().pending(), QStringList{second});
    EXPECT_EQ(activated.count(), 0);

    // The first window takes the pending paths, activates once, and reveals the last of them
    // inside its folder, emptying the list.
    auto *window = MainWindow::openNew();
    EXPECT_TRUE(AppHooks::shared().pending().isEmpty());
    EXPECT_EQ(activated.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return paneOf(window)->selection() == QSet<QString>{second}; }));
    EXPECT_EQ(paneOf(window)->current(), QFileInfo(second).path());

    // The list was already used up, so a later window starts with no selection and no further
    // activation.
    auto *other = MainWindow::openNew();
    TestSupport::finishWork();
    EXPECT_TRUE(paneOf(other)->selection().isEmpty());
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(Windows, OpeningFromOutsideRevealsTheLastExistingPathAndActivatesOnce)
{
    const QString a = TestSupport::makeFolder(QStringLiteral("a"));
    const QString b = TestSupport::makeFolder(QStringLiteral("b"));
    for (const QString name : {"a/x.txt", "a/y.txt", "b/z.txt"})
        TestSupport::writeFile(TestSupport::root() + u'/' + name, "x");
    const QString missing = TestSupport::root() + QStringLiteral("/missing");

    // Each case names where the pane should end up and what it should select; an empty folder
    // means the pane stays where it started.
    const struct {
        const char *name;
        QStringList paths;
        QString folder;          // where the pane ends
        QSet<QString> selection; // after the listing
    } cases[] = {
        {"two files in two folders", {a + "/x.txt", b + "/z.txt"}, b, {b + "/z.txt"}},
        {"two files in one folder", {a + "/x.txt", a + "/y.txt"}, a, {a + "/y.txt"}},
        {"a folder and a missing path", {b, missing}, b, {}},
        {"only missing paths", {missing}, QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *window = MainWindow::openNew();
        PaneState *pane = paneOf(window);
        // The pane first lists the test root, so `start` and the back history are settled before
        // the paths arrive.
        pane->go(TestSupport::root(), false);
        ASSERT_TRUE(waitUntil([&] { return !pane->items().isEmpty(); }));
        const QString start = pane->current();
        const QStringList backBefore = pane->back();
        QSignalSpy activated(&AppHooks::shared(), &AppHooks::activated);

        AppHooks::shared().openExternal(c.paths);
        EXPECT_EQ(activated.count(), 1);
        // Worked case: {b, missing} ends in b with nothing selected because b is a folder;
        // {missing} alone leaves the pane at `start`.
        const QString folder = c.folder.isEmpty() ? start : c.folder;
        EXPECT_EQ(pane->current(), folder);
        ASSERT_TRUE(waitUntil([&] { return pane->selection() == c.selection && !pane->items().isEmpty(); }));
        // Lets the pending listings finish; the selection must survive any listing that arrives
        // late.
        TestSupport::finishWork(); // a later listing must not take the selection away
        EXPECT_EQ(pane->selection(), c.selection);
        // When nothing existed, the pane does not move and back stays the same; otherwise the move
        // puts `start` on the back history.
        if (c.folder.isEmpty())
            EXPECT_EQ(pane->back(), backBefore);
        else
            EXPECT_TRUE(pane->back().contains(start));
        // Each case uses a new window, so no case inherits the pane of the one before.
        window->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(Windows, DelegateOpensWindowsForTheLaunchAndForLaterStarts)
{
    const QString folder = TestSupport::makeFolder(QStringLiteral("docs"));
    const QString file = folder + QStringLiteral("/report.txt");
    TestSupport::writeFile(file, "x");
    // Counts visible main windows only; a window that is hidden or not a MainWindow does not
    // count.
    const auto windows = [] {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            count += qobject_cast<MainWindow *>(widget) && widget->isVisible();
        return count;
    };
    MarovelDelegate delegate;

    // A launch with a path opens a window that selects the file.
    delegate.open({file}, AppDelegate::Origin::launch);
    ASSERT_EQ(windows(), 1);
    auto *first = MainWindow::of(AppHooks::shared().active());
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitUntil([&] { return paneOf(first)->selection() == QSet<QString>{file}; }));

    // A later start without paths brings the window forward; with paths they go to it.
    delegate.open({}, AppDelegate::Origin::forwarded);
    // A forwarded open goes to the existing window: folder + "/.." resolves to the test root,
    // which becomes the pane's folder, and no second window appears.
    delegate.open({folder + "/.."}, AppDelegate::Origin::forwarded);
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(paneOf(first)->current(), TestSupport::root());

    // With no window left, a later start opens one that shows its paths.
    QPointer<MainWindow> gone(first);
    first->close();
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
    // Once the last window has been deleted, a forwarded open creates a new one and reveals the
    // file there; an empty open after that only brings that window forward.
    delegate.open({file}, AppDelegate::Origin::forwarded);
    ASSERT_EQ(windows(), 1);
    auto *second = MainWindow::of(AppHooks::shared().active());
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntil([&] { return paneOf(second)->selection() == QSet<QString>{file}; }));
    delegate.open({}, AppDelegate::Origin::forwarded);
    EXPECT_EQ(windows(), 1);
}

// Only real bool and number values are read: no stored value gives true, 0 and false give false,
// and even the string "false" gives true.
TEST(AppHooks, MenuBarAgentSettingReadsLikeABoolWithTrueAsFallback)
{
    const struct {
        QVariant stored;
        bool visible;
    } cases[] = {
        {QVariant(), true}, {QVariant(false), false}, {QVariant(true), true},
        {QVariant(0), false}, {QVariant(1), true}, {QVariant(QStringLiteral("false")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // An invalid QVariant stands for "never stored", so the key is removed to exercise the
        // fallback.
        if (c.stored.isValid())
            Defaults::shared().setValue(QStringLiteral("menuBarAgentVisible"), c.stored);
        else
            Defaults::shared().remove(QStringLiteral("menuBarAgentVisible"));
        EXPECT_EQ(AppHooks::menuBarAgentVisible(), c.visible);
    }
}

} // namespace
