#include "SystemThumbnailers.h"

#include "FileTypeSniff.h"
#include "ImageScaling.h"
#include "RegularFile.h"
#include "Resettable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList folders()
{
    QStringList result;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    result << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts))
        result << dir;
    for (QString &dir : result)
        dir += QStringLiteral("/thumbnailers");
    return result;
}

// One argument after another, as the desktop entry format quotes Exec: spaces separate,
// double quotes group, and inside them a backslash escapes ", `, $ and \.
QStringList splitExec(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec.at(i + 1)))
                current += exec.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c == u' ' || c == u'\t') {
            if (any || !current.isEmpty())
                arguments << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (quoted)
        return {}; // an unclosed quote: the line is broken
    if (any || !current.isEmpty())
        arguments << current;
    return arguments;
}

QString resolve(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

std::optional<SystemThumbnailers::Entry> readEntry(const QString &file)
{
    // Read line by line: QSettings would split the values at commas.
    QFile raw;
    if (!RegularFile::open(raw, file))
        return std::nullopt;
    QString group;
    QHash<QString, QString> values;
    while (!raw.atEnd()) {
        const QString line = QString::fromUtf8(raw.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            group = line;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (group == QLatin1String("[Thumbnailer Entry]") && equals > 0)
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    SystemThumbnailers::Entry entry;
    entry.file = file;
    entry.arguments = splitExec(values.value(QStringLiteral("Exec")));
    entry.mimeTypes = values.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    if (entry.arguments.isEmpty() || entry.mimeTypes.isEmpty())
        return std::nullopt;
    const QString tryExec = values.value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && resolve(tryExec).isEmpty())
        return std::nullopt;
    entry.program = resolve(entry.arguments.takeFirst());
    if (entry.program.isEmpty())
        return std::nullopt;
    return entry;
}

// The entries read for the folders the environment named last time.
QList<SystemThumbnailers::Entry> cachedEntries()
{
    static QMutex lock;
    static QStringList readFrom;
    static QList<SystemThumbnailers::Entry> read;
    // The files and their times: an entry installed or changed meanwhile is read anew.
    QStringList now;
    for (const QString &folder : folders()) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.thumbnailer")}, QDir::Files,
                                                              QDir::Name);
        for (const QFileInfo &file : files)
            now << file.filePath() + u'|' + QString::number(file.lastModified().toMSecsSinceEpoch());
    }
    QMutexLocker locker(&lock);
    if (now == readFrom)
        return read;
    read.clear();
    QSet<QString> seen;
    for (const QString &stamped : std::as_const(now)) {
        const QString file = stamped.left(stamped.lastIndexOf(u'|'));
        const QString name = QFileInfo(file).fileName();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        if (auto entry = readEntry(file))
            read << *entry;
    }
    readFrom = now;
    return read;
}

QSemaphore &runningPlaces()
{
    static QSemaphore semaphore(SystemThumbnailers::maxRunning);
    return semaphore;
}

// Marks every process of one run, whatever session it moves to: descendants inherit it.
constexpr char runVariable[] = "MAROVEL_THUMBNAILER_RUN";

// The processes of this user whose environment carries `mark`.
QList<pid_t> processesMarked(const QByteArray &mark)
{
    QList<pid_t> found;
    const QByteArray entry = QByteArray(runVariable) + '=' + mark;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(name.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(entry))
            found << pid;
    }
    return found;
}

// Ends the run's process group and every process it started, those that left the group
// with setsid included: they are stopped first, so none can start more while they are
// found, then killed.
void endRun(pid_t group, const QByteArray &mark)
{
    if (group > 0)
        ::kill(-group, SIGKILL);
    // A process in the middle of starting another program shows no environment for a
    // moment: only three looks in a row that find nothing new end the search.
    QList<pid_t> stopped;
    for (int round = 0, quiet = 0; round < 40 && quiet < 3; ++round) {
        bool more = false;
        for (const pid_t pid : processesMarked(mark)) {
            if (!stopped.contains(pid)) {
                ::kill(pid, SIGSTOP);
                stopped << pid;
                more = true;
            }
        }
        quiet = more ? 0 : quiet + 1;
        if (!more)
            QThread::msleep(5);
    }
    for (const pid_t pid : std::as_const(stopped))
        ::kill(pid, SIGKILL);
}

// The runs in progress, so that quitting can end them all at once.
class LiveRuns
{
public:
    // Starts the process as a run writing into `folder`; its number, or 0 without starting
    // it once ending them all has begun. Started under the lock, so that no run escapes
    // an endAll() under way.
    quint64 start(QProcess &process, const QByteArray &mark, const QString &folder)
    {
        const QMutexLocker locker(&m_lock);
        if (m_ending)
            return 0;
        process.start();
        m_runs.insert(++m_last, {pid_t(process.processId()), mark, folder});
        return m_last;
    }

