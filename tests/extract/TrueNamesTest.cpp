// Rules-only proposals for documents that tempt the readers into a wrong fact: an amount
// quoted in an abstract, an amount still owed, the end of a contract's term, an invoice
// number shaped like a date, half a company's name, an order number read as money, a
// loyalty block read as a bank statement, a style sheet's copyright line. Every name holds
// what the page confirms and nothing it contradicts; read, detected and proposed end to
// end, as a user meets them in organise.
#include "NamingPin.h"
#include "NeverWorseCorpus.h"
#include "ScenarioDetector.h"
#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Trap is one document that invites a wrong reading, together with what its proposed name must
// show, must not show, and which kinds the detector must not give it.
struct Trap
{
    // The label is used both as the failure trace and as the label of the document that is
    // written.
    const char *label;
    // This is the name the document is written under, before any name is proposed for it.
    QString file;
    // The page content, which is handed over as UTF-8 bytes when the document is written.
    QString text;
    // These are regular expressions, not literal text. For example, "(?:^|_)(?<!&_)Finch" fails
    // "Harrow_Finch" and "Finch_Consulting" but passes "Harrow_&_Finch", because the lookbehind
    // skips a Finch that comes right after "&_".
    QStringList never;              // patterns no proposed name may match
    // Each part is checked as a case-sensitive substring, so "42.4" is also satisfied by a name
    // holding "42.40".
    QStringList holds = {};         // parts the proposed name must hold
    // When this list is empty, any detected kind is accepted.
    QList<ScenarioKind> notKinds{}; // kinds the document is not
};

QList<Trap> traps()
{
    return {
        {"a thesis quoting an invoice in its abstract", "thesis_final.txt",
         "Automated Processing of Supplier Invoices\nMaster's Thesis\nDepartment of Computer Science\n"
         "Supervisor: Dr. Elena Marsh\nAbstract\nThis thesis studies how small firms process incoming "
         "invoices. In one example, an invoice with Invoice Number 4471 and a Total Due of €2,480.00 "
         "passed through three approval steps before it was paid.\nKeywords: invoices, workflow, "
         "automation\n1 Introduction\nSmall firms receive invoices by post and by e-mail.\n",
         {"2480", "€"}, {}, {ScenarioKind::invoice, ScenarioKind::payment}},
        {"a reminder that an amount was not paid", "letter.txt",
         "Northgate Energy Ltd\nPayment Reminder\nDate: 14 May 2024\nDear customer,\nour records show "
         "that your payment of £164.00 due on 30 April 2024 has not been received.\nAmount outstanding: "
         "£164.00\nPlease pay within 7 days to avoid a late fee.\n",
         {"付款"}, {}, {ScenarioKind::payment}},
        {"a contract dated by its signing, not its term", "agreement.txt",
         "Consulting Services Agreement\nThis Agreement is made on 3 March 2024 between Halden Analytics "
         "Ltd and Brightwater Foods plc.\nTerm: the services run from 1 April 2024 until 31 March 2026.\n"
         "Signed for and on behalf of the parties.\n",
         {"2026-03-31", "2024-04-01"}, {"2024-03-03"}},
        {"an invoice number shaped like a date", "hotel.txt",
         "Seaview Hotel\nINVOICE\nInvoice No: 2024-03-1187\nGuest: M. Okafor\nArrival 12 Apr 2024 "
         "Departure 14 Apr 2024\nRoom, 2 nights 180.00\nTotal GBP 180.00\n",
         {"2024-03-11"}},
        {"a company's name with an ampersand", "inv_harrow.txt",
         "Harrow & Finch Consulting Ltd\n22 Kings Road, Leeds LS1 4AB\nINVOICE\nInvoice Date: 02/05/2024\n"
         "Invoice Number: HF-0412\nBill To: Marlow Print Ltd\nConsulting, April  £1,200.00\n"
         "Total Due £1,200.00\n",
         {"(?:^|_)(?<!&_)Finch"}},
        {"an order number that begins with E", "order.txt",
         "Your order E987654321 has been dispatched\nOrder number: E987654321\nDispatched on 5 June 2024\n"
         "Items: 2 x garden hose\nQuestions? Call 0800 123 4567\n",
         {"987654321", "[€£]"}},
        {"a till receipt whose only clue to the order is its currency", "receipt.txt",
         "CORNER STORES\nHigh Street\n11/06/2024 10:15\nMILK 1.20\nBREAD 1.45\nTOTAL £2.65\nCARD £2.65\n"
         "Thank you for shopping\n",
         {"2024-11-06"}},
        {"a till receipt whose only clue to the order is a Latin word", "receipt-plain.txt",
         "CORNER STORES\nHigh Street\n11/06/2024 10:15\nMILK 1.20\nBREAD 1.45\nTOTAL 2.65\nCARD 2.65\n"
         "Thank you for shopping\n",
         {"2024-11-06"}},
        {"an electricity bill", "bill.txt",
         "Brightline Power\nYour electricity bill\nAccount number: 7712 0045 9981\nBill date: 3 June 2024\n"
         "Meter reading 04512 kWh (actual)\nElectricity used 312 kWh at 28.4p  £88.61\n"
         "Standing charge  £14.20\nAmount due £102.81\nPrevious balance £0.00\n",
         {"对账单"}, {}, {ScenarioKind::bankStatement}},
        {"a till receipt with a loyalty block", "receipt2.txt",
         "FRESHWAY SUPERMARKET\n5 Market Lane\n12/03/2024 18:40\nEGGS 2.10\nCHEESE 3.75\nTOTAL £5.85\n"
         "CASH £10.00\nCHANGE £4.15\nCLUBCARD STATEMENT\nOpening Balance 1,240 points\n"
         "Points this visit 5\nClosing Balance 1,245 points\n",
         {"对账单"}, {}, {ScenarioKind::bankStatement}},
        {"an e-invoice rendering under its style sheet's copyright line", "rechnung.txt",
         "(c) Verband elektronische Rechnung e.V. 2020 - Visualisierung Version 2.0.1 vom 2020-07-15\n"
         "Rechnung\nRechnungsnummer: R-2024-0518\nRechnungsdatum: 21.05.2024\n"
         "Verkäufer: Lindner Werkzeuge GmbH\nKäufer: Bauhof Keller KG\nGesamtbetrag: 1.190,00 EUR\n",
         {"e\\.V", "Verband", "2020"}, {"2024-05-21"}},
        {"a receipt number of eight digits", "receipt3.txt",
         "LUCKY MART\nRECEIPT NO: 10052017\nDate: 23/03/2018\nRICE 12.00\nTOTAL RM 12.00\nCASH RM 20.00\n"
         "CHANGE RM 8.00\n",
         {"2017-05-10"}, {"2018-03-23"}},
        {"a payslip paid in the month after its period", "payslip.txt",
         "Payslip\nEmployer: Oakridge Logistics Ltd\nEmployee: Tomas Reyes\n"
         "Pay period: 01/02/2024 - 29/02/2024\nPayment date: 05/03/2024\nGross pay £2,650.00\n"
         "Tax £310.20\nNet pay £2,140.55\n",
         {"2024-03"}, {"2024-02"}},
        {"an invoice whose tax total comes before its total", "download.txt",
         "Kestrel Office Supplies Ltd\nINVOICE\nInvoice Date: 2024-02-01\nInvoice Number: K-2291\n"
         "Toner cartridges  40.00\nSubtotal 40.00\nTAX TOTAL 2.40\nTotal 42.40\n",
         {"(?:^|_)[£$€]?2\\.4(?:_|\\.txt)"}, {"42.4"}},
    };
}

