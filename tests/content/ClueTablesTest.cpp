// Every row of the content layer's clue tables compiles and finds at least one made-up line
// of what it is a clue of. A pattern that does not compile matches nothing, silently, and
// a row of an alternation that matches nothing hides behind the rows beside it; both would
// otherwise only show as a document read wrongly.
#include "AmountClues.h"
#include "DateClues.h"
#include "KindClues.h"
#include "NameClues.h"
#include "NumberLabels.h"
#include "Rx.h"
#include "RowPatterns.h"
#include "ScenarioDetection.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

std::string text(const QString &s)
{
    return s.toStdString();
}

// Returns true at the first line the pattern finds; an empty list gives false, so a table given no
// lines fails every one of its rows.
bool matchesAny(const Rx::Pattern &pattern, const QStringList &lines)
{
    for (const QString &line : lines) {
        if (Rx::matches(pattern, line))
            return true;
    }
    return false;
}

// One row: it compiles, and it matches at least one of its table's lines. `where` names
// the table and the row.
void expectRowFinds(const std::string &where, const Rx::Pattern &pattern, const QStringList &lines)
{
    // Both checks are EXPECTs, so a row that fails to compile is reported on both counts, and the
    // test goes on to the next row instead of stopping.
    EXPECT_TRUE(pattern.isValid()) << where << " does not compile: " << text(pattern.errorText());
    // The message gives the row's place, its text and how many lines it was tried on, so a failing
    // row can be found without rerunning.
    EXPECT_TRUE(matchesAny(pattern, lines)) << where << " matches none of its " << lines.size()
                                            << " lines";
}

// Lines whose numbers are no money: an order, a phone, a terminal, a reference.
const QStringList &identifierLines()
{
    // Built once on first call and returned by reference; these lines serve as the made-up lines
    // for the identifier meaning.
    static const QStringList lines{
        "Order No. 88213",
        "Station 07  Lane 3",
        "Ref: QK-22814",
        "Tel 012-998 4410",
        "Acct 0042 7781",
        "Merchant ID 55102233",
        "Co. Reg. 2019044712",
        "Invoice: 2023-11-0457",
        "Case 51820",
        "订单编号：58812093",
        "Kundennummer 44102",
        "USt-IdNr. DE987654321",
    };
    return lines;
}

TEST(ClueTables, AmountCluesEachRowFindsALineOfItsMeaning)
{
    using AmountClues::Meaning;
    // Pairs a meaning with a printable name for failure messages and the made-up lines its rows
    // must find.
    struct Case
    {
        Meaning meaning;
        const char *name;
        QStringList lines;
    };
    // In the order of Meaning; a row must match a line of its own meaning.
    const QList<Case> cases{
        {Meaning::paid, "paid", {"FINAL TOTAL 23.45", "Total after rounding 18.90"}},
        {Meaning::subtotal,
         "subtotal",
         {"Sub Total 41.20", "小计 36.00", "Amount excl. VAT 100.00", "Net Sales 88.10", "不含税金额 250.00", "Nettobetrag 480,00 €"}},
        {Meaning::tax, "tax", {"Service tax 6% 2.10", "税额 13.65", "Umsatzsteuer 19 % 91,20"}},
        {Meaning::taxLine, "taxLine", {"Total VAT 4.12", "税额 13.65"}},
        {Meaning::taxIncluded, "taxIncluded", {"Total incl. GST 27.30", "价税合计 113.00", "Gesamtbetrag inkl. MwSt 571,04"}},
        {Meaning::discount, "discount", {"Member discount -3.00", "会员折扣 -5.00"}},
        {Meaning::owed, "owed", {"Balance outstanding 62.40", "欠款 300.00"}},
        {Meaning::tendered, "tendered", {"CASH 50.00", "Visa ****7731 19.95"}},
        {Meaning::change, "change", {"Change 4.05", "找零 2.00"}},
        {Meaning::rounding, "rounding", {"Rounding Adj -0.02"}},
        {Meaning::total, "total", {"Gesamtbetrag 571,04 €", "Summe brutto 88,10", "Zu zahlen: 42,00 EUR"}},
        {Meaning::currency, "currency", {"Währung EUR", "Currency: USD", "币种：人民币"}},
        {Meaning::identifier, "identifier", identifierLines()},
    };
    // Thirteen cases must cover the meanings from paid (0) to identifier (12), so identifier has
    // to be the last enumerator; a new Meaning added without a case stops the test here.
    ASSERT_EQ(cases.size(), int(Meaning::identifier) + 1);
    for (int m = 0; m < cases.size(); ++m) {
        const Case &c = cases[m];
        // Each case must sit at the index of its own meaning, so a swapped or skipped case stops
        // the test and names the case, rather than testing rows against another meaning's lines.
        ASSERT_EQ(c.meaning, Meaning(m)) << c.name;
        // An empty row list for a meaning is reported but does not stop the loop; the inner loop
        // then has nothing to test.
        const QStringList rows = AmountClues::rowsOf(c.meaning);
        EXPECT_FALSE(rows.isEmpty()) << c.name;
        for (int i = 0; i < rows.size(); ++i) {
            // As patternOf() joins them: each row a group of one alternation.
            const Rx::Pattern pattern(QStringLiteral("(?:") + rows[i] + u')', Rx::CaseInsensitive);
            // The row index and the row's own text go into the label, so two rows of one meaning
            // are told apart in the output.
            expectRowFinds("AmountClues " + std::string(c.name) + " row " + std::to_string(i) + " "
                               + text(rows[i]),
                           pattern, c.lines);
        }
    }
}

