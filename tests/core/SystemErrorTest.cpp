// System failures reach the user as sentences in the interface language, by cause, with
// the system's own text kept as the detail.
#include "Localization.h"
#include "ScopedLanguage.h"
#include "SystemError.h"

#include <QFile>
#include <QNetworkReply>

// GLib's headers use "signals" as a plain identifier.
#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

using Cause = SystemError::Cause;

// Builds a GError with the fixed message "system text" in the given domain and code, and converts
// it through fromGError. The GError is freed before the SystemError is returned, so any detail
// read later, as the check of the busy error's detail does, must already have been taken out of
// the GError during conversion.
SystemError fromGio(GQuark domain, int code)
{
    GError *error = g_error_new_literal(domain, code, "system text");
    const SystemError told = SystemError::fromGError(error);
    g_error_free(error);
    return told;
}

// A failed mount of a network share, as GVfs reports it: the SMB client's errno as a GIO
// code, with strerror's English as the message.
SystemError fromMount(int code, const char *message)
{
    GError *error = g_error_new_literal(G_IO_ERROR, code, message);
    const SystemError told = SystemError::fromMountError(error);
    g_error_free(error);
    return told;
}

// One expected mapping. `source` labels the row in failure output, and `make` is kept as a factory
// rather than a built value so that the error is created only after the loop has set the interface
// language. `chinese` and `english` are the expected reason() texts for `cause`.
struct Row
{
    const char *source;
    std::function<SystemError()> make;
    Cause cause;
    const char *chinese;
    const char *english;
};

