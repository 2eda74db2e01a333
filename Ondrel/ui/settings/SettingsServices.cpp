#include "SettingsServices.h"

#ifndef MAROVEL_MAKER_URL
#define MAROVEL_MAKER_URL ""
#endif
#ifndef MAROVEL_PRODUCT_URL
#define MAROVEL_PRODUCT_URL ""
#endif

// An address left empty by the build gives an empty URL: its links are not shown.
QUrl SettingsServices::makerUrl()
{
    return QUrl(QStringLiteral(MAROVEL_MAKER_URL));
}

QUrl SettingsServices::productUrl()
{
    return QUrl(QStringLiteral(MAROVEL_PRODUCT_URL));
}
