// States of the list and icon views: suggestions in the list, the grid, the inline
// rename editors and the file menus, on the fixture folder.
#include "BrowserState.h"
#include "Fixture.h"
#include "PaneState.h"
#include "Shots.h"
#include "list/FileIconView.h"
#include "list/FileListModel.h"
#include "list/FileListView.h"
#include "window/ContentView.h"
#include "window/PaneColumn.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace Shots {

namespace {

// A window's content over the fixture with its own window model; the last touches are
// made once every pane is listed.
class ListWindow : public QWidget
{
public:
    using Step = std::function<void(BrowserState &, ContentView &)>;

    ListWindow(const QString &folder, ViewMode mode, Step afterListing, PaneLayout layout = PaneLayout::Single)
        : m_afterListing(std::move(afterListing))
    {
        m_state.setViewMode(mode);
        m_state.places().setFavorites(Fixture::favorites());
        m_state.activePane()->go(folder, false);
        m_state.setLayout(layout); // the further panes show the same folder
        m_view = Fixture::fillWithContent(m_state, this);
    }
    ~ListWindow() override { delete m_view; }

    bool ready()
    {
        const QList<PaneState *> &panes = m_state.panes();
        const bool listed = std::all_of(panes.cbegin(), panes.cend(),
                                        [](const PaneState *pane) { return !pane->items().isEmpty(); });
        if (!listingTaken(listed, m_listed))
            return false;
        if (m_afterListing) {
            m_afterListing(m_state, *m_view);
            m_afterListing = nullptr;
        }
        if (!m_touched.isValid())
            m_touched.start();
        return readingSettled(this, m_touched);
    }

private:
    BrowserState m_state;
    ContentView *m_view = nullptr;
    Step m_afterListing;
    QElapsedTimer m_listed;
    QElapsedTimer m_touched;
};

// A folder beside the fixture holding a folder, a file and a link to the file.
QString linksFolder(const Context &context)
{
    const QString folder = QDir::cleanPath(context.fixture + QStringLiteral("/../links"));
    QDir().mkpath(folder + QStringLiteral("/Projects"));
    QFile file(folder + QStringLiteral("/notes.txt"));
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write("x\n");
    QFile::link(folder + QStringLiteral("/notes.txt"), folder + QStringLiteral("/notes link.txt"));
    return folder;
}

Shot listShot(const QString &state, ViewMode mode, ListWindow::Step afterListing, bool links = false)
{
    return {QStringLiteral("list"), state,
            [mode, afterListing, links](const Context &context) -> QWidget * {
                return new ListWindow(links ? linksFolder(context) : context.fixture, mode, afterListing);
            },
            [](QWidget *widget) { return static_cast<ListWindow *>(widget)->ready(); }};
}

void suggestInEveryPane(BrowserState &state);

Shot columnsShot(const QString &state, PaneLayout layout)
{
    Shot shot{QStringLiteral("list"), state,
              [layout](const Context &context) -> QWidget * {
                  return new ListWindow(context.fixture, ViewMode::List, [](BrowserState &state, ContentView &view) {
                      suggestInEveryPane(state);
                      // The panes on the right scrolled to their end once the proposals
                      // have widened the list: the kind and the date in full view.
                      for (int i = 1; i < view.columns().size(); i += 2) {
                          FileListView *list = view.columns().at(i)->list();
                          QTimer::singleShot(100, list, [list] {
                              list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
                          });
                      }
                  }, layout);
              },
              [](QWidget *widget) { return static_cast<ListWindow *>(widget)->ready(); }};
    shot.size = {1440, 900};
    return shot;
}

const FileItem *named(BrowserState &state, const QString &prefix)
{
    for (const FileItem &item : state.activePane()->items()) {
        if (item.name.startsWith(prefix))
            return &item;
    }
    return nullptr;
}

void suggest(BrowserState &state)
{
    const std::pair<const char *, const char *> names[] = {
        {"Invoice", "2024-03-01_Example Trading_Invoice_128.00 EUR.pdf"},
        {"notes", "Shopping list.txt"},
        {"photo", "2024-03-01_Photo.png"},
    };
    for (const auto &[prefix, suggestion] : names) {
        if (const FileItem *item = named(state, QString::fromUtf8(prefix))) {
            const QString path = item->path;
            state.naming().setSuggestion(path, QString::fromUtf8(suggestion));
            state.naming().setAccept(path, true);
        }
    }
}

// Proposals in every pane, the first one active again.
void suggestInEveryPane(BrowserState &state)
{
    for (int pane = int(state.panes().size()) - 1; pane >= 0; --pane) {
        state.setActivePane(pane);
        suggest(state);
    }
}

void selectNamed(BrowserState &state, const QString &prefix)
{
    if (const FileItem *item = named(state, prefix))
        state.activePane()->setSelection({item->path});
}

// Shows a menu inside the window at `at`, as a plain child, so the picture holds it.
void showMenu(QMenu *menu, ContentView &view, const QPoint &at)
{
    if (!menu)
        return;
    menu->setParent(&view, Qt::Widget);
    menu->adjustSize();
    // Kept inside the window, as a popup is kept on the screen.
    menu->move(std::clamp(at.x(), 0, std::max(0, view.width() - menu->width())),
               std::clamp(at.y(), 0, std::max(0, view.height() - menu->height())));
    menu->show();
    menu->raise();
}

int rowNamed(const QAbstractItemModel *model, const QString &name)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Qt::DisplayRole).toString() == name)
            return row;
    }
    return 0;
}

