/*
 * Checks that whenReady passes a future's outcome to exactly one of two callbacks bound to a
 * receiver: either the value, or an exception pointer that is null when the future was cancelled.
 * deliver() waits in the event loop until either callback has fired, and the later cases cover a
 * receiver destroyed first and a mapped future.
 */
#include "CoreError.h"
#include "Localization.h"
#include "WhenReady.h"

#include <QPromise>
#include <QTest>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// What whenReady handed over: the result, or the failure's text ("cancelled" for none).
struct Outcome
{
    std::optional<int> result;
    std::optional<QString> failure;
};

Outcome deliver(const QFuture<int> &future)
{
    QObject receiver;
    Outcome outcome;
    whenReady(future, &receiver, [&](int value) { outcome.result = value; },
              [&](const std::exception_ptr &error) {
                  outcome.failure = error ? workFailureText(error) : QStringLiteral("cancelled");
              });
    // qWaitFor processes events while it polls, so callbacks queued to this thread can run. On
    // timeout the expectation fails and an empty Outcome comes back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.result || outcome.failure; }, 5000));
    return outcome;
}

} // namespace

TEST(WhenReady, DeliversTheResultOrTheFailureButNeverBoth)
{
    const Outcome ok = deliver(QtConcurrent::run([] { return 7; }));
    EXPECT_EQ(ok.result, 7);
    EXPECT_FALSE(ok.failure);

    // The program's own error keeps its sentence; another exception is named in a general one.
    const Outcome own = deliver(QtConcurrent::run([]() -> int { throw CoreError(QStringLiteral("磁盘已满")); }));
    EXPECT_FALSE(own.result);
    EXPECT_EQ(own.failure, QStringLiteral("磁盘已满"));
    const Outcome other = deliver(QtConcurrent::run([]() -> int { throw std::runtime_error("boom"); }));
    EXPECT_EQ(other.failure, L("操作未能完成：%@", QStringLiteral("boom")));

    QPromise<int> promise;
    promise.start();
    // Cancelling before finish(), with no result added, leaves a future that ends cancelled. The
    // failure callback must see that as a null exception.
    promise.future().cancel();
    promise.finish();
    const Outcome cancelled = deliver(promise.future());
    EXPECT_EQ(cancelled.failure, QStringLiteral("cancelled"));
    EXPECT_FALSE(cancelled.result);
}

TEST(WhenReady, NothingRunsOnceTheReceiverIsGone)
{
    QPromise<int> promise;
    promise.start();
    int calls = 0;
    {
        QObject receiver;
        whenReady(promise.future(), &receiver, [&](int) { ++calls; }, [&](const std::exception_ptr &) { ++calls; });
    }
    promise.addResult(1);
    promise.finish();
    QCoreApplication::processEvents();
    // Queued events and deferred deletions are both drained. Even so, neither callback may have
    // run, because the receiver died before the result existed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(calls, 0);
}

TEST(WhenReady, AMappedFutureHandsOverEveryResult)
{
    QObject receiver;
    std::optional<QList<int>> results;
    whenReady(QtConcurrent::mapped(QList<int>{1, 2, 3}, [](int n) { return n * 10; }), &receiver,
              [&](const QList<int> &all) { results = all; }, [](const std::exception_ptr &) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.has_value(); }, 5000));
    EXPECT_EQ(*results, (QList<int>{10, 20, 30}));
}
