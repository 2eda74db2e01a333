#include "PdfReader.h"

#include "PdfDocument.h"
#include "TextUtil.h"


#include <cmath>
#include <memory>

namespace PdfReader {

namespace {

constexpr qsizetype namingTextStop = 600;   // page text: stop at this many characters
constexpr qsizetype namingTextAccept = 200; // page text accepted without recognition
constexpr qsizetype namingOcrStop = 599;    // recognition: stop above this many
constexpr qsizetype ocrMargin = 40;         // recognition must beat page text by more
constexpr qsizetype minimumText = 20;       // shortest page text used at all
constexpr qsizetype indexOcrStop = Extractor::indexCut - 1;

qsizetype count(const QString &text)
{
    return TextUtil::graphemeCount(text);
}

struct Opened
{
    std::unique_ptr<Poppler::Document> document;
    QString prefix;
};

// The document, unlocked with the empty password if it must be; null when it cannot be
// opened or stays locked.
Opened open(const QString &path)
{
    Opened opened;
    std::unique_ptr<Poppler::Document> document = PdfDocument::open(path);
    if (!document)
        return opened;
    for (const char *key : {"Title", "Subject", "Keywords"}) {
        const QString value = document->info(QString::fromLatin1(key)).trimmed();
        if (!value.isEmpty())
            opened.prefix += Extractor::foldRadicals(value) + QLatin1Char('\n');
    }
    opened.document = std::move(document);
    return opened;
}

QString pageText(const Poppler::Document &document, int index)
{
    const std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page)
        return {};
    return Extractor::foldRadicals(page->text(QRectF()));
}

// The page drawn at the recognition scale; a null image when the page is missing or
// cannot be drawn.
QImage renderPage(const Poppler::Document &document, int index)
{
    const std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page)
        return {};
    const QSizeF size = page->pageSizeF();
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const double dpi = 72.0 * renderScale(size);
    QImage image = page->renderToImage(dpi, dpi);
    if (!image.isNull()) {
        const int dotsPerMeter = qRound(dpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    return image;
}

// Recognises the pages in order, each non-empty trimmed result followed by a line break,
// stopping after a rendered page once the text has more than `stopAbove` characters.
QString recognisePages(const Poppler::Document &document, const QList<int> &pages,
                       const Recognizer &recognize, qsizetype stopAbove)
{
    QString recognised;
    for (const int index : pages) {
        if (Extractor::stopped())
            break;
        const QImage image = renderPage(document, index);
        if (image.isNull())
            continue;
        const QString text = Extractor::foldRadicals(recognize(image)).trimmed();
        if (!text.isEmpty())
            recognised += text + QLatin1Char('\n');
        if (count(recognised) > stopAbove)
            break;
    }
    return recognised;
}

QList<int> allPages(int pageCount)
{
    QList<int> pages;
    for (int i = 0; i < pageCount; ++i)
        pages << i;
    return pages;
}

} // namespace

QString informationPrefix(const QString &path)
{
    return open(path).prefix;
}

namespace {

// One line of a page: its words left to right, its top and its height.
struct Line
{
    QString text;
    double top = 0;
    double height = 0;
};

// The words of a page gathered into lines: a word belongs to the line whose vertical
// middle it shares.
QList<Line> pageLines(const Poppler::Page &page)
{
    struct Word
    {
        QString text;
        QRectF box;
    };
    QList<Word> words;
    for (const std::unique_ptr<Poppler::TextBox> &box : page.textList())
        words << Word{box->text(), box->boundingBox()};
    std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        return a.box.center().y() < b.box.center().y()
               || (a.box.center().y() == b.box.center().y() && a.box.left() < b.box.left());
    });
    QList<QList<Word>> rows;
    for (const Word &word : words) {
        if (!rows.isEmpty()) {
            const QRectF &last = rows.last().first().box;
            if (std::abs(word.box.center().y() - last.center().y()) < last.height() / 2) {
                rows.last() << word;
                continue;
            }
        }
        rows << QList<Word>{word};
    }
    QList<Line> lines;
    for (QList<Word> &row : rows) {
        std::sort(row.begin(), row.end(), [](const Word &a, const Word &b) { return a.box.left() < b.box.left(); });
        Line line;
        line.top = row.first().box.top();
        QStringList texts;
        for (const Word &word : row) {
            texts << word.text;
            line.height = std::max(line.height, word.box.height());
            line.top = std::min(line.top, word.box.top());
        }
        line.text = texts.join(u' ').trimmed();
        if (!line.text.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

Heading firstPageHeading(const QString &path)
{
    const Opened opened = open(path);
    if (!opened.document)
        return {};
    const std::unique_ptr<Poppler::Page> page = opened.document->page(0);
    if (!page)
        return {};
    const QList<Line> lines = pageLines(*page);
    const double half = page->pageSizeF().height() / 2;
    QList<double> heights;
    double largest = 0;
    for (const Line &line : lines) {
        heights << line.height;
        if (line.top < half)
            largest = std::max(largest, line.height);
    }
    if (lines.size() < 2 || largest <= 0)
        return {};
    std::sort(heights.begin(), heights.end());
    // The title's text stands out from the body's.
    if (largest < heights[heights.size() / 2] * 1.2)
        return {};
    Heading heading;
    qsizetype i = 0;
    while (i < lines.size() && !(lines[i].top < half && lines[i].height >= largest * 0.9))
        ++i;
    QStringList title;
    for (; i < lines.size() && lines[i].height >= largest * 0.9; ++i)
        title << lines[i].text;
    heading.title = title.join(u' ');
    if (i < lines.size())
        heading.byline = lines[i].text;
    return heading;
}

QList<int> namingPages(int pageCount)
{
    if (pageCount <= 0)
        return {};
    if (pageCount < 4)
        return allPages(pageCount);
    return {0, 1, pageCount - 1};
}

double renderScale(const QSizeF &points)
{
    const double longer = std::max(points.width(), points.height());
    if (longer <= 0)
        return 1;
    const double scale = std::clamp(2200.0 / longer, 1.0, 3.0);
    // A banner or a large drawing (PDF pages reach 200 inches a side) at one pixel a point
    // would take up to 830 MB.
    const double pixels = points.width() * points.height() * scale * scale;
    if (pixels > double(Extractor::recognitionPixels))
        return scale * std::sqrt(double(Extractor::recognitionPixels) / pixels);
    return scale;
}

Extraction forNaming(const QString &path, const Recognizer &recognize)
{
    const Opened opened = open(path);
    if (!opened.document)
        return {QString(), ContentSource::pdf};
    const Poppler::Document &document = *opened.document;
    const QString &prefix = opened.prefix;
    const QList<int> pages = namingPages(document.numPages());

    QString collected;
    for (const int index : pages) {
        const QString text = pageText(document, index).trimmed();
        if (!text.isEmpty())
            collected += text + QLatin1Char('\n');
        if (count(collected) >= namingTextStop)
            break;
    }
    const QString layer = collected.trimmed();
    const qsizetype layerCount = count(layer);
    // A text layer of a font without a usable character map is no text: the pages are
    // recognised instead.
    const bool layerReadable = Extractor::isReadable(layer) && !Extractor::isBrokenText(layer);
    if (layerCount >= namingTextAccept && layerReadable)
        return Extractor::excerpt(prefix + layer, ContentSource::pdfText);

    const QString recognised = recognisePages(document, pages, recognize, namingOcrStop).trimmed();
    if (!recognised.isEmpty() && (count(recognised) > layerCount + ocrMargin || !layerReadable))
        return Extractor::excerpt(prefix + recognised, ContentSource::pdfOcr);
    if (layerCount >= minimumText && layerReadable)
        return Extractor::excerpt(prefix + layer, ContentSource::pdfText);
    const QString rest = (prefix + recognised).trimmed();
    if (rest.isEmpty())
        return {QString(), ContentSource::pdf};
    return Extractor::excerpt(rest, ContentSource::pdfOcr);
}

Extraction forIndex(const QString &path, const Recognizer &recognize)
{
    const Opened opened = open(path);
    if (!opened.document)
        return {QString(), ContentSource::pdf};
    const Poppler::Document &document = *opened.document;
    const QString &prefix = opened.prefix;
    const int pageCount = document.numPages();

    QString body;
    for (int index = 0; index < pageCount && !Extractor::stopped(); ++index) {
        const QString text = pageText(document, index);
        if (text.isEmpty())
            continue;
        body += text;
        body += QLatin1Char('\n');
        if (body.size() >= Extractor::indexCut && count(body) >= Extractor::indexCut)
            return {Extractor::cut(prefix + body, Extractor::indexCut), ContentSource::pdfText};
    }
    if (TextUtil::hasAtLeastGraphemes(body, minimumText) && Extractor::isReadable(body)
        && !Extractor::isBrokenText(body))
        return {Extractor::cut(prefix + body, Extractor::indexCut), ContentSource::pdfText};

    const QString recognised =
        recognisePages(document, allPages(pageCount), recognize, indexOcrStop);
    if (!recognised.isEmpty())
        return {Extractor::cut(prefix + recognised, Extractor::indexCut), ContentSource::pdfOcr};
    if (!body.isEmpty())
        return {Extractor::cut(prefix + body, Extractor::indexCut), ContentSource::pdfText};
    return {Extractor::cut(prefix, Extractor::indexCut), ContentSource::pdf};
}

} // namespace PdfReader
