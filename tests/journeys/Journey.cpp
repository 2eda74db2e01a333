#include "Journey.h"

#include "AppHooks.h"
#include "BrowserState.h"
#include "Defaults.h"
#include "Localization.h"
#include "MainWindow.h"
#include "ModelDownload.h"
#include "Namer.h"
#include "PaneState.h"
#include "SettingsLauncher.h"
#include "TestSupport.h"
#include "settings/SettingsWindow.h"
#include "window/PaneColumn.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Journeys meet permissions as a user does. Root reads and writes any folder whatever its
// mode; the test process gives up that override before its first thread starts (threads
// take it over from the one that starts them), so a folder without read or write
// permission refuses the journeys as it refuses a user.
bool dropFileAccessOverride()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    return ::syscall(SYS_capset, &header, data) == 0;
}

const bool permissionsDropped = dropFileAccessOverride();

// The journeys run on a laptop's screen, 1440×900 (the offscreen platform's own is
// smaller than the window), unless the run names a display of its own (under X). Chosen
// before main() starts the platform.
bool chooseScreen()
{
    if (!qEnvironmentVariableIsEmpty("MAROVEL_TEST_PLATFORM"))
        return false;
    qputenv("MAROVEL_TEST_PLATFORM", "offscreen:configfile=" MAROVEL_SOURCE_DIR "/tests/journeys/screen.json");
    return true;
}

[[maybe_unused]] const bool screenChosen = chooseScreen();

