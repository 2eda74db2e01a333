// Text recognition with the real tesseract engine on images painted by the test.
#include "Extractor.h"
#include "Fixtures.h"
#include "Localization.h"
#include "ScenarioDetection.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"
#include "TextRecognition.h"
#include "WorkLimit.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QTransform>

#include <gtest/gtest.h>

#include <thread>

namespace {

QStringList captured;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured << message;
}

QString savePng(const QString &name, const QImage &image)
{
    const QString path = QDir(TestSupport::root()).filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

} // namespace

TEST(TextRecognition, LanguagesFollowTheInterfaceLanguage)
{
    EXPECT_EQ(TextRecognition::languages("en"),
              QStringList({"en-US", "zh-Hans", "zh-Hant", "ja-JP", "ru-RU"}));
    EXPECT_EQ(TextRecognition::languages("zh-Hans"),
              QStringList({"zh-Hans", "zh-Hant", "en-US", "ja-JP", "ru-RU"}));
    EXPECT_EQ(TextRecognition::passes("en"),
              QStringList({"eng+chi_sim", "eng+chi_tra", "eng+jpn", "eng+rus"}));
    EXPECT_EQ(TextRecognition::passes("zh-Hans"),
              QStringList({"chi_sim+eng", "chi_tra+eng", "eng+jpn", "eng+rus"}));
}

TEST(TextRecognition, SpacesBetweenCjkCharactersAreRemoved)
{
    const std::pair<QString, QString> cases[] = {
        {"发 票 号 码", "发票号码"},
        {"开票 日期 : 2024 年 03 月 15 日", "开票日期 : 2024年03月15日"},
        {"共 3 页", "共3页"},
        {"Invoice 2024 发票", "Invoice 2024发票"},
        {"Room 12 B", "Room 12 B"},
        {"请求书 株式 会社", "请求书株式会社"},
        {"Total due 1,234.56", "Total due 1,234.56"},
        {"价税合计 （大写）", "价税合计（大写）"},
        {"  ", "  "},
        // A wider gap separates two columns.
        {"名 称 ： 甲 公 司     名 称 ： 乙 公 司", "名称：甲公司     名称：乙公司"},
        {"𠀀 𠀁", "𠀀𠀁"}, // supplementary ideographs
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TextRecognition::joinCjk(in), out) << in.toStdString();
}

TEST(TextRecognition, ChineseAndEnglishImage)
{
    const QImage image = Fixtures::paintedText(
        {QStringLiteral("增值税电子普通发票"), QStringLiteral("开票日期：2024年03月15日"),
         QStringLiteral("价税合计 ¥1,234.56"), QStringLiteral("Invoice number 12345678")},
        QStringLiteral("Noto Sans CJK SC"), 36, QSize(1000, 330));
    const QString path = savePng("receipt.PNG", image);

    const Extraction result = Extractor::extract(path, false);
    EXPECT_EQ(result.source, "image-ocr");
    for (const char *word :
         {"增值税电子普通发票", "开票日期", "2024年03月15", "价税合计", "Invoice", "12345678"})
        EXPECT_TRUE(result.text.contains(QString::fromUtf8(word))) << word << "\n"
                                                                   << result.text.toStdString();
    // One line per text line, no blank lines.
    EXPECT_EQ(result.text.count('\n'), 3) << result.text.toStdString();
}

TEST(TextRecognition, AScanCarryingTheDefaultResolutionIsReadAtItsTrueSize)
{
    // An A4 page drawn at about 190 dpi, saved the way image software saves when it knows
    // no resolution (96 dpi, and 72 as cameras write): taken at its word, the text reads as
    // enormous and whole lines come back as other characters.
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << (i % 2 ? QStringLiteral("Invoice %1 issued 2024-03-15, total amount 37.56 CNY").arg(10000 + i)
                        : QStringLiteral("增值税电子普通发票 第%1行 开票日期：2024年03月15日").arg(i));
    const QImage page = Fixtures::paintedText(lines, QStringLiteral("Noto Sans CJK SC"), 40,
                                              QSize(1555, 2200));
    for (const int dpi : {96, 72}) {
        QImage image = page;
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        const QString path = savePng(QStringLiteral("scan-%1.png").arg(dpi), image);
        const Extraction result = Extractor::extract(path, false);
        EXPECT_EQ(result.text.count(QStringLiteral("增值税电子普通发票")), 6)
            << dpi << " dpi\n" << result.text.toStdString();
        EXPECT_EQ(result.text.count(QStringLiteral("2024-03-15")), 6) << dpi << " dpi";
    }
}

