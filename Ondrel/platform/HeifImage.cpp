#include "HeifImage.h"

#include "HeifLayout.h"
#include "ImageScaling.h"
#include "RegularFile.h"

#include <QFile>
#include <QTransform>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

void prepare()
{
    static std::once_flag once;
    // Loads the decoder plugins once for the process; never undone (the process ends).
    std::call_once(once, [] { heif_init(nullptr); });
}

struct ContextFree
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleRelease
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};

// The size the primary image is decoded at before its transformations: the size its
// container declares (ispe), not the one left after cropping, which can make a huge
// picture look small. The larger of the two when they disagree.
QSize declaredSize(const heif_image_handle *handle)
{
    const QSize shown(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    const QSize stored(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
    const auto area = [](QSize size) { return qint64(size.width()) * size.height(); };
    return area(stored) > area(shown) ? stored : shown;
}

// What decoding the file's primary image costs, when its boxes declare what may be decoded:
// a canvas and its tiles each within the largest decode, not more tiles than a photo has,
// and no more pixels than a photo of the file's size holds.
std::optional<HeifLayout::Cost> affordableCost(const QString &path)
{
    QFile file;
    if (!RegularFile::open(file, path))
        return std::nullopt;
    const std::optional<HeifLayout::Cost> cost = HeifLayout::primaryCost(file);
    if (cost && cost->pixels * 4 <= 2 * ImageScaling::largestDecode &&
        cost->tiles <= HeifImage::mostTiles && HeifImage::plausibleCost(cost->pixels, file.size()))
        return cost;
    return std::nullopt;
}

} // namespace

bool HeifImage::plausibleCost(qint64 pixels, qint64 fileBytes)
{
    return pixels <= alwaysDecodedPixels
           || (pixels <= mostDecodedPixels && pixels <= mostPixelsPerByte * std::max<qint64>(fileBytes, 0));
}

bool HeifImage::isHeif(const QString &path)
{
    const QByteArray head = RegularFile::read(path, 64).value_or(QByteArray());
    if (head.size() < 12)
        return false;
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size())) ==
           heif_filetype_yes_supported;
}

namespace {

// The file libheif reads a grid's tiles from: the file itself, with each tile's hidden flag
// cleared as it is read, so that libheif gives a handle to each tile and decodes it alone.
struct TilesShown
{
    QFile file;
    QList<qint64> hiddenFlags;
    qint64 position = 0;
};

int64_t tilesPosition(void *data)
{
    return static_cast<TilesShown *>(data)->position;
}

int tilesRead(void *out, size_t size, void *data)
{
    auto *shown = static_cast<TilesShown *>(data);
    if (!shown->file.seek(shown->position) ||
        shown->file.read(static_cast<char *>(out), qint64(size)) != qint64(size))
        return -1;
    for (const qint64 at : std::as_const(shown->hiddenFlags)) {
        if (at >= shown->position && at < shown->position + qint64(size))
            static_cast<uint8_t *>(out)[at - shown->position] &= 0xFE;
    }
    shown->position += qint64(size);
    return 0;
}

int tilesSeek(int64_t position, void *data)
{
    static_cast<TilesShown *>(data)->position = position;
    return 0;
}

heif_reader_grow_status tilesWait(int64_t size, void *data)
{
    return size <= static_cast<TilesShown *>(data)->file.size()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader tilesReader = {1, &tilesPosition, &tilesRead, &tilesSeek, &tilesWait};

// Whether `transforms` turn a picture on its side.
bool sidesSwapped(const QList<HeifLayout::Transform> &transforms)
{
    int quarterTurns = 0;
    for (const HeifLayout::Transform &transform : transforms) {
        if (transform.kind == HeifLayout::Transform::rotation)
            quarterTurns += transform.quarterTurns;
    }
    return quarterTurns % 2 != 0;
}

// `image`, a reduction of a picture of `full` pixels, with `transforms` applied as they apply
// to the picture itself: turned, mirrored and cropped in the file's order.
QImage transformed(QImage image, QSizeF full, const QList<HeifLayout::Transform> &transforms)
{
    for (const HeifLayout::Transform &transform : transforms) {
        switch (transform.kind) {
        case HeifLayout::Transform::rotation:
            if (transform.quarterTurns != 0)
                image = image.transformed(QTransform().rotate(-90.0 * transform.quarterTurns));
            if (transform.quarterTurns % 2)
                full.transpose();
            break;
        case HeifLayout::Transform::mirror:
            image = image.mirrored(!transform.topToBottom, transform.topToBottom);
            break;
        case HeifLayout::Transform::crop: {
            // The clean aperture is centred on the picture's centre moved by the offsets.
            const double scale = image.width() / full.width();
            const double left = transform.horizontalOffset + (full.width() - transform.width) / 2;
            const double top = transform.verticalOffset + (full.height() - transform.height) / 2;
            const QRect kept =
                QRectF(left * scale, top * scale, transform.width * scale, transform.height * scale)
                    .toAlignedRect()
                    .intersected(image.rect());
            if (kept.isEmpty())
                return {};
            image = image.copy(kept);
            full = QSizeF(transform.width, transform.height).boundedTo(full);
            break;
        }
        }
    }
    return image;
}

// What `transforms` do to a picture when they only turn and mirror it, as a map of its
// pixels' centres; none when one of them crops.
std::optional<QTransform> orientation(const QList<HeifLayout::Transform> &transforms)
{
    QTransform result;
    for (const HeifLayout::Transform &transform : transforms) {
        if (transform.kind == HeifLayout::Transform::crop)
            return std::nullopt;
        if (transform.kind == HeifLayout::Transform::rotation)
            result *= QTransform().rotate(-90.0 * transform.quarterTurns);
        else
            result *=
                transform.topToBottom ? QTransform::fromScale(1, -1) : QTransform::fromScale(-1, 1);
    }
    return result;
}

// The primary image, a grid, decoded a tile at a time into its reduction by `fit`: the
// canvas is never held whole, only the tiles of one row of the grid, and `stop` is asked
// before each tile. An alpha plane of its own (no camera writes one) is left out.
QImage decodeGrid(const QString &opened, const HeifLayout::Grid &grid,
                  const std::function<int(QSize)> &fit, const std::function<bool()> &stop)
{
    if (qint64(grid.canvas.width()) * grid.tile.height() > HeifImage::largestTileRow)
        return {};
    // The canvas reduced as it is shown, to the size fittedDown() gives it. A crop is cut from
    // the reduced canvas, so the pixels decoded into never exceed those asked.
    const bool swapped = sidesSwapped(grid.transforms);
    const QSize shown = swapped ? grid.canvas.transposed() : grid.canvas;
    const int side = fit(shown);
    QSize reduced = grid.canvas;
    if (side > 0 && (shown.width() > side || shown.height() > side)) {
        const QSize fitted = shown.scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1});
        reduced = swapped ? fitted.transposed() : fitted;
    }

