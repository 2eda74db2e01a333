/*
 * Downloads a model file from a list of mirror URLs, checks its SHA-256 digest and installs it by
 * renaming it over the target, publishing a State, a megabyte count and a source label for the
 * interface. A TransferWorker on a dedicated thread streams each transfer into a hidden temporary
 * file beside the target and posts progress and outcome back to this object through queued calls.
 * Every attempt and every cancel increments m_generation, and a report that carries an older
 * generation is dropped and its file removed. A failed mirror moves on to the next one. After
 * install, the in-process model is reset and warmed up so that it loads the new file.
 */
#include "ModelDownload.h"

#include "FileSystem.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "ReplyAbort.h"
#include "Resettable.h"
#include "SystemError.h"
#include "Telemetry.h"
#include "TextUtil.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStorageInfo>
#include <QThread>
#include <QUrl>
#include <QtConcurrent>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The transfers, on the download thread: each one streams a reply into its temporary
// file and reports its progress and outcome to the download object on the GUI thread.
// A transfer that is aborted removes its own temporary file and reports nothing.
class TransferWorker : public QObject
{
public:
    using Progress = std::function<void(quint64, qint64, qint64)>;
    // generation, outcome, the message, the system's own text, the temporary file
    using Finished = std::function<void(quint64, int, ModelDownload::Message, QString, QString)>;

    TransferWorker(Progress progress, Finished finished)
        : m_progress(std::move(progress)), m_finished(std::move(finished))
    {
    }

    // Opens the temporary file, starts a GET with Qt's idle transfer time-out and records the
    // reply in m_running under its generation. A file that cannot be opened is reported at once as
    // outcome 3, and no request is made.
    void begin(quint64 generation, const QUrl &url, const QString &temporary, int timeoutMs)
    {
        // The manager is made on first use inside begin, which runs on the download thread, so
        // that thread owns it as a child of the worker.
        if (!m_manager)
            m_manager = new QNetworkAccessManager(this);
        auto *file = new QFile(temporary, this);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const SystemError error = SystemError::fromFile(*file);
            delete file;
            QFile::remove(temporary);
            m_finished(generation, 3, [error] { return error.advice(); }, error.detail(), temporary);
            return;
        }
        QNetworkRequest request(url);
        request.setTransferTimeout(timeoutMs);
        QNetworkReply *reply = m_manager->get(request);
        // Being in m_running marks a transfer as live. abortAll empties m_running before aborting,
        // so the finished handler can tell an abort from a real end.
        m_running.insert(reply, generation);
        // These shared counters outlive begin and are updated by both handlers.
        auto written = std::make_shared<qint64>(0);
        auto writeFailure = std::make_shared<std::optional<SystemError>>();

