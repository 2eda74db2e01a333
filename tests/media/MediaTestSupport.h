#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Fake thumbnailer programs: a shell script and its .thumbnailer entry in a data folder of
// their own, which the test puts first in XDG_DATA_DIRS.
namespace MediaTest {

// A folder `<name>/share` whose thumbnailers/fake.thumbnailer runs `script` (the body of a
// /bin/sh script) for `mimeTypes` with `exec` as arguments; XDG_DATA_DIRS names only it.
inline QString installThumbnailer(const QString &name, const QByteArray &script,
                                  const QByteArray &exec = "%i %o %s",
                                  const QByteArray &mimeTypes = "video/mp4;")
{
    const QString share = TestSupport::makeFolder(name + QStringLiteral("/share"));
    const QString program = share + QStringLiteral("/fake-thumbnailer");
    TestSupport::writeFile(program, "#!/bin/sh\n" + script);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TestSupport::writeFile(share + QStringLiteral("/thumbnailers/fake.thumbnailer"),
                           "[Thumbnailer Entry]\nTryExec=" + program.toUtf8() + "\nExec=" +
                               program.toUtf8() + ' ' + exec + "\nMimeType=" + mimeTypes + "\n");
    // The system folders stay behind it: the MIME database is found there.
    qputenv("XDG_DATA_DIRS", share.toUtf8() + ":/usr/local/share:/usr/share");
    return share;
}

// A PNG of one colour the fake programs copy to their output.
inline QString colourPng(const QString &path, Qt::GlobalColor colour, QSize size = {64, 48})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    TestSupport::writeFile(path, {});
    image.save(path, "PNG");
    return path;
}

// Runs `work` on a thread of its own; true when it finished within `limit`. A reader left
// blocked on one of `pipes` is freed afterwards (the pipes are opened for writing and
// closed again until it ends), so a test of a reader that hangs fails instead of hanging.
inline bool finishesWithin(std::chrono::milliseconds limit, const std::function<void()> &work,
                           const std::function<QStringList()> &pipes)
{
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool inTime = done;
    while (!done) {
        for (const QString &pipe : pipes()) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return inTime;
}

// What reading a picture cost in a child process forked for it alone: the CPU time of all its
// threads (a decoder's own included) and how far its peak resident memory rose above what it
// held when it started. Figures of a sanitizer's build are its own, not the program's.
struct ReadCost
{
    bool finished = false; // false when the child crashed or ran past the timeout
    QSize size;            // of the picture read; empty when it was refused
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool costsAreTheProgramsOwn = false;
#else
inline constexpr bool costsAreTheProgramsOwn = true;
#endif

inline ReadCost costInChild(const std::function<QImage()> &read,
                            std::chrono::seconds timeout = std::chrono::seconds(120))
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const auto usage = [] {
            rusage now{};
            ::getrusage(RUSAGE_SELF, &now);
            return now;
        };
        const rusage before = usage();
        const QImage image = read();
        const rusage after = usage();
        const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
        const double figures[4] = {double(image.width()), double(image.height()),
                                   seconds(after.ru_utime) + seconds(after.ru_stime) -
                                       seconds(before.ru_utime) - seconds(before.ru_stime),
                                   double(after.ru_maxrss - before.ru_maxrss) / 1024};
        const bool written =
            ::write(channel[1], figures, sizeof figures) == ssize_t(sizeof figures);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    ReadCost cost;
    double figures[4] = {};
    pollfd ready{channel[0], POLLIN, 0};
    if (child > 0 && ::poll(&ready, 1, int(std::chrono::milliseconds(timeout).count())) == 1 &&
        ::read(channel[0], figures, sizeof figures) == ssize_t(sizeof figures)) {
        cost = {true, QSize(int(figures[0]), int(figures[1])), figures[2], figures[3]};
    }
    ::close(channel[0]);
    if (child > 0) {
        ::kill(child, SIGKILL); // gone already unless it ran past the timeout
        ::waitpid(child, nullptr, 0);
    }
    return cost;
}

} // namespace MediaTest
