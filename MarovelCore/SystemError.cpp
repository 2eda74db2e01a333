/*
 * Turns failures reported by errno, Qt file devices, GIO, SQLite and Qt network replies into one
 * Cause, and keeps the source's own text as the detail. Each factory picks the mapping function
 * for its source, and codes a mapping does not know become Cause::Other. The user-facing sentences
 * live in two tables of localisation keys: one for the reason and one for the next step. They are
 * looked up only when reason(), nextStep() or advice() is called, so the text follows the
 * interface language at that moment. A Cause with no entry in a table falls back to a general
 * sentence, or to no step at all.
 */
#include "SystemError.h"

#include "Localization.h"

// GLib's headers use "signals" as a plain identifier.
#undef signals
#include <gio/gio.h>
// Put back as Qt defines it once the GLib headers are in, so the Qt code below still sees the
// usual keyword.
#define signals Q_SIGNALS
#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

using Cause = SystemError::Cause;

// The sentence of each cause, as a localisation key.
constexpr std::array<std::pair<Cause, const char *>, 22> reasons{{
    {Cause::PermissionDenied, LKey("没有执行此操作的权限")},
    {Cause::NotFound, LKey("文件或文件夹不存在")},
    {Cause::NotAFolder, LKey("路径指向的不是文件夹")},
    {Cause::IsAFolder, LKey("这是一个文件夹，不是文件")},
    {Cause::NotEmpty, LKey("文件夹不是空的")},
    {Cause::NoSpace, LKey("磁盘空间不足")},
    {Cause::FileTooLarge, LKey("文件太大")},
    {Cause::ReadOnly, LKey("此位置是只读的")},
    {Cause::AlreadyExists, LKey("已存在同名项目")},
    {Cause::NameTooLong, LKey("名称太长")},
    {Cause::TooManyLinks, LKey("链接太多")},
    {Cause::Busy, LKey("正被其他程序占用")},
    {Cause::CrossDevice, LKey("无法在不同的磁盘之间直接移动")},
    {Cause::InputOutput, LKey("读写磁盘时出错")},
    {Cause::Malformed, LKey("数据文件已损坏")},
    {Cause::ConnectionRefused, LKey("连接被拒绝")},
    {Cause::TimedOut, LKey("连接超时")},
    {Cause::HostNotFound, LKey("找不到服务器")},
    {Cause::AuthenticationFailed, LKey("服务器不接受这个用户名或密码")},
    {Cause::Tls, LKey("无法建立安全连接")},
    {Cause::HttpStatus, LKey("服务器返回了错误")},
    {Cause::DigestMismatch, LKey("收到的文件校验不符")},
}};

// What to do next, for the causes where the user has a step to take.
constexpr std::array<std::pair<Cause, const char *>, 8> nextSteps{{
    {Cause::HostNotFound, LKey("请检查网络连接后重试")},
    {Cause::ConnectionRefused, LKey("请确认网络和服务可用、地址无误后重试")},
    {Cause::TimedOut, LKey("请检查网络连接后重试")},
    {Cause::AuthenticationFailed, LKey("请检查用户名和密码后重试")},
    {Cause::Tls, LKey("请检查系统时间和网络代理后重试")},
    {Cause::HttpStatus, LKey("请稍后重试")},
    {Cause::DigestMismatch, LKey("已删除这个文件，请重试")},
    {Cause::NoSpace, LKey("请清理磁盘空间后重试")},
}};