        // Progress is counted here, from what was written: Qt's own progress signal is
        // held back while data trickles in. Reported when the megabyte count or the
        // fraction's thousandth changes, so a large file sends a few thousand updates
        // rather than one per network packet.
        auto last = std::make_shared<std::pair<qint64, qint64>>(-1, -1);
        QObject::connect(reply, &QNetworkReply::readyRead, this, [=, this] {
            const QByteArray chunk = reply->readAll();
            // After a write failure the file is closed, so later chunks read from the reply are
            // dropped.
            if (!file->isOpen())
                return;
            // A short write records the error, closes the file and aborts the reply. The finished
            // handler then finds writeFailure set.
            if (file->write(chunk) != chunk.size()) {
                *writeFailure = SystemError::fromFile(*file);
                file->close();
                ReplyAbort::abortRunning(reply);
                return;
            }
            *written += chunk.size();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            const qint64 expected = length.isValid() ? length.toLongLong() : -1;
            // With 2600000000 bytes expected and 1300000000 written, step is {1300, 500}. The next
            // report comes once 1301000000 bytes are written, because the megabyte changes before
            // the thousandth does. An unknown length keeps the second part at 0.
            const std::pair<qint64, qint64> step{*written / 1000000,
                                                 expected > 0 ? *written * 1000 / expected : 0};
            if (step == *last || !m_running.contains(reply))
                return;
            *last = step;
            m_progress(generation, *written, expected);
        });
        QObject::connect(reply, &QNetworkReply::finished, this, [=, this] {
            const bool aborted = !m_running.contains(reply);
            m_running.remove(reply);
            reply->deleteLater();
            // Both an aborted and a failed-write transfer remove the temporary file. Only the
            // write failure is reported; an abort stays silent.
            if (writeFailure->has_value() || aborted) {
                file->close();
                file->deleteLater();
                QFile::remove(temporary);
                if (!aborted) {
                    const SystemError failure = **writeFailure;
                    m_finished(generation, 3, [failure] { return failure.advice(); }, failure.detail(), temporary);
                }
                return;
            }
            // A reply ended by its idle time-out is closed: nothing is left to read.
            const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
            // `ok` covers the last bytes and the flush. It is combined below with the file's error
            // state after close.
            bool ok = file->write(rest) == rest.size() && file->flush();
            if (ok && !rest.isEmpty()) {
                *written += rest.size();
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                m_progress(generation, *written, length.isValid() ? length.toLongLong() : -1);
            }
            // The error is captured before close so that outcome 3 can name its cause.
            const SystemError fileError = SystemError::fromFile(*file);
            file->close();
            ok = ok && file->error() == QFileDevice::NoError;
            file->deleteLater();

            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const QNetworkReply::NetworkError error = reply->error();
            const bool answered = status.isValid();
            const int code = status.toInt();
            // 0 means the whole body arrived. 1 means an HTTP error page, 2 a transport failure or
            // short body, and 3 a file error. The constructor casts this int to Outcome.
            int outcome = 0;
            ModelDownload::Message message;
            QString detail;
            const auto tell = [&](const SystemError &failure) {
                message = [failure] { return failure.advice(); };
                detail = failure.detail();
            };
            // A non-2xx status is reported as such even when Qt also set a protocol-level error.
            // Only connection and proxy errors outrank it.
            if (answered && (code < 200 || code > 299) && !isTransportError(error)) {
                outcome = 1; // an error page, not the model
                tell(SystemError::fromHttpStatus(code));
            } else if (error != QNetworkReply::NoError) {
                outcome = 2;
                tell(SystemError::fromNetwork(error, reply->errorString()));
            } else if (!ok) {
                outcome = 3;
                tell(fileError);
            } else if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                       length.isValid() && length.toLongLong() != *written) {
                // Qt can report a connection closed in mid-body as a success; the byte
                // count tells.
                outcome = 2;
                message = [received = *written, expected = length.toLongLong()] {
                    return L("下载中断：收到 %lld 字节，应为 %lld 字节", Count(received), expected);
                };
            }
            // Only a body received whole keeps its temporary file for install.
            if (outcome != 0)
                QFile::remove(temporary);
            m_finished(generation, outcome, message, detail, temporary);
        });
    }

    // Ends every running transfer; their files are removed, nothing is reported. A transfer
    // that failed at the same moment reports its failure once, to no one.
    void abortAll()
    {
        // Copying the keys and then clearing m_running makes each reply's finished handler treat
        // its transfer as aborted.
        const QList<QNetworkReply *> replies = m_running.keys();
        m_running.clear();
        for (QNetworkReply *reply : replies)
            ReplyAbort::abortAndDelete(reply);
    }

private:
    static bool isTransportError(QNetworkReply::NetworkError error)
    {
        const int code = int(error);
        // Qt numbers connection errors 1 to 99 and proxy errors 101 to 199, so content and
        // protocol errors (200 and up) fall outside this range.
        return code >= 1 && code <= 199 && error != QNetworkReply::NoError;
    }

    Progress m_progress;
    Finished m_finished;
    QNetworkAccessManager *m_manager = nullptr;
    QHash<QNetworkReply *, quint64> m_running;
};

// Returns the bytes available on the volume that would hold `path`, or nothing when the volume
// cannot be read.
std::optional<qint64> freeBytesFor(const QString &path)
{
    // The nearest folder that exists on the way to the path decides the volume.
    QFileInfo info(QFileInfo(path).absolutePath());
    while (!info.exists() && !info.isRoot()) {
        const QString parent = info.absolutePath();
        // A path whose parent is itself ends the walk, so the loop cannot spin.
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    const QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    if (available < 0)
        return std::nullopt;
    return available;
}

// A parsable URL as the download source accepts it.
std::optional<QUrl> parsedURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A text without a scheme is rejected, and beginNext then fails the whole attempt.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

// Equality decides whether setState emits. Downloading states compare by fraction, failed ones by
// message, and other kinds by kind alone.
bool ModelDownload::State::operator==(const State &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::downloading: return fraction == other.fraction;
    case Kind::failed: return message == other.message;
    default: return true;
    }
}

