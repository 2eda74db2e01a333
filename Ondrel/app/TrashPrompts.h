#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class BrowserState;
class QWidget;

// The confirmations before anything is deleted for good, both alike: emptying the Trash,
// and deleting items that are inside a trash folder already (the state asks for that with
// deleteForeverRequested). Each is a window-modal question naming how many items will be
// lost, with Cancel as the default; only its destructive button goes on. The Trash is
// counted off the GUI thread (it walks every mounted volume's trash) and the question
// shows when the count arrives.
class TrashPrompts : public QObject
{
    Q_OBJECT

public:
    TrashPrompts(BrowserState &state, QWidget *window, QObject *parent = nullptr);

    void confirmEmptyTrash();
    void confirmDeleteForever(const QStringList &paths);

    // What counts the Trash, on a worker: Trash::removableCount (what emptying would
    // delete; an item holding a mounted file system stays) unless a test puts a counter
    // that shows on which thread and when the count is made.
    void setTrashCounter(std::function<int()> counter) { m_countTrash = std::move(counter); }

private:
    // Asks unless a question is open already; runs `confirmed` on the destructive button.
    void ask(const QString &name, const QString &title, const QString &text,
             const QString &confirmLabel, const QString &confirmName,
             std::function<void()> confirmed);
    bool asking() const;

    BrowserState &m_state;
    QPointer<QWidget> m_window;
    std::function<int()> m_countTrash;
    bool m_counting = false;
};
