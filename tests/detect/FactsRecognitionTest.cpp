// The facts a name is built from, read as documents print them: amounts that recognition
// split or that a date stands before, totals beyond the naming excerpt, currencies other
// than the four with signs of their own, the issuer's full name in one language (never the
// buyer's), and dates in tables and on papers.
#include "DetectTestSupport.h"
#include "Extractor.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace ScenarioDetector;

struct AmountCase
{
    const char *text;
    const char *expected;
};

void expectAmounts(std::initializer_list<AmountCase> cases)
{
    for (const AmountCase &c : cases)
        EXPECT_EQ(amount(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(FactsRecognition, FiguresSplitByRecognitionAreJoined)
{
    const Pinned pinned;
    expectAmounts({
        {"合计 ¥12, 000. 00", "¥12000"},
        {"TOTAL DUE  $ 2 ,450 .00", "$2450"},
        {"Grand Total: €1. 262, 50", "€1262.50"},
        {"Total ¥12, 000", "¥12000"},
        // A list of small numbers is no split figure.
        {"Rooms 2, 100 guests\nTotal $9.00", "$9"},
    });
    EXPECT_EQ(invoiceTotal("价税合计（大写）壹万贰仟圆整（小写）¥12, 000. 00"), "¥12000");

    // A whole number with fewer digits than another money figure of its row is a piece.
    expectAmounts({
        {"Total (3 items)   $45.60", "$45.60"},
        {"TOTAL  ¥12  ¥12,000.00", "¥12000"},
        {"Total   1   $9.00", "$9"},
        // A figure with decimals stands as written.
        {"Total $9.00 (you saved $10.00)", "$9"},
    });

    const ScenarioMatch receipt =
        detectText("IMG_3301.jpg",
                   "杭州绿园物业管理有限公司\n收款收据\n日期：2024年03月05日\n今收到 王小明 交来 年度物业费\n"
                   "合计：¥12, 000. 00\n收款单位：杭州绿园物业管理有限公司",
                   "image-ocr");
    EXPECT_TRUE(receipt.base.contains("¥12000")) << ::testing::PrintToString(receipt);
}

// An order number is no amount, in the name or in the reason shown for it: neither as
// printed ("E987654321") nor as recognition reads it ("£987654321").
TEST(FactsRecognition, AnOrderNumberIsNoAmount)
{
    const Pinned pinned(QStringLiteral("en"));
    const QRegularExpression signedNumber(QStringLiteral("[£€$¥][ ]?987654321"));
    for (const char *order : {"E987654321", "£987654321"}) {
        const QString text = QStringLiteral("Northwind Books Ltd\nOrder confirmation\nOrder number %1\n"
                                            "All prices in £\nAmount for order %1 paid by card\n"
                                            "Delivery within 3 days")
                                 .arg(QLatin1String(order));
        for (const char *source : {"text", "image-ocr"}) {
            const ScenarioMatch m = detectText("order.pdf", text, source);
            EXPECT_FALSE(m.base.contains(signedNumber)) << order << ::testing::PrintToString(m);
            EXPECT_FALSE(m.recognized.contains(signedNumber)) << order << ::testing::PrintToString(m);
        }
    }
}

TEST(FactsRecognition, ADateAfterATotalLabelIsNoAmount)
{
    const Pinned pinned;
    expectAmounts({
        {"Total paid 3 Oct 2022 $4.11", "$4.11"},
        {"Amount Due   03/10/2022   $4.11", "$4.11"},
        {"Grand Total 2022-10-03 USD 4.11", "$4.11"},
        {"Total\n3 Oct 2022\n$4.11", "$4.11"},
    });
    const ScenarioMatch m = detectText("receipt.txt",
                                       "Corner Deli\nReceipt No. 5521\nCoffee 2.50\nMuffin 1.61\n"
                                       "Total paid on Mon, 3 Oct 2022 $4.11\nThank you!",
                                       "text");
    EXPECT_EQ(m.kind, ScenarioKind::invoice);
    EXPECT_TRUE(m.base.contains("$4.11")) << ::testing::PrintToString(m);
    EXPECT_FALSE(m.base.contains("$3")) << ::testing::PrintToString(m);
}

TEST(FactsRecognition, ATotalBeyondTheExcerptIsFoundInThePagesRead)
{
    const Pinned pinned;
    QString text = "Harbor Supply Co.\nINVOICE\nInvoice Number: 7781\nInvoice Date: 2024-03-05\n"
                   "Bill To: Orchid Dental Group LLC\n\nDescription                              Amount\n";
    for (int item = 1; item <= 60; ++item)
        text += QStringLiteral("Item %1  Nitrile gloves, box of 100         $12.50\n").arg(item, 2, 10, QChar(u'0'));
    text += "Subtotal $750.00\nTax $60.00\nTotal Due: $810.00\nPayable within 30 days.\n";
    const QString path = QDir(TestSupport::root()).filePath("long-invoice.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();

    const Extraction read = Extractor::extract(path, false);
    // The excerpt stays bounded and is all the model is given.
    EXPECT_EQ(read.text.size(), Extractor::namingCut);
    EXPECT_FALSE(read.text.contains("Total Due"));
    EXPECT_EQ(read.pagesRead, text);

    FakeModel model;
    const ScenarioMatch m = detect(path, read.text, read.source, "qwen2.5:7b", model.describe(),
                                   read.pagesRead);
    EXPECT_EQ(m.kind, ScenarioKind::invoice);
    EXPECT_TRUE(m.base.contains("$810")) << ::testing::PrintToString(m);
    EXPECT_FALSE(m.base.contains("$12.50")) << ::testing::PrintToString(m);
    if (model.calls() > 0) {
        EXPECT_EQ(model.text(), readingText(read.text));
    }

    // A short file's excerpt holds everything read: nothing more is kept.
    const QString shortPath = QDir(TestSupport::root()).filePath("short-invoice.txt");
    QFile shortFile(shortPath);
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    shortFile.write("Invoice\nTotal Due: $12.00\n");
    shortFile.close();
    EXPECT_EQ(Extractor::extract(shortPath, false).pagesRead, QString());
}

TEST(FactsRecognition, OtherCurrenciesAreWrittenByTheirCode)
{
    const Pinned pinned;
    expectAmounts({
        {"Total: ₹1,939.00", "INR1939"},
        {"Grand Total Rs. 1,939", "INR1939"},
        {"Razem do zapłaty: 316,83 zł", "PLN316.83"},
        {"Total TTC 250,00 CHF", "CHF250"},
        {"Total Fr. 250.00", "CHF250"},
        {"Total HK$ 88.00", "HKD88"},
        {"Amount due 1,200.00 SEK", "SEK1200"},
        {"合计 88.00港元", "HKD88"},
        {"Total C$ 45.00", "CAD45"},
        {"Total US$ 45.00", "$45"},
        // The sign alone names no one currency: no sign rather than a wrong one.
        {"Total 120,00 kr", "120"},
    });
    // A figure without a sign of its own takes the currency the text names.
    expectAmounts({
        {"Tax Invoice\nAmount in words: Indian Rupees One Thousand Nine Hundred Thirty Nine\n"
         "Total 1,939.00",
         "INR1939"},
        {"Faktura VAT\nSprzedawca: Zakład Usług Informatycznych\nRazem do zapłaty 316,83 złotych",
         "PLN316.83"},
        // English without a sign or code names no currency.
        {"Invoice\nAmount Due 1,000.00", "1000"},
    });
    // In another language, without any currency named, the currency cannot be told.
    EXPECT_EQ(inferCurrency("Faktura VAT\nSprzedawca: Zakład Usług Informatycznych\nRazem 316,83"), "");
    EXPECT_EQ(inferCurrency("영수증\n합계 12,000"), "");
    EXPECT_EQ(inferCurrency("价格 100 美元"), "$");
    EXPECT_EQ(inferCurrency("HK$ and more text"), "HKD");

    const ScenarioMatch m = detectText(
        "GST-INV-2024-118.txt",
        "Tax Invoice\nInvoice No: GST/2024/118\nInvoice Date: 15-03-2024\n"
        "Seller: Shree Ganesh Traders Pvt Ltd\nBuyer: Mehta Textiles\n"
        "Cotton yarn 20 kg  ₹1,643.22\nCGST 9%  ₹147.89\nSGST 9%  ₹147.89\nTotal  ₹1,939.00",
        "text");
    EXPECT_EQ(m.kind, ScenarioKind::invoice);
    EXPECT_TRUE(m.base.contains("INR1939")) << ::testing::PrintToString(m);
    EXPECT_FALSE(m.base.contains("$")) << ::testing::PrintToString(m);
}

TEST(FactsRecognition, ABankIsNamedInFullInOneLanguage)
{
    const Pinned pinned;
    // A statement is named by the first bank its text names in full.
    const std::pair<const char *, const char *> statements[] = {
        {"宁波银行", "宁波银行_对账单"},
        {"中国工商银行股份有限公司北京分行", "中国工商银行_对账单"},
        {"北京农村商业银行 网上银行", "北京农村商业银行_对账单"},
        {"开户银行：招商银行深圳分行", "招商银行_对账单"},
        {"您本月在杭州银行的交易如下", "杭州银行_对账单"},
        {"请通过银行转账至上海农商银行", "上海农商银行_对账单"},
        // Kinds of bank name none.
        {"网上银行 手机银行 商业银行", "银行_对账单"},
    };
    for (const auto &[head, base] : statements) {
        const ScenarioMatch m = detectText(
            "statement.pdf",
            QString::fromUtf8(head) + "\n个人账户对账单\n账单周期 2024/01/01-2024/01/31\n期初余额 12,000.00\n期末余额 9,800.00",
            "pdf-text");
        EXPECT_EQ(m.kind, ScenarioKind::bankStatement) << head;
        EXPECT_EQ(m.base, QString::fromUtf8(base)) << head;
    }

    const ScenarioMatch transfer = detectText(
        "回单.txt", "中国银行网上银行电子回单\n付款人 张三\n收款人 李四\n金额 ¥2,000.00\n交易时间 2024-03-05",
        "text");
    EXPECT_EQ(transfer.kind, ScenarioKind::payment);
    EXPECT_TRUE(transfer.base.startsWith("中国银行_")) << ::testing::PrintToString(transfer);

    // A name printed in two languages keeps one: the interface's.
    EXPECT_EQ(cleanOrgName("Seller: 中国银行股份有限公司 Bank of China Limited"), "中国银行股份有限公司");
    EXPECT_EQ(cleanOrgName("Globex Corporation 环球科技有限公司"), "环球科技有限公司");
    EXPECT_EQ(cleanOrgName("深圳市ABC科技有限公司"), "深圳市ABC科技有限公司");
    EXPECT_EQ(cleanOrgName("Apple 中国"), "Apple 中国");
    {
        const Pinned english("en");
        EXPECT_EQ(cleanOrgName("中国银行股份有限公司 Bank of China Limited"), "Bank of China Limited");
    }
}

TEST(FactsRecognition, TheBuyersBlockNeverNamesTheIssuer)
{
    const Pinned pinned;
    struct Case
    {
        const char *label;
        const char *text;
        const char *seller;
    };
    const Case cases[] = {
        {"ATTN block in the letterhead's lines",
         "INVOICE\nATTN: Accounts Payable\nGlobex Corporation\n500 Elm Street\n\nInvoice No: 77\n"
         "Total Due: $500.00",
         ""},
        {"a person under Bill To, the company below",
         "INVOICE 2024-09\nBill To:\nJane Miller\nOrchard Labs Inc.\n\nWeb design  $2,400.00\nTotal $2,400.00",
         ""},
        {"Ship To beside Bill To",
         "Invoice\nBill To:               Ship To:\nJane Miller             Initech LLC\n\nTotal $80.00",
         ""},
        {"the letterhead above the buyer's block is the seller",
         "Northwind Traders Ltd.\nINVOICE\nSold To:\nContoso Pharmacy Ltd\nTotal £202.80", "Northwind Traders Ltd."},
        {"a customer number is no buyer's block",
         "INVOICE\nCustomer No: 4410\nNorthwind Traders Ltd.\nTotal £202.80", "Northwind Traders Ltd."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(enParties(c.text).seller, c.seller);
    }
}

TEST(FactsRecognition, DatesInTablesAndOnPapers)
{
    const Pinned pinned;
    // A weekday before the date in a cell: the due date is still masked and the labelled
    // date still found.
    EXPECT_EQ(contentDateHit("Due Date            Invoice Date\n"
                             "Wed, 2 Nov 2022     Mon, 3 Oct 2022\nTotal $40.00",
                             {"Invoice Date", "Date"})
                  .date,
              "2022-10-03");
    EXPECT_EQ(contentDateHit("Order 1 Nov 2022 shipped\nDate: Wednesday, 5 October 2022", {"Date"}).date,
              "2022-10-05");

    // A paper's date is its publication date, never its received date.
    const std::pair<const char *, const char *> histories[] = {
        {"Received          Accepted          Published\n"
         "12 March 2023     5 June 2023       20 June 2023",
         "2023-06-20"},
        {"Received: 12 March 2023; Revised: 2 May 2023; Accepted: 5 June 2023\n"
         "Journal of Document Analysis, Vol. 12, 30 June 2023",
         "2023-06-30"},
        {"Received 12 March 2023, accepted 5 June 2023", "2023-06-05"},
        {"收稿日期：2023-03-12；修回日期：2023-05-02\n网络出版日期：2023-06-20", "2023-06-20"},
        {"Received: 12 March 2023 / Accepted: 5 June 2023 / Published online: 20 June 2023",
         "2023-06-20"},
        {"arXiv:2101.00001v2 [cs.DS] Submitted 5 Jan 2021", "2021-01-05"},
    };
    for (const auto &[history, date] : histories) {
        const ScenarioMatch paper = detectText(
            "paper.pdf",
            "Layout-Aware Reading of Scanned Receipts\nWei Liu, Fang Zhao\n"
            "School of Computer Science, Fudan University\n"
                + QString::fromUtf8(history)
                + "\nAbstract\nWe read receipts.\nKeywords: OCR; receipts\n1 Introduction",
            "pdf-text");
        EXPECT_EQ(paper.kind, ScenarioKind::paper) << history;
        EXPECT_EQ(paper.datePrefix, QString::fromUtf8(date)) << history;
    }
}

} // namespace
