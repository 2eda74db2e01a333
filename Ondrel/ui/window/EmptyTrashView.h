#pragma once

#include "PaneNotice.h"

// What a pane shows for an empty folder inside a trash: that there is nothing in it. A
// trash takes nothing dropped on it this way, so unlike an empty folder elsewhere it
// offers no drop zone and no sample files.
class EmptyTrashView : public PaneNotice
{
    Q_OBJECT

public:
    explicit EmptyTrashView(QWidget *parent = nullptr);

    // `isTrash`: the pane shows a trash itself, not a folder that was put in one.
    void setShowsTrash(bool isTrash);

private:
    void apply();

    bool m_isTrash = true;
};
