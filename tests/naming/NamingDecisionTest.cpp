/*
 * Tests the path from a file's extracted text to a rename proposal. Core::keptBeforeDetection
 * screens out unusable text, Core::cleanEngineName cleans an engine's raw name, and
 * Core::fromEngine and Core::fromScenario turn an engine answer or a recognised document into a
 * Proposal. Core::propose runs the whole path on real files written into a per-test folder, either
 * against a loopback FakeOllama or, with FakeEngines, with the rules alone. These helpers set
 * process-wide state (the Defaults endpoint key and Namer's probe cache) in their constructors and
 * undo it in their destructors, so each one's lifetime bounds the test it serves.
 * NamingStore::shared() also holds the naming template that rendering reads.
 */
#include "Defaults.h"
#include "FakeEngines.h"
#include "Localization.h"
#include "LoopbackHttp.h"
#include "NamingCore.h"
#include "NamingDecision.h"
#include "NamingTemplate.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <future>

namespace {

using Loopback::Reply;
using Loopback::Request;

// `dash` is the confidence given when a name is kept with no judgement. `fffd` is the replacement
// character that marks text which could not be decoded.
const QString dash = QString(QChar(0x2014));
const QString fffd = QString(QChar(QChar::ReplacementCharacter));

class NamingDecision : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Inside this test's own folder: a fixed name in /tmp is shared with the other
        // test processes CTest runs at the same time, which would delete these files.
        dir = QDir::current().filePath(QStringLiteral("naming-decision"));
        // Removing and recreating the folder gives each test an empty folder, so files from an
        // earlier run cannot change the outcome.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }

    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(dir).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    QString dir;
};

// Builds an extraction whose source defaults to plain text. The cases vary the source to reach the
// online, skip and metadata branches.
Extraction text(const QString &body, const QString &source = ContentSource::text)
{
    return Extraction{body, source};
}

TEST_F(NamingDecision, KeepsTheNameWhenNothingUsableWasRead)
{
    const QString path = QStringLiteral("/tmp/x/scan.pdf");
    struct Case
    {
        Extraction extraction;
        QString reason; // empty: goes on to detection
    };
    // Online files are kept whatever their text. "abc" is kept while "abc " goes on, so four
    // characters is the smallest length that passes. Three e's with combining accents count as
    // three characters. Two replacement characters in a hundred pass, but three in a hundred are
    // treated as garbled.
    const QList<Case> cases{
        {text(QStringLiteral("a long enough text"), ContentSource::online),
         L("☁︎ 在线文件 · 未下载正文（需要时右键「下载并读内容起名」）")},
        {text(QStringLiteral("abc")), L("内容为空/无法读取，保留原名")},
        {text(QString()), L("内容为空/无法读取，保留原名")},
        // Counted untrimmed: three letters and a space are four characters.
        {text(QStringLiteral("abc ")), {}},
        // Combining marks make one character with their base letter.
        {text(QStringLiteral("e\u0301e\u0301e\u0301")), L("内容为空/无法读取，保留原名")},
        {text(QString(98, QLatin1Char('a')) + fffd + fffd), {}},
        {text(QString(97, QLatin1Char('a')) + fffd + fffd + fffd),
         L("抽取疑似乱码，保留原名（不让模型瞎编）")},
    };
    for (const Case &c : cases) {
        const auto result = Core::keptBeforeDetection(path, c.extraction);
        if (c.reason.isEmpty()) {
            EXPECT_FALSE(result.has_value()) << c.extraction.text.toStdString();
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.extraction.text.toStdString();
        EXPECT_EQ(result->newName, QStringLiteral("scan.pdf"));
        EXPECT_EQ(result->oldName, QStringLiteral("scan.pdf"));
        EXPECT_EQ(result->confidence, dash);
        EXPECT_EQ(result->reason, c.reason);
        EXPECT_FALSE(result->changed);
    }
}

TEST_F(NamingDecision, CleansEngineNames)
{
    // Names are trimmed, and runs of unsafe characters and whitespace become one underscore, while
    // the ideographic space is left alone. A name made only of slashes cleans to empty. A hundred
    // z's cut to eighty. With 79 x's followed by " yyyy", the cut falls after the separator, and
    // the separator is not kept.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("  report: Q3/2024  "), QStringLiteral("report_Q3_2024")},
        {QStringLiteral(". memo ."), QStringLiteral("memo")},
        {QStringLiteral("a\tb"), QStringLiteral("a_b")},
        {QStringLiteral("///"), QString()},
        {QStringLiteral("..\\..\\etc"), QStringLiteral(".._etc")},
        {QStringLiteral("会议\u3000纪要"), QStringLiteral("会议\u3000纪要")},
        {QStringLiteral("a*?b|<c>"), QStringLiteral("a_b_c")},
        {QString(79, QLatin1Char('x')) + QStringLiteral(" yyyy"), QString(79, QLatin1Char('x'))},
        {QString(100, QLatin1Char('z')), QString(80, QLatin1Char('z'))},
    };
    for (const auto &[raw, clean] : cases)
        EXPECT_EQ(Core::cleanEngineName(raw), clean) << raw.toStdString();
}