void writeText(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The journeys' own file types and desktop entries (see Journey.h), in a data folder put
// first in XDG_DATA_DIRS before main() runs: GIO and Qt's type database read those folders
// once per process, and every test starts from the process's environment.
class JourneyDesktop
{
public:
    JourneyDesktop()
    {
        char pattern[] = "/tmp/marovel-journey-apps-XXXXXX";
        if (!::mkdtemp(pattern))
            return;
        m_root = pattern;
        const std::string viewer = m_root + "/bin/marovel-test-viewer";
        writeText(viewer, "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
        const auto entry = [&](const std::string &id, const std::string &name, const std::string &type,
                               const std::string &more) {
            writeText(m_root + "/applications/" + id, "[Desktop Entry]\nType=Application\nName=" + name
                                                          + "\nExec=" + viewer + " %f\nMimeType=" + type + ";\n" + more);
        };
        entry("marovel-test-viewer.desktop", "Marovel Test Viewer", "application/x-marovel-viewable", "");
        entry("marovel-terminal-tool.desktop", "Marovel Terminal Tool", "application/x-marovel-terminal",
              "Terminal=true\n");
        writeText(m_root + "/applications/mimeinfo.cache",
                  "[MIME Cache]\napplication/x-marovel-viewable=marovel-test-viewer.desktop;\n"
                  "application/x-marovel-terminal=marovel-terminal-tool.desktop;\n");
        std::string types = "<?xml version=\"1.0\"?>\n"
                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
        const std::pair<std::string, std::string> globs[] = {
            {"viewable", "mvview"}, {"terminal", "mvterm"}, {"none", "mvnone"}};
        for (const auto &[kind, extension] : globs) {
            types += "<mime-type type=\"application/x-marovel-" + kind + "\"><glob pattern=\"*." + extension
                     + "\"/></mime-type>\n";
        }
        writeText(m_root + "/mime/packages/marovel-journeys.xml", types + "</mime-info>\n");
        // Without the tool the type database reads the package itself.
        [[maybe_unused]] const int indexed =
            std::system(("update-mime-database '" + m_root + "/mime' >/dev/null 2>&1").c_str());
        const char *dirs = std::getenv("XDG_DATA_DIRS");
        ::setenv("XDG_DATA_DIRS",
                 (m_root + ":" + (dirs && *dirs ? dirs : "/usr/local/share:/usr/share")).c_str(), 1);
    }
    ~JourneyDesktop()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::string m_root;
};

const JourneyDesktop journeyDesktop;

} // namespace

bool Journey::permissionsApply()
{
    return permissionsDropped;
}

void Journey::SetUp()
{
    uiLanguage.set("zh-Hans");
    // No model anywhere: the start-up download goes nowhere and no engine answers.
    ModelDownload::ModelFile file;
    file.urls = {QStringLiteral("http://127.0.0.1:9/model.gguf")};
    file.sha256 = QString(64, u'0');
    file.targetPath = TestSupport::root() + QStringLiteral("/models/none.gguf");
    ModelDownload::setDefaultFile(file);
    Namer::recordProbe(false);
    // A user past the first-run onboarding, whose sheet would take the keyboard.
    Defaults::shared().setValue(QStringLiteral("onboardingCompleted"), true);
    // One window as a first start makes it: no panes or layout from an earlier journey.
    Defaults::shared().setValue(QStringLiteral("launchRestore"), false);
    m_home = QDir::homePath();
}

void Journey::TearDown()
{
    delete m_window.data();
}

void Journey::launch(const QStringList &paths, QSize size)
{
    // In the order of a real start: the folder asked for is read while the window is built.
    m_delegate.prepare();
    m_delegate.launching(paths);
    m_delegate.didFinishLaunching();
    m_delegate.open(paths, AppDelegate::Origin::launch);
    m_launched = true;
    ASSERT_TRUE(waitUntil([&] { return AppHooks::shared().active() != nullptr; }));
    m_window = MainWindow::of(AppHooks::shared().active());
    ASSERT_TRUE(m_window);
    m_window->resize(size);
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    settle();
}

void Journey::forward(const QStringList &paths)
{
    m_delegate.open(paths, AppDelegate::Origin::forwarded);
    settle();
}

MainWindow &Journey::window() const
{
    return *m_window;
}

BrowserState &Journey::state() const
{
    return m_window->state();
}

PaneState &Journey::activePane() const
{
    return *state().activePane();
}

QWidget *Journey::find(const QString &name, int pane) const
{
    if (pane < 0)
        return m_window->findChild<QWidget *>(name);
    // The column of the window's pane number `pane`, wherever the layout puts it.
    const PaneState *shown = state().panes().value(pane);
    for (const PaneColumn *column : m_window->findChildren<PaneColumn *>()) {
        if (shown && column->pane() == shown)
            return column->findChild<QWidget *>(name);
    }
    return nullptr;
}

QAbstractItemView *Journey::list(int pane) const
{
    return qobject_cast<QAbstractItemView *>(find(QStringLiteral("paneList"), pane));
}

void Journey::click(QPoint global, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // A window the window manager is still mapping takes the pointer a moment later.
    QWidget *target = nullptr;
    waitUntil([&] { return (target = widgetAt(global)) != nullptr; }, 2000);
    ASSERT_TRUE(target) << "nothing on screen at " << global.x() << "," << global.y();
    const QPoint local = target->mapFromGlobal(global);
    QTest::mouseMove(target, local);
    QTest::mouseClick(target, button, modifiers, local);
    settle();
}

void Journey::doubleClick(QPoint global)
{
    click(global);
    // The second click of the pair goes to whatever lies under the pointer now.
    QWidget *target = widgetAt(global);
    ASSERT_TRUE(target);
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
    settle();
}

void Journey::press(int key, Qt::KeyboardModifiers modifiers)
{
    // Keys go to an open menu or popup, else the focused widget, else the active window,
    // as the window system delivers them.
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        target = m_window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    settle();
}

void Journey::pressMenuKey()
{
    QWidget *active = QApplication::activeWindow() ? QApplication::activeWindow() : m_window;
    ASSERT_TRUE(active && active->windowHandle());
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
    QApplication::sendEvent(active->windowHandle(), &request);
    settle();
}

void Journey::type(const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    ASSERT_TRUE(target) << "no widget has the keyboard";
    QTest::keyClicks(target, text);
    settle();
}

QRect Journey::globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QPoint Journey::centre(const QWidget *widget)
{
    return globalRect(widget).center();
}

QPoint Journey::rowCentre(const QString &name, int pane)
{
    QAbstractItemView *view = list(pane);
    if (!view || !waitUntil([&] {
            return !view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                         Qt::MatchExactly).isEmpty();
        }))
        return {};
    const QModelIndex index = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                   name, 1, Qt::MatchExactly).first();
    // Scrolled to with the wheel, as a user would.
    for (int turn = 0; turn < 200; ++turn) {
        const QRect rect = view->visualRect(index);
        if (view->viewport()->rect().contains(rect.center()))
            return view->viewport()->mapToGlobal(rect.center());
        const int notches = rect.center().y() < 0 ? 1 : -1;
        const QPoint at = view->viewport()->rect().center();
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        settle();
    }
    return {};
}

QPoint Journey::sidebarRow(const QString &text) const
{
    auto *sidebar = qobject_cast<QTreeWidget *>(find(QStringLiteral("sidebar")));
    const QList<QTreeWidgetItem *> items = sidebar->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (items.isEmpty())
        return {};
    return sidebar->viewport()->mapToGlobal(sidebar->visualItemRect(items.first()).center());
}