ModelDownload::ModelFile ModelDownload::ModelFile::default3B()
{
    // Built once, on the first call, so its label is localized then. Mirrors are tried in list
    // order, and needBytes is the free-space threshold that start checks.
    static const ModelFile file{
        {QStringLiteral("https://modelscope.cn/models/Qwen/Qwen2.5-3B-Instruct-GGUF/resolve/master/"
                        "qwen2.5-3b-instruct-q4_k_m.gguf"),
         QStringLiteral("https://huggingface.co/Qwen/Qwen2.5-3B-Instruct-GGUF/resolve/main/"
                        "qwen2.5-3b-instruct-q4_k_m.gguf")},
        QStringLiteral("626b4a6678b86442240e33df819e00132d3ba7dddfe1cdc4fbb18e0a9615c62d"),
        LocalLLM::downloaded3B(),
        2600000000LL,
        L("约 2GB"),
    };
    return file;
}

namespace {
// Holds the file given to setDefaultFile. When it is empty, defaultFile falls back to default3B.
std::optional<ModelDownload::ModelFile> &replacedDefault()
{
    static std::optional<ModelDownload::ModelFile> file;
    return file;
}

// Reads as null once the application object has deleted the instance, and shared then makes a new
// one.
QPointer<ModelDownload> sharedInstance;
} // namespace

ModelDownload::ModelFile ModelDownload::defaultFile()
{
    return replacedDefault().value_or(ModelFile::default3B());
}

void ModelDownload::setDefaultFile(const std::optional<ModelFile> &file)
{
    replacedDefault() = file;
}

ModelDownload &ModelDownload::shared()
{
    if (!sharedInstance) {
        sharedInstance = new ModelDownload(QCoreApplication::instance());
        // The reset hook holds the QPointer, so it does nothing once the instance is gone.
        Resettable::add(QStringLiteral("ModelDownload"), [instance = sharedInstance] {
            if (instance)
                instance->reset();
        });
    }
    return *sharedInstance;
}

ModelDownload *ModelDownload::sharedIfMade()
{
    return sharedInstance.data();
}

ModelDownload::ModelDownload(QObject *parent)
    : QObject(parent),
      m_file(defaultFile()),
      m_freeSpace(freeBytesFor),
      m_telemetry([](const Telemetry::Event &event) { Telemetry::track(event); })
{
    // The thread has no parent; the destructor deletes it after it has stopped.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("ModelDownload"));
    QPointer<ModelDownload> self(this);
    auto *worker = new TransferWorker(
        [this](quint64 generation, qint64 written, qint64 expected) {
            QMetaObject::invokeMethod(this, [=, this] { onProgress(generation, written, expected); },
                                      Qt::QueuedConnection);
        },
        [this](quint64 generation, int outcome, Message message, QString detail, QString temporary) {
            QMetaObject::invokeMethod(
                this, [=, this] { onFinished(generation, Outcome(outcome), message, detail, temporary); },
                Qt::QueuedConnection);
        });
    worker->moveToThread(m_thread);
    m_worker = worker;
    // The worker goes with its thread, on that thread: running transfers end and their
    // files are removed. (A direct connection, because queued events are no longer
    // delivered once the application object is being destroyed.)
    connect(m_thread, &QThread::finished, m_thread, [worker] {
        worker->abortAll();
        delete worker;
    }, Qt::DirectConnection);
    m_thread->start();
    // A change of interface language rebuilds the text of a failed state.
    connect(&Loc::shared(), &Loc::revisionChanged, this, &ModelDownload::retell);
}

ModelDownload::~ModelDownload()
{
    // Stopping the thread runs the worker's abortAll and deletion first. A file still awaiting its
    // digest is removed afterwards.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    if (m_pendingTmp)
        QFile::remove(*m_pendingTmp);
}

void ModelDownload::setFreeSpaceProvider(std::function<std::optional<qint64>(const QString &)> provider)
{
    m_freeSpace = std::move(provider);
}

void ModelDownload::setTelemetrySink(std::function<void(const Telemetry::Event &)> sink)
{
    m_telemetry = std::move(sink);
}

void ModelDownload::setLocalModel(LocalLLM *model)
{
    m_localModel = model;
}