TEST_F(NamingDecision, BuildsTheNameFromAnEngineAnswer)
{
    const QString path = QStringLiteral("/tmp/x/doc.txt");
    const Extraction longText = text(QString(40, QLatin1Char('w')));
    const QString fileDate = QStringLiteral("2023-01-02");
    auto answer = [](QString name, std::optional<QString> date, std::optional<QString> conf,
                     std::optional<QString> reason = QStringLiteral("why")) {
        Named n;
        n.name = name;
        n.date = date;
        n.confidence = conf;
        n.reason = reason;
        return n;
    };

    // With no answer at all, the file keeps its name with the "nothing nameable was read" reason
    // and the dash.
    Proposal p = Core::fromEngine(path, std::nullopt, longText, fileDate);
    EXPECT_EQ(p.reason, L("没读出可命名的内容，保留原名"));
    EXPECT_EQ(p.confidence, dash);
    EXPECT_FALSE(p.changed);

    // "//" cleans to an empty name, so the name is kept. When the engine gave no reason, the
    // default "model judged it unnamable" text is used. An empty reason from the engine is used as
    // given instead (the check at 347).
    p = Core::fromEngine(path, answer(QStringLiteral("//"), {}, QStringLiteral("high"), std::nullopt),
                         longText, fileDate);
    EXPECT_EQ(p.reason, L("模型判断无法命名，保留原名"));
    EXPECT_EQ(p.confidence, dash);
    p = Core::fromEngine(path, answer(QStringLiteral("//"), {}, QStringLiteral("high"), QString()),
                         longText, fileDate);
    EXPECT_EQ(p.reason, QString());

    struct Case
    {
        std::optional<QString> date;
        std::optional<QString> conf;
        Extraction extraction;
        QString newName;
        QString confidence;
    };
    // A date is accepted when its trimmed form has the YYYY-MM-DD shape, even if it is no real day
    // like 2024-13-40. Any other date falls back to the file's date. Confidence must match exactly
    // ("High" and "sure" become low). Text shorter than 40 characters (29 here), or text that came
    // from a skip or metadata source, also lowers the confidence to low.
    const QList<Case> cases{
        {QStringLiteral("2024-05-06"), QStringLiteral("high"), longText,
         QStringLiteral("2024-05-06_Budget_plan.txt"), QStringLiteral("high")},
        {QStringLiteral("  2024-05-06\t"), QStringLiteral("medium"), longText,
         QStringLiteral("2024-05-06_Budget_plan.txt"), QStringLiteral("medium")},
        {QStringLiteral("2024-13-40"), QStringLiteral("High"), longText,
         QStringLiteral("2024-13-40_Budget_plan.txt"), QStringLiteral("low")},
        {QStringLiteral("2024-5-6"), QStringLiteral("sure"), longText,
         QStringLiteral("2023-01-02_Budget_plan.txt"), QStringLiteral("low")},
        {QStringLiteral("2024/05/06"), std::nullopt, longText,
         QStringLiteral("2023-01-02_Budget_plan.txt"), QStringLiteral("low")},
        // A line feed after the date is not trimmed away: it would land in the name.
        {QStringLiteral("2024-05-06\n"), QStringLiteral("high"), longText,
         QStringLiteral("2023-01-02_Budget_plan.txt"), QStringLiteral("high")},
        {std::nullopt, QStringLiteral("high"), text(QString(29, QLatin1Char('w'))),
         QStringLiteral("2023-01-02_Budget_plan.txt"), QStringLiteral("low")},
        {std::nullopt, QStringLiteral("high"), text(longText.text, ContentSource::skip),
         QStringLiteral("2023-01-02_Budget_plan.txt"), QStringLiteral("low")},
        {std::nullopt, QStringLiteral("high"), text(longText.text, ContentSource::metadata),
         QStringLiteral("2023-01-02_Budget_plan.txt"), QStringLiteral("low")},
    };
    for (const Case &c : cases) {
        p = Core::fromEngine(path, answer(QStringLiteral("Budget plan"), c.date, c.conf),
                             c.extraction, fileDate);
        EXPECT_EQ(p.newName, c.newName) << c.date.value_or("-").toStdString();
        EXPECT_EQ(p.confidence, c.confidence) << c.date.value_or("-").toStdString();
        EXPECT_EQ(p.reason, QStringLiteral("why"));
        EXPECT_TRUE(p.changed);
    }

    // The answer renders to the current name: kept, with the engine's confidence.
    const QString same = QStringLiteral("/tmp/x/2024-05-06_Budget_plan.txt");
    p = Core::fromEngine(same, answer(QStringLiteral("Budget plan"), QStringLiteral("2024-05-06"),
                                      QStringLiteral("medium"), std::nullopt),
                         longText, fileDate);
    EXPECT_FALSE(p.changed);
    EXPECT_EQ(p.newName, QStringLiteral("2024-05-06_Budget_plan.txt"));
    EXPECT_EQ(p.confidence, QStringLiteral("medium"));
    EXPECT_EQ(p.reason, L("已是合适的名字"));
}

