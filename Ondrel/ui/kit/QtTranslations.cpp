/*
 * Keeps Qt's own translation catalogue in step with the interface language. One translator, owned
 * by the application, is installed now and reinstalled on every localization revision. install()
 * always removes it first, then loads the catalogue that qtCatalogueFor names, or leaves it
 * removed.
 */
#include "QtTranslations.h"

#include "Localization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Kit {

namespace {

void install(QTranslator &translator)
{
    // Removing first means that English, or a failed load, falls back to Qt's built-in texts
    // rather than keeping the previous language's catalogue.
    QCoreApplication::removeTranslator(&translator);
    const QString catalogue = qtCatalogueFor(Loc::shared().language());
    if (catalogue.isEmpty())
        return;
    if (!translator.load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("Marovel: Qt's texts stay in English: %s not found", qUtf8Printable(catalogue));
        return;
    }
    // Sends every widget a LanguageChange event, so open dialogs take the new texts too.
    QCoreApplication::installTranslator(&translator);
}

} // namespace

QString qtCatalogueFor(const QString &language)
{
    // Only this language maps to a catalogue. Any other value gives an empty name, which install()
    // treats as "no catalogue".
    if (language == QStringLiteral("zh-Hans"))
        return QStringLiteral("qtbase_zh_CN");
    return {};
}

void followInterfaceLanguageInQt()
{
    auto *app = QCoreApplication::instance();
    // Without an application there is nothing to install into. The property marks the application,
    // so later calls return here.
    if (!app || app->property("marovelQtTranslations").toBool())
        return;
    app->setProperty("marovelQtTranslations", true);
    auto *translator = new QTranslator(app);
    install(*translator);
    QObject::connect(&Loc::shared(), &Loc::revisionChanged, translator, [translator] { install(*translator); });
}

} // namespace Kit