TEST(ClueTables, NumberLabelsEachRowLabelsTheNumberOfItsExample)
{
    // Each row carries its label as UTF-16 and a made-up example line as UTF-8, converted
    // separately below.
    for (const NumberLabels::Row &row : NumberLabels::rows()) {
        const QString label = QString::fromUtf16(row.label);
        const QString example = QString::fromUtf8(row.example);
        const std::string where = "NumberLabels row " + text(label) + " on \"" + row.example + "\"";
        const Rx::Pattern pattern(QStringLiteral("(?:") + label + u')', Rx::CaseInsensitive);
        // The row's only line is its own example, so the label must find that one line.
        expectRowFinds(where, pattern, {example});

        // The number labelledNumber() takes is the run after this row's label, past its
        // colon or sign, up to the next blank.
        Rx::Matcher own(pattern, example);
        // When the label does not find its example, expectRowFinds has already failed; the rest of
        // the checks would only repeat that failure.
        if (!own.find())
            continue;
        QString after = example.mid(own.end());
        // Strips leading blanks, tabs, ASCII and full-width colons, dots and hashes; for an
        // example such as "Order No: 4471 paid" whose label ends after "No", after goes from ":
        // 4471 paid" to "4471 paid".
        while (!after.isEmpty() && QStringLiteral(" \t:：.#").contains(after.front()))
            after.remove(0, 1);
        // Takes text up to the first space, so "4471 paid" gives "4471"; with no space the whole
        // remainder is taken.
        const QString number = after.section(u' ', 0, 0);
        // An ASSERT inside the loop ends the whole test at the first example with no digit after
        // its label, since the comparison below would then test nothing.
        ASSERT_TRUE(number.contains(QRegularExpression(QStringLiteral("[0-9]")))) << where;

        // labelledNumber() is a single pattern over all labels; it must start where this row's
        // label starts, so no other label claims an earlier place in the example.
        Rx::Matcher labelled(NumberLabels::labelledNumber(), example);
        ASSERT_TRUE(labelled.find()) << where;
        EXPECT_EQ(labelled.start(), own.start()) << where;
        // value_or gives an empty string when group 1 took no part in the match, which then
        // differs from any number that holds a digit.
        EXPECT_EQ(text(labelled.group(1).value_or(QString())), text(number)) << where;
    }
}