// Several system sources share one cause and one sentence: for example, EACCES and QFile's
// PermissionsError both expect PermissionDenied. Some mappings cross families.
// TemporaryNetworkFailureError expects HostNotFound, OperationCanceledError expects TimedOut, and
// a mount's G_IO_ERROR_PERMISSION_DENIED expects AuthenticationFailed rather than
// PermissionDenied. For mounts, G_IO_ERROR_INVALID_ARGUMENT and G_IO_ERROR_FAILED carrying
// strerror(EINVAL) text both expect HostNotFound.
const Row rows[] = {
    {"EACCES", [] { return SystemError::fromErrno(EACCES); }, Cause::PermissionDenied,
     "没有执行此操作的权限", "You do not have permission to do this"},
    {"QFile permissions", [] { return SystemError::fromFileError(QFileDevice::PermissionsError, "x"); },
     Cause::PermissionDenied, "没有执行此操作的权限", "You do not have permission to do this"},
    {"ENOENT", [] { return SystemError::fromErrno(ENOENT); }, Cause::NotFound,
     "文件或文件夹不存在", "The file or folder does not exist"},
    {"GIO not found", [] { return fromGio(G_IO_ERROR, G_IO_ERROR_NOT_FOUND); }, Cause::NotFound,
     "文件或文件夹不存在", "The file or folder does not exist"},
    {"ENOTDIR", [] { return SystemError::fromErrno(ENOTDIR); }, Cause::NotAFolder,
     "路径指向的不是文件夹", "The path does not lead to a folder"},
    {"EISDIR", [] { return SystemError::fromErrno(EISDIR); }, Cause::IsAFolder,
     "这是一个文件夹，不是文件", "This is a folder, not a file"},
    {"ENOTEMPTY", [] { return SystemError::fromErrno(ENOTEMPTY); }, Cause::NotEmpty,
     "文件夹不是空的", "The folder is not empty"},
    {"ENOSPC", [] { return SystemError::fromErrno(ENOSPC); }, Cause::NoSpace,
     "磁盘空间不足", "There is not enough space on the disk"},
    {"QFile full disk", [] { return SystemError::fromFileError(QFileDevice::ResourceError, {}); },
     Cause::NoSpace, "磁盘空间不足", "There is not enough space on the disk"},
    {"SQLite full", [] { return SystemError::fromSqlite(SQLITE_FULL); }, Cause::NoSpace,
     "磁盘空间不足", "There is not enough space on the disk"},
    {"EFBIG", [] { return SystemError::fromErrno(EFBIG); }, Cause::FileTooLarge,
     "文件太大", "The file is too large"},
    {"EROFS", [] { return SystemError::fromErrno(EROFS); }, Cause::ReadOnly,
     "此位置是只读的", "This location is read-only"},
    {"SQLite read-only", [] { return SystemError::fromSqlite(SQLITE_READONLY_DBMOVED); }, Cause::ReadOnly,
     "此位置是只读的", "This location is read-only"},
    {"EEXIST", [] { return SystemError::fromErrno(EEXIST); }, Cause::AlreadyExists,
     "已存在同名项目", "An item with the same name already exists"},
    {"GLib file exists", [] { return fromGio(G_FILE_ERROR, G_FILE_ERROR_EXIST); }, Cause::AlreadyExists,
     "已存在同名项目", "An item with the same name already exists"},
    {"ENAMETOOLONG", [] { return SystemError::fromErrno(ENAMETOOLONG); }, Cause::NameTooLong,
     "名称太长", "The name is too long"},
    {"ELOOP", [] { return SystemError::fromErrno(ELOOP); }, Cause::TooManyLinks,
     "链接太多", "There are too many links"},
    {"EMLINK", [] { return SystemError::fromErrno(EMLINK); }, Cause::TooManyLinks,
     "链接太多", "There are too many links"},
    {"EBUSY", [] { return SystemError::fromErrno(EBUSY); }, Cause::Busy,
     "正被其他程序占用", "Another program is using it"},
    {"SQLite busy", [] { return SystemError::fromSqlite(SQLITE_BUSY); }, Cause::Busy,
     "正被其他程序占用", "Another program is using it"},
    {"EXDEV", [] { return SystemError::fromErrno(EXDEV); }, Cause::CrossDevice,
     "无法在不同的磁盘之间直接移动", "It cannot be moved directly to another disk"},
    {"EIO", [] { return SystemError::fromErrno(EIO); }, Cause::InputOutput,
     "读写磁盘时出错", "The disk could not be read or written"},
    {"SQLite I/O", [] { return SystemError::fromSqlite(SQLITE_IOERR_READ); }, Cause::InputOutput,
     "读写磁盘时出错", "The disk could not be read or written"},
    {"SQLite malformed", [] { return SystemError::fromSqlite(SQLITE_CORRUPT); }, Cause::Malformed,
     "数据文件已损坏", "The data file is damaged"},
    {"SQLite not a database", [] { return SystemError::fromSqlite(SQLITE_NOTADB); }, Cause::Malformed,
     "数据文件已损坏", "The data file is damaged"},
    {"network refused", [] { return SystemError::fromNetwork(QNetworkReply::ConnectionRefusedError); },
     Cause::ConnectionRefused, "连接被拒绝", "The connection was refused"},
    {"ECONNREFUSED", [] { return SystemError::fromErrno(ECONNREFUSED); }, Cause::ConnectionRefused,
     "连接被拒绝", "The connection was refused"},
    {"network timeout", [] { return SystemError::fromNetwork(QNetworkReply::TimeoutError); },
     Cause::TimedOut, "连接超时", "The connection timed out"},
    {"transfer timeout", [] { return SystemError::fromNetwork(QNetworkReply::OperationCanceledError); },
     Cause::TimedOut, "连接超时", "The connection timed out"},
    {"host not found", [] { return SystemError::fromNetwork(QNetworkReply::HostNotFoundError); },
     Cause::HostNotFound, "找不到服务器", "The server could not be found"},
    {"GIO resolver", [] { return fromGio(G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND); },
     Cause::HostNotFound, "找不到服务器", "The server could not be found"},
    {"TLS handshake", [] { return SystemError::fromNetwork(QNetworkReply::SslHandshakeFailedError); },
     Cause::Tls, "无法建立安全连接", "A secure connection could not be made"},
    {"GIO TLS", [] { return fromGio(G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE); }, Cause::Tls,
     "无法建立安全连接", "A secure connection could not be made"},
    {"no network", [] { return SystemError::fromNetwork(QNetworkReply::TemporaryNetworkFailureError); },
     Cause::HostNotFound, "找不到服务器", "The server could not be found"},
    {"HTTP status", [] { return SystemError::fromHttpStatus(503); }, Cause::HttpStatus, "服务器返回了错误",
     "The server answered with an error"},
    {"digest", [] { return SystemError::digestMismatch(); }, Cause::DigestMismatch, "收到的文件校验不符",
     "The received file is not the expected one"},
    {"credentials refused", [] { return SystemError::authenticationFailed(); }, Cause::AuthenticationFailed,
     "服务器不接受这个用户名或密码", "The server did not accept the user name or password"},
    {"SMB unknown host", [] { return fromMount(G_IO_ERROR_INVALID_ARGUMENT, "Invalid argument"); },
     Cause::HostNotFound, "找不到服务器", "The server could not be found"},
    // GVfs 1.50's own report, as `gio mount smb://nas.invalid/share` reads: its library's
    // EINVAL as text, in the session's language.
    {"SMB unknown host, GVfs' failure",
     [] { return fromMount(G_IO_ERROR_FAILED, (QByteArray("Failed to mount Windows share: ") + g_strerror(EINVAL)).constData()); },
     Cause::HostNotFound, "找不到服务器", "The server could not be found"},
    {"SFTP unknown host", [] { return fromMount(G_IO_ERROR_HOST_NOT_FOUND, "Hostname not known"); },
     Cause::HostNotFound, "找不到服务器", "The server could not be found"},
    {"mount unreachable", [] { return fromMount(G_IO_ERROR_HOST_UNREACHABLE, "No route to host"); },
     Cause::HostNotFound, "找不到服务器", "The server could not be found"},
    {"mount refused", [] { return fromMount(G_IO_ERROR_CONNECTION_REFUSED, "Connection refused"); },
     Cause::ConnectionRefused, "连接被拒绝", "The connection was refused"},
    {"mount timed out", [] { return fromMount(G_IO_ERROR_TIMED_OUT, "Connection timed out"); },
     Cause::TimedOut, "连接超时", "The connection timed out"},
    {"mount credentials refused", [] { return fromMount(G_IO_ERROR_PERMISSION_DENIED, "Permission denied"); },
     Cause::AuthenticationFailed, "服务器不接受这个用户名或密码", "The server did not accept the user name or password"},
    {"mount share missing", [] { return fromMount(G_IO_ERROR_NOT_FOUND, "No such file or directory"); },
     Cause::NotFound, "文件或文件夹不存在", "The file or folder does not exist"},
};

