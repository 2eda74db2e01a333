#include "OndrelApp.h"

#include "AppVersion.h"
#include "CrashMarker.h"
#include "Defaults.h"
#include "FileJobs.h"
#include "LaunchPaths.h"
#include "Localization.h"
#include "ModelDownload.h"
#include "ModelLoadRecord.h"
#include "QuitSignals.h"
#include "SingleInstance.h"
#include "Store.h"
#include "SystemError.h"
#include "SystemThumbnailers.h"
#include "Telemetry.h"
#include "UndoLog.h"
#include "UndoRecorder.h"
#include "WorkerPools.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QWidget>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <unistd.h>

namespace {

OndrelApp *running = nullptr;

// libarchive and other C libraries convert file names through LC_CTYPE. Set after the
// application object, whose constructor takes the locale from the environment.
void useUtf8CharacterType()
{
    const char *codeset = ::nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0)
        return;
    for (const char *name : {"C.UTF-8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name))
            return;
    }
}

// The icon theme's "marovel", else the file installed beside the executable (bin/ and
// share/, which the build tree mirrors).
QIcon applicationIcon()
{
    const QString file = QCoreApplication::applicationDirPath()
                         + QStringLiteral("/../share/icons/hicolor/scalable/apps/marovel.svg");
    return QIcon::fromTheme(QStringLiteral("marovel"), QIcon(QDir::cleanPath(file)));
}

bool anyWindowShown()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget *widget) {
        const Qt::WindowType type = widget->windowType();
        return widget->isVisible() && (type == Qt::Window || type == Qt::Dialog);
    });
}

// Writes why each path that cannot be opened cannot, on stderr; how many there were.
qsizetype reportUnopenable(const QStringList &paths)
{
    qsizetype count = 0;
    for (const QString &path : paths) {
        if (const int error = launchPathError(path)) {
            std::fprintf(stderr, "marovel: %s\n", qPrintable(L("%@，无法打开 %@", systemReason(error), path)));
            ++count;
        }
    }
    return count;
}

} // namespace

int OndrelApp::main(int &argc, char **argv, AppDelegate &delegate)
{
    QApplication app(argc, argv);
    WorkerPools::startQtPoolThreads();
    useUtf8CharacterType();
    QApplication::setApplicationName(QStringLiteral("Marovel"));
    QApplication::setApplicationVersion(Marovel::appVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("marovel"));
    QApplication::setWindowIcon(applicationIcon());
    // Closing the last window goes through quit() (or nowhere, with a tray item shown).
    QApplication::setQuitOnLastWindowClosed(false);

    delegate.prepare();

    const QStringList paths = launchPaths(QCoreApplication::arguments(), QDir::currentPath());
    const qsizetype unopenable = reportUnopenable(paths);
    auto instance = std::make_unique<SingleInstance>();
    switch (instance->claim()) {
    case SingleInstance::Role::secondary:
        // Leaves before the crash marker: deleting it would disarm the running one's. The
        // running one also tells, in its status bar, of a path it cannot open.
        if (instance->forward(paths, forwardWait))
            return unopenable == 0 ? 0 : 1;
        std::fprintf(stderr, "%s\n", qPrintable(L("Marovel 已在运行，但没有应答。")));
        return 1;
    case SingleInstance::Role::alone:
        std::fprintf(stderr, "marovel: running without a single instance: %s\n",
                     qPrintable(instance->problem()));
        break;
    case SingleInstance::Role::primary:
        break;
    }
    // Nothing asked for can be opened: no window opens on something else instead.
    if (!paths.isEmpty() && unopenable == paths.size())
        return 1;

    delegate.launching(paths);
    auto *shell = new OndrelApp(delegate, instance.release()); // lives until the process ends
    shell->launch(paths);
    app.exec();
    shell->quit(); // the event loop ended some other way (a session logout)
    return 0;
}

OndrelApp *OndrelApp::instance()
{
    return running;
}

OndrelApp::OndrelApp(AppDelegate &delegate, SingleInstance *instance)
    : m_delegate(delegate), m_instance(instance)
{
    m_instance->setParent(this);
    running = this;
}

OndrelApp::~OndrelApp()
{
    running = nullptr;
}

void OndrelApp::launch(const QStringList &paths)
{
    // The previous run's marker is reported and removed, then this run's is armed.
    if (const std::optional<QString> crash = CrashMarker::consumePendingCrash(CrashMarker::markerPath()))
        Telemetry::track(Telemetry::Event::clientCrash(*crash));
    CrashMarker::install();
    // Journal records the last run could not write before it quit go first.
    UndoRecorder::shared().writeKeptRecords();
    // Then what steps of a run that died had changed without a record.
    UndoRecorder::shared().recoverLeftChanges();
    // What thumbnailer runs of an instance that did not quit (a crash, a kill) left behind.
    WorkerPools::general().start([] { SystemThumbnailers::removeFoldersOfEndedInstances(); });

    // Every way out goes through quit(), queued so it never runs inside a handler.
    m_signals = new QuitSignals(this);
    m_signals->install();
    connect(m_signals, &QuitSignals::received, this, &OndrelApp::quit, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
        if (!m_delegate.keepsRunningWithoutWindows() && !anyWindowShown())
            quit();
    }, Qt::QueuedConnection);

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && !m_quitting)
            m_delegate.didBecomeActive();
    });
    connect(m_instance, &SingleInstance::pathsReceived, this, [this](const QStringList &received) {
        if (!m_quitting)
            m_delegate.open(received, AppDelegate::Origin::forwarded);
    });

    m_delegate.didFinishLaunching();
    m_delegate.open(paths, AppDelegate::Origin::launch);
}

void OndrelApp::quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    // A start from now on becomes the running application itself rather than handing
    // its paths to one that is going away.
    m_instance->stopListening();
    // The windows go at once; the process stays only for the steps below.
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->hide();
    // The system's thumbnailers go as at their time limit: _exit below would leave them running.
    SystemThumbnailers::endAll();
    // A model load still under way ends with the process, which is no load that died; none
    // starts from now on.
    ModelLoadRecord::endLoadsForQuit();

    m_delegate.stopWork();
    if (ModelDownload *download = ModelDownload::sharedIfMade())
        download->shutDown();

    FileJobs &jobs = FileJobs::shared();
    jobs.refuseNew();
    if (!jobs.waitForIdle(jobGrace)) {
        jobs.cancelAll();
        jobs.waitForIdle(cancelGrace);
    }
    // The results of jobs that just ended (their undo-log lines, their Store changes) are
    // delivered before the writers are flushed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // The journal's records come before the undo log: those it cannot take in time are
    // kept for the next start.
    UndoRecorder::shared().flushWithin(journalGrace);
    UndoLog::shared().flush();
    Store::shared().flush();
    Defaults::shared().sync();
    m_delegate.willTerminate();

    std::fflush(nullptr);
    ::_exit(0);
}