// Lines are tagged with a date order, and each order clue is tried only on lines of its own order.
TEST(ClueTables, DateCluesOrderEachRowFindsALineOfItsOrder)
{
    using DateClues::Order;
    // Made-up lines, each of a document that writes its dates in the given order.
    const QList<std::pair<QString, Order>> lines{
        {"Total €14,90", Order::dayFirst},
        {"Amount due: CHF 120.00", Order::dayFirst},
        {"Jumlah RM 12.40", Order::dayFirst},
        {"Fare Rs. 450", Order::dayFirst},
        {"Fare S$ 8.20", Order::dayFirst},
        {"GST 6% 0.72", Order::dayFirst},
        {"VAT Reg. No 481 2290 17", Order::dayFirst},
        {"inkl. 19% MwSt 3,19", Order::dayFirst},
        {"Kestrel House, Upper Wenlow QX7 4LT", Order::dayFirst},
        {"48211 Lindenau", Order::dayFirst},
        {"Bramblewood Trading Sdn Bhd", Order::dayFirst},
        {"青柳文具店", Order::dayFirst},
        {"Total USD 19.99", Order::monthFirst},
        {"Marrowfield Supplies LLC", Order::monthFirst},
        {"Hollis Creek, OR 97031", Order::monthFirst},
    };
    for (const DateClues::OrderClue &clue : DateClues::orderClues()) {
        QStringList ofItsOrder;
        // A clue whose order has no line here gets an empty list and fails, so every order in use
        // needs at least one line above.
        for (const auto &[line, order] : lines) {
            if (order == clue.order)
                ofItsOrder << line;
        }
        // As the date readers compile it.
        const Rx::Pattern pattern(clue.pattern, Rx::CaseInsensitive);
        expectRowFinds("DateClues orderClues row \"" + std::string(clue.why) + "\" " + text(clue.pattern), pattern,
                       ofItsOrder);
    }
}

// A date reader's anchor as it is compiled: a Latin one at a word boundary.
QString anchored(const QString &anchor)
{
    // An anchor whose first character is ASCII gets a word boundary and a group: "Date" becomes
    // \b(?:Date), which no longer finds the "date" inside "Update"; an anchor such as 日期 is used
    // unchanged.
    return anchor.front().unicode() < 0x80 ? QStringLiteral(R"(\b(?:)") + anchor + u')' : anchor;
}

// Wraps a fragment in a non-capturing group so an alternation inside it stays together with
// anything put around it.
QString grouped(const QString &fragment)
{
    return QStringLiteral("(?:") + fragment + u')';
}

QString asWritten(const QString &pattern)
{
    // Passes the pattern through untouched, for a table given as one full pattern rather than
    // fragments.
    return pattern;
}

