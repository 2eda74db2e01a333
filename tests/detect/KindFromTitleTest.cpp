// A document's kind comes from what the page says it is: its own heading, a sentence that
// says what it is not, a trip's own fields, a till's total line. Words that only resemble
// a kind (a quote's totals, a month read as a card's rate, a letter's "check-out", a
// messenger's file name) do not make it. Each fixture below failed before; the look-alikes
// keep their kind.
#include "DetectTestSupport.h"
#include "KindClues.h"
#include "RowPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Conf = ScenarioMatch::Conf;

struct Case
{
    const char *label;
    QString text;
    ScenarioKind kind;
    QStringList parts = {};  // each stands in the base name
    QStringList forbid = {}; // never in the base name
    QString name = QStringLiteral("scan.pdf");
    QString source = QStringLiteral("pdf-text");
    QString date = {};       // the date the name takes, when given
};

void expectCases(const QList<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ScenarioMatch m = detectText(c.name, c.text, c.source);
        EXPECT_EQ(ScenarioKinds::rawValue(m.kind), ScenarioKinds::rawValue(c.kind))
            << ::testing::PrintToString(m);
        for (const QString &part : c.parts)
            EXPECT_TRUE(m.base.contains(part)) << part.toStdString() << " in " << ::testing::PrintToString(m);
        for (const QString &wrong : c.forbid)
            EXPECT_FALSE(m.base.contains(wrong)) << wrong.toStdString() << " in " << ::testing::PrintToString(m);
        if (!c.date.isEmpty())
            EXPECT_EQ(m.datePrefix, c.date) << ::testing::PrintToString(m);
        if (c.kind == ScenarioKind::document) {
            // Named by its title, never filed as money.
            EXPECT_FALSE(m.filingReady) << ::testing::PrintToString(m);
            EXPECT_FALSE(m.folderHint.has_value()) << ::testing::PrintToString(m);
        }
    }
}

// Documents headed as a quote, an estimate, a pro-forma, a credit note, an order
// confirmation, a delivery note or a remittance advice print an invoice's fields and totals
// without being an invoice or a payment: a document named by its heading, no amount.
TEST(KindFromTitle, AHeadingThatIsNoInvoiceMakesADocument)
{
    const Pinned pinned(QStringLiteral("en"));
    expectCases({
        {"a quotation under a letterhead",
         "Harrow & Finch Consulting Ltd\n14 Mill Lane, Bristol BS1 4QT\nQUOTATION\n"
         "Quote Number: Q-2024-118\nDate: 5 March 2024\nBill To: Kessler Bau GmbH\n"
         "Website redesign   £2,400.00\nHosting (12 months)   £360.00\nTotal   £2,760.00\n"
         "This quotation is valid for 30 days.",
         ScenarioKind::document, {"QUOTATION"}, {"2,760", "2760"}},
        {"a Chinese quote that says it is no payment voucher",
         "上海明川信息技术有限公司\n报 价 单\n报价编号：BJ-2024-031\n客户：杭州云栖科技有限公司\n"
         "服务器 2台 ¥36,000.00\n合计：¥36,000.00\n本报价单不作为付款凭证\n日期：2024年3月5日",
         ScenarioKind::document, {"报价单"}, {"36"}},
        {"an estimate that says it is not an invoice",
         "Brightline Roofing\nESTIMATE #1187\nDate: 02/04/2024\nCustomer: J. Patel\n"
         "Replace ridge tiles   $1,250.00\nTotal   $1,250.00\nThis is an estimate, not an invoice.",
         ScenarioKind::document, {"ESTIMATE"}, {"1,250", "1250"}},
        {"a credit note against an invoice",
         "Harrow & Finch Consulting Ltd\nCREDIT NOTE\nCredit Note No: CN-0042\n"
         "Invoice Number: INV-2291\nDate: 12 March 2024\nBill To: Kessler Bau GmbH\n"
         "Cancelled workshop   -£400.00\nTotal credit   £400.00",
         ScenarioKind::document, {"CREDIT_NOTE"}, {"400"}},
        {"an order confirmation with its card charge",
         "Nordlicht Versand GmbH\nOrder Confirmation #88213\nThank you for your order.\n"
         "Order Date: 3 March 2024\nDesk lamp  1  €49.90\nShipping  €4.90\nOrder Total  €54.80\n"
         "Your card will be charged on dispatch.",
         ScenarioKind::document, {"Order_Confirmation"}, {"54"}},
        {"a pro-forma invoice",
         "Acme Trading Co.\nPROFORMA INVOICE\nInvoice No: PI-5521\nInvoice Date: 5 March 2024\n"
         "Bill To: Globex Corporation\n200 units widgets  $4,000.00\nTotal Due  $4,000.00\n"
         "Payment terms: 50% in advance",
         ScenarioKind::document, {"PROFORMA_INVOICE"}, {"4,000", "4000"}},
        {"a German cost estimate that is no invoice",
         "Lindner Haustechnik GmbH\nKostenvoranschlag Nr. 2024-17\nDatum: 05.03.2024\n"
         "Rechnungsempfänger: Familie Brandt\nHeizungswartung  240,00 €\nGesamtbetrag  285,60 €\n"
         "Dies ist keine Rechnung.",
         ScenarioKind::document, {"Kostenvoranschlag"}, {"285"}},
        {"a remittance advice of a payment made",
         "Globex Corporation\nREMITTANCE ADVICE\nPayment Date: 12 March 2024\n"
         "Paid to: Harrow & Finch Consulting Ltd\nInvoice INV-2291   £987.00\nTotal paid   £987.00",
         ScenarioKind::document, {"REMITTANCE_ADVICE"}, {"987"}},
        {"a Chinese delivery note",
         "杭州云栖科技有限公司\n送货单\n收货单位：上海明川信息技术有限公司\n"
         "服务器 2台 单价 ¥18,000.00 金额 ¥36,000.00\n合计：¥36,000.00\n送货日期：2024年3月6日\n"
         "收货人签字：",
         ScenarioKind::document, {"送货单"}, {"36"}},
    });
}

