// A fact enters a name only from the role it plays on the page: the issuer from the
// sender's place (letterhead, sender's label, imprint), never the addressee's block or a
// director's line; the amount from the totals block, never a row of the items; the title
// from a heading, never a field line.
#include "DetectTestSupport.h"
#include "DocumentStructure.h"

#include <gtest/gtest.h>

namespace {

using namespace ScenarioDetector;

struct PartiesCase
{
    const char *label;
    const char *text;
    const char *buyer;
    const char *seller;
};

void expectParties(std::initializer_list<PartiesCase> cases)
{
    for (const PartiesCase &c : cases) {
        SCOPED_TRACE(c.label);
        const Parties parties = invoiceParties(QString::fromUtf8(c.text));
        EXPECT_EQ(parties.buyer, QString::fromUtf8(c.buyer));
        EXPECT_EQ(parties.seller, QString::fromUtf8(c.seller));
    }
}

// A Chinese e-invoice's two blocks side by side, read line by line: the vertical labels
// (购买方信息 / 销售方信息) fall apart into single characters between the fields.
const char *const interleavedVatInvoice =
    "电子发票（普通发票）\n发票号码：24312000000012345678\n开票日期：2024年03月05日\n"
    "购  名称：个人(张伟)\n买\n方  销  名称：\n售  上海丙丁贸易有限公司\n"
    "方  统一社会信用代码/纳税人识别号：91310000MA1K4XXX\n"
    "项目名称 数量 单价 金额 税率 税额\n*餐饮服务*餐费 1 100.00 100.00 6% 6.00\n"
    "价税合计（大写）壹佰零陆圆整 （小写）¥106.00\n开票人：李四";

// A German invoice whose first row of items costs €160 and whose total is €679.54.
const char *const germanInvoice =
    "Nordlicht Software GmbH · Hafenstraße 12 · 20457 Hamburg\nBeta Handel GmbH\nMarktplatz 3\n80331 München\n\n"
    "Rechnung\nRechnungsnummer: RE-2024-0815\nRechnungsdatum: 05.03.2024\n\n"
    "Pos. Bezeichnung Menge Einzelpreis Gesamt\n1 Beratung 2 80,00 € 160,00 €\n"
    "2 Entwicklung 5 82,21 € 411,04 €\n\nNettobetrag 571,04 €\nzzgl. 19 % MwSt 108,50 €\n"
    "Gesamtbetrag 679,54 €\n";

TEST(PageRoles, TheIssuerIsReadFromTheSendersRole)
{
    const Pinned pinned;
    expectParties({
        {"a Japanese addressee before 御中 is no issuer",
         "請求書\n株式会社ミナト企画御中\nご請求金額 ¥55,000\nお支払期限 2024年4月30日", "株式会社ミナト企画", ""},
        {"the Japanese issuer at the bottom right, the addressee at the top left",
         "株式会社ミナト企画 御中                         請求書\n下記の通りご請求申し上げます。\n"
         "ご請求金額 ¥55,000\n                                   株式会社サクラ工房\n"
         "                                   東京都港区芝1-2-3",
         "株式会社ミナト企画", "株式会社サクラ工房"},
        {"a private buyer in interleaved blocks is no seller", interleavedVatInvoice, "个人(张伟)",
         "上海丙丁贸易有限公司"},
        {"a private buyer printed in the seller's place trades places",
         "名称：上海丙丁贸易有限公司 名称：个人(张伟)", "个人(张伟)", "上海丙丁贸易有限公司"},
        {"a company buyer and seller keep their places",
         "购买方 名称：北京甲乙科技有限公司 纳税人识别号：91110000\n"
         "销售方 名称：上海丙丁贸易有限公司 纳税人识别号：91310000",
         "北京甲乙科技有限公司", "上海丙丁贸易有限公司"},
        {"the sender's line above the addressee's window", germanInvoice, "", "Nordlicht Software GmbH"},
        {"a German buyer by its label",
         "Verkäufer: Nordlicht Software GmbH\nRechnungsempfänger: Beta Handel GmbH\nGesamtbetrag 571,04 €",
         "Beta Handel GmbH", "Nordlicht Software GmbH"},
        {"an English sender and buyer by their labels",
         "INVOICE\nFrom: Acme Ltd\n1 High Street\nBill to: Beta GmbH\nTotal £120.00", "Beta GmbH", "Acme Ltd"},
        {"the letterhead over a buyer's block",
         "Northwind Traders Ltd.\nINVOICE\nSold To:\nContoso Pharmacy Ltd\nTotal £202.80", "Contoso Pharmacy Ltd",
         "Northwind Traders Ltd."},
        {"a company on a director's line is no issuer",
         "INVOICE 2024-17\nManaging Director: Harbor Holdings Ltd\nWeb design  $2,400.00\nTotal $2,400.00", "", ""},
    });
}

TEST(PageRoles, APrivateBuyerGoesIntoNoName)
{
    const Pinned pinned;
    const ScenarioMatch m = detectText("发票.pdf", QString::fromUtf8(interleavedVatInvoice), "pdf-text");
    EXPECT_EQ(m.kind, ScenarioKind::invoice);
    EXPECT_EQ(m.base, QStringLiteral("上海丙丁贸易有限公司_餐费_¥106_发票")) << ::testing::PrintToString(m); // the old name's word kept
    EXPECT_FALSE(m.recognized.contains(QStringLiteral("张伟"))) << ::testing::PrintToString(m);
}

// Whatever names it (the rules or a model), a name the page prints only as a director's or
// as the addressee's is no issuer; an owner ("Inhaber") is the sole trader's own name.
TEST(PageRoles, AnAnswerInAnotherRoleIsNoIssuer)
{
    const Pinned pinned(QStringLiteral("en"));
    const QString invoice = QStringLiteral(
        "Rechnung / Invoice\nRechnungsnummer: 4711\nLeistung  Webdesign  1.200,00 €\nGesamtbetrag 1.428,00 €\n\n"
        "%1\nKundenservice: service@example.de");
    struct Case
    {
        const char *footer;
        const char *answer;
        bool named;
    };
    const Case cases[] = {
        {"Geschäftsführer:\nMax Mustermann", "Max Mustermann", false},
        {"Geschäftsführer: Max Mustermann", "Max Mustermann", false},
        {"Managing Director: Jane Holt", "Jane Holt", false},
        {"Rechnungsempfänger:\nBeta Handel GmbH", "Beta Handel GmbH", false},
        {"Inhaber: Hans Müller", "Hans Müller", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.footer);
        const ScenarioMatch m = detectText("rechnung.pdf", invoice.arg(QString::fromUtf8(c.footer)), "pdf-text",
                                           QString::fromUtf8(c.answer));
        ASSERT_EQ(m.kind, ScenarioKind::invoice) << ::testing::PrintToString(m);
        const QString answer = slug(QString::fromUtf8(c.answer));
        EXPECT_EQ(m.base.startsWith(answer), c.named) << ::testing::PrintToString(m);
        EXPECT_TRUE(m.base.contains(QStringLiteral("€1428"))) << ::testing::PrintToString(m);
    }
}

TEST(PageRoles, TheAmountComesFromTheTotalsBlock)
{
    const Pinned pinned;
    const std::pair<const char *, const char *> cases[] = {
        // The first row of the items is no total; the totals block's gross figure is.
        {germanInvoice, "€679.54"},
        {"Rechnung\nPos Menge Einzelpreis Betrag\n1 2 80,00 EUR 160,00 EUR\n2 1 411,04 EUR 411,04 EUR\n"
         "Rechnungsbetrag\n571,04 EUR",
         "€571.04"},
        {"Rechnung 4711\n1 Wartung 1 99,00 € 99,00 €\nZu zahlen: 117,81 €", "€117.81"},
        // Of several totals, the gross one, wherever it stands.
        {"Gesamtbetrag netto 480,00 €\nGesamtbetrag brutto 571,20 €", "€571.20"},
        {"Total brutto 571,20 €\nTotal netto 480,00 €", "€571.20"},
        {"Summe netto 480,00 €\nSumme MwSt 91,20 €\nSumme 571,20 €", "€571.20"},
        // Only the rows of the items: no amount, not even under a column's "Total".
        {"Angebot\nPos Bezeichnung Menge Einzelpreis Betrag\n1 Beratung 2 80,00 € 160,00 €\n"
         "2 Entwicklung 4 80,00 € 320,00 €",
         ""},
        {"Quote\nPos  Item         Qty  Price     Total\n1    Consulting   2    $80.00    $160.00\n"
         "2    Design       1    $320.00   $320.00",
         ""},
        // A single row equal to the total keeps its total.
        {"INVOICE\nPos  Item        Qty  Price     Amount\n1    Consulting  1    $500.00   $500.00\nTotal $500.00", "$500"},
        {"INVOICE\nFrom: Acme Ltd\nBill to: Beta GmbH\nTotal £120.00", "£120"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(amount(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(PageRoles, AFieldLineIsNeverATitle)
{
    const Pinned pinned;
    const char *const fieldLines[] = {
        "Nettobetrag gl. 19 % MwSt",
        "Währung EUR",
        "Währung: EUR",
        "Currency USD",
        "Subtotal 480.00",
        "zzgl. 19 % USt",
        "Steuernummer 12/345/67890",
        "IBAN DE89 3704 0044 0532 0130 00",
        "株式会社ミナト企画御中",
        "ご請求金額 ¥55,000",
        "Kunde: Beta Handel GmbH",
    };
    for (const char *field : fieldLines) {
        const QString page = QString::fromUtf8(field) + QStringLiteral("\nProjektbericht Nordlicht\nStand März");
        EXPECT_EQ(DocumentStructure::title(page), QStringLiteral("Projektbericht Nordlicht")) << field;
    }
    // Headings that share a word with a field stay titles.
    for (const char *heading : {"Tax Guide 2024", "Currency Exchange Guide", "Total Quality Management", "製品仕様"})
        EXPECT_EQ(DocumentStructure::title(QString::fromUtf8(heading) + QStringLiteral("\nSeite 1")),
                  QString::fromUtf8(heading));

    const ScenarioMatch m = detectText("export.pdf",
                                       "Nettobetrag gl. 19 % MwSt\nWährung EUR\nLeistungsnachweis März 2024\n"
                                       "Stunden 12\nBearbeiter: K. Lange",
                                       "pdf-text");
    EXPECT_TRUE(m.base.startsWith(QStringLiteral("Leistungsnachweis_März_2024"))) << ::testing::PrintToString(m);
}

// Pages that are read right today keep their names.
TEST(PageRoles, LookAlikesKeepTheirNames)
{
    const Pinned pinned;
    const ScenarioMatch english = detectText(
        "invoice.pdf", "INVOICE\nFrom: Acme Ltd\n1 High Street\nBill to: Beta GmbH\nTotal £120.00", "pdf-text");
    EXPECT_EQ(english.base, QStringLiteral("Acme_Ltd_发票_Beta_GmbH_£120")) << ::testing::PrintToString(english);

    const ScenarioMatch chinese = detectText(
        "发票.pdf",
        "电子发票（增值税专用发票）\n开票日期：2024年03月05日\n"
        "购买方 名称：北京甲乙科技有限公司 纳税人识别号：91110000\n"
        "销售方 名称：上海丙丁贸易有限公司 纳税人识别号：91310000\n*餐饮服务*餐费\n价税合计（大写）壹佰零陆圆整 （小写）¥106.00",
        "pdf-text");
    EXPECT_EQ(chinese.base, QStringLiteral("上海丙丁贸易有限公司_餐费_北京甲乙科技_¥106_发票"))
        << ::testing::PrintToString(chinese);

    const ScenarioMatch till = detectText("receipt.txt",
                                          "Corner Deli\nReceipt No. 5521\n2 x Coffee 2.50 5.00\nMuffin 1.61\n"
                                          "Subtotal 6.61\nTotal 6.61\nCash 10.00\nChange 3.39",
                                          "text");
    EXPECT_EQ(till.kind, ScenarioKind::invoice);
    EXPECT_TRUE(till.base.startsWith(QStringLiteral("Corner_Deli_"))) << ::testing::PrintToString(till);
    EXPECT_TRUE(till.base.endsWith(QStringLiteral("_6.61"))) << ::testing::PrintToString(till);
}

// A shop named with its branch in brackets is named whole, its bracket closed as the page
// closes it; a bracket the page leaves open goes with what follows it.
TEST(PageRoles, ABranchInBracketsIsNamedWhole)
{
    const Pinned pinned;
    const QString items = QStringLiteral("\n桌号：A12\n毛肚  1  ¥68.00\n虾滑  1  ¥42.00\n实付金额 ¥110.00\n2024-03-05 19:42");
    const ScenarioMatch closed = detectText("receipt.jpg", QStringLiteral("川味小馆(万达店)") + items, "image-ocr");
    EXPECT_TRUE(closed.base.startsWith(QStringLiteral("川味小馆(万达店)_"))) << ::testing::PrintToString(closed);
    const ScenarioMatch open = detectText("receipt.jpg", QStringLiteral("川味小馆(万达店") + items, "image-ocr");
    EXPECT_FALSE(open.base.contains(u'(')) << ::testing::PrintToString(open);
}

} // namespace
