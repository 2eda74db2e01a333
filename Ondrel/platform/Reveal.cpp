/*
 * Builds the asynchronous D-Bus calls for revealing files: askOwner() asks the bus daemon who owns
 * FileManager1, showItems() sends the paths as URIs, and noFileManager() sorts the failures.
 */
#include "Reveal.h"

#include <QDBusMessage>
#include <QUrl>

namespace Reveal {

QDBusPendingCall askOwner(const QDBusConnection &bus)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << QString::fromLatin1(service);
    return bus.asyncCall(ask);
}

QDBusPendingCall showItems(const QStringList &paths, const QDBusConnection &bus)
{
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString &path : paths)
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service), QString::fromLatin1(objectPath),
        QString::fromLatin1(interface), QStringLiteral("ShowItems"));
    call << uris << QString(); // no startup notification id
    // Only this call gets answerTimeoutMs; askOwner() keeps the connection's default timeout.
    return bus.asyncCall(call, answerTimeoutMs);
}

bool noFileManager(const QDBusError &error)
{
    // Neither running nor startable; a bus that is gone counts the same.
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace Reveal