TEST_F(NamingDecision, NamesARecognisedDocumentThroughTheTemplate)
{
    ScenarioMatch match;
    match.kind = ScenarioKind::invoice;
    match.conf = ScenarioMatch::Conf::medium;
    match.recognized = QStringLiteral("Invoice from Acme");
    match.base = QStringLiteral("Acme_invoice");
    match.datePrefix = QStringLiteral("2024-03-05");
    match.renameReady = true;

    // The name is the date prefix, then the base, then the original extension with its case kept
    // (".PDF").
    Proposal p = Core::fromScenario(QStringLiteral("/tmp/x/scan.PDF"), match);
    EXPECT_EQ(p.newName, QStringLiteral("2024-03-05_Acme_invoice.PDF"));
    EXPECT_EQ(p.confidence, QStringLiteral("medium"));
    EXPECT_EQ(p.reason, match.recognized);
    EXPECT_TRUE(p.changed);

    // Already carrying that name: the match's confidence, not the dash.
    p = Core::fromScenario(QStringLiteral("/tmp/x/2024-03-05_Acme_invoice.PDF"), match);
    EXPECT_FALSE(p.changed);
    EXPECT_EQ(p.confidence, QStringLiteral("medium"));
    EXPECT_EQ(p.reason, match.recognized);
    // Without recognised text, an unchanged name falls back to the "already a suitable name"
    // reason.
    match.recognized.clear();
    p = Core::fromScenario(QStringLiteral("/tmp/x/2024-03-05_Acme_invoice.PDF"), match);
    EXPECT_EQ(p.reason, L("已是合适的名字"));

    // A match that is not ready to rename keeps the name with low confidence. Any recognised text
    // is put into the "%@ (could not read reliably)" reason.
    match.renameReady = false;
    match.conf = ScenarioMatch::Conf::low;
    p = Core::fromScenario(QStringLiteral("/tmp/x/scan.pdf"), match);
    EXPECT_EQ(p.reason, L("读不准，已保留原名"));
    EXPECT_EQ(p.confidence, QStringLiteral("low"));
    EXPECT_FALSE(p.changed);
    match.recognized = QStringLiteral("Some invoice");
    p = Core::fromScenario(QStringLiteral("/tmp/x/scan.pdf"), match);
    EXPECT_EQ(p.reason, L("%@（读不准，已保留原名）", QStringLiteral("Some invoice")));
}

TEST_F(NamingDecision, EveryCallRendersWithTheTemplateOfTheMoment)
{
    ScenarioMatch match;
    match.kind = ScenarioKind::paper;
    match.base = QStringLiteral("Paper");
    match.datePrefix = QStringLiteral("2024-03-05");
    match.renameReady = true;
    // Core::fromScenario reads the template from NamingStore::shared() on every call. Swapping it
    // between calls therefore changes the next name at once: the date moves to the end, and then
    // disappears.
    NamingTemplate suffix;
    suffix.datePosition = NamingTemplate::DatePosition::suffix;
    NamingStore::shared().setTemplate(suffix);
    EXPECT_EQ(Core::fromScenario(QStringLiteral("/tmp/x/a.pdf"), match).newName,
              QStringLiteral("Paper_2024-03-05.pdf"));
    NamingTemplate none;
    none.datePosition = NamingTemplate::DatePosition::none;
    NamingStore::shared().setTemplate(none);
    EXPECT_EQ(Core::fromScenario(QStringLiteral("/tmp/x/a.pdf"), match).newName,
              QStringLiteral("Paper.pdf"));
}

