/*
 * Keeps the application's desktop entry, its place as the default handler of folders, and its
 * autostart entry in step with the XDG files, using GIO only to ask for and set the folder
 * default. Every change is a read or an atomic rewrite of one small key file through MimeAppsList.
 * setDefaultFileViewer(true) notes the user's own handler line and added-association state in
 * Defaults before giving the role to GIO. setDefaultFileViewer(false) reads those notes back and
 * clears them only once the restore has succeeded. reassertIfWanted repeats the "on" path whenever
 * the stored wish holds and another handler has the role.
 */
#include "Integration.h"

#include "Defaults.h"
#include "MimeAppsList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#undef signals // GLib uses the name
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
// Put back once the GIO headers are in, so Qt's signals keyword works again in anything that
// follows.
#define signals Q_SIGNALS

IntegrationChanges &IntegrationChanges::shared()
{
    // A function-local static, built on the first call, so every caller connects to and emits on
    // the same object.
    static IntegrationChanges changes;
    return changes;
}

namespace Integration {

namespace {

const QString folderType = QStringLiteral("inode/directory");
const QString defaultsGroup = QStringLiteral("Default Applications");
const QString addedGroup = QStringLiteral("Added Associations");

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString userEntryPath()
{
    return dataHome() + QStringLiteral("/applications/") + QLatin1String(desktopId);
}

QString mimeAppsPath()
{
    return configHome() + QStringLiteral("/mimeapps.list");
}

QString userAutostartPath()
{
    return configHome() + QStringLiteral("/autostart/") + QLatin1String(desktopId);
}

// The first autostart entry of ours in $XDG_CONFIG_DIRS; empty when there is none.
QString systemAutostartPath()
{
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The search starts at 1 because Qt lists the writable user location first, and only the
    // system directories are searched here.
    for (qsizetype i = 1; i < dirs.size(); ++i) {
        const QString path = dirs.at(i) + QStringLiteral("/autostart/") + QLatin1String(desktopId);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

// Applies the key-file value escapes for backslash, newline, tab and carriage return; every other
// character, ';' included, is kept as it is. For example, a\b becomes a\\b.
QString keyFileEscaped(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

bool isHidden(const QString &entryPath)
{
    // Only the exact value "true" hides the entry; a missing file or key reads as nullopt, which
    // means not hidden.
    return MimeAppsList::readValue(entryPath, QStringLiteral("Desktop Entry"), QStringLiteral("Hidden"))
           == QStringLiteral("true");
}

// A missing line gives no ids; "a.desktop;b.desktop;" gives a.desktop and b.desktop, and empty
// items between separators are dropped.
QStringList idsOf(const std::optional<QString> &line)
{
    QStringList ids;
    if (line) {
        for (const QString &id : line->split(u';', Qt::SkipEmptyParts))
            ids << id.trimmed();
    }
    return ids;
}

// Whether a value of the handler line names Marovel first (GIO writes "id" or "id;...").
bool namesMarovel(const std::optional<QString> &line)
{
    const QStringList ids = idsOf(line);
    return !ids.isEmpty() && ids.constFirst() == QLatin1String(desktopId);
}

// Takes Marovel out of the added associations for folders again, unless it was there
// before Marovel took the role.
bool dropAddedAssociation(bool wasThere)
{
    const std::optional<QString> added = MimeAppsList::readValue(mimeAppsPath(), addedGroup, folderType);
    QStringList ids = idsOf(added);
    // Nothing is written when the id was already listed before the role was taken, or when it is
    // no longer listed.
    if (wasThere || !ids.contains(QLatin1String(desktopId)))
        return true;
    ids.removeAll(QLatin1String(desktopId));
    // The remaining ids are written back with a trailing ';', so "x.desktop;marovel.desktop;"
    // becomes "x.desktop;". When none remain, the line is removed.
    const std::optional<QString> rest = ids.isEmpty() ? std::nullopt : std::optional(ids.join(u';') + u';');
    return MimeAppsList::writeValue(mimeAppsPath(), addedGroup, folderType, rest);
}

QString runningExecutable()
{
    return QCoreApplication::applicationFilePath();
}

} // namespace

QString execArgument(const QString &path)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // In Exec, % introduces a field code, so a literal one is doubled. This runs after the quoting
    // and before the key-file escape, which in turn doubles the backslashes the quoting added.
    quoted.replace(u'%', QStringLiteral("%%"));
    return keyFileEscaped(quoted);
}

QByteArray desktopEntry(const QString &executable)
{
    // Only Exec and TryExec of the shipped entry are replaced; every other key is kept.
    QFile shipped(QStringLiteral(":/integration/marovel.desktop"));
    shipped.open(QIODevice::ReadOnly);
    QByteArray text = shipped.readAll();
    text = MimeAppsList::withValue(text, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"),
                                   execArgument(executable) + QStringLiteral(" %U"));
    // TryExec takes the plain path, escaped as a key-file value but not quoted.
    return MimeAppsList::withValue(text, QStringLiteral("Desktop Entry"), QStringLiteral("TryExec"),
                                   keyFileEscaped(executable));
}

bool isInstalled()
{
    // The list holds the user's data directory followed by the system ones, and a match in any of
    // them counts.
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &dir : dirs) {
        if (QFileInfo(dir + QStringLiteral("/applications/") + QLatin1String(desktopId)).isFile())
            return true;
    }
    return false;
}

bool installDesktopEntry()
{
    return installDesktopEntry(runningExecutable());
}

bool installDesktopEntry(const QString &executable)
{
    // The signal goes out only after a successful commit, so listeners never see an entry that
    // failed to be written.
    const bool written = MimeAppsList::writeFile(userEntryPath(), desktopEntry(executable));
    if (written)
        emit IntegrationChanges::shared().installedChanged();
    return written;
}

bool isDefaultFileViewer()
{
    // The returned GAppInfo is owned by the caller and is released after its id is compared.
    GAppInfo *app = g_app_info_get_default_for_type(folderType.toUtf8().constData(), FALSE);
    if (!app)
        return false;
    const bool ours = qstrcmp(g_app_info_get_id(app), desktopId) == 0;
    g_object_unref(app);
    return ours;
}

void setDefaultFileViewer(bool on)
{
    // This reads the user's own line only, not the system-wide defaults.
    const std::optional<QString> line = MimeAppsList::readValue(mimeAppsPath(), defaultsGroup, folderType);
    Defaults &defaults = Defaults::shared();
    const QString previousKey = QLatin1String(previousViewerKey);
    if (!on) {
        // Only what Marovel put there is given back; a later choice of the user stays.
        if (!namesMarovel(line))
            return;
        const QString previous = defaults.value(previousKey).toString();
        // An empty note means there was no line before, and nullopt removes the line.
        const std::optional<QString> restored = previous.isEmpty() ? std::nullopt : std::optional(previous);
        const bool addedBefore = defaults.boolValue(QLatin1String(previousAddedKey), false);
        // The notes are cleared only when both writes succeed, so a failed restore can be tried
        // again with them intact.
        if (MimeAppsList::writeValue(mimeAppsPath(), defaultsGroup, folderType, restored)
            && dropAddedAssociation(addedBefore)) {
            defaults.remove(previousKey);
            defaults.remove(QLatin1String(previousAddedKey));
        }
        return;
    }
    // The handler is noted only when the line is not already ours, so a repeated "on" (a
    // reassertion) keeps the first note instead of recording itself.
    if (!namesMarovel(line)) {
        defaults.setValue(previousKey, line.value_or(QString()));
        const std::optional<QString> added = MimeAppsList::readValue(mimeAppsPath(), addedGroup, folderType);
        defaults.setValue(QLatin1String(previousAddedKey), idsOf(added).contains(QLatin1String(desktopId)));
    }
    GDesktopAppInfo *info = g_desktop_app_info_new(desktopId);
    if (!info)
        return; // not installed (or not yet seen by GIO): a later reassertion tries again
    // No error is asked for; whether it worked shows in isDefaultFileViewer.
    g_app_info_set_as_default_for_type(G_APP_INFO(info), folderType.toUtf8().constData(), nullptr);
    g_object_unref(info);
}

void reassertIfWanted()
{
    // The stored wish is checked first because it is the cheapest test; the file lookups and the
    // GIO query run only when it holds.
    if (Defaults::shared().boolValue(QLatin1String(wantedKey), false) && isInstalled()
        && !isDefaultFileViewer())
        setDefaultFileViewer(true);
}

bool isLoginEnabled()
{
    const QString user = userAutostartPath();
    // A user entry of any kind decides alone: a directory or a hidden entry means off, and the
    // system entries are not consulted.
    if (QFileInfo::exists(user))
        return QFileInfo(user).isFile() && !isHidden(user);
    const QString system = systemAutostartPath();
    return !system.isEmpty() && !isHidden(system);
}

void setLogin(bool on)
{
    setLogin(on, runningExecutable());
}

void setLogin(bool on, const QString &executable)
{
    const QString path = userAutostartPath();
    // The entry is built for off as well, because a hidden copy of it may be written.
    const QByteArray entry = desktopEntry(executable);
    if (on) {
        if (!MimeAppsList::writeFile(path, entry))
            throw Error("cannot write " + path.toStdString());
        return;
    }
    // Removing the user entry here would let the system one start again, so a hidden copy is
    // written in its place.
    if (!systemAutostartPath().isEmpty()) {
        // A system-wide entry is switched off for this user by a hidden one of the same name.
        const QByteArray hidden =
            MimeAppsList::withValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Hidden"), QStringLiteral("true"));
        if (!MimeAppsList::writeFile(path, hidden))
            throw Error("cannot write " + path.toStdString());
        return;
    }
    // exists() follows links and is false for a dangling one, so a broken symlink is removed too.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (!QFile::remove(path))
            throw Error("cannot remove " + path.toStdString());
    }
}

} // namespace Integration
