#pragma once

#include <QString>

#include <atomic>

// The first load of a model file, run in a short-lived process (marovel-model-check):
// it loads the file and generates one token, and a file that makes llama.cpp abort ends
// that process instead of the application.
namespace ModelCheck {

struct Result
{
    enum class Outcome { loaded, failed, stopped };
    Outcome outcome = Outcome::failed;
    QString reason; // failed: why, in the interface language
};

constexpr int timeoutMs = 5 * 60 * 1000;

// The checker: $MAROVEL_MODEL_CHECKER when set, else marovel-model-check beside the
// running executable.
QString program();

// Loads the model open as `fd` in the checker with a context of `contextSize` tokens and
// generates one token of `prompt` under `grammar`: the checker is handed that descriptor,
// so it checks the very file the caller loads, whatever its name names by then. Blocks
// until the checker ends, at most `timeoutMs`, or `stop` is set (the checker is then
// killed and the outcome is stopped). Worker threads only.
Result run(int fd, int contextSize, const QString &prompt, const QString &grammar,
           const std::atomic<bool> &stop, int timeout = timeoutMs);
// The same for the regular file at `path`.
Result run(const QString &path, int contextSize, const QString &prompt, const QString &grammar,
           const std::atomic<bool> &stop, int timeout = timeoutMs);

} // namespace ModelCheck
