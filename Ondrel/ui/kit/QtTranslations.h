#pragma once

#include <QString>

namespace Kit {

// Qt's own texts (standard buttons, the file dialog, message boxes) follow the interface
// language: Qt's catalogue for it is installed now and again on every language switch.
// Calling it more than once changes nothing.
void followInterfaceLanguageInQt();

// The file name stem of Qt's catalogue for an interface language ("qtbase_zh_CN"), or an
// empty text for English, which Qt speaks by itself.
QString qtCatalogueFor(const QString &language);

} // namespace Kit
