#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <poppler-qt6.h>

#include <memory>

// Opening and drawing PDF documents, shared by the text readers, thumbnails and the
// preview.
namespace PdfDocument {

// The document at `path`, unlocked with the empty password if it must be and set to draw
// antialiased; null when it cannot be opened or stays locked. Poppler's own messages are
// not printed.
std::unique_ptr<Poppler::Document> open(const QString &path);

// The first page drawn as large as fits in `box`, its proportions kept; a null image when
// the document has no first page or the page has no size.
QImage firstPage(const Poppler::Document &document, const QSize &box);

} // namespace PdfDocument
