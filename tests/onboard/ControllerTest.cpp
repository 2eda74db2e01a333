// The onboarding without widgets: the window's two decisions, the developer switches, the
// model step's mapping, the six actions with their usage events and the order of their
// effects, and the model download they start (on a loopback mirror).
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "OnboardTestSupport.h"
#include "PaneState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace OnboardTest;

namespace {

using Kind = OnboardingBrain::Kind;

struct Onboarding : testing::Test
{
    // Every test runs with the Chinese interface texts, so statuses compare with the Chinese
    // strings.
    ScopedLanguage chinese{"zh-Hans"};

    // Stored settings are cleared before each test, so flags from one test never leak into the
    // next.
    Onboarding() { resetSettings(); }
    // Queued events are handled before the test's objects go away.
    ~Onboarding() override { BrowserTest::settle(); }
};

// A window model, a download and the controller over both, its events recorded and its
// closing counted.
struct Live
{
    Live()
    {
        // The recorder is attached before any action, so every usage event is captured; closing
        // only counts.
        events.attach(controller);
        controller.setOnClose([this] { ++closed; });
    }

    // Members start in declaration order, so state and dl exist before the controller takes
    // references to them.
    BrowserState state;
    Download dl;
    OnboardingController controller{state, dl.download};
    Events events;
    int closed = 0;
};

} // namespace

// A force shows the window whatever the completed flag says; without one, completed does nothing,
// ready with onboarding not completed finishes silently, and anything else shows.
TEST_F(Onboarding, DecisionTestsTheForceBeforeTheCompletedFlag)
{
    using D = OnboardingDecision;
    const struct
    {
        bool completed, forced, ready;
        D expected;
    } cases[] = {
        {false, false, true, D::completeSilently}, // all in place: silent
        {false, false, false, D::show},
        {true, false, false, D::nothing},
        {true, false, true, D::nothing},
        {true, true, true, D::show}, // "-onboardingCompleted YES" or a preview
        {false, true, true, D::show},
    };
    // On failure the three inputs are streamed in order.
    for (const auto &c : cases)
        EXPECT_EQ(decideOnboarding(c.completed, c.forced, c.ready), c.expected)
            << c.completed << c.forced << c.ready;
}

