#pragma once

#include "ThumbnailProvider.h"

#include <QFuture>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// Square thumbnails of files for one window, kept in memory up to a byte limit: past it the
// least recently used go first, so scrolling through thousands of images stays bounded.
// Raster images are read scaled (never enlarged), HEIC/HEIF photos decoded upright, SVG
// drawings and the first page of a PDF drawn to fit the square; other files go to the
// system's thumbnailers. Behind the memory sits the shared disk cache of thumbnails
// (SharedThumbnails), read first and written with what is made. Generation runs on a pool of
// its own, never on the calling thread. Only the cache is serialised: two requests for the
// same file and size made before either finished both generate, and the later answer stays.
// The object can be destroyed while generations run; they finish without it.
class ThumbnailCache : public ThumbnailProvider
{
public:
    static constexpr qsizetype defaultByteLimit = qsizetype(128) << 20;

    ThumbnailCache();
    ~ThumbnailCache() override;

    ThumbnailCache(const ThumbnailCache &) = delete;
    ThumbnailCache &operator=(const ThumbnailCache &) = delete;

    // The thumbnail of the file at `path` for a square of `size` points on a screen of
    // `scale` pixels per point (below 1 counts as 1); the image carries that scale as its
    // device pixel ratio. A null image when none can be made, or when `size` is not a
    // positive finite number. Sizes with the same whole part share one entry (84.9 and 84).
    // A failure is not kept, so a later request tries again. Thread-safe.
    QFuture<QImage> thumbnail(const QString &path, double size, double scale) override;
    // The kept thumbnail for the same key, without making one; counts as a use. Never
    // waits: null too while a worker is storing an image at that moment.
    QImage cached(const QString &path, double size, double scale) override;

    // The most bytes of pixels kept; a smaller limit drops the least recently used now.
    // An image larger than the limit is handed out but not kept.
    qsizetype byteLimit() const;
    void setByteLimit(qsizetype bytes);
    qsizetype keptBytes() const;

    // The image made for the file at `path` to fit a square of `pixels` pixels, on the
    // calling thread; null when none can be made (or `cancelled` said so meanwhile).
    // Raster images, HEIC/HEIF photos, SVG drawings and PDF documents are drawn here;
    // anything else by the system's thumbnailer for its type.
    static QImage generate(const QString &path, int pixels, const std::function<bool()> &cancelled = {});
    // The same through the shared thumbnail cache: a valid thumbnail there is used without
    // decoding the file; what is generated is written there, and a failure is recorded so
    // the file is not tried again until it changes.
    static QImage make(const QString &path, int pixels, const std::function<bool()> &cancelled = {});

private:
    struct State;
    std::shared_ptr<State> m_state;
};