TEST(TextRecognition, ScansLargerThanQtDecodesWholeAreRead)
{
    // An A4 page scanned at 640 dpi, 5300 x 7500 pixels: decoded whole its 40 megapixels
    // take 159 MB, past the 128 MB at which Qt refuses an image. JPEG and PNG are reduced as
    // they are decoded; a TIFF is decoded whole, in colour as a colour scanner writes it.
    const QImage page = Fixtures::paintedText(
        {QStringLiteral("INVOICE 2024-03-15"), QStringLiteral("Harbour Supplies Ltd"),
         QStringLiteral("TOTAL 1234.56")},
        QStringLiteral("DejaVu Sans"), 150, QSize(5300, 7500));
    for (const char *format : {"jpg", "png", "tiff"}) {
        const QString path = QDir(TestSupport::root()).filePath(QStringLiteral("scan.") + format);
        QImageWriter writer(path);
        writer.setCompression(1); // LZW for TIFF: a page of white, not 159 MB on disk
        ASSERT_TRUE(writer.write(page)) << format;
        const Extraction result = Extractor::extract(path, false);
        EXPECT_EQ(result.source, ContentSource::imageOcr);
        for (const char *words : {"INVOICE 2024-03-15", "Harbour Supplies", "TOTAL 1234.56"})
            EXPECT_TRUE(result.text.contains(QLatin1String(words)))
                << format << ": " << words << "\n" << result.text.toStdString();
    }
}

namespace {

struct TurnedPage
{
    QString interfaceLanguage;
    QString family;
    QStringList lines;
    QStringList words; // read from the page in every position
};

QList<TurnedPage> turnedPages()
{
    return {
        {QStringLiteral("en"),
         QStringLiteral("DejaVu Sans"),
         {QStringLiteral("Harbour Supplies Ltd"), QStringLiteral("Invoice number 20240315"),
          QStringLiteral("Delivery of office chairs and desks"),
          QStringLiteral("Total amount due 1,234.56 EUR")},
         {QStringLiteral("Harbour Supplies"), QStringLiteral("20240315"),
          QStringLiteral("office chairs"), QStringLiteral("1,234.56")}},
        {QStringLiteral("zh-Hans"),
         QStringLiteral("Noto Sans CJK SC"),
         {QStringLiteral("增值税电子普通发票"), QStringLiteral("开票日期：2024年03月15日"),
          QStringLiteral("购买方名称：北京星河科技有限公司"), QStringLiteral("价税合计 ¥1,234.56")},
         {QStringLiteral("增值税电子普通发票"), QStringLiteral("2024年03月15日"),
          QStringLiteral("北京星河科技有限公司"), QStringLiteral("价税合计")}},
    };
}

} // namespace

TEST(TextRecognition, PagesTurnedWithoutExifReadLikeTheirUprightTwin)
{
    // A scan fed upside down or a photo taken sideways, with no orientation tag: read as it
    // lies, text turned a half or three quarters comes back as other letters.
    for (const TurnedPage &page : turnedPages()) {
        const QImage upright =
            Fixtures::paintedText(page.lines, page.family, 40, QSize(1300, 420));
        for (const int turn : {0, 90, 180, 270}) {
            const QImage turned = upright.transformed(QTransform().rotate(turn));
            const QString text = TextRecognition::recognize(turned, page.interfaceLanguage);
            for (const QString &word : page.words)
                EXPECT_TRUE(text.contains(word)) << page.interfaceLanguage.toStdString() << " "
                                                 << turn << "°: " << word.toStdString() << "\n"
                                                 << text.toStdString();
        }
    }
}

namespace {

// The folder of tesseract's data, where the system keeps it.
QString systemTessdata()
{
    for (const char *folder : {"/usr/share/tesseract-ocr/5/tessdata",
                               "/usr/share/tesseract-ocr/4.00/tessdata", "/usr/share/tessdata"}) {
        if (QFile::exists(QLatin1String(folder) + QLatin1String("/eng.traineddata")))
            return QLatin1String(folder);
    }
    return {};
}

} // namespace

