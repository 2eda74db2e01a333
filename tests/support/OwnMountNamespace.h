#pragma once

// A user and mount namespace of a test's own, where it may mount file systems without
// privileges and where its mounts vanish with it.
#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

inline bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// Enters a new user and mount namespace as the same user; mounts made from now on are
// seen by this process alone. The process must have one thread still. Returns why it
// could not, or an empty string.
inline QByteArray enterOwnMountNamespace()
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

// Runs `work` in a child process with a namespace of its own. What the child reports:
// "skip: <why>" when the kernel refused the namespace, else what `work` returned (by
// convention the faults it found, one a line, or a "skip: " of its own).
inline QByteArray inOwnMountNamespace(const std::function<QByteArray()> &work)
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

} // namespace TestSupport
