/*
 * Returns the version string fixed at build time by MAROVEL_BUILD_VERSION.
 */
#include "AppVersion.h"

namespace Marovel {

QString appVersion()
{
    return QStringLiteral(MAROVEL_BUILD_VERSION);
}

} // namespace Marovel
