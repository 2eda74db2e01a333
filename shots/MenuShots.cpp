// States of the menus that open over a window: each menu of the menu bar, the menu of
// each kind of sidebar row that has one, and the tray item's menu.
#include "BrowserState.h"
#include "CollaborationStore.h"
#include "Fixture.h"
#include "MenuCommands.h"
#include "PaneState.h"
#include "Shots.h"
#include "Store.h"
#include "WatchAgent.h"
#include "agent/AgentTray.h"
#include "sidebar/Sidebar.h"
#include "window/ContentView.h"

#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <functional>

namespace Shots {

namespace {

// Shows `menu` inside `window` at `at`, as a plain child, so the picture holds it; kept
// inside the window, as a popup is kept on the screen.
void showInside(QMenu *menu, QWidget *window, const QPoint &at)
{
    menu->setParent(window, Qt::Widget);
    menu->adjustSize();
    menu->move(std::clamp(at.x(), 0, std::max(0, window->width() - menu->width())),
               std::clamp(at.y(), 0, std::max(0, window->height() - menu->height())));
    menu->show();
    menu->raise();
}

// A browser window over the fixture folder with its menu bar, as the application makes
// it; `open` opens a menu once the pane is listed.
class MenuWindow : public QMainWindow
{
public:
    using Open = std::function<QMenu *(MenuWindow &)>;

    MenuWindow(const QString &folder, Open open) : m_open(std::move(open))
    {
        m_state.places().setFavorites(Fixture::favorites());
        m_state.activePane()->go(folder, false);
        m_view = new ContentView(m_state, this);
        setCentralWidget(m_view);
        m_commands = new MenuCommands(m_state, this, {});
        setMenuBar(m_commands->menuBar());
    }
    ~MenuWindow() override
    {
        // A menu the window borrowed goes back to its owner before the window goes.
        if (m_shown && m_owner) {
            m_shown->hide();
            m_shown->setParent(m_owner, m_flags);
        }
        delete m_view;
    }

    ContentView &view() { return *m_view; }
    MenuCommands &commands() { return *m_commands; }
    Sidebar *sidebar() { return m_view->findChild<Sidebar *>(); }

    // Shows a menu another object owns inside the window, returning it to its owner later.
    void borrow(QMenu *menu, const QPoint &at)
    {
        m_shown = menu;
        m_owner = menu->parentWidget();
        m_flags = menu->windowFlags();
        showInside(menu, this, at);
    }

    bool ready()
    {
        // The menu opens once the view has the listing, once.
        if (!listingTaken(!m_state.activePane()->items().isEmpty(), m_listed))
            return false;
        if (m_open) {
            if (m_open(*this) == nullptr)
                return false; // what the menu belongs to is not there yet
            m_open = nullptr;
            m_touched.start();
        }
        return readingSettled(this, m_touched);
    }

private:
    BrowserState m_state;
    ContentView *m_view = nullptr;
    MenuCommands *m_commands = nullptr;
    Open m_open;
    QMenu *m_shown = nullptr;
    QWidget *m_owner = nullptr;
    Qt::WindowFlags m_flags;
    QElapsedTimer m_listed;
    QElapsedTimer m_touched;
};

Shot menuShot(const QString &state, MenuWindow::Open open,
              std::function<void(const Context &)> prepare = {})
{
    return {QStringLiteral("menu"), state,
            [open, prepare](const Context &context) -> QWidget * {
                if (prepare)
                    prepare(context);
                return new MenuWindow(context.fixture, open);
            },
            [](QWidget *widget) { return static_cast<MenuWindow *>(widget)->ready(); }};
}

// The menu of the menu bar named `id`, open under its title.
Shot barMenu(const QString &id)
{
    return menuShot(QStringLiteral("bar-") + id, [id](MenuWindow &window) -> QMenu * {
        QMenu *menu = window.commands().menu(id);
        QMenuBar *bar = window.commands().menuBar();
        if (!menu)
            return nullptr;
        bar->setActiveAction(menu->menuAction()); // the title is marked as while open
        window.borrow(menu, bar->mapTo(&window, bar->actionGeometry(menu->menuAction()).bottomLeft()));
        return menu;
    });
}

// The first sidebar row of `kind`, with its menu open beside it.
QMenu *rowMenu(MenuWindow &window, Sidebar::Row kind)
{
    Sidebar *sidebar = window.sidebar();
    if (!sidebar)
        return nullptr;
    for (QTreeWidgetItemIterator it(sidebar); *it; ++it) {
        if ((*it)->data(0, Sidebar::kindRole).toInt() != int(kind))
            continue;
        QMenu *menu = sidebar->menuFor(*it, &window);
        if (!menu)
            return nullptr;
        const QRect row = sidebar->visualItemRect(*it);
        showInside(menu, &window, sidebar->viewport()->mapTo(&window, row.center() + QPoint(20, 0)));
        return menu;
    }
    return nullptr;
}

// A folder beside the fixture for the sidebar's rows.
QString place(const Context &context, const QString &name)
{
    const QString folder = QDir::cleanPath(context.fixture + QStringLiteral("/../places/") + name);
    QDir().mkpath(folder);
    return folder;
}

Shot sidebarMenu(const QString &state, Sidebar::Row kind, std::function<void(const Context &)> prepare = {})
{
    return menuShot(state, [kind](MenuWindow &window) { return rowMenu(window, kind); }, prepare);
}

// The tray item's menu, as the tray host shows it.
class TrayMenuShot : public QWidget
{
public:
    TrayMenuShot() : m_tray(m_agent, m_badge, nullptr)
    {
        setAutoFillBackground(true);
        m_tray.menu()->setParent(this, Qt::Widget);
        m_tray.menu()->adjustSize();
        m_tray.menu()->move(margin, margin);
        m_tray.menu()->show();
    }
    ~TrayMenuShot() override { m_tray.menu()->setParent(nullptr); }

