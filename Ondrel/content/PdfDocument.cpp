/*
 * Opens PDF documents through Poppler and draws their first page. open silences Poppler's
 * messages, opens the file through a descriptor, tries the empty password on a locked document and
 * turns on antialiasing. firstPage renders page 0 scaled to fit a box.
 */
#include "PdfDocument.h"

#include "RegularFile.h"

#include <mutex>

namespace PdfDocument {

namespace {

void quietPoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The handler drops every message; call_once installs it only once, even when several
        // threads open documents at once.
        Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    });
}

} // namespace

std::unique_ptr<Poppler::Document> open(const QString &path)
{
    quietPoppler();
    // Poppler opens the regular file opened here, by its descriptor's name, and keeps its
    // own descriptor of it.
    const UniqueFd fd = RegularFile::open(path);
    if (!fd.valid())
        return {};
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(RegularFile::descriptorPath(fd.get()));
    if (!document)
        return {};
    if (document->isLocked()) {
        document->unlock(QByteArray(), QByteArray());
        if (document->isLocked())
            return {};
    }
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return document;
}

QImage firstPage(const Poppler::Document &document, const QSize &box)
{
    const std::unique_ptr<Poppler::Page> page = document.page(0);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    if (points.isEmpty())
        return {};
    // The scale is the smaller of the two fits. For example, an A4 page of 595×842 points in a
    // 300×400 box gives min(0.504, 0.475), so 34.2 dpi and an image of about 283×400.
    const double dpi = 72.0 * qMin(box.width() / points.width(), box.height() / points.height());
    return page->renderToImage(dpi, dpi);
}

} // namespace PdfDocument