// The banner only appears on a turn from not ready to ready, and only while there has been no
// first success and no earlier banner.
TEST_F(Onboarding, BannerOnlyOnATurnToReadyBeforeAnyFirstWinOrEarlierBanner)
{
    const struct
    {
        bool was, now, hadFirstWin, shown, expected;
    } cases[] = {
        {false, true, false, false, true},
        {false, true, true, false, false},  // the sample demo ran or a rename was accepted
        {false, true, false, true, false},  // offered once
        {true, false, false, false, false}, // Ollama stopped
        {true, true, false, false, false},  // no change
        {false, false, false, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decideFirstWinBanner(c.was, c.now, c.hadFirstWin, c.shown), c.expected)
            << c.was << c.now << c.hadFirstWin << c.shown;
}

// The preview argument is only taken for exact, case-sensitive values and then also forces the
// window; the completed argument forces by its presence alone.
TEST_F(Onboarding, SwitchesReadTheArgumentsExactly)
{
    Defaults &defaults = Defaults::shared();
    const struct
    {
        QVariantMap arguments;
        std::optional<Kind> preview;
        bool forced;
    } cases[] = {
        {{}, std::nullopt, false},
        {{{"MarovelOnboardingPreview", "downloading"}}, Kind::downloading, true},
        {{{"MarovelOnboardingPreview", "failed"}}, Kind::failed, true},
        {{{"MarovelOnboardingPreview", "ready"}}, Kind::ready, true},
        {{{"MarovelOnboardingPreview", "Ready"}}, std::nullopt, false},
        {{{"MarovelOnboardingPreview", "downloaded"}}, std::nullopt, false},
        {{{"onboardingCompleted", "YES"}}, std::nullopt, true},
        {{{"onboardingCompleted", false}}, std::nullopt, true}, // only the key's presence counts
    };
    for (const auto &c : cases) {
        // The argument domain is replaced whole for each case.
        defaults.setArgumentDomain(c.arguments);
        const std::optional<OnboardingBrain> preview = OnboardingRenderer::previewBrain();
        // The case's arguments as JSON, so a failure shows which one broke.
        const std::string given = QJsonDocument(QJsonObject::fromVariantMap(c.arguments)).toJson().toStdString();
        EXPECT_EQ(preview.has_value(), c.preview.has_value()) << given;
        if (preview && c.preview) {
            EXPECT_EQ(preview->kind, *c.preview);
        }
        EXPECT_EQ(OnboardingRenderer::isForced(), c.forced) << given;
    }
    // The downloading preview carries fixed progress, source and size values, compared here as a
    // whole brain.
    defaults.setArgumentDomain({{"MarovelOnboardingPreview", "downloading"}});
    EXPECT_EQ(OnboardingRenderer::previewBrain(), OnboardingBrain::downloading(0.43, "ModelScope", 900));
    defaults.setArgumentDomain({});
    // Stored in the file, "onboardingCompleted" forces nothing.
    defaults.setValue("onboardingCompleted", true);
    EXPECT_FALSE(OnboardingRenderer::isForced());

    // hadFirstWin is true once either flag is stored true; an absent flag and a false one count
    // the same.
    const struct
    {
        std::optional<bool> sampleDemoRan, hasAcceptedRename;
        bool expected;
    } flags[] = {
        {std::nullopt, std::nullopt, false},
        {true, std::nullopt, true},
        {std::nullopt, true, true},
        {false, false, false},
        {false, true, true},
    };
    for (const auto &f : flags) {
        // Each flag is stored when the case has a value and removed when it has none.
        for (const auto &[name, value] : {std::pair{"sampleDemoRan", f.sampleDemoRan},
                                          std::pair{"hasAcceptedRename", f.hasAcceptedRename}}) {
            if (value)
                defaults.setValue(name, *value);
            else
                defaults.remove(name);
        }
        EXPECT_EQ(OnboardingFlags::hadFirstWin(), f.expected);
    }
}

// Preparing with the flag unset is a download at its progress, preparing at 1.0 with the flag set
// is verifying, failure keeps its message, ready stays ready and not ready needs setup.
TEST_F(Onboarding, ModelStepMapsTheEngineStatusAndThePreviewWins)
{
    using S = LocalBrain::Status;
    const struct
    {
        S status;
        OnboardingBrain expected;
    } cases[] = {
        {{S::Kind::preparing, 0.25, false, {}}, OnboardingBrain::downloading(0.25, "ModelScope", 512)},
        {{S::Kind::preparing, 1.0, true, {}}, OnboardingBrain::verifying()},
        {{S::Kind::failed, 0, false, "磁盘空间不足"}, OnboardingBrain::failed("磁盘空间不足")},
        {{S::Kind::ready, 0, false, {}}, OnboardingBrain::ready()},
        {{S::Kind::notReady, 0, false, {}}, OnboardingBrain::needsSetup()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingController::brainOf(c.status, "ModelScope", 512), c.expected);

    // A live controller follows the scan state: the engine coming up turns the model step ready
    // and emits changed.
    Live live;
    EXPECT_EQ(live.controller.brain(), OnboardingBrain::needsSetup());
    QSignalSpy changed(&live.controller, &OnboardingController::changed);
    live.state.scan().setOllamaUp(true);
    EXPECT_EQ(live.controller.brain(), OnboardingBrain::ready());
    EXPECT_GE(changed.size(), 1) << "the sheet redraws when Ollama comes up";
    // A preview argument overrides the real status.
    Defaults::shared().setArgumentDomain({{"MarovelOnboardingPreview", "failed"}});
    EXPECT_EQ(live.controller.brain().kind, Kind::failed) << "the preview is shown even with a ready engine";
}

// Step one counts as done from the start, and skip and advance both send step1:done and move to
// the model step without closing.
TEST_F(Onboarding, StepOneIsAlwaysDoneAndSkipMovesOnLikeContinue)
{
    // The mirror lives across both rounds, since leaving step one can start the download.
    Mirror mirror;
    for (const bool skip : {false, true}) {
        Live live;
        const OnboardingState state = live.controller.state();
        EXPECT_TRUE(isStepDone(state, OnboardingStep::permission));
        EXPECT_FALSE(isStepDone(state, OnboardingStep::brain));
        EXPECT_FALSE(isStepDone(state, OnboardingStep::firstWin));
        const OnboardingActions actions = live.controller.actions();
        (skip ? actions.skip : actions.advance)();
        EXPECT_EQ(live.events.sent, QStringList{"step1:done"}) << skip;
        EXPECT_EQ(live.controller.step(), OnboardingStep::brain);
        EXPECT_EQ(live.closed, 0);
    }
}

// Leaving step one only requests the model when no download has been tried, the engine is down,
// and neither render nor preview mode is on.
TEST_F(Onboarding, LeavingStepOneStartsTheDownloadOnlyWhenNothingIsPrepared)
{
    enum class Setup { nothing, downloading, failed, ready, render, preview };
    const struct
    {
        Setup setup;
        const char *mirrorPath;
        qsizetype requestsAfter; // at the mirror, once step 1 is left
        Kind brainAfter;
    } cases[] = {
        {Setup::nothing, "/model", 1, Kind::downloading},
        {Setup::downloading, "/model", 1, Kind::downloading}, // the running one is left alone
        {Setup::failed, "/missing", 1, Kind::failed},         // a retry is the user's choice
        {Setup::ready, "/model", 0, Kind::ready},
        {Setup::render, "/model", 0, Kind::needsSetup},
        {Setup::preview, "/model", 0, Kind::downloading}, // the preview's, not a real one
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.setup));
        // Settings are cleared each round, because earlier rounds leave arguments and stored flags
        // behind.
        resetSettings();
        Mirror mirror(c.mirrorPath);
        Live live;
        switch (c.setup) {
        case Setup::nothing: break;
        case Setup::downloading:
            live.dl.download.start(ModelDownload::defaultFile());
            // One request is already made here; advancing must not make a second.
            ASSERT_TRUE(waitUntil([&] { return mirror.hits() == 1; }));
            break;
        // The "/missing" path makes the attempt fail; leaving step one must not retry it, so the
        // count stays 1.
        case Setup::failed:
            live.dl.download.start(ModelDownload::defaultFile());
            ASSERT_TRUE(waitUntil([&] { return live.controller.brain().kind == Kind::failed; }));
            break;
        case Setup::ready: live.state.scan().setOllamaUp(true); break;
        case Setup::render:
            // Render mode starts nothing, so the step stays at needs setup.
            Defaults::shared().setArgumentDomain({{"MarovelRenderOnboarding", TestSupport::root() + "/shots"}});
            break;
        case Setup::preview:
            Defaults::shared().setArgumentDomain({{"MarovelOnboardingPreview", "downloading"}});
            break;
        }
        live.controller.advance();
        EXPECT_EQ(live.controller.step(), OnboardingStep::brain);
        // Each request to the mirror is an attempt of the download, counted when it begins.
        EXPECT_EQ(live.dl.download.attempts(), c.requestsAfter);
        // The wait returns at once for zero expected requests; the exact check that follows
        // catches any extra request.
        EXPECT_TRUE(waitUntil([&] { return mirror.hits() >= c.requestsAfter; }));
        EXPECT_EQ(mirror.hits(), c.requestsAfter);
        EXPECT_EQ(live.controller.brain().kind, c.brainAfter);
        // Cancelled so no download outlives its round.
        live.dl.download.cancel();
    }
}

