#include "Reveal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

namespace Reveal {

bool offeredElsewhere(const QDBusConnection &bus)
{
    QDBusConnectionInterface *daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    const QString name = QString::fromLatin1(service);
    if (daemon->isServiceRegistered(name).value())
        return daemon->serviceOwner(name).value() != bus.baseService();
    // File managers usually start on demand: a service file makes the name activatable.
    return daemon->activatableServiceNames().value().contains(name);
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
    return bus.asyncCall(call, answerTimeoutMs);
}

} // namespace Reveal
