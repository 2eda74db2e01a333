#pragma once

#include <QIcon>
#include <QString>

namespace Kit {

// An application's icon from GIO's text of it (g_icon_to_string): a theme icon name, a
// file path or URI, or ". GThemedIcon name1 name2 ..." (the first name the theme has).
// A null icon when none resolves. GUI thread.
QIcon appIcon(const QString &gioIcon);

} // namespace Kit
