#include "LocalLLM.h"

#include "GgufHeader.h"
#include "LlamaBridge.h"
#include "Localization.h"
#include "MarovelPaths.h"
#include "ModelCheck.h"
#include "ModelDownload.h"
#include "ModelLoadRecord.h"
#include "RegularFile.h"
#include "Resettable.h"
#include "ScenarioDetector.h"
#include "TextUtil.h"
#include "GuiThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QtEndian>
#include <QThread>

#include <vector>

namespace {

QStringList bundleFoldersBesideExecutable()
{
    const QString exe = QCoreApplication::applicationFilePath();
    if (exe.isEmpty())
        return {};
    const QDir dir = QFileInfo(exe).absoluteDir();
    // The installed layout (bin/ beside share/marovel/), which the build tree mirrors.
    return {QDir::cleanPath(dir.filePath(QStringLiteral("../share/marovel/models"))),
            QDir::cleanPath(dir.filePath(QStringLiteral("../../share/marovel/models")))};
}

std::optional<QString> bundled(const QStringList &folders, const QString &file)
{
    for (const QString &folder : folders) {
        const QString path = folder + u'/' + file;
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> present(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    return std::nullopt;
}

LocalLLM *sharedInstance = nullptr;
bool sharedReleased = false;

} // namespace

LocalLLM::Locations LocalLLM::defaultLocations()
{
    return {modelsFolder(), bundleFoldersBesideExecutable()};
}

QString LocalLLM::modelsFolder()
{
    return MarovelPaths::appSupport() + QStringLiteral("/models");
}

QString LocalLLM::downloaded3B()
{
    return modelsFolder() + u'/' + file3B;
}

QString LocalLLM::modelPath()
{
    return modelsFolder() + u'/' + fileQwen3;
}

QString LocalLLM::downloaded05B()
{
    return modelsFolder() + u'/' + file05B;
}

std::optional<QString> LocalLLM::bundled3BURL()
{
    return bundled(bundleFoldersBesideExecutable(), file3B);
}

std::optional<QString> LocalLLM::bundled05BURL()
{
    return bundled(bundleFoldersBesideExecutable(), file05B);
}

std::optional<QString> LocalLLM::activeModelPath()
{
    return activeModelPath(defaultLocations());
}

std::optional<QString> LocalLLM::activeModelPath(const Locations &l)
{
    if (auto path = bundled(l.bundleFolders, file3B))
        return path;
    if (auto path = present(l.modelsFolder + u'/' + file3B))
        return path;
    if (auto path = present(l.modelsFolder + u'/' + fileQwen3))
        return path;
    if (auto path = bundled(l.bundleFolders, file05B))
        return path;
    return present(l.modelsFolder + u'/' + file05B);
}

bool LocalLLM::has3B()
{
    return has3B(defaultLocations());
}

bool LocalLLM::has3B(const Locations &l)
{
    return bundled(l.bundleFolders, file3B) || present(l.modelsFolder + u'/' + file3B);
}

QString LocalLLM::describeGBNF(const QString &language)
{
    const int most = language == QStringLiteral("en") ? 48 : 24;
    return QStringLiteral("root ::= \"{\\\"v\\\":\\\"\" name \"\\\"}\"\n"
                          "name ::= char{2,%1}\n"
                          "char ::= [^\"\\\\{}:<>\\n\\r\\t]")
        .arg(most);
}

QString LocalLLM::describePrompt(const QString &question, const QString &snippet,
                                 const QString &language)
{
    return QStringLiteral("<|im_start|>system\n你是文件信息提取助手。只输出答案本身（公司名/标题/主题等真实内容），"
                          "绝不解释、绝不复述或改写问题里的话。答案语言跟随内容语言：内容是中文就用中文"
                          "（除英文专有名外不要翻成英文），内容是英文就用英文、不要翻成中文；判断不了时用")
           + (language == QStringLiteral("en") ? QStringLiteral("English") : QStringLiteral("中文"))
           + QStringLiteral("。<|im_end|>\n<|im_start|>user\n") + question
           + QStringLiteral("\n内容片段：\n") + TextUtil::graphemePrefix(snippet, snippetCut)
           + QStringLiteral("<|im_end|>\n<|im_start|>assistant");
}

std::optional<QString> LocalLLM::modelFileProblem(const QString &path)
{
    // "GGUF", then the format's version as a 32-bit little-endian number: 2 and 3 are
    // what llama.cpp reads.
    const QByteArray head = RegularFile::read(path, 8).value_or(QByteArray());
    const bool gguf = head.size() == 8 && head.startsWith("GGUF") &&
                      qFromLittleEndian<quint32>(head.constData() + 4) - 2 <= 1;
    if (gguf)
        return std::nullopt;
    return L("模型文件 %@ 不是可用的模型（不是 GGUF 格式）。删除或换掉它，或点「重试」重新下载",
             QFileInfo(path).fileName());
}

QString LocalLLM::loadFailureText(const QString &path)
{
    return L("模型文件 %@ 无法加载，可能已损坏或不完整。删除或换掉它，或点「重试」重新下载",
             QFileInfo(path).fileName());
}

LocalLLM *LocalLLM::sharedIfMade()
{
    return sharedInstance;
}

QString LocalLLM::loadFailureText(const QString &path, const QString &reason)
{
    return L("模型文件 %@ 无法加载：%@。删除或换掉它，或点「重试」重新下载", QFileInfo(path).fileName(), reason);
}

namespace {

QString fileStamp(const QString &path)
{
    return ModelLoadRecord::stamp(path);
}

} // namespace

bool LocalLLM::failedToLoad(const QString &path) const
{
    return loadFailure(path).has_value();
}

std::optional<QString> LocalLLM::loadFailure(const QString &path) const
{
    const QString stamp = fileStamp(path);
    QMutexLocker locker(&m_failureLock);
    if (stamp.isEmpty() || stamp != m_failedFile)
        return std::nullopt;
    return m_failureText ? m_failureText() : loadFailureText(path);
}

bool LocalLLM::firstLoadEnded(const QString &path) const
{
    if (isLoaded() || failedToLoad(path))
        return true;
    return ModelLoadRecord().hasPassed(fileStamp(path));
}

LocalLLM &LocalLLM::shared()
{
    static QMutex lock;
    QMutexLocker locker(&lock);
    static const bool registered = [] {
        // The model is let go and the counts start again; the next call loads anew.
        Resettable::add(QStringLiteral("LocalLLM"), [] {
            if (LocalLLM *made = sharedIfMade()) {
                made->resetModel().waitForFinished();
                made->m_loadAttempts.store(0);
                made->m_lastBridgeThread.store(nullptr);
            }
        });
        return true;
    }();
    Q_UNUSED(registered);
    if (!sharedInstance) {
        sharedInstance = new LocalLLM;
        // Released with the application object, before static destruction, so the worker
        // and the model go while the libraries they use are still intact.
        if (!sharedReleased && QCoreApplication::instance()) {
            qAddPostRoutine([] {
                sharedReleased = true;
                delete std::exchange(sharedInstance, nullptr);
            });
        }
    }
    return *sharedInstance;
}

LocalLLM::LocalLLM(std::function<std::optional<QString>()> modelPath)
    : m_modelPath(modelPath ? std::move(modelPath)
                            : std::function<std::optional<QString>()>([] { return activeModelPath(); }))
{
    m_worker.setExpiryTimeout(-1);
}

LocalLLM::~LocalLLM()
{
    m_stopping.store(true); // a check under way is ended, not waited for
    m_worker.waitForDone();
    QMutexLocker locker(&m_lock);
    lb_free(std::exchange(m_ctx, nullptr));
}

// Runs `job` on the worker. The future has no runnable attached, so waiting for it never
// pulls the job onto the waiting thread.
template<typename T, typename Job>
QFuture<T> LocalLLM::post(Job job)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    m_worker.start([promise, job = std::move(job)]() mutable {
        if constexpr (std::is_void_v<T>) {
            job();
        } else {
            promise->addResult(job());
        }
        promise->finish();
    });
    return future;
}

void LocalLLM::noteBridgeCall()
{
    m_lastBridgeThread.store(QThread::currentThread());
}

void LocalLLM::noteLoadFailure(const QString &path, std::function<QString()> text)
{
    noteLoadFailure(fileStamp(path), path, std::move(text));
}

void LocalLLM::noteLoadFailure(const QString &stamp, const QString &path, std::function<QString()> text)
{
    const QString told = text ? text() : loadFailureText(path);
    {
        QMutexLocker locker(&m_failureLock);
        m_failedFile = stamp;
        m_failureText = std::move(text);
    }
    qWarning("Marovel: %s", qPrintable(told));
    noteStateChanged();
}

void LocalLLM::noteStateChanged()
{
    // The status everywhere follows the download's changes; this is one of what it rests on.
    if (ModelDownload *download = ModelDownload::sharedIfMade())
        QMetaObject::invokeMethod(download, [download] { emit download->stateChanged(); }, Qt::QueuedConnection);
}

bool LocalLLM::hasFailedFileChanged(const QString &path) const
{
    const QString stamp = fileStamp(path);
    QMutexLocker locker(&m_failureLock);
    return !m_failedFile.isEmpty() && m_failedFile.section(u'|', 0, -3) == path && stamp != m_failedFile;
}

// Caller holds m_lock. The first load of a file also generates one token, and both run
// first in the checker process: a file that makes llama.cpp abort ends that process, and
// only a file that passed there is loaded here. A file whose load here never ended (the
// application died in it) is not loaded again until it changes or the model is reset.
bool LocalLLM::ensureLoaded()
{
    if (m_ctx)
        return true;
    const std::optional<QString> path = m_modelPath();
    // A file put where one failed is tried; nothing else is, until a reset.
    if (m_triedLoad && !(path && hasFailedFileChanged(*path)))
        return false;
    m_triedLoad = true;
    if (!path || !QFileInfo(*path).isFile())
        return false;
    // llama.cpp reads the regular file opened here, by its descriptor's name: a pipe at
    // the model's name never holds the worker, and the file checked is the file loaded,
    // whatever the name names meanwhile. A file that is no model is not loaded.
    const UniqueFd fd = RegularFile::open(*path);
    if (!fd.valid() || modelFileProblem(RegularFile::descriptorPath(fd.get()))) {
        noteLoadFailure(*path);
        return false;
    }
    const QString stamp = ModelLoadRecord::stamp(*path, fd.get());
    m_loadAttempts.fetch_add(1);
    QFile file;
    const QString reopened = RegularFile::descriptorPath(fd.get());
    if (!RegularFile::open(file, reopened)) {
        noteLoadFailure(stamp, *path);
        return false;
    }
    if (const std::optional<QString> problem = GgufHeader::read(file).problem()) {
        const QString reason = *problem;
        noteLoadFailure(stamp, *path, [path = *path, reason] { return loadFailureText(path, reason); });
        return false;
    }
    file.close();

    ModelLoadRecord record;
    if (record.wasInterrupted(stamp)) {
        noteLoadFailure(stamp, *path, [path = *path] {
            return loadFailureText(path, L("上次加载它时 Marovel 意外退出"));
        });
        return false;
    }
    const QByteArray prompt = warmupPrompt.toUtf8();
    const QByteArray grammar = describeGBNF(ScenarioDetector::uiLanguage()).toUtf8();
    const bool firstLoad = !record.hasPassed(stamp);
    if (firstLoad) {
        const ModelCheck::Result check = ModelCheck::run(fd.get(), contextSize, QString::fromUtf8(prompt),
                                                         QString::fromUtf8(grammar), m_stopping);
        if (check.outcome == ModelCheck::Result::Outcome::stopped)
            return false;
        if (check.outcome == ModelCheck::Result::Outcome::failed) {
            const QString reason = check.reason;
            noteLoadFailure(stamp, *path, [path = *path, reason] { return loadFailureText(path, reason); });
            return false;
        }
    }

    // Without the note a load that kills the application would be repeated at every start.
    if (!record.noteLoadStarted(stamp)) {
        noteLoadFailure(stamp, *path, [path = *path, note = record.loadNotePath()] {
            return L("模型文件 %@ 未加载：无法写入加载记录“%@”", QFileInfo(path).fileName(), note);
        });
        return false;
    }
    noteBridgeCall();
    m_ctx = lb_load(QFile::encodeName(reopened).constData(), contextSize, gpuLayers);
    if (m_ctx && firstLoad) {
        char out[8] = {};
        lb_generate(m_ctx, prompt.constData(), grammar.constData(), 1, out, int32_t(sizeof out));
    }
    record.noteLoadEnded();
    m_loaded.store(m_ctx != nullptr);
    if (!m_ctx) {
        noteLoadFailure(stamp, *path);
        return false;
    }
    if (firstLoad)
        record.notePassed(stamp);
    noteStateChanged();
    return true;
}

void LocalLLM::runWarmup()
{
    QMutexLocker locker(&m_lock);
    if (!ensureLoaded())
        return;
    const QByteArray prompt = warmupPrompt.toUtf8();
    const QByteArray grammar = describeGBNF(ScenarioDetector::uiLanguage()).toUtf8();
    char out[8] = {};
    noteBridgeCall();
    lb_generate(m_ctx, prompt.constData(), grammar.constData(), 1, out, int32_t(sizeof out));
}

std::optional<QString> LocalLLM::runDescribe(const QString &question, const QString &snippet)
{
    QMutexLocker locker(&m_lock);
    if (!ensureLoaded())
        return std::nullopt;
    const QString language = ScenarioDetector::uiLanguage();
    const QByteArray prompt = describePrompt(question, snippet, language).toUtf8();
    const QByteArray grammar = describeGBNF(language).toUtf8();
    std::vector<char> out(answerBufferSize, '\0');
    noteBridgeCall();
    const int32_t written = lb_generate(m_ctx, prompt.constData(), grammar.constData(), answerTokens,
                                        out.data(), answerBufferSize);
    if (written < 1)
        return std::nullopt;
    return QString::fromUtf8(out.data(), written);
}

QFuture<void> LocalLLM::warmup()
{
    return post<void>([this] { runWarmup(); });
}

QFuture<std::optional<QString>> LocalLLM::describe(const QString &question, const QString &snippet)
{
    return post<std::optional<QString>>([this, question, snippet] { return runDescribe(question, snippet); });
}

std::optional<QString> LocalLLM::describeBlocking(const QString &question, const QString &snippet)
{
    if (onGuiThread()) {
        qWarning("Marovel: a local-model answer was asked for on the GUI thread; refused");
        return std::nullopt;
    }
    return describe(question, snippet).result();
}

QFuture<void> LocalLLM::resetModel()
{
    return post<void>([this] {
        QMutexLocker locker(&m_lock);
        if (m_ctx)
            noteBridgeCall();
        lb_free(std::exchange(m_ctx, nullptr));
        m_loaded.store(false);
        m_triedLoad = false;
        // A deliberate new start: a load the application died in may be tried again
        // (through the checker, as it never passed).
        ModelLoadRecord().noteLoadEnded();
        QMutexLocker failureLocker(&m_failureLock);
        m_failedFile.clear();
        m_failureText = nullptr;
    });
}
