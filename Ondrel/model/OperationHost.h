#pragma once

#include "UndoLog.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class PaneState;
class UndoHistory;

// What the parts that act on a window's files (editing, file actions, naming runs, the
// undo history) need from the window: the pane the user acts on, the status line an
// outcome is told in, the folders to list again after a change, and the undo history
// that records it. BrowserState is the window's; a test hands a part a small fake.
class OperationHost
{
public:
    using Pair = UndoLog::Pair; // (from, to)

    // The pane the user acts on now; never null.
    virtual PaneState *activePane() = 0;
    virtual const QList<PaneState *> &panes() const = 0;
    virtual const QString &status() const = 0;
    virtual void setStatus(const QString &text) = 0;
    // A status said again in the new language when the interface language changes: `tell`
    // makes its text, now and after each change.
    virtual void tellStatus(const std::function<QString()> &tell) { setStatus(tell()); }
    // Re-lists the panes showing one of `folders` (identity paths).
    virtual void refreshFolders(const QSet<QString> &folders) = 0;
    // Selects those of `paths` that the active pane's folder holds.
    virtual void selectShown(const QStringList &paths) = 0;
    virtual UndoHistory &undoHistory() const = 0;

    // Re-lists the folders of the pairs and selects what they made (their second paths) in
    // the active pane: how a copy or a paste shows its result.
    void showMade(const QList<Pair> &pairs);
    // The folders both sides of the pairs lie in.
    static QSet<QString> foldersOf(const QList<Pair> &pairs);

protected:
    ~OperationHost() = default;
};
