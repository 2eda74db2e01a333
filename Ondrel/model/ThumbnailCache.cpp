#include "ThumbnailCache.h"

#include "FileItem.h"
#include "FileTypeSniff.h"
#include "HeifImage.h"
#include "ImageScaling.h"
#include "PdfDocument.h"
#include "RegularFile.h"
#include "SharedThumbnails.h"
#include "SystemThumbnailers.h"
#include "WorkerPools.h"

#include <QCache>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QPainter>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QtConcurrent>


#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace {

// The largest side made, whatever is asked: far beyond any view, and it keeps a request
// for an absurd size from allocating gigabytes.
constexpr int maxPixels = 4096;
constexpr int backgroundNice = 10;
// The most of an SVG drawing read for its thumbnail.
constexpr qint64 maxSvgBytes = qint64(64) << 20;

QThreadPool &pool()
{
    // Kept for the whole run, and so are its threads: a request starts its thread on the
    // caller's thread (the GUI thread, for a view), and starting one there took up to tens
    // of milliseconds on a busy machine after a pause in scrolling had let them expire.
    static QThreadPool *instance = [] {
        QThreadPool *pool =
            WorkerPools::lifelong(QStringLiteral("Thumbnails"), qMax(2, QThread::idealThreadCount() / 2));
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    return *instance;
}

// Thumbnails are background work: their threads, and the thumbnailer programs they start,
// give way to the interface when processors are scarce. Lowered once per thread.
void giveWayToTheInterface()
{
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, pid_t(gettid()), backgroundNice);
    }
}

QSize fitted(const QSizeF &natural, int pixels)
{
    const QSize size = natural.scaled(pixels, pixels, Qt::KeepAspectRatio).toSize();
    return size.expandedTo(QSize(1, 1));
}

// Documents in PDF form under another name (Illustrator drawings, for one).
bool startsWithPdfHeader(const QString &path)
{
    return RegularFile::read(path, 5) == QByteArray("%PDF-");
}

QImage raster(const QString &path, int pixels)
{
    QFile file;
    if (!RegularFile::open(file, path))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    // The JPEG reader reduces while decoding, on this thread; other readers reduce through
    // Qt's pooled scaling, so their images are read whole and reduced here.
    const QSize natural = reader.size();
    const bool reducedWhileDecoding = reader.format() == "jpeg";
    // A declared size too large to decode is refused before anything is decoded; a JPEG
    // is decoded at as little as an eighth of each side.
    if (natural.isValid() && !ImageScaling::decodable(reducedWhileDecoding ? natural / 8 : natural))
        return {};
    if (reducedWhileDecoding && natural.isValid() && (natural.width() > pixels || natural.height() > pixels))
        reader.setScaledSize(fitted(natural, pixels));
    return ImageScaling::fittedDown(reader.read(), pixels);
}

QImage svg(const QString &path, int pixels)
{
    const std::optional<QByteArray> drawing = RegularFile::read(path, maxSvgBytes);
    if (!drawing)
        return {};
    QSvgRenderer renderer(*drawing); // compressed (.svgz) ones too
    if (!renderer.isValid())
        return {};
    QSizeF natural = renderer.viewBoxF().size();
    if (natural.isEmpty())
        natural = renderer.defaultSize();
    if (natural.isEmpty())
        natural = QSizeF(1, 1);
    QImage image(fitted(natural, pixels), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    ImageScaling::paintInBands(image,
                               [&renderer](QPainter &painter) { renderer.render(&painter); });
    return image;
}

bool canReadRaster(const QString &path)
{
    QFile file;
    return RegularFile::open(file, path) && QImageReader(&file).canRead();
}

QImage pdf(const QString &path, int pixels)
{
    const std::unique_ptr<Poppler::Document> document = PdfDocument::open(path);
    if (!document)
        return {};
    return ImageScaling::fittedDown(PdfDocument::firstPage(*document, QSize(pixels, pixels)), pixels);
}

} // namespace

struct ThumbnailCache::State
{
    mutable QMutex lock;
    QCache<QString, QImage> cache{ThumbnailCache::defaultByteLimit}; // cost in bytes
};

namespace {

// The key keeps the whole part of the size: 84.9 and 84 points share one entry. None
// for a size that is not a positive finite number within 64 bits.
std::optional<QString> keyFor(const QString &path, double size)
{
    constexpr double largest = double(std::numeric_limits<qint64>::max());
    if (!std::isfinite(size) || size <= 0 || size >= largest || path.isEmpty())
        return std::nullopt;
    return FileItem::identityPath(path) + u'|' + QString::number(qint64(size));
}

} // namespace

ThumbnailCache::ThumbnailCache() : m_state(std::make_shared<State>()) {}

