#pragma once

#include "TestSupport.h"
#include "Waits.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTest>

#include <functional>

#undef signals // GLib uses the name
#include <gio/gdesktopappinfo.h>
#define signals Q_SIGNALS

namespace IntegrationTest {

using TestSupport::waitUntil;

inline QString dataHome() { return qEnvironmentVariable("XDG_DATA_HOME"); }
inline QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
inline QString mimeApps() { return configHome() + QStringLiteral("/mimeapps.list"); }

// A desktop entry of another folder handler in the user's applications folder.
inline void writeOtherHandler(const QString &id)
{
    TestSupport::writeFile(dataHome() + QStringLiteral("/applications/") + id,
                           "[Desktop Entry]\nType=Application\nName=Other\nExec=true %U\n"
                           "MimeType=inode/directory;\n");
}

// Waits until GIO has seen Marovel's desktop entry (it cannot make an unknown entry the
// default handler).
inline bool gioKnowsMarovel()
{
    return TestSupport::waitUntil([] {
        GDesktopAppInfo *info = g_desktop_app_info_new("marovel.desktop");
        if (info)
            g_object_unref(info);
        return info != nullptr;
    });
}

} // namespace IntegrationTest
