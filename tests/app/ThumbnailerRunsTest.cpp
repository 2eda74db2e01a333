// The system's thumbnailers across the application's life: quitting ends the runs in
// progress with everything they started, and a later start removes the private folders
// an instance that ended without quitting left behind.
#include "AppTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace AppTest;

namespace {

// Whether the process still runs (a zombie waiting for its parent does not).
bool running(pid_t pid)
{
    const QByteArray stat = TestSupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z';
}

QString startTimeOf(pid_t pid)
{
    const QByteArray stat = TestSupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    return QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19));
}

// A process id no process has now: a child's that has ended and been reaped.
pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

QStringList privateFolders(const QString &temporary)
{
    return QDir(temporary).entryList({QStringLiteral("marovel-thumb-*")},
                                     QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Kills what a test's thumbnailer left running, so that a failed test leaves nothing behind.
struct KillOnExit
{
    QList<pid_t> pids;
    ~KillOnExit()
    {
        for (const pid_t pid : std::as_const(pids))
            ::kill(pid, SIGKILL);
    }
};

} // namespace

TEST(ThumbnailerRuns, QuittingEndsTheRunsInProgressWithEverythingTheyStarted)
{
    const QString shown = TestSupport::makeFolder(QStringLiteral("shown"));
    const QString video = shown + QStringLiteral("/clip.mp4");
    TestSupport::writeFile(video, "not really a video");
    const QString temporary = TestSupport::makeFolder(QStringLiteral("tmp"));

    // A thumbnailer that never finishes: it starts a child in its group and one that
    // leaves it for a session of its own, says who they are, and waits.
    const QString share = TestSupport::makeFolder(QStringLiteral("share"));
    const QString started = TestSupport::root() + QStringLiteral("/started");
    const QString program = share + QStringLiteral("/slow-thumbnailer");
    TestSupport::writeFile(program, "#!/bin/sh\n"
                                    "sleep 300 &\nchild=$!\n"
                                    "setsid sleep 300 &\naway=$!\n"
                                    "printf '%s\\n%s\\n%s\\n%s\\n' \"$$\" \"$child\" \"$away\" \"$2\" > '" +
                                        started.toUtf8() + ".part'\n"
                                    "mv '" + started.toUtf8() + ".part' '" + started.toUtf8() + "'\n"
                                    "wait\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TestSupport::writeFile(share + QStringLiteral("/thumbnailers/slow.thumbnailer"),
                           "[Thumbnailer Entry]\nExec=" + program.toUtf8() + " %i %o %s\nMimeType=video/mp4;\n");

    // Started on the video, which is shown selected with its thumbnail asked for.
    Host application(QStringLiteral(MAROVEL_EXECUTABLE), {"-autoModelTried", "true", video},
                     {{"XDG_DATA_DIRS", share + QStringLiteral(":/usr/local/share:/usr/share")},
                      {"TMPDIR", temporary}},
                     {});
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(started) || application.hasEnded(); }, 20000))
        << "the thumbnailer never ran";
    ASSERT_FALSE(application.hasEnded()) << application.describe().toStdString()
                                         << application.standardError().toStdString();
    const QStringList lines = QString::fromUtf8(TestSupport::readFile(started)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    KillOnExit leftOver;
    for (const QString &line : lines.mid(0, 3))
        leftOver.pids << pid_t(line.toInt());
    // The run's folder, whose name carries the instance's id.
    const QFileInfo output(lines.at(3));
    EXPECT_EQ(output.dir().absolutePath(), QDir(temporary).absolutePath() + u'/' + output.dir().dirName());
    EXPECT_TRUE(output.dir().dirName().startsWith(QStringLiteral("marovel-thumb-%1-").arg(application.pid())))
        << output.dir().dirName().toStdString();
    EXPECT_EQ(privateFolders(temporary).size(), 1);

    application.signal(SIGTERM); // Ctrl+Q and the quit signals take the same way out
    ASSERT_TRUE(application.waitForEnd(15000));
    EXPECT_TRUE(application.exitedWith(0)) << application.describe().toStdString();
    for (const pid_t pid : std::as_const(leftOver.pids))
        EXPECT_TRUE(waitUntil([&] { return !running(pid); }, 3000)) << "process " << pid << " still runs";
    EXPECT_EQ(privateFolders(temporary), QStringList());
}

TEST(ThumbnailerRuns, AStartRemovesTheFoldersOfInstancesThatAreGoneOnly)
{
    const QString temporary = TestSupport::makeFolder(QStringLiteral("tmp"));
    const QString ownStart = startTimeOf(::getpid());
    ASSERT_FALSE(ownStart.isEmpty());
    const auto folder = [&](const QString &name) {
        const QString path = temporary + u'/' + name;
        TestSupport::writeFile(path + QStringLiteral("/sub/thumbnail.png"), "picture");
        return path;
    };
    const QString ended = QString::number(endedProcessId());
    const QStringList removed{
        folder("marovel-thumb-" + ended + "-12345-Ab3dE9"),
        // The id of a process that runs now, which started after the folder's instance.
        folder("marovel-thumb-" + QString::number(::getpid()) + '-' + QString::number(ownStart.toULongLong() - 1) +
               "-Zz0Yy1"),
    };
    QStringList kept{
        folder("marovel-thumb-" + QString::number(::getpid()) + '-' + ownStart + "-Qw7Er8"), // a running instance
        folder(QStringLiteral("marovel-thumb-Xy12Zw")), // no instance named
        folder(QStringLiteral("linked-to")) + QStringLiteral("/sub/thumbnail.png"),
    };
    const QString link = temporary + "/marovel-thumb-" + ended + "-12345-Link00";
    ASSERT_TRUE(QFile::link(temporary + QStringLiteral("/linked-to"), link));
    kept << link;
    if (::getuid() == 0) {
        // Another user's folder, though its instance is gone.
        const QString others = folder("marovel-thumb-" + ended + "-12345-0ther5");
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
        kept << others;
    }

    auto host = startHost({}, {}, {{"TMPDIR", temporary}});
    ASSERT_TRUE(waitForRecord(QStringLiteral("ready"), host->pid()));
    for (const QString &path : removed)
        EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(path); }, 10000)) << path.toStdString();
    host->signal(SIGTERM);
    ASSERT_TRUE(host->waitForEnd(15000));
    for (const QString &path : std::as_const(kept))
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}
