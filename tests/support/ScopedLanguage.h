#pragma once

#include "Localization.h"

#include <QString>

#include <optional>

// Sets the interface language for the life of the object, then gives the system's choice back.
// Made without a language, it keeps the system's choice until set() picks one.
class ScopedLanguage
{
public:
    ScopedLanguage() = default;
    explicit ScopedLanguage(const QString &language) { set(language); }
    explicit ScopedLanguage(const char *language) { set(language); }
    ~ScopedLanguage() { clear(); }
    ScopedLanguage(const ScopedLanguage &) = delete;
    ScopedLanguage &operator=(const ScopedLanguage &) = delete;

    void set(const QString &language) { Loc::shared().setOverride(language); }
    void set(const char *language) { set(QString::fromLatin1(language)); }
    // The system's choice again.
    void clear() { Loc::shared().setOverride(std::nullopt); }
};
