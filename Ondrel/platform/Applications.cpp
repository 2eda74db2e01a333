/*
 * Finds desktop applications through GIO for a file's MIME type, along with their names and icons,
 * and starts them on a file. It also finds a terminal and lists cloud mounts that have a local
 * path. Lookups and launches read the desktop database and return empty results on the GUI thread.
 * GIO objects are reference counted, and each helper releases what it acquires.
 */
#include "Applications.h"

#include "GuiThread.h"
#include "NameCollator.h"

#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

#undef signals // GLib uses the name
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#define signals Q_SIGNALS

namespace {

// A null GIO string becomes a null QString.
QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Lookups read the disk; on the GUI thread they would freeze the window.
bool refusedOnGuiThread(const char *what)
{
    // Logs and returns true only on the GUI thread; the callers then return an empty result, so an
    // empty answer can also mean refused.
    if (!onGuiThread())
        return false;
    qWarning("Marovel: Applications::%s reads the desktop database and was refused on the GUI thread", what);
    return true;
}

GAppInfo *appInfo(const QString &appId)
{
    // Null when no desktop file has this id; every caller checks for it and owns the returned
    // reference.
    return G_APP_INFO(g_desktop_app_info_new(appId.toUtf8().constData()));
}

// The applications of a list GIO gave, the list freed: the caller releases each.
QList<GAppInfo *> taken(GList *list)
{
    QList<GAppInfo *> infos;
    // The list's entries are references the caller now owns; only the list nodes are freed here.
    for (GList *node = list; node; node = node->next)
        infos << G_APP_INFO(node->data);
    g_list_free(list);
    return infos;
}

// Starts `info` with the file and says how that went; `info` is released.
Applications::Launch launchWith(GAppInfo *info, const QString &path)
{
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    // A one-node list built on the stack that points into `uri`, which must outlive the launch
    // call.
    GList uris{const_cast<char *>(uri.constData()), nullptr, nullptr};
    GError *error = nullptr;
    Applications::Launch launch;
    launch.started = g_app_info_launch_uris(info, &uris, nullptr, &error);
    if (!launch.started) {
        // The Terminal key lets the error say that the application needs a terminal.
        const bool needsTerminal = G_IS_DESKTOP_APP_INFO(info)
                                   && g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(info), "Terminal");
        launch.error = LaunchError::fromGError(error, fromUtf8(g_app_info_get_display_name(info)), needsTerminal);
        const char *id = g_app_info_get_id(info);
        qWarning("Marovel: %s could not open a file: %s", id ? id : "an application",
                 error ? error->message : "no reason given");
    }
    if (error)
        g_error_free(error);
    // Releases `info` on both success and failure.
    g_object_unref(info);
    return launch;
}

} // namespace

namespace Applications {

QStringList forMimeType(const QString &mimeType)
{
    if (refusedOnGuiThread("forMimeType"))
        return {};
    struct Entry
    {
        QString id;
        QString name;
    };
    QList<Entry> entries;
    // Order before sorting: recommended, then fallback, then the applications that take any file.
    const QByteArray type = mimeType.toUtf8();
    // GIO counts no type as a kind of application/octet-stream, so the applications that
    // open any file are asked for on their own.
    const QList<GAppInfo *> infos = taken(g_app_info_get_recommended_for_type(type.constData()))
                                    + taken(g_app_info_get_fallback_for_type(type.constData()))
                                    + taken(g_app_info_get_all_for_type("application/octet-stream"));
    for (GAppInfo *info : infos) {
        const QString id = fromUtf8(g_app_info_get_id(info));
        // Skips empty ids and keeps only the first occurrence of an id; every info is still
        // released below, duplicates included.
        if (!id.isEmpty() && std::none_of(entries.cbegin(), entries.cend(), [&](const Entry &e) { return e.id == id; }))
            entries << Entry{id, fromUtf8(g_app_info_get_display_name(info))};
        g_object_unref(info);
    }

    const NameCollator collator;
    // The stable sort keeps the gathering order among applications with equal names.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        return collator.lessThan(a.name, b.name);
    });
    QStringList ids;
    for (const Entry &entry : std::as_const(entries))
        ids << entry.id;
    return ids;
}