ThumbnailCache::~ThumbnailCache() = default;

QImage ThumbnailCache::generate(const QString &path, int pixels, const std::function<bool()> &cancelled)
{
    if (pixels < 1)
        return {};
    // Only a regular file is read, and only the one opened here: every reader below opens
    // this descriptor's file by its /proc name, so neither a pipe nor a device at the name,
    // nor one swapped in meanwhile, can block or never end.
    const UniqueFd fd = RegularFile::open(path);
    if (!fd.valid())
        return {};
    const QString opened = RegularFile::descriptorPath(fd.get());
    pixels = qMin(pixels, maxPixels);
    const QMimeType type = FileTypeSniff::ofFile(path);
    if (type.inherits(QStringLiteral("application/pdf")) || startsWithPdfHeader(opened))
        return pdf(opened, pixels);
    if (type.inherits(QStringLiteral("image/svg+xml")) ||
        type.inherits(QStringLiteral("image/svg+xml-compressed")))
        return svg(opened, pixels);
    if (HeifImage::isHeif(opened))
        return HeifImage::read(opened, pixels, cancelled); // a grid stops at its next tile
    if (canReadRaster(opened))
        return raster(opened, pixels);
    // What Qt, poppler and libheif cannot draw (videos, for one) goes to the thumbnailer
    // the system has for its type.
    return SystemThumbnailers::thumbnail(path, pixels, cancelled);
}

QImage ThumbnailCache::make(const QString &path, int pixels, const std::function<bool()> &cancelled)
{
    if (pixels < 1)
        return {};
    pixels = qMin(pixels, maxPixels);
    if (!SharedThumbnails::applies(path) || pixels > SharedThumbnails::classPixels(maxPixels))
        return generate(path, pixels, cancelled);
    if (QImage shared = SharedThumbnails::lookup(path, pixels); !shared.isNull())
        return ImageScaling::fittedDown(shared, pixels);
    if (SharedThumbnails::hasFailed(path))
        return {};
    // Made at the size of its class, so other programs can use it too.
    const int classPixels = SharedThumbnails::classPixels(pixels);
    const QImage image = generate(path, classPixels, cancelled);
    if (image.isNull()) {
        if (!(cancelled && cancelled()))
            SharedThumbnails::recordFailure(path);
        return {};
    }
    SharedThumbnails::store(path, pixels, image);
    return ImageScaling::fittedDown(image, pixels);
}

QFuture<QImage> ThumbnailCache::thumbnail(const QString &pathIn, double size, double scale)
{
    const std::optional<QString> key = keyFor(pathIn, size);
    if (!key)
        return QtFuture::makeReadyFuture(QImage());
    if (QImage hit = cached(pathIn, size, scale); !hit.isNull())
        return QtFuture::makeReadyFuture(hit);

    const QString path = FileItem::identityPath(pathIn);
    const double ratio = std::isfinite(scale) && scale > 1 ? scale : 1.0;
    const int pixels = int(qMin(std::ceil(size * ratio), double(maxPixels)));
    return QtConcurrent::run(
        &pool(), [state = m_state, path, key = *key, pixels, ratio](QPromise<QImage> &promise) {
            giveWayToTheInterface();
            QImage image = make(path, pixels, [&promise] { return promise.isCanceled(); });
            if (image.isNull()) {
                promise.addResult(image); // not kept: the next request tries again
                return;
            }
            image.setDevicePixelRatio(ratio);
            {
                QMutexLocker locker(&state->lock);
                state->cache.insert(key, new QImage(image), image.sizeInBytes());
            }
            promise.addResult(image);
        });
}

QImage ThumbnailCache::cached(const QString &path, double size, double)
{
    const std::optional<QString> key = keyFor(path, size);
    if (!key)
        return {};
    // Asked while painting: never waits for a worker storing its image (a background
    // thread, which may wait long for a processor). A miss then is asked again through
    // thumbnail(), which finds the image stored.
    const std::unique_lock<QMutex> locker(m_state->lock, std::try_to_lock);
    if (!locker.owns_lock())
        return {};
    const QImage *hit = m_state->cache.object(*key);
    return hit ? *hit : QImage();
}

qsizetype ThumbnailCache::byteLimit() const
{
    QMutexLocker locker(&m_state->lock);
    return m_state->cache.maxCost();
}

void ThumbnailCache::setByteLimit(qsizetype bytes)
{
    QMutexLocker locker(&m_state->lock);
    m_state->cache.setMaxCost(qMax<qsizetype>(0, bytes));
}

qsizetype ThumbnailCache::keptBytes() const
{
    QMutexLocker locker(&m_state->lock);
    return m_state->cache.totalCost();
}