    // The run's program has ended: its group's number may soon be another's.
    void ended(quint64 run)
    {
        const QMutexLocker locker(&m_lock);
        m_runs.remove(run);
    }

    void endAll()
    {
        const QMutexLocker locker(&m_lock);
        m_ending = true;
        for (const Run &run : std::as_const(m_runs)) {
            endRun(run.group, run.mark);
            QDir(run.folder).removeRecursively();
        }
        m_runs.clear();
    }

    // Runs are taken again (a test's next start).
    void reopen()
    {
        const QMutexLocker locker(&m_lock);
        m_ending = false;
    }

private:
    struct Run
    {
        pid_t group;
        QByteArray mark;
        QString folder;
    };

    QMutex m_lock;
    bool m_ending = false;
    quint64 m_last = 0;
    QHash<quint64, Run> m_runs;
};

LiveRuns &liveRuns()
{
    static LiveRuns *runs = [] {
        auto *made = new LiveRuns;
        Resettable::add(QStringLiteral("LiveRuns"), [made] { made->reopen(); });
        return made;
    }();
    return *runs;
}

// A run listed in LiveRuns from its start until its program has ended.
class LiveRun
{
public:
    LiveRun(QProcess &process, const QByteArray &mark, const QString &folder)
        : m_number(liveRuns().start(process, mark, folder))
    {
    }
    ~LiveRun() { programEnded(); }
    LiveRun(const LiveRun &) = delete;
    LiveRun &operator=(const LiveRun &) = delete;

    bool started() const { return m_number != 0; }

    void programEnded()
    {
        if (m_number != 0)
            liveRuns().ended(m_number);
        m_number = 0;
    }

private:
    quint64 m_number;
};

// When the process started, in clock ticks since boot (field 22 of /proc/<pid>/stat):
// with its id, this names one process even after the id has gone to another.
std::optional<quint64> startTime(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces and parentheses: fields count from its end.
    const qsizetype nameEnd = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' '); // from field 3 on
    if (nameEnd < 0 || fields.size() < 20)
        return std::nullopt;
    bool number = false;
    const quint64 ticks = fields.at(19).toULongLong(&number);
    return number ? std::optional(ticks) : std::nullopt;
}

constexpr QLatin1StringView folderPrefix("marovel-thumb-");

// "marovel-thumb-<pid>-<start time>-": whose the private folders are.
QString ownFolderStem()
{
    static const QString stem = folderPrefix + QString::number(::getpid()) + u'-' +
                                QString::number(startTime(::getpid()).value_or(0)) + u'-';
    return stem;
}

struct Instance
{
    pid_t pid;
    quint64 started; // 0 when it could not be read
};

// The instance a private folder's name names, if it names one.
std::optional<Instance> instanceOf(const QString &folderName)
{
    const QStringList parts = folderName.mid(folderPrefix.size()).split(u'-');
    if (parts.size() != 3)
        return std::nullopt;
    bool pidRead = false, startRead = false;
    const Instance instance{pid_t(parts.at(0).toInt(&pidRead)), parts.at(1).toULongLong(&startRead)};
    return pidRead && startRead && instance.pid > 0 ? std::optional(instance) : std::nullopt;
}

// Whether the instance still runs: its id is in use by the process that started then.
// What cannot be read counts as running.
bool stillRuns(const Instance &instance)
{
    if (::kill(instance.pid, 0) != 0 && errno == ESRCH)
        return false;
    const std::optional<quint64> started = startTime(instance.pid);
    return !started || instance.started == 0 || *started == instance.started;
}

// The bytes of everything in the run's private folder.
qint64 bytesWritten(const QString &folder)
{
    qint64 total = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        total += files.nextFileInfo().size();
    return total;
}

// The picture the program left at `output`: a regular file (not a pipe or a link put
// there) within the output limit, of a size that may be decoded.
QImage readOutput(const QString &output, int pixels)
{
    QFile file;
    if (!RegularFile::open(file, output, RegularFile::Links::refuse) ||
        file.size() > SystemThumbnailers::maxOutputBytes)
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (!ImageScaling::decodable(reader.size()))
        return {};
    return ImageScaling::fittedDown(reader.read(), pixels);
}

} // namespace

QList<SystemThumbnailers::Entry> SystemThumbnailers::entries()
{
    return cachedEntries();
}