    TilesShown source;
    if (!RegularFile::open(source.file, opened))
        return {};
    source.hiddenFlags = grid.hiddenFlags;
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return {};
    heif_context_set_maximum_image_size_limit(context.get(), HeifImage::largestSide);
    if (heif_context_read_from_reader(context.get(), &tilesReader, &source, nullptr).code !=
        heif_error_Ok)
        return {};

    // Turned or mirrored, each reduced row is written where it goes in the upright picture,
    // rather than the reduction turned as a whole copy afterwards.
    const std::optional<QTransform> turn = orientation(grid.transforms);
    QImage turned;
    ImageScaling::Reduction::RowSink sink;
    if (turn && !turn->isIdentity()) {
        const QRectF bounds = turn->mapRect(QRectF(QPointF(0, 0), QSizeF(reduced)));
        turned = QImage(bounds.size().toSize(), QImage::Format_RGBX8888);
        if (turned.isNull())
            return {};
        // A pixel (x, y) goes to origin + (x * m11 + y * m21, x * m12 + y * m22).
        const QPointF first = turn->map(QPointF(0.5, 0.5)) - bounds.topLeft();
        const int originX = int(std::floor(first.x())), originY = int(std::floor(first.y()));
        const int m11 = qRound(turn->m11()), m21 = qRound(turn->m21());
        const int m12 = qRound(turn->m12()), m22 = qRound(turn->m22());
        sink = [&turned, originX, originY, m11, m21, m12, m22,
                width = reduced.width()](int y, const uchar *line) {
            const auto *pixels = reinterpret_cast<const quint32 *>(line);
            for (int x = 0; x < width; ++x) {
                const int toX = originX + x * m11 + y * m21, toY = originY + x * m12 + y * m22;
                reinterpret_cast<quint32 *>(turned.scanLine(toY))[toX] = pixels[x];
            }
        };
    }
    ImageScaling::Reduction reduction(grid.canvas, reduced, QImage::Format_RGBX8888, sink);
    const int columns = grid.columns;
    const int rows = int(grid.tiles.size() / columns);
    std::vector<uchar> line(size_t(grid.canvas.width()) * 4);
    for (int row = 0; row < rows; ++row) {
        std::vector<std::unique_ptr<heif_image, ImageRelease>> tiles;
        for (int column = 0; column < columns; ++column) {
            if (stop && stop())
                return {};
            heif_image_handle *rawHandle = nullptr;
            if (heif_context_get_image_handle(context.get(), grid.tiles[row * columns + column],
                                              &rawHandle)
                    .code != heif_error_Ok)
                return {};
            const std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
            heif_image *rawImage = nullptr;
            if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                  heif_chroma_interleaved_RGBA, nullptr)
                    .code != heif_error_Ok)
                return {};
            tiles.emplace_back(rawImage);
            if (heif_image_get_width(rawImage, heif_channel_interleaved) != grid.tile.width() ||
                heif_image_get_height(rawImage, heif_channel_interleaved) != grid.tile.height())
                return {};
        }
        const int top = row * grid.tile.height();
        const int height = std::min(grid.tile.height(), grid.canvas.height() - top);
        for (int y = 0; y < height; ++y) {
            for (int column = 0; column < columns; ++column) {
                int stride = 0;
                const uint8_t *pixels = heif_image_get_plane_readonly(
                    tiles[size_t(column)].get(), heif_channel_interleaved, &stride);
                if (!pixels)
                    return {};
                const int left = column * grid.tile.width();
                const int width = std::min(grid.tile.width(), grid.canvas.width() - left);
                std::memcpy(line.data() + size_t(left) * 4, pixels + qsizetype(y) * stride,
                            size_t(width) * 4);
            }
            reduction.addRow(line.data());
        }
    }
    if (sink)
        return reduction.finished() ? turned : QImage();
    return transformed(reduction.result(), grid.canvas, grid.transforms);
}

