#pragma once

#include "ScenarioMatch.h"

#include <QString>

// A name built by the rules never knows less than the name it replaces.
namespace NameKeeping {

// True when a base says no more than its kind: the kind's label alone, or with words that
// say nothing ("paper", "发票", "银行_对账单", "截图").
bool isGenericBase(const QString &base);

// The match with what the current name says kept: a generic base takes the name's own
// words (or, when the name already has its date, the name is kept as it is); a screenshot
// keeps its capture time and app; identifiers of the name stay in the base. The match's
// date already falls back to the name's (Core::documentDate).
ScenarioMatch keepWhatTheNameSays(ScenarioMatch match, const QString &fileName);

} // namespace NameKeeping