TEST(ClueTables, DateCluesLabelsEachRowFindsALineItLabels)
{
    // compiledAs chooses how each row is wrapped before compiling, anchored, grouped or asWritten,
    // and a row is tested only in that form.
    struct Table
    {
        const char *name;
        QStringList rows;
        std::function<QString(const QString &)> compiledAs;
        QStringList lines;
    };
    // Line lists may overlap between tables; a row only needs to find one line of its own table's
    // list.
    const QList<Table> tables{
        {"dateLabels",
         DateClues::dateLabels(),
         grouped,
         {"Date: 14/03/2024", "Tarikh 14-03-2024", "日期：2024年3月14日"}},
        {"issueDateLabels",
         DateClues::issueDateLabels(),
         anchored,
         {"开票日期：2024年3月5日", "Invoice Date: 05/03/2024", "Rechnungsdatum: 05.03.2024", "Date of issue: 5 March 2024",
          "Issue Date 2024-03-05", "Ausstellungsdatum: 05.03.2024", "Bill date: 5 March 2024"}},
        {"pageDateLabels",
         DateClues::pageDateLabels(),
         anchored,
         {"开票日期：2024年3月5日", "Invoice Date: 05/03/2024", "Rechnungsdatum: 05.03.2024", "Date of issue: 5 March 2024",
          "Issue Date 2024-03-05", "Ausstellungsdatum: 05.03.2024", "Bill date: 5 March 2024", "Datum: 05.03.2024",
          "日期：2024年3月5日", "日付：2024年3月5日"}},
        {"bookingDateLabels",
         DateClues::bookingDateLabels(),
         grouped,
         {"Booking date: 02/06/2025", "Date of booking: 2 June 2025", "Buchungsdatum: 02.06.2025",
          "Gebucht am 02.06.2025", "预订日期：2025-06-02", "订票日期：2025-06-02"}},
        {"runOnWords",
         DateClues::runOnWords(),
         grouped,
         {"your tenancy will terminate on", "bezugnehmend auf Ihre Rechnung vom", "本合同自"}},
        {"travelDateLabels",
         DateClues::travelDateLabels(),
         anchored,
         {"Departure date: 15 June 2025", "Date of travel: 15/06/2025", "Travel date 15 June 2025", "Outward 15 June 2025",
          "Departs 15 Jun 2025 08:12", "Reisedatum: 15.06.2025", "Hinfahrt am 15.06.2025", "Abfahrt 15.06.2025 08:12",
          "乘车日期：2025年6月15日", "出发日期：2025-06-15", "出发 2025-06-15", "起飞 2025-06-15 08:00", "乘机日期 2025-06-15"}},
        {"departureMarks", DateClues::departureMarks(), grouped, {"2024年03月06日 09:00开 05车12A号"}},
        {"ticketIssueLabels",
         DateClues::ticketIssueLabels(),
         grouped,
         {"Order date: 2 June 2025", "Date of purchase: 2 June 2025", "Issue date 2025-06-02",
          "Issued on 2 June 2025", "Bestelldatum 02.06.2025", "Kaufdatum 02.06.2025", "Ausgestellt am 02.06.2025",
          "购票日期：2025-06-02", "出票日期：2025-06-02", "开票日期：2025年06月02日"}},
        {"stayDateLabels", DateClues::stayDateLabels(), anchored,
         {"入住日期：2024-04-12", "Check-in: 12 April 2024", "Anreise: 12.04.2024"}},
        {"paperPublishedLabels",
         DateClues::paperPublishedLabels(),
         anchored,
         {"Published online: 20 June 2023", "Available online 20 June 2023", "Publication date: 2023-06-20",
          "Date of publication: 20 June 2023", "Submitted 5 Jan 2021", "网络出版日期：2023-06-20", "出版日期：2023-06-20",
          "发表于2023年6月20日"}},
        {"paperAcceptedLabels", DateClues::paperAcceptedLabels(), anchored,
         {"Accepted: 5 June 2023", "录用日期：2023-06-05", "接受日期：2023-06-05"}},
        {"paperHistoryLabels", DateClues::paperHistoryLabels(), anchored,
         {"Received: 12 March 2023; Revised: 2 May 2023", "收稿日期：2023-03-12；修回日期：2023-05-02"}},
        {"mentionMarks",
         DateClues::mentionMarks(),
         grouped,
         {"payment of your bill dated 3 June 2025", "in reply to our letter of 3 June 2025",
          "zu Ihrer Rechnung vom 03.06.2025", "bezugnehmend auf Ihr Schreiben vom 03.06.2025",
          "the rent changes with effect from 1 October 2024", "mit Wirkung zum 01.10.2024",
          "the term beginning on 1 April 2024", "the lease ends on 31 March 2026", "the offer runs until 30 June 2025",
          "the pass is valid until 30 June 2025", "Mietbeginn: 01.09.2024", "der Vertrag endet am 31.08.2026",
          "Angebot gültig bis 30.06.2025", "please pay the balance due by 26 June 2025", "fällig am 26.06.2025"}},
        {"ownActPhrases",
         DateClues::ownActPhrases(),
         grouped,
         {"Signed by both parties on 2 May 2023", "executed by the Tenant on 2 May 2023",
          "This Agreement is made by and between Acme Corp and Globex Ltd on 2 May 2023",
          "von beiden Parteien unterzeichnet am 02.05.2023", "本合同由双方签署于2023年5月2日"}},
        {"exampleMarks",
         DateClues::exampleMarks(),
         grouped,
         {"write the date, e.g. 2019-03-05", "the day, i.e. 2019-03-05", "for example 2019-03-05",
          "Example: 2019-03-05", "a date such as 2019-03-05", "a date like this 2019-03-05",
          "dates formatted as 2019-03-05", "ein Datum, z. B. 05.03.2019", "zum Beispiel 05.03.2019",
          "例如 2020年1月2日", "比如2020年1月2日", "示例：2020-01-02", "举例：2020-01-02", "格式为2020-01-02",
          "格式如2020-01-02"}},
        {"placeNames", DateClues::placeNames(), grouped, {"Bochum, den 15.07.2024", "北京，2024年7月15日"}},
        {"wordsBeforeTheDay",
         DateClues::wordsBeforeTheDay(),
         grouped,
         {"Bochum, den 15.07.2024", "Wien, am 15.07.2024", "Paris, le 15.07.2024", "Madrid, el 15.07.2024",
          "Roma, il 15.07.2024"}},
        {"contractMadeLabels",
         DateClues::contractMadeLabels(),
         anchored,
         {"Date of Signature: 3 March 2024", "Datum der Unterzeichnung: 03.03.2024", "Signed at Fallowmere on 3 March 2024",
          "unterzeichnet am 03.03.2024", "Ort, Datum: Bochum, 03.03.2024", "Dated this 3rd day of March 2024",
          "This Agreement is made on 1 April 2024", "effective as of 1 April 2024", "签署日期：2024年3月3日",
          "签订日期：2024年3月3日", "签约日期：2024年3月3日", "签字日期：2024年3月3日", "本合同签署于2024年3月3日",
          "本合同签订于2024年3月3日", "落款：2024年3月3日"}},
        {"signatureMarks",
         DateClues::signatureMarks(),
         grouped,
         {"IN WITNESS WHEREOF the parties have signed below", "Signed for and on behalf of Acme Ltd", "Signatures",
          "Unterschrift Vermieter", "乙方（签字）：", "甲方（签章）：", "甲方（盖章）：", "签名："}},
        {"contractTermLabels",
         {DateClues::contractTermLabels()},
         asWritten,
         {"The term commences on 1 April 2024", "租赁期限：2024年4月1日至2025年3月31日", "Mietbeginn: 01.09.2024"}},
        {"payPeriodLabels",
         DateClues::payPeriodLabels(),
         anchored,
         {"Pay Period: 01/03/2024 - 31/03/2024", "Period ending 31/03/2024", "Salary for the month of March 2024",
          "Pay Month: 2024-03", "工资月份：2024年3月", "所属月份：2024-03", "工资期间：2024.03.01-2024.03.31",
          "薪资月份：2024年3月", "所属期：2024年3月"}},
        {"payDateLabels",
         DateClues::payDateLabels(),
         anchored,
         {"Pay Date: 28/03/2024", "Payment Date 28.03.2024", "Paid on 28 March 2024", "Date Paid: 2024-03-28",
          "发放日期：2024年3月28日", "发薪日：2024年3月28日"}},
    };
    for (const Table &table : tables) {
        // An empty table is reported but the loop still moves on to the next table.
        EXPECT_FALSE(table.rows.isEmpty()) << table.name;
        for (const QString &row : table.rows) {
            // Every table is compiled case-insensitively, so the casing of the made-up lines does
            // not decide a match.
            const Rx::Pattern pattern(table.compiledAs(row), Rx::CaseInsensitive);
            expectRowFinds("DateClues " + std::string(table.name) + " row " + text(row), pattern, table.lines);
        }
    }
}