void ModelDownload::setVerifier(std::function<bool(const QString &, const QString &)> verifier)
{
    m_verifier = std::move(verifier);
}

void ModelDownload::setTransferTimeout(int ms)
{
    m_transferTimeoutMs = ms;
}

QString ModelDownload::sourceName(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString host = parsed.isValid() ? parsed.host() : QString();
    if (host.isEmpty())
        return QStringLiteral("unknown");
    // The host is matched by substring against three known source names. Anything else, or an
    // unparsable URL, gives "unknown".
    for (const char *word : {"modelscope", "huggingface", "github"}) {
        if (host.contains(QLatin1String(word)))
            return QLatin1String(word);
    }
    return QStringLiteral("unknown");
}

QString ModelDownload::displayName(const QString &name)
{
    if (name == QStringLiteral("modelscope"))
        return QStringLiteral("ModelScope");
    if (name == QStringLiteral("huggingface"))
        return QStringLiteral("Hugging Face");
    if (name == QStringLiteral("github"))
        return QStringLiteral("GitHub");
    return L("下载源");
}

bool ModelDownload::verify(const QString &path, const QString &sha)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (;;) {
        // Reading in hashChunk pieces keeps a multi-gigabyte file out of memory. toHex yields
        // lower case, so `sha` must be lower-case hex to match.
        const QByteArray chunk = file.read(hashChunk);
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex()) == sha;
}

QString ModelDownload::sourceAt(qsizetype index) const
{
    if (index < 0 || index >= m_attempt.urls.size())
        return QStringLiteral("unknown");
    return sourceName(m_attempt.urls[index]);
}

QString ModelDownload::currentSourceName() const
{
    if (m_attempt.urls.isEmpty())
        return QStringLiteral("unknown");
    // After advance has run out of mirrors, m_urlIndex is one past the end. Clamping names the
    // last source tried.
    return sourceAt(std::min(m_urlIndex, m_attempt.urls.size() - 1));
}

void ModelDownload::track(const QString &phase, const QString &source,
                          const std::optional<QString> &reason, qint64 mb)
{
    if (m_telemetry)
        m_telemetry(Telemetry::Event::modelDownload(phase, source, reason, mb));
}

void ModelDownload::setState(const State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void ModelDownload::setDownloadedMB(int mb)
{
    if (mb == m_downloadedMB)
        return;
    m_downloadedMB = mb;
    emit downloadedMBChanged();
}

void ModelDownload::setSourceLabel(const QString &label)
{
    if (label == m_sourceLabel)
        return;
    m_sourceLabel = label;
    emit sourceLabelChanged();
}

// Accepts an existing target at once and ignores a start while a transfer or digest is under way.
// Otherwise it opens a new generation, checks free space and begins with the first mirror.
void ModelDownload::start(const ModelFile &file)
{
    if (!m_worker) // shut down
        return;
    m_file = file;
    // An existing file passes on its header alone, without the digest.
    if (QFileInfo::exists(file.targetPath) && !LocalLLM::modelFileProblem(file.targetPath)) {
        setState(State::done());
        return;
    }
    if (m_state.kind == State::Kind::downloading || m_state.kind == State::Kind::verifying)
        return;
    m_attempt = file;
    // The new generation makes any report still arriving from an earlier attempt stale.
    ++m_generation;
    ++m_attempts;
    if (m_freeSpace) {
        const std::optional<qint64> free = m_freeSpace(file.targetPath);
        // With needBytes 2600000000 and 2000000000 bytes free, the attempt fails before any
        // request. An unknown free size lets it proceed.
        if (free && *free < file.needBytes) {
            setState(State::failed(Message([file] {
                return L("%@。%@", L("磁盘空间不足（需约 %@）", file.label), SystemError::nextStepOf(SystemError::Cause::NoSpace));
            })));
            track(QStringLiteral("fail"), sourceAt(0), QStringLiteral("disk"), 0);
            return;
        }
    }
    m_urlIndex = 0;
    beginNext();
}

void ModelDownload::beginNext()
{
    const std::optional<QUrl> url = m_urlIndex < m_attempt.urls.size()
                                        ? parsedURL(m_attempt.urls[m_urlIndex])
                                        : std::nullopt;
    if (!url) {
        setState(State::failed(Message([] { return L("所有下载源都失败"); })));
        return;
    }
    // The file is received beside its target, so installing it is a rename on one file
    // system. A folder that cannot take it fails the attempt at once: every mirror would
    // meet the same folder.
    const QString folder = QFileInfo(m_attempt.targetPath).absolutePath();
    // A fresh UUID per try keeps temporaries from colliding, and the leading dot hides the file in
    // the folder.
    const QString temporary = folder + QStringLiteral("/.") + TextUtil::newUuidText()
                              + QStringLiteral(".gguf.part");
    if (const int error = FileSystem::makePath(folder)) {
        const SystemError failure = SystemError::fromErrno(error);
        setState(State::failed(Message([failure] { return L("临时文件保存失败：%@", failure.advice()); }), failure.detail()));
        return;
    }
    {
        QFile probe(temporary);
        // NewOnly creates the file only when it is absent, which shows the folder takes writes
        // before the state turns to downloading. The empty probe is left for begin to truncate.
        if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const SystemError failure = SystemError::fromFile(probe);
            setState(State::failed(Message([failure] { return L("临时文件保存失败：%@", failure.advice()); }),
                                   failure.detail()));
            return;
        }
    }

    setState(State::downloading(0));
    setDownloadedMB(0);
    const QString source = sourceName(m_attempt.urls[m_urlIndex]);
    setSourceLabel(displayName(source));
    track(QStringLiteral("start"), source, std::nullopt, 0);

    m_transferRunning = true;
    // Recorded so shutDown can remove the file if the queued begin never runs.
    m_transferTmp = temporary;
    auto *worker = static_cast<TransferWorker *>(m_worker);
    const quint64 generation = m_generation;
    const int timeout = m_transferTimeoutMs;
    QMetaObject::invokeMethod(
        worker, [=] { worker->begin(generation, *url, temporary, timeout); }, Qt::QueuedConnection);
}

