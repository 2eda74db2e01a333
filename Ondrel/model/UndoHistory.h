#pragma once

#include "UndoEngine.h"
#include "UndoLog.h"
#include "UndoRecorder.h"
#include "UndoStep.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class OperationHost;
class FileJob;

// A window's undo stack: the steps its operations pushed (the newest 60), each recorded as
// UndoRecorder says, and the undo of the newest one as a file job. `stepsChanged` signals
// every assignment; `undoNameChanged` when the newest step's name differs.
class UndoHistory : public QObject
{
    Q_OBJECT

public:
    using Pair = UndoLog::Pair; // (from, to)

    static constexpr int maxSteps = 60;

    UndoHistory(OperationHost &host, QObject *parent = nullptr);

    const QList<UndoStep> &steps() const { return m_steps; }
    // The name of the step an undo would reverse; empty with no step.
    QString undoName() const;

    // Keeps the step and records it as `how` says (see UndoRecorder), with the intent its
    // work wrote its changes into.
    void push(const QString &name, OpKind kind, const QList<Pair> &pairs, Reversal reversal,
              Recording how = Recording::Full, const std::shared_ptr<ChangeIntent> &intent = {});
    // The same with a step made by the caller: its created folders, or the journal id of a
    // record the caller wrote itself (with `how` None).
    void push(UndoStep step, Recording how = Recording::Full,
              const std::shared_ptr<ChangeIntent> &intent = {});
    // Undoes the newest step as a file job (see UndoEngine): the status says what was undone
    // or which items stayed and why. A step that could not be undone in full stays on the
    // stack, newest, with the pairs still to reverse, so the user can try again; items no
    // longer where the step left them are dropped, as no retry can reverse them. Nothing
    // happens with an empty stack or while an undo runs.
    void undo();
    bool undoing() const { return m_undoing; }

    // Drops every pair whose item is one of `gone` or lies inside one, and the steps left
    // with no pair; returns how many steps lost a pair.
    int forget(const QSet<QString> &gone);
    // Notes the trashed items among `items` as partly deleted (see UndoStep::partlyDeleted).
    void notePartlyDeleted(const QSet<QString> &items);

    // The window's status line, where an undo that fails says why.
    void setStatus(const QString &text);

    // What an undo runs to reverse a step: UndoEngine::reverse unless a test puts in another.
    using Reverser = std::function<UndoOutcome(const UndoStep &step, const FileJob &job)>;
    void setReverser(Reverser reverser);

signals:
    void stepsChanged();
    void undoNameChanged();

private:
    void setSteps(const QList<UndoStep> &steps);

    OperationHost &m_host;
    QList<UndoStep> m_steps;
    QString m_undoName;
    bool m_undoing = false;
    Reverser m_reverser;
};
