/*
 * Starts a program as a child with fork and execve, with its stdout and stderr sent to files of
 * its own under the test root, and follows it by pid until waitpid reports its end. The
 * constructor builds every argument and environment string before fork. hasEnded polls without
 * blocking and keeps the status, which exitedWith, killedBy and describe then read without polling
 * again. Hosts append JSON lines to the one log at logPath, which records and waitForRecord read
 * back and filter by event and pid.
 */
#include "AppTestSupport.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace AppTest {

QString runtimeFolder()
{
    // mkpath succeeds when the folder already exists, and the chmod runs on every call, so the
    // folder is 0700 even if something else made it first.
    const QString folder = TestSupport::root() + QStringLiteral("/run");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString logPath()
{
    return TestSupport::root() + QStringLiteral("/host.log");
}

QString markerPath()
{
    // The child inherits this XDG_DATA_HOME through the copied system environment, so both sides
    // agree on the marker's place unless a test overrides it.
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Marovel/crash-marker");
}

Host::Host(const QStringList &arguments, const QHash<QString, QString> &environment,
           const QString &workingFolder)
    : Host(QStringLiteral(MAROVEL_APP_HOST), arguments, environment, workingFolder)
{
}

Host::Host(const QString &program, const QStringList &arguments,
           const QHash<QString, QString> &environment, const QString &workingFolder)
{
    // A counter shared by every Host of the process, so each start gets its own pair of files: the
    // first is host-1.out and host-1.err, the next host-2.
    static int serial = 0;
    const QString stem = TestSupport::root() + QStringLiteral("/host-%1").arg(++serial);
    m_stdout = stem + QStringLiteral(".out");
    m_stderr = stem + QStringLiteral(".err");

    // Everything the child needs is made before fork: after it only system calls run.
    QList<QByteArray> argv{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        argv << argument.toUtf8();
    // The caller's entries are inserted last, so they override the three fixed keys when a test
    // passes one of them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    env.insert(QStringLiteral("MAROVEL_HOST_LOG"), logPath());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    QList<QByteArray> envp;
    for (const QString &entry : env.toStringList())
        envp << entry.toUtf8();
    // These pointers point into the buffers of argv and envp, which must stay alive and untouched
    // until execve. Each array ends in nullptr, as execve requires.
    std::vector<char *> argvPointers, envPointers;
    for (QByteArray &a : argv)
        argvPointers.push_back(a.data());
    argvPointers.push_back(nullptr);
    for (QByteArray &e : envp)
        envPointers.push_back(e.data());
    envPointers.push_back(nullptr);
    // An empty working folder means the test root.
    const QByteArray cwd = QFile::encodeName(workingFolder.isEmpty() ? TestSupport::root() : workingFolder);
    const QByteArray out = QFile::encodeName(m_stdout);
    const QByteArray err = QFile::encodeName(m_stderr);

    // If fork fails, m_pid is -1: hasEnded then returns false and the destructor sends no signal.
    m_pid = ::fork();
    if (m_pid == 0) {
        const int outFd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 marks a failure to open the output files, redirect them or change folder; 127 marks
        // a failed execve, which does no PATH search, so program must be a path. _exit skips the
        // atexit handlers and stdio buffers copied from the parent.
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0
            || ::chdir(cwd.constData()) != 0)
            ::_exit(126);
        ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
        ::_exit(127);
    }
}

Host::~Host()
{
    // A blocking waitpid after SIGKILL reaps the child so no zombie is left behind; hasEnded first
    // avoids signalling a pid that was already reaped.
    if (m_pid > 0 && !hasEnded()) {
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
}

void Host::signal(int signal) const
{
    ::kill(m_pid, signal);
}

bool Host::hasEnded()
{
    if (m_ended)
        return true;
    if (m_pid <= 0)
        return false;
    // WNOHANG returns 0 while the child runs and -1 on error; only a return equal to the pid means
    // it ended. Caching the result matters because the status can be collected only once.
    const pid_t done = ::waitpid(m_pid, &m_status, WNOHANG);
    m_ended = done == m_pid;
    return m_ended;
}

bool Host::waitForEnd(int ms)
{
    return waitUntil([this] { return hasEnded(); }, ms);
}

bool Host::exitedWith(int code) const
{
    // Both checks are false until hasEnded or waitForEnd has seen the end, since these const
    // methods never poll.
    return m_ended && WIFEXITED(m_status) && WEXITSTATUS(m_status) == code;
}

bool Host::killedBy(int signal) const
{
    return m_ended && WIFSIGNALED(m_status) && WTERMSIG(m_status) == signal;
}

QString Host::describe() const
{
    if (!m_ended)
        return QStringLiteral("still running");
    if (WIFEXITED(m_status))
        return QStringLiteral("exit status %1").arg(WEXITSTATUS(m_status));
    if (WIFSIGNALED(m_status))
        return QStringLiteral("killed by signal %1 (%2)")
            .arg(WTERMSIG(m_status))
            .arg(QString::fromUtf8(::strsignal(WTERMSIG(m_status))));
    // Reached only for a status that is neither an exit nor a signal.
    return QStringLiteral("status %1").arg(m_status);
}

QByteArray Host::standardOutput() const
{
    return TestSupport::readFile(m_stdout);
}

QByteArray Host::standardError() const
{
    return TestSupport::readFile(m_stderr);
}

std::unique_ptr<Host> startHost(const QString &action, const QStringList &arguments,
                                const QHash<QString, QString> &environment,
                                const QString &workingFolder)
{
    QHash<QString, QString> env = environment;
    // Inserted after the caller's entries, so the action argument wins over any
    // MAROVEL_HOST_ACTION passed in environment.
    env.insert(QStringLiteral("MAROVEL_HOST_ACTION"), action);
    return std::make_unique<Host>(arguments, env, workingFolder);
}

QList<QJsonObject> records(const QString &event)
{
    QFile file(logPath());
    QList<QJsonObject> found;
    if (!file.open(QIODevice::ReadOnly))
        return found;
    // The trailing newline leaves an empty last piece, and a line a host is still writing fails to
    // parse. Both give an empty object, which is skipped, so a record shows up only once it is
    // whole. An empty event keeps all records.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (!record.isEmpty() && (event.isEmpty() || record.value(u"event").toString() == event))
            found << record;
    }
    return found;
}

std::optional<QJsonObject> waitForRecord(const QString &event, pid_t pid, int ms,
                                         const std::function<bool(const QJsonObject &)> &matches)
{
    std::optional<QJsonObject> found;
    // Rereads the whole log on each try and keeps the first match in file order; on timeout found
    // stays empty.
    waitUntil([&] {
        for (const QJsonObject &record : records(event)) {
            if ((pid == 0 || record.value(u"pid").toInteger() == pid) && (!matches || matches(record))) {
                found = record;
                return true;
            }
        }
        return false;
    }, ms);
    return found;
}

} // namespace AppTest
