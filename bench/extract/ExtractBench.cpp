// Content extraction against the poppler and tesseract command-line tools, whole process
// against whole process:
//   extract_bench make-pdf FILE PAGES   writes a text-layer A4 document of PAGES pages
//   extract_bench pdf-text FILE         prints the index reader's text of FILE, as
//                                       `pdftotext -enc UTF-8 FILE -` prints poppler's
//   extract_bench make-pdfs FOLDER COUNT  writes COUNT documents of one to three A5 pages
//                                       of English or Chinese prose (alternately), for
//                                       the index benchmark's mixed corpus
//   extract_bench ocr                   recognition of one A4 page against tesseract
//   extract_bench ocr-page FILE.png     draws that page into FILE.png
//   extract_bench ocr-read FILE.png     recognises FILE.png once and prints the text: a
//                                       cold process, as the tesseract command line is
//   extract_bench photo-make FILE.jpg REDUCED.png
//                                       draws a 50-megapixel photo of a printed page into
//                                       FILE.jpg, and into REDUCED.png the same picture at
//                                       the size recognition reads it (16 megapixels)
//   extract_bench photo-read FILE.jpg   reads and recognises FILE.jpg as an image file is
//                                       (English interface), prints the text, and the
//                                       process's peak resident memory on standard error
#include "Extractor.h"
#include "Fixtures.h"
#include "Localization.h"
#include "PdfReader.h"
#include "TextRecognition.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include <sys/resource.h>

namespace {

double medianSeconds(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times << clock.nsecsElapsed() / 1e9;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool runTool(const QString &program, const QStringList &arguments, bool singleThread = false)
{
    QProcess process;
    if (singleThread) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("OMP_THREAD_LIMIT", "1");
        process.setProcessEnvironment(environment);
    }
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(300000) && process.exitCode() == 0;
}


// A4 pages of 30 lines of about 90 Latin characters and 6 lines of Chinese: 50 pages stay
// below the index reader's cut of 200,000 characters.
int makePdf(const QString &path, int pageCount)
{
    Fixtures::PdfBuilder builder;
    for (int p = 0; p < pageCount; ++p) {
        Fixtures::PdfBuilder::Page page;
        page.size = QSizeF(595, 842);
        page.fontSize = 8;
        for (int line = 0; line < 30; ++line)
            page.lines << QString("Page %1 line %2: the quick brown fox jumps over the lazy dog, "
                                  "invoice 2024-03-15 total 1234.56")
                              .arg(p + 1)
                              .arg(line + 1);
        for (int line = 0; line < 6; ++line)
            page.lines << QString::fromUtf8("第%1页 增值税电子普通发票 开票日期：2024年03月15日 价税合计")
                              .arg(p + 1);
        builder.addPage(page);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(builder.build()) < 0)
        return 1;
    return 0;
}

int makePdfs(const QString &folder, int count)
{
    static const QStringList english{
        "account", "balance", "contract", "deliver", "estimate", "finance", "garden", "harbor",
        "invoice", "journey", "kitchen", "ledger", "market", "notice", "office", "payment",
        "quarter", "receipt", "station", "ticket", "update", "voyage", "window", "yellow",
        "the", "of", "and", "to", "in", "is", "for", "with", "on", "by", "this", "that"};
    static const QStringList chinese{
        "发票", "合同", "付款", "日期", "金额", "客户", "项目", "报告", "会议", "计划", "市场",
        "财务", "预算", "税率", "公司", "银行", "账户", "地址", "电话", "说明", "我们", "已经"};
    if (!QDir().mkpath(folder))
        return 1;
    std::mt19937 random(20251212);
    for (int i = 0; i < count; ++i) {
        const bool inChinese = i % 2 == 1;
        const QStringList &words = inChinese ? chinese : english;
        Fixtures::PdfBuilder builder;
        const int pages = 1 + i % 3;
        for (int p = 0; p < pages; ++p) {
            Fixtures::PdfBuilder::Page page;
            page.size = QSizeF(420, 595);
            page.fontSize = 9;
            for (int line = 0; line < 40; ++line) {
                QStringList picked;
                for (int w = 0; w < (inChinese ? 14 : 10); ++w)
                    picked << words[int(random() % words.size())];
                page.lines << picked.join(inChinese ? QString() : QStringLiteral(" "));
            }
            builder.addPage(page);
        }
        QFile file(QStringLiteral("%1/doc%2.pdf").arg(folder).arg(i, 5, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(builder.build()) < 0)
            return 1;
    }
    return 0;
}

int pdfText(const QString &path)
{
    const auto noRecognition = [](const QImage &) { return QString(); };
    const Extraction result = PdfReader::forIndex(path, noRecognition);
    const QByteArray text = result.text.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return result.source == ContentSource::pdfText ? 0 : 1;
}

// One A4 page drawn at the recognition size (2200 points on the longer side).
QImage ocrPage()
{
    const double scale = PdfReader::renderScale(QSizeF(595, 842));
    const QSize pixels(qRound(595 * scale), qRound(842 * scale));
    QStringList lines;
    for (int i = 0; i < 24; ++i)
        lines << (i % 2 ? QString("Invoice %1 issued 2024-03-15, total amount %2.56 CNY")
                              .arg(10000 + i)
                              .arg(i * 37)
                        : QString::fromUtf8("增值税电子普通发票 第%1行 开票日期：2024年03月15日 价税合计")
                              .arg(i));
    // The page carries its resolution, as a scanned page rendered for reading does, so
    // both recognisers take its text at its true size.
    QImage page = Fixtures::paintedText(lines, "Noto Sans CJK SC", 40, pixels);
    const int dotsPerMeter = qRound(72.0 * scale / 0.0254);
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    return page;
}

int ocrRead(const QString &path)
{
    const QImage page(path);
    if (page.isNull())
        return 1;
    const QByteArray text =
        TextRecognition::recognize(page, "zh-Hans", std::chrono::minutes(5)).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return text.isEmpty() ? 1 : 0;
}

// A phone's 50-megapixel photo (8660 x 5773) of a printed invoice lying on a grey desk:
// sensor noise over the whole picture, as a camera's JPEG carries it, and the page's
// lines of text. `reduced` gets the picture at the size recognition reads it.
int photoMake(const QString &path, const QString &reduced)
{
    QImage photo(8660, 5773, QImage::Format_RGB32);
    if (photo.isNull())
        return 1;
    std::mt19937 random(20251213);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int grey = 120 + int(random() % 24);
            line[x] = qRgb(grey, grey, grey + 6);
        }
    }
    QPainter painter(&photo);
    const QRect page(1600, 300, 5460, 5173);
    painter.fillRect(page, QColor(236, 234, 228));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(90);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 34));
    const QStringList lines = {
        "Harbour Supplies Ltd", "12 Quay Street, Portsmouth", "INVOICE 2024-0315",
        "Date: 15 March 2024", "Office chairs (4)          480.00", "Standing desk              620.00",
        "Delivery                    134.56", "TOTAL DUE            1,234.56 GBP",
        "Payment within 30 days", "Thank you for your order"};
    int y = page.top() + 300;
    for (const QString &line : lines) {
        painter.drawText(page.left() + 300, y, line);
        y += 420;
    }
    painter.end();
    const QSize size = photo.size().scaled(4899, 3265, Qt::KeepAspectRatio); // 16 megapixels
    return photo.save(path, "JPEG", 92) &&
                   photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_Grayscale8)
                       .save(reduced, "PNG")
               ? 0
               : 1;
}

