/*
 * Keeps a GUI-thread copy of the workspace registry and the newest journal records, and reloads
 * them on a worker pool. refresh and startRead allow one read at a time: m_running marks a read
 * under way, and m_again queues exactly one follow-up however many reloads were asked for
 * meanwhile. read runs off the GUI thread and fills a Result, and apply copies that Result into
 * the members and emits signals. authorize and withdraw change the registry in the background,
 * count themselves in m_changing for isBusy, and on success call refresh rather than editing the
 * lists themselves.
 */
#include "CollaborationStore.h"

#include "CoreError.h"
#include "GuiThread.h"
#include "Localization.h"
#include "MarovelCore.h"
#include "Resettable.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QFuture>
#include <QtConcurrent>

namespace {

// Core-library errors give their own description; any other exception falls back to what(), read
// as local 8-bit text.
QString describe(const std::exception &error)
{
    if (const auto *marovel = dynamic_cast<const MarovelError *>(&error))
        return marovel->description();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

CollaborationStore &CollaborationStore::shared()
{
    // The lambda runs once, on first use. The store is never deleted, and a Resettable reset calls
    // startOver on it.
    static CollaborationStore *instance = [] {
        auto *store = movedToGuiThread(new CollaborationStore);
        Resettable::add(QStringLiteral("CollaborationStore"), [store] { store->startOver(); });
        return store;
    }();
    return *instance;
}

void CollaborationStore::startOver()
{
    // If a read is still running, the refresh at the end only sets m_again, so that read's result
    // lands first and a fresh read follows it.
    m_picker = nullptr;
    setWorkspaces({});
    m_transactions.clear();
    m_skippedWorkspaces.clear();
    m_unreadableRecords = 0;
    setLastError({});
    // These three are emitted even when the values were already empty, unlike the setters, which
    // emit only on change.
    emit transactionsChanged();
    emit skippedWorkspacesChanged();
    emit unreadableRecordsChanged();
    refresh();
}

CollaborationStore::CollaborationStore(QObject *parent) : QObject(parent)
{
    refresh();
}

void CollaborationStore::setLastError(const QString &error)
{
    if (error == m_lastError)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void CollaborationStore::setWorkspaces(const QList<Workspace> &workspaces)
{
    if (workspaces == m_workspaces)
        return;
    m_workspaces = workspaces;
    emit workspacesChanged();
}

CollaborationStore::Result CollaborationStore::read()
{
    Result result;
    try {
        // A throw here leaves both optionals unset. A throw from readJournal leaves only
        // transactions unset, so apply keeps the old records but takes the new workspaces.
        WorkspaceRegistry::Listing listing = WorkspaceRegistry::shared().listing();
        result.workspaces = std::move(listing.workspaces);
        result.skippedWorkspaces = std::move(listing.skipped);
        const MarovelCore::JournalContents journal = MarovelCore::readJournal();
        const QList<Transaction> &all = journal.transactions;
        result.unreadableRecords = journal.unreadableLines();
        QList<Transaction> newest;
        // Walks from the end, stopping after shownTransactions. For example, 100 records give
        // indices 99 down to 70, newest first.
        for (qsizetype i = all.size() - 1; i >= 0 && newest.size() < shownTransactions; --i)
            newest.append(all[i]);
        result.transactions = newest;
    } catch (const std::exception &error) {
        result.error = describe(error);
    }
    return result;
}

void CollaborationStore::refresh()
{
    // One read at a time: a reload asked for while one runs starts when it ends, so a
    // result read earlier never replaces one read later.
    if (m_running) {
        m_again = true;
        return;
    }
    startRead();
}

void CollaborationStore::startRead()
{
    m_running = true;
    m_again = false;
    // m_running is cleared before startRead may set it again. Because refreshed is emitted after
    // that call, isBusy is still true when a queued reload is already running.
    const auto settle = [this](const Result &result) {
        apply(result);
        m_running = false;
        if (m_again)
            startRead();
        emit refreshed();
    };
    whenReady(QtConcurrent::run(&WorkerPools::general(), &CollaborationStore::read), this, settle,
              [settle](const std::exception_ptr &error) {
                  // Both lists stay unset, so apply changes only lastError.
                  Result failed;
                  failed.error = workFailureText(error);
                  settle(failed);
              });
}

void CollaborationStore::apply(const Result &result)
{
    // The skipped entries and the unreadable count are replaced only together with their own list,
    // so a failed part keeps its old values.
    if (result.workspaces) {
        setWorkspaces(*result.workspaces);
        if (result.skippedWorkspaces != m_skippedWorkspaces) {
            m_skippedWorkspaces = result.skippedWorkspaces;
            emit skippedWorkspacesChanged();
        }
    }
    if (result.transactions) {
        m_transactions = *result.transactions;
        // Emitted on every successful journal read, even when the records are equal.
        emit transactionsChanged();
        if (result.unreadableRecords != m_unreadableRecords) {
            m_unreadableRecords = result.unreadableRecords;
            emit unreadableRecordsChanged();
        }
    }
    // An empty error clears the previous one.
    setLastError(result.error);
}

void CollaborationStore::addFromPicker()
{
    if (!m_picker)
        return;
    const auto chosen = m_picker(L("授权工作区"),
                                 L("Marovel 和终端工具只会在你授权的工作区内读取、检索或生成操作计划。"));
    if (!chosen || chosen->isEmpty())
        return;
    authorize(*chosen);
}

void CollaborationStore::authorize(const QString &folder)
{
    struct Outcome
    {
        std::optional<Workspace> workspace;
        QString error;
    };
    // Counted before the work starts and decremented in both handlers, so isBusy falls back in
    // every outcome.
    ++m_changing;
    whenReady(QtConcurrent::run(&WorkerPools::general(), [folder] {
        Outcome outcome;
        try {
            outcome.workspace = WorkspaceRegistry::shared().add(folder);
        } catch (const std::exception &error) {
            outcome.error = describe(error);
        }
        return outcome;
    }), this, [this](const Outcome &outcome) {
        --m_changing;
        // No workspace means the registry threw, and its description is in error.
        if (!outcome.workspace) {
            setLastError(outcome.error);
            return;
        }
        emit authorized(*outcome.workspace);
        refresh();
    }, [this](const std::exception_ptr &error) {
        --m_changing;
        setLastError(workFailureText(error));
    });
}

void CollaborationStore::withdraw(const QString &workspaceId)
{
    ++m_changing;
    whenReady(QtConcurrent::run(&WorkerPools::general(), [workspaceId] {
        try {
            WorkspaceRegistry::shared().remove(workspaceId);
        } catch (const std::exception &error) {
            return describe(error);
        }
        return QString();
    }), this, [this](const QString &error) {
        --m_changing;
        // An empty string stands for success.
        if (!error.isEmpty()) {
            setLastError(error);
            return;
        }
        refresh();
    }, [this](const std::exception_ptr &error) {
        --m_changing;
        setLastError(workFailureText(error));
    });
}
