/*
 * Builds the file menus from one table of entries and two orders of steps. The generic build walks
 * the order for its kind and adds separators. It skips entries whose visibility rule rejects the
 * item, and entries not offered inside a trash. Plain entries call handlers.run, and submenu
 * entries are handed empty to handlers.fill. The BrowserState overload supplies those handlers.
 * Each operation goes through a QPointer guard, so an entry chosen after the window model is gone
 * does nothing. Selection commands first apply selectFirst. Open With is filled from an
 * asynchronous application lookup, with a placeholder shown while it runs.
 */
#include "FileContextMenu.h"

#include "Applications.h"
#include "BrowserState.h"
#include "DisplayHelpers.h"
#include "FileOps.h"
#include "FileActions.h"
#include "Localization.h"
#include "PaneState.h"
#include "Store.h"
#include "Trash.h"
#include "WhenReady.h"
#include "kit/AppIcon.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "preview/QuickLook.h"

#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace FileContextMenu {

namespace {

// The tag names in menu order. Each is compared with the item's tags and passed to toggleTag
// exactly as written here; only tagDisplay changes what the user reads.
const QStringList colourTags = {QStringLiteral("Red"),  QStringLiteral("Orange"), QStringLiteral("Yellow"),
                                QStringLiteral("Green"), QStringLiteral("Blue"), QStringLiteral("Purple"),
                                QStringLiteral("Gray")};

// Paints a 32×32 icon: a 24-pixel disc inset by 4 pixels, plus a tick across its middle when
// checked. Kit::readable picks the tick colour against the disc colour.
QIcon dot(const QColor &colour, bool checked)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(4, 4, 24, 24));
    if (checked) {
        // White on the dark dots, darkened on the light ones (yellow) so the mark shows.
        painter.setPen(QPen(Kit::readable(Qt::white, colour, 3.0), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(10, 16.5), QPointF(14.5, 21), QPointF(22, 11.5)}));
    }
    return QIcon(pixmap);
}

// The clicked item becomes the selection unless it is part of it already.
void selectFirst(BrowserState &state, const QString &path)
{
    // An item already inside a larger selection leaves that selection as it is, so the command
    // acts on every selected item.
    PaneState *pane = state.activePane();
    if (!pane->selection().contains(path))
        pane->setSelection({path});
}

// Every selected path of the active pane, in listing order.
QStringList allSelected(BrowserState &state)
{
    QStringList paths;
    for (const FileItem &item : state.activePane()->selectedItems())
        paths << item.path;
    return paths;
}

// Which items show an entry.
enum class Shown { Always, Files, Folders, Archives, OnlineFiles, LocalFiles };

// One row of the table. title is a function, so the text is looked up each time a menu is built,
// in the language current at that moment. name becomes the object name of the action or submenu.
struct Entry
{
    Command command;
    const char *name;
    QString (*title)();
    Shown shown;
    bool submenu = false;
};

// Each of the 18 commands has exactly one row here. entryFor dereferences its search result
// without a check, so any command placed in an order must have a row.
const Entry entries[] = {
    {Command::Open, "ctxOpen", [] { return L("打开"); }, Shown::Always},
    {Command::QuickLook, "ctxQL", [] { return L("快速查看"); }, Shown::Files},
    {Command::OpenWith, "ctxOpenWith", [] { return L("打开方式"); }, Shown::Files, true},
    {Command::Terminal, "ctxTerminal", [] { return L("在终端打开"); }, Shown::Folders},
    {Command::Favorite, "ctxFavorite", [] { return L("添加到收藏"); }, Shown::Folders},
    {Command::Pin, "ctxPin", [] { return L("置顶到侧栏"); }, Shown::Folders},
    {Command::Copy, "ctxCopy", [] { return L("拷贝"); }, Shown::Always},
    {Command::Cut, "ctxCut", [] { return L("剪切"); }, Shown::Always},
    {Command::Duplicate, "ctxDuplicate", [] { return L("重复"); }, Shown::Always},
    {Command::CopyPath, "ctxCopyPath", [] { return L("拷贝路径"); }, Shown::Always},
    {Command::Rename, "ctxRename", [] { return L("重命名"); }, Shown::Always},
    {Command::Compress, "ctxCompress", [] { return L("压缩"); }, Shown::Always},
    {Command::Extract, "ctxExtract", [] { return L("解压"); }, Shown::Archives},
    {Command::DownloadName, "ctxDownloadName", [] { return L("☁︎ 下载并读内容起名"); }, Shown::OnlineFiles},
    {Command::SuggestName, "ctxSuggestName", [] { return L("AI 命名建议"); }, Shown::LocalFiles},
    {Command::Tags, "ctxTags", [] { return L("标签"); }, Shown::Always, true},
    {Command::Reveal, "ctxReveal", [] { return L("在文件管理器中显示"); }, Shown::Always},
    {Command::Trash, "ctxTrash", [] { return L("移到废纸篓"); }, Shown::Always},
};