int photoRead(const QString &path)
{
    Loc::shared().setOverride(QStringLiteral("en"));
    const QByteArray text = Extractor::ocrImage(path).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "peak resident %ld MiB\n", usage.ru_maxrss / 1024);
    return text.contains("1,234.56") ? 0 : 1;
}

int ocr()
{
    QTemporaryDir folder(QDir::tempPath() + "/marovel-bench-XXXXXX");
    if (!folder.isValid())
        return 1;
    bool toolOk = true;
    const QImage page = ocrPage();
    const QSize pixels = page.size();
    const QString png = folder.filePath("page.png");
    page.save(png, "PNG");

    QElapsedTimer cold;
    cold.start();
    const QString first = TextRecognition::recognize(page, "zh-Hans", std::chrono::minutes(5));
    const double coldSeconds = cold.nsecsElapsed() / 1e9;
    const double warm = medianSeconds(
        3, [&] { TextRecognition::recognize(page, "zh-Hans", std::chrono::minutes(5)); });
    const double cli = medianSeconds(3, [&] {
        toolOk = runTool("tesseract", {png, "-", "-l", "chi_sim+eng"}, true);
    });
    std::printf("  recognition of one A4 page, %dx%d pixels, Chinese and English (%lld characters "
                "read)\n",
                pixels.width(), pixels.height(), static_cast<long long>(first.size()));
    std::printf("  Marovel   %.2f s with the engine loaded (%.2f s with its first load)\n", warm,
                coldSeconds);
    if (!toolOk) {
        std::printf("  tesseract command line not available (tesseract-ocr)\n");
        return 1;
    }
    std::printf("  tesseract %.2f s (command line, chi_sim+eng, OMP_THREAD_LIMIT=1, its own load "
                "included)\n",
                cli);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The readers run inside the already started application, so a reading process starts
    // only Qt's core, as the command-line tools it is compared with start no toolkit;
    // drawing the fixtures needs fonts and therefore the GUI part.
    const bool reads = argc == 3 && (qstrcmp(argv[1], "pdf-text") == 0 || qstrcmp(argv[1], "ocr-read") == 0 ||
                                     qstrcmp(argv[1], "photo-read") == 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (reads)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);
    const QStringList args = app->arguments();
    if (args.size() == 4 && args[1] == u"make-pdf")
        return makePdf(args[2], args[3].toInt());
    if (args.size() == 4 && args[1] == u"make-pdfs")
        return makePdfs(args[2], args[3].toInt());
    if (args.size() == 3 && args[1] == u"pdf-text")
        return pdfText(args[2]);
    if (args.size() == 2 && args[1] == u"ocr")
        return ocr();
    if (args.size() == 3 && args[1] == u"ocr-page")
        return ocrPage().save(args[2], "PNG") ? 0 : 1;
    if (args.size() == 3 && args[1] == u"ocr-read")
        return ocrRead(args[2]);
    if (args.size() == 4 && args[1] == u"photo-make")
        return photoMake(args[2], args[3]);
    if (args.size() == 3 && args[1] == u"photo-read")
        return photoRead(args[2]);
    std::fprintf(stderr, "usage: extract_bench make-pdf FILE PAGES | make-pdfs FOLDER COUNT | pdf-text FILE | ocr | "
                         "ocr-page FILE | ocr-read FILE | photo-make FILE REDUCED | photo-read FILE\n");
    return 2;
}
