// A real window content's first-run decisions: the sheet 0.6 s after showing, the silent
// completion, the forced sheet, the replay, the dismiss handler's one event (on the wire,
// to a loopback usage service), and the first-win banner with its one-time key.
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "OnboardTestSupport.h"
#include "PaneState.h"
#include "TelemetryDelivered.h"
#include "kit/SheetPresenter.h"
#include "onboarding/FirstWinBanner.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingSheet.h"
#include "onboarding/OnboardingSheetBody.h"
#include "window/ContentView.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace OnboardTest;

namespace {

// The getter, setter and change signal of the onboarding flag on WindowSheets; sheet() asks the
// view's presenter for the dialog shown under this flag, so a null result means no onboarding
// sheet is open.
const SheetPresenter::Flag onboardingFlag{&WindowSheets::showOnboarding, &WindowSheets::setShowOnboarding, &WindowSheets::showOnboardingChanged};

// The onboarding events that reached the usage service, as "step1:done".
QStringList onboardingEvents(const Loopback::Server &service)
{
    QStringList sent;
    // Only the first entry of each request's "events" array is examined, so a request that batched
    // several events would count once here.
    for (const Loopback::Request &request : service.requests()) {
        // A body that is not JSON, or that has no "events", gives an empty object; QJsonArray::at
        // out of range returns an undefined value, so the type compares unequal and the request is
        // skipped.
        const QJsonObject event = QJsonDocument::fromJson(request.body).object()["events"].toArray().at(0).toObject();
        if (event["type"].toString() == "onboarding_step")
            sent << event["extra"].toString();
    }
    return sent;
}

// A window content over a folder, with usage events sent to a loopback service and the
// model download's mirror on loopback too.
struct Window
{
    // By default the engine is not ready, which is the start value under which the sheet is
    // expected to appear; a ready engine completes silently.
    Window(bool ollamaUp = false)
    {
        // Set in the body because service.base() exists only once the member is built, and before
        // the view is created so its usage events go to the loopback service.
        qputenv("MAROVEL_TELEMETRY_URL", service.base().toUtf8());
        state.activePane()->go(BrowserTest::makeTree("home-folder", {"a.txt"}), false);
        // Lets the navigation into the folder finish before readiness is set and the view is
        // built.
        BrowserTest::settle();
        // Readiness is set before the view exists, so it counts as the start value and not as a
        // change; the banner tests depend on that difference.
        state.scan().setOllamaUp(ollamaUp);
        view = new ContentView(state);
        view->resize(1280, 800);
    }
    ~Window()
    {
        // The view is deleted first, while state, service and mirror still exist.
        delete view;
        // The shared download outlives each window and stepping past step 1 starts it, so it is
        // cancelled here before the mirror it reaches goes away.
        ModelDownload::shared().cancel();
        BrowserTest::settle();
        // Cleared so that code running after this window does not post to a server that is about
        // to close.
        qputenv("MAROVEL_TELEMETRY_URL", "");
    }

    void show()
    {
        view->show();
        // Started right after showing so elapsed() can be checked against the decision delay.
        clock.start();
    }
    QDialog *sheet() const { return view->sheets().shown(onboardingFlag); }
    bool waitForSheet() const { return waitUntil([this] { return sheet() && sheet()->isVisible(); }, 5000); }
    // Dereferences sheet() unchecked, so call it only while the sheet is open.
    QString heading() const { return sheet()->findChild<QLabel *>("onboardingHeading")->text(); }
    // Waits until the pending decision after the content was shown has been taken. Call it
    // before the event loop runs again after showing.
    bool waitForDecision() const
    {
        auto *decision = view->findChild<QTimer *>(QStringLiteral("onboardingDecision"));
        // Returns false when no decision is pending, for example if it already fired because the
        // event loop ran after show().
        if (!decision || !decision->isActive())
            return false;
        QSignalSpy decided(decision, &QTimer::timeout);
        // True only if the timer fires within 5 s.
        return decided.wait(5000);
    }
    void press(const char *control) const
    {
        // Searches only the current sheet, so the sheet must be open.
        QTest::mouseClick(sheet()->findChild<QAbstractButton *>(QString::fromLatin1(control)), Qt::LeftButton);
    }
    // The onboarding events once every event tracked so far has arrived.
    QStringList events() const
    {
        TestSupport::telemetryDelivered();
        return onboardingEvents(service);
    }
    // Null if the view has no child named "firstWinBanner".
    FirstWinBanner *banner() const { return view->findChild<FirstWinBanner *>("firstWinBanner"); }

