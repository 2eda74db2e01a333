#include "ModelCheck.h"

#include "Localization.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

namespace ModelCheck {

QString program()
{
    const QString chosen = qEnvironmentVariable("MAROVEL_MODEL_CHECKER");
    if (!chosen.isEmpty())
        return chosen;
    return QFileInfo(QCoreApplication::applicationFilePath()).absolutePath()
           + QStringLiteral("/marovel-model-check");
}

Result run(const QString &path, int contextSize, const QString &prompt, const QString &grammar,
           const std::atomic<bool> &stop, int timeout)
{
    QProcess checker;
    checker.setProgram(program());
    checker.setArguments({path, QString::number(contextSize), prompt, grammar});
    checker.setStandardInputFile(QProcess::nullDevice());
    // llama.cpp's log says how loading went; only the outcome matters here.
    checker.setStandardErrorFile(QProcess::nullDevice());
    checker.start();
    if (!checker.waitForStarted()) {
        return {Result::Outcome::failed,
                L("模型检查程序无法启动：%@", checker.errorString())};
    }
    const QDeadlineTimer deadline(timeout);
    while (!checker.waitForFinished(100)) {
        if (stop.load() || deadline.hasExpired()) {
            checker.kill();
            checker.waitForFinished();
            if (stop.load())
                return {Result::Outcome::stopped, {}};
            return {Result::Outcome::failed,
                    L("加载超过 %lld 分钟仍未完成", Count(timeout / 60000))};
        }
    }
    if (checker.exitStatus() == QProcess::CrashExit) {
        return {Result::Outcome::failed, L("加载时 llama.cpp 意外中止")};
    }
    if (checker.exitCode() == 0 && checker.readAllStandardOutput().startsWith("ok"))
        return {Result::Outcome::loaded, {}};
    return {Result::Outcome::failed, L("llama.cpp 无法读取它")};
}

} // namespace ModelCheck
