#pragma once

#include "Namer.h"

#include <QString>

#include <functional>
#include <optional>

namespace NamingTest {

// The naming engines replaced for a scope: Ollama counts as down (a probe that never
// expires), there is no system model, and the in-process model answers through `local`
// (its raw answer, a JSON object such as {"v":"…"}; nothing when it returns nothing).
class FakeEngines
{
public:
    using Local = std::function<std::optional<QString>(const QString &question, const QString &snippet)>;

    explicit FakeEngines(Local local = {})
        : m_scope(engines(std::move(local)))
    {
        Namer::recordProbe(false);
    }
    ~FakeEngines() { Namer::resetProbeCache(); }

private:
    static Namer::Engines engines(Local local)
    {
        Namer::Engines e;
        e.systemModelAvailable = [] { return false; };
        e.localModel = local ? std::move(local) : Local([](const QString &, const QString &) {
            return std::optional<QString>();
        });
        e.clockMs = [] { return qint64(1000); };
        return e;
    }

    Namer::ScopedEngines m_scope;
};

} // namespace NamingTest
