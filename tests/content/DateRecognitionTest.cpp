// Dates in document text: calendar check and year window, month names, numeric dates,
// anchors, and the statement month.
#include "ContentTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ScenarioDetector;

TEST(DateRecognition, ValidISOTable)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15));
    struct Case
    {
        const char *year, *month, *day;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"2024", "2", "29", "2024-02-29"},  // leap year
        {"2023", "2", "29", std::nullopt},  // common year
        {"2000", "2", "29", "2000-02-29"},  // leap century
        {"2024", "4", "31", std::nullopt},
        {"2024", "4", "0", std::nullopt},
        {"2024", "0", "5", std::nullopt},
        {"2024", "13", "5", std::nullopt},
        {"2024", "3", "5", "2024-03-05"},
        {"2024", "03", "05", "2024-03-05"},
        {"+2024", "+3", "5", "2024-03-05"},
        {"1999", "12", "31", std::nullopt}, // before the window
        {"2026", "1", "1", "2026-01-01"},   // next year is in
        {"2027", "1", "1", std::nullopt},   // the year after is not
        {" 2024", "3", "5", std::nullopt},
        {"2024", "3", "５", std::nullopt},  // full-width digits are no number here
        {"2024", "3", "-5", std::nullopt},
        {"", "3", "5", std::nullopt},
        {"2024", "3", "5x", std::nullopt},
        // Overlong digit runs are no number, not an overflow.
        {"99999999999999999999", "3", "5", std::nullopt},
        {"2024", "3", "99999999999999999999", std::nullopt},
        {"2024", "18446744073709551619", "5", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validISO(c.year, c.month, c.day), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(DateRecognition, YearWindowFollowsToday)
{
    {
        const PinnedEnvironment pinned(QDate(2030, 1, 1));
        EXPECT_EQ(validISO("2031", "12", "31"), "2031-12-31");
        EXPECT_EQ(validISO("2032", "1", "1"), std::nullopt);
    }
    const PinnedEnvironment pinned(QDate(2024, 12, 31));
    EXPECT_EQ(validISO("2026", "1", "1"), std::nullopt);
}

TEST(DateRecognition, MonthNameDates)
{
    const PinnedEnvironment pinned;
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"Mar 5, 24", "2024-03-05"},
        {"Sept. 5th, 2024", "2024-09-05"},
        {"due MARCH 5 2024", "2024-03-05"},
        {"December 25th,2024", "2024-12-25"},
        {"5 March 2024", "2024-03-05"},
        {"on 21st Jan., 2025", "2025-01-21"},
        {"5 Mayday 2024", std::nullopt},
        {"Junk 5, 2024", std::nullopt},
        {"Mar 5, 20245", std::nullopt},
        {"Mar 5, 1999", std::nullopt},
        {"Mar5, 2024", std::nullopt},
        // An impossible date is passed over for the next one.
        {"Feb 30, 2024 and Mar 1, 2024", "2024-03-01"},
        // A month name glued to Chinese text still reads.
        {"日期March 5, 2024", "2024-03-05"},
    };
    for (const auto &[text, expected] : cases) {
        const auto hit = matchMonthNameDate(QString(), text);
        EXPECT_EQ(hit ? std::optional(hit->date) : std::nullopt, expected) << text;
        if (hit) {
            EXPECT_FALSE(hit->ambiguous) << text;
        }
    }
}