// Moves to the next mirror. When none is left, it fails with the last mirror's message and detail.
void ModelDownload::advance(const Message &message, const QString &detail)
{
    ++m_urlIndex;
    if (m_urlIndex >= m_attempt.urls.size()) {
        setState(State::failed(message, detail));
        return;
    }
    beginNext();
}

void ModelDownload::retell()
{
    // Rebuilds the failed state from its stored message function so the text is produced again in
    // the current language.
    if (m_state.kind == State::Kind::failed && m_state.retell)
        setState(State::failed(m_state.retell, m_state.detail));
}

void ModelDownload::onProgress(quint64 generation, qint64 written, qint64 expected)
{
    if (generation != m_generation || m_state.kind != State::Kind::downloading)
        return;
    // 650000000 of 2600000000 bytes gives 0.25 and 650 MB. An unknown length (-1) holds the
    // fraction at 0 while the megabytes still grow.
    double fraction = expected < 1 ? 0.0 : double(written) / double(expected);
    if (!std::isfinite(fraction) || fraction < 0)
        fraction = 0;
    fraction = std::min(fraction, 1.0);
    setState(State::downloading(fraction));
    setDownloadedMB(int(written / 1000000));
}

void ModelDownload::onFinished(quint64 generation, Outcome outcome, const Message &message,
                               const QString &detail, const QString &temporary)
{
    // The transfer has ended, so shutDown no longer has this file to remove.
    if (temporary == m_transferTmp)
        m_transferTmp.clear();
    // A report from a cancelled or superseded attempt only removes its file.
    if (generation != m_generation) {
        QFile::remove(temporary);
        return;
    }
    m_transferRunning = false;
    switch (outcome) {
    case Outcome::received:
        install(generation, temporary);
        return;
    case Outcome::httpError:
        // An error page is not the model: counted as a body that fails the digest.
        track(QStringLiteral("fail"), sourceAt(m_urlIndex), QStringLiteral("sha256"), 0);
        advance(message, detail);
        return;
    case Outcome::transportError:
        track(QStringLiteral("fail"), currentSourceName(), QStringLiteral("network"), 0);
        advance(message, detail);
        return;
    case Outcome::fileError:
        // Wrapping the message adds the prefix each time the text is rendered, in the current
        // language.
        advance([message] { return L("临时文件保存失败：%@", message()); }, detail);
        return;
    }
}