// Empty fixture that only groups the tests under one name, including the network-advice test
// declared outside the namespace.
class SystemErrorText : public ::testing::Test
{
};

TEST_F(SystemErrorText, EveryCauseIsASentenceInBothLanguages)
{
    // Default-constructed here, because each row switches the language itself with set().
    ScopedLanguage uiLanguage;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.source);
        // The language is set before make() runs, so the error is constructed while the interface
        // is Chinese.
        uiLanguage.set(QStringLiteral("zh-Hans"));
        const SystemError error = row.make();
        EXPECT_EQ(error.cause(), row.cause);
        EXPECT_EQ(error.reason(), QString::fromUtf8(row.chinese));
        // Switching to English and asking the same object again checks that reason() follows the
        // language in force when it is called, not the one in force when the error was built.
        uiLanguage.set(QStringLiteral("en"));
        EXPECT_EQ(error.reason(), QString::fromUtf8(row.english));
    }
}

TEST_F(SystemErrorText, TheSystemsOwnTextIsOnlyTheDetail)
{
    // Chinese is in force, so the reason is a translated sentence while the detail stays the
    // system's own text.
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    const SystemError denied = SystemError::fromErrno(EACCES);
    // The detail for an errno is expected to be whatever systemDetail gives for that same code,
    // and it must be non-empty.
    EXPECT_EQ(denied.detail(), systemDetail(EACCES));
    EXPECT_FALSE(denied.detail().isEmpty());
    // For a known cause the sentence must not embed the system text. Only Cause::Other puts the
    // detail into the reason.
    EXPECT_FALSE(denied.reason().contains(denied.detail()));
    // The free function systemReason must agree with the reason produced through fromErrno for the
    // same code.
    EXPECT_EQ(systemReason(EACCES), denied.reason());

    // An SQLite failure without a message keeps SQLite's text for its code.
    EXPECT_EQ(SystemError::fromSqlite(SQLITE_CORRUPT).detail(), QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)));
    // A GIO message is expected back verbatim as the detail.
    EXPECT_EQ(fromGio(G_IO_ERROR, G_IO_ERROR_BUSY).detail(), QStringLiteral("system text"));
}

// fromFile reads the state a QFile holds after a failed operation, and the cause is expected to
// follow from that state.
TEST_F(SystemErrorText, AFileDeviceIsToldByTheSystemTextItCarries)
{
    // Qt reports a failed open as OpenError; its text names the cause.
    QFile file(QStringLiteral("/nonexistent-folder-of-a-test/file"));
    // ASSERT rather than EXPECT, because if the open succeeded the file would carry no error and
    // the checks below would be meaningless.
    ASSERT_FALSE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(SystemError::fromFile(file).cause(), Cause::NotFound);
    // The detail is expected to be exactly the QFile's own errorString.
    EXPECT_EQ(SystemError::fromFile(file).detail(), file.errorString());

    QFile folder(QStringLiteral("/"));
    // Opening the root folder for writing fails, and the expected cause is IsAFolder, not a
    // permission failure.
    ASSERT_FALSE(folder.open(QIODevice::WriteOnly));
    EXPECT_EQ(SystemError::fromFile(folder).cause(), Cause::IsAFolder);
}

