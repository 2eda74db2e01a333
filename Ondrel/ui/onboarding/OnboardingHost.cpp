/*
 * Decides, for one window, when the onboarding sheet opens and when the first-win banner appears.
 * A single-shot timer starts whenever the content widget is shown and stops when it is hidden.
 * When it fires, decide passes the stored completion flag, the forced-render switch and the
 * brain's readiness to decideOnboarding, then does nothing, marks onboarding complete, or opens
 * the sheet at the permission step. A settings change that turns the completed key from true to
 * false reopens the sheet. Independently, each change from the brain status feed goes through
 * decideFirstWinBanner, and the banner's two callbacks hide it again.
 */
#include "OnboardingHost.h"

#include "BrowserState.h"
#include "Defaults.h"
#include "FirstWinBanner.h"
#include "ModelDownload.h"
#include "OnboardingController.h"
#include "OnboardingSheet.h"
#include "kit/BrainStatusFeed.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

bool completed()
{
    // The key is read from Defaults on every call rather than cached, so decide sees changes made
    // after construction.
    return Defaults::shared().boolValue(key(OnboardingKeys::completed));
}

} // namespace

OnboardingHost::OnboardingHost(BrowserState &state, SheetPresenter &sheets, FirstWinBanner &banner,
                               ModelDownload &download, QWidget &content)
    : QObject(&content),
      m_state(state),
      m_banner(banner),
      m_download(download),
      m_controller(new OnboardingController(state, download, this)),
      m_feed(new BrainStatusFeed(download, this)),
      m_decision(new QTimer(this)),
      m_completed(completed())
{
    // The controller only clears the window's showOnboarding flag; the sheet is tied to that flag
    // through OnboardingSheet::add below.
    m_controller->setOnClose([this] { m_state.sheets().setShowOnboarding(false); });
    OnboardingSheet::add(sheets, *m_controller);

    m_decision->setObjectName(QStringLiteral("onboardingDecision"));
    m_decision->setSingleShot(true);
    // The timer is single-shot, so each Show starts one wait of decisionDelayMs, and a later Show
    // restarts that wait from zero.
    m_decision->setInterval(decisionDelayMs);
    connect(m_decision, &QTimer::timeout, this, &OnboardingHost::decide);
    content.installEventFilter(this);
    // The event filter only sees Show events that come later, so content that is already visible
    // has to start the wait here.
    if (content.isVisible())
        m_decision->start();

    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &name) {
        if (name == key(OnboardingKeys::completed))
            completedChanged();
    });
    connect(&m_state.sheets(), &WindowSheets::showOnboardingChanged, this, [this] {
        const bool shown = m_state.sheets().showOnboarding();
        // std::exchange stores the new value and returns the old one, so sheetDismissed fires only
        // when the flag goes from shown to hidden, not when it stays hidden.
        if (std::exchange(m_sheetShown, shown) && !shown)
            m_controller->sheetDismissed();
    });

    // The readiness the window starts with is no change.
    m_feed->setOllamaUp(m_state.scan().ollamaUp());
    // The feed's kind at start-up seeds m_wasReady, so a window that opens with the brain already
    // ready never counts as a becoming-ready change.
    m_wasReady = m_feed->current().kind == LocalBrain::Status::Kind::ready;
    connect(&m_state.scan(), &ScanProgress::ollamaUpChanged, this, [this] { m_feed->setOllamaUp(m_state.scan().ollamaUp()); });
    connect(m_feed, &BrainStatusFeed::changed, this, &OnboardingHost::readinessChanged);

    m_banner.setOnTry([this] {
        setShowFirstWin(false);
        m_state.naming().startSampleDemo();
    });
    m_banner.setOnDismiss([this] { setShowFirstWin(false); });
    m_banner.setVisible(false);
}

bool OnboardingHost::eventFilter(QObject *watched, QEvent *event)
{
    // The wait belongs to the shown content: hiding it drops a pending decision.
    if (event->type() == QEvent::Show)
        m_decision->start();
    else if (event->type() == QEvent::Hide)
        m_decision->stop();
    // The event is always passed on, never consumed, so the content still handles its own show and
    // hide.
    return QObject::eventFilter(watched, event);
}

void OnboardingHost::decide()
{
    // Shown again (a minimised window restored) with the sheet open: the sheet keeps its step.
    if (m_state.sheets().showOnboarding())
        return;
    // Readiness is recomputed here from ollamaUp and the download state rather than read from the
    // feed.
    const bool ready = LocalBrain::status(m_state.scan().ollamaUp(), m_download.state()).kind == LocalBrain::Status::Kind::ready;
    switch (decideOnboarding(completed(), OnboardingRenderer::isForced(), ready)) {
    case OnboardingDecision::nothing: break;
    case OnboardingDecision::completeSilently:
        // This write emits Defaults::changed and reaches completedChanged, which sees a
        // false-to-true change and so does not reopen the sheet.
        Defaults::shared().setValue(key(OnboardingKeys::completed), true);
        break;
    case OnboardingDecision::show: openAtFirstStep(); break;
    }
}

void OnboardingHost::openAtFirstStep()
{
    m_controller->setStep(OnboardingStep::permission);
    m_state.sheets().setShowOnboarding(true);
}

void OnboardingHost::completedChanged()
{
    // A replay from the settings: the key went from true to false.
    const bool now = completed();
    // Only the pair old true, now false opens the sheet; for example, false to true or true to
    // true does nothing.
    if (std::exchange(m_completed, now) && !now)
        openAtFirstStep();
}

void OnboardingHost::readinessChanged()
{
    const bool ready = m_feed->current().kind == LocalBrain::Status::Kind::ready;
    const bool was = std::exchange(m_wasReady, ready);
    // decideFirstWinBanner gets the previous and the current readiness, so it can react to a
    // change rather than a level.
    if (!decideFirstWinBanner(was, ready, OnboardingFlags::hadFirstWin(),
                              Defaults::shared().boolValue(key(OnboardingKeys::firstWinBannerShown))))
        return;
    // Stored before the banner shows: it is offered once, whatever happens next.
    Defaults::shared().setValue(key(OnboardingKeys::firstWinBannerShown), true);
    setShowFirstWin(true);
}

void OnboardingHost::setShowFirstWin(bool show)
{
    // m_showFirstWin mirrors the banner's visibility, and this method is the only place here that
    // changes either of them.
    m_showFirstWin = show;
    m_banner.setVisible(show);
}
