// A kind is taken only when the page's main evidence agrees: a till receipt's loyalty
// block, an electricity bill's account summary, a reminder's "payment" and a thesis's
// quoted invoice print a kind's words without being that kind. And the lines a page prints
// about itself (copyright, imprint, the style sheet that rendered it) give no issuer, no
// title and no date. Each fixture below failed before these rules; the look-alikes keep
// their kind.
#include "DetectTestSupport.h"
#include "ImprintLines.h"
#include "KindClues.h"
#include "Rx.h"

#include <gtest/gtest.h>

namespace {

using Conf = ScenarioMatch::Conf;

// One fixture for expectCases. Rows are written as brace lists, so the defaulted parts and forbid
// let most rows give only label, text, kind and sure.
struct Case
{
    // Passed to SCOPED_TRACE, so a failing expectation names its fixture.
    const char *label;
    QString text;
    ScenarioKind kind;
    // Only false adds checks. A row marked true asserts neither high confidence nor filingReady,
    // so it passes on its kind and parts alone.
    bool sure;                  // a high confidence and a move may be offered
    QStringList parts = {};     // each stands in the base name
    // Each entry is checked as a substring of three fields at once. A word leaking into the base,
    // the recognized sentence or the date prefix fails the row.
    QStringList forbid = {};    // never in the base name, the sentence or the date
};

// Runs every fixture through detectText under the same file name and source. Only the text differs
// between rows, so the kind and name come from the text alone. Every failure prints the whole
// match.
void expectCases(const QList<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // "scan.pdf" and "pdf-text" are fixed here, so no fixture in this file can give its kind
        // or date through a file name.
        const ScenarioMatch m = detectText(QStringLiteral("scan.pdf"), c.text, QStringLiteral("pdf-text"));
        // Kinds are compared through ScenarioKinds::rawValue on both sides, and the full match is
        // printed beside a mismatch.
        EXPECT_EQ(ScenarioKinds::rawValue(m.kind), ScenarioKinds::rawValue(c.kind))
            << ::testing::PrintToString(m);
        // For an unsure row the match may still have the right kind, but it must be neither high
        // confidence nor ready for filing.
        if (!c.sure) {
            EXPECT_NE(m.conf, Conf::high) << ::testing::PrintToString(m);
            EXPECT_FALSE(m.filingReady) << ::testing::PrintToString(m);
        }
        // A plain contains check, so a part such as "164" passes wherever those characters appear
        // in the base, including inside a longer amount.
        for (const QString &part : c.parts)
            EXPECT_TRUE(m.base.contains(part)) << part.toStdString() << " in " << ::testing::PrintToString(m);
        // The three fields are ORed, so the message does not say which field held the forbidden
        // word; the printed match shows it.
        for (const QString &wrong : c.forbid) {
            EXPECT_FALSE(m.base.contains(wrong) || m.recognized.contains(wrong) || m.datePrefix.contains(wrong))
                << wrong.toStdString() << " in " << ::testing::PrintToString(m);
        }
    }
}

