/*
 * Fills a flat, non-selectable tree with the sidebar: favorites, pins, recent folders,
 * collaboration workspaces, cloud drives, places with volumes, tags in use, and the Trash. Each
 * row stores its Row kind and a key (a path, a workspace id or a tag) in item data, and activate()
 * and menuFor() read them back to decide what a click or a context menu does. Model signals,
 * palette changes and setCloudDriveSource() only schedule rebuild() through m_pendingRebuild, so
 * several changes can share one refill. A language change calls rebuild() at once. Volume and tag
 * rows draw their own buttons as item widgets.
 */
#include "Sidebar.h"

#include "BrowserState.h"
#include "CollaborationStore.h"
#include "DisplayHelpers.h"
#include "FileItem.h"
#include "Localization.h"
#include "PaneState.h"
#include "SidebarRow.h"
#include "Store.h"
#include "Trash.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

#include <utility>

namespace {

using Row = Sidebar::Row;

// A null item, as itemAt() gives for empty space, counts as a section: activate() ignores it and
// menuFor() gives it no menu.
Row kindOf(const QTreeWidgetItem *item)
{
    return item ? Row(item->data(0, Sidebar::kindRole).toInt()) : Row::Section;
}

QString keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Sidebar::keyRole).toString() : QString();
}

// cleanPath folds forms such as "//" or "/." to "/", so they also count as root.
bool isRoot(const QString &path)
{
    return QDir::cleanPath(path) == u"/";
}

} // namespace

Sidebar::Sidebar(BrowserState &state, QWidget *parent)
    : QTreeWidget(parent), m_state(state), m_cloudDrives([&state] { return state.apps().cloudDrives(); })
{
    setObjectName(QStringLiteral("sidebar"));
    setMinimumWidth(columnMinWidth);
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    // With no selection and no focus, nothing stays highlighted; clicks are handled through
    // itemClicked, so rows act like buttons.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setIconSize({16, 16});
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A source list sits on the window's colour, not on the white of a document list.
    viewport()->setBackgroundRole(QPalette::Window);
    setBackgroundRole(QPalette::Window);

    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { activate(item); });
    connect(this, &QWidget::customContextMenuRequested, this, &Sidebar::showMenu);

    // Each model change only schedules a rebuild, so several signals close together can share one
    // rebuild.
    for (auto changed : {&Places::favoritesChanged, &Places::volumesChanged})
        connect(&m_state.places(), changed, this, &Sidebar::scheduleRebuild);
    connect(&m_state, &BrowserState::tagFilterChanged, this, &Sidebar::scheduleRebuild);
    connect(&m_state.summary(), &ActivePaneSummary::tagsInUseChanged, this, &Sidebar::scheduleRebuild);
    connect(&Store::shared(), &Store::pinsChanged, this, &Sidebar::scheduleRebuild);
    connect(&Store::shared(), &Store::recentsChanged, this, &Sidebar::scheduleRebuild);
    connect(&CollaborationStore::shared(), &CollaborationStore::workspacesChanged, this,
            &Sidebar::scheduleRebuild);
    // The titles follow the interface language; the first call builds the rows.
    Kit::retranslate(this, [this] { rebuild(); });
}

void Sidebar::setCloudDriveSource(std::function<QList<Volume>()> source)
{
    m_cloudDrives = std::move(source);
    // Scheduled rather than run at once, like the model signals.
    scheduleRebuild();
}

QString Sidebar::driveTitle(const Volume &drive)
{
    // An empty name falls back to the folder name up to its first hyphen: "/mnt/GoogleDrive-work"
    // gives "GoogleDrive", which is shown as "Google Drive"; a name with no hyphen is kept whole.
    if (!drive.name.isEmpty())
        return drive.name;
    QString name = QFileInfo(drive.path).fileName();
    if (const qsizetype hyphen = name.indexOf(u'-'); hyphen >= 0)
        name.truncate(hyphen);
    return name == u"GoogleDrive" ? QStringLiteral("Google Drive") : name;
}