// The order of each menu; an empty step is a separator line.
using Step = std::optional<Command>;
// The list's row menu is a short subset with no submenu entries, so handlers.fill is never called
// for it. Trash sits below the only separator.
const QList<Step> rowOrder = {Command::Open,   Command::QuickLook,    Command::Rename, Command::Reveal,
                              Command::CopyPath, Command::DownloadName, std::nullopt,    Command::Trash};
// The cell menu holds every command once. A separator is added even when all the entries next to
// it were skipped for this item.
const QList<Step> cellOrder = {
    Command::Open,     Command::Terminal,     Command::Favorite,    Command::Pin,  Command::QuickLook,
    Command::OpenWith, std::nullopt,          Command::Copy,        Command::Cut,  Command::Duplicate,
    Command::CopyPath, Command::Rename,       std::nullopt,         Command::Compress, Command::Extract,
    Command::DownloadName, Command::SuggestName, Command::Tags,     std::nullopt,  Command::Reveal,
    Command::Trash,
};

// A linear search over the table, which is small. A command must be present here, see the table
// above.
const Entry &entryFor(Command command)
{
    return *std::find_if(std::begin(entries), std::end(entries),
                         [command](const Entry &entry) { return entry.command == command; });
}

// For example, a local file shows SuggestName but not DownloadName, an online file shows the
// reverse, and a folder shows neither. Archives defers to offersExtract, so folders and special
// files never show Extract.
bool shows(Shown shown, const FileItem &item)
{
    switch (shown) {
    case Shown::Always:
        return true;
    case Shown::Files:
        return !item.isDir;
    case Shown::Folders:
        return item.isDir;
    case Shown::Archives:
        return offersExtract(item);
    case Shown::OnlineFiles:
        return !item.isDir && item.isOnline;
    case Shown::LocalFiles:
        return !item.isDir && !item.isOnline;
    }
    // Reached only for a value outside the named enumerators.
    return false;
}

// A trashed item's record names it: nothing that renames it or makes something of it is
// offered there.
bool offeredInTrash(Command command)
{
    // Every command not listed here, Extract and Trash included, stays offered inside a trash.
    switch (command) {
    case Command::Rename:
    case Command::Compress:
    case Command::DownloadName:
    case Command::SuggestName:
        return false;
    default:
        return true;
    }
}

using Operation = std::function<void(const std::function<void(BrowserState &)> &)>;

// The lookup reads the desktop database on a worker; until it answers, the menu says it
// is looking. A submenu without applications is disabled; a menu of its own says so.
void fillOpenWith(BrowserState &state, const QString &path, QMenu *with, const Operation &onState)
{
    // Runs either at once or later from whenReady. It captures the menu pointer, a copy of the
    // path and the runner, and never the BrowserState itself. The clear removes the placeholder.
    // The menu counts as a submenu when its parent widget is a QMenu. An empty result then
    // disables it; otherwise the result adds a disabled line saying no application was found.
    const auto fill = [with, path, onState](const QList<Applications::App> &apps) {
        with->clear();
        const bool submenu = qobject_cast<QMenu *>(with->parentWidget()) != nullptr;
        if (apps.isEmpty() && submenu) {
            with->setEnabled(false);
            return;
        }
        if (apps.isEmpty()) {
            QAction *none = with->addAction(L("没有可以打开它的应用"));
            none->setObjectName(QStringLiteral("ctxNoApps"));
            none->setEnabled(false);
            return;
        }
        for (const Applications::App &app : apps) {
            QAction *action = with->addAction(Kit::escapeMnemonic(app.name));
            action->setObjectName(QStringLiteral("ctxApp"));
            action->setData(app.id);
            action->setIcon(Kit::appIcon(app.icon));
            // The choice goes through onState, so it does nothing once the window model is gone.
            // The path and the application id are copied into the lambda.
            QObject::connect(action, &QAction::triggered, with, [onState, path, id = app.id] {
                onState([&](BrowserState &s) { s.apps().openWith(path, id); });
            });
        }
    };
    // A future that has already finished fills the menu at once, with no placeholder. If it
    // finished without a result, it is treated as an empty list.
    const QFuture<QList<Applications::App>> apps = state.apps().appsFor(path);
    if (apps.isFinished()) {
        fill(apps.resultCount() > 0 ? apps.result() : QList<Applications::App>());
        return;
    }
    // This disabled line stays until fill's clear() replaces it with the answer.
    QAction *looking = with->addAction(L("正在查找应用…"));
    looking->setObjectName(QStringLiteral("ctxAppsLooking"));
    looking->setEnabled(false);
    // No answer: the submenu is left empty and disabled.
    whenReady(apps, with, fill, [fill](const std::exception_ptr &) { fill({}); });
}