TEST(ClueTables, KindCluesEachRowFindsAPageItSpeaksAbout)
{
    // Made-up pages, matched as the kind reader does: on their keyword text.
    const QStringList pages{
        "Served by: Mira  Till No 4\nThank you for shopping at Bramble & Co",
        "Bonus points 120  Points balance 1,240",
        "Your Loyalty card saved you 1.20",
        "Meter reading 04512  Units used 318 kWh",
        "Electricity charges\nSupply address: 12 Orchard Row",
        "Sort code 12-34-56",
        "Direct debits and standing orders",
        "Minimum payment 25.00  APR 22.9%",
        "Our records show your payment has not yet been received.",
        "This amount is now overdue and remains unpaid.",
        "FINAL NOTICE",
        "Friendly reminder from Larkspur Print",
        "Amount owed: 84.00",
        "Thank you for your payment of 42.00",
        "A Master's thesis submitted in partial fulfilment of the degree",
        "Supervisor: Dr. Elin Marsh",
        "Abstract\nThis study measures how invoices are filed.",
        "References\n[1] Pell, A. On ledgers.",
        "Invoice Number: INV-2291\nBill to: Harlow Kites",
        "This is an estimate, not an invoice.",
        "本报价单不作为付款凭证",
        // Heading lines, as the heading clues are matched on them.
        "QUOTATION",
        "Proforma-Rechnung Nr. 17",
        "Credit Note CN-0042",
        "上海明川信息技术有限公司订单确认单",
        "Lieferschein",
        "Remittance Advice",
        "TAX INVOICE",
        // A screen's capture and a page of print.
        "9:41",
        "5G 87%",
        "Back",
        "Bluetooth",
        "[语音] 12\"",
        "https://example.org/news",
        "Page 1 of 2",
        "Tel: 0117 496 0000",
        "Signature: ____",
    };
    // Each page goes through keywordText() first, so rows are tried on the same reduced text the
    // kind reader matches, not on the raw page.
    QStringList keywordPages;
    for (const QString &page : pages)
        keywordPages << ScenarioDetector::keywordText(page);
    // The pattern comes from Rx::rowPattern, built from the whole table and this clue, not from
    // clue.words alone; the words are printed only to name the row.
    for (const KindClues::Clue &clue : KindClues::table()) {
        expectRowFinds("KindClues row \"" + std::string(clue.label) + "\" " + text(clue.words),
                       Rx::rowPattern(KindClues::table(), clue), keywordPages);
    }
}