QStringList forFile(const QString &path)
{
    if (refusedOnGuiThread("forFile"))
        return {};
    return forMimeType(QMimeDatabase().mimeTypeForFile(path).name());
}

QList<App> forFileNamed(const QString &path)
{
    QList<App> apps;
    // Each id reopens its desktop file twice, once for the name and once for the icon; on the GUI
    // thread the list is empty.
    for (const QString &id : forFile(path))
        apps << App{id, displayName(id), iconName(id)};
    return apps;
}

QString displayName(const QString &appId)
{
    if (refusedOnGuiThread("displayName"))
        return {};
    GAppInfo *info = appInfo(appId);
    if (!info)
        return {};
    const QString name = fromUtf8(g_app_info_get_display_name(info));
    g_object_unref(info);
    return name;
}

QString iconName(const QString &appId)
{
    if (refusedOnGuiThread("iconName"))
        return {};
    GAppInfo *info = appInfo(appId);
    if (!info)
        return {};
    QString name;
    // The icon is serialized to text, which can be a theme name or a path.
    if (GIcon *icon = g_app_info_get_icon(info)) {
        gchar *text = g_icon_to_string(icon);
        name = fromUtf8(text);
        g_free(text);
    }
    g_object_unref(info);
    return name;
}

Launch launch(const QString &appId, const QString &path)
{
    // A refused call or an unknown id gives a default Launch.
    if (refusedOnGuiThread("launch"))
        return {};
    GAppInfo *info = appInfo(appId);
    return info ? launchWith(info, path) : Launch{};
}

Launch launchDefault(const QString &path)
{
    if (refusedOnGuiThread("launchDefault"))
        return {};
    const QByteArray type = QMimeDatabase().mimeTypeForFile(path).name().toUtf8();
    // FALSE: the default application need not support URIs.
    GAppInfo *info = g_app_info_get_default_for_type(type.constData(), FALSE);
    return info ? launchWith(info, path) : Launch{};
}

QString terminal()
{
    // The first of these names found on PATH wins; the result is empty when none is found.
    for (const char *name : {"ghostty", "x-terminal-emulator", "xterm"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool openTerminal(const QString &folder)
{
    const QString program = terminal();
    // Started with no arguments in `folder`; false when there is no terminal or the start fails.
    return !program.isEmpty() && QProcess::startDetached(program, {}, folder);
}

QList<Volume> cloudDrives()
{
    QList<Volume> drives;
    // The monitor is released at the end, and the mounts are freed together with their references.
    GVolumeMonitor *monitor = g_volume_monitor_get();
    GList *mounts = g_volume_monitor_get_mounts(monitor);
    for (GList *node = mounts; node; node = node->next) {
        GMount *mount = G_MOUNT(node->data);
        GFile *root = g_mount_get_root(mount);
        gchar *scheme = g_file_get_uri_scheme(root);
        const QString kind = fromUtf8(scheme);
        g_free(scheme);
        // Only mounts whose root URI scheme is one of these two are kept, and only if they have a
        // local path.
        if (kind == u"google-drive" || kind == u"onedrive") {
            gchar *local = g_file_get_path(root); // the local (FUSE) path, when there is one
            gchar *name = g_mount_get_name(mount);
            if (local)
                drives << Volume{fromUtf8(name), QString::fromLocal8Bit(local)};
            g_free(local);
            g_free(name);
        }
        g_object_unref(root);
    }
    g_list_free_full(mounts, g_object_unref);
    g_object_unref(monitor);

    const NameCollator collator;
    // Sorted by mount name with the same collator as the application lists.
    std::stable_sort(drives.begin(), drives.end(),
                     [&](const Volume &a, const Volume &b) { return collator.lessThan(a.name, b.name); });
    return drives;
}

} // namespace Applications