std::optional<SystemThumbnailers::Entry> SystemThumbnailers::forMimeType(const QString &mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    QStringList names{mimeType};
    if (type.isValid())
        names << type.name() << type.aliases();
    const QList<Entry> all = entries();
    // The first entry (in the order of the folders) for the type itself; else the first
    // for a type it belongs to.
    for (const QStringList &wanted : {names, type.isValid() ? type.allAncestors() : QStringList()}) {
        for (const Entry &entry : all) {
            for (const QString &name : wanted) {
                if (entry.mimeTypes.contains(name, Qt::CaseInsensitive))
                    return entry;
            }
        }
    }
    return std::nullopt;
}

QStringList SystemThumbnailers::commandLine(const QStringList &arguments, const QString &path,
                                            const QString &output, int pixels)
{
    const QString absolute = QFileInfo(path).absoluteFilePath(); // never starts with "-"
    QStringList result;
    for (const QString &argument : arguments) {
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument.at(i) != u'%' || i + 1 == argument.size()) {
                expanded += argument.at(i);
                continue;
            }
            switch (argument.at(++i).unicode()) {
            case 'i': expanded += absolute; break;
            case 'u': expanded += QString::fromLatin1(QUrl::fromLocalFile(absolute).toEncoded()); break;
            case 'o': expanded += output; break;
            case 's': expanded += QString::number(pixels); break;
            case '%': expanded += u'%'; break;
            default: break; // an unknown field code is dropped
            }
        }
        result << expanded;
    }
    return result;
}

QImage SystemThumbnailers::run(const Entry &entry, const QString &path, int pixels,
                               const std::function<bool()> &cancelled, std::chrono::milliseconds limit)
{
    const auto isCancelled = [&] { return cancelled && cancelled(); };
    // Waits for one of the few places; gives up when cancelled meanwhile.
    while (!runningPlaces().tryAcquire(1, 50)) {
        if (isCancelled())
            return {};
    }
    const struct Release
    {
        ~Release() { runningPlaces().release(); }
    } release;

    const QTemporaryDir folder(QDir::tempPath() + u'/' + ownFolderStem() + QStringLiteral("XXXXXX")); // mode 0700
    if (!folder.isValid())
        return {};
    const QString output = folder.filePath(QStringLiteral("thumbnail.png"));

    const QByteArray mark = QUuid::createUuid().toByteArray(QUuid::Id128);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(runVariable), QString::fromLatin1(mark));

    QProcess process;
    process.setProgram(entry.program);
    process.setArguments(commandLine(entry.arguments, path, output, pixels));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A session and group of its own, so that killing the group ends what it started
    // (what leaves it is found by its mark), and no file it writes grows past the output
    // limit: a write beyond it ends the writer.
    process.setChildProcessModifier([] {
        ::setsid();
        const rlimit fileSize{rlim_t(maxOutputBytes), rlim_t(maxOutputBytes)};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    LiveRun live(process, mark, folder.path());
    if (!live.started() || !process.waitForStarted(2000))
        return {};
    // Whatever it left running when it ended is ended too (found by its mark alone: the
    // group's number may be another's once the program is gone).
    const struct EndLeftOvers
    {
        const QByteArray &mark;
        ~EndLeftOvers() { endRun(0, mark); }
    } endLeftOvers{mark};

    const QDeadlineTimer deadline(limit);
    while (!process.waitForFinished(50) && process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired() || isCancelled() || bytesWritten(folder.path()) > maxOutputBytes) {
            endRun(pid_t(process.processId()), mark);
            process.waitForFinished(2000);
            live.programEnded();
            return {};
        }
    }
    live.programEnded();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        bytesWritten(folder.path()) > maxOutputBytes)
        return {};
    return readOutput(output, pixels);
}

QImage SystemThumbnailers::thumbnail(const QString &path, int pixels, const std::function<bool()> &cancelled)
{
    const QString type = FileTypeSniff::ofFile(path).name();
    const std::optional<Entry> entry = forMimeType(type);
    return entry ? run(*entry, path, pixels, cancelled) : QImage();
}

void SystemThumbnailers::endAll()
{
    liveRuns().endAll();
}

void SystemThumbnailers::removeFoldersOfEndedInstances()
{
    const QString temporary = QDir::tempPath();
    const QStringList names = QDir(temporary).entryList({folderPrefix + u'*'},
                                                        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        const std::optional<Instance> instance = instanceOf(name);
        if (!instance || stillRuns(*instance))
            continue;
        // Only a real folder (never a link to one) of this user's.
        const QString path = temporary + u'/' + name;
        struct stat status{};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == ::getuid())
            QDir(path).removeRecursively();
    }
}
