// marovel-shots: renders every state of the state table in Chinese and English, on the
// light and dark palettes, into <out>/<area>/<state>-<language>-<theme>.png, offscreen,
// in a temporary home with a fixture folder, telemetry off and no network beyond a closed
// loopback port. Before each picture, checks what a person would see as broken (texts cut,
// widgets overflowing or covering each other, words in the other language, variants of
// one state that differ); exits non-zero naming each state that could not be rendered or
// has a fault its row in the state table does not waive with a reason.
//
//   marovel-shots --out DIR     render into DIR
//   marovel-shots --check       render into a temporary folder and remove it (CTest)
//   marovel-shots ... --only S  only the states whose "area/state" contains S
//   marovel-shots ... --no-checks  pictures only
#include "CollaborationStore.h"
#include "Defaults.h"
#include "Fixture.h"
#include "Localization.h"
#include "ModelDownload.h"
#include "Namer.h"
#include "Onboarding.h"
#include "Resettable.h"
#include "WorkerPools.h"
#include "ShotChecks.h"
#include "Shots.h"
#include "kit/ControlStyle.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "kit/Thumb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLayout>
#include <QStyleFactory>
#include <QTcpServer>
#include <QWidget>
#include <QThread>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

struct Options
{
    QString out;
    bool check = false;
    QString only;
    bool checks = true;
};

void usage()
{
    std::fprintf(stderr, "usage: marovel-shots (--out DIR | --check) [--only TEXT] [--no-checks]\n");
}

// Temporary home and XDG folders under the system temporary folder, before Qt reads them.
std::string makeHome()
{
    char pattern[] = "/tmp/marovel-shots-XXXXXX";
    const char *root = ::mkdtemp(pattern);
    if (!root)
        return {};
    const std::string base(root);
    const auto place = [&](const char *name, const std::string &sub) {
        const std::string path = base + "/" + sub;
        std::filesystem::create_directories(path);
        ::setenv(name, path.c_str(), 1);
    };
    place("HOME", "home");
    place("XDG_CONFIG_HOME", "home/.config");
    place("XDG_DATA_HOME", "home/.local/share");
    place("XDG_CACHE_HOME", "home/.cache");
    place("XDG_STATE_HOME", "home/.local/state");
    place("MAROVEL_HOME", "marovel-home");
    // Installed, as for most users: the windows show no install banner.
    std::filesystem::create_directories(base + "/home/.local/share/applications");
    std::ofstream(base + "/home/.local/share/applications/marovel.desktop") << "[Desktop Entry]\nType=Application\n";
    std::filesystem::create_directories(base + "/runtime");
    std::filesystem::permissions(base + "/runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    ::setenv("MAROVEL_TELEMETRY_URL", "", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LANGUAGE", "", 1);
    return base;
}

// A loopback port nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// The offscreen platform says so for every window shown; nothing to act on.
QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Every picture starts from the same one-time flags: past onboarding and its first-win
// banner, as a returning user; a state about them sets them again in its setup. No model
// download has been tried yet.
void resetOneTimeFlags()
{
    if (ModelDownload *download = ModelDownload::sharedIfMade())
        download->resetAttempts();
    Defaults &defaults = Defaults::shared();
    defaults.setValue(QString::fromLatin1(OnboardingKeys::completed), true);
    defaults.setValue(QString::fromLatin1(OnboardingKeys::firstWinBannerShown), true);
    defaults.remove(QString::fromLatin1(OnboardingKeys::sampleDemoRan));
    defaults.remove(QString::fromLatin1(OnboardingKeys::hasAcceptedRename));
}

// The height a widget takes at a width: wrapped texts make it depend on the width.
int naturalHeight(QWidget *widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                       : widget->sizeHint().height();
}

// How long a state may take to get ready: generous, for a machine busy with other work
// (five to ten times slower than an idle one). Waits end as soon as the state is ready.
constexpr int readyWithinMs = 90000;

// Folders of the temporary home that the tool itself keeps between states.
const QStringList keptFolders{QStringLiteral("home"), QStringLiteral("marovel-home"), QStringLiteral("runtime"),
                              QStringLiteral("shots"), QStringLiteral(".start")};
