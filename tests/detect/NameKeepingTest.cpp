// What a current name says (dates, times, identifiers, apps, words), the date a document
// falls back on, and the rule that a rules-only name never knows less than the name it
// replaces.
#include "DetectTestSupport.h"
#include "Extractor.h"
#include "NameKeeping.h"
#include "NameReading.h"
#include "NamingCore.h"
#include "NeverWorseCorpus.h"

#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// For each name, NameReading::read should give a date (a day, or only a month), a time as
// hh-mm-ss, identifiers, an app id, the leftover words and written periods. For example, a 12-hour
// time "2.22.31 PM" becomes 14-22-31, and "Sep2022" becomes 2022-09.
TEST(NameReading, DatesTimesIdentifiersAndWordsOfUsualNames)
{
    const Pinned pinned;
    struct Case
    {
        const char *name;
        QString date, time;
        QStringList identifiers;
        QString app;
        QStringList words;
        // Defaults to empty so most cases can leave periods out.
        QStringList periods = {};
    };
    // Some worked readings: 20221345 would need month 13, so it is an identifier, not a date.
    // IMG_2201 and DSC01234 are camera counters and give nothing. In PXL_20240305_101112345 the
    // first six digits after the date give the time 10-11-12. CamScanner's "03-05-2024 10.11"
    // gives no date at all.
    const Case cases[] = {
        {"scan_20220917.pdf", "2022-09-17", "", {}, "", {}},
        {"2021-11-08 lease renewal.txt", "2021-11-08", "", {}, "", {"lease", "renewal"}},
        {"项目复盘_2021_11_08.docx", "2021-11-08", "", {}, "", {"项目复盘"}},
        {"工资条2022年07月.xlsx", "2022-07", "", {}, "", {"工资条"}},
        {"会议纪要2022年07月09日.txt", "2022-07-09", "", {}, "", {"会议纪要"}},
        {"Screenshot 2022-06-14 at 09.41.07.png", "2022-06-14", "09-41-07", {}, "", {}},
        {"Screen Shot 2022-06-14 at 2.22.31 PM.png", "2022-06-14", "14-22-31", {}, "", {}},
        {"Screenshot from 2022-06-14 09-41-07.png", "2022-06-14", "09-41-07", {}, "", {}},
        {"Screenshot 2022-06-14 094107.png", "2022-06-14", "09-41-07", {}, "", {}},
        {"Screenshot_2022-06-14-09-41-07-512_com.example.app.jpg", "2022-06-14", "09-41-07", {},
         "com.example.app", {}},
        {"截屏2022-06-14 09.41.07.png", "2022-06-14", "09-41-07", {}, "", {}},
        {"微信截图_20220614094107.png", "2022-06-14", "09-41-07", {}, "", {}},
        {"IMG_20220614_094107.jpg", "2022-06-14", "09-41-07", {}, "", {}},
        {"statement_Sep2022.pdf", "2022-09", "", {}, "", {}},
        {"Invoice-4F2A1C3D-0007.pdf", "", "", {"4F2A1C3D-0007"}, "", {}},
        {"FV-2024-03-117.txt", "", "", {"FV-2024-03-117"}, "", {}},
        {"2101.00001v2.pdf", "", "", {"2101.00001v2"}, "", {}},
        {"Keltrow_graph_search.pdf", "", "", {}, "", {"Keltrow", "graph", "search"}},
        {"ticket_G1234.txt", "", "", {"G1234"}, "", {}},
        // Not dates: a number that only looks like one, a year-month inside an identifier,
        // an impossible day, a camera counter.
        {"Market2024.txt", "", "", {"Market2024"}, "", {}},
        {"report_20221345.txt", "", "", {"20221345"}, "", {"report"}},
        {"IMG_2201.jpg", "", "", {}, "", {}},
        {"Scan (3).pdf", "", "", {}, "", {}},
        // Failed before: the counters and stamps of cameras, messengers and scanners read as
        // identifiers or words.
        {"PXL_20240305_101112345.jpg", "2024-03-05", "10-11-12", {}, "", {}},
        {"DSC01234.JPG", "", "", {}, "", {}},
        {"IMG-20190101-WA0001.jpg", "2019-01-01", "", {}, "", {}},
        {"Scan_00031.pdf", "", "", {}, "", {}},
        {"CamScanner 03-05-2024 10.11.pdf", "", "", {}, "", {}},
        {"CCF000123.pdf", "", "", {}, "", {}},
        // A person's words stay in a scanner's name.
        {"Scan Harrow INV-2024-0117.pdf", "", "", {"INV-2024-0117"}, "", {"Harrow"}},
        // Failed before: a labelled short number and the periods people write.
        {"Invoice INV-0042 Harrow.pdf", "", "", {"INV-0042"}, "", {"Harrow"}},
        {"Northwind report Q3 2023.pdf", "", "", {}, "", {"Northwind", "report"}, {"Q3 2023"}},
        {"Tax return 2023-24.pdf", "", "", {}, "", {"Tax", "return"}, {"2023-24"}},
        {"Budget FY2024.xlsx", "", "", {}, "", {"Budget"}, {"FY2024"}},
        {"Annual report 2023.pdf", "", "", {}, "", {"Annual", "report"}, {"2023"}},
        {"Payslip March 2024 Northwind.pdf", "2024-03", "", {}, "", {"Payslip", "Northwind"}},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE puts the failing name into each expectation's message.
        SCOPED_TRACE(c.name);
        const NameReading::Reading r = NameReading::read(QString::fromUtf8(c.name));
        EXPECT_EQ(r.date, c.date);
        EXPECT_EQ(r.time, c.time);
        EXPECT_EQ(r.identifiers, c.identifiers);
        EXPECT_EQ(r.app, c.app);
        EXPECT_EQ(r.words, c.words);
        EXPECT_EQ(r.periods, c.periods);
    }
}

