#pragma once

#include <QString>

#include <utility>

typedef struct _GError GError;

// Why an application did not start with a file, told in the interface language. GIO's own
// text (in the system's language) stays the detail, for the log and for failures without a
// sentence of their own.
class LaunchError
{
public:
    enum class Cause {
        NoTerminal,     // the application runs in a terminal and none is installed
        ProgramMissing, // its program is not there
        NotPermitted,   // the system would not run its program
        NotSupported,   // it cannot be handed the file this way
        Other,
    };

    // The error GIO's launch gave for the application named `appName`. `needsTerminal`:
    // its desktop entry asks for a terminal; GIO's failure to find one has no code of its own.
    static LaunchError fromGError(const GError *error, const QString &appName, bool needsTerminal);

    Cause cause() const { return m_cause; }
    QString detail() const { return m_detail; }
    // A sentence naming the application, looked up when asked for.
    QString reason() const;

private:
    LaunchError(Cause cause, QString appName, QString detail)
        : m_cause(cause), m_appName(std::move(appName)), m_detail(std::move(detail))
    {
    }

    Cause m_cause;
    QString m_appName;
    QString m_detail;
};