void ModelDownload::install(quint64 generation, const QString &temporary)
{
    // Lets cancel and the destructor remove the file while the digest runs.
    m_pendingTmp = temporary;
    setState(State::verifying());
    const QString sha = m_attempt.sha256;
    // Handed back only while this object lives: a digest that ends after it is dropped,
    // and the destructor removes the file.
    const auto current = [this, generation, temporary] {
        // A stale generation removes the file and tells the callbacks to stop.
        if (generation == m_generation)
            return true;
        QFile::remove(temporary);
        return false;
    };
    const auto rejected = [this, temporary](const Message &message, const QString &detail) {
        QFile::remove(temporary);
        m_pendingTmp.reset();
        track(QStringLiteral("fail"), sourceAt(m_urlIndex), QStringLiteral("sha256"), 0);
        advance(message, detail);
    };
    // The digest runs on the general pool, off this thread, and whenReady is given this object as
    // the context of its callbacks.
    whenReady(
        QtConcurrent::run(&WorkerPools::general(),
                          [verifier = m_verifier, temporary, sha] { return verifier(temporary, sha); }),
        this,
        [current, rejected, this, temporary](bool matches) {
            if (!current())
                return;
            if (!matches) {
                rejected([] { return SystemError::digestMismatch().advice(); }, QStringLiteral("sha256"));
                return;
            }
            finishInstall(temporary);
        },
        [current, rejected](const std::exception_ptr &error) {
            // A digest that could not be computed proves nothing: the file is not installed.
            if (current())
                rejected([error] { return workFailureText(error); }, {});
        });
}

void ModelDownload::finishInstall(const QString &temporary)
{
    const QString target = m_attempt.targetPath;
    const QString folder = QFileInfo(target).absolutePath();
    // The folder is made again in case it vanished while the digest ran.
    if (const int error = FileSystem::makePath(folder)) {
        setState(State::failed(Message([error] { return L("落地失败：%@", systemReason(error)); })));
        return;
    }
    // rename() replaces an older file at the target in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        setState(State::failed(Message([error] { return L("落地失败：%@", systemReason(error)); })));
        return;
    }
    // After the rename the temporary name no longer exists, so nothing is left to remove.
    m_pendingTmp.reset();

    // The next use of the in-process model loads the new file; the warm-up does it now,
    // behind the reset on the model's own worker.
    LocalLLM &model = m_localModel ? *m_localModel : LocalLLM::shared();
    (void)model.resetModel();
    (void)model.warmup();

    // A file of 1930000000 bytes is tracked as 1930 MB.
    const qint64 size = QFileInfo(target).size();
    track(QStringLiteral("done"), sourceAt(m_urlIndex), std::nullopt, size > 0 ? size / 1000000 : 0);
    setState(State::done());
}

// After this, m_worker is null and start does nothing.
void ModelDownload::shutDown()
{
    cancel();
    // The worker ends with its thread: it aborts what runs and removes those files.
    m_thread->quit();
    m_thread->wait();
    m_worker = nullptr;
    // A transfer still queued when the thread ended never made it to the worker.
    if (!m_transferTmp.isEmpty())
        QFile::remove(m_transferTmp);
    m_transferTmp.clear();
}

// Restores every injectable hook, the 60000 ms transfer time-out and the shown counters, and
// clears the attempts through resetAttempts.
void ModelDownload::reset()
{
    resetAttempts();
    m_file = defaultFile();
    m_freeSpace = freeBytesFor;
    m_telemetry = [](const Telemetry::Event &event) { Telemetry::track(event); };
    m_localModel = nullptr;
    m_transferTimeoutMs = 60000;
    m_verifier = &ModelDownload::verify;
    setDownloadedMB(0);
    setSourceLabel({});
}

void ModelDownload::cancel()
{
    // Incrementing first makes any outcome already queued from the worker stale, so onFinished
    // only removes its file. The abort itself runs later, on the download thread.
    ++m_generation;
    if (m_transferRunning) {
        m_transferRunning = false;
        auto *worker = static_cast<TransferWorker *>(m_worker);
        QMetaObject::invokeMethod(worker, [worker] { worker->abortAll(); }, Qt::QueuedConnection);
        track(QStringLiteral("fail"), currentSourceName(), QStringLiteral("cancel"), 0);
    }
    setState(State::idle());
    if (m_pendingTmp) {
        QFile::remove(*m_pendingTmp);
        m_pendingTmp.reset();
    }
}