void Sidebar::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    // The headers' secondary colour is mixed from the palette.
    if (event->type() == QEvent::PaletteChange)
        scheduleRebuild();
}

void Sidebar::updateGeometries()
{
    QTreeWidget::updateGeometries();
    // The tree view sets the viewport's margins for its header (hidden here): put back the
    // room from the window's edge. Equal margins change nothing, so this settles at once.
    const QMargins room(Kit::Space::small, Kit::Space::tight, 0, 0);
    if (viewportMargins() != room)
        setViewportMargins(room);
}

void Sidebar::scheduleRebuild()
{
    m_pendingRebuild.schedule();
}

void Sidebar::rebuild()
{
    // A direct call, as on a language change, drops any pending scheduled rebuild, which would
    // only repeat this work.
    m_pendingRebuild.cancel();
    // Saved before clear() resets the scroll bar, and restored once expandAll() has laid the rows
    // out again; the slider clamps it to the new range if the list got shorter.
    const int scrolled = verticalScrollBar()->value();
    clear();

    if (const QStringList paths = m_state.places().favorites(); !paths.isEmpty()) {
        // Section titles are passed untranslated as keys; section() translates them and keeps the
        // key in keyRole.
        QTreeWidgetItem *favorites = section(QStringLiteral("收藏"));
        for (const QString &path : paths)
            row(favorites, Row::Favorite, path, displayName(path), locIcon(path));
    }

    Store &store = Store::shared();
    if (const QStringList pins = store.pinnedPaths(); !pins.isEmpty()) {
        QTreeWidgetItem *pinned = section(QStringLiteral("置顶"));
        for (const QString &path : pins)
            row(pinned, Row::Pinned, path, displayName(path), QStringLiteral("pin.fill"));
    }
    // At most eight recent folders, as topRecents(8) returns them.
    if (const QStringList recents = store.topRecents(8); !recents.isEmpty()) {
        QTreeWidgetItem *recent = section(QStringLiteral("最近"));
        for (const QString &path : recents)
            row(recent, Row::Recent, path, displayName(path), QStringLiteral("clock"));
    }

    // Shown with or without recent folders: authorising must not wait for a first visit.
    QTreeWidgetItem *workspaces = section(QStringLiteral("协作工作区"));
    // The Authorize row has an empty key, so row() sets no tooltip for it; the tooltip is set here
    // instead.
    row(workspaces, Row::Authorize, {}, L("将当前文件夹授权给协作"), QStringLiteral("person.2.badge.gearshape"))
        ->setToolTip(0, L("将当前文件夹授权给协作"));
    for (const Workspace &workspace : CollaborationStore::shared().workspaces()) {
        // Keyed by workspace id, not path, so activate() and the withdraw menu find the workspace
        // by id; the path goes into the tooltip.
        QTreeWidgetItem *item = row(workspaces, Row::Workspace, workspace.id, workspace.name,
                                    QStringLiteral("folder.badge.person.crop"));
        item->setToolTip(0, workspace.path);
    }

    // An unset source counts as no drives, and then the section is left out.
    if (const QList<Volume> drives = m_cloudDrives ? m_cloudDrives() : QList<Volume>(); !drives.isEmpty()) {
        QTreeWidgetItem *clouds = section(QStringLiteral("云盘"));
        for (const Volume &drive : drives)
            row(clouds, Row::CloudDrive, drive.path, driveTitle(drive), QStringLiteral("cloud"));
    }

    QTreeWidgetItem *places = section(QStringLiteral("位置"));
    // Comes before the volumes, and is shown even when there are none.
    row(places, Row::ConnectServer, {}, L("连接服务器…"), QStringLiteral("network"));
    for (const Volume &volume : m_state.places().volumes())
        addVolume(places, volume);

    if (const QStringList tags = m_state.summary().tagsInUse(); !tags.isEmpty()) {
        QTreeWidgetItem *tagSection = section(QStringLiteral("标签"));
        for (const QString &tag : tags)
            addTag(tagSection, tag);
    }

    // A little room sets the Trash apart from the last section's rows.
    auto *gap = new QTreeWidgetItem(this);
    // Marked as a section so that activate() and menuFor() ignore it; NoItemFlags also disables
    // it.
    gap->setData(0, kindRole, int(Row::Section));
    gap->setFlags(Qt::NoItemFlags);
    gap->setSizeHint(0, {0, Kit::Space::normal});
    // A top-level row outside any section, keyed by the Trash files folder, so a click navigates
    // there.
    row(nullptr, Row::Trash, Trash::filesFolder(), L("废纸篓"), QStringLiteral("trash"));

    // New items start collapsed and the user cannot expand them, so without this the rows under
    // each section would stay hidden.
    expandAll();
    verticalScrollBar()->setValue(scrolled);
}