// The primary image decoded upright and its reduction by `fit`, which gives the square
// side to fit it in from its size (0: as it is). A grid reduced is decoded a tile at a time;
// anything else is decoded whole by libheif, up to `mostWhole` pixels, and reduced from its
// pixels in place: a large photo is held once at full size, not twice.
QImage decodePrimary(const QString &path, const std::function<int(QSize)> &fit, bool reduced,
                     qint64 mostWhole, const std::function<bool()> &stop)
{
    // libheif reads the regular file opened here, by its descriptor's name.
    const UniqueFd fd = RegularFile::open(path);
    if (!fd.valid())
        return {};
    const QString opened = RegularFile::descriptorPath(fd.get());
    if (!HeifImage::isHeif(opened))
        return {};
    const std::optional<HeifLayout::Cost> cost = affordableCost(opened);
    if (!cost)
        return {};
    prepare();
    if (reduced) {
        QFile file;
        if (!RegularFile::open(file, opened))
            return {};
        if (const std::optional<HeifLayout::Grid> grid = HeifLayout::primaryGrid(file))
            return decodeGrid(opened, *grid, fit, stop);
    }
    // Anything else is decoded by libheif in one call that cannot be stopped.
    if (cost->pixels > mostWhole)
        return {};
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return {};
    // No side of any image in the file, a grid's tiles included, beyond the largest decode.
    heif_context_set_maximum_image_size_limit(context.get(), HeifImage::largestSide);
    const QByteArray name = QFile::encodeName(opened);
    if (heif_context_read_from_file(context.get(), name.constData(), nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    if (!ImageScaling::decodable(declaredSize(handle.get())))
        return {};

    // Default decoding options apply the container's transformations (irot, imir, clap);
    // the EXIF orientation tag is ignored, as the format requires.
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width < 1 || height < 1)
        return {};

    // An opaque photo's alpha bytes are all 255: its pixels are RGBX.
    const QImage::Format format = heif_image_handle_has_alpha_channel(handle.get())
                                      ? QImage::Format_RGBA8888
                                      : QImage::Format_RGBX8888;
    const int side = fit(QSize(width, height));
    if (side > 0 && (width > side || height > side))
        return ImageScaling::fittedDown(QImage(pixels, width, height, stride, format), side);
    // The pixels stay libheif's, released with the last copy of the picture.
    const auto release = [](void *owned) { heif_image_release(static_cast<heif_image *>(owned)); };
    return QImage(pixels, width, height, stride, format, release, image.release());
}

} // namespace

QImage HeifImage::read(const QString &path, int maxPixels, const std::function<bool()> &stop)
{
    return decodePrimary(
        path, [maxPixels](QSize) { return maxPixels; }, maxPixels > 0, mostDecodedPixels, stop);
}

QImage HeifImage::readReduced(const QString &path, qint64 pixelCount,
                              const std::function<bool()> &stop)
{
    return decodePrimary(
        path,
        [pixelCount](QSize size) {
            const QSize reduced = ImageScaling::reducedTo(size, pixelCount);
            return std::max(reduced.width(), reduced.height());
        },
        true, mostWholePixels, stop);
}
