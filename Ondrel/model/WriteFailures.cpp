/*
 * Remembers the last error code for each path that failed to write, so a failure is logged once
 * until its code changes or the path succeeds.
 */
#include "WriteFailures.h"

#include "SystemError.h"

#include <QtGlobal>

bool WriteFailures::note(const QString &path, int error)
{
    if (error == 0) {
        m_failing.remove(path);
        return false;
    }
    // Example: 13 then 13 returns true then false; a 0 clears the path, so a later 13 logs again.
    const auto known = m_failing.constFind(path);
    if (known != m_failing.cend() && known.value() == error)
        return false;
    m_failing.insert(path, error);
    qWarning("Marovel: could not write %s: %s", qUtf8Printable(path), qUtf8Printable(systemDetail(error)));
    return true;
}
