#pragma once

#include "FileItem.h"
#include "ScenarioMatch.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class OperationHost;

// The scenarios of one window's files: each detected once (one shared detection per path
// in flight) from the file's shared reading (FileReadings), and kept until the file's
// size or modification time differs from what it was when read, or the window navigates
// (BrowserState calls clear() and forgetChanged()).
//
// Detections finish on the GUI thread; they are cancelled when the window's state goes.
// A file that cannot be read finishes as unknown, is not kept, and the window's status
// line says why.
class ScenarioCache : public QObject
{
    Q_OBJECT

public:
    ScenarioCache(OperationHost &host, QObject *parent = nullptr);

    QFuture<ScenarioMatch> scenario(const QString &path);
    // Detects the scenarios of the eligible, not yet known files among `items` when
    // "preReadEnabled" is set: one file at a time at low priority, abandoned when a newer
    // pre-read starts.
    void preRead(const QList<FileItem> &items);

    // Forgets every scenario (detections in flight still finish and are kept).
    void clear();
    // Forgets the file's scenario and any detection of it in flight.
    void forget(const QString &path);
    // Forgets the scenarios of those `items` whose size or modification time changed.
    void forgetChanged(const QList<FileItem> &items);

    // Known answers, for callers that already have one (tests and screenshots): a match
    // kept as if detected from the file as it is, or a detection to wait for.
    void insert(const QString &path, const ScenarioMatch &match);
    void hold(const QString &path, const QFuture<ScenarioMatch> &detection);

    const QHash<QString, ScenarioMatch> &cached() const { return m_cached; }
    const QHash<QString, QFuture<ScenarioMatch>> &inFlight() const { return m_inFlight; }
    // How many pre-reads have started.
    int preReadCount() const { return m_preReadGen; }
    // The first folder of the active pane whose name contains a keyword (case ignored);
    // none for no keywords.
    std::optional<QString> existingBucket(const QStringList &keywords) const;

private:
    // Size and modification time (ms since the epoch) of a file when it was read; unknown
    // for an answer given with insert().
    struct Stamp
    {
        qint64 size = -1;
        qint64 modified = -1;
        bool known() const { return size >= 0; }
        bool matches(const FileItem &item) const
        {
            return !known() || (item.size == size && item.modified.toMSecsSinceEpoch() == modified);
        }
    };

    QFuture<ScenarioMatch> detect(const QString &path, bool lowPriority);
    void preReadStep(const QStringList &paths, int index, int generation);
    OperationHost &m_host;
    QHash<QString, ScenarioMatch> m_cached;
    QHash<QString, Stamp> m_stamps;
    QHash<QString, QFuture<ScenarioMatch>> m_inFlight;
    int m_preReadGen = 0;
};