TEST(DateRecognition, NumericDatesWithBothReadings)
{
    const PinnedEnvironment pinned;
    struct Case
    {
        const char *text;
        std::optional<DateHit> dayFirst;
        std::optional<DateHit> monthFirst;
    };
    const Case cases[] = {
        {"05/03/2024", DateHit{"2024-03-05", true}, DateHit{"2024-05-03", true}},
        {"25/03/2024", DateHit{"2024-03-25", false}, DateHit{"2024-03-25", false}},
        {"03/25/2024", DateHit{"2024-03-25", false}, DateHit{"2024-03-25", false}},
        {"25/03/24", DateHit{"2024-03-25", true}, DateHit{"2024-03-25", true}},
        {"1.2.2024", DateHit{"2024-02-01", true}, DateHit{"2024-01-02", true}},
        {"5-3-2024", DateHit{"2024-03-05", true}, DateHit{"2024-05-03", true}},
        {"1.2.24", std::nullopt, std::nullopt},     // a version number
        {"5-3/2024", std::nullopt, std::nullopt},   // separators differ
        {"31/31/2024", std::nullopt, std::nullopt},
        {"123/03/2024", std::nullopt, std::nullopt},
        {"05/03/20245", std::nullopt, std::nullopt},
        {"30/02/2024 or 01/03/2024", DateHit{"2024-03-01", true}, DateHit{"2024-01-03", true}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(matchNumericDate(QString(), c.text, false), c.dayFirst) << c.text;
        EXPECT_EQ(matchNumericDate(QString(), c.text, true), c.monthFirst) << c.text;
    }
}

// 05/03/2024 reads as the document writes its dates: as its unambiguous dates do, else as
// its spelt months and the clues of its class do. The interface language is no evidence,
// and a page that does not tell gives both readings and no date; an explicit order wins.
TEST(DateRecognition, ReadingOrderFollowsTheDocument)
{
    for (const char *language : {"en", "zh-Hans"}) {
        SCOPED_TRACE(language);
        const PinnedEnvironment pinned(QDate(2025, 6, 15), language);
        EXPECT_EQ(contentDateHit("05/03/2024", {}), (DateHit{"", true, {"2024-03-05", "2024-05-03"}}));
        EXPECT_EQ(contentDateHit("05/03/2024", {}, false), (DateHit{"2024-03-05", true}));
        EXPECT_EQ(contentDateHit("05/03/2024", {}, true), (DateHit{"2024-05-03", true}));
        EXPECT_EQ(contentDateHit("Date 05/03/2024\nTotal €12.00", {}).date, "2024-03-05");
        EXPECT_EQ(contentDateHit("日期 05/03/2024", {}).date, "2024-03-05");
        // An unambiguous date of the same document decides over its currency.
        EXPECT_EQ(contentDateHit("Date 05/03/2024, due 25/03/2024, $12.00", {}).date, "2024-03-05");
        EXPECT_EQ(contentDateHit("Date 05/03/2024, due 03/25/2024, €12.00", {}).date, "2024-05-03");
    }
}

// What tells the order, and what does not: each text failed before (a Latin word, a place
// of one country, a lone dollar or an impossible date was taken for evidence), apart from
// the look-alikes marked, which must stay.
TEST(DateRecognition, OrderEvidenceComesFromThePage)
{
    struct Case
    {
        const char *label;
        const char *text;
        const char *date; // "" when the page does not tell the order
    };
    const Case cases[] = {
        {"Latin words alone", "Receipt\nDate: 05/03/2024\nThank you for shopping", ""},
        {"an impossible date tells nothing", "Date: 05/03/2024\nDelivered 05/88/2017", ""},
        {"a lone dollar", "Date 05/03/2024\nTotal $12.00", ""},
        {"a place of one country", "Kuala Lumpur\nDate 05/03/2024", ""},
        {"clues that disagree", "Total EUR 12.00 (USD 13.10)\nDate 05/03/2024", ""},
        {"a written month, day first", "Date: 05/03/2024\nNext visit: 12 April 2024", "2024-03-05"},
        {"a VAT number", "Corner Shop\nVAT No: GB 123 4567 89\nDate 11/06/2024\nTotal 4.20", "2024-06-11"},
        {"a British postcode", "Corner Shop\n12 High Street\nLondon SW1A 1AA\nDate 11/06/2024", "2024-06-11"},
        {"MwSt", "Baeckerei Sonne\nMwSt 7% 0,21\nDatum 05.03.2024", "2024-03-05"},
        {"a postcode before its town", "Baeckerei Sonne\nHauptstr. 5\n10115 Berlin\nDatum 05.03.2024", "2024-03-05"},
        // Look-alikes that stay.
        {"look-alike: a written month, month first", "Date: 05/03/2024\nNext visit: April 12, 2024",
         "2024-05-03"},
        {"look-alike: a state and its ZIP code", "Acme Hardware\nSpringfield, IL 62701\nDate 05/03/2024",
         "2024-05-03"},
        {"look-alike: a street number is no postcode", "12345 Main Street\nSpringfield, IL 62701\nDate 05/03/2024",
         "2024-05-03"},
        {"look-alike: a ringgit till", "Cash Bill\nDate : 07/02/2019 8:14 PM\nTotal RM 27.40", "2019-02-07"},
        // A date that several clues of the page's class rule out is a misread: left out.
        {"a misread date on a page of a day-first class",
         "SERI PERMATA ROTI SDN BHD\nGST ID: 000724518863\nInv Date: 03/16/2017\nDD: 03/11/2017 09:42\n"
         "Total Payable RM 27.85", "2017-11-03"},
        {"the page's only date, ruled out by its class",
         "SERI PERMATA ROTI SDN BHD\nGST ID: 000724518863\nDate: 03/16/2017\nTotal Payable RM 27.85", ""},
        {"look-alike: one clue does not outweigh the page's date", "Date: 03/16/2017\nNext: 02/03/2017\nTotal RM 27.85",
         "2017-03-16"},
    };
    for (const char *language : {"en", "zh-Hans"}) {
        const PinnedEnvironment pinned(QDate(2025, 6, 15), language);
        for (const Case &c : cases)
            EXPECT_EQ(contentDateHit(c.text, {"Date"}).date, c.date) << c.label << " (" << language << ")";
    }
}

// A photo's or a scan's capture day leaves the reading that does not lie after it; when
// both lie before it, the date stays unread.
TEST(DateRecognition, CaptureDayDecidesAnAmbiguousDate)
{
    const PinnedEnvironment pinned;
    const DateHit hit = contentDateHit("Corner Shop\nDate 11/06/2024\nTotal 4.20", {"Date"});
    EXPECT_EQ(hit.readings, (QStringList{"2024-06-11", "2024-11-06"}));
    EXPECT_EQ(readDate(hit, QDate(2024, 6, 12)), "2024-06-11");
    EXPECT_EQ(readDate(hit, QDate(2024, 6, 11)), "2024-06-11");
    EXPECT_EQ(readDate(hit, QDate(2024, 12, 1)), "");
    EXPECT_EQ(readDate(hit, QDate(2024, 6, 1)), "");
    EXPECT_EQ(readDate(hit), "");
    EXPECT_EQ(readDate(DateHit{"2024-11-06", true}, QDate(2024, 6, 12)), "2024-11-06");
}

// Where a document comes from tells its order when its dates do not: the currency, tax,
// company form or postcode of a day-first country, a day over 12 in a date with a two-digit
// year.
TEST(DateRecognition, DayFirstCountriesAndTheirReceipts)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const std::pair<const char *, const char *> cases[] = {
        {"ACME TRADING SDN BHD\nDate: 12/03/2018\nTotal 31.00", "2018-03-12"},
        {"Cash Bill\nDate ; 07/02/2019 8:14 PM\nTotal RM 27.40", "2019-02-07"},
        {"KEDAI RIMBA\n12 Jalan Mawar\n80350 Johor Bahru\nDate 10/01/2018\nTotal Amount: $9.40", "2018-01-10"},
        {"Receipt\nDate: 05/04/2018\nPrinted 29-11-17", "2018-04-05"},
        {"Cahaya Book Co\n56450 Kuala Lumpur, Malaysia\n08/01/2018 15:26", "2018-01-08"},
        {"Cash Sale\nTANJUNG MERAH\nDate : 05/03/2018 07:52 PM\nRounded Total(RM): 86.40", "2018-03-05"},
        {"GST Reg No. 000512637094\nDate : 05/11/2017", "2017-11-05"},
        // Recognition glues the year to the month.
        {"KEDAI RIMBA\n24 Mar2018 17:32\nTotal $7.40", "2018-03-24"},
        // An American invoice stays month first.
        {"ACME LLC\nInvoice Date: 12/03/2018\nTotal Due $5.00", "2018-12-03"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(contentDateHit(text, {"Date"}).date, expected) << text;
}

// A date is never cut out of a longer run of digits, and a run labelled as a number is
// never read as a date. Each failed before, apart from the look-alikes marked.
TEST(DateRecognition, NumbersAreNoDates)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const std::pair<const char *, const char *> cases[] = {
        {"Hotel Aurora\nInvoice 2024-03-1187\nThank you for your stay", ""},
        {"Hotel Aurora\nInvoice No: 2024-03-1187\nArrival 2024-03-08", "2024-03-08"},
        {"Order No 12/03/2024\nThank you", ""},
        {"Ref: 2024-03-05\nIssued 12 April 2024", "2024-04-12"},
        {"发票号码：2024-03-1187\n开票日期：2024年03月05日", "2024-03-05"},
        // Look-alikes that stay.
        {"look-alike\nDate: 2024-03-11\nInvoice No. 1187", "2024-03-11"},
        {"look-alike\nInvoice No: 1187   Invoice Date: 2024-03-11", "2024-03-11"},
        {"look-alike\n2024-03-11T10:15", "2024-03-11"},
        {"look-alike\n开票日期：2024年3月11日", "2024-03-11"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(contentDateHit(text, {"Invoice Date", "Date"}).date, expected) << text;
    EXPECT_EQ(contentMonth("Invoice: 2024-03-1187", {}), "");
    EXPECT_EQ(contentMonth("Ref 2024-03-05\nStatement Date: 2024-04-01", {}), "2024-04");
    // The till receipt whose number recognition would glue into a date.
    const QString receipt = mendRecognisedDates(QStringLiteral("RECEIPT NO: 10052017\n23/03/2018 14:02\nTOTAL RM 9.00"));
    EXPECT_EQ(contentDateHit(receipt, {"Date"}).date, "2018-03-23");
    // A machine's or an item's number or code is no date, nor is an invoice number an
    // American address.
    const std::pair<const char *, const char *> receipts[] = {
        {"KEDAI MAJU SDN BHD\nTERMINAL 10052017 14:02\n23/03/2018\nTOTAL RM 9.00", "2018-03-23"},
        {"KEDAI MAJU SDN BHD\nPOS 17042016 09:12\nDate 02/05/2018\nTOTAL RM 9.00", "2018-05-02"},
        {"KEDAI MAJU SDN BHD\nHD03-04-06 BROOM 1 5.00\n19-09-17 15:39\nTOTAL RM 5.00", "2017-09-19"},
        {"Invoice CS 47832\nDate 05/03/2024\nTotal 12.00", ""},
        // Look-alike: a date glued to its label keeps its year whole.
        {"look-alike\nDate28/12/2017 11:57", "2017-12-28"},
    };
    for (const auto &[text, expected] : receipts)
        EXPECT_EQ(contentDateHit(mendRecognisedDates(text), {"Date"}).date, expected) << text;
}

// A date the document quotes is not its own: an example, a reference list's entry, a date
// below the references heading.
TEST(DateRecognition, QuotedDatesAreNotTheDocumentsOwn)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const std::pair<const char *, const char *> cases[] = {
        {"How to date an invoice\nWrite the issue date, e.g. 2019-03-05, under the title.\nUpdated 2024-06-01",
         "2024-06-01"},
        {"写日期的格式\n例如 2020年1月2日\n发布 2024年6月1日", "2024-06-01"},
        {"A study of receipts\nPublished 2023-11-20\nReferences\n[1] Lee, Tills, 2019-04-01", "2023-11-20"},
        {"[2] Tan, Scans, 2018-02-03\nNotes of 2022-07-08", "2022-07-08"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(contentDateHit(text, {}).date, expected) << text;
}

// Dates as recognition misreads them on scans: letters for digits, a year's 0 or 2
// misread, separators lost. Eight digits become a date only where a date stands (after a
// date's label, on a line with a time), and a run labelled as a number is never mended.
// What does not become a valid date stays as it was.
TEST(DateRecognition, MisreadDatesAreMended)
{
    const PinnedEnvironment pinned(QDate(2025, 6, 15), "en");
    const std::pair<const char *, const char *> cases[] = {
        {"07: 48PH 731592 Q5-06~18", "07: 48PH 731592 05-06-18"},
        {"Date : O1-O6-2O18 10:15", "Date : 01-06-2018 10:15"},
        {"14-03-2618 10:27:51 AM", "14-03-2018 10:27:51 AM"},
        {"Date: 14/08/7017", "Date: 14/08/2017"},
        {"REGEIFT # CS00047215 DATE: 2604/2017", "REGEIFT # CS00047215 DATE: 26/04/2017"},
        {"DD: 26/08, 2017   12:41", "DD: 26/08/2017   12:41"},
        {"Date 26-08,2017 and 3003-2018", "Date 26-08-2017 and 30/03/2018"},
        {"____ 29032018 15:17 CS- 31486", "____ 29/03/2018 15:17 CS- 31486"},
        {"Date:\n30032018", "Date:\n30/03/2018"},
        {"30- 04-18 18:17 SHO1 T2", "30-04-18 18:17 SHO1 T2"},
        {"Date: 14/03/ 2018", "Date: 14/03/2018"},
        // Eight digits where no date stands, or labelled as a number (these failed before).
        {"____ 29032018 WN. . CS- 31486", "____ 29032018 WN. . CS- 31486"},
        {"RECEIPT NO: 10052017 23/03/2018 14:02", "RECEIPT NO: 10052017 23/03/2018 14:02"},
        {"Member 30032018 points 120", "Member 30032018 points 120"},
        {"Invoice No: O1-O6-2O18", "Invoice No: O1-O6-2O18"},
        {"Tel: 26/08, 2017 12:41", "Tel: 26/08, 2017 12:41"},
        {"Qty 12- 05-18 pcs", "Qty 12- 05-18 pcs"},
        // Already right, or no date whatever is mended.
        {"Date: 09/01/2019", "Date: 09/01/2019"},
        {"Order 30/03/2031 delivery", "Order 30/03/2031 delivery"},
        {"Tel 03-7214 6638, GST ID 001726480355", "Tel 03-7214 6638, GST ID 001726480355"},
        {"Invoice CS-30032018 and 45132018", "Invoice CS-30032018 and 45132018"},
        {"Ref 4513/2018 and 3/4, 1999", "Ref 4513/2018 and 3/4, 1999"},
        {"Version 1.2.10, DO-OD-OOOO, 12~05~18", "Version 1.2.10, DO-OD-OOOO, 12~05~18"},
        {"SR 12.00 15.50 3.21", "SR 12.00 15.50 3.21"},
    };
    for (const auto &[read, mended] : cases)
        EXPECT_EQ(mendRecognisedDates(QString::fromUtf8(read)), QString::fromUtf8(mended)) << read;
    // A receipt whose date recognition misread is dated by it.
    const QString receipt = mendRecognisedDates(QStringLiteral("KEDAI MURNI S/B\nINVOICE NO : 27514\n07: 48PH 731592 Q5-06~18\nTotal RM 84.60"));
    EXPECT_EQ(contentDateHit(receipt, {"Date"}).date, "2018-06-05");
}

TEST(DateRecognition, AnchorsComeFirstWithinTenNonDigits)
{
    const PinnedEnvironment pinned;
    const QStringList anchors{"Invoice Date", "Date"};
    struct Case
    {
        const char *text;
        QString expected;
    };
    const Case cases[] = {
        {"Printed 2024-01-02\nInvoice Date: 2024-03-05", "2024-03-05"},
        {"Printed 2024-01-02\nInvoice Date: March 5, 2024", "2024-03-05"},
        {"Printed 2024-01-02\nInvoice Date: 25/03/2024", "2024-03-25"},
        // Exactly ten non-digits between anchor and date, then eleven.
        {"Printed 2024-01-02 Date:abcdefgh 2024-03-05", "2024-03-05"},
        // Eleven: not the anchor's; and a printed date is never the document's.
        {"Printed 2024-01-02 Date:abcdefghi 2024-03-05", "2024-03-05"},
        {"Created 2024-01-02 Date:abcdefghi 2024-03-05", "2024-01-02"},
        // The anchor's first year-first date is impossible: no second one for that anchor,
        // but the month-name step still reads.
        {"Date: 2024-02-30, March 5, 2024", "2024-03-05"},
        {"Date: 2024-02-30 and 2024-03-05", ""},
        {"no date here", ""},
        {"2024年3月5日", "2024-03-05"},
        {"开票日期：2024年03月05日", "2024-03-05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(contentDateHit(c.text, anchors).date, c.expected) << c.text;

    EXPECT_EQ(contentDateHit("开票日期：2024年03月05日 打印 2024-06-01", {"开票日期"}).date, "2024-03-05");
    // Without anchors, a labelled date still beats an unlabelled one.
    EXPECT_EQ(contentDateHit("打印 2024-06-01 开票日期：2024年03月05日", {}).date, "2024-03-05");
}

TEST(DateRecognition, ContentMonth)
{
    const PinnedEnvironment pinned;
    const std::pair<const char *, const char *> cases[] = {
        {"05/03/2024", ""},        // ambiguous: never cut to a month
        {"25/03/2024", "2024-03"},
        {"2024-03-05", "2024-03"},
        {"账单周期 2024年3月", "2024-03"},
        {"2024年3月", "2024-03"},
        {"March 5, 2024", "2024-03"},
        {"2099-03-01", ""},
        {"nothing", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(contentMonth(text, {}), expected) << text;

    EXPECT_EQ(contentMonth("Printed 2024-01-02\nStatement Period: 2024-02-01 to 2024-02-29",
                           {"Statement Period"}),
              "2024-02");
    EXPECT_EQ(contentMonth("Printed 2024-01-02\nStatement Period: 2024-02-01", {}), "2024-01");
}

// A date labelled as due, printed, received, valid until, of birth or as a period's start
// is never the document's date, and a table's date stands below its label.
TEST(DateRecognition, TheDocumentsOwnDate)
{
    const PinnedEnvironment pinned;
    const QStringList invoice{"开票日期", "日期", "Invoice Date", "Date of Issue", "Date"};
    struct Case
    {
        const char *label;
        const char *text;
        QString expected;
    };
    const Case cases[] = {
        {"due date first", "Due Date   April 2, 2024\nDate of issue   March 3, 2024", "2024-03-03"},
        {"due in a sentence", "$49.00 due April 2, 2024\nIssued March 3, 2024", "2024-03-03"},
        {"printed before", "打印日期：2024-04-01\n收款日期：2024-03-05", "2024-03-05"},
        {"a received stamp", "RECEIVED\n12 APR 2024\nCity of Springfield\nMarch 28, 2024", "2024-03-28"},
        {"date of birth", "Date of birth: 14/07/2001\nPay date: 28/03/2024", "2024-03-28"},
        {"valid until", "Valid until 2025-01-31\nIssued 2024-12-01", "2024-12-01"},
        {"a period's start", "Billing period: 2024-03-01 - 2024-03-31", "2024-03-31"},
        {"a header row", "Invoice No.   Due Date     Invoice Date\nINV-1         2024-04-04   2024-03-05",
         "2024-03-05"},
        {"the value on the next line", "开票日期：\n2024年04月18日", "2024-04-18"},
        {"only a due date", "Payment due: 2024-04-15", ""},
        {"an airline date", "FLIGHT MU5101 12MAR24 PVG PEK", "2024-03-12"},
        {"an airline date, four digits", "DATE 05JAN2025", "2025-01-05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(contentDateHit(c.text, invoice).date, c.expected) << c.label;
    EXPECT_EQ(matchMonthNameDate(QString(), "12MAR24")->date, "2024-03-12");
    EXPECT_FALSE(matchMonthNameDate(QString(), "12MARCH24X").has_value());
}

// A statement's month is the month its period ends in.
TEST(DateRecognition, StatementMonthIsThePeriodsEnd)
{
    const PinnedEnvironment pinned;
    const QStringList anchors{"账单周期", "Statement Period", "Billing Period", "Statement Date"};
    EXPECT_EQ(contentMonth("账单周期 2024/01/20-2024/02/19", anchors), "2024-02");
    EXPECT_EQ(contentMonth("账单周期：2024年01月20日至2024年02月19日", anchors), "2024-02");
    EXPECT_EQ(contentMonth("Statement Period: 02/01/2024 - 02/29/2024\nBalance $5.00", anchors), "2024-02");
    EXPECT_EQ(contentMonth("Statement Period: Jan 20, 2024 to Feb 19, 2024", anchors), "2024-02");
    EXPECT_EQ(contentMonth("Statement Date: 2024-03-01", anchors), "2024-03");
}

} // namespace