TEST(ClueTables, NameCluesEachMakerFindsAStemItWrites)
{
    // Made-up stems of names devices and tools give their files.
    const QStringList stems{
        "IMG_20240305_101112",
        "P1010042",
        "20240305_101112",
        "WhatsApp Image 2024-03-05 at 10.11.12",
        "Scan_0003",
        "CamScanner 03-05-2024 10.11",
        "Screenshot 2024-03-05 at 10.11.12",
    };
    // A maker's start is a QRegularExpression compiled by the table itself, so it is used as is
    // and its own errorString() is printed.
    for (const NameClues::Maker &maker : NameClues::makers()) {
        const std::string where = "NameClues makers row \"" + std::string(maker.label) + "\" "
                                  + text(maker.start.pattern());
        EXPECT_TRUE(maker.start.isValid()) << where << " does not compile: " << text(maker.start.errorString());
        // Stops at the first stem the maker's start finds; the stems are shared by every maker.
        const bool found = std::any_of(stems.begin(), stems.end(),
                                       [&](const QString &stem) { return maker.start.match(stem).hasMatch(); });
        EXPECT_TRUE(found) << where << " matches none of its " << stems.size() << " stems";
    }
}

TEST(ClueTables, NameCluesEachPartyRowFindsItsExample)
{
    // As with number labels, each party row is tried only on its own example, with its label
    // grouped and compiled case-insensitively.
    for (const NameClues::PartyClue &clue : NameClues::partyClues()) {
        const QString label = QString::fromUtf16(clue.label);
        const Rx::Pattern pattern(QStringLiteral("(?:") + label + u')', Rx::CaseInsensitive);
        expectRowFinds("NameClues partyClues row " + text(label) + " on \"" + clue.example + "\"", pattern,
                       {QString::fromUtf8(clue.example)});
    }
}

TEST(ClueTables, NameCluesEachPeriodFindsANameItWrites)
{
    // Made-up names with periods; a row with a check finds a period only where it passes.
    const QStringList names{
        "Sales Q3 2023",
        "Results H1-2024",
        "Budget FY2024",
        "Tax return 2023-24",
        "Annual report 2022",
    };
    for (const NameClues::Period &period : NameClues::periods()) {
        const std::string where = "NameClues periods row \"" + std::string(period.label) + "\" "
                                  + text(period.pattern.pattern());
        EXPECT_TRUE(period.pattern.isValid()) << where << " does not compile: "
                                              << text(period.pattern.errorString());
        // found carries across names, so after one accepted match the remaining names are not
        // matched any further.
        bool found = false;
        for (const QString &name : names) {
            // globalMatch visits every match in a name in turn, so a check that rejects the first
            // match, say "2023" in "Tax return 2023-24", can still accept a later one in the same
            // name.
            auto it = period.pattern.globalMatch(name);
            while (it.hasNext() && !found) {
                const QRegularExpressionMatch m = it.next();
                // A row with no check counts its first match; a row with a check counts only a
                // match the check accepts.
                found = !period.check || period.check(m);
            }
        }
        EXPECT_TRUE(found) << where << " matches none of its " << names.size() << " names";
    }
}

} // namespace