// The heading is the page's own, not a word in its running text or a reference field:
// an invoice that cites the quote it follows stays an invoice.
TEST(KindFromTitle, InvoicesAndPaymentsThatMentionAQuoteKeepTheirKind)
{
    const Pinned pinned(QStringLiteral("en"));
    expectCases({
        {"an invoice that follows a quote",
         "Harrow & Finch Consulting Ltd\nINVOICE\nInvoice Number: 7781\nInvoice Date: 5 March 2024\n"
         "Bill To: Kessler Bau GmbH\nAs per our quote Q-123 of 1 March, for the advisory work.\n"
         "Advisory services   £987.00\nTotal Due   £987.00",
         ScenarioKind::invoice, {"Harrow", "987"}},
        {"an invoice with the quote's reference among its fields",
         "Harrow & Finch Consulting Ltd\nQuote Ref: Q-123\nINVOICE\nInvoice Number: 7782\n"
         "Invoice Date: 6 March 2024\nBill To: Kessler Bau GmbH\nAdvisory services   £120.00\n"
         "Total Due   £120.00",
         ScenarioKind::invoice, {"120"}},
        {"an invoice whose line items include a credit note",
         "Harrow & Finch Consulting Ltd\nTAX INVOICE\nInvoice Number: 7783\nInvoice Date: 7 March 2024\n"
         "Bill To: Kessler Bau GmbH\nWorkshop   £400.00\nCredit note CN-0042 applied   -£100.00\n"
         "Total Due   £300.00",
         ScenarioKind::invoice, {"300"}},
        {"a payment received",
         "Northgate Lettings\nPayment Received - Thank You\n"
         "We have received your payment of £164.00 for the March rent.\nReference: TEN-4471\n"
         "Payment Date: 04/03/2024",
         ScenarioKind::payment, {"164"}},
        {"a red-letter invoice is an invoice",
         "上海明川信息技术有限公司\n增值税电子普通发票（红字发票）\n发票号码：24312000000012345678\n"
         "开票日期：2024年03月05日\n购买方名称：杭州云栖科技有限公司\n价税合计（小写）¥-1,200.00",
         ScenarioKind::invoice},
    });
}

