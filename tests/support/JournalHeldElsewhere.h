#pragma once

#include "MarovelPaths.h"

#include <QFile>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// The journal's lock held by another process, as a hung or stopped writer holds it: a
// child takes it with the journal's own call and keeps it until released, or for
// `longest` at most, so that code which waits for ever makes its test fail, not hang.
class JournalHeldElsewhere
{
public:
    explicit JournalHeldElsewhere(std::chrono::seconds longest = std::chrono::seconds(15))
    {
        MarovelPaths::prepare();
        const QByteArray path = QFile::encodeName(MarovelPaths::journal() + QStringLiteral(".lock"));
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
            const ssize_t told = ::write(ready[1], "L", 1);
            ::sleep(unsigned(longest.count()));
            ::_exit(told == 1 ? 0 : 1);
        }
        ::close(ready[1]);
        char byte = 0;
        m_holding = m_child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~JournalHeldElsewhere() { release(); }
    JournalHeldElsewhere(const JournalHeldElsewhere &) = delete;
    JournalHeldElsewhere &operator=(const JournalHeldElsewhere &) = delete;

    bool holding() const { return m_holding; }

    // Ends the child; its lock goes with it.
    void release()
    {
        if (m_child <= 0)
            return;
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
        m_holding = false;
    }

private:
    pid_t m_child = -1;
    bool m_holding = false;
};

} // namespace TestSupport