// Any source without a mapped cause falls back to Cause::Other. Its reason is a generic sentence
// with the detail in parentheses: ASCII parentheses after a space in English, full-width
// parentheses with no space in Chinese.
TEST_F(SystemErrorText, AnUnknownFailureStartsWithASentenceAndKeepsTheDetail)
{
    ScopedLanguage uiLanguage;
    // All six errors are built before any set() call, under whatever language was active at
    // construction. The expected reasons below are still compared in each language, again relying
    // on the lookup happening at call time.
    const struct
    {
        const char *source;
        SystemError error;
    } unknown[] = {
        {"EINVAL", SystemError::fromErrno(EINVAL)},
        {"QFile unspecified", SystemError::fromFileError(QFileDevice::UnspecifiedError, "odd")},
        {"GIO failed", fromGio(G_IO_ERROR, G_IO_ERROR_FAILED)},
        {"mount failed otherwise", fromMount(G_IO_ERROR_FAILED, "Failed to mount Windows share: Connection reset by peer")},
        {"SQLite error", SystemError::fromSqlite(SQLITE_ERROR, "no such table: x")},
        {"network protocol", SystemError::fromNetwork(QNetworkReply::ProtocolFailure, "bad reply")},
    };
    for (const auto &[source, error] : unknown) {
        SCOPED_TRACE(source);
        EXPECT_EQ(error.cause(), Cause::Other);
        uiLanguage.set(QStringLiteral("zh-Hans"));
        // %1 is filled with whatever detail() returns, so the test does not fix how each source
        // builds its detail, only that it is the one shown in the reason.
        EXPECT_EQ(error.reason(), QStringLiteral("操作未能完成（%1）").arg(error.detail()));
        uiLanguage.set(QStringLiteral("en"));
        EXPECT_EQ(error.reason(), QStringLiteral("The operation could not be completed (%1)").arg(error.detail()));
    }
    uiLanguage.set(QStringLiteral("en"));
    // Asked for the cause alone, with no error object and so no detail, the sentence carries no
    // parenthesised part.
    EXPECT_EQ(SystemError::reasonOf(Cause::Other), QStringLiteral("The operation could not be completed"));
}

} // namespace

// A download's or probe's failure says what to do next after the reason; the system's text
// stays the detail.
TEST_F(SystemErrorText, NetworkFailuresSayWhatToDoNext)
{
    // Chinese in force. advice() is expected to be the reason, then the Chinese full stop, then a
    // next step.
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    const struct {
        SystemError error;
        const char *advice;
    } cases[] = {
        {SystemError::fromNetwork(QNetworkReply::HostNotFoundError, "Host x not found"), "找不到服务器。请检查网络连接后重试"},
        {SystemError::fromNetwork(QNetworkReply::ConnectionRefusedError, "Connection refused"),
         "连接被拒绝。请确认网络和服务可用、地址无误后重试"},
        {SystemError::fromNetwork(QNetworkReply::TimeoutError, "timed out"), "连接超时。请检查网络连接后重试"},
        {SystemError::fromNetwork(QNetworkReply::SslHandshakeFailedError, "bad cert"),
         "无法建立安全连接。请检查系统时间和网络代理后重试"},
        {SystemError::fromHttpStatus(404), "服务器返回了错误。请稍后重试"},
        {SystemError::digestMismatch(), "收到的文件校验不符。已删除这个文件，请重试"},
        {SystemError::fromErrno(ENOSPC), "磁盘空间不足。请清理磁盘空间后重试"},
        {SystemError::fromErrno(EACCES), "没有执行此操作的权限"},
    };
    // Each case is traced by its expected text, so a mismatch names the sentence that failed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.advice);
        EXPECT_EQ(c.error.advice(), QString::fromUtf8(c.advice));
    }
    // An HTTP status has no system text, so the detail is built as "HTTP " followed by the code,
    // for example "HTTP 404".
    EXPECT_EQ(SystemError::fromHttpStatus(404).detail(), "HTTP 404");
    // A network message passed in is kept unchanged as the detail.
    EXPECT_EQ(SystemError::fromNetwork(QNetworkReply::HostNotFoundError, "Host x not found").detail(), "Host x not found");
    uiLanguage.set(QStringLiteral("en"));
    // In English the reason and the next step are joined by ". " instead of the Chinese full stop.
    EXPECT_EQ(SystemError::fromHttpStatus(404).advice(), "The server answered with an error. Try again later");
}