// Several errnos share one cause: EDQUOT reads as NoSpace, and ELOOP as TooManyLinks. Any number
// not listed, 0 included, gives Other; fromSqlite relies on this to tell whether SQLite passed on
// a usable errno.
Cause causeOfErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return Cause::PermissionDenied;
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return Cause::NotFound;
    case ENOTDIR:
        return Cause::NotAFolder;
    case EISDIR:
        return Cause::IsAFolder;
    case ENOTEMPTY:
        return Cause::NotEmpty;
    case ENOSPC:
    case EDQUOT:
        return Cause::NoSpace;
    case EFBIG:
        return Cause::FileTooLarge;
    case EROFS:
        return Cause::ReadOnly;
    case EEXIST:
        return Cause::AlreadyExists;
    case ENAMETOOLONG:
        return Cause::NameTooLong;
    case ELOOP:
    case EMLINK:
        return Cause::TooManyLinks;
    case EBUSY:
    case ETXTBSY:
        return Cause::Busy;
    case EXDEV:
        return Cause::CrossDevice;
    case EIO:
        return Cause::InputOutput;
    case ECONNREFUSED:
        return Cause::ConnectionRefused;
    case ETIMEDOUT:
        return Cause::TimedOut;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return Cause::HostNotFound;
    default:
        return Cause::Other;
    }
}

// The errnos a file device's text may carry, in the order they are tried.
constexpr int telling[] = {EACCES, EPERM, ENOENT, ENOTDIR, EISDIR, ENOTEMPTY, ENOSPC, EDQUOT,
                           EFBIG, EROFS, EEXIST, ENAMETOOLONG, ELOOP, EMLINK, EBUSY, ETXTBSY,
                           EXDEV, EIO};

// GIO has its own numbering, separate from errno, so these codes need a switch of their own. The
// caller checks that the domain is G_IO_ERROR before calling.
Cause causeOfGioError(int code)
{
    switch (code) {
    case G_IO_ERROR_PERMISSION_DENIED:
        return Cause::PermissionDenied;
    case G_IO_ERROR_NOT_FOUND:
        return Cause::NotFound;
    case G_IO_ERROR_NOT_DIRECTORY:
        return Cause::NotAFolder;
    case G_IO_ERROR_IS_DIRECTORY:
        return Cause::IsAFolder;
    case G_IO_ERROR_NOT_EMPTY:
        return Cause::NotEmpty;
    case G_IO_ERROR_NO_SPACE:
        return Cause::NoSpace;
    case G_IO_ERROR_READ_ONLY:
        return Cause::ReadOnly;
    case G_IO_ERROR_EXISTS:
        return Cause::AlreadyExists;
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return Cause::NameTooLong;
    case G_IO_ERROR_TOO_MANY_LINKS:
        return Cause::TooManyLinks;
    case G_IO_ERROR_BUSY:
        return Cause::Busy;
    case G_IO_ERROR_CONNECTION_REFUSED:
        return Cause::ConnectionRefused;
    case G_IO_ERROR_TIMED_OUT:
        return Cause::TimedOut;
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return Cause::HostNotFound;
    default:
        return Cause::Other;
    }
}

// GFileError codes mirror errno names one for one. The caller checks that the domain is
// G_FILE_ERROR.
Cause causeOfGFileError(int code)
{
    switch (code) {
    case G_FILE_ERROR_ACCES:
    case G_FILE_ERROR_PERM:
        return Cause::PermissionDenied;
    case G_FILE_ERROR_NOENT:
    case G_FILE_ERROR_NXIO:
    case G_FILE_ERROR_NODEV:
        return Cause::NotFound;
    case G_FILE_ERROR_NOTDIR:
        return Cause::NotAFolder;
    case G_FILE_ERROR_ISDIR:
        return Cause::IsAFolder;
    case G_FILE_ERROR_NOSPC:
        return Cause::NoSpace;
    case G_FILE_ERROR_ROFS:
        return Cause::ReadOnly;
    case G_FILE_ERROR_EXIST:
        return Cause::AlreadyExists;
    case G_FILE_ERROR_NAMETOOLONG:
        return Cause::NameTooLong;
    case G_FILE_ERROR_LOOP:
        return Cause::TooManyLinks;
    case G_FILE_ERROR_TXTBSY:
        return Cause::Busy;
    case G_FILE_ERROR_IO:
        return Cause::InputOutput;
    default:
        return Cause::Other;
    }
}