// A fake Ollama server that names every document the same way.
struct FakeOllama
{
    // Requests to /api/tags get an empty model list. Every other request gets `answer` serialised
    // compactly as the "response" string, with "done" set to true.
    explicit FakeOllama(QJsonObject answer)
        : server([answer](const Request &request) {
              if (request.path.endsWith("/api/tags"))
                  return Reply::json(R"({"models":[]})", 200);
              const QString response = QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
              return Reply::json(QJsonDocument(QJsonObject{{"response", response}, {"done", true}}).toJson());
          })
    {
        // The endpoint points at the loopback server, and the probe is recorded as up, so Namer
        // uses this server without probing it first. The destructor undoes both steps.
        Defaults::shared().setValue(Namer::endpointKey, server.base());
        Namer::recordProbe(true);
    }
    ~FakeOllama()
    {
        Defaults::shared().remove(Namer::endpointKey);
        Namer::resetProbeCache();
    }
    Loopback::Server server;
};

TEST_F(NamingDecision, ProposesFromRealFilesEndToEnd)
{
    // The answer carries both the name/date/confidence/reason fields and a "v" field.
    FakeOllama ollama(QJsonObject{{"name", "Garden: plans"}, {"date", "2024-04-01"},
                                  {"confidence", "high"}, {"reason", "garden notes"},
                                  {"v", "Garden plans"}});
    const QString notes = write(QStringLiteral("notes.txt"),
                                "Garden Plans\n\nWe planted tomatoes and beans along the south fence this spring, "
                                "and the soil needs compost before the next season starts.");
    const QString tiny = write(QStringLiteral("tiny.txt"), "abc");
    // Each proposal runs on a separate thread, and the test blocks until its result is ready.
    auto run = [](const QString &path) {
        return std::async(std::launch::async, [path] {
                   return Core::propose(path, QStringLiteral("m"), false);
               }).get();
    };

    Proposal p = run(tiny);
    EXPECT_EQ(p.reason, L("内容为空/无法读取，保留原名"));
    EXPECT_FALSE(p.changed);

    p = run(notes);
    EXPECT_EQ(p.oldName, QStringLiteral("notes.txt"));
    // A titled text is a recognised document: the detector names it, dated by the file;
    // the name's own word stays.
    EXPECT_EQ(p.newName, Core::fileDate(notes) + QStringLiteral("_Garden_Plans_notes.txt"));
    EXPECT_EQ(p.confidence, QStringLiteral("medium"));
    EXPECT_TRUE(p.changed);
}

// Texts the rules recognise: an invoice, a payslip and a titled report.
QByteArray harrowInvoice(const char *number = "INV-2024-0117")
{
    return QStringLiteral("Harrow Ltd\nINVOICE\nInvoice Number: %1\nInvoice Date: 2024-01-17\n"
                          "Bill To: Contoso Pharmacy Ltd\nConsulting services  GBP 120.00\nTotal GBP 120.00\n")
        .arg(QLatin1String(number))
        .toUtf8();
}

const QByteArray northwindPayslip = "Northwind Traders Ltd\nPAYSLIP\nEmployee Name: Jane Doe\n"
                                    "Pay Date: 2024-04-05\nBasic Salary 3,200.00\nGross Pay 3,350.00\n"
                                    "Income Tax 420.00\nNet Pay 2,930.00\n";

const QByteArray salesReport = "Quarterly Sales Report\nDate: 2023-10-02\n"
                               "Sales grew in every region over the quarter, led by the north.\n"
                               "The new price list starts next month.\n";

const QByteArray annualReport = "Annual Report\nDate: 2024-03-15\n"
                                "The company grew its revenue and opened two new offices.\n"
                                "The board proposes a dividend for the year.\n";

