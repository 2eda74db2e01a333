#pragma once

#include <QFileDevice>
#include <QNetworkReply>
#include <QString>

typedef struct _GError GError;

// A failure reported by the operating system, a Qt file device, GIO, SQLite or the network,
// told by its cause in the interface language. The system's own text stays available as the
// detail, for a tooltip or the log; it never stands in for the reason.
class SystemError
{
public:
    // What went wrong, as a user would say it. To tell a new cause: add it here and its
    // text to the table in SystemError.cpp; the sources map their codes onto it.
    enum class Cause {
        PermissionDenied,
        NotFound,
        NotAFolder,
        IsAFolder,
        NotEmpty,
        NoSpace,
        FileTooLarge,
        ReadOnly,
        AlreadyExists,
        NameTooLong,
        TooManyLinks,
        Busy,
        CrossDevice,
        InputOutput,
        Malformed,
        ConnectionRefused,
        TimedOut,
        HostNotFound,
        AuthenticationFailed, // a server refused the user name or password
        Tls,
        HttpStatus,     // a server answered with an error status instead of the content
        DigestMismatch, // a received file is not the one expected
        Other, // none of the above: the reason is a general sentence followed by the detail
    };

    static SystemError fromErrno(int error);
    static SystemError fromFileError(QFileDevice::FileError error, const QString &detail);
    // The last error of `file`; its text tells the cause where the kind alone does not.
    static SystemError fromFile(const QFileDevice &file);
    static SystemError fromGError(const GError *error);
    // A failed mount of a network location as GVfs reports it. Its backends pass their
    // client library's errno on as GIO codes or as text: an SMB host that cannot be resolved
    // comes as an invalid argument, or (GVfs 1.50) as a plain failure whose message ends in
    // that errno's text in the session's language ("Failed to mount Windows share: Invalid
    // argument", "挂载 Windows 共享失败：无效的参数"); a refused user name or password as
    // permission denied.
    static SystemError fromMountError(const GError *error);
    // An SQLite result code (primary or extended), sqlite3_errmsg's text and
    // sqlite3_system_errno's number, which tells why a file could not be opened or read.
    static SystemError fromSqlite(int resultCode, const QString &detail = {}, int systemErrno = 0);
    static SystemError fromNetwork(QNetworkReply::NetworkError error, const QString &detail = {});
    // A server's answer with a status that is not a success; the detail names the status.
    static SystemError fromHttpStatus(int status);
    static SystemError digestMismatch(const QString &detail = {});
    // A server that asked for credentials again after it was given them.
    static SystemError authenticationFailed(const QString &detail = {});

    Cause cause() const { return m_cause; }
    // A sentence in the interface language, looked up when asked for.
    QString reason() const;
    // The system's own text (possibly English), for a tooltip or the log.
    QString detail() const { return m_detail; }
    // What the user can do about it, or an empty text where no step helps.
    QString nextStep() const { return nextStepOf(m_cause); }
    // The reason followed by the next step: what a failure message says.
    QString advice() const;

    // The sentence of a cause; for Other, a general sentence without a detail.
    static QString reasonOf(Cause cause);
    static QString nextStepOf(Cause cause);

private:
    SystemError(Cause cause, QString detail) : m_cause(cause), m_detail(std::move(detail)) {}

    Cause m_cause;
    QString m_detail;
};

// The reason for an errno in the interface language: SystemError::fromErrno(error).reason().
QString systemReason(int error);
// The operating system's own text for an errno, for a tooltip or the log.
QString systemDetail(int error);
