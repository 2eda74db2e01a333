/*
 * Turns the GError from a GIO launch into a cause and a sentence in the interface language. GIO's
 * own message is kept as the detail, and that detail is used only for causes that have no sentence
 * of their own.
 */
#include "LaunchError.h"

#include "Localization.h"

#undef signals // GLib uses the name
#include <gio/gio.h>
#define signals Q_SIGNALS

namespace {

using Cause = LaunchError::Cause;

// The terminal case is tested first because, with needsTerminal set, the same codes would
// otherwise read as a missing program. For example, G_SPAWN_ERROR_NOENT gives NoTerminal with the
// flag and ProgramMissing without it.
Cause causeOf(const GError *error, bool needsTerminal)
{
    // A null error gives Other, and fromGError then leaves the detail empty, so reason() falls
    // back to the plain sentence.
    if (!error)
        return Cause::Other;
    const bool io = error->domain == G_IO_ERROR;
    const bool spawn = error->domain == G_SPAWN_ERROR;
    // Without a terminal GIO either says it found none (a plain failure, or "not found" in
    // later versions) or tries xterm, which is not there either.
    if (needsTerminal && ((io && (error->code == G_IO_ERROR_FAILED || error->code == G_IO_ERROR_NOT_FOUND))
                          || (spawn && error->code == G_SPAWN_ERROR_NOENT)))
        return Cause::NoTerminal;
    if ((io && error->code == G_IO_ERROR_NOT_FOUND) || (spawn && error->code == G_SPAWN_ERROR_NOENT))
        return Cause::ProgramMissing;
    if ((io && error->code == G_IO_ERROR_PERMISSION_DENIED)
        || (spawn && (error->code == G_SPAWN_ERROR_ACCES || error->code == G_SPAWN_ERROR_PERM)))
        return Cause::NotPermitted;
    if (io && error->code == G_IO_ERROR_NOT_SUPPORTED)
        return Cause::NotSupported;
    return Cause::Other;
}

} // namespace

LaunchError LaunchError::fromGError(const GError *error, const QString &appName, bool needsTerminal)
{
    return {causeOf(error, needsTerminal), appName, error ? QString::fromUtf8(error->message) : QString()};
}

QString LaunchError::reason() const
{
    switch (m_cause) {
    case Cause::NoTerminal:
        return L("“%@”要在终端里运行，但系统中没有终端", m_appName);
    case Cause::ProgramMissing:
        return L("找不到“%@”的程序", m_appName);
    case Cause::NotPermitted:
        return L("系统不允许运行“%@”", m_appName);
    case Cause::NotSupported:
        return L("“%@”不能以这种方式打开文件", m_appName);
    case Cause::Other:
        break;
    }
    // Other gives the general sentence, with GIO's message added in parentheses when there is one.
    return m_detail.isEmpty() ? L("“%@”无法启动", m_appName) : L("“%@”无法启动（%@）", m_appName, m_detail);
}