    // Declared before state and view: members are destroyed in reverse order, after the destructor
    // body has deleted view, so both servers outlive everything that uses them.
    Mirror mirror;
    Loopback::Server service;
    BrowserState state;
    ContentView *view = nullptr;
    QElapsedTimer clock;
};

struct OnboardWindow : testing::Test
{
    // The headings compared below are the zh-Hans texts, so each test runs in that language; it is
    // built before the constructor body, so settings are reset with it already set.
    ScopedLanguage chinese{"zh-Hans"};

    OnboardWindow() { resetSettings(); }
};

} // namespace

TEST_F(OnboardWindow, SheetOpensAfterTheDelayAndLeavingItAnyWaySendsOneEvent)
{
    enum class Leave { escape, closeWindow, xmark };
    // All three ways of leaving must send the same two events: step 1 done by the primary button,
    // then step 2 skipped.
    const struct
    {
        Leave how;
        QStringList expected;
    } cases[] = {
        {Leave::escape, {"step1:done", "step2:skip"}},
        {Leave::closeWindow, {"step1:done", "step2:skip"}},
        {Leave::xmark, {"step1:done", "step2:skip"}}, // finish(): not ready, so skipped
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.how));
        // The previous iteration left onboardingCompleted true, which would keep the sheet closed;
        // resetting makes each case start fresh.
        resetSettings();
        // Built inside the loop so its destructor cancels the download before the next case.
        Window w;
        w.show();
        ASSERT_TRUE(w.waitForSheet());
        // The sheet must not come earlier than the delay, with a 50 ms allowance for timer
        // coarseness.
        EXPECT_GE(w.clock.elapsed(), OnboardingHost::decisionDelayMs - 50);
        EXPECT_EQ(w.sheet()->windowModality(), Qt::WindowModal);
        EXPECT_EQ(w.heading(), "第 1 步 · 先让 Marovel 能读到你的文件");

        // On step 1 the primary button moves to step 2 and records step1:done.
        w.press("onboardingPrimary");
        EXPECT_EQ(w.heading(), "第 2 步 · 准备本地大脑（约 2 GB，一次性）");
        // Exactly one mirror hit shows the download was started once.
        ASSERT_TRUE(waitUntil([&] { return w.mirror.hits() == 1; })) << "leaving step 1 started the download";
        // Kept because w.sheet() turns null as soon as the sheet goes.
        QDialog *sheet = w.sheet();
        switch (c.how) {
        case Leave::escape: QTest::keyClick(sheet, Qt::Key_Escape); break;
        case Leave::closeWindow: sheet->close(); break;
        case Leave::xmark: w.press("onboardingClose"); break;
        }
        ASSERT_TRUE(waitUntil([&] { return !w.sheet(); }));
        EXPECT_FALSE(w.state.sheets().showOnboarding());
        // Exactly one step2:skip, so a close that passes through more than one dismiss path must
        // not report twice.
        EXPECT_EQ(w.events(), c.expected);
        // Leaving by any route marks onboarding complete.
        EXPECT_TRUE(Defaults::shared().boolValue("onboardingCompleted"));
    }
}

