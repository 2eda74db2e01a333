// The install banner, the settings page "系统集成" and the update dialog's states.
#include "AppVersion.h"
#include "Shots.h"
#include "UpdateDialog.h"
#include "Updater.h"
#include "settings/IntegrationSettings.h"
#include "window/InstallBanner.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace Shots {

namespace {

QWidget *hosted(QWidget *content, int width)
{
    // The host has a fixed width; the content sits at the top, and the stretch below takes any
    // extra height.
    auto *host = new QWidget;
    host->setFixedWidth(width);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    layout->addStretch(1);
    return host;
}

Shot banner(const QString &state, bool failing)
{
    return {QStringLiteral("integration"), state,
            [failing](const Context &) -> QWidget * {
                // Both services return false. For the failing state the install button is clicked
                // before the picture is taken.
                auto *banner = new InstallBanner({[] { return false; }, [] { return false; }});
                QWidget *host = hosted(banner, 900);
                if (failing)
                    banner->findChild<QPushButton *>(QStringLiteral("installBannerButton"))->click();
                return host;
            },
            {}, {900, 0}};
}

Shot page(const QString &state, bool installed, bool installFails)
{
    return {QStringLiteral("integration"), state,
            [installed, installFails](const Context &) -> QWidget * {
                // `installed` drives the first, third and fifth queries; the second always returns
                // false, and both setters do nothing.
                IntegrationSettings::Services services{
                    [installed] { return installed; }, [] { return false; }, [installed] { return installed; },
                    [](bool) {}, [installed] { return installed; }, [](bool) {},
                };
                auto *settings = new IntegrationSettings(services);
                if (installFails)
                    settings->findChild<QPushButton *>(QStringLiteral("integrationInstallButton"))->click();
                return settings; // a scrolling page, as in the settings window
            },
            {}, {660, 560}};
}

// The feed as a data: address: the real check, without a network.
QUrl feedOf(const QByteArray &version, const QByteArray &notes)
{
    // The version appears both in the title and in the short-version element. Base64 keeps the
    // spaces and newlines of the notes intact inside the data URL.
    const QByteArray rss = "<rss version=\"2.0\" xmlns:u=\"urn:updates\"><channel><item><title>Marovel " + version
                           + "</title><u:shortVersionString>" + version + "</u:shortVersionString><description>" + notes
                           + "</description><link>https://marovel.example/download</link></item></channel></rss>";
    return QUrl(QStringLiteral("data:application/rss+xml;base64,") + QString::fromLatin1(rss.toBase64()));
}

// The dialog owns its updater; `check` starts the check (otherwise it shows "checking").
Shot updates(const QString &state, const QUrl &feed, bool check)
{
    return {QStringLiteral("updates"), state,
            [feed, check](const Context &) -> QWidget * {
                // The updater is created without a parent and then parented to the dialog, so the
                // dialog deletes it and the readiness check can find it as a child.
                auto *updater = new Updater(feed, Marovel::appVersion());
                auto *dialog = new UpdateDialog(*updater, [](const QUrl &) {});
                updater->setParent(dialog);
                if (check)
                    updater->check();
                return dialog;
            },
            [](QWidget *widget) {
                const auto *updater = widget->findChild<Updater *>();
                // Ready once the updater exists and has left the checking state.
                return updater && updater->state() != Updater::State::checking;
            },
            {480, 0}};
}

} // namespace

QList<Shot> integrationShots()
{
    return {
        banner(QStringLiteral("banner"), false),
        banner(QStringLiteral("banner-failed"), true),
        page(QStringLiteral("page-not-installed"), false, false),
        page(QStringLiteral("page-install-failed"), false, true),
        page(QStringLiteral("page-installed-default"), true, false),
        updates(QStringLiteral("checking"), QUrl(QStringLiteral("https://marovel.example/feed.xml")), false),
        updates(QStringLiteral("no-feed"), QUrl(), true),
        updates(QStringLiteral("newer"), feedOf("0.7.0", "Faster listing of large folders.\nThe install banner explains what it writes."), true),
        updates(QStringLiteral("up-to-date"), feedOf(Marovel::appVersion().toLatin1(), "-"), true),
        updates(QStringLiteral("failed"), QUrl(QStringLiteral("data:application/rss+xml,not%20a%20feed")), true),
    };
}

} // namespace Shots