// startBrainIfNeeded does nothing under render or preview arguments and starts the download once
// both are gone.
TEST_F(Onboarding, StartBrainIfNeededNeverRunsInRenderOrPreviewMode)
{
    Mirror mirror;
    Live live;
    for (const QVariantMap &arguments : {QVariantMap{{"MarovelRenderOnboarding", "/tmp/shots"}},
                                         QVariantMap{{"MarovelOnboardingPreview", "ready"}}}) {
        Defaults::shared().setArgumentDomain(arguments);
        live.controller.startBrainIfNeeded();
        EXPECT_EQ(live.dl.download.state().kind, ModelDownload::State::Kind::idle);
    }
    Defaults::shared().setArgumentDomain({});
    live.controller.startBrainIfNeeded();
    EXPECT_EQ(live.dl.download.state().kind, ModelDownload::State::Kind::downloading);
    // The retry buttons start it whatever runs; the download itself ignores a second start.
    live.controller.actions().retryBrain();
    ASSERT_TRUE(waitUntil([&] { return mirror.hits() == 1; }));
    EXPECT_EQ(live.dl.download.attempts(), 1); // a second request would be a second attempt
    live.dl.download.cancel();
}

// Advancing again while the download runs skips step two and reaches step three before the model
// is ready.
TEST_F(Onboarding, ContinueDuringTheDownloadSkipsStepTwoAndStepThreeWaitsForIt)
{
    Mirror mirror;
    Live live;
    live.controller.advance();
    ASSERT_EQ(live.controller.brain().kind, Kind::downloading);
    live.controller.advance();
    EXPECT_EQ(live.events.sent, QStringList({"step1:done", "step2:skip"}));
    EXPECT_EQ(live.controller.step(), OnboardingStep::firstWin);
    EXPECT_FALSE(live.controller.state().brain.isReady());

    QSignalSpy changed(&live.controller, &OnboardingController::changed);
    // Once the mirror is released, the download completes and the step turns ready with no action
    // taken.
    mirror.release();
    ASSERT_TRUE(waitUntil([&] { return live.controller.state().brain.isReady(); }, 30000))
        << "the finished download makes the model step ready on its own";
    EXPECT_GE(changed.size(), 2);
    EXPECT_EQ(live.events.sent.size(), 2) << "no event without a user action";
}