TEST(TextRecognition, WithoutOrientationDataPagesAreReadAsTheyLie)
{
    const QString system = systemTessdata();
    if (system.isEmpty())
        GTEST_SKIP() << "no tesseract data folder";
    // A data folder with the language models but no orientation data, for a thread of its
    // own (each thread loads its own engines).
    const QString data = TestSupport::makeFolder(QStringLiteral("tessdata-without-osd"));
    for (const char *model : {"eng", "chi_sim"}) {
        const QString name = QLatin1String(model) + QLatin1String(".traineddata");
        ASSERT_TRUE(QFile::link(system + u'/' + name, data + u'/' + name));
    }
    const QByteArray previous = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", data.toUtf8());

    const TurnedPage page = turnedPages().first();
    const QImage upright = Fixtures::paintedText(page.lines, page.family, 40, QSize(1300, 420));
    const QImage upsideDown = upright.transformed(QTransform().rotate(180));
    captured.clear();
    const QtMessageHandler handler = qInstallMessageHandler(capture);
    QString uprightText;
    std::thread reader([&] {
        TextRecognition::recognize(upsideDown, page.interfaceLanguage);
        TextRecognition::recognize(upsideDown, page.interfaceLanguage);
        uprightText = TextRecognition::recognize(upright, page.interfaceLanguage);
    });
    reader.join();
    qInstallMessageHandler(handler);
    if (previous.isNull())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", previous);

    for (const QString &word : page.words)
        EXPECT_TRUE(uprightText.contains(word)) << word.toStdString();
    EXPECT_EQ(captured.count(QStringLiteral("Marovel: OCR 失败 cannot load recognition data for osd")), 1)
        << captured.join('\n').toStdString();
}

// A till receipt prints its labels at the left and its figures at the right edge, far
// apart; the layout analysis may return them as two blocks, and then no total stands
// beside its label. Such a page is told from two columns of prose or a list of figures.
TEST(TextRecognition, ATableCutIntoLabelsAndFiguresIsTold)
{
    using TextRecognition::Line;
    const auto column = [](int block, int left, int width, int top, int rows, int words, bool figure) {
        QList<Line> lines;
        for (int i = 0; i < rows; ++i)
            lines << Line{QRect(left, top + 40 * i, width, 24), 90, block, words, figure};
        return lines;
    };
    // Labels at the left, their figures at the right, row by row.
    EXPECT_TRUE(TextRecognition::rowsCutInTwo(column(0, 40, 300, 100, 6, 2, false)
                                              + column(1, 500, 80, 100, 6, 1, true)));
    // Two columns of prose side by side.
    EXPECT_FALSE(TextRecognition::rowsCutInTwo(column(0, 40, 400, 100, 20, 9, true)
                                               + column(1, 500, 400, 100, 20, 9, false)));
    // Figures below the labels, not beside them.
    EXPECT_FALSE(TextRecognition::rowsCutInTwo(column(0, 40, 300, 100, 6, 2, false)
                                               + column(1, 500, 80, 600, 6, 1, true)));
    // One block: nothing was cut.
    EXPECT_FALSE(TextRecognition::rowsCutInTwo(column(0, 40, 500, 100, 8, 3, true)));
    // Labels left without the values they announce ("Total Amt Payable :").
    QList<Line> waiting = column(0, 40, 300, 100, 3, 3, false);
    for (Line &line : waiting)
        line.label = true;
    EXPECT_TRUE(TextRecognition::rowsCutInTwo(waiting));
    waiting.removeLast();
    EXPECT_FALSE(TextRecognition::rowsCutInTwo(waiting));
}

// Receipts photographed or scanned small, whose lines came out low, are read again at twice
// their size; pages, screenshots, receipts of a good size and large print are not.
TEST(TextRecognition, SmallReceiptsAreReadEnlarged)
{
    using TextRecognition::Line;
    const auto lines = [](int height) {
        QList<Line> found;
        for (int i = 0; i < 12; ++i)
            found << Line{QRect(20, 30 * i, 300, height)};
        return found;
    };
    const struct
    {
        QSize size;
        int lineHeight;
        int scale;
    } cases[] = {
        {QSize(620, 1550), 16, 2},  // a till receipt at about 200 dpi
        {QSize(936, 2017), 20, 2},
        {QSize(620, 1550), 40, 1},  // large print, or a page turned on its side
        {QSize(463, 605), 16, 1},   // small, but no till's shape
        {QSize(1170, 2532), 16, 1}, // a phone's screenshot
        {QSize(2481, 3508), 16, 1}, // an A4 scan
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextRecognition::readingScale(c.size, lines(c.lineHeight)), c.scale)
            << c.size.width() << "x" << c.size.height() << ", lines " << c.lineHeight;
    EXPECT_EQ(TextRecognition::readingScale(QSize(620, 1550), {}), 1); // nothing read to judge by
}

