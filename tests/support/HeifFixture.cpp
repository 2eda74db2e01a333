#include "HeifFixture.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QTransform>

#include <libheif/heif.h>

#include <cstring>
#include <mutex>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

void prepare()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

QByteArray cameraExif()
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = std::string("Fixture Phone");
    exif["Exif.Image.Model"] = std::string("F1");
    exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:03:05 14:22:00");
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
}

} // namespace

bool HeifFixture::canEncode()
{
    prepare();
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

bool HeifFixture::write(const QString &path, const QImage &upright)
{
    if (!canEncode())
        return false;
    // Stored a quarter turn to the left; orientation 6 turns it a quarter to the right.
    const QImage stored =
        upright.transformed(QTransform().rotate(-90)).convertToFormat(QImage::Format_RGB888);

    heif_image *image = nullptr;
    if (heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image).code != heif_error_Ok)
        return false;
    heif_image_add_plane(image, heif_channel_interleaved, stored.width(), stored.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < stored.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, stored.constScanLine(y), size_t(stored.width()) * 3);

    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
              heif_error_Ok;
    heif_image_handle *handle = nullptr;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 60);
        heif_encoding_options *options = heif_encoding_options_alloc();
        options->image_orientation = heif_orientation_rotate_90_cw;
        ok = heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
        heif_encoding_options_free(options);
        heif_encoder_release(encoder);
    }
    if (ok) {
        const QByteArray exif = cameraExif();
        ok = heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())).code ==
             heif_error_Ok;
    }
    if (ok)
        ok = heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(context);
    heif_image_release(image);
    return ok;
}

QImage HeifFixture::receiptImage()
{
    QImage page(560, 720, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 80;
    for (const QString &line : QString::fromUtf8(receiptText).split(u'\n')) {
        painter.drawText(50, y, line);
        y += 70;
    }
    return page;
}

bool HeifFixture::writeReceipt(const QString &path)
{
    if (write(path, receiptImage()))
        return true;
    QFile::remove(path);
    return QFile::copy(QStringLiteral(MAROVEL_SOURCE_DIR "/tests/support/fixtures/receipt.heic"), path);
}
