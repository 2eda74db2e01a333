#pragma once

#include "ScopedLanguage.h"

#include <QString>

#include <optional>

