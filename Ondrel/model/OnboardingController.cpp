/*
 * Decides at window start whether onboarding shows, and runs the sheet's steps for one window. The
 * controller merges the live model state from the scan, the model download and the settings into
 * one changed signal. It turns each step action into one usage event and stores
 * "onboardingCompleted" before closing, so sheetDismissed, called afterwards, sends nothing more.
 * A preview switch overrides the live model state wherever it is read.
 */
#include "OnboardingController.h"

#include "BrowserState.h"
#include "Defaults.h"
#include "Localization.h"
#include "ModelDownload.h"
#include "Telemetry.h"

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

// Force is checked first, so a forced run shows even when completed; after that, completed wins
// over readiness. Example: completed=false, forced=false, brainReady=true gives completeSilently,
// while brainReady=false gives show.
OnboardingDecision decideOnboarding(bool completed, bool forced, bool brainReady)
{
    if (forced)
        return OnboardingDecision::show;
    if (completed)
        return OnboardingDecision::nothing;
    if (brainReady)
        return OnboardingDecision::completeSilently;
    return OnboardingDecision::show;
}

bool decideFirstWinBanner(bool wasReady, bool isReady, bool hadFirstWin, bool bannerShown)
{
    // True only for wasReady=false, isReady=true, hadFirstWin=false, bannerShown=false; a
    // ready-to-ready repeat or an earlier banner gives false.
    return !wasReady && isReady && !hadFirstWin && !bannerShown;
}

OnboardingController::OnboardingController(BrowserState &state, QObject *parent)
    : OnboardingController(state, ModelDownload::shared(), parent)
{
}

OnboardingController::OnboardingController(BrowserState &state, ModelDownload &download, QObject *parent)
    : QObject(parent), m_state(state), m_download(download), m_sink(&Telemetry::track)
{
    connect(&m_state.scan(), &ScanProgress::ollamaUpChanged, this, &OnboardingController::changed);
    connect(&m_download, &ModelDownload::stateChanged, this, &OnboardingController::changed);
    connect(&m_download, &ModelDownload::sourceLabelChanged, this, &OnboardingController::changed);
    connect(&m_download, &ModelDownload::downloadedMBChanged, this, &OnboardingController::changed);
    // Only the sampleDemoRan key matters here because state() reads it; every other settings
    // change is ignored.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &name) {
        if (name == key(OnboardingKeys::sampleDemoRan))
            emit changed();
    });
    // The preview's failure reason is a translated text.
    connect(&Loc::shared(), &Loc::revisionChanged, this, &OnboardingController::changed);
}

void OnboardingController::setStep(OnboardingStep step)
{
    // Setting the same step again emits nothing, so listeners redraw only on a real change.
    if (step == m_step)
        return;
    m_step = step;
    emit changed();
}

OnboardingState OnboardingController::state() const
{
    return {m_step, brain(), Defaults::shared().boolValue(key(OnboardingKeys::sampleDemoRan))};
}

OnboardingBrain OnboardingController::brain() const
{
    // The preview is checked before the live sources, so in preview mode real download progress
    // never shows.
    if (std::optional<OnboardingBrain> preview = OnboardingRenderer::previewBrain())
        return *preview;
    return brainOf(LocalBrain::status(m_state.scan().ollamaUp(), m_download.state()), m_download.sourceLabel(),
                   m_download.downloadedMB());
}

OnboardingBrain OnboardingController::brainOf(const LocalBrain::Status &status, const QString &source, qint64 mb)
{
    using Kind = LocalBrain::Status::Kind;
    switch (status.kind) {
    case Kind::preparing:
        // An indeterminate preparing status becomes verifying; otherwise its progress becomes the
        // download fraction, with source and megabytes taken from the download.
        return status.indeterminate ? OnboardingBrain::verifying()
                                    : OnboardingBrain::downloading(status.progress, source, mb);
    case Kind::failed: return OnboardingBrain::failed(status.message);
    case Kind::ready: return OnboardingBrain::ready();
    case Kind::notReady: return OnboardingBrain::needsSetup();
    }
    // Reached only for a kind outside the enum.
    return OnboardingBrain::needsSetup();
}

OnboardingActions OnboardingController::actions()
{
    OnboardingActions actions;
    // Each closure captures this, so the controller must outlive whatever holds these actions.
    actions.advance = [this] { advance(); };
    // Skipping is moving on; the event's flag says whether the step was done.
    actions.skip = actions.advance;
    actions.retryBrain = [this] { retryBrain(); };
    actions.runSample = [this] { runSample(); };
    actions.finish = [this] { finish(); };
    return actions;
}

void OnboardingController::advance()
{
    switch (m_step) {
    case OnboardingStep::permission:
        // The event is sent before the step changes, so it records the step being left; for the
        // brain step, readiness at that moment decides whether it counts as done.
        track(OnboardingStep::permission, true);
        setStep(OnboardingStep::brain);
        // Runs after the step has become brain, so the download begins as the model step appears.
        startBrainIfNeeded();
        break;
    case OnboardingStep::brain:
        track(OnboardingStep::brain, brain().isReady());
        setStep(OnboardingStep::firstWin);
        break;
    case OnboardingStep::firstWin:
        // finish sends its own event, so none is sent here.
        finish();
        break;
    }
}

void OnboardingController::finish()
{
    bool done = false;
    switch (m_step) {
    case OnboardingStep::permission: done = true; break;
    case OnboardingStep::brain: done = brain().isReady(); break;
    // The last step counts as done by the stored flags (sample ran or a rename accepted), not by
    // the state's sampleRan alone.
    case OnboardingStep::firstWin: done = OnboardingFlags::hadFirstWin(); break;
    }
    track(m_step, done);
    close();
}

void OnboardingController::runSample()
{
    // The event goes first, and close stores completion before the demo opens, so a later
    // sheetDismissed finds onboarding completed.
    track(OnboardingStep::firstWin, true);
    close();
    m_state.naming().startSampleDemo();
}

void OnboardingController::retryBrain()
{
    // Starts the default file whatever the current state is.
    m_download.start(ModelDownload::defaultFile());
}

void OnboardingController::startBrainIfNeeded()
{
    // Render and preview modes never start a real download.
    if (OnboardingRenderer::outputDir() || OnboardingRenderer::previewBrain())
        return;
    // Only needsSetup starts it; a failed download waits for retryBrain, and downloading,
    // verifying or ready leave it alone.
    if (brain().kind == OnboardingBrain::Kind::needsSetup)
        m_download.start(ModelDownload::defaultFile());
}

void OnboardingController::sheetDismissed()
{
    // finish and runSample store completion first, so this returns for them and the sheet yields
    // exactly one event.
    if (Defaults::shared().boolValue(key(OnboardingKeys::completed)))
        return;
    track(m_step, false);
    Defaults::shared().setValue(key(OnboardingKeys::completed), true);
}

void OnboardingController::track(OnboardingStep step, bool done)
{
    // An empty sink drops events instead of being called. The step's enum values 1 to 3 become the
    // event's number.
    if (m_sink)
        m_sink(Telemetry::Event::onboardingStep(qint64(step), done));
}

void OnboardingController::close()
{
    // Stored first, so the window's dismiss handler finds onboarding completed and sends
    // no second event.
    Defaults::shared().setValue(key(OnboardingKeys::completed), true);
    // Without a close handler, only completion is stored.
    if (m_onClose)
        m_onClose();
}
