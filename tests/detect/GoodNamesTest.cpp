// A proposal never says less than a good name it replaces (the name's word for its kind, its
// short codes, its people apart from other words), and the names applications give a new
// file say nothing, so they are replaced freely.
#include "DetectTestSupport.h"
#include "NameKeeping.h"
#include "NameReading.h"
#include "NeverWorseCorpus.h"

#include <gtest/gtest.h>

namespace {

const QString airTicket = QStringLiteral(
    "China Eastern Airlines\nE-TICKET ITINERARY RECEIPT\nPassenger: ZHANG/SAN\n"
    "Flight MU5101 Shanghai Hongqiao - Beijing Capital\nDate: 12 Mar 2024 08:00\n"
    "Ticket Number: 781-2345678901\nFare CNY 1200.00");
const QString fapiao = QStringLiteral(
    "增值税电子普通发票\n开票日期：2024年03月12日\n购买方名称：张三\n"
    "销售方名称：上海晨光文具有限公司\n货物或应税劳务名称：*文具*办公用品\n价税合计（小写）¥120.00");
const QString tenancy = QStringLiteral(
    "TENANCY AGREEMENT\nThis agreement is made on 1 September 2024 between Harbour Lettings Ltd "
    "(the Landlord) and Jane Doe (the Tenant).\nProperty: Flat 3B, 12 Elm Road, Leeds\n"
    "Term: 12 months from 1 September 2024\nRent: £950 per calendar month");
const QString invoice = QStringLiteral(
    "Acme Ltd\nINVOICE\nInvoice Date: 12 March 2024\nBill To: Jane Doe\n"
    "Consulting services  £100.00\nVAT £20.00\nTotal Due £120.00");

TEST(GoodNames, ANameIsReadForItsKindWordsAndShortCodes)
{
    const Pinned pinned;
    struct Case
    {
        const char *name;
        QStringList kinds, identifiers, words, periods;
    };
    const Case cases[] = {
        {"Tenancy Agreement 2024-2025 Flat 3B.pdf", {"Agreement"}, {"3B"}, {"Tenancy", "Flat"}, {"2024-2025"}},
        {"Ticket.pdf", {"Ticket"}, {}, {}, {}},
        {"发票.pdf", {"发票"}, {}, {}, {}},
        {"Lease-Agreement_Room_A12.pdf", {"Agreement"}, {"A12"}, {"Lease-Agreement", "Room"}, {}},
        {"Invoice-4F2A1C3D-0007.pdf", {"Invoice"}, {"4F2A1C3D-0007"}, {}, {}},
        // The year's own word goes with it instead of joining the name after it.
        {"2024年度张三体检报告.pdf", {}, {}, {"张三体检报告"}, {"2024年度"}},
        {"2024年终总结.docx", {}, {}, {"年终总结"}, {"2024"}},
        // Counters, copy numbers and what devices write are no codes; "paper" names what
        // many downloads are, no kind.
        {"IMG_1234.jpg", {}, {}, {}, {}},
        {"scan0001.pdf", {}, {}, {}, {}},
        {"Scan (3).pdf", {}, {}, {}, {}},
        {"document.pdf", {}, {}, {}, {}},
        {"paper.pdf", {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NameReading::Reading r = NameReading::read(QString::fromUtf8(c.name));
        EXPECT_EQ(r.kinds, c.kinds);
        EXPECT_EQ(r.identifiers, c.identifiers);
        EXPECT_EQ(r.words, c.words);
        EXPECT_EQ(r.periods, c.periods);
    }
}

TEST(GoodNames, TheNamesApplicationsGiveANewFileSayNothing)
{
    const Pinned pinned;
    const char *const placeholders[] = {
        "新建 Microsoft Word 文档.docx", "新建 Microsoft Word 文档 (3).docx", "Dokument1.docx",
        "Untitled.pdf", "Untitled-1.pdf", "Document (2).docx", "新建文本文档.txt",
        "Neues Microsoft Word-Dokument.docx", "Untitled document.pdf", "无标题.docx",
        "Unbenannt.pdf", "名称未設定.txt", "Copy of Untitled.pdf",
    };
    for (const char *placeholder : placeholders) {
        const QString name = QString::fromUtf8(placeholder);
        SCOPED_TRACE(placeholder);
        EXPECT_TRUE(ScenarioDetector::isGenericName(name));
        EXPECT_FALSE(NameReading::read(name).informative());
        // The invoice inside is named as any invoice, nothing of the placeholder kept.
        const ScenarioMatch m = detectText(name, invoice, ContentSource::office);
        EXPECT_TRUE(m.renameReady) << ::testing::PrintToString(m);
        EXPECT_FALSE(m.nameKept);
        EXPECT_EQ(m.base, "Acme_Ltd_发票_Jane_Doe_£120");
    }
    // Names of people's own: a word that begins like a placeholder, a copy of a named file.
    for (const char *own : {"Dokumentation Heizung.pdf", "Untitled Goose notes.pdf", "Copy of Jane Doe CV.pdf"}) {
        SCOPED_TRACE(own);
        EXPECT_FALSE(NameReading::read(QString::fromUtf8(own)).words.isEmpty());
    }
}

TEST(GoodNames, TheNamesWordForItsKindStaysInTheProposal)
{
    struct Case
    {
        const char *language;
        const char *name;
        QString text;
        QString expected; // the base offered; empty: the name is kept
    };
    const Case cases[] = {
        // Another word of the same language for the kind gives way to the name's own.
        {"en", "Ticket.pdf", airTicket, "China_Eastern_Ticket"},
        // The label in the interface language's script is the word's translation.
        {"zh-Hans", "Ticket.pdf", airTicket, "China_Eastern_行程单"},
        // Without a label of its kind in the base, the word goes after it.
        {"zh-Hans", "发票.pdf", fapiao, "上海晨光文具有限公司_办公用品_¥120_发票"},
        {"en", "发票.pdf", fapiao, "上海晨光文具有限公司_办公用品_¥120_发票"},
        // The title says "Agreement"; "Tenancy", "Flat", "3B" and the tenancy's years are
        // more than can go after it: the name stays.
        {"en", "Tenancy Agreement 2024-2025 Flat 3B.pdf", tenancy, ""},
        {"zh-Hans", "Tenancy Agreement 2024-2025 Flat 3B.pdf", tenancy, ""},
        // A name that said less is still replaced; one as good loses nothing.
        {"en", "invoice.pdf", invoice, "Acme_Ltd_Invoice_Jane_Doe_£120"},
        {"zh-Hans", "invoice.pdf", invoice, "Acme_Ltd_发票_Jane_Doe_£120"},
        {"en", "2024-03-12_Acme_Invoice_£120.pdf", invoice, "Acme_Ltd_Invoice_Jane_Doe_£120"},
        {"en", "document.pdf", invoice, "Acme_Ltd_Invoice_Jane_Doe_£120"},
        {"en", "scan0001.pdf", invoice, "Acme_Ltd_Invoice_Jane_Doe_£120"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.name);
        const Pinned pinned{QString::fromUtf8(c.language)};
        const QString name = QString::fromUtf8(c.name);
        const ScenarioMatch m = detectText(name, c.text, ContentSource::pdfText);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(m.renameReady) << ::testing::PrintToString(m);
            EXPECT_TRUE(m.nameKept);
        } else {
            EXPECT_TRUE(m.renameReady) << ::testing::PrintToString(m);
            EXPECT_EQ(m.base, c.expected);
        }
        EXPECT_EQ(NeverWorse::losses(name, m, c.text), QStringList());
    }
}

TEST(GoodNames, KindWordsAndShortCodesOfTheNameAreKept)
{
    const Pinned pinned{QStringLiteral("en")};
    struct Case
    {
        const char *name;
        ScenarioKind kind;
        QString base;
        QString expected; // the base offered; empty: the name is kept
    };
    const Case cases[] = {
        {"agreement.pdf", ScenarioKind::contract, "Harbour_Lettings_Contract", "Harbour_Lettings_agreement"},
        {"Flat 3B.pdf", ScenarioKind::contract, "Harbour_Lettings_Contract", "Harbour_Lettings_Contract_Flat_3B"},
        {"Harrow Receipt.pdf", ScenarioKind::invoice, "Invoice", "Harrow_Receipt"},
        {"Concert ticket.pdf", ScenarioKind::document, "Admission_Pass", "Admission_Pass_Concert_ticket"},
        // Said already, in any case or number.
        {"receipts.pdf", ScenarioKind::payment, "Alipay_Payment_¥35_Receipt", "Alipay_Payment_¥35_Receipt"},
        {"Contract_Acme.pdf", ScenarioKind::contract, "Acme_Contract", "Acme_Contract"},
        // A kind word after two words the base does not say is one too many.
        {"Ticket Lisbon trip.pdf", ScenarioKind::document, "Hotel_Voucher", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScenarioMatch m = NameKeeping::keepWhatTheNameSays(readyMatch(c.kind, c.base, QStringLiteral("2024-05-20")), QString::fromUtf8(c.name));
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(m.renameReady) << m.base.toStdString();
            EXPECT_TRUE(m.nameKept);
        } else {
            EXPECT_TRUE(m.renameReady);
            EXPECT_EQ(m.base, c.expected);
        }
    }
}

TEST(GoodNames, TheJudgeCountsAKindWordOrAShortCodeLost)
{
    {
        // The interface language's label is the word's translation.
        const Pinned pinned;
        EXPECT_EQ(NeverWorse::losses("Ticket.pdf", "2024-03-12_China_Eastern_行程单.pdf",
                                     "China_Eastern_行程单", airTicket),
                  QStringList());
    }
    const Pinned pinned{QStringLiteral("en")};
    EXPECT_EQ(NeverWorse::losses("Ticket.pdf", "2024-03-12_China_Eastern_Itinerary.pdf",
                                 "China_Eastern_Itinerary", airTicket),
              QStringList{"the word Ticket"});
    EXPECT_EQ(NeverWorse::losses("Flat 3B.pdf", "2024-09-01_Harbour_Lettings_Contract_Flat.pdf",
                                 "Harbour_Lettings_Contract_Flat", tenancy),
              QStringList{"the identifier 3B"});
}

TEST(GoodNames, APersonIsNeverGluedToAnotherWord)
{
    const Pinned pinned;
    struct Case
    {
        const char *name;
        QString base;
        QString expected;
    };
    const Case cases[] = {
        // Stretches apart in the name's word stay apart in the proposal.
        {"年度体检报告-张三.pdf", "健康体检报告", "健康体检报告_年度_张三"},
        {"张三体检报告李四.pdf", "体检报告", "体检报告_张三_李四"},
        {"张三-年度报告.pdf", "体检报告", "体检报告_张三_年度"},
        // "年度" is the year's.
        {"2024年度张三体检报告.pdf", "健康体检报告", "健康体检报告_张三_2024年度"},
        {"张三_体检报告.pdf", "健康体检报告", "健康体检报告_张三"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScenarioMatch m =
            NameKeeping::keepWhatTheNameSays(readyMatch(ScenarioKind::document, c.base, QStringLiteral("2024-05-20")), QString::fromUtf8(c.name));
        EXPECT_TRUE(m.renameReady);
        EXPECT_EQ(m.base, c.expected);
    }
}

} // namespace