// "APR" is a card's rate only beside a rate; the month "Apr" of a till's date is none.
TEST(KindFromTitle, ACardRateIsNoMonth)
{
    const Pinned pinned(QStringLiteral("en"));
    expectCases({
        {"a till receipt dated in April with a loyalty block",
         "GREENWAY SUPERSTORE\n09 Apr 2018 14:32\nMilk 2L              1.45\nBread                 1.10\n"
         "Bottle deposits      -0.50\nSUBTOTAL              2.05\nTOTAL                 2.05\n"
         "CARD                  2.05\nGREENWAY REWARDS STATEMENT\nOpening Balance     1,240 pts\n"
         "Points Earned          3\nClosing Balance     1,243 pts",
         ScenarioKind::invoice, {"2.05"}, {"Statement"}},
        {"a card statement with its purchase APR",
         "Meridian Card Services\nCard Statement\nStatement Period: March 2024\n"
         "Previous Balance £420.00\nNew Balance £512.30\nMinimum Payment Due £25.00\n"
         "Purchase APR 19.9% (variable)\nCash APR 27.9%",
         ScenarioKind::bankStatement},
    });

    // The row itself: a rate, in either order, and never a date.
    const auto &rows = KindClues::table();
    const auto cardTerms = std::find_if(rows.begin(), rows.end(), [](const KindClues::Clue &clue) {
        return QString::fromUtf8(clue.label).contains(QStringLiteral("card account"));
    });
    ASSERT_NE(cardTerms, rows.end());
    const Rx::Pattern &pattern = Rx::rowPattern(rows, *cardTerms);
    for (const char *line : {"Purchase APR 19.9%", "22.9% APR", "APR: 24.9 %", "Annual Percentage Rate 19.9%"})
        EXPECT_TRUE(Rx::matches(pattern, ScenarioDetector::keywordText(QString::fromUtf8(line)))) << line;
    for (const char *line : {"09 Apr 2018", "09 APR 2018 14:32 VAT 20%", "Date: Apr 9, 2018", "a swift reply"})
        EXPECT_FALSE(Rx::matches(pattern, ScenarioDetector::keywordText(QString::fromUtf8(line)))) << line;
}

// Codes are matched as codes: "swift" and "bic" in prose are no bank's numbers.
TEST(KindFromTitle, BankCodesAreCodes)
{
    const auto &rows = KindClues::table();
    const auto numbers = std::find_if(rows.begin(), rows.end(), [](const KindClues::Clue &clue) {
        return QString::fromUtf8(clue.label).contains(QStringLiteral("bank account"));
    });
    ASSERT_NE(numbers, rows.end());
    const Rx::Pattern &pattern = Rx::rowPattern(rows, *numbers);
    for (const char *line : {"IBAN DE89 3704 0044 0532 0130 00", "BIC: COBADEFFXXX", "SWIFT code MIDLGB22"})
        EXPECT_TRUE(Rx::matches(pattern, ScenarioDetector::keywordText(QString::fromUtf8(line)))) << line;
    for (const char *line : {"Thank you for your swift reply", "Bic pens, 10 pack"})
        EXPECT_FALSE(Rx::matches(pattern, ScenarioDetector::keywordText(QString::fromUtf8(line)))) << line;
}

// A letter mentions a check-out, a booking or a departure in passing; it is travel only
// with a trip's own fields. Tickets, boarding passes and a hotel's confirmation stay travel.
TEST(KindFromTitle, ALetterIsTravelOnlyWithATripsFields)
{
    const Pinned pinned(QStringLiteral("en"));
    expectCases({
        {"a letter on the return of a tenancy deposit",
         "Harbour Lettings Ltd\n12 Quay Street, Bristol BS1 4DJ\n5 March 2024\n"
         "Dear Ms Patel,\nReturn of your tenancy deposit\n"
         "Following your check-out on 28 February 2024 and our inspection of the flat, we are "
         "pleased to tell you that your deposit of £950.00 will be returned in full.\n"
         "Please quote your booking reference DPS-44821 if you contact the deposit scheme, and "
         "let us know your forwarding address before your departure.\n"
         "Yours sincerely,\nJohn Harbour\nProperty Manager",
         ScenarioKind::document, {}, {"行程单", "Itinerary"}},
        {"a hotel's confirmation written as a letter",
         "Dear Ms Patel,\nThank you for choosing the Harbour View Hotel.\n"
         "Confirmation Number: HV-22918\nCheck-in: 12 May 2024\nCheck-out: 14 May 2024\n"
         "Room: Double, sea view\nWe look forward to welcoming you.\nKind regards,\nReservations Team",
         ScenarioKind::travel},
        {"a boarding pass",
         "BOARDING PASS\nPassenger: PATEL/ANITA MS\nFlight BA 2490\nLHR → FCO\n"
         "Departure 14:05  Gate B32  Seat 17A\nDate 12 May 2024",
         ScenarioKind::travel},
        {"a train ticket",
         "G2次 北京南站-上海虹桥站\n2024年05月12日 09:00开\n检票口 A12\n二等座 05车12F号\n¥553.0\n张三",
         ScenarioKind::travel},
    });
}