TEST_F(OnboardWindow, ReplayOpensAtStepOneAndANewWindowKeepsItClosed)
{
    {
        Window w;
        w.show();
        ASSERT_TRUE(w.waitForSheet());
        w.press("onboardingPrimary");
        // The secondary button on step 2 skips to step 3.
        w.press("onboardingSecondary");
        EXPECT_EQ(w.heading(), "第 3 步 · 拖几个文件试试，或先看示例");
        // The secondary button on step 3 finishes, sending step3:skip.
        w.press("onboardingSecondary"); // "我自己来"
        ASSERT_TRUE(waitUntil([&] { return !w.sheet(); }));
        EXPECT_EQ(w.events(), QStringList({"step1:done", "step2:skip", "step3:skip"}));

        // The settings page's replay.
        Defaults::shared().setValue("onboardingCompleted", false);
        // Clearing the key on a live window reopens the sheet at step 1 without another show().
        ASSERT_TRUE(w.waitForSheet());
        EXPECT_EQ(w.heading(), "第 1 步 · 先让 Marovel 能读到你的文件");
        QTest::keyClick(w.sheet(), Qt::Key_Escape);
        // Events accumulate on the same service, so the replay's step1:skip is appended to the
        // earlier three.
        EXPECT_EQ(w.events(), QStringList({"step1:done", "step2:skip", "step3:skip", "step1:skip"}));
    }
    // Built after the block, so the first window is gone; Escape set completion again, and the
    // fresh decision must open nothing.
    Window next;
    next.show();
    // Called right after show(), before the event loop runs, as waitForDecision requires.
    ASSERT_TRUE(next.waitForDecision());
    EXPECT_EQ(next.sheet(), nullptr);
}