// Writes bytes to name under the test root, truncating any earlier file, and returns the path. A
// failed open is reported through EXPECT but does not stop the test.
QString writeFile(const QString &name, const QByteArray &bytes = "x")
{
    const QString path = QDir(TestSupport::root()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

// Sets only the modification time (times[1]) to noon local time on day. UTIME_OMIT in times[0]
// leaves the access time untouched, and ASSERT stops the helper if the call fails.
void setModified(const QString &path, QDate day)
{
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = QDateTime(day, QTime(12, 0)).toSecsSinceEpoch();
    times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Saves a 64x48 white image in format under the test root. When creationTime is given,
// NeverWorse::withPngText adds a Creation Time text entry; the tests pass one only for PNG.
QString writeImage(const QString &name, const char *format, const QByteArray &creationTime = {})
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    if (!creationTime.isEmpty())
        bytes = NeverWorse::withPngText(bytes, "Creation Time", creationTime);
    const QString path = QDir(TestSupport::root()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Adds Exif DateTimeOriginal to an existing image with Exiv2 and keeps its other Exif data. The
// value uses Exif's "yyyy:MM:dd hh:mm:ss" form. Exiv2's AutoPtr is deprecated, which is why the
// warning is silenced around this file.
void setOriginalTime(const QString &path, const std::string &time)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(image.get());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Photo.DateTimeOriginal"] = time;
    image->setExifData(exif);
    image->writeMetadata();
}

// fileDate gives an empty string for a missing path and for an empty one. Otherwise it gives the
// earlier of birth time and modification time.
TEST(DocumentDate, TheEarlierOfBirthAndModificationElseNone)
{
    const Pinned pinned;
    EXPECT_EQ(Core::fileDate(missingFile("nothing.pdf")), "");
    EXPECT_EQ(Core::fileDate(""), "");

    // A copy that kept its older modification time: born today, dated by the older time.
    const QString copy = writeFile("copied.txt");
    setModified(copy, QDate(2023, 4, 11));
    EXPECT_EQ(Core::fileDate(copy), "2023-04-11");

    // A file edited after it arrived: the day it arrived, when the file system keeps it.
    const QString edited = writeFile("edited.txt");
    // A modification time a year ahead is later than any birth time, so the birth day must win
    // where the file system records one. Where birthTime is invalid, the expected date is the
    // modification day instead.
    setModified(edited, QDate::currentDate().addYears(1));
    const QDateTime born = QFileInfo(edited).birthTime();
    EXPECT_EQ(Core::fileDate(edited), born.isValid() ? born.toLocalTime().toString("yyyy-MM-dd")
                                                     : QDate::currentDate().addYears(1).toString(Qt::ISODate));
}

// documentDate tries the date in the name first, then an image's capture time, then the file date.
// Every file here is modified on 2023-01-01, later than its capture time, and must lose to it.
TEST(DocumentDate, NameThenCaptureTimeThenTheFile)
{
    const Pinned pinned;
    // "Tue, 14 Jun 2022 09:41:07 +0000" in the PNG text must be read as 2022-06-14.
    const QString png = writeImage("shot.png", "PNG", "Tue, 14 Jun 2022 09:41:07 +0000");
    setModified(png, QDate(2023, 1, 1));
    EXPECT_EQ(Core::captureDate(png), "2022-06-14");
    EXPECT_EQ(Core::documentDate(png), "2022-06-14");

    // For JPEG the capture time comes from Exif DateTimeOriginal: "2021:08:02 18:30:00" gives
    // 2021-08-02.
    const QString jpeg = writeImage("photo.jpg", "JPEG");
    setOriginalTime(jpeg, "2021:08:02 18:30:00");
    setModified(jpeg, QDate(2023, 1, 1));
    EXPECT_EQ(Core::documentDate(jpeg), "2021-08-02");

    // The name's date comes first.
    const QString named = writeImage("IMG_20200105_101010.jpg", "JPEG");
    setOriginalTime(named, "2021:08:02 18:30:00");
    EXPECT_EQ(Core::documentDate(named), "2020-01-05");

    // A document is not dated by an image's metadata; without any it has the file's date.
    const QString plain = writeImage("plain.png", "PNG");
    setModified(plain, QDate(2023, 1, 1));
    EXPECT_EQ(Core::captureDate(plain), "");
    EXPECT_EQ(Core::documentDate(plain), "2023-01-01");
}

// keepWhatTheNameSays gets a rename-ready match from readyMatch. It either offers a base
// (renameReady and not nameKept) or keeps the current name (the reverse). An empty expected marks
// the kept case.
TEST(NameKeeping, AGenericBaseNeverReplacesAnInformativeName)
{
    const Pinned pinned;
    struct Case
    {
        const char *name;
        ScenarioKind kind;
        QString base;
        QString date;
        QString expected; // the base offered; empty: the name is kept
    };
    // Worked cases: "Keltrow_graph_search" with base "paper" gives "Keltrow_graph_search_paper".
    // "graph-search_2021-01-05" already holds the proposed date, so it is kept. "scan_20220917"
    // says only a date, so 发票 replaces it.
    const Case cases[] = {
        // The name's words go before the kind when the proposal adds a date.
        {"Keltrow_graph_search.pdf", ScenarioKind::paper, "paper", "2021-02-03",
         "Keltrow_graph_search_paper"},
        {"Acme_Globex_NDA.txt", ScenarioKind::contract, "合同协议", "2023-05-02", "Acme_Globex_NDA_合同协议"},
        // With its date already in the name, nothing better can be built.
        {"graph-search_2021-01-05.pdf", ScenarioKind::paper, "paper", "2021-01-05", ""},
        {"expenses policy.txt", ScenarioKind::invoice, "发票", "", ""},
        // A name that says nothing itself gives way.
        {"scan_20220917.pdf", ScenarioKind::invoice, "发票", "2022-09-17", "发票"},
        {"download.pdf", ScenarioKind::paper, "paper", "2021-02-03", "paper"},
        // A screenshot keeps its capture time and its app.
        {"Screenshot_2022-06-14-09-41-07-512_com.example.app.png", ScenarioKind::screenshot, "截图",
         "2022-06-14", "截图_09-41-07_com.example.app"},
        {"Screenshot from 2022-06-14 09-41-07.png", ScenarioKind::screenshot, "截图", "2022-06-14",
         "截图_09-41-07"},
        // Identifiers stay, also beside a base of its own.
        {"INV-20417.txt", ScenarioKind::invoice, "Northwind_Traders_发票_£45", "2024-03-05",
         "Northwind_Traders_发票_£45_INV-20417"},
        {"boarding_MU5101.txt", ScenarioKind::travel, "China_Eastern_Airlines_行程单", "2024-03-12",
         "China_Eastern_Airlines_行程单_MU5101"},
        {"2101.00001v2.pdf", ScenarioKind::paper, "paper_arXiv-2101.00001", "2021-01-05",
         "paper_arXiv-2101.00001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScenarioMatch m =
            NameKeeping::keepWhatTheNameSays(readyMatch(c.kind, c.base, c.date), QString::fromUtf8(c.name));
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(m.renameReady);
            EXPECT_TRUE(m.nameKept);
        } else {
            EXPECT_TRUE(m.renameReady);
            EXPECT_FALSE(m.nameKept);
            EXPECT_EQ(m.base, c.expected);
        }
    }
}

// One or two leftover name words the base lacks are appended after it: "Resume_Jane_Doe" with base
// "Jane_Doe" becomes "Jane_Doe_Resume", and "JANE_DOE" absorbs "Jane Doe" despite the case. More
// leftover words, or a phrase the base would split, keep the name. A base that restates the name
// is offered unchanged.
TEST(NameKeeping, PeoplePartiesAuthorsAndTitleWordsStay)
{
    const Pinned pinned;
    struct Case
    {
        const char *name;
        ScenarioKind kind;
        QString base;
        QString date;
        QString expected; // the base offered; empty: the name is kept
    };
    const Case cases[] = {
        // A word or two the rules did not find goes after what they found.
        {"Resume_Jane_Doe.pdf", ScenarioKind::document, "Jane_Doe", "2024-01-02", "Jane_Doe_Resume"},
        {"Jane Doe CV.pdf", ScenarioKind::document, "JANE_DOE", "2024-01-02", "JANE_DOE_CV"},
        {"NDA_Acme_Globex.pdf", ScenarioKind::contract, "Mutual_Non-Disclosure_Agreement", "2023-05-02",
         "Mutual_Non-Disclosure_Agreement_Acme_Globex"},
        {"张三_体检报告.pdf", ScenarioKind::document, "健康体检报告", "2024-05-20", "健康体检报告_张三"},
        {"Payslip_Jane_Doe_March_2024.pdf", ScenarioKind::document, "Acme_Ltd_工资条", "2024-03",
         "Acme_Ltd_工资条_Jane_Doe"},
        // More than that, or a phrase cut apart: the name says more than can be built.
        {"Jane_Doe_blood_test_2023-03-14.pdf", ScenarioKind::document, "Complete_Blood_Count_Report",
         "2023-03-14", ""},
        {"Acme-Globex service agreement signed.pdf", ScenarioKind::contract, "Master_Services_Agreement",
         "2023-05-02", ""},
        {"Keltrow2021_graph_search.pdf", ScenarioKind::paper, "Smith_Neural_Ranking_paper", "2021-02-03", ""},
        {"how-to-write-an-invoice.pdf", ScenarioKind::document, "Getting_paid", "2024-03-12", ""},
        // Said again, in other words.
        {"team-sync-notes.txt", ScenarioKind::document, "Team_Sync_Notes", "2023-04-11", "Team_Sync_Notes"},
        {"nda_acme.pdf", ScenarioKind::contract, "Acme_Non-Disclosure_Agreement", "2023-05-02",
         "Acme_Non-Disclosure_Agreement"},
        {"boarding_MU5101.txt", ScenarioKind::travel, "China_Eastern_行程单", "2024-03-12",
         "China_Eastern_行程单_MU5101"},
        {"March invoice northwind.pdf", ScenarioKind::invoice, "Northwind_Traders_发票_£45", "2024-03-05",
         "Northwind_Traders_发票_£45"},
        {"工作周报.txt", ScenarioKind::document, "研发部工作周报", "2022-12-30", "研发部工作周报"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScenarioMatch m =
            NameKeeping::keepWhatTheNameSays(readyMatch(c.kind, c.base, c.date), QString::fromUtf8(c.name));
        if (c.expected.isEmpty()) {
            // The base the rules proposed is printed, so a wrongly offered rename shows what would
            // have replaced the name.
            EXPECT_FALSE(m.renameReady) << m.base.toStdString();
            EXPECT_TRUE(m.nameKept);
        } else {
            EXPECT_TRUE(m.renameReady);
            EXPECT_FALSE(m.nameKept);
            EXPECT_EQ(m.base, c.expected);
        }
    }
}

// A real screenshot file is detected from OCR text with no model. Payment text makes it a payment,
// while a chat stays a screenshot. Both are dated 2022-06-14 from the name rather than from the
// file.
TEST(NameKeeping, ScreenshotsAreJudgedByWhatTheyShowAndDatedByTheirName)
{
    const Pinned pinned;
    const QString shot = writeImage("Screenshot_20220614-094107.png", "PNG");
    // A modification time in 2025 shows that the date can only come from the name.
    setModified(shot, QDate(2025, 6, 1));
    const ScenarioMatch payment = ScenarioDetector::detect(
        shot, QStringLiteral("14:22\n支付成功\n¥35.00\n瑞幸咖啡\n微信支付\n完成"), ContentSource::imageOcr,
        QStringLiteral("m"), {});
    EXPECT_EQ(payment.kind, ScenarioKind::payment);
    EXPECT_EQ(payment.datePrefix, "2022-06-14");

    const ScenarioMatch chat = ScenarioDetector::detect(
        shot, QStringLiteral("Lin Wei\nAre we still on for Friday?\nYes, 7 pm at the usual place"),
        ContentSource::imageOcr, QStringLiteral("m"), {});
    EXPECT_EQ(chat.kind, ScenarioKind::screenshot);
    EXPECT_EQ(chat.datePrefix, "2022-06-14");
    // The folder hint groups screenshots by the name's month, and the base carries the name's
    // time, 09-41-07.
    EXPECT_EQ(chat.folderHint, QStringLiteral("截图/2022-06"));
    EXPECT_EQ(chat.base, "截图_09-41-07");
}

} // namespace

#pragma GCC diagnostic pop