// Faint print (a dot-matrix till's pale grey on grey paper) that a single threshold for
// the whole page loses is still read.
TEST(TextRecognition, FaintPrintIsRead)
{
    QImage receipt(700, 400, QImage::Format_RGB32);
    receipt.fill(QColor(215, 215, 215));
    QPainter painter(&receipt);
    painter.fillRect(QRect(0, 0, 700, 60), QColor(20, 20, 20)); // a dark torn edge
    painter.setPen(QColor(150, 150, 150));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(24);
    painter.setFont(font);
    painter.drawText(40, 130, QStringLiteral("88 MURNI MART S/B"));
    painter.drawText(40, 180, QStringLiteral("INVOICE NO : 27305/104"));
    painter.drawText(40, 230, QStringLiteral("Total Sales RM 16.45"));
    painter.drawText(40, 280, QStringLiteral("CASH RM 20.00"));
    painter.end();
    const QString text = TextRecognition::recognize(receipt, QStringLiteral("en"));
    EXPECT_TRUE(text.contains(QStringLiteral("MURNI MART"))) << text.toStdString();
}

// A faded till receipt whose only dark print is a number stamped on it: the first
// reading finds that number and nothing of the pale lines, which are read darkened.
TEST(TextRecognition, FadedPrintBesideDarkPrintIsRead)
{
    QImage receipt(600, 700, QImage::Format_RGB32);
    receipt.fill(QColor(250, 250, 250));
    QPainter painter(&receipt);
    painter.fillRect(QRect(0, 0, 600, 14), QColor(10, 10, 10)); // a dark torn edge
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(90, 90, QStringLiteral("42816307"));
    font.setPixelSize(20);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(196, 196, 196));
    const QStringList lines{"88 MURNI MART S/B", "LOT P.T. 4170, JALAN MERBAH", "41370 KLANG, SELANGOR",
                            "INVOICE NO : 27341/105/T0418", "03:46PM   682415   12-06-17",
                            "Total Sales (Inclusive GST) RM 13.70", "CASH RM 50.00",
                            "CHANGE RM 36.30", "Thank You. Please come again"};
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(40, 200 + 48 * i, lines[i]);
    painter.end();
    const QString text = TextRecognition::recognize(receipt, QStringLiteral("en"));
    EXPECT_TRUE(text.contains(QStringLiteral("12-06-17"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("13.70"))) << text.toStdString();
}

