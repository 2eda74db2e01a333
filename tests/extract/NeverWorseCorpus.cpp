/*
 * Builds a corpus of sample files, each with a current name, content bytes made on demand, an
 * optional modification time and the kind, date and name parts expected of a rules-only proposal.
 * `write` puts a document on disk and sets its modification time, `propose` reads, detects and
 * proposes a name for that path while timing the work, and `losses` compares the proposal with the
 * old name. The content helpers return lambdas, so bytes such as PDFs, PNGs and JPEGs are made
 * only when a row is written. `withPngText` adds a text chunk to a PNG so that a screenshot can
 * carry its own creation time.
 */
#include "NeverWorseCorpus.h"

#include "Fixtures.h"
#include "Localization.h"
#include "NameKeeping.h"
#include "NameReading.h"
#include "NamingDecision.h"
#include "NamingTemplate.h"
#include "ScenarioDetection.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

namespace NeverWorse {

namespace {

// The part of a name before its last dot: "a.b.pdf" gives "a.b". A dot at index 0 does not count,
// so ".notes" stays whole, and a name with no dot is returned as it is.
QString stemOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// The lambda holds its own copy of the text and encodes it as UTF-8 each time it is called.
std::function<QByteArray()> text(const QString &content)
{
    return [content] { return content.toUtf8(); };
}

// One A4 page (595 by 842 points) in 12-point text. A password is set only when one is given, so
// the default call gives an unencrypted PDF.
std::function<QByteArray()> pdf(const QStringList &lines, const QByteArray &password = {})
{
    return [lines, password] {
        Fixtures::PdfBuilder builder;
        Fixtures::PdfBuilder::Page page;
        page.size = QSizeF(595, 842);
        page.fontSize = 12;
        page.lines = lines;
        builder.addPage(page);
        if (!password.isEmpty())
            builder.setUserPassword(password);
        return builder.build();
    };
}

// A screen painted with the lines, as a phone or a desktop saves it.
std::function<QByteArray()> screen(const QStringList &lines, const QString &creationTime = {})
{
    return [lines, creationTime] {
        // With no lines the image is made directly, and its pixels are undefined until the fill
        // below whitens them.
        QImage image = lines.isEmpty()
                           ? QImage(QSize(800, 500), QImage::Format_RGB32)
                           : Fixtures::paintedText(lines, QStringLiteral("Noto Sans CJK SC"), 30,
                                                   QSize(800, 500));
        if (lines.isEmpty())
            image.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The tEXt chunk is added only for a given creation time, so plain screenshots carry no
        // date inside the file.
        return creationTime.isEmpty() ? bytes
                                      : withPngText(bytes, "Creation Time", creationTime.toLatin1());
    };
}

// A photo of the lines as a messenger or a scanning app saves it: a JPEG without metadata.
std::function<QByteArray()> photo(const QStringList &lines)
{
    // Saved as a JPEG at quality 95 with no text chunk or other added metadata, so any date can
    // come only from the name or the file's times.
    return [lines] {
        const QImage image =
            Fixtures::paintedText(lines, QStringLiteral("Noto Sans CJK SC"), 30, QSize(800, 500));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        return bytes;
    };
}

QDateTime day(int year, int month, int dayOfMonth)
{
    // Noon, so the local date is the same in every time zone a test runs in.
    return QDateTime(QDate(year, month, dayOfMonth), QTime(12, 0), QTimeZone::utc());
}

// The chat shown in every screenshot row and in the messenger photo. It has no date, so the
// screenshots' dates come from their names or their PNG text.
const QStringList chat{"Lin Wei", "Are we still on for Friday?", "Yes, 7 pm at the usual place",
                       "Great, see you then"};

} // namespace

QList<Document> corpus()
{
    // The reason expected when a name is already good enough to keep; rows that pass it expect no
    // rename and list no parts.
    const QString kept = L("现有名字已经说明内容，保留原名");
    const QStringList graphPaper{"Graph Search at Scale", "Anna Keltrow, Bo Lin",
                                 "Abstract",
                                 "We study graph search on very large graphs and show an index",
                                 "that answers reachability queries in constant time.",
                                 "Keywords: graph search, indexing", "1 Introduction",
                                 "References", "[1] Earlier work on graph indexes."};
    // Each row gives, in order: a label, the current name, a content maker, a modification time
    // (empty for none), the expected kind, the expected date, the parts the proposal must hold
    // and, optionally, the reason the name is kept.
    QList<Document> rows;

    // Copies that kept their older modification time: the copy day is not their date.
    rows << Document{"copied notes, older modification time", "team-sync-notes.txt",
                     text("Team Sync Notes\nAttendees: Priya, Marco, Lin\n"
                          "- Release moves to the second sprint\n- Marco owns the migration checklist\n"
                          "- Next sync after the design review"),
                     day(2023, 4, 11), ScenarioKind::document, "2023-04-11", {"Team_Sync_Notes"}};
    // Its modification time is the only date here, since neither the name nor the text has one.
    rows << Document{"copied Chinese report, older modification time", "工作周报.txt",
                     text("研发部工作周报\n本周完成：登录模块重构、支付接口联调。\n"
                          "下周计划：灰度发布与性能压测。\n风险：第三方接口文档不全。"),
                     day(2022, 12, 30), ScenarioKind::document, "2022-12-30", {"研发部工作周报"}};
    // The invoice's own date, 2024-03-05, must beat the modification time of 2021-01-04.
    rows << Document{"copied invoice: the content's date wins", "INV-20417.txt",
                     text("Northwind Traders Ltd.\nINVOICE\nInvoice Date: 2024-03-05\n"
                          "Bill To: Contoso Pharmacy Ltd\nPrinter paper  GBP 45.00\nTotal GBP 45.00"),
                     day(2021, 1, 4), ScenarioKind::invoice, "2024-03-05", {"INV-20417"}};

    // Dates in the name, none in the content.
    rows << Document{"scanner's compact date", "scan_20220917.pdf",
                     pdf({"Water Damage Claim Form", "Policy holder: Dana Whitfield",
                          "Property: 14 Elm Street, Springfield",
                          "Describe the damage in the space below and attach photos."}),
                     day(2024, 1, 2), ScenarioKind::document, "2022-09-17", {"Water_Damage_Claim_Form"}};
    // An empty time leaves the file with the time it was written, so the date can come only from
    // the name.
    rows << Document{"ISO date with words", "2021-11-08 lease renewal notes.txt",
                     text("Lease Renewal Notes\nRent stays the same for the next year.\n"
                          "The landlord will repaint the hallway before winter.\n"
                          "Keys for the storage room are with the caretaker."),
                     {}, ScenarioKind::document, "2021-11-08", {"Lease_Renewal_Notes"}};
    rows << Document{"underscored date", "项目复盘_2021_11_08.txt",
                     text("项目复盘纪要\n参与人：王磊、陈静、刘洋\n一、上线过程顺利，回滚预案未启用。\n"
                          "二、监控告警阈值需要调整。\n三、下次迭代前补齐接口文档。"),
                     {}, ScenarioKind::document, "2021-11-08", {"项目复盘纪要"}};
    // Only a year and a month are in the name, so the expected date is "2022-07" and not a full
    // day.
    rows << Document{"Chinese year and month", "工资条2022年07月.txt",
                     text("市场部工资条明细\n姓名：李娜\n部门：市场部\n基本工资 8000.00\n"
                          "绩效奖金 1500.00\n实发工资 9500.00"),
                     {}, ScenarioKind::document, "2022-07", {"市场部工资条明细"}};

    // Encrypted PDFs: nothing but the name can be read, so the name stays. (The watch agent,
    // which names a statement from its name alone, keeps the name's month: see the test.)
    rows << Document{"encrypted statement, month in words", "statement_Sep2022.pdf",
                     pdf({"Account Statement", "Closing Balance 1,204.33"}, "secret"), day(2025, 6, 1),
                     ScenarioKind::bankStatement, "2022-09", {}, L("内容为空/无法读取，保留原名")};
    // The PDFs below are encrypted, so no text is read; the name's month is still the expected
    // date.
    rows << Document{"encrypted Chinese statement", "招商银行信用卡账单_2022年07月.pdf",
                     pdf({"Statement"}, "secret"), day(2025, 6, 1), ScenarioKind::bankStatement,
                     "2022-07", {}, L("内容为空/无法读取，保留原名")};
    // The kind is unknown but the name's month is still expected, with the name kept.
    rows << Document{"encrypted contract", "Contract_Acme_2021-03.pdf", pdf({"Agreement"}, "secret"),
                     day(2025, 6, 1), ScenarioKind::unknown, "2021-03", {},
                     L("内容为空/无法读取，保留原名")};

    // Screenshots: Linux, Windows, macOS, Android and a Chinese desktop. The name gives the
    // capture time, the content the kind.
    rows << Document{"GNOME screenshot of a chat", "Screenshot from 2022-06-14 09-41-07.png",
                     screen(chat), day(2025, 6, 1), ScenarioKind::screenshot, "2022-06-14",
                     {"09-41-07"}};
    // The compact time 094107 of the name must come out as "09-41-07", as it does for the other
    // systems.
    rows << Document{"Windows screenshot of a chat", "Screenshot 2022-06-14 094107.png", screen(chat),
                     day(2025, 6, 1), ScenarioKind::screenshot, "2022-06-14", {"09-41-07"}};
    rows << Document{"macOS screenshot of a chat", "Screenshot 2022-06-14 at 09.41.07.png",
                     screen(chat), day(2025, 6, 1), ScenarioKind::screenshot, "2022-06-14",
                     {"09-41-07"}};
    // The app's package name is an identifier that must stay, as well as the time.
    rows << Document{"Android screenshot with its app", "Screenshot_2022-06-14-09-41-07-512_com.example.chat.png",
                     screen(chat), day(2025, 6, 1), ScenarioKind::screenshot, "2022-06-14",
                     {"09-41-07", "com.example.chat"}};
    rows << Document{"Chinese desktop screenshot", "截屏2022-06-14 09.41.07.png", screen(chat),
                     day(2025, 6, 1), ScenarioKind::screenshot, "2022-06-14", {"09-41-07"}};
    // Payment words in the picture make this a payment, and no name parts are required.
    rows << Document{"screenshot of a payment", "Screenshot_20220614-094107.png",
                     screen({"14:22", "支付成功", "¥35.00", "瑞幸咖啡", "微信支付", "完成"}),
                     day(2025, 6, 1), ScenarioKind::payment, "2022-06-14", {}};
    // The date comes from the PNG's Creation Time text, not from the name or the modification day
    // of 2023-01-01.
    rows << Document{"screenshot dated by its PNG creation time", "chat.png",
                     screen(chat, "Tue, 14 Jun 2022 09:41:07 +0000"), day(2023, 1, 1),
                     ScenarioKind::screenshot, "2022-06-14", {"chat"}};
    // A name already in the form of a proposal must be kept with the screenshot reason and not
    // renamed again.
    rows << Document{"a proposal offered again is already right", "2022-06-14_截图_09-41-07.png",
                     screen(chat), day(2025, 6, 1), ScenarioKind::screenshot, "2022-06-14",
                     {"09-41-07"}, L("这是张截图（没读出明确主题，先把时间戳名换成可读名）")};

    // Papers: the first page names them by author and title; the name's date stays.
    rows << Document{"paper named by its author and topic", "Keltrow_graph_search.pdf", pdf(graphPaper),
                     day(2021, 2, 3), ScenarioKind::paper, "2021-02-03", {"Keltrow", "Graph_Search"}};
    // The date in the name, 2021-01-05, wins over the modification day of 2024-02-03.
    rows << Document{"paper whose name has a date too", "graph-search_2021-01-05.pdf", pdf(graphPaper),
                     day(2024, 2, 3), ScenarioKind::paper, "2021-01-05", {"Graph_Search"}};

    // Generic bases: the name's parties and numbers stay.
    rows << Document{"untitled agreement named by its parties", "Acme_Globex_NDA.txt",
                     text("This agreement is made by and between Acme Corp (the Disclosing Party) and "
                          "Globex Ltd (the Receiving Party).\n"
                          "The parties hereby agree to keep Confidential Information secret.\n"
                          "Governing Law: England.\nSigned by both parties on 2 May 2023."),
                     {}, ScenarioKind::contract, "2023-05-02", {"Acme_Globex_NDA"}};
    // The flight number exists only in the name, so keeping it shows that the name's identifiers
    // survive.
    rows << Document{"boarding pass named by its flight", "boarding_MU5101.txt",
                     text("China Eastern Airlines\nBoarding Pass\nPassenger: LI/MING\n"
                          "From Shanghai PVG to Beijing PEK\nDeparture: 12 March 2024 08:00\n"
                          "Gate C12 Seat 32A"),
                     {}, ScenarioKind::travel, "2024-03-12", {"MU5101"}};

    // Good names of their own: the people, parties, authors and title words they hold stay,
    // in the proposal or in the name kept.
    rows << Document{"a CV named by its person", "Resume_Jane_Doe.pdf",
                     pdf({"Jane Doe", "Senior Software Engineer", "jane.doe@example.com",
                          "Experience", "Northwind Traders Ltd, 2019 to present",
                          "Led the migration of the billing platform to a new stack.", "Education",
                          "BSc Computer Science, University of Leeds"}),
                     day(2024, 1, 2), ScenarioKind::document, "2024-01-02", {"Jane_Doe", "Resume"}};
    // A name with the patient, the test and the day is kept as it stands.
    rows << Document{"a blood test named by its patient and day", "Jane_Doe_blood_test_2023-03-14.pdf",
                     pdf({"City Hospital Laboratory", "Complete Blood Count Report", "Patient: Jane Doe",
                          "Collected: 2023-03-14", "Haemoglobin 13.8 g/dL (12.0 to 15.5)",
                          "White cell count 6.2 x10^9/L (4.0 to 11.0)"}),
                     day(2024, 1, 2), ScenarioKind::document, "2023-03-14", {}, kept};
    // The person's name from the old file name must appear together with the report's title.
    rows << Document{"a health check named by its person", "张三_体检报告.txt",
                     text("某某市第一人民医院\n健康体检报告\n姓名：张三　性别：男　年龄：41\n"
                          "体检日期：2024-05-20\n血常规：未见异常\n肝功能：未见异常\n总检建议：定期复查。"),
                     day(2024, 6, 1), ScenarioKind::document, "2024-05-20", {"健康体检报告", "张三"}};
    rows << Document{"an agreement named by its parties", "NDA_Acme_Globex.txt",
                     text("Mutual Non-Disclosure Agreement\n"
                          "This Agreement is made by and between Acme Corp and Globex Ltd.\n"
                          "Whereas the parties wish to discuss a joint venture, they hereby agree to keep "
                          "Confidential Information secret.\nGoverning Law: England.\n"
                          "Signed by both parties on 2 May 2023."),
                     {}, ScenarioKind::contract, "2023-05-02",
                     {"Non-Disclosure_Agreement", "Acme", "Globex"}};
    // An empty expected date: the modification day of 2022-10-03 must not be put into the name.
    rows << Document{"lecture notes named by their author and topic", "Keltrow_linear_algebra_notes.pdf",
                     pdf({"Vector Spaces and Linear Maps",
                          "These notes follow the lectures of the autumn term.",
                          "1. Vector spaces over the real numbers", "2. Linear maps and their matrices"}),
                     day(2022, 10, 3), ScenarioKind::document, "", {}, kept};
    // The proposal must hold the Chinese payslip word and the person's name from the old name.
    rows << Document{"a payslip named by its person and month", "Payslip_Jane_Doe_March_2024.pdf",
                     pdf({"Employee No: 00451278", "Acme Manufacturing Ltd", "PAYSLIP",
                          "Employee Name: Jane Doe", "Pay Period: March 2024", "Basic Salary 3,200.00",
                          "Gross Pay 3,350.00", "Income Tax 420.00", "Net Pay 2,930.00"}),
                     day(2024, 4, 2), ScenarioKind::document, "2024-03", {"工资条", "Jane_Doe"}};
    // The blog header's date and the invoice words in the text must not turn a how-to into a dated
    // invoice.
    rows << Document{"a how-to named by its topic", "how-to-write-an-invoice.pdf",
                     pdf({"3/12/24, 10:15 AM How to Write an Invoice | Northwind Books Blog",
                          "Small business / Getting paid",
                          "Every invoice you send should include the same details, so that your",
                          "clients can pay you quickly.",
                          "Step 1: Give each invoice a unique Invoice Number, for example INV-0001.",
                          "Step 2: Under Bill To, write your client's name and address.",
                          "Step 3: Show the Amount Due, for example $1,250.00.",
                          "Make sure you state your payment terms, such as Net 30."}),
                     day(2024, 3, 12), ScenarioKind::document, "", {}, kept};

    // Good names of the kinds people keep: the pay month, a short invoice number, a quarter
    // and a year they wrote stay, or the name does.
    rows << Document{"a payslip named by its pay month, paid the month after", "Payslip March 2024 Northwind.pdf",
                     pdf({"Northwind Traders Ltd", "PAYSLIP", "Employee Name: Jane Doe", "Pay Date: 2024-04-05",
                          "Basic Salary 3,200.00", "Gross Pay 3,350.00", "Income Tax 420.00",
                          "Net Pay 2,930.00"}),
                     day(2024, 4, 6), ScenarioKind::document, "2024-03", {}, kept};
    // The short invoice number and the issuer from the name must both be in the proposal.
    rows << Document{"an invoice named by its short number and issuer", "Invoice INV-0042 Harrow Ltd.pdf",
                     pdf({"Harrow Ltd", "INVOICE", "Invoice Number: INV-0042", "Invoice Date: 2024-01-17",
                          "Bill To: Contoso Pharmacy Ltd", "Consulting services GBP 120.00", "Total GBP 120.00"}),
                     day(2024, 1, 20), ScenarioKind::invoice, "2024-01-17", {"INV-0042", "Harrow"}};
    // The quarter and its year from the name must stay, even though the content has its own date.
    rows << Document{"a report named by its quarter", "Northwind report Q3 2023.txt",
                     text("Quarterly Sales Report\nDate: 2023-10-02\n"
                          "Sales grew in every region over the quarter, led by the north.\n"
                          "The new price list starts next month."),
                     {}, ScenarioKind::document, "2023-10-02", {"Northwind", "Q3_2023"}};
    // The year covered, 2023, must stay next to the content's date of 2024-03-15.
    rows << Document{"a report named by the year it covers", "Annual report 2023.txt",
                     text("Annual Report\nDate: 2024-03-15\n"
                          "The company grew its revenue and opened two new offices.\n"
                          "The board proposes a dividend for the year."),
                     {}, ScenarioKind::document, "2024-03-15", {"Annual_Report", "2023"}};

    // Photos that messengers and scanners saved without their metadata: no screenshots.
    rows << Document{"a messenger's photo of a note", "IMG-20190101-WA0001.jpg",
                     photo({"Lin Wei", "Are we still on for Friday?", "Yes, 7 pm at the usual place"}),
                     day(2025, 6, 1), ScenarioKind::unknown, "2019-01-01", {},
                     L("没读出可命名的内容，保留原名")};
    // The rows are made fresh on each call; no content bytes are produced until a maker is called.
    return rows;
}

// The current name is joined to the folder with a slash, so the folder must be given without a
// trailing slash.
QString write(const Document &document, const QString &folder)
{
    const QString path = folder + u'/' + document.file;
    QFile file(path);
    // If the file cannot be opened, the path is returned and no time is set.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return path;
    file.write(document.content());
    file.close();
    // An invalid time, given as an empty value in a row, leaves the file's times as the write left
    // them.
    if (document.modified.isValid()) {
        // Only the modification time moves: the birth time stays the day of writing.
        timespec times[2];
        // UTIME_OMIT leaves the access time as it is, so its seconds field is not read.
        times[0].tv_nsec = UTIME_OMIT;
        // Whole seconds since the epoch; the noon UTC times from `day` have no fraction to lose.
        times[1].tv_sec = document.modified.toSecsSinceEpoch();
        times[1].tv_nsec = 0;
        // The path is relative to the current directory when it is not absolute, and with flags 0
        // a symbolic link is followed.
        utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
    return path;
}

Outcome propose(const QString &path)
{
    // The clock covers extraction, detection and the proposal, so `milliseconds` measures the
    // whole rules-only pipeline for one file.
    QElapsedTimer clock;
    clock.start();
    Outcome outcome;
    outcome.read = Extractor::extract(path, false);
    // As the application detects: with the pages read and the words read unsure.
    outcome.match = ScenarioDetector::detect(path, outcome.read.text, outcome.read.source,
                                             QStringLiteral("none"), {}, outcome.read.pagesRead,
                                             outcome.read.unsure);
    const QString name = QFileInfo(path).fileName();
    // A name kept before detection wins even when the detector found a kind.
    if (auto early = Core::keptBeforeDetection(path, outcome.read))
        outcome.proposal = *early;
    else if (outcome.match.kind != ScenarioKind::unknown)
        outcome.proposal = Core::fromScenario(path, outcome.match);
    else
        outcome.proposal = Proposal{path, name, name, Core::noJudgement,
                                    L("没读出可命名的内容，保留原名"), false};
    // Nanoseconds divided by a million give fractional milliseconds.
    outcome.milliseconds = double(clock.nsecsElapsed()) / 1e6;
    return outcome;
}

QByteArray withPngText(const QByteArray &png, const QByteArray &key, const QByteArray &value)
{
    // The signature (8 bytes) and the header chunk (4 length, 4 type, 13 data, 4 CRC).
    constexpr qsizetype afterHeader = 8 + 4 + 4 + 13 + 4;
    // Bytes too short to hold a signature and a header chunk are returned unchanged.
    if (png.size() < afterHeader)
        return png;
    // A tEXt body is the keyword, a zero byte, then the text, with no terminator.
    const QByteArray data = key + '\0' + value;
    const QByteArray typed = "tEXt" + data;
    // The CRC-32 that PNG uses, computed bit by bit over the chunk type and the data, starting
    // with all bits set and inverted at the end.
    quint32 crc = 0xffffffffu;
    for (const char byte : typed) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    // PNG lengths and CRCs are written most significant byte first.
    const auto bigEndian = [](quint32 n) {
        const char bytes[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return QByteArray(bytes, 4);
    };
    // The length counts only the data, not the four type bytes, while the CRC covers both type and
    // data.
    const QByteArray chunk = bigEndian(quint32(data.size())) + typed + bigEndian(crc);
    // The new chunk goes right after the header chunk, since a PNG must start with that chunk and
    // the rest follows unchanged.
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

QString dateOf(const QString &name)
{
    // Whatever date NameReading finds in the name, in the form the corpus rows expect (for example
    // "2022-07" or "2022-06-14").
    return NameReading::read(name).date;
}

QStringList losses(const QString &oldName, const QString &newName, const QString &newBase,
                   const QString &text)
{
    // An unchanged name loses nothing, so a kept name always gives an empty list.
    if (newName == oldName)
        return {};
    const NameReading::Reading before = NameReading::read(oldName);
    QStringList lost;
    const QString after = dateOf(newName);
    // Dates agree when one is a prefix of the other: "2022-07" and "2022-07-15" agree, but
    // "2022-07" and "2022-08-01" do not.
    const bool agree = after.startsWith(before.date) || before.date.startsWith(after);
    // Any date in the old name that has no date in the new name counts as lost.
    if (!before.date.isEmpty() && after.isEmpty())
        lost << QStringLiteral("the date %1").arg(before.date);
    // A date a person wrote stays; another day than a capture time's is the content's own
    // only when the text has its year.
    else if (!before.date.isEmpty() && !agree && (before.personDated() || !text.contains(after.left(4))))
        lost << QStringLiteral("the date %1, for %2").arg(before.date, after);
    // Each period from the old name, such as a quarter, must still be in the new name's stem.
    for (const QString &period : before.periods) {
        if (!NameReading::holdsIdentifier(stemOf(newName), period))
            lost << QStringLiteral("the period %1").arg(period);
    }
    // The app is checked like an identifier; an empty app or identifier is skipped.
    for (const QString &identifier : before.identifiers + QStringList{before.app}) {
        if (!identifier.isEmpty() && !NameReading::holdsIdentifier(stemOf(newName), identifier))
            lost << QStringLiteral("the identifier %1").arg(identifier);
    }
    // An informative old name replaced by a generic base counts as a single loss, and its words
    // are then not listed one by one.
    if (before.informative() && NameKeeping::isGenericBase(newBase)) {
        lost << QStringLiteral("its words, for the generic %1").arg(newBase);
    } else {
        // Otherwise, each word of the old name that the new stem does not say is a loss.
        for (const QString &word : NameKeeping::unsaidWords(oldName, stemOf(newName)))
            lost << QStringLiteral("the word %1").arg(word);
    }
    return lost;
}

QStringList losses(const QString &oldName, const ScenarioMatch &match, const QString &text)
{
    // A match that is unknown, not ready to rename or has no base gives no rename, and so loses
    // nothing.
    if (match.kind == ScenarioKind::unknown || !match.renameReady || match.base.isEmpty())
        return {};
    // The new name is rendered through the shared current template with the match's base and date
    // prefix and the old file's suffix, so "scan.pdf" keeps "pdf".
    const QString newName = NamingStore::shared().currentTemplate().render(
        match.base, match.datePrefix, QFileInfo(oldName).suffix());
    return losses(oldName, newName, match.base, text);
}

} // namespace NeverWorse
