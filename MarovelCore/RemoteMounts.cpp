#include "RemoteMounts.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace RemoteMounts {

namespace {

// A mount point as the table writes it: space, tab, newline and backslash as octal escapes.
QString unescaped(const QByteArray &field)
{
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                text += char(code);
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return QFile::decodeName(text);
}

bool holds(const QString &mountPoint, const QString &path)
{
    if (mountPoint == u"/")
        return true;
    return path == mountPoint || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == u'/');
}

QByteArray table()
{
    if (const std::shared_ptr<const QByteArray> installed = tableOverride().current())
        return *installed;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Overridable<QByteArray> &tableOverride()
{
    static Overridable<QByteArray> slot;
    return slot;
}

bool isRemoteType(const QString &fsType)
{
    static const QStringList network = {
        QStringLiteral("nfs"),  QStringLiteral("nfs4"),      QStringLiteral("cifs"),  QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("ncpfs"),    QStringLiteral("afs"),   QStringLiteral("coda"),
        QStringLiteral("9p"),   QStringLiteral("ceph"),      QStringLiteral("glusterfs"), QStringLiteral("lustre"),
        QStringLiteral("davfs"), QStringLiteral("ocfs2"),    QStringLiteral("gfs2"),
    };
    // Every FUSE file system: its answers come from a process that may be waiting on a network.
    return fsType == u"fuse" || fsType.startsWith(QLatin1String("fuse.")) || network.contains(fsType);
}

QString typeOf(const QByteArray &mountInfo, const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    QString bestPoint;
    QString bestType;
    for (const QByteArray &line : mountInfo.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 5 || separator < 6 || separator + 1 >= fields.size())
            continue;
        const QString point = unescaped(fields[4]);
        // The innermost mount wins; of two on one point, the later one covers the earlier.
        if (holds(point, clean) && point.size() >= bestPoint.size()) {
            bestPoint = point;
            bestType = QString::fromUtf8(fields[separator + 1]);
        }
    }
    return bestType;
}

bool contains(const QString &path)
{
    return !path.isEmpty() && isRemoteType(typeOf(table(), path));
}

} // namespace RemoteMounts