PaneColumn *firstColumn(ContentView &view)
{
    return view.columns().isEmpty() ? nullptr : view.columns().first();
}

// Opens the row menu of the file `name` (the same file in every language, whatever order
// the names sort in) beside its row.
void showRowMenu(ContentView &view, const QString &name)
{
    FileListView *list = firstColumn(view)->list();
    const int row = rowNamed(list->fileModel(), name);
    const QRect cell = list->visualRect(list->fileModel()->index(row, 0));
    showMenu(list->rowMenu(row), view, list->viewport()->mapTo(&view, cell.center() + QPoint(40, 0)));
}

} // namespace

QList<Shot> listShots()
{
    return {
        listShot(QStringLiteral("list-suggestions"), ViewMode::List,
                 [](BrowserState &state, ContentView &) {
                     suggest(state);
                     selectNamed(state, QStringLiteral("notes"));
                 }),
        // Proposals in two and in four panes of a full-size window: narrow columns keep
        // every value readable, and the list scrolls sideways when they cannot all fit.
        columnsShot(QStringLiteral("list-suggestions-two-panes"), PaneLayout::Dual),
        columnsShot(QStringLiteral("list-suggestions-four-panes"), PaneLayout::Quad),
        listShot(QStringLiteral("list-rename"), ViewMode::List,
                 [](BrowserState &state, ContentView &) {
                     if (const FileItem *item = named(state, QStringLiteral("notes"))) {
                         const QString path = item->path;
                         state.editing().setRenameText(item->name);
                         state.editing().setEditingRename(path);
                     }
                 }),
        listShot(QStringLiteral("list-row-menu"), ViewMode::List,
                 [](BrowserState &, ContentView &view) { showRowMenu(view, QStringLiteral("notes.txt")); }),
        // The menus of a folder's row and of a link's row.
        listShot(QStringLiteral("folder-row-menu"), ViewMode::List,
                 [](BrowserState &, ContentView &view) { showRowMenu(view, QStringLiteral("Projects")); }, true),
        listShot(QStringLiteral("link-row-menu"), ViewMode::List,
                 [](BrowserState &, ContentView &view) { showRowMenu(view, QStringLiteral("notes link.txt")); }, true),
        listShot(QStringLiteral("grid"), ViewMode::Icon,
                 [](BrowserState &state, ContentView &) { selectNamed(state, QStringLiteral("photo")); }),
        listShot(QStringLiteral("grid-rename"), ViewMode::Icon,
                 [](BrowserState &state, ContentView &) {
                     if (const FileItem *item = named(state, QStringLiteral("notes"))) {
                         const QString path = item->path;
                         state.editing().setRenameText(item->name);
                         state.editing().setEditingRename(path);
                     }
                 }),
        // A right-click on a cell, as the pointer makes it: the cell is marked and its menu
        // opens beside it.
        listShot(QStringLiteral("grid-file-menu"), ViewMode::Icon,
                 [](BrowserState &, ContentView &view) {
                     FileIconView *grid = firstColumn(view)->grid();
                     if (!grid)
                         return;
                     const int row = rowNamed(grid->fileModel(), QStringLiteral("notes.txt"));
                     const QPoint at = grid->visualRect(grid->fileModel()->index(row, 0)).center();
                     QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
                     QCoreApplication::sendEvent(grid->viewport(), &click);
                     const QList<QMenu *> menus = grid->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
                     QMenu *menu = menus.isEmpty() ? nullptr : menus.last();
                     showMenu(menu, view, grid->viewport()->mapTo(&view, at));
                     if (menu) {
                         if (auto *tags = menu->findChild<QMenu *>(QStringLiteral("ctxTags")))
                             showMenu(tags, view, menu->geometry().topRight() + QPoint(0, 200));
                     }
                 }),
    };
}

} // namespace Shots
