/*
 * Decides what the model status across the interface says, and its one-line label. The
 * four-argument status is a fixed order of checks over Ollama, the system model, the local model
 * file and the download state. localModel reads that file's state from LocalLLM, or from the load
 * record when no model has been made. The shorter overloads fill in this machine's values and call
 * it.
 */
#include "LocalBrain.h"

#include "Format.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "ModelLoadRecord.h"
#include "SystemModel.h"

namespace LocalBrain {

Status status(bool ollamaUp, bool systemModelAvailable, const LocalModel &localModel,
              const ModelDownload::State &download)
{
    // A file with a problem never counts as working, so it falls through to the download state
    // before it can report failed.
    const bool localWorks = localModel.present && localModel.problem.isEmpty();
    if (ollamaUp || systemModelAvailable || (localWorks && !localModel.loading))
        return {Status::Kind::ready, 0, false, {}};
    // A working file still on its first load: preparing without a fraction, with loading set, so
    // there is no download to cancel.
    if (localWorks)
        return {Status::Kind::preparing, 0, true, {}, {}, true};
    using Kind = ModelDownload::State::Kind;
    switch (download.kind) {
    case Kind::downloading: return {Status::Kind::preparing, download.fraction, false, {}};
    case Kind::verifying: return {Status::Kind::preparing, 0, true, {}};
    case Kind::failed: return {Status::Kind::failed, 0, false, download.message, download.detail};
    case Kind::idle:
    case Kind::done: break;
    }
    // Reached only when the download is idle or done; a present file here always carries a
    // non-empty problem.
    if (localModel.present)
        return {Status::Kind::failed, 0, false, localModel.problem};
    return {Status::Kind::notReady, 0, false, {}};
}

LocalModel localModel()
{
    const std::optional<QString> path = LocalLLM::activeModelPath();
    if (!path)
        return {};
    if (const std::optional<QString> problem = LocalLLM::modelFileProblem(*path))
        return {true, *problem};
    const LocalLLM *model = LocalLLM::sharedIfMade();
    if (model) {
        if (const std::optional<QString> failure = model->loadFailure(*path))
            return {true, *failure};
    }
    // A file never loaded before is being prepared until its first load ends, here or in
    // the checker process.
    const bool loaded = model ? model->firstLoadEnded(*path) : ModelLoadRecord().hasPassed(ModelLoadRecord::stamp(*path));
    return {true, {}, !loaded};
}

Status status(bool ollamaUp, const ModelDownload::State &download)
{
    return status(ollamaUp, SystemModel::isAvailable(), localModel(), download);
}

Status status(bool ollamaUp)
{
    return status(ollamaUp, ModelDownload::shared().state());
}

QString label(const Status &status)
{
    switch (status.kind) {
    case Status::Kind::ready: return L("本地大脑已就绪");
    case Status::Kind::preparing: {
        // Verifying or a first load has no fraction to show.
        if (status.indeterminate)
            return L("本地大脑准备中…");
        return L("本地大脑准备中 %lld%%…", Format::percentOf(status.progress));
    }
    case Status::Kind::failed: return L("本地大脑准备失败");
    case Status::Kind::notReady: break;
    }
    return L("本地大脑未就绪");
}

QString label(bool ollamaUp)
{
    return label(status(ollamaUp));
}

} // namespace LocalBrain