QTreeWidgetItem *Sidebar::section(const QString &key)
{
    auto *item = new QTreeWidgetItem(this);
    // L() looks the key up at build time, so the title changes language only when the tree is
    // rebuilt.
    item->setText(0, L(key));
    item->setData(0, kindRole, int(Row::Section));
    item->setData(0, keyRole, key);
    item->setFlags(Qt::ItemIsEnabled);
    item->setFont(0, Kit::font(Kit::TextRole::caption, font()));
    // The colour is taken from the current palette, which is why a palette change schedules a
    // rebuild.
    item->setForeground(0, Kit::textColor(Kit::Level::secondary, palette()));
    // 12 pixels taller than the text, with the text at the bottom, which leaves room above each
    // section's title.
    item->setSizeHint(0, {0, fontMetrics().height() + 12});
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignBottom);
    return item;
}

QTreeWidgetItem *Sidebar::row(QTreeWidgetItem *section, Row kind, const QString &key, const QString &title,
                              const QString &symbol)
{
    // A null section makes a top-level item, as the Trash row uses.
    auto *item = section ? new QTreeWidgetItem(section) : new QTreeWidgetItem(this);
    item->setData(0, kindRole, int(kind));
    item->setData(0, keyRole, key);
    item->setText(0, title);
    if (!symbol.isEmpty())
        item->setIcon(0, Kit::icon(symbol));
    item->setFlags(Qt::ItemIsEnabled);
    // The key, a path for most rows, doubles as the tooltip; for workspaces the caller sets the
    // path instead of the id.
    if (kind != Row::Workspace && !key.isEmpty())
        item->setToolTip(0, key);
    return item;
}

void Sidebar::addVolume(QTreeWidgetItem *section, const Volume &volume)
{
    // Text and icon are left empty because the item widget below draws the row; the title is kept
    // as the accessible text.
    QTreeWidgetItem *item = row(section, Row::Volume, volume.path, {}, {});
    const QString title = volume.name.isEmpty() ? displayName(volume.path) : volume.name;
    item->setData(0, Qt::AccessibleTextRole, title);

    // Has no parent until setItemWidget() below gives it to the tree, which then owns it; clear()
    // in rebuild() removes it with its item.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("volumeRow"));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, Kit::Space::tight, 0);
    layout->setSpacing(Kit::Space::tight);
    auto *open = new SidebarRow(box);
    open->setObjectName(QStringLiteral("volumeOpen"));
    open->setSymbol(QStringLiteral("externaldrive"));
    open->setText(title);
    Kit::name(open, title);
    layout->addWidget(open, 1);
    const QString path = volume.path;
    // Captures the path by value, since the Volume reference does not outlive this call.
    connect(open, &QAbstractButton::clicked, this, [this, path] { navigate(path); });
    // The root file system is not something to eject.
    if (!isRoot(volume.path)) {
        QToolButton *eject = Kit::iconButton(QStringLiteral("eject"), box);
        eject->setObjectName(QStringLiteral("volumeEject"));
        eject->setIconSize({14, 14});
        Kit::name(eject, L("推出 %@", volume.name), true);
        layout->addWidget(eject);
        connect(eject, &QToolButton::clicked, this, [this, path] { m_state.places().ejectVolume(path); });
    }
    // The row height is taken from the widget so that the item fits it.
    item->setSizeHint(0, {0, box->sizeHint().height()});
    setItemWidget(item, 0, box);
}

