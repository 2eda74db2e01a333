// Amounts with their currency, invoice totals, currency signs.
#include "AmountClues.h"
#include "ContentTestSupport.h"
#include "Rx.h"

#include <gtest/gtest.h>

namespace {

using namespace ScenarioDetector;

TEST(Amounts, AmountTable)
{
    const PinnedEnvironment pinned;
    const std::pair<const char *, const char *> cases[] = {
        {"Total Due: $1,234.50", "$1234.50"},
        {"Amount Paid 99.00 USD", "$99"},             // sign taken from the code
        {"Grand Total €45", "€45"},
        {"Balance due\n  £ 7.5", "£7.5"},
        {"合计 ¥128.00", "¥128"},
        {"金额：128.00元", "¥128"},
        {"Subtotal 5.00 EUR", "€5"},
        {"Order paid $12.", "$12"},                   // a full stop is not part of the number
        {"Total: 0.00", ""},                          // zero is no amount
        {"Total: 0.00, card charged $8.20", "$8.20"}, // a zero row gives way to the next
        {"Price 1,200.00 元", "¥1200"},
        {"no amount at all", ""},
        // Decimal commas and other thousands separators.
        {"Total: 1.234,56 €\nPaid 12.00 USD", "€1234.56"},
        {"Summe 12,50 €", "€12.50"},
        {"Total TTC 1 234,56 €", "€1234.56"},
        {"Total 1.262 €", "€1262"},
        // The total, not a subtotal, a net or tax line, or a count, wherever it stands.
        {"SUBTOTAL 5.98\nTAX 0.42\nTOTAL 6.40", "6.40"}, // no sign the document does not show
        {"Sub-total $38.00\nTotal $46.13", "$46.13"},
        {"Total items: 3\nTotal: $9.00", "$9"},
        {"Total tax $1.00\nGrand Total $11.00", "$11"},
        {"Subtotal   VAT    Total\n£100.00   £20.00   £120.00", "£120"},
        {"Total (incl. VAT)    1.262,00 €", "€1262"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(amount(text), expected) << text;
}

// Without a sign or code, a Chinese document counts in yuan; any other gets no sign, whatever
// the interface language: a name never shows a currency the document does not.
TEST(Amounts, UnlabelledCurrencyIsOnlyTheDocumentsOwn)
{
    for (const char *language : {"en", "zh-Hans"}) {
        const PinnedEnvironment pinned(QDate(2025, 6, 15), language);
        EXPECT_EQ(amount("Amount Due 1,000.00"), "1000") << language;
        EXPECT_EQ(amount("合计 1,000.00"), "¥1000") << language;
        EXPECT_EQ(inferCurrency(""), "") << language;
        EXPECT_EQ(inferCurrency("12.00"), "") << language;
    }
}

TEST(Amounts, InvoiceTotal)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const std::pair<const char *, const char *> cases[] = {
        // Full-width figures after the 小写 label.
        {"价税合计（大写）壹佰贰拾捌元整（小写）￥１２８．００", "¥128"},
        {"价税合计（大写）⊗壹仟贰佰捌拾元整 （小写） ¥1,280.50", "¥1280.50"},
        {"车票 票价：¥45.50", "¥45.50"},
        {"价税合计 ￥ 88.00", "¥88"},
        {"（小写）¥0.00", "¥0"},
        // A Chinese text without its own labels gets nothing, even with an English total.
        {"发票 Total Due: $12.00", ""},
        // An English text falls back to the general amount.
        {"Invoice\nTotal Due: $12.00", "$12"},
        {"Invoice\nTotal Due: ＄１２．００", "$12"}, // digits folded; the sign by language
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(invoiceTotal(text), expected) << text;
}

TEST(Amounts, SymAndInferCurrency)
{
    const PinnedEnvironment pinned;
    EXPECT_EQ(sym("", "人民币 100"), "¥");
    EXPECT_EQ(sym("usd", ""), "$");
    EXPECT_EQ(sym("美元", ""), "$");
    EXPECT_EQ(sym("eur", ""), "€");
    EXPECT_EQ(sym("英镑", ""), "£");
    EXPECT_EQ(sym("rmb", ""), "¥");
    EXPECT_EQ(sym("￥", ""), "¥");
    EXPECT_EQ(sym("元", ""), "¥");
    EXPECT_EQ(sym("xyz", "paid in GBP"), "£");

    // The currency named most often; two named as often cannot be told apart.
    EXPECT_EQ(inferCurrency("RMB and USD"), "");
    EXPECT_EQ(inferCurrency("USD and EUR"), "");
    EXPECT_EQ(inferCurrency("RMB 5, RMB 6 and USD 1"), "¥");
    EXPECT_EQ(inferCurrency("cost 5€"), "€");
    EXPECT_EQ(inferCurrency("USDT, prices in €"), "€"); // not the word USD
    EXPECT_EQ(inferCurrency("中文说明"), "¥"); // an ideograph
}

// Shop receipts as text recognition reads them: a ringgit till with its tax lines, the tax
// summary under the total, a total misread by a digit, smudges read as currency signs.
TEST(Amounts, RecognisedReceiptTotals)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const QString taxLines = QStringLiteral(
        "ACME MART SDN BHD\nTAX INVOICE\nItem Qty Amount\nBread 1 4.50\n"
        "Total Sales (Excluding GST) : 4.25\nTotal GST : 0.25\nTotal Sales (Inclusive of GST) : 4.50\n"
        "CASH : 10.00\nChange : 5.50\nGST SUMMARY\nTax Code Amt(RM) Tax(RM)\nSR 6 4.25 0.25\n"
        "Total : 4.25 0.25\n");
    const std::pair<QString, QString> cases[] = {
        // Neither the amount before tax, nor the tax, nor the summary's total.
        {taxLines, "MYR4.50"},
        // Confirmed by the cash less the change, and by the amount before tax plus the tax.
        {"Total 30.30\nCash 50.00\nChange 19.70", "30.30"},
        {"Total (Excluding GST): 28.58\nGST payable (6%): 1.72\nTotal (Inclusive of GST): 30.30", "30.30"},
        // A total that nothing on the page confirms is a misreading: no amount rather than a
        // wrong one ("18.00" read as "48.00").
        {"TOTAL ~~ 48.00\nCASH 18.00\nCHANGE 0.00", ""},
        // A breakdown by tax rate is no total.
        {"Total 0% supplies: 6.01\nTotal 6% supplies (Inc. GST): 28.20\nTotal 0% supplies: 6.01\n"
         "Total Payable: 34.21\nCash 40.00\nChange 5.79", "34.21"},
        // Recognition's spellings of "Total"; ringgit by its printed "RM".
        {"Tota! RM 65.20\nTotal Sales RM 65.20", "MYR65.20"},
        // A "¥" or "$" that recognition made of a smudge is not the receipt's currency.
        {"Price RM\n1 4.00 ¥ 15.90 15.90 SR\nTotal Incl. of GST RM 15.90\nRounded RM 15.90", "MYR15.90"},
        {"No.8, Jalan $847/26\nTakeOut Total (incl GST) 8.50\nTotal Rounded 8.50", "8.50"},
        {"Total 0% supplies: 29.59\nTotal Payable: 29.59\n€.&.@.€.", "29.59"},
        // Beside a label only totals carry, a plain "Total" is a line of the breakdown, and a
        // payable total that nothing confirms and another total disputes gives no amount.
        {"Total 的机11.10\nTotal 6% supplies (Inc. GST): 7.89\nTotal @& supplies; 11.10\nTotal Payable: = 3.21", ""},
        // The total after the till's rounding is what was paid: over the total it was rounded
        // from, and over a cash or change line that recognition misread.
        {"Total Amount: RM7.72\nGST @0%: RM0.00\nRounding: -RM0.02\nNett Total: RM7.70\nCASH RM7.70\nChange RM0.00",
         "MYR7.70"},
        {"Sub-total 127.37\nTotal Sales Incl GST 127.37\nRounding Adj -0.02\nTotal After Adj Incl GST 127.35\n"
         "CASH 160.00\nItem Count 12 Change Amt 22.09", "127.35"},
        {"Totai Sales Inclusive GST @6% 14.90\nRound Adj 0.00\nFinal Total = 14.90\nCASH 20.69\nCHANGE 5.10", "14.90"},
        {"BILL NO: 004271€3 / POSO1\n1 SUB TOTAL 7.00\nGST 6% 0.42\nROUNDING ADJ -0.02\nNET TOTAL 7.40\nCHANGE 0,00",
         "7.40"},
        // A total rounded to five cents that stands further from the total it was rounded
        // from than a rounding: one of them is misread, so neither is written.
        {"Sub-total 23.46\nTotal Sales Incl GST 23.46\nTotal After Adj Incl GST 23.40\nCASH 50.46\nChange 27.00",
         ""},
        // A payment handed over less the change rules out a total misread twice alike.
        {"TOTAL 18.20\nTOTAL 18.20\nPAYMENT 20.00\nCHANGE 7.20", ""},
        // A rounded total nothing confirms yields to the cash less the change.
        {"Total 14.90\nFinal Total = 14.98\nCASH 20.00\nCHANGE 5.10", "14.90"},
        // The totals row of a table of tax codes is the amount before tax and the tax.
        {"Total Sales (Excluding GST) 212.00\nTotal GST : 12 72\nTotal Sales (Inclusive of GST) : 224.72\n"
         "CASH : 224.72\nChange : 0.00\nTaxCode % Amt(RM) Tax(RM)\nSR 6 212.00 12.72\nTotal : 212.00 12.72",
         "MYR224.72"},
        // Without a rounding line a net total is the amount before tax, never the total.
        {"Net Total 100.00\nVAT 20% 20.00\nNet Amount 100.00", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(recognisedTotal(text), expected) << qPrintable(text);
}

// A year is never an amount, and a figure's own sign gives way only to the currency the
// document counts in.
TEST(Amounts, YearsAndStraySigns)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "zh-Hans");
    EXPECT_EQ(amount("交易金额\n2024\n¥12,000.00"), "¥12000");
    EXPECT_EQ(amount("Total 2019\nAmount Due $120.00"), "$120");
    EXPECT_EQ(amount("Receipt #: €§00051762\nTotal : RM 99.00\nCash RM 100.00"), "MYR99");
}

// A sign or code names the currency only where it is written with an amount, or where the
// document declares its currency. Every case without a currency named one before.
TEST(Amounts, CurrencyOnlyWithAnAmountOrDeclared)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const std::pair<const char *, const char *> cases[] = {
        // Look-alikes: a sign in a phone number, an order number, a discount, noise.
        {"Tel: 03-$123 4567\nTotal 12.50", ""},
        {"Call 0800-£123 456\nTotal 12.50", ""},
        {"Order €987654321\nTotal 12.50", ""},
        {"Order No: £987654321\nTotal 12.50", ""},
        {"Discount -€5.00\nTotal 12.50", ""},
        {"Voucher € 5.00\nTotal 12.50", ""},
        {"Total 12.50\n$ ~ $ .", ""},
        {"合计 128.00\n电话 010-$5555", "¥"},
        // Written with an amount, or declared.
        {"Total 12.50\nCash $20.00", "$"},
        {"Total 1.234,56 €", "€"},
        {"Amount (€)   12.50", "€"},
        {"All prices in £\nTotal 12.50", "£"},
        {"Total (EUR) 12.50", "€"},
        {"Amount(RM) 12.50", "MYR"},
        // A Malaysian company's page prints no dollar: a "$" there is a tax code or a smudge.
        {"Kedai Maju Sdn Bhd\nSpring Water 1.5L 3.70 $\nTOTAL 3.70\n$ 6 3.49 0.21", ""},
        {"Total RM 12.50\nCash $20.00", "MYR"},
        // Nor any other currency: a tax code read "S$", a receipt number "C$…", a fuel's grade.
        {"Kedai Maju Sdn Bhd\nTOTAL 3.70\nTax Code S$ 6 3.49 0.21", ""},
        {"Kedai Maju Sdn Bhd\nReceipt No.: C$1801/26874\nTotal 3.70", ""},
        {"Stesen Minyak Maju S/B\nRON95 30.00 L\nTotal RM 60.00", "MYR"},
        {"合兴茶室 Sdn Bhd\n合计 12.50", ""},
        // Another currency's sign counts beside an amount, never glued to a receipt number.
        {"Ted Stationery\nReceipt No.: C$1801/26874 Date: 18/01/2018\nTOTAL 4.90", ""},
        {"Harbour Cafe\nTotal S$ 12.50\nCash S$20.00", "SGD"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(inferCurrency(text), expected) << text;
}

// An order or reference number is never an amount, whatever sign recognition gave it.
TEST(Amounts, NumbersAreNoAmounts)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const std::pair<const char *, const char *> cases[] = {
        {"Prices in £\nAmount for order E987654321 paid", ""},
        {"Your order £987654321 has shipped", ""},
        {"Order E987654321\nTotal 45.00\nCall 0800-£123 456", "45"},
        {"Reference €98765432\nPaid by card", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(amount(text), expected) << text;
}

// Of several totals, the one paid: after tax and rounding, never a tax, a discount or an
// amount still owed; and never one the page contradicts. Cases marked "guard" held
// before; every other case failed before.
TEST(Amounts, WhichTotalIsPaid)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const std::pair<const char *, const char *> cases[] = {
        {"TOTAL 6.40\nTAX TOTAL 0.42", "6.40"},
        {"Total 24.00\nGST Total 1.20", "24"},
        {"Total £12.00\nDiscount Total £2.00", "£12"},
        {"Total Due 10.02\nRounding Adj -0.02\nTotal Rounded 10.00", "10"},
        {"Reminder\nAmount outstanding: £164.00", ""},
        {"Your payment of £164.00 is overdue", ""},
        // Smaller than the amount before tax or than the tax: contradicted.
        {"Subtotal £120.00\nVAT £24.00\nTotal £14.40", ""},
        {"Total 5.00\nVAT 20.00", ""},
        {"Subtotal 100.00\nTax 20.00\nTotal 120.00\nTotal 12.00", "120"},
        // One label, two figures.
        {"Amount Due: £45.00\nPlease pay by 1 July\nAmount Due: £54.00", ""},
        // The page's arithmetic picks among candidates.
        {"Total 30.30\nTotal 3.03\nCash 50.00\nChange 19.70", "30.30"},
        // Guards: a discount or a rounding explains a total below the subtotal, and an
        // arithmetic that fits nothing does not drop a labelled total.
        {"Subtotal 50.00\nDiscount -10.00\nTotal 40.00", "40"},
        {"Subtotal 10.02\nRounding -0.02\nTotal 10.00", "10"},
        {"Subtotal 10.00\nTax 1.00\nTotal 11.50", "11.50"},
        {"Total Due: £45.00\nAmount Due: £45.00", "£45"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(amount(text), expected) << text;
}

// The same on recognised receipts: a tax total after the total and a total below the
// subtotal, both "confirmed" by a second copy, are not what was paid. As recognition
// misreads a subtotal or a tax as often as a total, only one printed twice is a bound;
// and a line that opens with other words ("Total Sales Inc] GST", recognition's "Incl")
// is no tax line. Cases marked "guard" held before.
TEST(Amounts, RecognisedTotalsThePageContradicts)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const std::pair<const char *, const char *> cases[] = {
        {"Total 12.00\nTAX TOTAL 0.72\nTAX TOTAL 0.72\nCash 12.00", "12"},
        {"Sub Total 120.00\nTotal 14.40\nTotal 14.40\nCash 120.00", ""},
        {"TOTAL 9.50\nVAT 19.00\nTOTAL 9.50\nVAT TOTAL 19.00", ""},
        // Guards.
        {"Subtotal: 75.90\nTotal Incl. of GST 15.90\nItem 15.90", "15.90"},
        {"Sub-total 31.00\nTotal Sales Inc] GST 31.60\nTotal After Adj Incl GST 31.00\nCASH 50.00\nChange 19.00",
         "31"},
        {"Total Incl. GST RM 7.16\nROUNDING ADJUSTMENT -RM 0,01\nTOTAL ROUNDED RM 7,15\nGST SR@0% 7,16 0.00",
         "MYR7.15"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(recognisedTotal(text), expected) << text;
}

// Every clue of the table compiles.
TEST(Amounts, ClueTableCompiles)
{
    using AmountClues::Meaning;
    for (int m = 0; m <= int(Meaning::identifier); ++m) {
        const Rx::Pattern pattern(AmountClues::patternOf(Meaning(m)), Rx::CaseInsensitive);
        EXPECT_TRUE(pattern.isValid()) << m << qPrintable(pattern.errorText());
    }
}

} // namespace
