/*
 * Runs the first load of a model file in a separate checker process and turns how that process
 * ends into a Result. The path overload opens the regular file and hands its descriptor to the
 * descriptor overload, which passes the checker a path naming that descriptor, the context size,
 * the prompt and the grammar. The calling thread polls the child until it ends, is stopped or
 * times out, and then reads its exit status, exit code and output.
 */
#include "ModelCheck.h"

#include "Localization.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>

namespace ModelCheck {

QString program()
{
    // A non-empty environment setting wins over the executable beside the application.
    const QString chosen = qEnvironmentVariable("MAROVEL_MODEL_CHECKER");
    if (!chosen.isEmpty())
        return chosen;
    return QFileInfo(QCoreApplication::applicationFilePath()).absolutePath()
           + QStringLiteral("/marovel-model-check");
}

Result run(int fd, int contextSize, const QString &prompt, const QString &grammar,
           const std::atomic<bool> &stop, int timeout)
{
    QProcess checker;
    checker.setProgram(program());
    // The descriptor stays open across exec in the checker alone, which opens the file
    // through it.
    checker.setChildProcessModifier([fd] { ::fcntl(fd, F_SETFD, 0); });
    checker.setArguments({RegularFile::descriptorPath(fd), QString::number(contextSize), prompt, grammar});
    checker.setStandardInputFile(QProcess::nullDevice());
    // llama.cpp's log says how loading went; only the outcome matters here.
    checker.setStandardErrorFile(QProcess::nullDevice());
    checker.start();
    if (!checker.waitForStarted()) {
        return {Result::Outcome::failed,
                L("模型检查程序无法启动：%@", checker.errorString())};
    }
    const QDeadlineTimer deadline(timeout);
    // Waiting in 100 ms slices lets the loop see `stop` or the deadline within about a tenth of a
    // second.
    while (!checker.waitForFinished(100)) {
        if (stop.load() || deadline.hasExpired()) {
            checker.kill();
            checker.waitForFinished();
            // `stop` is read again so a stop that comes with an expired deadline still reports
            // stopped.
            if (stop.load())
                return {Result::Outcome::stopped, {}};
            // Integer division gives the minutes shown: 300000 ms shows 5.
            return {Result::Outcome::failed,
                    L("加载超过 %lld 分钟仍未完成", Count(timeout / 60000))};
        }
    }
    if (checker.exitStatus() == QProcess::CrashExit) {
        return {Result::Outcome::failed, L("加载时 llama.cpp 意外中止")};
    }
    // Success needs both exit code 0 and output that begins with "ok".
    if (checker.exitCode() == 0 && checker.readAllStandardOutput().startsWith("ok"))
        return {Result::Outcome::loaded, {}};
    return {Result::Outcome::failed, L("llama.cpp 无法读取它")};
}

Result run(const QString &path, int contextSize, const QString &prompt, const QString &grammar,
           const std::atomic<bool> &stop, int timeout)
{
    const UniqueFd fd = RegularFile::open(path);
    // A file that cannot be opened gets the same reason as one llama.cpp cannot read, and no
    // checker starts.
    if (!fd.valid())
        return {Result::Outcome::failed, L("llama.cpp 无法读取它")};
    return run(fd.get(), contextSize, prompt, grammar, stop, timeout);
}

} // namespace ModelCheck
