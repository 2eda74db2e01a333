/*
 * Shows one file as a square picture: the icon looked up for it, replaced by a thumbnail image
 * once the provider delivers one. setFile and setSide change what is shown, and each then calls
 * request. request bumps a generation counter, so a reply started for an earlier file or size is
 * ignored when it lands. The BrowserState constructor routes icon lookups to the state's icons and
 * refreshes the icon when it changes for the current path. paintEvent prefers the image over the
 * icon and centres either, scaled to fit the square while keeping its proportions.
 */
#include "Thumb.h"

#include "BrowserState.h"
#include "ThumbnailProvider.h"
#include "WhenReady.h"

#include <QPainter>

#include <cmath>

// The lookup lambda captures state by reference, so it is only usable while that state object
// lives.
Thumb::Thumb(BrowserState &state, QWidget *parent)
    : Thumb(state.thumbs(), [&state](const QString &path, bool isDir) { return state.icons().icon(path, isDir); },
            parent)
{
    // Icons can change after the first lookup; only a change for the path shown now is looked up
    // again, with the current m_isDir.
    connect(&state.icons(), &FileIcons::iconChanged, this, [this, &state](const QString &path) {
        if (path != m_path)
            return;
        m_icon = state.icons().icon(m_path, m_isDir);
        update();
    });
}

Thumb::Thumb(ThumbnailProvider &provider, IconLookup icons, QWidget *parent)
    : QWidget(parent), m_provider(provider), m_icons(std::move(icons))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Thumb::setFile(const QString &path, bool isDir, bool thumbnail)
{
    // An unchanged call returns before request, so it starts no new load.
    if (path == m_path && isDir == m_isDir && thumbnail == m_thumbnail)
        return;
    const bool otherFile = path != m_path;
    m_path = path;
    m_isDir = isDir;
    m_thumbnail = thumbnail;
    m_icon = m_icons ? m_icons(path, isDir) : QIcon();
    // The old image survives only when the same file is set again with thumbnails on. It is drawn
    // until the new reply replaces it, so another file's picture is never shown.
    if (otherFile || !thumbnail)
        m_image = QImage();
    update();
    request();
}

void Thumb::setSide(double side)
{
    // Rejects NaN, infinities, zero and negative sides; an equal side skips the re-request.
    if (side == m_side || !std::isfinite(side) || side <= 0)
        return;
    m_side = side;
    updateGeometry();
    update();
    request();
}

void Thumb::request()
{
    // Incremented before the early return too, so a reply still pending becomes stale even when no
    // thumbnail is wanted now.
    const quint64 generation = ++m_generation;
    m_waiting = false;
    if (!m_thumbnail || m_isDir || !ThumbnailProvider::hasThumbnailExtension(m_path))
        return;
    m_waiting = true;
    whenReady(m_provider.thumbnail(m_path, m_side, 2), this, [this, generation](const QImage &image) {
        if (generation != m_generation)
            return; // made for a file or size shown before
        m_waiting = false;
        m_image = image; // none: the icon stays
        update();
    }, [this, generation](const std::exception_ptr &) {
        // A failure for an outdated request leaves m_waiting to the request that replaced it.
        if (generation == m_generation)
            m_waiting = false; // no thumbnail: the icon stays
    });
}

QSize Thumb::sizeHint() const
{
    // Rounded up, so a side of 64.5 hints 65 by 65 and the square is not clipped.
    const int side = int(std::ceil(m_side));
    return {side, side};
}

void Thumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF square(m_side, m_side);
    const QPointF centre = QRectF(rect()).center();
    if (!m_image.isNull()) {
        // deviceIndependentSize divides by the image's pixel ratio: a 128x96 image at ratio 2
        // counts as 64x48, and in a 64 square it is drawn 64x48, centred.
        const QSizeF shown = m_image.deviceIndependentSize().scaled(square, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(centre - QPointF(shown.width(), shown.height()) / 2, shown), m_image);
        return;
    }
    if (m_icon.isNull())
        return;
    // Truncated: a side of 64.7 asks for a 64-pixel pixmap at the screen's ratio; the scaling
    // below still fits it to the full square.
    const int side = int(m_side);
    const QPixmap pixmap = m_icon.pixmap(QSize(side, side), devicePixelRatioF());
    const QSizeF shown = pixmap.deviceIndependentSize().scaled(square, Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(centre - QPointF(shown.width(), shown.height()) / 2, shown), pixmap,
                       QRectF(pixmap.rect()));
}
