#pragma once

#include "ModelDownload.h"

#include <QString>

// Whether some naming engine can work now, is being prepared, has failed or is missing,
// for the model status across the interface. Views that show it follow
// ModelDownload::shared()'s stateChanged() and the browser's Ollama flag.
namespace LocalBrain {

struct Status
{
    enum class Kind { preparing, failed, ready, notReady };

    Kind kind = Kind::notReady;
    double progress = 0;        // preparing: the fraction downloaded
    bool indeterminate = false; // preparing: the file is being verified
    QString message;            // failed: the download's message
    QString detail = {};        // failed: the system's own text, for a tooltip
    bool loading = false;       // preparing: a model file in place loads for the first time

    bool operator==(const Status &) const = default;
};

// The local model file as the status sees it: absent, present, present but one that
// does not load (`problem` says why, in the interface language), or present and its first
// load not ended yet (`loading`).
struct LocalModel
{
    LocalModel(bool present = false, QString problem = {}, bool loading = false)
        : present(present), problem(std::move(problem)), loading(loading)
    {
    }

    bool present;
    QString problem;
    bool loading;
};

// The first that holds: Ollama up, the system model available, a local model file
// present that loaded → ready; a local model file whose first load has not ended →
// preparing (without a fraction, loading: no download to cancel); else the download's state (downloading → preparing with
// its fraction, verifying → preparing without one, failed → failed); else a local model
// file that does not load → failed with its problem; else not ready. Ready means a model
// that works: a file that is no model, whose load failed or is still under way, is no
// engine yet.
Status status(bool ollamaUp, bool systemModelAvailable, const LocalModel &localModel,
              const ModelDownload::State &download);
// The active local model file of this machine: present, and when it is no GGUF model or
// the process's model failed to load it, why; loading until its first load has ended.
// GUI thread.
LocalModel localModel();
// The same status for this machine's engines and the given download state. GUI thread.
Status status(bool ollamaUp, const ModelDownload::State &download);
// The same for this machine and ModelDownload::shared(). GUI thread.
Status status(bool ollamaUp);

// The localised one-line label of a status. A progress that is not a finite number counts
// as 0; it is shown within 0 … 100 %.
QString label(const Status &status);
QString label(bool ollamaUp);

} // namespace LocalBrain