bool Journey::arrivedAt(const QString &path, int pane) const
{
    return waitUntil([&] {
        const PaneState *shown = pane < 0 ? &activePane() : state().panes().value(pane);
        return shown && shown->current() == path;
    });
}

QWidget *Journey::widgetAt(QPoint global)
{
    // An open menu or popup takes the pointer first, as on a real desktop.
    if (QWidget *popup = QApplication::activePopupWidget()) {
        if (popup->geometry().contains(global))
            return popup->childAt(popup->mapFromGlobal(global)) ?: popup;
        return nullptr;
    }
    if (QWidget *under = QApplication::widgetAt(global))
        return under;
    // The offscreen platform forgets a window's place on its screen once a child window
    // has been reparented (a sheet that closed); the visible window there still takes it.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && !top->isMinimized() && top->geometry().contains(global))
            return top->childAt(top->mapFromGlobal(global)) ?: top;
    }
    return nullptr;
}

QString Journey::toolTipAt(QPoint global)
{
    QWidget *under = widgetAt(global);
    if (!under)
        return {};
    QHelpEvent help(QEvent::ToolTip, under->mapFromGlobal(global), global);
    QApplication::sendEvent(under, &help);
    settle();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

bool Journey::placed(QWidget *window)
{
    // Shown is not yet placed: under a window manager the frame is mapped and moved after
    // show(), so wait until the window's centre is the window's own on screen.
    return QTest::qWaitForWindowExposed(window) && waitUntil([&] {
        QWidget *under = widgetAt(centre(window));
        return under && (under == window || window->isAncestorOf(under));
    });
}

QString Journey::rowAt(QPoint global)
{
    QWidget *under = widgetAt(global);
    auto *view = under ? qobject_cast<QAbstractItemView *>(under->parentWidget()) : nullptr;
    if (!view || view->viewport() != under)
        return {};
    const QModelIndex index = view->indexAt(under->mapFromGlobal(global));
    return index.isValid() ? index.siblingAtColumn(0).data().toString() : QString();
}

QStringList Journey::visibleText(const QWidget *window)
{
    QStringList texts;
    const auto add = [&](QString text) {
        text.remove(u'&');
        if (!text.trimmed().isEmpty())
            texts << text;
    };
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(const_cast<QWidget *>(window));
    for (const QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisible())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            add(label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            add(button->text());
        else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            add(edit->text().isEmpty() ? edit->placeholderText() : edit->text());
        else if (const auto *bar = qobject_cast<const QMenuBar *>(widget)) {
            for (const QAction *action : bar->actions())
                add(action->text());
        } else if (const auto *view = qobject_cast<const QAbstractItemView *>(widget)) {
            // Rows shown in the viewport, children of shown rows included.
            const QAbstractItemModel *model = view->model();
            std::function<void(const QModelIndex &)> rows = [&](const QModelIndex &parent) {
                for (int row = 0; model && row < model->rowCount(parent); ++row) {
                    for (int column = 0; column < model->columnCount(parent); ++column) {
                        const QModelIndex index = model->index(row, column, parent);
                        if (view->viewport()->rect().intersects(view->visualRect(index)))
                            add(index.data().toString());
                    }
                    rows(model->index(row, 0, parent));
                }
            };
            rows(view->rootIndex());
        }
    }
    return texts;
}

QWidget *Journey::openSettingsTab(const QString &tab)
{
    window().activateWindow();
    if (!QTest::qWaitForWindowActive(&window()))
        return nullptr;
    press(Qt::Key_Comma, Qt::ControlModifier);
    if (!waitUntil([] { return SettingsLauncher::window() && SettingsLauncher::window()->isVisible(); }, 5000))
        return nullptr;
    auto *tabs = SettingsLauncher::window()->findChild<QTabWidget *>(QStringLiteral("settingsTabs"));
    QTabBar *bar = tabs ? tabs->tabBar() : nullptr;
    for (int i = 0; bar && i < bar->count(); ++i) {
        if (bar->tabText(i).remove(u'&') == tab) {
            click(bar->mapToGlobal(bar->tabRect(i).center()));
            settle();
            return tabs->currentWidget();
        }
    }
    return nullptr;
}

void Journey::settle()
{
    // The window system answers what the input asked of it (the pointer moved, a window
    // mapped), the work the input started ends, and windows it showed reach the screen.
    QGuiApplication::sync();
    TestSupport::finishWork();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            (void)QTest::qWaitForWindowExposed(window, 2000);
    }
    QGuiApplication::sync();
}

QString Journey::folder(const QString &name) const
{
    const QString path = m_home + u'/' + name;
    QDir().mkpath(path);
    return path;
}
