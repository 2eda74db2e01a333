#pragma once

#include "DemoItem.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class OperationHost;
class PaneState;
class ScanProgress;
class ScenarioCache;

// The naming work of one window on its active pane: organising files into proposals,
// ticking and editing them, batch rules, applying them as one undoable step, filing a
// file into a folder, and the sample demo. The host gives the panes, takes the status
// and the undo steps and re-lists what changed; `scan` shows how a run goes and
// `scenarios` gives the demo its proposals.
class NamingRuns : public QObject
{
    Q_OBJECT

public:
    NamingRuns(OperationHost &host, ScanProgress &scan, ScenarioCache &scenarios, QObject *parent = nullptr);
    ~NamingRuns() override;

    // The window's status line, where a file job of these runs that fails says why.
    void setStatus(const QString &text);

    // Asks the naming decision about the active pane's eligible files (organizeURLs with
    // no download), three at a time, and writes the proposals into the items of the pane
    // that was active at the start, unless it has left that folder meanwhile.
    void organize();
    void organizeURLs(const QStringList &paths, bool allowDownload);
    // Stops the running organise: nothing new starts, finished proposals are written.
    void cancelOrganize();

    void setAccept(const QString &path, bool on);
    void setSuggestion(const QString &path, const QString &name);
    void clearSuggestions();
    void applyBatchRule(const QString &find, const QString &replace, const QString &prefix, bool addSeq);
    // Renames every ticked suggestion of the active pane, one file after another off the
    // GUI thread, as one undoable step.
    void applyRenames();
    // Stops the running apply before its next file.
    void cancelApply();

    // Moves the file into `folder` (relative to the active pane's folder, made safe and
    // created when missing) under `finalName` (empty: its own name), never overwriting.
    void fileScenario(const QString &path, const QString &folder, const QString &finalName);

    // Rule-based proposals for up to twelve sample files, one after another.
    QFuture<QList<DemoItem>> demoProposals(const QStringList &paths);
    void applyDemo(const QList<DemoItem> &items);
    // Opens a new, empty sample folder in the active pane and marks it as the folder whose
    // empty state fills it with sample files and runs the demo (see sampleDemoDir).
    void startSampleDemo();
    // The folder of the sample demo once one was made; empty before, and again once the
    // pane showing it has taken it.
    const QString &sampleDemoDir() const { return m_sampleDemoDir; }
    void setSampleDemoDir(const QString &path);
    // A pane of the window: once it arrives in the sample folder, it takes the demo.
    void watchPane(PaneState *pane);

signals:
    void sampleDemoDirChanged();

private:
    struct OrganizeRun;
    struct ApplyRun;

    // The pane a run organises while it still shows the run's folder, else null.
    static PaneState *paneOf(const OrganizeRun &run);
    void nextOrganizeBatch(const std::shared_ptr<OrganizeRun> &run);
    void finishOrganize(const std::shared_ptr<OrganizeRun> &run);
    void startApply(const QList<std::pair<QString, QString>> &renames, int invalid, const QString &stepName,
                    const QString &doneText);
    void nextApply(const std::shared_ptr<ApplyRun> &run);
    void finishApply(const std::shared_ptr<ApplyRun> &run);
    // The pane in the sample folder, if any, takes it: the folder is forgotten and that
    // pane's demo fills it and runs. Otherwise the folder stays marked.
    void runSampleDemoStep();

    OperationHost &m_host;
    ScanProgress &m_scan;
    ScenarioCache &m_scenarios;
    std::shared_ptr<OrganizeRun> m_organizeRun;
    std::shared_ptr<ApplyRun> m_applyRun;
    QString m_sampleDemoDir;
};