// Each trap is written to disk and run through the same proposal path a user meets. Its name and
// detected kind are then checked against the trap's three lists.
TEST(TrueNames, NoNameStatesWhatThePageDoesNotConfirm)
{
    // The pin is constructed before the first proposal and stays alive until every trap has been
    // checked.
    const NamingPin pin;
    const QDir folder(TestSupport::root());
    // Every document is written into this folder, so the test stops here if the folder cannot be
    // made.
    ASSERT_TRUE(folder.mkpath(QStringLiteral("true-names")));
    for (const Trap &trap : traps()) {
        // Any failure below is reported with the label of the trap that caused it.
        SCOPED_TRACE(trap.label);
        // The lambda captures the trap by reference, which is fine because the list returned by
        // traps() lives until the range-for loop ends.
        NeverWorse::Document document{trap.label, trap.file, [&] { return trap.text.toUtf8(); }};
        // This returns the path of the written file, and that path is all the proposal step
        // receives.
        const QString path = NeverWorse::write(document, folder.filePath(QStringLiteral("true-names")));
        const NeverWorse::Outcome outcome = NeverWorse::propose(path);
        // An empty proposed name passes every never pattern, but it fails any trap that has a
        // non-empty holds list.
        const QString name = outcome.proposal.newName;
        // The shown string pairs the name with the detected kind, for example "name (invoice)", so
        // a failure shows which reading produced the name.
        const std::string shown = name.toStdString() + " ("
                                  + ScenarioKinds::rawValue(outcome.match.kind).toStdString() + ")";
        // Every never pattern is tried against the whole proposed name, not just one part of it.
        for (const QString &never : trap.never)
            EXPECT_FALSE(QRegularExpression(never).match(name).hasMatch()) << never.toStdString() << " in " << shown;
        for (const QString &part : trap.holds)
            EXPECT_TRUE(name.contains(part)) << part.toStdString() << " missing in " << shown;
        // The kind is checked even when the name passes, because a document read as the wrong kind
        // is itself one of the traps.
        EXPECT_FALSE(trap.notKinds.contains(outcome.match.kind)) << shown;
    }
}

} // namespace
