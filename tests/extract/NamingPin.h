#pragma once

#include "ScenarioDetector.h"
#include "ScopedLanguage.h"

#include <QDate>

// Rules-only naming as a test pins it: today is 2025-06-15 and the interface speaks
// Chinese, so dates and name words do not depend on the day or the machine.
struct NamingPin
{
    NamingPin()
        : environment(ScenarioDetector::Environment{[] { return QDate(2025, 6, 15); },
                                                    [] { return QStringLiteral("zh-Hans"); }})
    {
    }
    ScenarioDetector::ScopedEnvironment environment;
    ScopedLanguage interfaceLanguage{"zh-Hans"};
};