    QSize sizeHint() const override { return m_tray.menu()->sizeHint() + QSize(2 * margin, 2 * margin); }

private:
    static constexpr int margin = 12;
    WatchAgent m_agent;
    AgentTray::BadgeUpdater m_badge;
    AgentTray m_tray;
};

} // namespace

QList<Shot> menuShots()
{
    QList<Shot> shots;
    for (const char *id : {"fileMenu", "editMenu", "viewMenu", "goMenu", "searchMenu"})
        shots << barMenu(QString::fromLatin1(id));
    shots << Shot{QStringLiteral("menu"), QStringLiteral("tray-menu"),
                  [](const Context &) -> QWidget * { return new TrayMenuShot; }, {}, {320, 0}};

    // The sidebar's rows that have a menu. Rows added here stay for the states after
    // them, which is why these come last: recent folders cannot be forgotten one by one.
    shots << sidebarMenu(QStringLiteral("sidebar-favorite"), Sidebar::Row::Favorite);
    shots << menuShot(QStringLiteral("sidebar-pinned"),
                      [](MenuWindow &window) { return rowMenu(window, Sidebar::Row::Pinned); },
                      [](const Context &context) {
                          const QString folder = place(context, QStringLiteral("Pinned projects"));
                          if (!Store::shared().isPinned(folder))
                              Store::shared().togglePin(folder);
                      });
    shots << menuShot(QStringLiteral("sidebar-cloud"), [](MenuWindow &window) -> QMenu * {
        // A cloud drive as the desktop would report it.
        Sidebar *sidebar = window.sidebar();
        if (!sidebar)
            return nullptr;
        if (!sidebar->property("cloudShown").toBool()) {
            sidebar->setCloudDriveSource([] {
                return QList<Volume>{{QStringLiteral("Nextcloud"), QDir::homePath() + QStringLiteral("/Nextcloud")}};
            });
            sidebar->rebuild();
            sidebar->setProperty("cloudShown", true);
        }
        return rowMenu(window, Sidebar::Row::CloudDrive);
    });
    shots << menuShot(QStringLiteral("sidebar-recent"),
                      [](MenuWindow &window) { return rowMenu(window, Sidebar::Row::Recent); },
                      [](const Context &context) { Store::shared().recordVisit(place(context, QStringLiteral("Receipts"))); });
    shots << menuShot(QStringLiteral("sidebar-workspace"),
                      [](MenuWindow &window) -> QMenu * {
                          if (CollaborationStore::shared().isBusy() || CollaborationStore::shared().workspaces().isEmpty())
                              return nullptr;
                          return rowMenu(window, Sidebar::Row::Workspace);
                      },
                      [](const Context &context) {
                          if (CollaborationStore::shared().workspaces().isEmpty() && !CollaborationStore::shared().isBusy())
                              CollaborationStore::shared().authorize(place(context, QStringLiteral("Client projects")));
                      });
    return shots;
}

} // namespace Shots
