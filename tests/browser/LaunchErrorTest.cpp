/*
 * Checks how LaunchError::fromGError turns a GError from a GIO launch into a cause, keeps GIO's
 * message as the detail and words a reason in the current interface language. Each row pairs an
 * error domain and code with whether the application runs in a terminal, because one code can mean
 * different things: G_SPAWN_ERROR_NOENT is NoTerminal with a terminal and ProgramMissing without
 * one. The reason is read after the language is switched, so it is worded when asked for, not when
 * the error is built.
 */
#include "LaunchError.h"
#include "ScopedLanguage.h"

#undef signals
#include <gio/gio.h>
// Puts Qt's signals keyword back for the code after the GIO header, which is included with it
// undefined so that GIO's own uses of that word still compile.
#define signals Q_SIGNALS

#include <gtest/gtest.h>

namespace {

using Cause = LaunchError::Cause;

// What GIO's launch of "Viewer" reported, told in both interface languages.
TEST(LaunchError, GiosFailuresAreToldByTheirCause)
{
    const struct
    {
        const char *source;
        GQuark domain;
        int code;
        // Whether the application is marked to run in a terminal; it turns a failed or missing
        // launch into NoTerminal, yet leaves G_SPAWN_ERROR_PERM and G_SPAWN_ERROR_NOMEM at
        // NotPermitted and Other.
        bool needsTerminal;
        Cause cause;
        const char *chinese;
        const char *english;
    } rows[] = {
        {"no terminal found", G_IO_ERROR, G_IO_ERROR_FAILED, true, Cause::NoTerminal,
         "“Viewer”要在终端里运行，但系统中没有终端", "“Viewer” runs in a terminal, and no terminal is installed"},
        {"no terminal, later GIO", G_IO_ERROR, G_IO_ERROR_NOT_FOUND, true, Cause::NoTerminal,
         "“Viewer”要在终端里运行，但系统中没有终端", "“Viewer” runs in a terminal, and no terminal is installed"},
        {"xterm tried and missing", G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT, true, Cause::NoTerminal,
         "“Viewer”要在终端里运行，但系统中没有终端", "“Viewer” runs in a terminal, and no terminal is installed"},
        {"program missing", G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT, false, Cause::ProgramMissing,
         "找不到“Viewer”的程序", "The program of “Viewer” cannot be found"},
        {"not found", G_IO_ERROR, G_IO_ERROR_NOT_FOUND, false, Cause::ProgramMissing,
         "找不到“Viewer”的程序", "The program of “Viewer” cannot be found"},
        {"exec refused", G_SPAWN_ERROR, G_SPAWN_ERROR_ACCES, false, Cause::NotPermitted,
         "系统不允许运行“Viewer”", "The system does not allow “Viewer” to run"},
        {"not permitted", G_SPAWN_ERROR, G_SPAWN_ERROR_PERM, true, Cause::NotPermitted,
         "系统不允许运行“Viewer”", "The system does not allow “Viewer” to run"},
        {"not supported", G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, false, Cause::NotSupported,
         "“Viewer”不能以这种方式打开文件", "“Viewer” cannot open files this way"},
        // A plain failure of an application that needs no terminal says GIO's own words.
        {"other", G_IO_ERROR, G_IO_ERROR_FAILED, false, Cause::Other,
         "“Viewer”无法启动（GIO's words）", "“Viewer” could not start (GIO's words)"},
        {"other domain", G_SPAWN_ERROR, G_SPAWN_ERROR_NOMEM, true, Cause::Other,
         "“Viewer”无法启动（GIO's words）", "“Viewer” could not start (GIO's words)"},
    };
    // Starts with no language; each row sets Chinese and then English before reading the reason.
    ScopedLanguage uiLanguage;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.source);
        GError *error = g_error_new_literal(row.domain, row.code, "GIO's words");
        const LaunchError told = LaunchError::fromGError(error, "Viewer", row.needsTerminal);
        // The error is freed before the result is read, so the detail checked below has to be held
        // by the LaunchError itself.
        g_error_free(error);
        EXPECT_EQ(told.cause(), row.cause);
        EXPECT_EQ(told.detail(), "GIO's words");
        uiLanguage.set("zh-Hans");
        EXPECT_EQ(told.reason(), QString::fromUtf8(row.chinese));
        uiLanguage.set("en");
        EXPECT_EQ(told.reason(), QString::fromUtf8(row.english));
    }
}

TEST(LaunchError, NoErrorGivenIsACauseWithoutDetail)
{
    ScopedLanguage uiLanguage("en");
    // With no error, the cause is Other and the reason drops the parenthesised detail that the
    // "other" row carries.
    const LaunchError told = LaunchError::fromGError(nullptr, "Viewer", false);
    EXPECT_EQ(told.cause(), Cause::Other);
    EXPECT_EQ(told.reason(), "“Viewer” could not start");
}

} // namespace