// The check mark and the dot reflect the clicked item's tags at build time, even when other
// selected items differ. Triggering an entry toggles that tag on the whole selection, after the
// clicked item has been made part of it.
void fillTags(const FileItem &item, QMenu *tags, const Operation &onSelection)
{
    for (const QString &tag : colourTags) {
        const bool on = item.tags.contains(tag);
        QAction *action = tags->addAction(tagDisplay(tag));
        action->setObjectName(QStringLiteral("ctxTag") + tag);
        action->setCheckable(true);
        action->setChecked(on);
        action->setIcon(dot(tagColor(tag), on));
        action->setData(tag);
        QObject::connect(action, &QAction::triggered, tags, [onSelection, tag] {
            onSelection([&](BrowserState &s) { s.files().toggleTag(tag, allSelected(s)); });
        });
    }
}

} // namespace

// The public form builds its own guarded runner. A QPointer to the state lets actions of a menu
// that outlives the window model do nothing instead of using a dead object.
void fillOpenWith(BrowserState &state, const QString &path, QMenu *menu)
{
    QPointer<BrowserState> live(&state);
    fillOpenWith(state, path, menu, [live](const std::function<void(BrowserState &)> &operation) {
        if (live)
            operation(*live);
    });
}

// Only the last suffix counts, lower-cased. "a.tar.gz" gives "gz" and qualifies, "B.TGZ" gives
// "tgz" and qualifies, and "a.7z" does not.
bool isArchive(const QString &path)
{
    static const QStringList archives = {QStringLiteral("zip"), QStringLiteral("tar"), QStringLiteral("gz"),
                                         QStringLiteral("tgz")};
    return archives.contains(QFileInfo(path).suffix().toLower());
}

bool offersExtract(const FileItem &item)
{
    // Symlinks that point nowhere and special files are excluded even when their name ends in an
    // archive suffix.
    return !item.isDir && !item.isSpecial && !item.isBrokenLink && isArchive(item.path);
}

QMenu *build(Kind kind, const FileItem &item, const Handlers &handlers, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Checked once, for the clicked item only, even though some commands act on the whole
    // selection.
    const bool inTrash = Trash::isInsideTrash(item.path);
    menu->setObjectName(kind == Kind::Row ? QStringLiteral("rowMenu") : QStringLiteral("fileContextMenu"));
    // The order is chosen by kind: the row menu for Kind::Row, the cell menu otherwise.
    for (const Step &step : kind == Kind::Row ? rowOrder : cellOrder) {
        if (!step) {
            menu->addSeparator();
            continue;
        }
        const Entry &entry = entryFor(*step);
        if (!shows(entry.shown, item) || (inTrash && !offeredInTrash(*step)))
            continue;
        if (entry.submenu) {
            // The submenu exists before fill runs, so fill always receives it empty. When no fill
            // handler is set, the submenu stays empty but is still shown.
            QMenu *submenu = menu->addMenu(entry.title());
            submenu->setObjectName(QLatin1String(entry.name));
            if (handlers.fill)
                handlers.fill(*step, submenu);
            continue;
        }
        // An item in a trash already can only be deleted for good, and the command says so.
        const QString title = *step == Command::Trash ? L(FileActions::trashCommandKey({item.path})) : entry.title();
        QAction *action = menu->addAction(title);
        action->setObjectName(QLatin1String(entry.name));
        if (*step == Command::CopyPath)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
        // run is copied into the lambda, so the handler stays valid after the caller's Handlers is
        // destroyed. The menu is the connection's context, so the connection ends with the menu.
        QObject::connect(action, &QAction::triggered, menu, [run = handlers.run, command = *step] { run(command); });
    }
    return menu;
}

