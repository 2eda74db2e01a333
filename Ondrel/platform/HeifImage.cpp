#include "HeifImage.h"

#include "HeifLayout.h"
#include "ImageScaling.h"
#include "RegularFile.h"

#include <QFile>

#include <libheif/heif.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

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

// Whether what the file's boxes declare may be decoded: a canvas and its tiles each within
// the largest decode, not more tiles than a photo has, and no more pixels than a photo of
// the file's size holds.
bool affordable(const QString &path)
{
    QFile file;
    if (!RegularFile::open(file, path))
        return false;
    const std::optional<HeifLayout::Cost> cost = HeifLayout::primaryCost(file);
    return cost && cost->pixels * 4 <= 2 * ImageScaling::largestDecode &&
           cost->tiles <= HeifImage::mostTiles && HeifImage::plausibleCost(cost->pixels, file.size());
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

// The primary image decoded upright and its reduction by `fit`, which gives the square
// side to fit it in from its size (0: as it is). The reduction reads libheif's pixels in
// place: a large photo is held once at full size, not twice.
QImage decodePrimary(const QString &path, const std::function<int(QSize)> &fit)
{
    // libheif reads the regular file opened here, by its descriptor's name.
    const UniqueFd fd = RegularFile::open(path);
    if (!fd.valid())
        return {};
    const QString opened = RegularFile::descriptorPath(fd.get());
    if (!HeifImage::isHeif(opened) || !affordable(opened))
        return {};
    prepare();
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
    const QImage inPlace(pixels, width, height, stride, format);
    const int side = fit(inPlace.size());
    if (side > 0 && (width > side || height > side))
        return ImageScaling::fittedDown(inPlace, side);
    return inPlace.copy(); // libheif's pixels go with `image`
}

} // namespace

QImage HeifImage::read(const QString &path, int maxPixels)
{
    return decodePrimary(path, [maxPixels](QSize) { return maxPixels; });
}

QImage HeifImage::readReduced(const QString &path, qint64 pixelCount)
{
    return decodePrimary(path, [pixelCount](QSize size) {
        const QSize reduced = ImageScaling::reducedTo(size, pixelCount);
        return std::max(reduced.width(), reduced.height());
    });
}
