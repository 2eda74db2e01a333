#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LocalLLM;
class QThread;
namespace Telemetry {
class Event;
}

// The one download of the local model file: tries the mirrors in order, streams the file
// into a temporary file beside its target (same file system), checks its SHA-256 off the
// GUI thread, renames it into place, then makes the in-process model load it.
//
// Lives on the GUI thread; the transfer runs on a thread of its own and the digest on a
// worker, so the GUI thread never waits for the network or the disk. Each attempt carries
// a generation number that cancel() ends: whatever an ended attempt still reports only
// removes its own temporary file and changes no state.
class ModelDownload : public QObject
{
    Q_OBJECT

public:
    // A failure's message, told in the interface language shown when it is called.
    using Message = std::function<QString()>;

    struct State
    {
        enum class Kind { downloading, failed, idle, verifying, done };

        Kind kind = Kind::idle;
        double fraction = 0; // downloading: 0 … 1, 0 until the size is known
        QString message;     // failed: the localised message for the user, with what to do
        QString detail = {}; // failed: the system's own text, for a tooltip, or empty
        Message retell = {}; // failed: tells the message again after a language change

        static State downloading(double fraction) { return {Kind::downloading, fraction, {}, {}}; }
        static State failed(const QString &message, const QString &detail = {})
        {
            return {Kind::failed, 0, message, detail};
        }
        static State failed(const Message &message, const QString &detail = {})
        {
            return {Kind::failed, 0, message(), detail, message};
        }
        static State idle() { return {}; }
        static State verifying() { return {Kind::verifying, 0, {}, {}}; }
        static State done() { return {Kind::done, 0, {}, {}}; }

        // Equal when the case and that case's payload are equal.
        bool operator==(const State &other) const;
    };

    struct ModelFile
    {
        QStringList urls;  // tried in this order
        QString sha256;    // 64 lower-case hexadecimal digits
        QString targetPath;
        qint64 needBytes = 0; // free bytes needed before a download starts
        QString label;        // the size text of the disk-space message

        bool operator==(const ModelFile &) const = default;

        // The 3B model from its two mirrors into LocalLLM::downloaded3B().
        static ModelFile default3B();
    };

    static constexpr int hashChunk = 1 << 20;

    // The process-wide instance, made on first use on the GUI thread and released with
    // the application object.
    static ModelDownload &shared();
    // The process-wide instance when one was made, else null (quitting makes none).
    static ModelDownload *sharedIfMade();

    explicit ModelDownload(QObject *parent = nullptr);
    ~ModelDownload() override;

    State state() const { return m_state; }
    int downloadedMB() const { return m_downloadedMB; }
    QString sourceLabel() const { return m_sourceLabel; }
    // How many attempts start() began in this process: a retry's failure tells its number.
    int attempts() const { return m_attempts; }
    // Cancels and counts attempts from zero again, as in a fresh process: for the
    // screenshot tool, whose pictures each start from the same state.
    void resetAttempts()
    {
        cancel();
        m_attempts = 0;
    }
    ModelFile modelFile() const { return m_file; }

    // The model file every caller downloads: ModelFile::default3B() unless replaced. Tests
    // and the screenshot tool point it at a loopback server, so none of them reaches the
    // mirrors; nothing else should replace it. GUI thread.
    static ModelFile defaultFile();
    static void setDefaultFile(const std::optional<ModelFile> &file);

    // Begins a download unless a model file is at the target (then: done) or one is
    // running. A file there that is no model (LocalLLM::modelFileProblem) is replaced.
    void start(const ModelFile &file);
    // The same for defaultFile(): how every part of the interface starts the download.
    void start() { start(defaultFile()); }
    // Stops the transfer, forgets a received file and returns to idle.
    void cancel();
    // cancel(), and forgets this process's attempts and replaced services.
    void reset();
    // For quitting: cancels, then ends the transfer thread, so that no temporary file is
    // left behind when the process ends right after. No download starts afterwards.
    void shutDown();

    // "modelscope", "huggingface", "github" by the URL's host, else "unknown".
    static QString sourceName(const QString &url);
    // The display name of a source name.
    static QString displayName(const QString &sourceName);
    // Whether the file's SHA-256 in lower-case hexadecimal equals `sha` exactly.
    static bool verify(const QString &path, const QString &sha);

    // Replaceable services (tests): free bytes of the volume that will hold `path`
    // (nothing when it cannot be read); where usage events go; the in-process model that
    // is reset and warmed after an install; the transfer's idle time-out.
    void setFreeSpaceProvider(std::function<std::optional<qint64>(const QString &path)> provider);
    void setTelemetrySink(std::function<void(const Telemetry::Event &)> sink);
    void setLocalModel(LocalLLM *model);
    void setTransferTimeout(int ms);
    // How a received file is checked against its digest (off the GUI thread); verify() by
    // default.
    void setVerifier(std::function<bool(const QString &path, const QString &sha)> verifier);

signals:
    // The state changed, or something else the model's status rests on did (the local
    // model failed to load).
    void stateChanged();
    void downloadedMBChanged();
    void sourceLabelChanged();

private:
    enum class Outcome { received, httpError, transportError, fileError };

    void beginNext();
    void advance(const Message &message, const QString &detail = {});
    void install(quint64 generation, const QString &temporary);
    void finishInstall(const QString &temporary);
    void onProgress(quint64 generation, qint64 written, qint64 expected);
    void onFinished(quint64 generation, Outcome outcome, const Message &message,
                    const QString &detail, const QString &temporary);
    // A failure told again in the language now shown.
    void retell();
    QString currentSourceName() const;
    QString sourceAt(qsizetype index) const;
    void track(const QString &phase, const QString &source, const std::optional<QString> &reason,
               qint64 mb);
    void setState(const State &state);
    void setDownloadedMB(int mb);
    void setSourceLabel(const QString &label);

    State m_state;
    int m_downloadedMB = 0;
    QString m_sourceLabel;
    ModelFile m_file;    // of the latest start()
    ModelFile m_attempt; // of the running attempt
    qsizetype m_urlIndex = 0;
    std::optional<QString> m_pendingTmp;
    QString m_transferTmp; // of the transfer handed to the worker, until it reports
    quint64 m_generation = 0;
    int m_attempts = 0;
    bool m_transferRunning = false;
    int m_transferTimeoutMs = 60000;

    std::function<std::optional<qint64>(const QString &)> m_freeSpace;
    std::function<bool(const QString &, const QString &)> m_verifier = &ModelDownload::verify;
    std::function<void(const Telemetry::Event &)> m_telemetry;
    LocalLLM *m_localModel = nullptr;

    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr; // lives on m_thread; null once shut down
};
