/*
 * Turns raw numbers into onboarding steps, builds the model states the sheet shows, judges which
 * steps count as done, and reads the developer switches and first-win flags from the shared
 * settings. The switches are read again on each call, so a changed setting shows at the next
 * query.
 */
#include "Onboarding.h"

#include "Defaults.h"
#include "Localization.h"

// Only 1, 2 and 3 map to steps, matching the enum's values; 0 or 4 gives nothing.
std::optional<OnboardingStep> onboardingStepFromRaw(int raw)
{
    switch (raw) {
    case 1: return OnboardingStep::permission;
    case 2: return OnboardingStep::brain;
    case 3: return OnboardingStep::firstWin;
    default: return std::nullopt;
    }
}

OnboardingBrain OnboardingBrain::downloading(double frac, const QString &source, qint64 mb)
{
    OnboardingBrain brain = of(Kind::downloading);
    brain.frac = frac;
    brain.source = source;
    brain.mb = mb;
    return brain;
}

OnboardingBrain OnboardingBrain::failed(const QString &reason)
{
    OnboardingBrain brain = of(Kind::failed);
    brain.reason = reason;
    return brain;
}

bool isStepDone(const OnboardingState &state, OnboardingStep step)
{
    // Every step has a case, so the final false is only reached by a value cast in from outside
    // the enum.
    switch (step) {
    case OnboardingStep::permission: return true;
    case OnboardingStep::brain: return state.brain.isReady();
    case OnboardingStep::firstWin: return state.sampleRan;
    }
    return false;
}

std::optional<QString> OnboardingRenderer::outputDir()
{
    const QString dir = Defaults::shared().string(QString::fromLatin1(OnboardingKeys::render));
    // An empty string counts as unset, so render mode needs a non-empty folder.
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

std::optional<OnboardingBrain> OnboardingRenderer::previewBrain()
{
    const QString value = Defaults::shared().string(QString::fromLatin1(OnboardingKeys::preview));
    // Matching is exact, so "Ready" or "DOWNLOADING" gives nothing. The downloading preview uses a
    // fixed fraction, source and megabytes, so the step looks the same on every run.
    if (value == u"downloading")
        return OnboardingBrain::downloading(0.43, QStringLiteral("ModelScope"), 900);
    if (value == u"failed")
        return OnboardingBrain::failed(L("网络连接中断"));
    if (value == u"ready")
        return OnboardingBrain::ready();
    return std::nullopt;
}

bool OnboardingRenderer::isForced()
{
    // A preview alone forces the sheet, even when onboarding was completed.
    return Defaults::shared().inArguments(QString::fromLatin1(OnboardingKeys::completed))
        || previewBrain().has_value();
}

bool OnboardingFlags::hadFirstWin()
{
    const Defaults &defaults = Defaults::shared();
    // Either flag is enough: a user who accepted a rename but never ran the sample has had a first
    // win.
    return defaults.boolValue(QString::fromLatin1(OnboardingKeys::sampleDemoRan))
        || defaults.boolValue(QString::fromLatin1(OnboardingKeys::hasAcceptedRename));
}