// Extended result codes carry their primary code in the low byte. For example, SQLITE_IOERR_READ
// is 10 | (1 << 8), which masks to 10, SQLITE_IOERR, and so reads as InputOutput.
Cause causeOfSqlite(int resultCode)
{
    // Checked before masking: its low byte is SQLITE_CANTOPEN, which the switch below would turn
    // into Other.
    if (resultCode == SQLITE_CANTOPEN_ISDIR)
        return Cause::IsAFolder;
    switch (resultCode & 0xff) {
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Cause::PermissionDenied;
    case SQLITE_READONLY:
        return Cause::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Cause::Busy;
    case SQLITE_IOERR:
        return Cause::InputOutput;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Cause::Malformed;
    case SQLITE_FULL:
        return Cause::NoSpace;
    case SQLITE_TOOBIG:
        return Cause::FileTooLarge;
    default:
        return Cause::Other;
    }
}

// Proxy variants share the cause of the direct error. Qt's content errors for a refused or missing
// resource read as PermissionDenied and NotFound.
Cause causeOfNetwork(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return Cause::ConnectionRefused;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    // A transfer timeout ends the reply as cancelled; the application's own aborts never
    // reach the user.
    case QNetworkReply::OperationCanceledError:
        return Cause::TimedOut;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return Cause::HostNotFound;
    case QNetworkReply::SslHandshakeFailedError:
        return Cause::Tls;
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::AuthenticationRequiredError:
        return Cause::PermissionDenied;
    case QNetworkReply::ContentNotFoundError:
        return Cause::NotFound;
    default:
        return Cause::Other;
    }
}

} // namespace

SystemError SystemError::fromErrno(int error)
{
    // The detail is the operating system's text for that same errno.
    return {causeOfErrno(error), systemDetail(error)};
}

SystemError SystemError::fromFileError(QFileDevice::FileError error, const QString &detail)
{
    // Qt's texts for opening, reading and writing are the system's own: they tell the errno.
    for (const int number : telling) {
        // The first errno in telling whose system text appears in the detail decides the cause.
        // For example, a detail that contains the system's text for ENOSPC gives NoSpace, whatever
        // kind Qt reported. An empty detail matches nothing.
        if (!detail.isEmpty() && detail.contains(systemDetail(number)))
            return {causeOfErrno(number), detail};
    }
    // Only when no errno text was found does Qt's coarse kind decide, and then only two kinds have
    // a cause of their own.
    switch (error) {
    case QFileDevice::PermissionsError:
        return {Cause::PermissionDenied, detail};
    case QFileDevice::ResourceError: // what a write onto a full disk reports
        return {Cause::NoSpace, detail};
    default:
        return {Cause::Other, detail};
    }
}

SystemError SystemError::fromFile(const QFileDevice &file)
{
    return fromFileError(file.error(), file.errorString());
}

SystemError SystemError::fromGError(const GError *error)
{
    // With no error there is no text, so reason() gives the general sentence alone.
    if (!error)
        return {Cause::Other, {}};
    const QString detail = QString::fromUtf8(error->message);
    // Only the IO and file domains are mapped code by code. Every resolver error reads as
    // HostNotFound and every TLS error as Tls.
    if (error->domain == G_IO_ERROR)
        return {causeOfGioError(error->code), detail};
    if (error->domain == G_FILE_ERROR)
        return {causeOfGFileError(error->code), detail};
    if (error->domain == G_RESOLVER_ERROR)
        return {Cause::HostNotFound, detail};
    if (error->domain == G_TLS_ERROR)
        return {Cause::Tls, detail};
    return {Cause::Other, detail};
}