// Each text carries another kind's vocabulary: a loyalty "STATEMENT" block, an "Account Summary",
// "paid" and "Invoice Number" inside prose. The expected kind follows the page's main evidence.
// Only the till receipt is sure; the bill, both reminders and the thesis must not be offered a
// move.
TEST(KindEvidence, AKindsWordsDoNotMakeItWhenTheMainEvidenceDisagrees)
{
    // Declared first, so it lives until the test body ends and spans every detection call below.
    const Pinned pinned(QStringLiteral("en"));
    expectCases({
        {"a till receipt with a loyalty block's statement",
         "GREENWAY SUPERSTORE\n12 Market Street, Leeds\nMilk 2L              1.45\n"
         "Bread                 1.10\nBananas               0.89\nSUBTOTAL              3.44\n"
         "TOTAL                 3.44\nCARD                  3.44\nCHANGE DUE            0.00\n"
         "GREENWAY REWARDS STATEMENT\nOpening Balance     1,240 pts\nPoints Earned          34\n"
         "Closing Balance     1,274 pts\nThank you for shopping at Greenway\n11/06/2024 14:32",
         ScenarioKind::invoice, true, {}, {"Statement"}},
        {"an electricity bill with its account summary",
         "Brightwater Energy Ltd\nYour electricity bill\nAccount Number: 8812 3345 01\n"
         "Bill Date: 3 April 2024\nAccount Summary\nPrevious Balance      £120.50\n"
         "Payment Received - Thank You    -£120.50\nCharges this period   £98.20\n"
         "Amount Due            £98.20\nMeter Reading: previous 10234, present 10598\n"
         "Units used 364 kWh at 24.50p per kWh\nStanding charge 30 days at 53.00p\n"
         "We will collect the amount by Direct Debit on 18 April 2024.",
         ScenarioKind::invoice, false, {}, {"Statement"}},
        {"a reminder that the rent was not paid",
         "Northgate Lettings\nRent Reminder\nReference: TEN-4471\n"
         "Our records show that the rent of £164.00 due on 1 March 2024 has not been paid.\n"
         "Amount outstanding: £164.00\n"
         "If you have paid in the last few days, please ignore this reminder.",
         ScenarioKind::document, false, {}, {"164"}},
        {"a reminder of an invoice is an invoice at most, never sure",
         "Harrow & Finch Consulting Ltd\nREMINDER - INVOICE OVERDUE\nInvoice Number: INV-2291\n"
         "Invoice Date: 02/02/2024\nBill To: Kessler Bau GmbH\nAmount Due: £164.00\n"
         "This invoice is now overdue. We have not yet received your payment.",
         ScenarioKind::invoice, false, {"Harrow"}},
        {"a master's thesis that quotes an invoice",
         "Automated Processing of Supplier Invoices in Small Firms\n"
         "Master's Thesis in Business Informatics\nJonas Weber\nSupervisor: Prof. Anna Klein\n"
         "Table of Contents\nChapter 1 Introduction\nChapter 2 A Typical Invoice\n"
         "Invoice Number: 4471\nBill To: Contoso Ltd\nInvoice Date: 02/03/2023\n"
         "Total Due: £2,340.00\nChapter 3 Extraction Rules",
         ScenarioKind::document, false, {}, {"2,340", "2340", "Contoso"}},
    });
}

// The counterparts of the cases above, where the same words are the main evidence. A statement
// period with opening and closing balances, a card statement, an invoice with meter readings and a
// payment with nothing outstanding all keep their kind with high confidence allowed.
TEST(KindEvidence, LookAlikesKeepTheirKind)
{
    const Pinned pinned(QStringLiteral("en"));
    expectCases({
        {"a bank statement with its opening balance and a utility's direct debit",
         "First Meridian Bank\nAccount Statement\nStatement Period: 01/03/2024 - 31/03/2024\n"
         "Sort Code 20-00-00   Account Number 12345678\nOpening Balance   £1,204.10\n"
         "03/03 Direct Debit Brightwater Energy   -£98.20\n"
         "05/03 Card Payment Greenway Superstore   -£3.44\nClosing Balance   £1,102.46",
         ScenarioKind::bankStatement, true},
        {"a card statement with a rewards block",
         "Meridian Card Services\nCard Statement\nStatement Period: March 2024\n"
         "Previous Balance £420.00\nNew Balance £512.30\nMinimum Payment Due £25.00\n"
         "Credit Limit £3,000.00\nRewards: Points Earned 512, Points Balance 12,004",
         ScenarioKind::bankStatement, true},
        {"an energy invoice with its meter readings",
         "Brightwater Energy Ltd\nTax Invoice\nInvoice Number: E-55120\nInvoice Date: 3 April 2024\n"
         "Bill To: Kessler Bau GmbH\nMeter Reading: previous 10234, present 10598\n"
         "Electricity 364 kWh   £89.18\nStanding charge   £15.90\nTotal Due   £105.08",
         ScenarioKind::invoice, true},
        {"a payment received, with nothing outstanding",
         "Northgate Lettings\nPayment Received - Thank You\n"
         "We have received your payment of £164.00 for the March rent.\nReference: TEN-4471\n"
         "Payment Date: 04/03/2024\nOutstanding balance: £0.00",
         ScenarioKind::payment, true, {"164"}},
    });
}

TEST(KindEvidence, ImprintLinesGiveNoIssuerTitleOrDate)
{
    const Pinned pinned(QStringLiteral("en"));
    expectCases({
        {"an e-invoice rendering under its style sheet's copyright and version",
         "(c) Forum Elektronische Rechnung e.V. 2020\nVisualisierung Version 1.2.0 vom 2020-07-31\n"
         "Lindner Haustechnik GmbH\nService Report\nBoiler serviced, flue gas measured.\n",
         ScenarioKind::document, false, {"Service_Report"}, {"2020", "Forum", "Rechnung"}},
        {"a copyright line above an invoice names no seller",
         "© 2021 Invoicely Templates Ltd\nINVOICE\nInvoice Number: 3310\nInvoice Date: 5 March 2024\n"
         "Bill To: Kessler Bau GmbH\nDesign work   £400.00\nTotal Due   £400.00",
         ScenarioKind::invoice, true, {}, {"Invoicely"}},
        {"an imprint's dated line dates nothing",
         "Lindner Haustechnik GmbH\nMaintenance Report\nBoiler serviced and flue gas measured; "
         "all values within limits.\nTechnician: P. Brandt\n"
         "Geschäftsführer: Max Lindner | Amtsgericht München HRB 123456 | Stand: 01.07.2020",
         ScenarioKind::document, false, {}, {"2020"}},
    });
}

