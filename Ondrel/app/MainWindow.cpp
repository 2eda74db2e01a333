/*
 * Builds a browser window and runs its one-time startup when it is first shown. Each window owns
 * its own BrowserState. The content view and the menu commands both work on that state, which is
 * why the destructor deletes them before the state. On the first show, the window becomes the
 * active one in AppHooks, which replays any paths that were waiting. It then sends launch
 * telemetry, warms up a local model in the background, or starts one automatic model download.
 */
#include "MainWindow.h"

#include "AppHooks.h"
#include "BrowserState.h"
#include "Defaults.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "MenuCommands.h"
#include "ModelDownload.h"
#include "Onboarding.h"
#include "OndrelApp.h"
#include "SettingsLauncher.h"
#include "SystemModel.h"
#include "Telemetry.h"
#include "UpdateDialog.h"
#include "WorkerPools.h"
#include "search/ContentSearchSheet.h"
#include "window/ContentView.h"

#include <QApplication>
#include <QThreadPool>

namespace {

const QString autoModelTriedKey = QStringLiteral("autoModelTried");

MenuCommands::AppActions appActions()
{
    MenuCommands::AppActions actions;
    actions.newWindow = [] { MainWindow::openNew(); };
    // With no OndrelApp instance, quitting falls back to closing every top-level window.
    actions.quit = [] {
        if (OndrelApp *app = OndrelApp::instance())
            app->quit();
        else
            QApplication::closeAllWindows();
    };
    // The function is copied when the actions are built, so a popover handler set later is not
    // seen by this window's menus.
    actions.showAgent = AppHooks::shared().agentPopoverAtWindow;
    actions.checkForUpdates = [](QWidget *window) { UpdateDialog::checkNow(window); };
    actions.openSettings = &SettingsLauncher::open;
    return actions;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), m_state(std::make_unique<BrowserState>())
{
    setObjectName(QStringLiteral("mainWindow"));
    // Closing the window deletes it, which is why AppHooks holds the state through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(1100, 640);
    resize(1280, 800);

    m_content = new ContentView(*m_state, this);
    setCentralWidget(m_content);
    ContentSearchSheet::add(m_content->sheets(), {[](const QUrl &url) {
                                                      // A search result opens in the active window, which
                                                      // need not be this one.
                                                      AppHooks::shared().openExternal({url.toLocalFile()});
                                                  },
                                                  &SettingsLauncher::open});
    m_commands = new MenuCommands(*m_state, this, appActions());
    setMenuBar(m_commands->menuBar());

    retranslate();
    connect(&Loc::shared(), &Loc::revisionChanged, this, &MainWindow::retranslate);
}

MainWindow::~MainWindow()
{
    // The widgets and the menus use the state: they go first.
    delete m_commands;
    // takeCentralWidget hands the content view back so it can be deleted now, before m_state is
    // destroyed with the members.
    delete takeCentralWidget();
}

MainWindow *MainWindow::openNew()
{
    auto *window = new MainWindow;
    window->show();
    return window;
}

MainWindow *MainWindow::of(const BrowserState *state)
{
    if (!state)
        return nullptr;
    // Scans the top-level widgets on each call, which is enough for the few windows there are.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<MainWindow *>(widget);
        if (window && window->m_state.get() == state)
            return window;
    }
    return nullptr;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The road runs once per window; later shows, as after a minimise, skip it.
    if (m_roadRun)
        return;
    m_roadRun = true;
    runStartupRoad();
}

void MainWindow::runStartupRoad()
{
    // The state is bootstrapped before it is made active, so replayed paths reach a ready window.
    m_state->bootstrap();
    AppHooks::shared().setActive(m_state.get());
    // Render mode draws the onboarding screenshots and quits: no usage events, no model.
    if (OnboardingRenderer::outputDir())
        return;

    Telemetry::track(Telemetry::Event::launch(QStringLiteral("cold"), Telemetry::installChannel()));
    Telemetry::track(Telemetry::Event::dailyActive(0, 0));

    // Loads the model ahead of the first question; nobody waits for it.
    WorkerPools::general().start(
        [] {
            if (LocalLLM::activeModelPath())
                LocalLLM::shared().warmup();
        },
        QThread::LowPriority);

    // A local or system model already present means no download is needed.
    if (LocalLLM::activeModelPath() || SystemModel::isAvailable())
        return;
    Defaults &defaults = Defaults::shared();
    if (defaults.boolValue(autoModelTriedKey))
        return;
    // Stored before the start: a failed or cancelled automatic download is not retried.
    defaults.setValue(autoModelTriedKey, true);
    ModelDownload::shared().start();
}

void MainWindow::retranslate()
{
    setWindowTitle(L("Marovel"));
}
