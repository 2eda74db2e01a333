#pragma once

#include "PaneNotice.h"

#include <QPointer>

class PaneState;

// What a pane shows instead of its list when its folder could not be read: that the folder
// cannot be read, or is gone, and the system's reason. It offers nothing to drop on: the
// folder would refuse it.
class FolderErrorView : public PaneNotice
{
    Q_OBJECT

public:
    explicit FolderErrorView(PaneState *pane, QWidget *parent = nullptr);

    // The sentence shown for a listing that failed with `error` (an errno).
    static QString title(int error);

private:
    void apply();

    QPointer<PaneState> m_pane;
};
