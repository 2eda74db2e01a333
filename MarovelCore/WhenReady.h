#pragma once

#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

// Hands the end of background work to `receiver` on the receiver's thread, once the future
// has finished. When the work gave its result: `done(result)`, `done()` for a QFuture<void>,
// or `done(results)` when `done` takes the list of a mapped future's results. Otherwise
// `failed(error)`, with the exception the work ended in, or a null pointer when it was
// cancelled. The watcher that waits is a child of `receiver`, so when the receiver is
// destroyed first neither runs. Call it on the receiver's thread.
template <typename T, typename Done, typename Failed>
void whenReady(const QFuture<T> &future, QObject *receiver, Done &&done, Failed &&failed)
{
    auto *watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::forward<Done>(done), failed = std::forward<Failed>(failed)]() mutable {
                         watcher->deleteLater();
                         QFuture<T> finished = watcher->future();
                         // A future that ended in an exception reports itself cancelled too;
                         // waiting on it rethrows the exception, a plain cancel throws nothing.
                         if (finished.isCanceled()) {
                             std::exception_ptr error;
                             try {
                                 finished.waitForFinished();
                             } catch (const QUnhandledException &wrapped) {
                                 // Work that threw something other than a QException.
                                 error = wrapped.exception() ? wrapped.exception()
                                                             : std::current_exception();
                             } catch (...) {
                                 error = std::current_exception();
                             }
                             failed(error);
                             return;
                         }
                         if constexpr (std::is_void_v<T>)
                             done();
                         else if constexpr (std::is_invocable_v<Done &, const T &>)
                             done(finished.result());
                         else
                             done(finished.results()); // every result of a mapped future
                     });
    watcher->setFuture(future);
}

// The sentence for a status line that says why background work gave no result: the
// program's own error text when the work threw one, else a general one.
QString workFailureText(const std::exception_ptr &error);
