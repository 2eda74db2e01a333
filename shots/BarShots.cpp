// States of the window's AI bar (idle, scanning, with proposals and an undo step), the
// sidebar with every section, and the go-to sheet.
#include "BrowserState.h"
#include "CollaborationStore.h"
#include "Fixture.h"
#include "Localization.h"
#include "PaneState.h"
#include "Shots.h"
#include "Store.h"
#include "sheets/GoToSheet.h"
#include "sidebar/Sidebar.h"
#include "window/ContentView.h"

#include <QDir>
#include <QLineEdit>

#include <functional>

namespace Shots {

namespace {

// A window's content with its own window model, deleted before the model. Its last
// touches are made once every pane is listed; `settled` then says when it is ready.
class BarWindow : public QWidget
{
public:
    using Step = std::function<void(BrowserState &, ContentView &)>;

    // Unlike the action-pane shot, no favourites are set; listing starts here and the last touches
    // wait for ready().
    BarWindow(const QString &folder, Step afterListing, std::function<bool()> settled)
        : m_afterListing(std::move(afterListing)), m_settled(std::move(settled))
    {
        m_state.activePane()->go(folder, false);
        m_view = Fixture::fillWithContent(m_state, this);
    }
    // Deleted in the body so the view goes before m_state; left to the QWidget base, a child view
    // would be destroyed after the members.
    ~BarWindow() override { delete m_view; }

    // Each poll returns false until the active pane lists items. The first poll after that runs
    // the step once, and `settled`, if any, decides from then on.
    bool ready()
    {
        if (m_state.activePane()->items().isEmpty())
            return false;
        if (m_afterListing) {
            m_afterListing(m_state, *m_view);
            // Cleared so later polls don't run the step again while waiting for `settled`.
            m_afterListing = nullptr;
        }
        // Without a predicate the shot is ready on the same poll that ran the step.
        return !m_settled || m_settled();
    }

private:
    BrowserState m_state;
    ContentView *m_view = nullptr;
    Step m_afterListing;
    std::function<bool()> m_settled;
};

Shot window(const QString &area, const QString &state, BarWindow::Step afterListing,
            std::function<bool()> settled = {})
{
    return {area, state,
            [afterListing, settled](const Context &context) -> QWidget * {
                return new BarWindow(context.fixture, afterListing, settled);
            },
            [](QWidget *widget) { return static_cast<BarWindow *>(widget)->ready(); }};
}

// Full path of an item in the active pane's folder, the form that suggestions, accepts and
// selections take.
QString pathOf(BrowserState &state, const QString &name)
{
    return state.activePane()->current() + u'/' + name;
}

// Three suggestions, two of them accepted, plus one rename entry on the undo stack so the bar
// shows an undo step.
void propose(BrowserState &state)
{
    state.naming().setSuggestion(pathOf(state, QStringLiteral("Invoice 2024-03-01.pdf")),
                        QStringLiteral("2024-03-01_Example Trading_发票_128.00EUR.pdf"));
    state.naming().setSuggestion(pathOf(state, QStringLiteral("notes.txt")), QStringLiteral("Shopping list.txt"));
    state.naming().setSuggestion(pathOf(state, QStringLiteral("会议纪要.txt")), QStringLiteral("2024-03-01_会议纪要.txt"));
    state.naming().setAccept(pathOf(state, QStringLiteral("Invoice 2024-03-01.pdf")), true);
    state.naming().setAccept(pathOf(state, QStringLiteral("notes.txt")), true);
    state.undoHistory().push(L("AI 改名"), OpKind::Rename, {}, Reversal::MoveBack, Recording::None);
}

// Everything the sidebar can list: favourites, a pin, recents, a workspace, a cloud
// drive, volumes and tags.
void fillSidebar(BrowserState &state, ContentView &view)
{
    const QString folder = state.activePane()->current();
    state.places().setFavorites({QDir::homePath(), folder});
    const QString pinned = folder + QStringLiteral("/a & b");
    // togglePin flips the state, and the shared store outlives a single shot, so the pin is set
    // only when not already there.
    if (!Store::shared().isPinned(pinned))
        Store::shared().togglePin(pinned);
    const QString recent = QDir::homePath() + QStringLiteral("/Projects");
    // The recent folder is created first so the visit points at a folder that exists.
    QDir().mkpath(recent);
    Store::shared().recordVisit(recent);
    // Authorised only when no workspace exists yet; the shot's `settled` check waits until the
    // list is non-empty.
    if (CollaborationStore::shared().workspaces().isEmpty())
        CollaborationStore::shared().authorize(folder);
    state.places().setVolumes({{L("文件系统"), QStringLiteral("/"), false, false},
                      {QStringLiteral("USB Stick"), QStringLiteral("/media/usb"), true, true}});
    const QString drive = QDir::homePath() + QStringLiteral("/GoogleDrive-bob");
    // Found by object name; without it no cloud drive source is set.
    if (auto *sidebar = view.findChild<Sidebar *>(QStringLiteral("sidebar")))
        sidebar->setCloudDriveSource([drive] { return QList<Volume>{{QString(), drive}}; });
    QList<FileItem> items = state.activePane()->items();
    int tagged = 0;
    const QStringList tags = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
    // Tags the first three files in listing order Red, Green and Blue, skipping folders. Items are
    // copied, changed and written back with setItems.
    for (FileItem &item : items) {
        if (!item.isDir && tagged < tags.size())
            item.tags << tags.at(tagged++);
    }
    state.activePane()->setItems(items);
    // Filtering on Green shows the tag filter in use.
    state.setTagFilter(QStringLiteral("Green"));
}

// The go-to sheet with a window model that lives as long as the sheet.
struct StateHolder
{
    BrowserState state;
};

// StateHolder is listed first, so bases are built in that order and the state exists before
// GoToSheet's constructor receives it. It is also destroyed after the sheet.
class ShotGoTo : private StateHolder, public GoToSheet
{
public:
    explicit ShotGoTo(const QString &typed) : GoToSheet(state)
    {
        // The field is found by object name; if it is missing, the typed text is not shown.
        if (auto *field = findChild<QLineEdit *>(QStringLiteral("goToPath")))
            field->setText(typed);
    }
};

Shot goTo(const QString &state, const QString &typed)
{
    // No readiness check is given, so the runner is not told to wait; the width is fixed at 420
    // and the height is left at zero.
    return {QStringLiteral("sheets"), state, [typed](const Context &) -> QWidget * { return new ShotGoTo(typed); },
            {}, {420, 0}};
}

} // namespace

QList<Shot> barShots()
{
    return {
        window(QStringLiteral("window"), QStringLiteral("aibar-idle"), [](BrowserState &, ContentView &) {}),
        window(QStringLiteral("window"), QStringLiteral("aibar-scanning"),
               [](BrowserState &state, ContentView &) {
                   state.activePane()->setSelection({pathOf(state, QStringLiteral("notes.txt")),
                                                     pathOf(state, QStringLiteral("photo.png"))});
                   state.scan().setScanning(true);
                   state.scan().setProgress(0.4);
               }),
        window(QStringLiteral("window"), QStringLiteral("aibar-suggestions-undo"),
               [](BrowserState &state, ContentView &) { propose(state); }),
        window(QStringLiteral("sidebar"), QStringLiteral("every-section"), fillSidebar,
               [] { return !CollaborationStore::shared().workspaces().isEmpty(); }),
        goTo(QStringLiteral("goto-empty"), {}),
        goTo(QStringLiteral("goto-typed"), QStringLiteral("~/Downloads")),
    };
}

} // namespace Shots