TEST_F(OnboardWindow, DecisionIsSilentWithAReadyEngineUnlessForced)
{
    const struct
    {
        const char *name;
        bool ollamaUp;
        // nullopt leaves the key unset after the reset.
        std::optional<bool> stored;
        // Passed as the argument domain, which can open the sheet even over a stored completion
        // and a ready engine.
        QVariantMap arguments;
        bool sheet;
    } cases[] = {
        {"ready engine", true, std::nullopt, {}, false},
        {"completed before", false, true, {}, false},
        {"forced over completed", true, true, {{"onboardingCompleted", "YES"}}, true},
        {"preview over completed", true, true, {{"MarovelOnboardingPreview", "failed"}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        if (c.stored)
            Defaults::shared().setValue("onboardingCompleted", *c.stored);
        // Set before the window so the decision sees it, and cleared at the end of each case so no
        // later case or test inherits it.
        Defaults::shared().setArgumentDomain(c.arguments);
        Window w(c.ollamaUp);
        w.show();
        if (c.sheet) {
            ASSERT_TRUE(w.waitForSheet());
        } else {
            ASSERT_TRUE(w.waitForDecision());
            EXPECT_EQ(w.sheet(), nullptr);
        }
        // The key reads true in every case: it was stored true beforehand, or written by the
        // silent completion when the engine was ready.
        EXPECT_TRUE(Defaults::shared().boolValue("onboardingCompleted"));
        if (!c.sheet) {
            EXPECT_EQ(w.events(), QStringList()) << "a silent completion sends nothing";
        }
        Defaults::shared().setArgumentDomain({});
    }
}

// The sheet must come only from a decision whose delay ran out while the content was visible.
TEST_F(OnboardWindow, ContentHiddenBeforeTheDelayDecidesNothingAndAnOpenSheetKeepsItsStep)
{
    Window w;
    w.show();
    auto *decision = w.view->findChild<QTimer *>(QStringLiteral("onboardingDecision"));
    // The decision timer is running straight after show().
    ASSERT_TRUE(decision && decision->isActive());
    w.view->hide(); // before the delay ends
    // Hiding stopped the pending decision: nothing is left to decide.
    QCoreApplication::processEvents();
    // Hiding stopped the timer, so no decision can fire later.
    EXPECT_FALSE(decision->isActive());
    EXPECT_FALSE(w.state.sheets().showOnboarding());
    // Showing again starts a fresh decision, which opens the sheet.
    w.view->show();
    ASSERT_TRUE(w.waitForSheet());

    // Hidden and shown again with the sheet open: the sheet stays at its step.
    w.press("onboardingPrimary");
    w.view->hide();
    w.view->show();
    // Showing again runs a new decision; with a sheet already open, it must neither replace the
    // sheet nor restart it at step 1.
    ASSERT_TRUE(w.waitForDecision());
    ASSERT_NE(w.sheet(), nullptr);
    EXPECT_EQ(w.heading(), "第 2 步 · 准备本地大脑（约 2 GB，一次性）");
}

TEST_F(OnboardWindow, BannerOnceWhenTheEngineTurnsReadyAndTryOpensTheSamples)
{
    // Completion is stored so no sheet opens and only the banner logic is exercised.
    Defaults::shared().setValue("onboardingCompleted", true);
    Window w;
    w.show();
    FirstWinBanner *banner = w.banner();
    ASSERT_NE(banner, nullptr);
    // Not ready at start, so no banner.
    EXPECT_FALSE(banner->isVisible());

    // Readiness changes after the window opened, which is what shows the banner.
    w.state.scan().setOllamaUp(true);
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
    // The one-time key is written when the banner appears.
    EXPECT_TRUE(Defaults::shared().boolValue("firstWinBannerShown"));
    // Across the content column, between the install banner and the model-download banner.
    auto *column = banner->parentWidget();
    // Waited for because the layout gives the banner its width only after it is shown.
    EXPECT_TRUE(waitUntil([&] { return banner->width() == column->width(); }))
        << banner->width() << " of " << column->width();

    // Try hides the banner, opens the sample demo folder in the active pane and records
    // sampleDemoRan.
    QTest::mouseClick(banner->findChild<QAbstractButton *>("firstWinTry"), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());
    const QString folder = w.state.naming().sampleDemoDir();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(w.state.activePane()->current(), folder);
    EXPECT_TRUE(Defaults::shared().boolValue("sampleDemoRan"));

    // Ollama stops and comes back: the key is set, no second banner.
    w.state.scan().setOllamaUp(false);
    // Running the work between changes makes each change reported separately, so "comes back" is a
    // real second change.
    TestSupport::finishWork(); // the readiness is reported after each change, not once for both
    w.state.scan().setOllamaUp(true);
    TestSupport::finishWork();
    // firstWinBannerShown was already set, so the second ready change shows nothing.
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(OnboardWindow, NoBannerForAStartValueAFirstWinOrAnEarlierBanner)
{
    const struct
    {
        const char *name;
        bool readyAtStart;
        // Any one of these keys, already true, suppresses the banner.
        const char *storedKey; // true before the window opens
    } cases[] = {
        {"ready when the window opens", true, nullptr},
        {"sample demo ran", false, "sampleDemoRan"},
        {"a rename was accepted", false, "hasAcceptedRename"},
        {"shown before", false, "firstWinBannerShown"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        // Keeps the onboarding sheet away so only the banner decision is tested.
        Defaults::shared().setValue("onboardingCompleted", true);
        if (c.storedKey)
            Defaults::shared().setValue(c.storedKey, true);
        Window w(c.readyAtStart);
        w.show();
        // For the window that started ready this sets the same value, so no change is seen.
        w.state.scan().setOllamaUp(true); // a change only for the windows that started not ready
        TestSupport::finishWork();
        // The banner exists in every case but stays hidden.
        EXPECT_FALSE(w.banner()->isVisible());
    }
}

TEST_F(OnboardWindow, DismissOnlyHidesTheBanner)
{
    Defaults::shared().setValue("onboardingCompleted", true);
    Window w;
    w.show();
    w.state.scan().setOllamaUp(true);
    ASSERT_TRUE(waitUntil([&] { return w.banner()->isVisible(); }));
    // Captured before the click to show that dismissing does not navigate.
    const QString folder = w.state.activePane()->current();
    QTest::mouseClick(w.banner()->findChild<QAbstractButton *>("firstWinDismiss"), Qt::LeftButton);
    EXPECT_FALSE(w.banner()->isVisible());
    EXPECT_EQ(w.state.activePane()->current(), folder);
    // Still empty because the demo never ran.
    EXPECT_TRUE(w.state.naming().sampleDemoDir().isEmpty());
}
