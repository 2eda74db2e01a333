/*
 * Turns the exception_ptr that whenReady hands to a failure callback into a status-line sentence.
 */
#include "WhenReady.h"

#include "CoreError.h"
#include "Localization.h"

QString workFailureText(const std::exception_ptr &error)
{
    // A null pointer is what whenReady passes for a plain cancel.
    if (!error)
        return L("操作已取消，未完成");
    try {
        std::rethrow_exception(error);
    } catch (const MarovelError &known) {
        return known.description();
    } catch (const std::exception &other) {
        return L("操作未能完成：%@", QString::fromLocal8Bit(other.what()));
    } catch (...) {
    }
    return L("操作未能完成");
}
