/*
 * Supplies today's date and the interface language, each from the installed Environment when one
 * is set and that Environment supplies the function, otherwise from the system clock and the
 * shared localisation; ScopedEnvironment hands a replacement Environment to ScopedOverride over
 * the installed one.
 */
#include "ScenarioDetector.h"

#include "Localization.h"

namespace ScenarioDetector {

namespace {

Overridable<Environment> installedEnvironment;

std::shared_ptr<const Environment> current()
{
    return installedEnvironment.current();
}

} // namespace

QDate today()
{
    const auto environment = current();
    // Either function of the environment may be empty, and then only that answer falls back to the
    // system, while the other still comes from the environment.
    if (environment && environment->today)
        return environment->today();
    return QDate::currentDate();
}

QString uiLanguage()
{
    const auto environment = current();
    if (environment && environment->language)
        return environment->language();
    return Loc::shared().language();
}

ScopedEnvironment::ScopedEnvironment(Environment replacement)
    : ScopedOverride(installedEnvironment, std::move(replacement))
{
}

} // namespace ScenarioDetector