// The expected part keeps the ampersand and joins every word of the name with underscores. The
// name is not cut at the "&".
TEST(KindEvidence, ACompanysNameIsTakenWhole)
{
    const Pinned pinned(QStringLiteral("en"));
    expectCases({
        {"a name joined by an ampersand",
         "Harrow & Finch Consulting Ltd\n14 Mill Lane, Bristol\nINVOICE\nInvoice Number: 7781\n"
         "Invoice Date: 5 March 2024\nBill To: Kessler Bau GmbH\nAdvisory services   £987.00\n"
         "Total Due   £987.00",
         ScenarioKind::invoice, true, {"Harrow_&_Finch_Consulting_Ltd"}},
    });
}

// Which lines are a page's imprint: the look-alikes (a list's third item, a clause with a
// year, a version line far from any imprint) stay.
TEST(KindEvidence, ImprintLinesTable)
{
    // Each line is paired with whether blanked() must remove it. The false rows start like imprint
    // lines, with "(c)", "Managing Director" or "Version", but are clauses, a signature or a
    // title.
    const std::pair<const char *, bool> lines[] = {
        {"© 2024 Brightwater Energy Ltd", true},
        {"Copyright 2019-2024 Meridian plc", true},
        {"All rights reserved.", true},
        {"(c) Forum Elektronische Rechnung e.V. 2020", true},
        {"(C) 2018 - 2020 Example Software GmbH", true},
        {"Geschäftsführer: Max Lindner", true},
        {"Managing Directors: J. Harrow, M. Finch", true},
        {"Registered office: 1 King Street, London EC2V 8AU", true},
        {"Registered in England and Wales No. 10052017", true},
        {"Amtsgericht München HRB 123456", true},
        {"Rendered with the XRechnung stylesheet", true},
        {"(c) the Tenant shall pay the rent from 2024 onwards", false},
        {"(c) Fees: £2,000 payable by 1 March 2024", false},
        {"Jane Doe, Managing Director, 5 March 2024", false},
        {"Version 3.1, 1 March 2024", false},
        {"Director of Studies", false},
    };
    // Each line is wrapped between two fixed neighbours, so blanking is tested on a middle line
    // and its neighbours show what else changed.
    for (const auto &[line, imprint] : lines) {
        const QString text = QStringLiteral("Top line\n") + QString::fromUtf8(line) + QStringLiteral("\nLast line");
        // The whole wrapped text goes in. Lines are judged in context, as the version-line check
        // below needs.
        const QString blanked = ImprintLines::blanked(text);
        // True exactly when the line vanished. An imprint row must be gone, and a non-imprint row
        // must survive character for character.
        EXPECT_EQ(!blanked.contains(QString::fromUtf8(line)), imprint) << line;
        // The neighbours and their newlines stay, so a blanked line is emptied rather than
        // removed. In the final check the two blanked lines leave "\n\nInvoice", keeping the line
        // count at three.
        EXPECT_TRUE(blanked.startsWith(QStringLiteral("Top line\n")) && blanked.endsWith(QStringLiteral("\nLast line")))
            << line;
    }
    // A version line goes only beside an imprint line.
    EXPECT_EQ(ImprintLines::blanked("(c) Forum e.V. 2020\nVersion 1.2.0 vom 2020-07-31\nInvoice"),
              "\n\nInvoice");
}

// Guards the tables themselves: every row's words must build a valid pattern with the
// case-insensitive flag. Otherwise a broken row would fail silently at detection time.
TEST(KindEvidence, EveryTableRowCompiles)
{
    // The clue's label, not its index, names a failing row.
    for (const KindClues::Clue &clue : KindClues::table())
        EXPECT_TRUE(Rx::Pattern(clue.words, Rx::CaseInsensitive).isValid()) << clue.label;
    for (const ImprintLines::Row &row : ImprintLines::table())
        EXPECT_TRUE(Rx::Pattern(row.words, Rx::CaseInsensitive).isValid()) << row.label;
}

} // namespace
