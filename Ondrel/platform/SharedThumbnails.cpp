#include "SharedThumbnails.h"

#include "AppVersion.h"
#include "FileTypeSniff.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

#include <zlib.h>


namespace {

struct SizeClass
{
    const char *folder;
    int pixels;
};
constexpr SizeClass classes[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

const SizeClass &classFor(int pixels)
{
    for (const SizeClass &c : classes) {
        if (c.pixels >= pixels)
            return c;
    }
    return classes[std::size(classes) - 1];
}

QString md5Name(const QString &path)
{
    return QString::fromLatin1(
               QCryptographicHash::hash(SharedThumbnails::uri(path).toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QString failFolder()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = Marovel::appVersion();
    return SharedThumbnails::root() + QStringLiteral("/fail/marovel-") + version;
}

QString mtimeText(const QFileInfo &info)
{
    return QString::number(info.lastModified().toSecsSinceEpoch());
}

// zlib data of a zTXt or compressed iTXt chunk; empty when it is broken or too long for
// a tag.
QByteArray inflated(const QByteArray &data)
{
    QByteArray out(64 * 1024, Qt::Uninitialized);
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                   reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size())) != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

// The text chunks of a PNG file before its image data (tEXt, zTXt and iTXt). Read here
// rather than through QImageReader, whose text keys end at the first colon: "Thumb::URI"
// would come back as "Thumb".
} // namespace

QHash<QString, QString> SharedThumbnails::tags(const QString &file)
{
    QHash<QString, QString> text;
    // Other programs write the cache too: only a regular file is read there, never a pipe
    // or a link put at a thumbnail's name.
    QFile png;
    if (!RegularFile::open(png, file, RegularFile::Links::refuse) ||
        png.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return text;
    for (int chunks = 0; chunks < 64; ++chunks) {
        const QByteArray head = png.read(8);
        if (head.size() < 8)
            break;
        const quint32 length = (quint32(uchar(head[0])) << 24) | (quint32(uchar(head[1])) << 16) |
                               (quint32(uchar(head[2])) << 8) | quint32(uchar(head[3]));
        const QByteArray type = head.mid(4, 4);
        if (type == "IDAT" || type == "IEND" || length > 1024 * 1024)
            break;
        const QByteArray data = png.read(length);
        png.skip(4); // CRC
        if (data.size() != qsizetype(length))
            break;
        const qsizetype nul = data.indexOf('\0');
        if (nul <= 0)
            continue;
        const QString key = QString::fromLatin1(data.left(nul));
        if (type == "tEXt") {
            text.insert(key, QString::fromLatin1(data.mid(nul + 1)));
        } else if (type == "zTXt" && nul + 2 <= data.size()) {
            text.insert(key, QString::fromLatin1(inflated(data.mid(nul + 2))));
        } else if (type == "iTXt" && nul + 3 <= data.size()) {
            const bool compressed = data[nul + 1] != 0;
            const qsizetype language = data.indexOf('\0', nul + 3);
            const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
            if (translated < 0)
                continue;
            const QByteArray value = data.mid(translated + 1);
            text.insert(key, QString::fromUtf8(compressed ? inflated(value) : value));
        }
    }
    return text;
}

namespace {

// Whether the PNG at `file` carries the tags of `info` as it is now. The size is compared
// only when the thumbnail names one (the standard makes it optional).
bool tagsMatch(const QString &file, const QString &path, const QFileInfo &info)
{
    const QHash<QString, QString> text = SharedThumbnails::tags(file);
    if (text.value(QStringLiteral("Thumb::URI")) != SharedThumbnails::uri(path) ||
        text.value(QStringLiteral("Thumb::MTime")) != mtimeText(info))
        return false;
    const QString size = text.value(QStringLiteral("Thumb::Size"));
    return size.isEmpty() || size == QString::number(info.size());
}

// A cached thumbnail, when it is a regular file of a thumbnail's size (at most the largest
// class, with room for programs that make them a little larger).
QImage readThumbnail(const QString &file)
{
    QFile png;
    if (!RegularFile::open(png, file, RegularFile::Links::refuse))
        return {};
    QImageReader reader(&png, "png");
    const QSize size = reader.size();
    const int largest = 2 * classes[std::size(classes) - 1].pixels;
    if (!size.isValid() || size.width() > largest || size.height() > largest)
        return {};
    return reader.read();
}

// Writes the PNG through a private temporary file in the target's folder, then renames it
// over the target, so readers never see half a file.
bool writeAtomically(const QString &target, QImage image, const QString &path, const QFileInfo &info)
{
    const QString folder = QFileInfo(target).path();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    image.setText(QStringLiteral("Thumb::URI"), SharedThumbnails::uri(path));
    image.setText(QStringLiteral("Thumb::MTime"), mtimeText(info));
    image.setText(QStringLiteral("Thumb::Size"), QString::number(info.size()));
    image.setText(QStringLiteral("Thumb::Mimetype"), FileTypeSniff::ofFile(path).name());
    image.setText(QStringLiteral("Software"), QStringLiteral("Marovel"));
    QTemporaryFile temporary(folder + QStringLiteral("/marovel-XXXXXX.png")); // created 0600
    if (!temporary.open())
        return false;
    QImageWriter writer(&temporary, "png");
    if (!writer.write(image) || !temporary.flush())
        return false;
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return false;
    temporary.setAutoRemove(false); // renamed away
    return true;
}

} // namespace

QString SharedThumbnails::root()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/thumbnails");
}

QString SharedThumbnails::uri(const QString &path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

int SharedThumbnails::classPixels(int pixels)
{
    return classFor(pixels).pixels;
}

QString SharedThumbnails::thumbnailPath(const QString &path, int pixels)
{
    return root() + u'/' + QLatin1String(classFor(pixels).folder) + u'/' + md5Name(path);
}

bool SharedThumbnails::applies(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString cache = QFileInfo(root()).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    return cache.isEmpty() || !(real + u'/').startsWith(cache + u'/');
}

QImage SharedThumbnails::lookup(const QString &path, int pixels)
{
    const QFileInfo info(path);
    const QString name = md5Name(path);
    for (const SizeClass &c : classes) {
        if (c.pixels < classFor(pixels).pixels)
            continue;
        const QString file = root() + u'/' + QLatin1String(c.folder) + u'/' + name;
        if (!tagsMatch(file, path, info))
            continue;
        if (QImage image = readThumbnail(file); !image.isNull())
            return image;
    }
    return {};
}

bool SharedThumbnails::store(const QString &path, int pixels, const QImage &image)
{
    if (image.isNull() || !applies(path))
        return false;
    return writeAtomically(thumbnailPath(path, pixels), image, path, QFileInfo(path));
}

bool SharedThumbnails::hasFailed(const QString &path)
{
    return tagsMatch(failFolder() + u'/' + md5Name(path), path, QFileInfo(path));
}

void SharedThumbnails::recordFailure(const QString &path)
{
    if (!applies(path))
        return;
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    writeAtomically(failFolder() + u'/' + md5Name(path), mark, path, QFileInfo(path));
}
