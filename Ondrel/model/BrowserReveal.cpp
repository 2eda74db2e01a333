// Showing items in their folder: the desktop's file manager, else the active pane.
#include "BrowserState.h"
#include "Localization.h"
#include "PaneState.h"
#include "Reveal.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

namespace {

// "“name”" for one item, "N items" for more, as the status line names what was shown.
QString itemsNamed(const QStringList &paths)
{
    if (paths.size() == 1)
        return QStringLiteral("“%1”").arg(QFileInfo(paths.first()).fileName());
    return L("%lld 个项目", Count(paths.size()));
}

} // namespace

void BrowserState::reveal(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList existing;
    for (const QString &path : paths)
        if (const QFileInfo info(path); info.exists() || info.isSymLink())
            existing << path;
    if (existing.isEmpty()) {
        tellStatus([paths] { return L("%@已不存在，无法显示", itemsNamed(paths)); });
        return;
    }
    // Shown in this window instead; `saying` tells the status line why.
    const auto showHere = [this, existing](const char *saying) {
        showInPane(existing, [this, saying](const QStringList &shown) {
            tellStatus([saying, shown] { return L(saying, itemsNamed(shown)); });
        });
    };
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        showHere(LKey("没有其他文件管理器，%@已在此选中"));
        return;
    }
    auto *owner = new QDBusPendingCallWatcher(Reveal::askOwner(bus), this);
    connect(owner, &QDBusPendingCallWatcher::finished, this, [this, owner, bus, existing, showHere] {
        owner->deleteLater();
        const QDBusPendingReply<QString> reply = *owner;
        // This window owning the name would only be asked by itself.
        if (!reply.isError() && reply.value() == bus.baseService()) {
            showHere(LKey("没有其他文件管理器，%@已在此选中"));
            return;
        }
        auto *answer = new QDBusPendingCallWatcher(Reveal::showItems(existing, bus), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer, existing, showHere] {
            answer->deleteLater();
            if (!answer->isError())
                tellStatus([existing] { return L("已在文件管理器中显示%@", itemsNamed(existing)); });
            else if (Reveal::noFileManager(answer->error()))
                showHere(LKey("没有其他文件管理器，%@已在此选中"));
            else
                showHere(LKey("文件管理器未能显示%@，已在此选中"));
        });
    });
}

void BrowserState::showInPane(const QStringList &paths, const std::function<void(const QStringList &)> &shown)
{
    if (paths.isEmpty())
        return;
    const QString folder = FileItem::identityPath(QFileInfo(FileItem::identityPath(paths.first())).path());
    QSet<QString> wanted;
    for (const QString &path : paths) {
        const QString item = FileItem::identityPath(path);
        if (QFileInfo(item).path() == folder && item != folder)
            wanted.insert(item);
    }
    PaneState *pane = activePane();
    const QPointer<PaneState> guard(pane);
    // The selection is made after the listing that follows: it names only listed items,
    // and a listing replaces the selection of the folder it shows.
    connect(
        pane, &PaneState::listed, pane,
        [guard, folder, wanted, shown] {
            if (!guard || guard->current() != folder)
                return;
            QSet<QString> listed;
            for (const FileItem &item : guard->items())
                if (wanted.contains(item.path))
                    listed.insert(item.path);
            guard->setSelection(listed);
            if (shown && !listed.isEmpty())
                shown(QStringList(listed.cbegin(), listed.cend()));
        },
        Qt::SingleShotConnection);
    if (pane->current() == folder)
        pane->rebuild(true);
    else
        pane->go(folder, true);
}
