/*
 * Helpers shared by the action tests: fake desktop entries in the writable data location, a wait
 * for a pane's listing, gates that hold application lookups on worker threads, a scenario future
 * the test completes itself, and a loopback telemetry endpoint. CountingLookup keeps its record in
 * one mutex-guarded Shared block, held by shared_ptr, so every copy of the lookup closure and the
 * test see the same calls and gates. TelemetrySink points the telemetry URL at its server for as
 * long as it lives, so it must be constructed before anything sends events.
 */
#include "ActionTestSupport.h"

#include "TelemetryDelivered.h"
#include "TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace ActionTest {

void installDesktopEntries()
{
    // GenericDataLocation plus "/applications" is where desktop entries are looked up.
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    QDir().mkpath(apps);
    const auto entry = [&](const QString &id, const QString &name, const QString &mime) {
        TestSupport::writeFile(apps + "/" + id, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() +
                                                    "\nExec=true %f\nMimeType=" + mime.toUtf8() + ";\n");
    };
    entry("viewer.desktop", "Picture Viewer", "image/png");
    entry("editor.desktop", "Text Editor", "text/plain");
    // The cache maps each MIME type to its entry, so the lookup finds the viewer for PNG and the
    // editor for plain text.
    TestSupport::writeFile(apps + "/mimeinfo.cache",
                           "[MIME Cache]\nimage/png=viewer.desktop;\ntext/plain=editor.desktop;\n");
}

void enter(BrowserState &state, const QString &folder)
{
    PaneState *pane = state.activePane();
    bool listed = false;
    // Connected before go() so that a listing emitted during the call is still seen; the
    // single-shot connection drops itself after the first signal.
    QObject::connect(pane, &PaneState::listed, pane, [&] { listed = true; }, Qt::SingleShotConnection);
    pane->go(folder, false);
    ASSERT_TRUE(waitUntil([&] { return listed; }));
}

void select(BrowserState &state, const QStringList &paths)
{
    state.activePane()->setSelection(QSet<QString>(paths.cbegin(), paths.cend()));
}

void Gate::wait()
{
    QMutexLocker locker(&m_lock);
    // Loops to ride out spurious wakeups; if open() came first, wait returns at once.
    while (!m_open)
        m_opened.wait(&m_lock);
}

void Gate::open()
{
    QMutexLocker locker(&m_lock);
    m_open = true;
    m_opened.wakeAll();
}

ActionPaneModel::AppsLookup CountingLookup::lookup() const
{
    // Captures the Shared pointer by value so the closure stays valid on a worker after this
    // object goes. The path is recorded and the gate fetched under the lock, but the wait happens
    // outside it, so gate(), asked() and other lookups are not blocked. A path with no gate gets a
    // null pointer and runs straight through.
    return [shared = shared](const QString &path) {
        std::shared_ptr<Gate> gate;
        {
            QMutexLocker locker(&shared->lock);
            shared->asked << path;
            gate = shared->gates.value(path);
        }
        if (gate)
            gate->wait();
        return ActionPaneModel::lookUpApps(path);
    };
}

std::shared_ptr<Gate> CountingLookup::gate(const QString &path)
{
    QMutexLocker locker(&shared->lock);
    auto gate = std::make_shared<Gate>();
    // A second gate for the same path replaces the first.
    shared->gates.insert(path, gate);
    return gate;
}

QStringList CountingLookup::asked() const
{
    QMutexLocker locker(&shared->lock);
    return shared->asked;
}

HeldScenario::HeldScenario(BrowserState &state, const QString &path)
{
    // Started before hold() so the future handed out reads as still running until finish().
    m_promise.reportStarted();
    state.scenarios().hold(path, m_promise.future());
}

void HeldScenario::finish(const ScenarioMatch &match)
{
    m_promise.reportResult(match);
    m_promise.reportFinished();
}

ScenarioMatch matchOf(ScenarioKind kind, const QString &base)
{
    ScenarioMatch match;
    match.kind = kind;
    match.base = base;
    return match;
}

TelemetrySink::TelemetrySink()
    : m_server([](const Loopback::Request &) { return Loopback::Reply::json({}, 204); })
{
    // Telemetry goes to the loopback server, which answers every request with 204.
    qputenv("MAROVEL_TELEMETRY_URL", m_server.base().toUtf8());
}

TelemetrySink::~TelemetrySink()
{
    qputenv("MAROVEL_TELEMETRY_URL", "");
}

QStringList TelemetrySink::extras(const QString &type) const
{
    QStringList found;
    for (const Loopback::Request &request : m_server.requests()) {
        // Every received body is parsed for its "events" array; a body that is not a JSON object
        // yields an empty array.
        const QJsonArray events = QJsonDocument::fromJson(request.body).object()["events"].toArray();
        for (const QJsonValue &event : events) {
            if (event["type"].toString() == type)
                found << event["extra"].toString();
        }
    }
    return found;
}

void TelemetrySink::settle()
{
    ASSERT_TRUE(TestSupport::telemetryDelivered());
}

} // namespace ActionTest
