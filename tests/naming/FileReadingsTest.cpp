// The shared readings of files: one read per file version and model, shared by callers
// that ask at the same time, never kept when the read failed or the file changed meanwhile.
#include "FileReadings.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"

#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

// A reader that counts its calls and runs `during` inside each read.
struct CountingReader
{
    // Shared through a pointer so that every reader made by reader() and the test itself count
    // into one counter, even after `during` is swapped and a fresh reader is made. It is atomic
    // because reads may run on pool threads.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::function<void(const QString &path)> during;

    // The returned reader captures copies of `calls` and `during` when it is made, so a later
    // change to `during` only takes effect once setReader gets a new reader. Its text is the model
    // name plus " read", so a check can tell which model produced a reading.
    FileReadings::Reader reader() const
    {
        return [calls = calls, during = during](const QString &path, const QString &model) {
            ++*calls;
            if (during)
                during(path);
            return FileReading{Extraction{model + " read", ContentSource::text}, ScenarioMatch{}};
        };
    }
};

class FileReadingsTest : public testing::Test
{
protected:
    QString file(const QString &name, const QByteArray &bytes = "some text")
    {
        const QString path = m_folder + u'/' + name;
        TestSupport::writeFile(path, bytes);
        return path;
    }

    QString m_folder = TestSupport::makeFolder(QStringLiteral("readings"));
};

} // namespace

// Each step runs its `before` action and then one read, and `calls` is the running total of reader
// calls expected after it. A total that stays the same means the reading was served from the
// cache.
TEST_F(FileReadingsTest, ReadsOncePerVersionAndModel)
{
    ScopedLanguage language;
    FileReadings readings;
    CountingReader counting;
    readings.setReader(counting.reader());
    const QString path = file("a.txt");

    struct Step
    {
        const char *name;
        std::function<void()> before;
        QString model;
        int calls;
    };
    // Reading m1, then m2, then m1 again costs three calls. So a file keeps a single reading, and
    // asking with another model replaces it rather than adding a second one.
    const Step steps[] = {
        {"first read", [] {}, "m1", 1},
        {"same version", [] {}, "m1", 1},
        {"another model", [] {}, "m2", 2},
        {"the first model again (one reading per file)", [] {}, "m1", 3},
        {"new time",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Moving only the modification time back five seconds leaves size and content
             // untouched, so the fourth call shows that the time alone marks a new version.
             ASSERT_TRUE(f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(-5),
                                       QFileDevice::FileModificationTime));
         },
         "m1", 4},
        {"grown", [&] { TestSupport::writeFile(path, "some longer text"); }, "m1", 5},
        {"unchanged", [] {}, "m1", 5},
        // The detection's sentences are written in the interface language.
        {"another interface language", [&] { language.set("en"); }, "m1", 6},
        {"the same language", [] {}, "m1", 6},
        {"the first language again", [&] { language.set("zh-Hans"); }, "m1", 7},
    };
    // The language is set before the loop so the first reads happen in zh-Hans. Switching to "en"
    // and back each costs a read, so the language is part of what a kept reading is keyed by, and
    // only the latest one is kept.
    language.set("zh-Hans");
    for (const Step &step : steps) {
        step.before();
        const FileReading reading = readings.read(path, step.model);
        EXPECT_EQ(reading.extraction.text, step.model + " read") << step.name;
        EXPECT_EQ(counting.calls->load(), step.calls) << step.name;
    }
}

TEST_F(FileReadingsTest, AFailedOrOverrunReadIsNotKept)
{
    FileReadings readings;
    const QString path = file("b.txt");

    // The reader's exception reaches the caller; the next caller reads again.
    int calls = 0;
    readings.setReader([&](const QString &, const QString &) -> FileReading {
        // The first call throws and later calls succeed. A total of two calls over three reads
        // shows the exception was not cached, while the good reading was kept for the third read.
        if (++calls == 1)
            throw std::runtime_error("unreadable");
        return FileReading{};
    });
    EXPECT_THROW(readings.read(path, "m"), std::runtime_error);
    readings.read(path, "m");
    readings.read(path, "m");
    EXPECT_EQ(calls, 2);

    // A file written to while it is read: its reading belongs to no version.
    CountingReader counting;
    // Writing longer content inside the read means the file's version after the read differs from
    // the one seen before it. The final count of two shows the reading was not kept for the
    // version the file ended at.
    counting.during = [](const QString &read) { TestSupport::writeFile(read, "changed while read, longer"); };
    readings.setReader(counting.reader());
    const QString moving = file("c.txt");
    readings.read(moving, "m");
    // The old reader captured the writing callback, so clearing `during` only matters once a new
    // reader is installed.
    counting.during = {};
    readings.setReader(counting.reader());
    readings.read(moving, "m");
    EXPECT_EQ(counting.calls->load(), 2);
}

TEST_F(FileReadingsTest, CallersOfTheSameVersionShareOneRead)
{
    FileReadings readings;
    // `started` tells the test that the first read is inside the reader, and `release` holds that
    // read open until the second caller has come in. Both are held by shared pointers so the
    // reader's copies use the same semaphores.
    auto started = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    CountingReader counting;
    counting.during = [started, release](const QString &) {
        started->release();
        release->acquire();
    };
    readings.setReader(counting.reader());
    const QString path = file("d.txt");

    QFuture<FileReading> first = QtConcurrent::run([&] { return readings.read(path, "m"); });
    started->acquire();
    QFuture<FileReading> second = QtConcurrent::run([&] { return readings.read(path, "m"); });
    QThread::msleep(100); // the second caller reaches the wait; nothing marks its arrival
    // Two permits are given even though a shared read needs only one. If the second caller ran its
    // own read, it would get through instead of blocking forever, and the test would fail on the
    // count rather than hang.
    release->release(2);
    EXPECT_EQ(first.result().extraction.text, "m read");
    EXPECT_EQ(second.result().extraction.text, "m read");
    EXPECT_EQ(counting.calls->load(), 1);
}

TEST_F(FileReadingsTest, KeepsTheMostRecentlyUsedReadings)
{
    FileReadings readings;
    CountingReader counting;
    readings.setReader(counting.reader());
    QStringList paths;
    // This makes capacity + 1 files, one more than the cache holds.
    for (int i = 0; i <= FileReadings::capacity; ++i)
        paths << file(QStringLiteral("f%1.txt").arg(i));

    // For example, with a capacity of N: reading files 0 to N−1 costs N calls, touching file 0
    // again is free, and file N then costs a call and pushes out file 1, the least recently used.
    // After that, file 0 is still free and file 1 costs N + 2.
    for (int i = 0; i < FileReadings::capacity; ++i)
        readings.read(paths.at(i), "m");
    readings.read(paths.first(), "m"); // used again: the second file is now the oldest
    readings.read(paths.last(), "m");  // one too many
    ASSERT_EQ(counting.calls->load(), FileReadings::capacity + 1);
    readings.read(paths.first(), "m");
    EXPECT_EQ(counting.calls->load(), FileReadings::capacity + 1) << "a recently used reading was dropped";
    readings.read(paths.at(1), "m");
    EXPECT_EQ(counting.calls->load(), FileReadings::capacity + 2) << "the oldest reading was kept";
}
