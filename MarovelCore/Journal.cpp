// The transaction journal: one compact JSON record per line, only ever appended to.
#include "MarovelCore.h"

#include "CoreError.h"
#include "DataFiles.h"
#include "FileSystem.h"
#include "JsonCoding.h"
#include "Localization.h"
#include "MarovelPaths.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>

namespace MarovelCore {

JournalLock::JournalLock(std::chrono::milliseconds longest)
{
    MarovelPaths::prepare();
    const QString path = MarovelPaths::journal() + QStringLiteral(".lock");
    // Never through a link at its name: the lock is a file of the data folder's own.
    m_file.reset(::open(QFile::encodeName(path).constData(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!m_file.valid())
        throw FileSystemError(L("无法锁定文件“%@”：%@", path, systemReason(errno)));
    // flock() cannot give up after a time: the lock is asked for without blocking, with
    // growing pauses between the tries, until it is free or the wait is over.
    const auto deadline = std::chrono::steady_clock::now() + longest;
    std::chrono::milliseconds pause{2};
    while (::flock(m_file.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
            throw FileSystemError(L("无法锁定文件“%@”：%@", path, systemReason(error)));
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            throw JournalBusyError();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

std::chrono::milliseconds JournalLock::wait()
{
    const auto installed = waitOverride().current();
    return installed ? *installed : defaultWait;
}

Overridable<std::chrono::milliseconds> &JournalLock::waitOverride()
{
    static Overridable<std::chrono::milliseconds> slot;
    return slot;
}

void record(const Transaction &transaction)
{
    const JournalLock lock;
    record({transaction}, lock);
}

void record(const QList<Transaction> &transactions, const JournalLock &)
{
    const QString journal = MarovelPaths::journal();
    QByteArray lines;
    for (const Transaction &transaction : transactions)
        lines += JsonCoding::compact(transaction.toJson()) + '\n';
    // One write with O_APPEND, cut off again should it stop short: under the lock nobody
    // else appends meanwhile, so the journal ends in whole records only.
    if (int error = FileSystem::appendLine(journal, lines))
        throw FileSystemError(L("无法写入文件“%@”：%@", journal, systemReason(error)));
}

QList<Transaction> history()
{
    return readJournal().transactions;
}

namespace {

// The id a damaged line still shows: records are written with their keys in order, so a
// line of this writer's that got as far as its id begins {"createdAt":"…","id":"…".
QString idShownBy(const QByteArray &line)
{
    static const QRegularExpression start(
        QStringLiteral(R"re(^\{"createdAt":"[^"]*","id":"([0-9A-Fa-f-]{36})")re"));
    const QRegularExpressionMatch match = start.match(QString::fromLatin1(line.left(120)));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

bool JournalContents::mayHideLaterRecordOf(qsizetype index) const
{
    const QString id = transactions.at(index).id;
    return std::any_of(unreadable.cbegin(), unreadable.cend(), [&](const Unreadable &line) {
        return line.position > index && line.id == id;
    });
}

JournalContents readJournal()
{
    const QString journal = MarovelPaths::journal();
    const auto bytes = DataFiles::readIfExists(journal);
    if (!bytes)
        return {};
    JournalContents contents;
    int lineNumber = 0;
    for (QByteArray line : bytes->split('\n')) {
        ++lineNumber;
        // Zeros are what a crash leaves where a record was being written; a record that
        // follows them on the same line is still read.
        qsizetype zeros = 0;
        while (zeros < line.size() && line.at(zeros) == '\0')
            ++zeros;
        if (zeros > 0) {
            contents.unreadable.append({contents.transactions.size(), QString()});
            line.remove(0, zeros);
        }
        if (line.isEmpty())
            continue;
        const QString source = QStringLiteral("%1:%2").arg(journal).arg(lineNumber);
        try {
            contents.transactions.append(Transaction::fromJson(JsonCoding::parse(line, source)));
        } catch (const DecodingError &) {
            // A record cut short by a crash, or a line that is no record at all: skipped and
            // counted, so one damaged line never hides the others.
            contents.unreadable.append({contents.transactions.size(), idShownBy(line)});
        }
    }
    return contents;
}

} // namespace MarovelCore
