#include "ModelLoadRecord.h"

#include "MarovelPaths.h"
#include "RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qint64 readLimit = 64 * 1024;

QStringList linesOf(const QString &path)
{
    const QByteArray text = RegularFile::read(path, readLimit).value_or(QByteArray());
    return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
}

void writeLines(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        qWarning("Marovel: could not write %s: %s", qPrintable(path), qPrintable(file.errorString()));
}

} // namespace

ModelLoadRecord::ModelLoadRecord(QString folder)
    : m_folder(folder.isEmpty() ? MarovelPaths::appSupport() : std::move(folder))
{
}

QString ModelLoadRecord::stamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return path + u'|' + QString::number(info.size()) + u'|' +
           QString::number(info.lastModified().toMSecsSinceEpoch());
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
    while (passed.size() > keptFiles)
        passed.removeFirst();
    writeLines(passedPath(), passed);
}

void ModelLoadRecord::noteLoadStarted(const QString &stamp)
{
    writeLines(loadingPath(), {stamp});
}

void ModelLoadRecord::noteLoadEnded()
{
    QFile::remove(loadingPath());
}

bool ModelLoadRecord::wasInterrupted(const QString &stamp) const
{
    return !stamp.isEmpty() && linesOf(loadingPath()).value(0) == stamp;
}

QString ModelLoadRecord::passedPath() const
{
    return m_folder + QStringLiteral("/model-loads-passed");
}

QString ModelLoadRecord::loadingPath() const
{
    return m_folder + QStringLiteral("/model-load-under-way");
}
