#pragma once

#include <QString>

namespace Marovel {

// The version this build was made as (the project's version), such as "0.6.0": what the
// About page, the update check, telemetry and the MCP server all report.
QString appVersion();

} // namespace Marovel
