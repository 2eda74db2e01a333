#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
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

} // namespace MediaTest
