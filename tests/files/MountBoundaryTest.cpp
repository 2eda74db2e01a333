// Deleting stops where another file system is mounted. Each case runs in a child process
// with a user and mount namespace of its own, where a test may mount without privileges
// and where its mounts vanish with it.
#include "FileSystem.h"
#include "FilesTestSupport.h"
#include "TestSupport.h"
#include "Trash.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// Enters a new user and mount namespace as the same user; mounts made from now on are
// seen by this process alone. Returns why it could not, or an empty string.
QByteArray enterOwnMountNamespace()
{
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray gid = QByteArray::number(::getgid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return QByteArray("unshare: ") + std::strerror(errno);
    if (!writeProcFile("/proc/self/setgroups", "deny")
        || !writeProcFile("/proc/self/uid_map", uid + ' ' + uid + " 1")
        || !writeProcFile("/proc/self/gid_map", gid + ' ' + gid + " 1"))
        return QByteArray("id maps: ") + std::strerror(errno);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QByteArray("private mounts: ") + std::strerror(errno);
    return {};
}

// What a child reports: "skip: <why>" when the kernel refused the namespace or the mount,
// else the faults it found, one a line (none: empty).
QByteArray inOwnMountNamespace(const std::function<QByteArray()> &work)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return "fault: no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        QByteArray report;
        try {
            const QByteArray refused = enterOwnMountNamespace();
            report = refused.isEmpty() ? work() : "skip: " + refused;
        } catch (const std::exception &error) {
            report = QByteArray("fault: ") + error.what();
        }
        (void)!::write(pipe[1], report.constData(), size_t(report.size()));
        ::_exit(0);
    }
    ::close(pipe[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        report.append(buffer, n);
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += "\nfault: the child ended abnormally";
    return report;
}

enum class Mount { Tmpfs, Bind };
enum class Removal { EmptyTrash, DeleteForever, RemoveTree };

// Mounts a file system at `mountPoint` holding two files, or says why it could not.
QByteArray mountWithFiles(Mount kind, const QString &mountPoint, const QString &bindSource)
{
    const QByteArray target = QFile::encodeName(mountPoint);
    const int result = kind == Mount::Tmpfs
                           ? ::mount("marovel-test", target.constData(), "tmpfs", 0, nullptr)
                           : ::mount(QFile::encodeName(bindSource).constData(), target.constData(),
                                     nullptr, MS_BIND, nullptr);
    if (result != 0)
        return QByteArray("skip: mount: ") + std::strerror(errno);
    TestSupport::writeFile(mountPoint + "/photo.jpg", "photo");
    TestSupport::writeFile(mountPoint + "/sub/deep.txt", "deep");
    return {};
}

QByteArray faultsAfterRemoval(Removal removal, const QString &top, const QString &mountPoint)
{
    QByteArray faults;
    const auto fault = [&faults](const QString &text) { faults += text.toUtf8() + '\n'; };
    QString reported;
    switch (removal) {
    case Removal::EmptyTrash: {
        // Beside the folder that must stay, an item that goes: the question counts only it,
        // and it leaves nothing behind.
        const QString loose = Trash::filesFolder() + "/loose.txt";
        TestSupport::writeFile(loose, "loose");
        if (Trash::writeInfo(loose, QDir::homePath() + "/loose.txt") != 0)
            fault("no record for the loose item");
        if (const int removable = Trash::removableCount({}); removable != 1)
            fault(QStringLiteral("the question would count %1 items, not 1").arg(removable));
        QStringList mountPoints;
        if (const int failed = Trash::empty({}, &mountPoints); failed != 1)
            fault(QStringLiteral("emptying counted %1 failures").arg(failed));
        reported = mountPoints.join(u',');
        if (QFile::exists(loose) || Trash::originalPath(loose))
            fault("the loose item or its record is left");
        break;
    }
    case Removal::DeleteForever:
        if (const int error = Trash::removeForever(top, &reported); error != EXDEV)
            fault(QStringLiteral("deleting for good gave %1").arg(std::strerror(error)));
        break;
    case Removal::RemoveTree:
        if (const int error = FileSystem::removeTree(top, &reported); error != EXDEV)
            fault(QStringLiteral("removeTree gave %1").arg(std::strerror(error)));
        break;
    }
    if (reported != mountPoint)
        fault("the mount point reported is \"" + reported + '"');
    if (!QFile::exists(mountPoint + "/photo.jpg") || !QFile::exists(mountPoint + "/sub/deep.txt"))
        fault("files beyond the mount point were deleted");
    if (QFile::exists(top + "/own.txt"))
        fault("a file of the folder's own file system was kept");
    if (removal != Removal::RemoveTree && !Trash::originalPath(top))
        fault("the item that stays in the Trash lost its record");
    return faults;
}

TEST(MountBoundary, DeletingLeavesWhatIsMountedBelowAlone)
{
    const struct
    {
        const char *name;
        Mount kind;
        Removal removal;
    } cases[] = {
        {"tmpfs, emptying the Trash", Mount::Tmpfs, Removal::EmptyTrash},
        {"bind mount, emptying the Trash", Mount::Bind, Removal::EmptyTrash},
        {"tmpfs, deleting for good", Mount::Tmpfs, Removal::DeleteForever},
        {"bind mount, deleting for good", Mount::Bind, Removal::DeleteForever},
        {"tmpfs, removing a tree", Mount::Tmpfs, Removal::RemoveTree},
        {"bind mount, removing a tree", Mount::Bind, Removal::RemoveTree},
    };
    int caseNumber = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString work = TestSupport::makeFolder(QStringLiteral("mounts/%1").arg(++caseNumber));
        const QString top = (c.removal == Removal::RemoveTree ? work : Trash::filesFolder())
                            + "/Project";
        const QString mountPoint = top + "/Stick";
        const QString bindSource = work + "/elsewhere";
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        ASSERT_TRUE(QDir().mkpath(bindSource));
        TestSupport::writeFile(top + "/own.txt", "own");
        if (c.removal != Removal::RemoveTree)
            ASSERT_EQ(Trash::writeInfo(top, work + "/Project"), 0);

        const QByteArray report = inOwnMountNamespace([&] {
            if (QByteArray refused = mountWithFiles(c.kind, mountPoint, bindSource);
                !refused.isEmpty())
                return refused;
            return faultsAfterRemoval(c.removal, top, mountPoint);
        });
        if (report.startsWith("skip: "))
            GTEST_SKIP() << "this kernel gives no mount namespace to a test: " << report.mid(6).constData();
        EXPECT_EQ(report.toStdString(), "");
        if (c.kind == Mount::Bind) { // what was bound lies outside the namespace too
            EXPECT_EQ(FilesTest::namesIn(bindSource), QStringList({"photo.jpg", "sub"}));
        }
        FileSystem::removeTree(top);
        Trash::forgetInfo(top);
    }
}

} // namespace
