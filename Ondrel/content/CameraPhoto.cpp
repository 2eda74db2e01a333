#include "ContentPatterns.h"
#include "Extractor.h"
#include "NameReading.h"
#include "NamingCore.h"
#include "RegularFile.h"
#include "ScenarioDetector.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <mutex>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The XMP toolkit's set-up is not thread-safe; do it once before any reading.
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // HEIC/HEIF photos keep their EXIF in the ISO media container.
        Exiv2::enableBMFF(true);
    });
}

// The open file as a local file for Exiv2 (never taken for a remote address), named by its
// descriptor so that what Exiv2 opens is the regular file opened here.
Exiv2::BasicIo::AutoPtr localFile(const UniqueFd &fd)
{
    return Exiv2::BasicIo::AutoPtr(
        new Exiv2::FileIo(QFile::encodeName(RegularFile::descriptorPath(fd.get())).toStdString()));
}

} // namespace

namespace ScenarioDetector {

bool isCameraPhoto(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    prepareExiv2();
    try {
        const UniqueFd fd = RegularFile::open(path);
        if (!fd.valid())
            return false;
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(localFile(fd));
        if (!image.get())
            return false;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        for (const char *key : {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.LensModel",
                                "Exif.Photo.DateTimeOriginal"}) {
            if (exif.findKey(Exiv2::ExifKey(key)) != exif.end())
                return true;
        }
        return false;
    } catch (const std::exception &) {
        // Not an image, or one whose metadata cannot be read.
        return false;
    }
}

bool isCameraPhoto(const QUrl &url)
{
    return url.isLocalFile() && isCameraPhoto(url.toLocalFile());
}

bool isCameraName(const QString &fileName)
{
    using ContentPatterns::Id;
    const QFileInfo info(fileName);
    const QString stem = info.completeBaseName();
    if (Rx::matches(ContentPatterns::get(Id::scannerName), stem))
        return true;
    const QString ext = info.suffix().toLower();
    if (ext == u"png" || ext == u"gif" || ext == u"bmp")
        return false;
    return Rx::matches(ContentPatterns::get(Id::cameraName), stem);
}

QDate captureDay(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    QString day;
    if (Extractor::imageExt().contains(Extractor::pathExtension(path)))
        day = Core::captureDate(path);
    if (day.isEmpty() && isCameraName(fileName))
        day = NameReading::read(fileName).date;
    return QDate::fromString(day, Qt::ISODate);
}

} // namespace ScenarioDetector

namespace Core {

namespace {

QString exifOriginalTime(const QString &path)
{
    prepareExiv2();
    try {
        const UniqueFd fd = RegularFile::open(path);
        if (!fd.valid())
            return QString();
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(localFile(fd));
        if (!image.get())
            return QString();
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        if (it == exif.end())
            return QString();
        return QString::fromStdString(it->toString());
    } catch (const std::exception &) {
        return QString();
    }
}

// The value of a PNG's tEXt chunk with this key; empty when there is none. (Qt's image
// reader cannot give keys with spaces, such as the "Creation Time" screenshot tools write.)
QString pngText(const QString &path, const QByteArray &key)
{
    QFile file;
    if (!RegularFile::open(file, path) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return QString();
    // Bounded: a broken length cannot make the walk long.
    for (int chunks = 0; chunks < 4096; ++chunks) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            break;
        const quint32 length = (quint32(quint8(head[0])) << 24) | (quint32(quint8(head[1])) << 16)
                               | (quint32(quint8(head[2])) << 8) | quint32(quint8(head[3]));
        const QByteArray type = head.mid(4, 4);
        if (type == "IEND" || length > 0x7fffffffu)
            break;
        if (type == "tEXt" && length < 65536) {
            const QByteArray data = file.read(length);
            const qsizetype zero = data.indexOf('\0');
            if (zero > 0 && data.left(zero) == key)
                return QString::fromLatin1(data.mid(zero + 1));
            file.seek(file.pos() + 4);
            continue;
        }
        if (!file.seek(file.pos() + qint64(length) + 4))
            break;
    }
    return QString();
}

// The capture time as Exif ("2022:06:14 09:41:07"), RFC 2822 (what PNG writers put into
// "Creation Time") or ISO 8601 writes it.
QDateTime parsedTime(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime time = QDateTime::fromString(t, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!time.isValid())
        time = QDateTime::fromString(t, Qt::RFC2822Date);
    if (!time.isValid())
        time = QDateTime::fromString(t, Qt::ISODate);
    if (!time.isValid())
        time = QLocale::c().toDateTime(t, QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    return time;
}

} // namespace

QString captureDate(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    QString written = exifOriginalTime(path);
    if (written.isEmpty())
        written = pngText(path, "Creation Time");
    const QDateTime time = parsedTime(written);
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace Core

#pragma GCC diagnostic pop
