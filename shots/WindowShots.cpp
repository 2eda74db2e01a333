// States of the main window: its content on the fixture folder in each layout, with a
// typed filter, the inspector, a tag filter and a selection; and the model download
// banner on its own.
#include "BrowserState.h"
#include "Fixture.h"
#include "Localization.h"
#include "PaneState.h"
#include "Shots.h"
#include "Trash.h"
#include "window/ContentView.h"
#include "window/ModelDownloadBanner.h"

#include <QDir>
#include <QFile>
#include <QVBoxLayout>

#include <algorithm>

#include <functional>

namespace Shots {

namespace {

using Kind = LocalBrain::Status::Kind;

// The banner across the width of a window, as it stands above the bars.
// The banner over the status `statusOf` makes, in the language of the picture.
Shot banner(const QString &state, std::function<LocalBrain::Status()> statusOf)
{
    return {QStringLiteral("window"), state,
            [statusOf](const Context &) {
                const LocalBrain::Status status = statusOf();
                auto *strip = new QWidget;
                strip->setAutoFillBackground(true);
                auto *layout = new QVBoxLayout(strip);
                layout->setContentsMargins(0, 0, 0, 0);
                auto *view = new ModelDownloadBanner(strip);
                view->apply(status);
                layout->addWidget(view);
                return strip;
            },
            {}, {1280, 0}};
}

// A window's content with its own window model, deleted before the model.
class ShotWindow : public QWidget
{
public:
    using Step = std::function<void(BrowserState &)>;

    ShotWindow(const QString &folder, PaneLayout layout, Step afterListing)
        : m_afterListing(std::move(afterListing))
    {
        m_state.places().setFavorites(Fixture::favorites());
        m_state.activePane()->go(folder, false);
        m_state.setLayout(layout);
        m_view = Fixture::fillWithContent(m_state, this);
    }
    ~ShotWindow() override { delete m_view; }

    // True once every pane is listed; the state's last touches are made then, once.
    bool ready()
    {
        for (PaneState *pane : m_state.panes()) {
            if (pane->items().isEmpty())
                return false;
        }
        if (m_afterListing) {
            m_afterListing(m_state);
            m_afterListing = nullptr;
        }
        if (!m_touched.isValid())
            m_touched.start();
        return readingSettled(this, m_touched);
    }

    // True once every pane has a listing, empty ones too.
    bool listed() const
    {
        const QList<PaneState *> panes = m_state.panes();
        return std::all_of(panes.cbegin(), panes.cend(), [](const PaneState *pane) { return pane->hasListing(); });
    }

