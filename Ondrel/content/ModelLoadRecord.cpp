/*
 * Keeps two small text files in a folder: the stamps of model files whose load passed, newest last
 * and at most keptFiles of them, and a one-line note with the stamp of the load under way. Reads
 * go through RegularFile with links refused and a size limit. Writes replace the whole file by
 * renaming a temporary one over it. A mutex-guarded, process-wide set records the notes this
 * process wrote, so that endLoadsForQuit() can remove them and make every later noteLoadStarted()
 * fail.
 */
#include "ModelLoadRecord.h"

#include "MarovelPaths.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr qint64 readLimit = 64 * 1024;

QStringList linesOf(const QString &path)
{
    // A missing or unreadable file gives no lines, so hasPassed() and wasInterrupted() then answer
    // false.
    const QByteArray text = RegularFile::read(path, readLimit, RegularFile::Links::refuse).value_or(QByteArray());
    return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
}

// Writes a new file beside `path` and renames it over the name: a symbolic link there is
// replaced, never written through. False when it could not be written (a folder at the
// name, a full disk).
bool writeLines(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    const QByteArray text = (lines.join(u'\n') + u'\n').toUtf8();
    const bool written = file.write(text) == text.size() && file.flush();
    // After a successful rename the temporary name is gone, so auto-removal is turned off; on
    // failure `file` removes its temporary copy when it goes out of scope.
    if (written && std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0) {
        file.setAutoRemove(false);
        return true;
    }
    qWarning("Marovel: could not write %s", qPrintable(path));
    return false;
}

QString stampOf(const QString &path, const struct stat &info)
{
    // Seconds and nanoseconds to milliseconds: tv_sec 5 with tv_nsec 2500000 gives 5002.
    const auto ms = [](const timespec &t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    return path + u'|' + QString::number(qint64(info.st_size)) + u'|'
           + QString::number(std::max(ms(info.st_mtim), ms(info.st_ctim)));
}

// The load notes this process wrote and has not cleared yet.
QMutex notesLock;
QSet<QString> notesUnderWay;
bool quitting = false;

} // namespace

ModelLoadRecord::ModelLoadRecord(QString folder)
    : m_folder(folder.isEmpty() ? MarovelPaths::appSupport() : std::move(folder))
{
}

QString ModelLoadRecord::stamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return stampOf(path, info);
}

QString ModelLoadRecord::stamp(const QString &path, int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return {};
    return stampOf(path, info);
}

bool ModelLoadRecord::hasPassed(const QString &stamp) const
{
    return !stamp.isEmpty() && linesOf(passedPath()).contains(stamp);
}

void ModelLoadRecord::notePassed(const QString &stamp)
{
    QStringList passed = linesOf(passedPath());
    passed.removeAll(stamp);
    passed << stamp;
    // A stamp noted again moves to the end, so the stamps noted longest ago are dropped first once
    // more than keptFiles (8) are held.
    while (passed.size() > keptFiles)
        passed.removeFirst();
    writeLines(passedPath(), passed);
}

bool ModelLoadRecord::noteLoadStarted(const QString &stamp)
{
    QMutexLocker locker(&notesLock);
    // The flag is checked and the note is written under the same lock, so a quit cannot fall
    // between them and leave this note behind.
    if (quitting || !writeLines(loadNotePath(), {stamp}))
        return false;
    notesUnderWay.insert(loadNotePath());
    return true;
}

void ModelLoadRecord::noteLoadEnded()
{
    QMutexLocker locker(&notesLock);
    QFile::remove(loadNotePath());
    notesUnderWay.remove(loadNotePath());
}

bool ModelLoadRecord::wasInterrupted(const QString &stamp) const
{
    // Only the first line counts, as writeLines() gave the note a single stamp.
    return !stamp.isEmpty() && linesOf(loadNotePath()).value(0) == stamp;
}

void ModelLoadRecord::endLoadsForQuit()
{
    QMutexLocker locker(&notesLock);
    quitting = true;
    for (const QString &note : std::as_const(notesUnderWay))
        QFile::remove(note);
    notesUnderWay.clear();
}

QString ModelLoadRecord::passedPath() const
{
    return m_folder + QStringLiteral("/model-loads-passed");
}

QString ModelLoadRecord::loadNotePath() const
{
    return m_folder + QStringLiteral("/model-load-under-way");
}
