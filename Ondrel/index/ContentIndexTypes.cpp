/*
 * Turns index failures into the sentence shown to the user: open and query failures wrap their
 * message in a localised sentence, while folder failures show the message as it stands.
 */
#include "ContentIndexTypes.h"

#include "Localization.h"
#include "WhenReady.h"

QString ContentIndexError::description() const
{
    switch (m_kind) {
    case Kind::Open:
        return L("本地索引无法打开：%@", m_message);
    case Kind::Query:
        return L("本地索引读写失败：%@", m_message);
    case Kind::Folder:
        break;
    }
    return m_message;
}

QString ContentIndexError::describe(const std::exception_ptr &error)
{
    try {
        // A null pointer or any other exception falls through to workFailureText.
        if (error)
            std::rethrow_exception(error);
    } catch (const ContentIndexError &indexError) {
        return indexError.description();
    } catch (...) {
    }
    return workFailureText(error);
}

const char *ContentIndexError::what() const noexcept
{
    // The bytes are kept in m_what so the returned pointer outlives this call, until what() runs
    // again.
    m_what = description().toUtf8();
    return m_what.constData();
}
