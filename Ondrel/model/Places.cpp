/*
 * Keeps a window's sidebar places: the favourite folders and the mounted volumes, each signalled
 * only on a real change. load fills both and then follows the shared volume monitor.
 * connectToServer normalises a typed address, records it among recent servers without any
 * password, and asks the monitor to mount it. ejectVolume moves panes out of the volume before
 * asking the monitor to eject it. Both report on the window's status line, and their callbacks do
 * nothing once the Places object is gone.
 */
#include "Places.h"

#include "BrowserState.h"

#include "Defaults.h"
#include "DisplayHelpers.h"
#include "Localization.h"
#include "PaneState.h"
#include "SystemError.h"
#include "ChangedField.h"
#include "FileItem.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr int maxRecentServers = 8;

// The scheme GVfs mounts for an address typed with another one.
QUrl mountableUrl(QUrl url)
{
    // Web addresses are mounted over WebDAV: https becomes davs and http becomes dav, while any
    // other scheme is kept.
    if (url.scheme() == u"https")
        url.setScheme(QStringLiteral("davs"));
    else if (url.scheme() == u"http")
        url.setScheme(QStringLiteral("dav"));
    return url;
}

} // namespace

Places::Places(BrowserState &state) : QObject(&state), m_state(state) {}

void Places::load()
{
    // Favourites: home, then the desktop, documents and downloads folders that exist.
    QStringList favorites{FileItem::identityPath(QDir::homePath())};
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::DownloadLocation}) {
        const QString folder = FileItem::identityPath(QStandardPaths::writableLocation(location));
        // A location the platform does not report, one that is not an existing folder, or one
        // already listed (such as home) is skipped.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !favorites.contains(folder))
            favorites << folder;
    }
    setFavorites(favorites);

    refreshVolumes();
    connect(&VolumeMonitor::shared(), &VolumeMonitor::volumesChanged, this, &Places::refreshVolumes,
            Qt::UniqueConnection);
}

void Places::setFavorites(const QStringList &paths)
{
    assignChanged(this, m_favorites, paths, &Places::favoritesChanged);
}

void Places::setVolumes(const QList<Volume> &volumes)
{
    assignChanged(this, m_volumes, volumes, &Places::volumesChanged);
}

void Places::refreshVolumes()
{
    setVolumes(VolumeMonitor::shared().volumes());
}

std::optional<QString> Places::normalizeServerAddress(const QString &typed, QString *password)
{
    QString text = typed.trimmed();
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("smb://"));
    QUrl url(text, QUrl::StrictMode);
    // Text that does not parse strictly or names no host is rejected, and the caller then reports
    // a bad format.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // A password inside the address is handed back through `password` and left out of the returned
    // text, which QUrl rebuilds; without one, the trimmed text is returned as it is.
    if (!url.password().isEmpty()) {
        if (password)
            *password = url.password();
        url.setPassword({});
        return url.toString();
    }
    return text;
}

QString Places::withoutPassword(const QString &address)
{
    QUrl url(address);
    if (!url.isValid() || url.password().isEmpty())
        return address;
    url.setPassword({});
    return url.toString();
}

void Places::connectToServer(const QString &address, const QString &user, const QString &password)
{
    if (address.trimmed().isEmpty())
        return;
    QString secret = password;
    QString inAddress;
    const std::optional<QString> normalized = normalizeServerAddress(address, &inAddress);
    if (!normalized) {
        m_state.tellStatus([=] { return L("地址格式不对（例：smb://nas.example/共享）"); });
        return;
    }
    // The password typed in its own field wins over one written inside the address.
    if (secret.isEmpty())
        secret = inAddress;

    // Stored entries are rewritten without passwords, and the new address moves to the front: with
    // a, b stored and b connected, the list becomes b, a, capped at eight.
    QStringList recent;
    for (const QString &entry : Defaults::shared().stringList(QStringLiteral("recentServers")))
        recent << withoutPassword(entry);
    recent.removeAll(*normalized);
    recent.removeDuplicates();
    recent.prepend(*normalized);
    Defaults::shared().setValue(QStringLiteral("recentServers"), recent.mid(0, maxRecentServers));

    const QUrl url(*normalized);
    // A user name typed in its own field wins over the one inside the address.
    const QString name = user.isEmpty() ? url.userName() : user;
    m_state.tellStatus([=] { return L("正在连接 %@…", url.host()); });
    QPointer<Places> self(this);
    VolumeMonitor::shared().mount(
        mountableUrl(url).toString(), name, secret,
        [self](const VolumeMonitor::MountResult &result) {
            if (!self)
                return; // the window is gone
            self->refreshVolumes();
            if (result.path.isEmpty()) {
                if (result.serviceMissing)
                    self->m_state.tellStatus([] { return L("无法连接：系统缺少网络挂载服务（GVfs）"); });
                else // with the cause, when the system told it
                    self->m_state.tellStatus([error = result.error] {
                        return error ? L("连接失败：%@", error->advice()) : L("连接失败");
                    });
                return;
            }
            self->m_state.activePane()->go(result.path, true);
            self->m_state.tellStatus([name = QFileInfo(result.path).fileName()] { return L("已连接 %@", name); });
        });
}

void Places::ejectVolume(const QString &path)
{
    QString name;
    for (const Volume &volume : std::as_const(m_volumes))
        if (volume.path == path)
            name = volume.name;
    if (name.isEmpty())
        name = displayName(path);

    // Panes inside the volume leave it first, so no watcher holds it open.
    const QString home = FileItem::identityPath(QDir::homePath());
    // The trailing slash keeps a volume at /media/usb from matching a pane in /media/usb2.
    const QString below = path.endsWith(u'/') ? path : path + u'/';
    for (PaneState *pane : m_state.panes()) {
        if (pane->current() == path || pane->current().startsWith(below)) {
            pane->stopWatching();
            pane->go(home, false);
        }
    }
    m_state.tellStatus([=] { return L("正在推出 %@…", name); });
    QPointer<Places> self(this);
    VolumeMonitor::shared().eject(path, [self, name](bool ejected) {
        if (!self)
            return;
        self->refreshVolumes();
        self->m_state.setStatus(ejected ? L("已推出 %@", name) : L("无法推出 %@（可能仍有文件被占用）", name));
    });
}

void Places::addFavorite(const QString &path)
{
    // A favourite already listed is not added twice, so no signal fires.
    if (!m_favorites.contains(path))
        setFavorites(m_favorites + QStringList{path});
}

void Places::removeFavorite(const QString &path)
{
    QStringList kept = m_favorites;
    // Removing a path that is not a favourite leaves the list equal, and assignChanged emits
    // nothing.
    kept.removeAll(path);
    setFavorites(kept);
}