void Sidebar::addTag(QTreeWidgetItem *section, const QString &tag)
{
    QTreeWidgetItem *item = row(section, Row::Tag, tag, {}, {});
    item->setData(0, Qt::AccessibleTextRole, tagDisplay(tag));
    auto *button = new SidebarRow;
    button->setObjectName(QStringLiteral("tagRow"));
    button->setDot(tagColor(tag));
    button->setText(tagDisplay(tag));
    // Checked when this tag is the current filter.
    button->setTrailingCheck(m_state.tagFilter() == tag);
    Kit::name(button, tagDisplay(tag));
    connect(button, &QAbstractButton::clicked, this, [this, tag] {
        // Clicking the active tag clears the filter to an empty string, and any other tag replaces
        // it; the change then schedules a rebuild that moves the check mark.
        m_state.setTagFilter(m_state.tagFilter() == tag ? QString() : tag);
    });
    item->setSizeHint(0, {0, button->sizeHint().height()});
    setItemWidget(item, 0, button);
}

void Sidebar::activate(QTreeWidgetItem *item)
{
    const QString key = keyOf(item);
    switch (kindOf(item)) {
    // Section headers, the gap, and rows whose item widgets handle their own clicks do nothing
    // here.
    case Row::Section:
    case Row::Volume: // its own buttons
    case Row::Tag: break;
    case Row::Favorite:
    case Row::Pinned:
    case Row::Recent:
    case Row::CloudDrive:
    case Row::Trash: navigate(key); break;
    case Row::Workspace:
        // Looks the workspace up by id again at click time; if it was removed since the last
        // rebuild, nothing happens.
        for (const Workspace &workspace : CollaborationStore::shared().workspaces()) {
            if (workspace.id == key) {
                navigate(FileItem::identityPath(workspace.path));
                break;
            }
        }
        break;
    // Authorises whatever folder the active pane is showing now.
    case Row::Authorize: CollaborationStore::shared().authorize(m_state.activePane()->current()); break;
    case Row::ConnectServer: m_state.sheets().setShowConnectServer(true); break;
    }
}

void Sidebar::navigate(const QString &path)
{
    m_state.activePane()->go(path, true);
}

QMenu *Sidebar::menuFor(QTreeWidgetItem *item, QWidget *parent)
{
    const QString key = keyOf(item);
    // Both actions capture the key by value, so they stay valid even after a rebuild deletes the
    // item.
    const auto reveal = [this, key] { m_state.reveal({key}); };
    const auto togglePin = [key] { Store::shared().togglePin(key); };
    auto *menu = new QMenu(parent);
    switch (kindOf(item)) {
    case Row::Favorite:
        menu->addAction(L("从收藏移除"), this, [this, key] { m_state.places().removeFavorite(key); });
        break;
    case Row::Pinned: menu->addAction(L("取消置顶"), this, togglePin); break;
    case Row::Recent:
        // Offers pin or unpin according to the pinned state at the time the menu opens.
        menu->addAction(Store::shared().isPinned(key) ? L("取消置顶") : L("置顶到侧栏"), this, togglePin);
        menu->addAction(L("在文件管理器中显示"), this, reveal);
        break;
    case Row::Workspace:
        menu->addAction(L("移除授权"), this, [key] { CollaborationStore::shared().withdraw(key); });
        break;
    case Row::CloudDrive: menu->addAction(L("在文件管理器中显示"), this, reveal); break;
    // Sections, volumes, tags, the Trash, Authorize and Connect rows get no menu: the empty menu
    // is deleted and null is returned.
    default: delete menu; return nullptr;
    }
    return menu;
}

void Sidebar::showMenu(const QPoint &pos)
{
    QMenu *menu = menuFor(itemAt(pos), this);
    if (!menu)
        return;
    // Deleted when it closes, since nothing else holds it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // pos is in viewport coordinates, as customContextMenuRequested gives them for a scroll area,
    // so it is mapped from the viewport.
    menu->popup(viewport()->mapToGlobal(pos));
}
