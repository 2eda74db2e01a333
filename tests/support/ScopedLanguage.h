#pragma once

#include "Localization.h"

#include <QString>

#include <optional>

// Sets the interface language for the life of the object, then gives the system's choice back.
class ScopedLanguage
{
public:
    explicit ScopedLanguage(const QString &language) { set(language); }
    explicit ScopedLanguage(const char *language) { set(QString::fromLatin1(language)); }
    ~ScopedLanguage() { Loc::shared().setOverride(std::nullopt); }
    ScopedLanguage(const ScopedLanguage &) = delete;
    ScopedLanguage &operator=(const ScopedLanguage &) = delete;

    void set(const QString &language) { Loc::shared().setOverride(language); }
};
