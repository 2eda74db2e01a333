#include "QuickLookContent.h"

#include "DisplayHelpers.h"
#include "Extractor.h"
#include "FileLister.h"
#include "FileTypeSniff.h"
#include "HeifImage.h"
#include "ImageScaling.h"
#include "Localization.h"
#include "PdfDocument.h"
#include "RegularFile.h"
#include "TextDecoding.h"
#include "ThumbnailCache.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>


#include <memory>

namespace {

QImage readImage(const QString &path, const QSize &pixels)
{
    QImage image;
    if (HeifImage::isHeif(path)) {
        image = HeifImage::read(path);
    } else {
        QFile file;
        if (!RegularFile::open(file, path))
            return {};
        QImageReader reader(&file);
        reader.setAutoTransform(true);
        const QSize natural = reader.size();
        if (natural.isValid() && !ImageScaling::decodable(natural))
            return {}; // declares more pixels than are ever decoded
        if (natural.isValid() && (natural.width() > pixels.width() || natural.height() > pixels.height()))
            reader.setScaledSize(natural.scaled(pixels, Qt::KeepAspectRatio).expandedTo({1, 1}));
        image = reader.read();
    }
    if (!image.isNull() && (image.width() > pixels.width() || image.height() > pixels.height()))
        image = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage firstPdfPage(const QString &path, const QSize &pixels, int *pageCount)
{
    const std::unique_ptr<Poppler::Document> document = PdfDocument::open(path);
    if (!document)
        return {};
    *pageCount = document->numPages();
    return PdfDocument::firstPage(*document, pixels);
}

// The start of a text file, read as the extractor reads text: UTF-8 with repair, or the
// Chinese legacy character set when the bytes are not UTF-8 and the detector is sure. A
// sequence cut by the end of the bytes read is left out rather than shown as broken.
QString textStart(const QString &path)
{
    QFile file;
    if (!RegularFile::open(file, path))
        return {};
    const QByteArray bytes = file.read(QuickLookContent::textBytes);
    const bool whole = file.atEnd();
    QString text = TextDecoding::utf8(bytes, whole);
    if (text.contains(QChar(QChar::ReplacementCharacter))) {
        if (const auto charset = TextDecoding::detectChineseCharset(bytes)) {
            if (const auto decoded = TextDecoding::decode(bytes, *charset))
                text = *decoded;
        }
    }
    return text;
}

bool canReadImage(const QString &path)
{
    QFile file;
    return RegularFile::open(file, path) && QImageReader(&file).canRead();
}

bool isText(const QString &path, const QMimeType &type)
{
    return Extractor::textExt().contains(QFileInfo(path).suffix().toLower()) ||
           type.inherits(QStringLiteral("text/plain"));
}

} // namespace

QuickLookContent QuickLookContent::load(const QString &path, const QSize &pixels)
{
    QuickLookContent content;
    content.path = path;
    const QFileInfo info(path);
    content.exists = info.exists();
    content.isDir = info.isDir();
    content.modifiedText = content.exists ? dateStr(info.lastModified()) : QString();
    if (content.isDir) {
        content.iconName = QStringLiteral("folder");
        content.kindText = L("文件夹");
        return content;
    }

    // Only a regular file is opened to sniff its type; others are known by name alone.
    const QMimeType type = info.isFile()
                               ? FileTypeSniff::ofFile(path)
                               : QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    content.iconName = type.iconName();
    content.kindText = FileLister::kindOf(path, false); // as the list says it
    if (!info.isFile())
        return content;
    content.sizeText = sizeStr(info.size());
    if (info.size() == 0)
        return content;

    if (type.inherits(QStringLiteral("application/pdf"))) {
        content.image = firstPdfPage(path, pixels, &content.pageCount);
        if (!content.image.isNull())
            content.kind = Kind::pdf;
    } else if (isText(path, type)) {
        content.text = textStart(path);
        content.kind = Kind::text;
    } else if (canReadImage(path) || HeifImage::isHeif(path)) {
        content.image = readImage(path, pixels);
        if (!content.image.isNull())
            content.kind = Kind::image;
    } else if (ThumbnailProvider::hasThumbnailExtension(path)) {
        // Videos and office documents: their thumbnail at the window's size, made as the
        // icon grid makes it (shared cache, then the system's thumbnailer).
        content.image = ThumbnailCache::make(path, qMax(pixels.width(), pixels.height()));
        if (content.image.width() > pixels.width() || content.image.height() > pixels.height())
            content.image = content.image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!content.image.isNull())
            content.kind = Kind::image;
    }
    return content;
}
