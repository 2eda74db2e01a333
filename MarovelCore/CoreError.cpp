/*
 * Gives the core errors their texts: a cached what() string and collaboration sentences looked up
 * each time they are asked for.
 */
#include "CoreError.h"

#include "Localization.h"


const char *MarovelError::what() const noexcept
{
    // m_what keeps the bytes alive after returning; if converting throws, a fixed literal is
    // returned instead.
    try {
        m_what = description().toUtf8();
    } catch (...) {
        return "Marovel error";
    }
    return m_what.constData();
}

JournalBusyError::JournalBusyError() : CoreError(L("事务记录正被占用，请稍后再试")) {}

QString CollaborationError::description() const
{
    switch (m_kind) {
    case WorkspaceRevoked:
        return Loc::shared().string(LKey("工作区授权已失效或路径已变更，操作未执行"));
    case AlreadyUndone:
        return Loc::shared().string(LKey("该操作已撤销，无法重复撤销"));
    }
    return {};
}
