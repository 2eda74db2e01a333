#pragma once

#include <QString>
#include <QStringList>

namespace Kit {

// Words of Latin script a Chinese interface shows as they are: product names, units,
// keys and technical tokens. Compared without regard to case.
const QStringList &latinAllowList();

// The Latin-script words of `text` that a Chinese interface should not show: every word
// outside the allow-list, after `names` (file names and other texts shown as the user or
// the system gave them), texts in “quotes” and paths are taken out. Each word once, in
// the order met.
QStringList strayLatinWords(const QString &text, const QStringList &names = {});

} // namespace Kit