SystemError SystemError::fromMountError(const GError *error)
{
    if (error && error->domain == G_IO_ERROR) {
        const QString detail = QString::fromUtf8(error->message);
        switch (error->code) {
        case G_IO_ERROR_INVALID_ARGUMENT:
            return {Cause::HostNotFound, detail};
        case G_IO_ERROR_FAILED:
            // The message ends in the errno text either in the session's language, as g_strerror
            // gives it, or in English. Both are tried, because the backend's language need not
            // match.
            if (detail.endsWith(QString::fromUtf8(g_strerror(EINVAL))) || detail.endsWith(u"Invalid argument"))
                return {Cause::HostNotFound, detail};
            break;
        case G_IO_ERROR_PERMISSION_DENIED:
            return {Cause::AuthenticationFailed, detail};
        default:
            break;
        }
    }
    // Every other mount failure, including a null error, is read like any GError.
    return fromGError(error);
}

SystemError SystemError::fromSqlite(int resultCode, const QString &detail, int systemErrno)
{
    // The low byte is the primary code, which is what CANTOPEN and IOERR are compared against.
    const int primary = resultCode & 0xff;
    // For an open or IO failure, a known errno is more precise than SQLite's code. For example,
    // SQLITE_CANTOPEN with errno ENOENT gives NotFound. An errno of 0 maps to Other, so the SQLite
    // code decides instead.
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && causeOfErrno(systemErrno) != Cause::Other)
        return {causeOfErrno(systemErrno), detail.isEmpty() ? systemDetail(systemErrno) : detail};
    // With no message from the caller, the detail is SQLite's generic text for the result code.
    return {causeOfSqlite(resultCode),
            detail.isEmpty() ? QString::fromUtf8(sqlite3_errstr(resultCode)) : detail};
}

SystemError SystemError::fromNetwork(QNetworkReply::NetworkError error, const QString &detail)
{
    return {causeOfNetwork(error), detail};
}

SystemError SystemError::fromHttpStatus(int status)
{
    // For example, status 503 gives the detail "HTTP 503". The reason is the same sentence for
    // every status.
    return {Cause::HttpStatus, QStringLiteral("HTTP %1").arg(status)};
}

SystemError SystemError::digestMismatch(const QString &detail)
{
    return {Cause::DigestMismatch, detail};
}

SystemError SystemError::authenticationFailed(const QString &detail)
{
    return {Cause::AuthenticationFailed, detail};
}

QString SystemError::advice() const
{
    const QString step = nextStep();
    // When the cause has no next step, the message is the reason alone. For example, NotFound
    // gives only its reason, while NoSpace gives the reason followed by the step.
    return step.isEmpty() ? reason() : L("%@。%@", reason(), step);
}

QString SystemError::nextStepOf(Cause cause)
{
    // A linear search of the eight entries. A cause not in nextSteps gets an empty text, which
    // advice() reads as "no step".
    for (const auto &[known, key] : nextSteps) {
        if (known == cause)
            return L(key);
    }
    return {};
}

QString SystemError::reason() const
{
    // An unmapped failure with a detail gets the general sentence with the detail in parentheses.
    // This way the user still sees what the system said.
    if (m_cause == Cause::Other && !m_detail.isEmpty())
        return L("操作未能完成（%@）", m_detail);
    return reasonOf(m_cause);
}

QString SystemError::reasonOf(Cause cause)
{
    // Other, and any cause that has no entry in reasons, gets the general sentence with no detail.
    for (const auto &[known, key] : reasons) {
        if (known == cause)
            return L(key);
    }
    return L("操作未能完成");
}

QString systemReason(int error)
{
    return SystemError::fromErrno(error).reason();
}

QString systemDetail(int error)
{
    // 256 bytes holds the text when strerror_r writes it into the buffer.
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in the buffer.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    // strerror_r's text follows the C library's locale, so it is decoded as local 8-bit.
    // fromFileError and fromMountError match details against this text, so each errno must be
    // rendered the same way there.
    return QString::fromLocal8Bit(text);
}
