#pragma once

#include "Volumes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class BrowserState;

// The places of a window's sidebar: its favourite folders, the mounted volumes, and
// connecting to network servers and ejecting volumes. Outcomes are in the window's status
// line; each list signals a real change only.
class Places : public QObject
{
    Q_OBJECT

public:
    explicit Places(BrowserState &state);

    // Sets the default favourites (home, then the desktop, documents and downloads folders
    // that exist) and starts following the mounted volumes.
    void load();

    const QStringList &favorites() const { return m_favorites; }
    void setFavorites(const QStringList &paths);
    void addFavorite(const QString &path);
    void removeFavorite(const QString &path);
    const QList<Volume> &volumes() const { return m_volumes; }
    void setVolumes(const QList<Volume> &volumes);

    // The address as it is remembered: trimmed, "smb://" put in front when it has no
    // scheme, any password removed (it is returned in `password` when given). None for an
    // address that is no URL with a host.
    static std::optional<QString> normalizeServerAddress(const QString &typed, QString *password = nullptr);
    // The address with any password left out; otherwise unchanged.
    static QString withoutPassword(const QString &address);
    // Remembers the address in "recentServers" (and drops any password an older entry
    // kept), then mounts it and enters the mount.
    void connectToServer(const QString &address, const QString &user = {}, const QString &password = {});
    // Panes on the volume go home first; then eject, else unmount, else `umount`.
    void ejectVolume(const QString &path);

signals:
    void favoritesChanged();
    void volumesChanged();

private:
    void refreshVolumes();

    BrowserState &m_state;
    QStringList m_favorites;
    QList<Volume> m_volumes;
};