// A name a person wrote keeps each date, identifier, period, person and party it holds:
// in the new name, or the name is kept with its reason. A name a camera, scanner or
// screenshot tool gave holds none of them; its capture time is no person's date.
TEST_F(NamingDecision, AGoodNameKeepsWhatItSaysAndAMakersNameGivesWay)
{
    // With Ollama marked down, no system model, and a local model that answers nothing, only the
    // rules can name these files.
    const NamingTest::FakeEngines rulesOnly;
    const QString kept = L("现有名字已经说明内容，保留原名");
    struct Case
    {
        const char *name;
        QByteArray content;
        QStringList holds;     // the proposal holds each; empty with `keptReason`
        QStringList loses = {}; // and none of these
        bool keptReason = false;
    };
    // `holds` lists the parts the new name must contain, and `loses` lists parts it must not
    // contain. With `keptReason`, the file must keep its name with the "existing name already says
    // it" reason instead.
    const Case cases[] = {
        // Failed before: the pay month the person wrote went for the day it was paid.
        {"Payslip March 2024 Northwind.txt", northwindPayslip, {}, {}, true},
        // Failed before: the day the person wrote went for the invoice's.
        {"Harrow invoice 2024-01-20.txt", harrowInvoice(), {}, {}, true},
        // Failed before: a labelled short invoice number and a period were no identifiers.
        {"Invoice INV-0042 Harrow Ltd.txt", harrowInvoice("INV-0042"), {"INV-0042", "Harrow"}},
        {"Northwind report Q3 2023.txt", salesReport, {"Q3_2023", "Northwind", "2023-10-02"}},
        {"Annual report 2023.txt", annualReport, {"2024-03-15", "Annual_Report", "_2023"}},
        // Held already: the identifier stays beside the invoice's own name.
        {"Invoice INV-2024-0117 Harrow Ltd.txt", harrowInvoice(), {"INV-2024-0117", "Harrow", "2024-01-17"}},
        // Failed before: a maker's counters went into the name as identifiers.
        {"DSC01234.txt", harrowInvoice(), {"Harrow", "2024-01-17"}, {"DSC", "01234"}},
        {"Scan_00031.txt", harrowInvoice(), {"Harrow"}, {"00031"}},
        {"PXL_20240301_101112345.txt", harrowInvoice(), {"2024-01-17_Harrow"}, {"101112345", "2024-03-01"}},
        {"IMG-20240301-WA0001.txt", harrowInvoice(), {"2024-01-17_Harrow"}, {"WA0001"}},
        {"CamScanner 03-05-2024 10.11.txt", harrowInvoice(), {"Harrow"}, {"CamScanner", "03-05-2024"}},
        // A capture time is no person's date: the invoice's own day wins.
        {"IMG_20240301_101112.txt", harrowInvoice(), {"2024-01-17_Harrow"}, {"2024-03-01"}},
        {"Screenshot 2024-03-05 at 10.11.12.txt", harrowInvoice(), {"2024-01-17_Harrow"}},
        // Names that say nothing give way.
        {"document (3).txt", harrowInvoice(), {"2024-01-17_Harrow"}},
        {"download.txt", harrowInvoice(), {"2024-01-17_Harrow"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString::fromUtf8(c.name), c.content);
        const Proposal p = std::async(std::launch::async, [&] {
                               return Core::propose(path, QStringLiteral("m"), false);
                           }).get();
        // For kept cases, the proposal's new name must equal the old one as well as being
        // unchanged.
        if (c.keptReason) {
            EXPECT_FALSE(p.changed) << p.newName.toStdString();
            EXPECT_EQ(p.newName, p.oldName);
            EXPECT_EQ(p.reason, kept);
            continue;
        }
        EXPECT_TRUE(p.changed) << p.reason.toStdString();
        for (const QString &part : c.holds)
            EXPECT_TRUE(p.newName.contains(part)) << p.newName.toStdString() << " lacks " << part.toStdString();
        for (const QString &part : c.loses)
            EXPECT_FALSE(p.newName.contains(part)) << p.newName.toStdString() << " holds " << part.toStdString();
    }
}

// An engine's name keeps what the current name says, as a rule's name does.
TEST_F(NamingDecision, AnEngineNameKeepsWhatTheCurrentNameSays)
{
    // At 40 characters, the text is long enough that the engine's "high" confidence is not
    // lowered.
    const Extraction longText = text(QString(40, QLatin1Char('w')));
    Named answer;
    answer.name = QStringLiteral("Board meeting minutes");
    answer.date = QStringLiteral("2024-03-07");
    answer.confidence = QStringLiteral("high");
    answer.reason = QStringLiteral("minutes");

    // Failed before: the person's day and party went for the engine's.
    Proposal p = Core::fromEngine(QStringLiteral("/tmp/x/Harrow board minutes 2024-03-05.txt"), answer,
                                  longText, QStringLiteral("2024-03-09"));
    EXPECT_FALSE(p.changed) << p.newName.toStdString();
    EXPECT_EQ(p.reason, L("现有名字已经说明内容，保留原名"));

    // Failed before: the party was dropped.
    p = Core::fromEngine(QStringLiteral("/tmp/x/Harrow minutes.txt"), answer, longText,
                         QStringLiteral("2024-03-09"));
    EXPECT_TRUE(p.changed);
    // For example: the engine's date 2024-03-07 comes first, then its cleaned name, and then
    // "Harrow" from the current name is added after it.
    EXPECT_EQ(p.newName, QStringLiteral("2024-03-07_Board_meeting_minutes_Harrow.txt"));
}

} // namespace