    // True once the active pane's listing has failed.
    bool failed() const
    {
        const PaneState *pane = m_state.activePaneIfAny();
        return pane && pane->listingError() != 0;
    }

private:
    BrowserState m_state;
    ContentView *m_view = nullptr;
    Step m_afterListing;
    QElapsedTimer m_touched;
};

Shot content(const QString &state, PaneLayout layout, ShotWindow::Step afterListing = {})
{
    return {QStringLiteral("window"), state,
            [layout, afterListing](const Context &context) -> QWidget * {
                return new ShotWindow(context.fixture, layout, afterListing);
            },
            [](QWidget *widget) { return static_cast<ShotWindow *>(widget)->ready(); }};
}

// A pane whose folder is no longer there: the page saying so stands in for the list.
Shot folderGone()
{
    return {QStringLiteral("window"), QStringLiteral("folder-gone"),
            [](const Context &context) -> QWidget * {
                return new ShotWindow(context.fixture + QStringLiteral("/Old scans"), PaneLayout::Single, {});
            },
            [](QWidget *widget) { return static_cast<ShotWindow *>(widget)->failed(); }};
}

// The Trash with nothing in it: the page saying so stands in for the list.
Shot trashEmpty()
{
    return {QStringLiteral("window"), QStringLiteral("trash-empty"),
            [](const Context &) -> QWidget * {
                QDir().mkpath(Trash::filesFolder());
                return new ShotWindow(Trash::filesFolder(), PaneLayout::Single, {});
            },
            [](QWidget *widget) { return static_cast<ShotWindow *>(widget)->listed(); }};
}

// A folder the listing cannot read: a link that leads to itself, which opening fails
// with "too many levels of links" for every user, the superuser too.
Shot folderUnreadable()
{
    return {QStringLiteral("window"), QStringLiteral("folder-unreadable"),
            [](const Context &context) -> QWidget * {
                const QString loop = QDir::cleanPath(context.fixture + QStringLiteral("/../Looping folder"));
                QFile::link(loop, loop);
                return new ShotWindow(loop, PaneLayout::Single, {});
            },
            [](QWidget *widget) { return static_cast<ShotWindow *>(widget)->failed(); }};
}

// A folder beside the fixture, made with `children` (names ending in "/" are folders).
QString sideFolder(const Context &context, const QString &path, const QStringList &children)
{
    const QString folder = QDir::cleanPath(context.fixture + QStringLiteral("/../") + path);
    QDir().mkpath(folder);
    for (const QString &child : children) {
        if (child.endsWith(u'/')) {
            QDir().mkpath(folder + u'/' + child);
        } else {
            QFile file(folder + u'/' + child);
            if (!file.exists() && file.open(QIODevice::WriteOnly))
                file.write("x\n");
        }
    }
    return folder;
}

Shot contentAt(const QString &state, const std::function<QString(const Context &)> &folder,
               ShotWindow::Step afterListing = {})
{
    return {QStringLiteral("window"), state,
            [folder, afterListing](const Context &context) -> QWidget * {
                return new ShotWindow(folder(context), PaneLayout::Single, afterListing);
            },
            [](QWidget *widget) { return static_cast<ShotWindow *>(widget)->ready(); }};
}

// Selects the first `count` files of the active pane.
void selectFiles(BrowserState &state, int count)
{
    QSet<QString> selection;
    for (const FileItem &item : state.activePane()->displayed()) {
        if (!item.isDir && selection.size() < count)
            selection.insert(item.path);
    }
    state.activePane()->setSelection(selection);
}

} // namespace

QList<Shot> windowShots()
{
    return {
        content(QStringLiteral("layout-single"), PaneLayout::Single,
                [](BrowserState &state) { selectFiles(state, 1); }),
        content(QStringLiteral("layout-dual"), PaneLayout::Dual),
        content(QStringLiteral("layout-tri"), PaneLayout::TriPin),
        content(QStringLiteral("layout-quad"), PaneLayout::Quad),
        folderGone(),
        folderUnreadable(),
        trashEmpty(),
        content(QStringLiteral("filter-typed"), PaneLayout::Single,
                [](BrowserState &state) { state.activePane()->setFilterText(QStringLiteral("re")); }),
        content(QStringLiteral("inspector-empty"), PaneLayout::Single,
                [](BrowserState &state) { state.sheets().setShowInspector(true); }),
        content(QStringLiteral("inspector-multi"), PaneLayout::Single,
                [](BrowserState &state) {
                    state.sheets().setShowInspector(true);
                    selectFiles(state, 3);
                }),
        // Two files carry a tag the sidebar filters by; one of them is selected.
        content(QStringLiteral("tag-and-selection"), PaneLayout::Single,
                [](BrowserState &state) {
                    QList<FileItem> items = state.activePane()->items();
                    int tagged = 0;
                    for (FileItem &item : items) {
                        if (!item.isDir && tagged < 2) {
                            item.tags << QStringLiteral("Red");
                            ++tagged;
                        }
                    }
                    state.activePane()->setItems(items);
                    state.setTagFilter(QStringLiteral("Red"));
                    state.setStatus(L("路径不存在或不是文件夹"));
                    selectFiles(state, 1);
                }),
        // A filter no name matches: the pane says so instead of standing empty.
        content(QStringLiteral("filter-no-match"), PaneLayout::Single,
                [](BrowserState &state) { state.activePane()->setFilterText(QStringLiteral("zzqx")); }),
        // The crumbs at the file system's root and 41 folders down.
        contentAt(QStringLiteral("crumbs-root"), [](const Context &) { return QStringLiteral("/"); }),
        contentAt(QStringLiteral("crumbs-deep"),
                  [](const Context &context) {
                      QStringList levels;
                      for (int i = 1; i <= 41; ++i)
                          levels << QStringLiteral("level %1").arg(i);
                      return sideFolder(context, QStringLiteral("deep/") + levels.join(u'/'), {QStringLiteral("notes.txt")});
                  }),
        // Folders only, three of them selected.
        contentAt(QStringLiteral("multi-folders"),
                  [](const Context &context) {
                      return sideFolder(context, QStringLiteral("folders"),
                                        {QStringLiteral("Projects/"), QStringLiteral("Receipts/"), QStringLiteral("Taxes/"),
                                         QStringLiteral("notes.txt")});
                  },
                  [](BrowserState &state) {
                      QSet<QString> folders;
                      for (const FileItem &item : state.activePane()->displayed()) {
                          if (item.isDir)
                              folders.insert(item.path);
                      }
                      state.activePane()->setSelection(folders);
                  }),
        banner(QStringLiteral("banner-42"), [] { return LocalBrain::Status{Kind::preparing, 0.425, false, {}}; }),
        banner(QStringLiteral("banner-verifying"), [] { return LocalBrain::Status{Kind::preparing, 0, true, {}}; }),
        banner(QStringLiteral("banner-failed"), &Fixture::refusedDownload),
    };
}

} // namespace Shots