QMenu *build(BrowserState &state, const FileItem &item, QWidget *parent)
{
    // Every action below reaches the state only through this guard, because the menu and its
    // actions can outlive the state.
    QPointer<BrowserState> live(&state);
    const QString path = item.path;
    // Runs an operation while the window model is alive.
    const auto onState = [live](const std::function<void(BrowserState &)> &operation) {
        if (live)
            operation(*live);
    };
    // The same for operations on the selection: the selection rule runs first.
    const auto onSelection = [onState, path](const std::function<void(BrowserState &)> &operation) {
        onState([&](BrowserState &s) {
            selectFirst(s, path);
            operation(s);
        });
    };
    Handlers handlers;
    // Captures a copy of the item. Open, QuickLook, Copy, Cut, Duplicate, CopyPath, Compress and
    // Trash act on the selection after selectFirst. The rest act on the clicked path alone and
    // leave the selection untouched.
    handlers.run = [onState, onSelection, item, path](Command command) {
        switch (command) {
        case Command::Open:
            return onSelection([&](BrowserState &s) { s.open(item); });
        case Command::QuickLook:
            return onSelection([&](BrowserState &s) { QuickLook::toggle(s.targets(path)); });
        case Command::Terminal:
            return onState([&](BrowserState &s) { s.apps().openInTerminal(path); });
        case Command::Favorite:
            return onState([&](BrowserState &s) { s.places().addFavorite(path); });
        case Command::Pin:
            return onState([&](BrowserState &) { Store::shared().togglePin(path); });
        case Command::Copy:
            return onSelection([](BrowserState &s) { s.editing().copySel(); });
        case Command::Cut:
            return onSelection([](BrowserState &s) { s.editing().cutSel(); });
        case Command::Duplicate:
            return onSelection([](BrowserState &s) { s.files().duplicateSel(); });
        case Command::CopyPath:
            return onSelection([](BrowserState &s) { s.editing().copyPath(); });
        case Command::Rename:
            // Renames only the clicked item, even when several items are selected.
            return onState([&](BrowserState &s) {
                s.editing().startInlineRename(path);
            });
        case Command::Compress:
            return onSelection([](BrowserState &s) { s.files().compress(allSelected(s)); });
        case Command::Extract:
            return onState([&](BrowserState &s) { s.files().extract(path); });
        case Command::DownloadName:
            // The status is set before the download starts, so it shows while organizeURLs runs.
            return onState([&](BrowserState &s) {
                s.setStatus(L("☁︎ 正在下载在线文件…"));
                s.naming().organizeURLs({path}, true);
            });
        case Command::SuggestName:
            return onState([&](BrowserState &s) { s.naming().organizeURLs({path}, false); });
        case Command::Reveal:
            return onState([&](BrowserState &s) { s.reveal(s.targets(path)); });
        case Command::Trash:
            return onSelection([](BrowserState &s) { s.files().trash(allSelected(s)); });
        // Never reached from build, which hands submenu entries to fill instead of run.
        case Command::OpenWith:
        case Command::Tags:
            return; // submenus
        }
    };
    // fill is called only inside the build call below, while state is certainly alive, so
    // capturing it by reference is enough. The actions fill creates still go through onState and
    // onSelection.
    handlers.fill = [&state, item, path, onState, onSelection](Command command, QMenu *submenu) {
        if (command == Command::OpenWith)
            fillOpenWith(state, path, submenu, onState);
        else if (command == Command::Tags)
            fillTags(item, submenu, onSelection);
    };
    QMenu *menu = build(Kind::Cell, item, handlers, parent);
    // The Pin action exists only for folders. Its title is swapped afterwards to the unpin text
    // when the path is already pinned.
    if (QAction *pin = menu->findChild<QAction *>(QStringLiteral("ctxPin")); pin && Store::shared().pins().contains(path))
        pin->setText(L("取消置顶"));
    return menu;
}

} // namespace FileContextMenu
