/*
 * Keeps a journal of file changes a step is about to make. Before each move, trash or partial
 * copy, it appends one JSON line to a file of its own, named from the journal path, a prefix and
 * the intent's UUID. The file is made under a ".new" name, locked with flock, given its head line
 * and only then renamed into place. A later start therefore lists only complete files and can tell
 * a live step, whose lock is held, from one left behind. finish() deletes the file. leftFiles()
 * and takeLeft() read what a crashed run left. Scope sets a thread-local current intent that code
 * further down can reach through current().
 */
#include "ChangeIntent.h"

#include "Localization.h"
#include "MarovelPaths.h"
#include "SystemError.h"
#include "TextUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Per thread; Scope saves the previous value and restores it, so scopes nest.
thread_local ChangeIntent *currentIntent = nullptr;

const QString &namePrefix()
{
    static const QString prefix = QStringLiteral(".intent-");
    return prefix;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The device and inode of the item at `path` itself, a link as a link.
std::optional<std::pair<quint64, quint64>> identityOf(const QString &path)
{
    // lstat, not stat: a symbolic link is identified as itself, not by its target.
    struct stat info;
    if (::lstat(encoded(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(info.st_dev, info.st_ino);
}

// `text` as a JSON string, quotes included. Written by hand: a line is written before
// every change, and a document per line would cost more than the change itself.
QByteArray jsonString(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    out += '"';
    for (const char c : text.toUtf8()) {
        const uchar u = uchar(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// The fields that name the item at `path` itself: its device and inode.
QByteArray identityFields(const QString &path)
{
    const auto identity = identityOf(path);
    // No fields when the item cannot be lstat'ed; readIdentity then yields nullopt for the line.
    if (!identity)
        return {};
    // Numbers are written as strings, because a JSON number read back as a double holds integers
    // exactly only up to 2^53.
    return ",\"dev\":\"" + QByteArray::number(identity->first) + "\",\"ino\":\""
           + QByteArray::number(identity->second) + '"';
}

std::optional<std::pair<quint64, quint64>> readIdentity(const QJsonObject &line)
{
    bool deviceRead = false;
    bool inodeRead = false;
    // A missing or non-string field reads as an empty string, which fails the conversion.
    const quint64 device = line.value(QStringLiteral("dev")).toString().toULongLong(&deviceRead);
    const quint64 inode = line.value(QStringLiteral("ino")).toString().toULongLong(&inodeRead);
    if (!deviceRead || !inodeRead)
        return std::nullopt;
    return std::pair(device, inode);
}

QByteArray lineOf(const QJsonObject &object)
{
    // Compact output and one newline keep each object on a single line, as takeLeft splits on
    // '\n'.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

ChangeIntent::ChangeIntent(const QString &stepName, OpKind kind, const QString &planID)
    : m_id(TextUtil::newUuidText()), m_stepName(stepName), m_kind(kind), m_planID(planID)
{
}

ChangeIntent::~ChangeIntent() = default;

QString ChangeIntent::path() const
{
    const QMutexLocker locker(&m_lock);
    return m_path;
}

int ChangeIntent::willMove(const QString &from, const QString &to)
{
    // The identity of `from` is taken before the move, while it still names the item.
    return writeLine("{\"move\":[" + jsonString(from) + ',' + jsonString(to) + ']' + identityFields(from)
                     + "}\n");
}

int ChangeIntent::willTrash(const QString &path)
{
    return writeLine("{\"trash\":" + jsonString(path) + identityFields(path) + "}\n");
}

int ChangeIntent::willCopyVia(const QString &partial)
{
    return writeLine("{\"partial\":" + jsonString(partial) + "}\n");
}

int ChangeIntent::writeLine(const QByteArray &line)
{
    const QMutexLocker locker(&m_lock);
    // Once finished, no line is written and the file is not made again.
    if (m_finished)
        return EINVAL;
    if (!m_file.valid()) {
        // Made under a name of its own, locked and given its first line, then put in place:
        // a start that reads left files never sees one that is half made.
        MarovelPaths::prepare();
        const QString final = MarovelPaths::journal() + namePrefix() + m_id;
        const QString making = final + QStringLiteral(".new");
        // O_EXCL fails if the name exists, and O_NOFOLLOW refuses a symbolic link there.
        UniqueFd file(::open(encoded(making).constData(),
                             O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid())
            return errno;
        QJsonObject head{{QStringLiteral("intent"), 1},
                         {QStringLiteral("id"), m_id},
                         {QStringLiteral("step"), m_stepName},
                         {QStringLiteral("kind"), opKindText(m_kind)},
                         {QStringLiteral("createdAt"),
                          QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
        if (!m_planID.isEmpty())
            head.insert(QStringLiteral("planID"), m_planID);
        const QByteArray first = lineOf(head);
        int error = 0;
        // The lock is taken before the rename, so the file never appears under its final name
        // unlocked.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            error = errno;
        else if (::write(file.get(), first.constData(), size_t(first.size())) != first.size())
            error = errno ? errno : ENOSPC;
        else if (::renameat2(AT_FDCWD, encoded(making).constData(), AT_FDCWD,
                             encoded(final).constData(), RENAME_NOREPLACE) != 0)
            error = errno;
        if (error) {
            ::unlink(encoded(making).constData());
            return error;
        }
        m_file = std::move(file);
        m_path = final;
        // m_size counts the bytes in the file: the length a failed write truncates back to.
        m_size = first.size();
    }
    const ssize_t written = ::write(m_file.get(), line.constData(), size_t(line.size()));
    if (written == line.size()) {
        m_size += written;
        return 0;
    }
    // For example, if m_size is 120 and only 25 of a 40-byte line are written, the file is cut
    // back to 120 bytes.
    const int error = written < 0 ? errno : ENOSPC;
    // A line cut short is taken back, so the file ends in whole lines.
    const int takenBack = ::ftruncate(m_file.get(), m_size);
    Q_UNUSED(takenBack); // a reader skips a line cut short all the same
    return error;
}

void ChangeIntent::finish()
{
    const QMutexLocker locker(&m_lock);
    // finish() may be called more than once; only the first call acts.
    if (m_finished)
        return;
    m_finished = true;
    // Removed while still locked, so that no start takes it for one left behind.
    if (!m_path.isEmpty())
        ::unlink(encoded(m_path).constData());
    m_path.clear();
    // Closing the descriptor releases the flock, after the unlink above.
    m_file.reset();
}

ChangeIntent *ChangeIntent::current()
{
    return currentIntent;
}

ChangeIntent::Scope::Scope(ChangeIntent *intent) : m_previous(currentIntent)
{
    currentIntent = intent;
}

ChangeIntent::Scope::~Scope()
{
    currentIntent = m_previous;
}

QString ChangeIntent::notWrittenText(int error)
{
    // The localized message, with systemReason(error) in place of %@.
    return L("未能先记下将要做的更改（%@），未做更改", systemReason(error));
}

QStringList ChangeIntent::leftFiles()
{
    const QFileInfo journal(MarovelPaths::journal());
    const QString prefix = journal.fileName() + namePrefix();
    QStringList files;
    const QStringList names = QDir(journal.path()).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (!name.endsWith(QStringLiteral(".new")) && TextUtil::isUuidText(name.mid(prefix.size())))
            files << journal.path() + u'/' + name;
    return files;
}

std::optional<ChangeIntent::Left> ChangeIntent::takeLeft(const QString &file, UniqueFd &lock)
{
    // O_NONBLOCK keeps a FIFO under the name from blocking the open; fstat then rejects anything
    // that is not a regular file.
    UniqueFd opened(::open(encoded(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!opened.valid())
        return std::nullopt;
    struct stat info;
    if (::fstat(opened.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (::flock(opened.get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt; // its step still runs
    // Gone meanwhile: its step finished between the listing and the lock.
    struct stat now;
    // Comparing inodes also rejects a different file that now sits under the same name.
    if (::stat(encoded(file).constData(), &now) != 0 || now.st_ino != info.st_ino)
        return std::nullopt;

    QFile reader;
    // DontCloseHandle leaves the descriptor with `opened`, whose lock goes to the caller.
    if (!reader.open(opened.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    Left left;
    left.file = file;
    bool headRead = false;
    for (const QByteArray &text : reader.readAll().split('\n')) {
        // A line cut short was never followed by its change.
        const QJsonObject line = QJsonDocument::fromJson(text).object();
        // Text that is not a JSON object, including the empty tail after the last newline, gives
        // an empty object.
        if (line.isEmpty())
            continue;
        // The first readable line must be the head; every later line is read as a record.
        if (!headRead) {
            const std::optional<OpKind> kind = opKindFromText(line.value(QStringLiteral("kind")).toString());
            left.id = line.value(QStringLiteral("id")).toString();
            if (line.value(QStringLiteral("intent")).toInt() != 1 || !kind || !TextUtil::isUuidText(left.id))
                return std::nullopt; // not a file this version can read: it stays as it is
            left.kind = *kind;
            left.stepName = line.value(QStringLiteral("step")).toString();
            left.planID = line.value(QStringLiteral("planID")).toString();
            headRead = true;
        } else if (const QJsonArray move = line.value(QStringLiteral("move")).toArray(); move.size() == 2) {
            left.moves << Move{move.at(0).toString(), move.at(1).toString(), readIdentity(line)};
        } else if (line.contains(QStringLiteral("trash"))) {
            // A trash is kept as a Move with an empty destination.
            left.moves << Move{line.value(QStringLiteral("trash")).toString(), QString(), readIdentity(line)};
        } else if (line.contains(QStringLiteral("partial"))) {
            left.partials << line.value(QStringLiteral("partial")).toString();
        }
    }
    if (!headRead)
        return std::nullopt;
    // The caller holds the lock while it handles the file, so no other start takes it meanwhile.
    lock = std::move(opened);
    return left;
}