// A picture whose text is a receipt's is a receipt, whatever its name and whether or not
// it keeps a camera's data; a page of print is no screenshot for lack of that data; a
// screen's capture stays a screenshot.
TEST(KindFromTitle, APicturesKindComesFromItsText)
{
    const Pinned pinned;
    const QString receipt = QStringLiteral("川味小馆(万达店)\n桌号：A12  人数：4\n毛肚  1  ¥68.00\n"
                                           "虾滑  1  ¥42.00\n酸梅汤  2  ¥10.00\n实付金额 ¥120.00\n"
                                           "2024-03-05 19:42");
    const QString ocr = QStringLiteral("image-ocr");
    expectCases({
        {"a receipt saved by a messenger", receipt, ScenarioKind::invoice, {"120"}, {"截图"},
         QStringLiteral("微信图片_20240305194211.jpg"), ocr, QStringLiteral("2024-03-05")},
        {"a receipt photo without camera data", receipt, ScenarioKind::invoice, {"120"}, {"截图"},
         QStringLiteral("receipt.jpg"), ocr, QStringLiteral("2024-03-05")},
        {"an upright copy named as a screenshot", receipt, ScenarioKind::invoice, {"120"}, {"截图"},
         QStringLiteral("IMG_4471_Screenshot.jpg"), ocr, QStringLiteral("2024-03-05")},
        {"a till receipt with its total", 
         QStringLiteral("GREENWAY SUPERSTORE\nMilk 2L  1.45\nBread  1.10\nTotal  £2.55\n11/06/2024 14:32"),
         ScenarioKind::invoice, {"GREENWAY"}, {"截图"}, QStringLiteral("Screenshot_20240611-143300.png"), ocr},
        {"a printed letter photographed, its camera data lost",
         QStringLiteral("Harbour Lettings Ltd\nDear Ms Patel,\nWe confirm that your tenancy ends on 28 "
                        "February 2024 and that the keys are to be returned to our office.\n"
                        "Yours sincerely,\nJohn Harbour"),
         ScenarioKind::unknown, {}, {}, QStringLiteral("微信图片_20240305194211.jpg"), ocr},
        {"a printed notice with its page number",
         QStringLiteral("Harbour Lettings Ltd\nTel: 0117 496 0000\nRenewal of your tenancy\n"
                        "Your tenancy at Flat 4 ends on 28 February 2024.\nPage 1 of 2"),
         ScenarioKind::unknown, {}, {}, QStringLiteral("notice.jpg"), ocr},
        // Screens keep their kind, with or without a screenshot's name.
        {"a chat saved by a messenger",
         QStringLiteral("9:41\n5G 87%\n林伟\n周五还去吗？\n去，老地方七点\n[语音] 12\"\n发送"),
         ScenarioKind::screenshot, {}, {}, QStringLiteral("微信图片_20240305194211.jpg"), ocr},
        {"a web page with a screenshot's name",
         QStringLiteral("https://example.org/news\nCity council approves new cycle lanes\n"
                        "The plan adds 12 km of lanes by 2026."),
         ScenarioKind::screenshot, {}, {}, QStringLiteral("Screenshot_20240305-101010.png"), ocr},
        {"a settings page", QStringLiteral("Settings\nWi-Fi  On\nBluetooth  Off\nAirplane Mode"),
         ScenarioKind::screenshot, {}, {}, QStringLiteral("settings.png"), ocr},
        {"a payment's confirmation keeps its kind",
         QStringLiteral("微信支付\n支付成功\n实付金额 ¥36.50\n交易时间 2024-03-05 12:01"),
         ScenarioKind::payment, {"36.50"}, {}, QStringLiteral("微信图片_20240305120111.jpg"), ocr},
    });
}

} // namespace
