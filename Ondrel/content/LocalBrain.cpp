#include "LocalBrain.h"

#include "Format.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "SystemModel.h"

namespace LocalBrain {

Status status(bool ollamaUp, bool systemModelAvailable, const LocalModel &localModel,
              const ModelDownload::State &download)
{
    if (ollamaUp || systemModelAvailable || (localModel.present && localModel.problem.isEmpty()))
        return {Status::Kind::ready, 0, false, {}};
    using Kind = ModelDownload::State::Kind;
    switch (download.kind) {
    case Kind::downloading: return {Status::Kind::preparing, download.fraction, false, {}};
    case Kind::verifying: return {Status::Kind::preparing, 0, true, {}};
    case Kind::failed: return {Status::Kind::failed, 0, false, download.message, download.detail};
    case Kind::idle:
    case Kind::done: break;
    }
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
    if (const LocalLLM *model = LocalLLM::sharedIfMade(); model && model->failedToLoad(*path))
        return {true, LocalLLM::loadFailureText(*path)};
    return {true};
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