TEST(TextRecognition, JapaneseTextIsReadByTheJapanesePass)
{
    // The simplified Chinese pass is not confident on kana; the Japanese pass wins.
    const QImage image = Fixtures::paintedText(
        {QStringLiteral("請求書 株式会社サンプル"), QStringLiteral("発行日：2024年3月15日"),
         QStringLiteral("合計金額 12,345円")},
        QStringLiteral("Noto Sans CJK JP"), 36, QSize(1000, 260));
    const QString text = TextRecognition::recognize(image, QStringLiteral("zh-Hans"));
    for (const char *word : {"請求書", "株式会社サンプル", "発行日"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
}

TEST(TextRecognition, FailuresGiveEmptyText)
{
    // Undecodable and missing image files, a null and a tiny bitmap.
    const QString garbage = QDir(TestSupport::root()).filePath("photo.jpg");
    TestSupport::writeFile(garbage, "not a picture");
    EXPECT_EQ(Extractor::extract(garbage, false), (Extraction{"", "image-ocr"}));
    EXPECT_EQ(Extractor::extractForIndex(QDir(TestSupport::root()).filePath("gone.png")),
              (Extraction{"", "image-ocr"}));
    EXPECT_EQ(Extractor::ocrBitmap(QImage()), "");
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    EXPECT_EQ(Extractor::ocrBitmap(tiny), "");
    // A blank page has no text.
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(Extractor::ocrBitmap(blank), "");
}

// Clocks that advance by a fixed step each time the limit looks at them (tesseract asks
// before each line it reads), as a thread sharing its cores with many others sees them.
struct SteppedClocks
{
    std::chrono::nanoseconds cpuStep;
    std::chrono::nanoseconds wallStep;
    // After this many looks the CPU clock jumps past any limit (a run that overran).
    int cpuJumpAt = -1;
    int looks = 0;

    WorkLimit::Clocks clocks()
    {
        return {[this] {
                    ++looks;
                    if (cpuJumpAt >= 0 && looks > cpuJumpAt)
                        return std::chrono::nanoseconds(std::chrono::hours(1));
                    return cpuStep * looks;
                },
                [this] { return wallStep * looks; }};
    }
};

TEST(WorkLimit, CountsCpuTimeUpToAWallCeiling)
{
    using namespace std::chrono_literals;
    struct Case
    {
        std::chrono::milliseconds cpu, wall;
        bool exceeded;
    };
    for (const Case &c : {Case{9s, 50s, false}, Case{10s, 10s, true}, Case{1s, 59s, false},
                          Case{1s, 60s, true}, Case{0s, 0s, false}}) {
        std::chrono::nanoseconds cpu{0}, wall{0};
        const WorkLimit limit(10s, {[&] { return cpu; }, [&] { return wall; }});
        cpu = c.cpu;
        wall = c.wall;
        EXPECT_EQ(limit.exceeded(), c.exceeded) << c.cpu.count() << " ms CPU, " << c.wall.count() << " ms";
    }
}

// Reading an image file is one piece of work under one limit: the CPU time its decoding
// takes counts, so a limit the decoding uses up reads nothing, and a generous one reads it.
TEST(TextRecognition, DecodingAnImageFileCountsAgainstItsReadingsLimit)
{
    using namespace std::chrono_literals;
    const QImage page = Fixtures::paintedText({QStringLiteral("Invoice shipped on 2024-03-15")},
                                              QStringLiteral("DejaVu Sans"), 40, QSize(4000, 3000));
    const QString path = savePng(QStringLiteral("large-page.png"), page);
    const WorkLimit generous(2min);
    EXPECT_TRUE(Extractor::readImage(path, generous).text.contains(QStringLiteral("Invoice")));
    const WorkLimit spentOnDecoding(1ms);
    EXPECT_EQ(Extractor::readImage(path, spentOnDecoding).text, QString());
}

// Recognition under a limit whose clocks the test drives: a run starved of CPU (its wall
// time twenty times its CPU time) is read whole; a run past its CPU limit, or past the
// wall ceiling, keeps the lines it read until then and says so in the log.
TEST(TextRecognition, TheLimitCountsCpuTimeAndARunOverItKeepsWhatItRead)
{
    using namespace std::chrono_literals;
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("Invoice line %1 shipped on 2024-03-15 quantity %2").arg(i).arg(i * 7);
    const QImage page = Fixtures::paintedText(lines, QStringLiteral("DejaVu Sans"), 28, QSize(1300, 760));
    const QString whole = TextRecognition::recognize(page, QStringLiteral("en"), std::chrono::minutes(2));
    ASSERT_TRUE(whole.contains(QStringLiteral("Invoice line 12"))) << whole.toStdString();

    struct Case
    {
        const char *what;
        SteppedClocks clocks;
        bool whole;
    };
    Case cases[] = {
        // Twelve lines take some sixteen looks: 32 s of wall time, 1.6 s of CPU time.
        {"starved: 20 s of wall time for each CPU second", {100ms, 2s}, true},
        {"past the CPU limit after 6 looks", {10ms, 10ms, 6}, false},
        {"past the wall ceiling with little CPU", {1ms, 10s}, false},
    };
    for (Case &c : cases) {
        captured.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const WorkLimit limit(TextRecognition::timeLimit, c.clocks.clocks());
        const QString text = TextRecognition::read(page, QStringLiteral("en"), limit).text;
        qInstallMessageHandler(previous);
        const bool logged = captured.join('\n').contains(QStringLiteral("Marovel: OCR 超时"));
        if (c.whole) {
            EXPECT_EQ(text, whole) << c.what << " (" << c.clocks.looks << " looks at the clocks)";
            EXPECT_FALSE(logged) << c.what;
            continue;
        }
        EXPECT_TRUE(text.startsWith(QStringLiteral("Invoice line 1 "))) << c.what << "\n" << text.toStdString();
        EXPECT_LT(text.size(), whole.size()) << c.what;
        EXPECT_TRUE(logged) << c.what << "\n" << captured.join('\n').toStdString();
    }

    // A limit too short for a single word gives nothing, and says so.
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const QString none = TextRecognition::recognize(page, QStringLiteral("en"), std::chrono::milliseconds(1));
    qInstallMessageHandler(previous);
    EXPECT_EQ(none, "");
    EXPECT_TRUE(captured.join('\n').contains(QStringLiteral("Marovel: OCR 超时"))) << captured.join('\n').toStdString();
}

// A long recognition on another thread, stopped half a second in; then a later read.
bool stopWhileRecognising()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("Invoice number %1 issued on 2024-03-15 发票号码").arg(i);
    const QImage page =
        Fixtures::paintedText(lines, QStringLiteral("Noto Sans CJK SC"), 30, QSize(1500, 2200));
    captured.clear();
    qInstallMessageHandler(capture);
    QString text = QStringLiteral("not finished");
    std::thread reader([&] {
        text = TextRecognition::recognize(page, QStringLiteral("zh-Hans"), std::chrono::minutes(2));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // well into the recognition
    Extractor::stopAll();
    reader.join();
    const QString later = QDir(TestSupport::root()).filePath("later.txt");
    TestSupport::writeFile(later, "words");
    return text.isEmpty() && captured.isEmpty() &&
           Extractor::extract(later, false) == Extraction{"", "text"};
}

TEST(TextRecognitionDeathTest, StopAllEndsRecognitionsInProgress)
{
    // Stopping is for the end of the process and cannot be undone: it runs in a child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit: the child ends without the application torn down, which is no leak to report.
    EXPECT_EXIT(std::_Exit(stopWhileRecognising() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// A till receipt whose shop name is worn away in stripes: recognition misreads it and is
// unsure of the misread.
QImage wornReceipt()
{
    QImage page = Fixtures::paintedText({"Bramwell Hardware Ltd", "12 Mill Lane, Leeds", "RECEIPT",
                                         "Date: 23/03/2018", "Total 15.50"},
                                        QStringLiteral("DejaVu Sans"), 30, QSize(700, 420));
    for (int x = 0; x < 190; ++x) {
        if (x % 3 == 0)
            continue;
        for (int y = 0; y < 70; ++y)
            page.setPixelColor(x, y, Qt::white);
    }
    return page;
}

// The words between the marks of the unsure lines.
QStringList unsureWords(const QStringList &lines)
{
    QStringList words;
    for (const QString &line : lines) {
        qsizetype open = -1;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == QChar(TextRecognition::unsureOpen))
                open = i + 1;
            else if (line[i] == QChar(TextRecognition::unsureClose) && open >= 0)
                words << line.mid(open, i - open);
        }
    }
    return words;
}

bool hasMarks(const QString &text)
{
    return text.contains(QChar(TextRecognition::unsureOpen)) || text.contains(QChar(TextRecognition::unsureClose));
}

TEST(TextRecognition, AWordReadUnsureStaysInTheTextAndOutOfTheName)
{
    const ScopedLanguage language(QStringLiteral("en"));
    const QString path = savePng("IMG_20180323_101500.png", wornReceipt());

    const Extraction read = Extractor::extract(path, false);
    const QStringList unsure = unsureWords(read.unsure);
    ASSERT_FALSE(unsure.isEmpty()) << read.text.toStdString();
    EXPECT_FALSE(hasMarks(read.text));
    // The index, search and previews get the text as read, the unsure words in it.
    const Extraction indexed = Extractor::extractForIndex(path);
    EXPECT_TRUE(indexed.unsure.isEmpty());
    EXPECT_FALSE(hasMarks(indexed.text));
    for (const QString &word : unsure) {
        EXPECT_TRUE(read.text.contains(word)) << word.toStdString();
        EXPECT_TRUE(indexed.text.contains(word)) << word.toStdString();
    }

    // Naming without the marks would take the misread into the name; with them it does not.
    const ScenarioMatch trusting = ScenarioDetector::detect(path, read.text, read.source, QString(), {});
    const ScenarioMatch m = ScenarioDetector::detect(path, read.text, read.source, QString(), {},
                                                     read.pagesRead, read.unsure);
    EXPECT_TRUE(std::any_of(unsure.begin(), unsure.end(), [&](const QString &word) {
        return trusting.base.contains(word);
    })) << trusting.base.toStdString();
    for (const QString &word : unsure)
        EXPECT_FALSE(m.base.contains(word)) << word.toStdString() << " in " << m.base.toStdString();
    EXPECT_FALSE(m.base.isEmpty());
}
