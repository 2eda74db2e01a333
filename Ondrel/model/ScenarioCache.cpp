#include "ScenarioCache.h"

#include "OperationHost.h"
#include "CoreError.h"
#include "Defaults.h"
#include "FileReadings.h"
#include "Localization.h"
#include "Namer.h"
#include "NamingWork.h"
#include "PaneState.h"
#include "Telemetry.h"
#include "WhenReady.h"

#include <QFileInfo>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>

namespace {

const QString preReadKey = QStringLiteral("preReadEnabled");

// The outcome of one detection: the scenario and the file's size and modification time
// before it was read, or why the file could not be read.
struct Detection
{
    std::optional<ScenarioMatch> match;
    QString error; // empty with a match, or when the failure gave no reason
    qint64 size = -1;
    qint64 modified = -1;
};

// Extraction and detection of one file (through the shared readings, so naming the file
// afterwards reads it no second time), on the calling worker thread; `low` lowers the
// thread's priority for the time of the work (the pre-read). Whatever fails comes back as
// the outcome's error, never as an exception that would leave the detection unanswered.
Detection detectScenario(const QString &path, const QString &model, bool low)
{
    QThread *thread = QThread::currentThread();
    const QThread::Priority before = thread->priority();
    if (low)
        thread->setPriority(QThread::LowPriority);
    Detection outcome;
    // Taken before reading: a change while reading then shows as a change at the next listing.
    const QFileInfo info(path);
    if (info.exists()) {
        outcome.size = info.size();
        outcome.modified = info.lastModified().toMSecsSinceEpoch();
    }
    try {
        outcome.match = FileReadings::shared().read(path, model).match;
    } catch (const MarovelError &error) {
        outcome.error = error.description();
    } catch (const std::exception &error) {
        outcome.error = QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    if (low)
        thread->setPriority(before == QThread::InheritPriority ? QThread::NormalPriority : before);
    return outcome;
}

} // namespace

ScenarioCache::ScenarioCache(OperationHost &host, QObject *parent) : QObject(parent), m_host(host) {}

QFuture<ScenarioMatch> ScenarioCache::scenario(const QString &path)
{
    return detect(path, false);
}

QFuture<ScenarioMatch> ScenarioCache::detect(const QString &path, bool lowPriority)
{
    if (const auto cached = m_cached.constFind(path); cached != m_cached.constEnd())
        return QtFuture::makeReadyFuture(*cached);
    if (const auto running = m_inFlight.constFind(path); running != m_inFlight.constEnd())
        return *running;

    auto promise = std::make_shared<QPromise<ScenarioMatch>>();
    promise->start();
    QFuture<ScenarioMatch> shared = promise->future();
    m_inFlight.insert(path, shared);

    const QString model = Namer::preferredModel();
    QFuture<Detection> detection = QtConcurrent::run(&namingPool(), [path, model, lowPriority] {
        return detectScenario(path, model, lowPriority);
    });
    const auto settle = [this, path, promise](const Detection &outcome) {
        m_inFlight.remove(path);
        if (!outcome.match) {
            // Not kept: selecting the file again tries again. Those waiting get "nothing
            // recognised", and the status line says why.
            const QString reason = outcome.error.isEmpty() ? L("意外错误") : outcome.error;
            qWarning("scenario detection failed for %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
            m_host.setStatus(L("无法读取文件“%@”：%@", QFileInfo(path).fileName(), reason));
            promise->addResult(ScenarioMatch{});
            promise->finish();
            return;
        }
        ScenarioMatch match = *outcome.match;
        if (match.kind != ScenarioKind::unknown) {
            Telemetry::track(Telemetry::Event::scenarioDetected(
                ScenarioKinds::rawValue(match.kind), ScenarioMatch::rawValue(match.conf), 1));
        }
        if (const auto bucket = existingBucket(match.bucketKeywords))
            match.folderHint = *bucket;
        m_cached.insert(path, match);
        m_stamps.insert(path, Stamp{outcome.size, outcome.modified});
        promise->addResult(match);
        promise->finish();
    };
    whenReady(detection, this, settle, [settle](const std::exception_ptr &error) {
        settle(Detection{std::nullopt, workFailureText(error)});
    });
    return shared;
}

void ScenarioCache::preRead(const QList<FileItem> &items)
{
    if (!Defaults::shared().boolValue(preReadKey, false))
        return;
    const int generation = ++m_preReadGen;
    QStringList paths;
    for (const QString &path : namingCandidates(items)) {
        if (!m_cached.contains(path))
            paths << path;
    }
    if (!paths.isEmpty())
        preReadStep(paths, 0, generation);
}

// One file at a time: the next starts when the previous one's scenario is in, and the walk
// ends for good once a newer pre-read has started.
void ScenarioCache::preReadStep(const QStringList &paths, int index, int generation)
{
    if (index >= paths.size() || m_preReadGen != generation)
        return;
    whenReady(detect(paths.at(index), true), this,
              [this, paths, index, generation](const ScenarioMatch &) {
                  preReadStep(paths, index + 1, generation);
              },
              // detect() has put the failure on the status line; the walk goes on.
              [this, paths, index, generation](const std::exception_ptr &) {
                  preReadStep(paths, index + 1, generation);
              });
}

void ScenarioCache::clear()
{
    m_cached.clear();
    m_stamps.clear();
}

void ScenarioCache::forget(const QString &path)
{
    m_cached.remove(path);
    m_stamps.remove(path);
    m_inFlight.remove(path);
}

void ScenarioCache::forgetChanged(const QList<FileItem> &items)
{
    if (m_cached.isEmpty())
        return;
    for (const FileItem &item : items) {
        const auto stamp = m_stamps.constFind(item.path);
        if (stamp != m_stamps.constEnd() && !stamp->matches(item)) {
            m_cached.remove(item.path);
            m_stamps.erase(stamp);
        }
    }
}

void ScenarioCache::insert(const QString &path, const ScenarioMatch &match)
{
    m_cached.insert(path, match);
    m_stamps.insert(path, Stamp{});
}

void ScenarioCache::hold(const QString &path, const QFuture<ScenarioMatch> &detection)
{
    m_inFlight.insert(path, detection);
}

std::optional<QString> ScenarioCache::existingBucket(const QStringList &keywords) const
{
    // A window with no panes yet has no folder to look in (and gets none made here).
    if (m_host.panes().isEmpty() || keywords.isEmpty())
        return std::nullopt;
    for (const FileItem &item : m_host.activePane()->items()) {
        if (!item.isDir)
            continue;
        for (const QString &keyword : keywords) {
            if (!keyword.isEmpty() && item.name.contains(keyword, Qt::CaseInsensitive))
                return item.name;
        }
    }
    return std::nullopt;
}