// The sample action sends its event, stores completion, closes, then opens a new, empty sample
// folder in the active pane.
TEST_F(Onboarding, RunSampleSendsStoresClosesThenOpensTheSampleFolder)
{
    Live live;
    live.state.scan().setOllamaUp(true);
    live.controller.setStep(OnboardingStep::firstWin);
    QStringList order;
    live.controller.setTelemetrySink([&](const Telemetry::Event &event) { order << "event " + event.payload().extra; });
    // Records the completed flag as 1 or 0 each time it is stored.
    QObject::connect(&Defaults::shared(), &Defaults::changed, &live.controller, [&](const QString &name) {
        if (name == "onboardingCompleted")
            order << "stored " + QString::number(Defaults::shared().boolValue(name));
    });
    live.controller.setOnClose([&] { order << "closed"; });
    QObject::connect(&live.state.naming(), &NamingRuns::sampleDemoDirChanged, &live.controller,
                     [&] { order << "sample folder"; });

    live.controller.actions().runSample();
    EXPECT_EQ(order, QStringList({"event step3:done", "stored 1", "closed", "sample folder"}));
    const QString folder = live.state.naming().sampleDemoDir();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(live.state.activePane()->current(), folder);
    EXPECT_TRUE(Defaults::shared().boolValue("sampleDemoRan"));
    EXPECT_TRUE(live.controller.state().sampleRan);
    EXPECT_TRUE(isStepDone(live.controller.state(), OnboardingStep::firstWin));
}

// Step one always sends done; step two sends done only with the engine up; step three sends done
// only after a stored first success, whatever the engine says.
TEST_F(Onboarding, FinishSendsTheStepByItsOwnRuleAndStoresBeforeClosing)
{
    const struct
    {
        OnboardingStep step;
        bool ollamaUp;
        std::optional<const char *> firstWinKey; // stored true before finishing
        const char *expected;
    } cases[] = {
        {OnboardingStep::permission, false, std::nullopt, "step1:done"},
        {OnboardingStep::brain, true, std::nullopt, "step2:done"},
        {OnboardingStep::brain, false, std::nullopt, "step2:skip"},
        {OnboardingStep::firstWin, true, std::nullopt, "step3:skip"}, // no first success yet
        {OnboardingStep::firstWin, false, "sampleDemoRan", "step3:done"},
        {OnboardingStep::firstWin, false, "hasAcceptedRename", "step3:done"},
    };
    for (const auto &c : cases) {
        resetSettings();
        Live live;
        live.state.scan().setOllamaUp(c.ollamaUp);
        if (c.firstWinKey)
            Defaults::shared().setValue(*c.firstWinKey, true);
        live.controller.setStep(c.step);
        bool storedWhenClosed = false;
        // Read at closing time, so it proves completion was stored before the window closed.
        live.controller.setOnClose([&] { storedWhenClosed = Defaults::shared().boolValue("onboardingCompleted"); });
        live.controller.actions().finish();
        EXPECT_EQ(live.events.sent, QStringList{c.expected});
        EXPECT_TRUE(storedWhenClosed) << c.expected;
        // The window's dismiss handler then finds onboarding completed: no second event.
        live.controller.sheetDismissed();
        EXPECT_EQ(live.events.sent.size(), 1) << c.expected;
    }
}

// Skipping from the last step acts as finish: one step3:skip, one closing, and completion stored.
TEST_F(Onboarding, AdvanceFromTheLastStepFinishes)
{
    Live live;
    live.controller.setStep(OnboardingStep::firstWin);
    live.controller.actions().skip();
    EXPECT_EQ(live.events.sent, QStringList{"step3:skip"});
    EXPECT_EQ(live.closed, 1);
    EXPECT_TRUE(Defaults::shared().boolValue("onboardingCompleted"));
}

// The first dismissal sends a skip even with the engine up; the second finds completion stored and
// sends nothing.
TEST_F(Onboarding, ASheetClosedWithoutItsButtonsSendsOneSkipEvenWhenReady)
{
    Live live;
    live.state.scan().setOllamaUp(true);
    live.controller.setStep(OnboardingStep::brain);
    live.controller.sheetDismissed();
    live.controller.sheetDismissed();
    EXPECT_EQ(live.events.sent, QStringList{"step2:skip"});
    EXPECT_TRUE(Defaults::shared().boolValue("onboardingCompleted"));
}
