#pragma once

#include "OperationHost.h"
#include "PaneState.h"
#include "UndoHistory.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace BrowserTest {

// A window as the parts that act on its files see it, and nothing more: the panes the
// test made, with `active` the one acted on, every status said, the folders asked to be
// re-listed (the panes showing them are), the paths asked to be selected, and a real
// undo history.
class FakeOperationHost : public OperationHost
{
public:
    explicit FakeOperationHost(QList<PaneState *> panes) : active(panes.first()), m_panes(std::move(panes)) {}

    PaneState *activePane() override { return active; }
    const QList<PaneState *> &panes() const override { return m_panes; }
    const QString &status() const override { return statuses.isEmpty() ? m_noStatus : statuses.last(); }
    void setStatus(const QString &text) override { statuses << text; }
    void refreshFolders(const QSet<QString> &folders) override
    {
        refreshed += folders;
        for (PaneState *pane : std::as_const(m_panes)) {
            if (folders.contains(pane->current()))
                pane->rebuild(true);
        }
    }
    void selectShown(const QStringList &paths) override { selected = paths; }
    UndoHistory &undoHistory() const override { return m_undo; }

    PaneState *active;
    QStringList statuses;
    QSet<QString> refreshed;
    QStringList selected;

private:
    QList<PaneState *> m_panes;
    QString m_noStatus;
    mutable UndoHistory m_undo{*this};
};

} // namespace BrowserTest
