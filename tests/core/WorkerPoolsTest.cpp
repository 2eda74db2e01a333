// Every thread pool of the product is one that waitForAll() knows, and waitForAll() returns
// only once all of them are idle: the tests' end waits on it, so background work never runs
// while the process takes its statics down (a task reading a freed table would race the exit).
#include "WorkerPools.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// Thread pools made in the product's sources other than through WorkerPools, as
// "file: line".
QStringList unregisteredPoolsInSources()
{
    // A plain QThreadPool made with new, or held as an object (member, static or local).
    static const QRegularExpression made(
        QStringLiteral(R"((new\s+QThreadPool\b|^\s*(?:static\s+)?QThreadPool\s+\w+\s*[;{(]))"),
        QRegularExpression::MultilineOption);
    QStringList found;
    for (const char *folder : {"MarovelCore", "Ondrel", "marovel-mcp"}) {
        QDirIterator files(QStringLiteral(MAROVEL_SOURCE_DIR "/") + QLatin1String(folder),
                           {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QLatin1String("/WorkerPools.cpp")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = made.globalMatch(text); match.hasNext();) {
                const int line = text.left(match.next().capturedStart()).count(u'\n') + 1;
                found << path.mid(int(qstrlen(MAROVEL_SOURCE_DIR)) + 1) + ": " +
                             QString::number(line);
            }
        }
    }
    return found;
}

} // namespace

TEST(WorkerPools, EveryPoolInTheSourcesIsOneTheyKnow)
{
    const QStringList found = unregisteredPoolsInSources();
    EXPECT_TRUE(found.isEmpty()) << "thread pools waitForAll() never waits for (make them with "
                                    "WorkerPools::lifelong or OwnedPool): "
                                 << found.join(", ").toStdString();
}

TEST(WorkerPools, WaitForAllReturnsOnlyWhenEveryPoolIsIdle)
{
    QThreadPool *lifelong = WorkerPools::lifelong(QStringLiteral("Test lifelong"), 2);
    WorkerPools::OwnedPool owned(QStringLiteral("Test owned"), 2);
    std::atomic_int done = 0;
    const auto slowly = [&done](int msecs) {
        return [&done, msecs] {
            QThread::msleep(msecs);
            ++done;
        };
    };
    WorkerPools::general().start(slowly(150));
    WorkerPools::remote().start(slowly(200));
    lifelong->start(slowly(250));
    owned.start(slowly(300));

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WorkerPools::waitForAll(10000));
    EXPECT_EQ(done, 4);
    EXPECT_GE(clock.elapsed(), 250);

    // Work handed back and forth between two pools, each idle while the other works: pools
    // found idle one after the other are not all idle at once.
    WorkerPools::OwnedPool first(QStringLiteral("Test hand-over 1"), 1);
    WorkerPools::OwnedPool second(QStringLiteral("Test hand-over 2"), 1);
    std::atomic_int hops = 0;
    std::function<void(QThreadPool &, int)> hop = [&](QThreadPool &next, int left) {
        QThread::msleep(100);
        if (left > 1) {
            QThreadPool *after = &next == &first ? &second : &first;
            next.start([&hop, after, left] { hop(*after, left - 1); });
        }
        ++hops;
    };
    first.start([&] { hop(second, 6); });
    clock.restart();
    ASSERT_TRUE(WorkerPools::waitForAll(10000));
    EXPECT_EQ(hops, 6) << "returned while work handed over was still running";
    EXPECT_GE(clock.elapsed(), 550);
}

TEST(WorkerPools, WaitForAllSaysWhenWorkIsStillRunning)
{
    WorkerPools::OwnedPool owned(QStringLiteral("Test still running"), 1);
    owned.start([] { QThread::msleep(600); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WorkerPools::waitForAll(100));
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(WorkerPools::waitForAll(10000));
}
