#pragma once

#include <QHash>
#include <QImage>
#include <QString>

// The thumbnail cache shared with other programs, as the freedesktop Thumbnail Managing
// Standard lays it out under $XDG_CACHE_HOME/thumbnails: one PNG per file and size class
// (normal 128, large 256, x-large 512, xx-large 1024 pixels), named by the MD5 of the
// file's URI, tagged with the URI and the file's modification time; failures are recorded
// in fail/marovel-<version>/. Files inside the cache folder itself are never cached.
// Safe to call from several threads at once.
namespace SharedThumbnails {

// The cache folder: $XDG_CACHE_HOME/thumbnails.
QString root();
// The file's URI as the standard names it (file:///… percent-encoded).
QString uri(const QString &path);
// The size class that serves a square of `pixels`: the smallest that is as large, else
// the largest (1024).
int classPixels(int pixels);
// The cached thumbnail's path in the class for `pixels`.
QString thumbnailPath(const QString &path, int pixels);

// Whether the cache may hold the file: a regular local file outside the cache folder.
bool applies(const QString &path);
// A valid thumbnail of the file from the class for `pixels` or a larger one (other
// programs' included); null when there is none or it is stale (its URI or modification
// time differ from the file's).
QImage lookup(const QString &path, int pixels);
// Writes `image` (made to fit the class for `pixels`) for the file, with the standard's
// tags, atomically and readable by the user only. False when it cannot be written.
bool store(const QString &path, int pixels, const QImage &image);
// Whether Marovel failed on the file as it is now (same modification time and size).
bool hasFailed(const QString &path);
// The text tags of a PNG file (tEXt, zTXt, iTXt before its image data), by key.
QHash<QString, QString> tags(const QString &pngFile);
void recordFailure(const QString &path);

} // namespace SharedThumbnails
