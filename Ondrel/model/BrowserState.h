#pragma once

#include "ActivePaneSummary.h"
#include "AppLauncher.h"
#include "FileActions.h"
#include "FileEditing.h"
#include "FileIcons.h"
#include "FileItem.h"
#include "NamingRuns.h"
#include "OperationHost.h"
#include "PaneLayout.h"
#include "Places.h"
#include "ScanProgress.h"
#include "ScenarioCache.h"
#include "ThumbnailCache.h"
#include "UndoHistory.h"
#include "UndoLog.h"
#include "ViewMode.h"
#include "WindowSheets.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class PaneState;

// The model of one browser window: its panes and which of them is active, the layout and
// view mode, the window-wide flags the views bind to and the status line. The window's
// other parts are objects it owns, each with one job: the summary of the active pane, the
// sheets shown, the places of the sidebar, the scan flags, the undo history, the file
// jobs, the naming runs, the application launcher and the caches the operations share.
// The parts that act on files reach the window only as their OperationHost.
//
// Lives on the GUI thread. Every observed field has a getter, a setter where views or
// operations write it, and a change signal emitted after a real change only; `panes`
// signals every assignment, `activePaneChanged` when the active pane is another one.
//
// Paths are in FileItem::identityPath form. The panes are children of this object; a pane
// dropped from `panes` is deleted later, so views keep QPointers to panes.
//
// Operations never throw and never wait on the GUI thread: their outcome is in `status`.
// So is a failed background write of the browser state (Store) or the undo log, once per
// failing file until it is written again.
class BrowserState : public QObject, public OperationHost
{
    Q_OBJECT

public:
    explicit BrowserState(QObject *parent = nullptr);
    ~BrowserState() override;

    // --- Observed fields ---------------------------------------------------------------
    const QList<PaneState *> &panes() const override { return m_panes; }
    int activeIndex() const { return m_activeIndex; }
    // The raw field; setActivePane() is the checked way that also saves the session.
    void setActiveIndex(int index);
    PaneLayout layout() const { return m_layout; }
    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);
    double iconSize() const { return m_iconSize; }
    void setIconSize(double size);
    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool show);
    // The tag chosen in the sidebar; empty when none (a tag name is never empty).
    const QString &tagFilter() const { return m_tagFilter; }
    void setTagFilter(const QString &tag);
    // The status line: what the last operation in the folder shown came to. The next
    // operation's outcome replaces it (one with nothing to say empties it), and so does
    // leaving the folder.
    const QString &status() const override { return m_status; }
    void setStatus(const QString &text) override;
    void tellStatus(const std::function<QString()> &tell) override;
    // The file the status line says nothing opened, offered to Open With; empty otherwise.
    // Goes with that status: the next one clears it.
    const QString &unopened() const { return m_unopened; }

    // --- The window's parts ----------------------------------------------------------------
    ActivePaneSummary &summary() const { return *m_summary; }
    WindowSheets &sheets() const { return *m_sheets; }
    Places &places() const { return *m_places; }
    ScanProgress &scan() const { return *m_scan; }
    UndoHistory &undoHistory() const override { return *m_undo; }
    // Clipboard, rename and new folder.
    FileEditing &editing() const { return *m_editing; }
    // Duplicate, trash, archives, tags and drops.
    FileActions &files() const { return *m_files; }
    // Organising, proposals, batch rules, applying, filing and the sample demo.
    NamingRuns &naming() const { return *m_naming; }
    AppLauncher &apps() const { return *m_apps; }

    // --- Plain storage that views never watch ----------------------------------------------
    ThumbnailCache &thumbs() { return m_thumbs; }
    // File icons by name and MIME type; they never touch the disk.
    FileIcons &icons() { return m_icons; }
    // The scenarios of the files; forgotten when a pane navigates or a file changes.
    ScenarioCache &scenarios() const { return *m_scenarios; }

    // --- Panes, layout and navigation ----------------------------------------------------
    // The active pane; with no panes, one pane on the home folder is made first (neither
    // listed nor watched). An index past the end gives the last pane.
    PaneState *activePane() override;
    // The same without making a pane: none while there are no panes.
    PaneState *activePaneIfAny() const;
    // Writes the panes' folders, the layout and the active index as the saved session.
    void saveSession();
    void bootstrap();
    void setLayout(PaneLayout layout);
    void setActivePane(int index);
    int indexOf(const PaneState *pane) const;
    // Re-lists every pane.
    void softRefresh();
    // Re-lists the panes showing one of `folders` (identity paths): what an operation that
    // touched only those folders refreshes, keeping other panes' suggestions and scroll.
    void refreshFolders(const QSet<QString> &folders) override;
    // Selects those of `paths` that the active pane's folder holds (the list then scrolls
    // them into view); the selection stays as it is when there are none.
    void selectShown(const QStringList &paths) override;
    // Shows the folder `path` names ("~" expanded, relative to the folder shown) in the
    // active pane; false, with the reason in the status line, when it names no folder.
    bool goToPath(const QString &path);
    // A folder is entered in the active pane; a file opens in its type's default
    // application, and when nothing opens it the status line says so and offers Open With.
    void open(const FileItem &item);
    void openSelection();
    QStringList targets(const QString &path);
    // Shows the items in the desktop's file manager when another one offers to, and as
    // showInPane() does when none does or it fails; the status line says which, or why
    // nothing could be shown.
    void reveal(const QStringList &paths);
    // Enters the folder of the first item in the active pane and selects the given items
    // of that folder once it is listed (items elsewhere are left out), then hands `shown`
    // the items selected, when there are any.
    void showInPane(const QStringList &paths, const std::function<void(const QStringList &)> &shown = {});

signals:
    void panesChanged();
    void activeIndexChanged();
    void layoutChanged();
    void viewModeChanged();
    void iconSizeChanged();
    void showHiddenChanged();
    void tagFilterChanged();
    void statusChanged();
    void activePaneChanged();

private:
    PaneState *makePane(const QString &folder);
    void setPanes(const QList<PaneState *> &panes);
    void watchForScenarios(PaneState *pane);
    // Grows or shrinks the panes to `count` as a layout change does; returns the new panes
    // (not yet listed). Dropped panes stop watching and are deleted later.
    QList<PaneState *> fitPanes(int count);
    // Follows the active pane after the panes or the active index changed.
    void updateActivePane();
    void enter(const QString &folder);
    void openFile(const QString &path);
    void tellNotOpened(const QString &path, const LaunchError &error);
    void offerOpenWith(const QString &path);

    QList<PaneState *> m_panes;
    int m_activeIndex = 0;
    PaneLayout m_layout = PaneLayout::Single;
    ViewMode m_viewMode = ViewMode::List;
    double m_iconSize = 84;
    bool m_showHidden = false;
    QString m_tagFilter;
    QString m_status;
    std::function<QString()> m_statusTeller; // how the status is said again in another language
    QString m_unopened;

    ThumbnailCache m_thumbs;
    FileIcons m_icons;
    ScenarioCache *m_scenarios;
    ActivePaneSummary *m_summary;
    WindowSheets *m_sheets;
    Places *m_places;
    ScanProgress *m_scan;
    UndoHistory *m_undo;
    FileEditing *m_editing;
    FileActions *m_files;
    NamingRuns *m_naming;
    AppLauncher *m_apps;

    PaneState *m_activePane = nullptr;
    QMetaObject::Connection m_leaveFolderConnection;
};