// What the user's folders hold at the start: settings, recent and pinned folders,
// workspaces. Copied to ".start" once set up, and back before every state.
const QStringList userFolders{QStringLiteral("home"), QStringLiteral("marovel-home")};

bool copyTree(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// Keeps the user's folders as they are now, to start every state from them.
bool keepStart(const QString &root)
{
    for (const QString &name : userFolders) {
        if (!copyTree(root + u'/' + name, root + QStringLiteral("/.start/") + name))
            return false;
    }
    return true;
}

// Every state starts from the same files: the user's folders as they were at the start
// (read again by the process-wide objects), the fixture written afresh, and the folders
// states made beside it removed. False when something could not be written.
bool freshStart(const QString &root, const Shots::Context &context)
{
    // Work left by the state before ends first: it may still read what is replaced.
    WorkerPools::waitForAll(readyWithinMs);
    QCoreApplication::processEvents();
    for (const QString &name : userFolders) {
        if (!copyTree(root + QStringLiteral("/.start/") + name, root + u'/' + name))
            return false;
    }
    Resettable::resetAll();
    // The workspaces the sidebar lists are read again from the restored files.
    CollaborationStore &workspaces = CollaborationStore::shared();
    bool reread = false;
    const QMetaObject::Connection read =
        QObject::connect(&workspaces, &CollaborationStore::refreshed, [&reread] { reread = true; });
    workspaces.refresh();
    const QDeadlineTimer deadline(readyWithinMs);
    // A reset may have started a reading of its own: the store is read again once idle.
    while ((!reread || workspaces.isBusy()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(read);
    if (!reread || workspaces.isBusy())
        return false;
    const QDir home(root);
    for (const QString &name : home.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!keptFolders.contains(name))
            QDir(home.filePath(name)).removeRecursively();
    }
    return home.mkpath(context.fixture) && !Shots::Fixture::create(context.fixture).isEmpty();
}

bool thumbnailsSettled(QWidget *root)
{
    for (const Thumb *thumb : root->findChildren<Thumb *>()) {
        if (thumb->isVisibleTo(root) && thumb->waiting())
            return false;
    }
    return true;
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == u"--out" && i + 1 < argc)
            options.out = QString::fromLocal8Bit(argv[++i]);
        else if (arg == u"--check")
            options.check = true;
        else if (arg == u"--no-checks")
            options.checks = false;
        else if (arg == u"--only" && i + 1 < argc)
            options.only = QString::fromLocal8Bit(argv[++i]);
        else {
            usage();
            return 2;
        }
    }
    if (options.out.isEmpty() == !options.check) {
        usage();
        return 2;
    }
    if (!options.out.isEmpty())
        options.out = QDir(options.out).absolutePath(); // before HOME moves

    const std::string home = makeHome();
    if (home.empty()) {
        std::fprintf(stderr, "marovel-shots: cannot make a temporary home\n");
        return 2;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    previousHandler = qInstallMessageHandler(quietHandler);
    Kit::prepareIconTheme();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    Kit::installApplicationStyle();
    Kit::ensureIconTheme();

    const QString root = QString::fromStdString(home);
    if (options.check)
        options.out = root + QStringLiteral("/shots");

    Defaults &defaults = Defaults::shared();
    defaults.setValue(QStringLiteral("telemetryEnabled"), false);
    defaults.setValue(QStringLiteral("autoModelTried"), true);
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    defaults.setValue(Namer::endpointKey, nowhere);
    ModelDownload::setDefaultFile(ModelDownload::ModelFile{
        {nowhere + QStringLiteral("/model.gguf")}, QString(64, u'0'),
        root + QStringLiteral("/home/.local/share/Marovel/models/model.gguf"), 0, QStringLiteral("1 KB")});

    Shots::Context context;
    context.fixture = root + QStringLiteral("/fixture");
    QDir().mkpath(context.fixture);
    context.dataTexts = Shots::Fixture::create(context.fixture);
    if (context.dataTexts.isEmpty()) {
        std::fprintf(stderr, "marovel-shots: cannot write the fixture folder\n");
        return 2;
    }
    context.dataTexts += Shots::Fixture::shownData(root);

    if (!keepStart(root)) {
        std::fprintf(stderr, "marovel-shots: cannot keep the start of the user's folders\n");
        return 2;
    }

    const std::pair<const char *, QPalette> themes[] = {{"light", Kit::lightPalette()},
                                                        {"dark", Kit::darkPalette()}};
    QStringList failures;
    int rendered = 0;
    for (const Shots::Shot &shot : Shots::all()) {
        const QString name = shot.area + u'/' + shot.state;
        if (!options.only.isEmpty() && !name.contains(options.only))
            continue;
        QMap<QString, Shots::Checks::Structure> structures;
        for (const char *language : {"zh-Hans", "en"}) {
            for (const auto &[theme, palette] : themes) {
                const QString variant = QStringLiteral("%1-%2").arg(QString::fromLatin1(language), QString::fromLatin1(theme));
                const QString where = QStringLiteral("%1 (%2, %3)").arg(name, language, theme);
                const QString picture = QStringLiteral("%1/%2/%3-%4.png").arg(options.out, shot.area, shot.state, variant);
                if (!freshStart(root, context)) {
                    failures << where + QStringLiteral(": the fixture could not be written");
                    continue;
                }
                Loc::shared().setOverride(QString::fromLatin1(language));
                QApplication::setPalette(palette);
                resetOneTimeFlags();
                QWidget *widget = shot.setup(context);
                if (!widget) {
                    failures << name + QStringLiteral(": not built");
                    continue;
                }
                const int height = shot.size.height() > 0 ? shot.size.height() : naturalHeight(widget, shot.size.width());
                widget->resize(shot.size.width(), height);
                widget->show();
                if (shot.size.height() <= 0) { // shown parts settle their height first
                    QCoreApplication::processEvents();
                    if (widget->layout())
                        widget->layout()->activate();
                    // A window's layout sets its minimum height without regard to wrapping.
                    widget->setFixedHeight(naturalHeight(widget, shot.size.width()));
                }
                // Ready as the state says, and every thumbnail asked for has come (or failed):
                // a picture never shows one that another variant of it lacks.
                const bool ready = waitUntil([&] { return !shot.ready || shot.ready(widget); }, readyWithinMs)
                                   && waitUntil([&] { return thumbnailsSettled(widget); }, readyWithinMs);
                // Changes made by the last turn post their layout requests: let them land.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                if (shot.size.height() <= 0) { // what arrived while getting ready takes its room
                    widget->setFixedHeight(naturalHeight(widget, shot.size.width()));
                    QCoreApplication::processEvents();
                }
                if (widget->width() > shot.size.width())
                    failures << where + QStringLiteral(": %1 px wide, wider than its %2 px").arg(widget->width()).arg(shot.size.width());
                if (!ready) {
                    // A picture of a state that never got ready shows something else: none is saved.
                    failures << where + QStringLiteral(": not ready within %1 s").arg(readyWithinMs / 1000);
                    QFile::remove(picture);
                    delete widget;
                    QCoreApplication::processEvents();
                    continue;
                }
                if (options.checks) {
                    const Shots::Checks::Variant checked{QString::fromLatin1(language), context.dataTexts};
                    for (const auto &fault : Shots::Checks::unwaived(Shots::Checks::all(widget, where, checked), shot.waivers))
                        failures << QStringLiteral("%1: %2: %3 %4").arg(where, fault.check, fault.widget, fault.text);
                    structures[variant] = Shots::Checks::structure(widget);
                }
                const QImage image = widget->grab().toImage();
                QDir().mkpath(QFileInfo(picture).path());
                if (image.isNull() || !image.save(picture))
                    failures << where + QStringLiteral(": picture not written");
                else
                    ++rendered;
                delete widget;
                QCoreApplication::processEvents();
            }
        }
        for (const auto &fault : Shots::Checks::unwaived(Shots::Checks::structureDifferences(structures), shot.waivers))
            failures << QStringLiteral("%1: %2: %3 %4").arg(name, fault.check, fault.widget, fault.text);
    }

    if (!options.check)
        std::printf("marovel-shots: %d pictures in %s\n", rendered, qPrintable(options.out));
    std::filesystem::remove_all(home);
    if (!failures.isEmpty()) {
        for (const QString &failure : failures)
            std::fprintf(stderr, "marovel-shots: FAILED %s\n", qPrintable(failure));
        return 1;
    }
    if (rendered == 0) {
        std::fprintf(stderr, "marovel-shots: no state matched\n");
        return 1;
    }
    return 0;
}
