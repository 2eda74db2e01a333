// The transaction journal: one compact JSON record per line, only ever appended to.
#include "MarovelCore.h"

#include "CoreError.h"
#include "DataFiles.h"
#include "FileSystem.h"
#include "JsonCoding.h"
#include "Localization.h"
#include "MarovelPaths.h"

#include <QRegularExpression>

namespace MarovelCore {

void record(const Transaction &transaction)
{
    MarovelPaths::prepare();
    const QString journal = MarovelPaths::journal();
    // One write with O_APPEND per record, so records of two processes never interleave.
    if (int error = FileSystem::appendLine(journal, JsonCoding::compact(transaction.toJson())))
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
        return line.position > index && (line.id.isEmpty() || line.id == id);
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
