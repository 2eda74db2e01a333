/*
 * Asks before anything is deleted for good, along two paths that share one shape. A worker job on
 * WorkerPools::general either counts the Trash or screens paths with Trash::removableForever, and
 * whenReady hands its result or exception to callbacks in this object's context. Those callbacks
 * act at once, set the status line, or open a window-modal question through ask(). m_counting
 * covers the time a job is running and asking() covers an open question, so a new request is
 * dropped, not queued, while either holds. The confirmed action holds a QPointer to the state, so
 * it does nothing if the state is gone by the time the button is pressed.
 */
#include "TrashPrompts.h"

#include "BrowserState.h"
#include "FileActions.h"
#include "FileItem.h"
#include "Localization.h"
#include "Trash.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtConcurrent>

// m_countTrash starts as Trash::removableCount; setTrashCounter replaces it for later calls of
// confirmEmptyTrash.
TrashPrompts::TrashPrompts(BrowserState &state, QWidget *window, QObject *parent)
    : QObject(parent), m_state(state), m_window(window),
      m_countTrash([] { return Trash::removableCount(); })
{
    // Each deleteForeverRequested from the state's file actions is screened and confirmed in
    // confirmDeleteForever.
    connect(&m_state.files(), &FileActions::deleteForeverRequested, this,
            &TrashPrompts::confirmDeleteForever);
}

void TrashPrompts::confirmEmptyTrash()
{
    // Without a window there is nothing to parent the question to; a count in flight or an open
    // question makes this request drop silently.
    if (!m_window || m_counting || asking())
        return;
    // Set before the job starts and cleared in both callbacks, so only one count runs at a time.
    m_counting = true;
    whenReady(QtConcurrent::run(&WorkerPools::general(), m_countTrash), this, [this](int count) {
        m_counting = false;
        if (count == 0) {
            m_state.files().emptyTrash(); // nothing to lose: reports the empty Trash at once
            return;
        }
        // The question outlives this callback, so the confirmation checks this pointer before
        // emptying.
        QPointer<BrowserState> state(&m_state);
        ask(QStringLiteral("emptyTrashConfirm"), L("清空废纸篓？"),
            L("废纸篓中的 %lld 个项目将被永久删除，此操作无法撤销。", Count(count)), L("清空废纸篓"),
            QStringLiteral("emptyTrashButton"), [state] {
                if (state)
                    state->files().emptyTrash();
            });
    }, [this](const std::exception_ptr &error) {
        // Without a count nothing is emptied unasked: the status line says why.
        m_counting = false;
        m_state.setStatus(workFailureText(error));
    });
}

void TrashPrompts::confirmDeleteForever(const QStringList &paths)
{
    if (!m_window || paths.isEmpty() || m_counting || asking())
        return;
    // The question counts only what will really go: an item the deletion would refuse
    // (reached through a link, outside a trash) is named instead. Checking opens the
    // folders on the way, so it runs off the GUI thread.
    struct Screened
    {
        QStringList deletable;
        QString firstRefused;
        int refused = 0;
    };
    m_counting = true;
    // The paths are captured by value, since the worker may still run after the caller's list is
    // gone.
    whenReady(QtConcurrent::run(&WorkerPools::general(), [paths] {
        Screened screened;
        for (const QString &path : paths) {
            // Each item is judged by its identity path, but the path as given is what is kept for
            // deletion.
            const QString item = FileItem::identityPath(path);
            if (const int error = Trash::removableForever(item)) {
                // Post-increment keeps only the first refusal's sentence: three refusals give
                // refused == 3 and the first one's reason.
                if (screened.refused++ == 0)
                    screened.firstRefused = FileActions::deleteForeverRefusal(item, error);
            } else {
                screened.deletable << path;
            }
        }
        return screened;
    }), this, [this](const Screened &screened) {
        m_counting = false;
        // When nothing passes there is no question: a single refusal shows its own sentence,
        // several show their count and the first reason.
        if (screened.deletable.isEmpty()) {
            m_state.setStatus(screened.refused == 1 ? screened.firstRefused
                                                    : L("%lld 项不会删除：%@", Count(screened.refused),
                                                        screened.firstRefused));
            return;
        }
        QString text = L("%lld 个项目将被永久删除，此操作无法撤销。", Count(screened.deletable.size()));
        if (screened.refused > 0)
            text += u'\n' + L("%lld 项不会删除：%@", Count(screened.refused), screened.firstRefused);
        QPointer<BrowserState> state(&m_state);
        ask(QStringLiteral("deleteForeverConfirm"), L("永久删除？"), text, L("永久删除"),
            QStringLiteral("deleteForeverButton"), [state, paths = screened.deletable] {
                if (state)
                    state->files().deleteForever(paths);
            });
    }, [this](const std::exception_ptr &error) {
        m_counting = false;
        m_state.setStatus(workFailureText(error));
    });
}

bool TrashPrompts::asking() const
{
    // Questions are found by object name among the window's children, so an open question of
    // either kind blocks both kinds.
    return m_window && (m_window->findChild<QMessageBox *>(QStringLiteral("emptyTrashConfirm")) ||
                        m_window->findChild<QMessageBox *>(QStringLiteral("deleteForeverConfirm")));
}

void TrashPrompts::ask(const QString &name, const QString &title, const QString &text,
                       const QString &confirmLabel, const QString &confirmName,
                       std::function<void()> confirmed)
{
    // Checked again because m_window is a QPointer and the window can be destroyed while the
    // worker runs.
    if (!m_window || asking())
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, m_window);
    box->setObjectName(name);
    // The box deletes itself once any button closes it, which also ends asking() for it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton *go = box->addButton(confirmLabel, QMessageBox::DestructiveRole);
    go->setObjectName(confirmName);
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    cancel->setText(L("取消"));
    // Cancel is both the default and the escape button, so neither Enter nor Esc deletes anything.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this,
            [go, confirmed = std::move(confirmed)](QAbstractButton *clicked) {
                // Any other button only closes the box.
                if (clicked == go)
                    confirmed();
            });
    // open() returns at once; the answer arrives later through buttonClicked.
    box->open();
}
