// A page is dated by its own date line (a date's label, a date alone on its line, a
// place-and-date line, a signing block, a letter's foot), never by a date a sentence on it
// mentions; and each kind by the date of its own role (a ticket by the day of travel, a
// hotel's bill by its invoice date, a paper by the date it gives itself). Every case failed
// before, apart from the look-alikes marked.
#include "DetectTestSupport.h"

#include <gtest/gtest.h>

namespace {

using ScenarioDetector::contentDateHit;

struct DatedPage
{
    const char *label;
    const char *name;
    const char *text;
    const char *date; // "" when the page gives no date of its own
};

void expectDates(const QList<DatedPage> &pages)
{
    for (const DatedPage &page : pages) {
        const ScenarioMatch m = detectText(page.name, QString::fromUtf8(page.text), "pdf-text");
        EXPECT_EQ(m.datePrefix, page.date) << page.label << "\n" << ::testing::PrintToString(m);
    }
}

TEST(DateLine, LettersAndNoticesAreDatedByTheirDateLine)
{
    const Pinned pinned("en");
    expectDates({
        {"a lease's place-and-date line, not the start of its term", "mietvertrag.pdf",
         "Mietvertrag über Wohnraum\nzwischen Frau Anna Beispiel (Vermieterin)\nund Herrn Jonas Muster (Mieter)\n"
         "§ 1 Mietsache\nVermietet wird die Wohnung Hauptstraße 5, 44787 Bochum.\n§ 2 Mietzeit\n"
         "Mietbeginn: 01.09.2024\nDas Mietverhältnis läuft auf unbestimmte Zeit.\n§ 3 Miete\n"
         "Die monatliche Miete beträgt 750,00 EUR.\nBochum, den 15.07.2024\nUnterschrift Vermieterin    Unterschrift Mieter",
         "2024-07-15"},
        {"a reminder's letterhead date, not the bill a sentence refers to", "reminder.pdf",
         "Severn Valley Water\nCustomer Services, PO Box 12, Gloucester GL1 2AA\n12 June 2025\n"
         "Account number: 4455 7788\nDear Ms Patel,\nPayment reminder\n"
         "We have not yet received payment of your bill dated 3 June 2025. Please pay the £84.20 you owe "
         "within 14 days.\nYours sincerely\nSevern Valley Water",
         "2025-06-12"},
        {"a Chinese notice's foot, not the dates of its body", "notice.pdf",
         "关于调整物业服务费的通知\n各位业主：\n根据2023年11月15日业主大会的决议，自2024年10月1日起调整物业服务费标准。\n"
         "特此通知。\n北京安居物业管理有限公司\n2024年7月15日",
         "2024-07-15"},
        // Only dates its sentences mention: none, rather than a guess.
        {"a notice that mentions a lease and the day a change takes effect", "notice.pdf",
         "HARBOUR VIEW LETTINGS LIMITED, 4 QUAY STREET, BRISTOL BS1 4DJ\n"
         "We write about your lease dated November 15, 2023, which ends with effect from\n"
         "October 1, 2024\nWe will contact you about a new lease in due course.",
         ""},
        // Look-alikes that keep their date.
        {"look-alike: a labelled letter date beside a bill the body refers to", "reminder.pdf",
         "Severn Valley Water\nDate: 12 June 2025\nDear Ms Patel,\n"
         "We have not yet received payment of your bill dated 3 June 2025.\nYours sincerely",
         "2025-06-12"},
        {"look-alike: a Chinese notice whose only date is its foot", "notice.pdf",
         "关于春节放假安排的通知\n各部门：\n春节期间公司放假七天，请各部门做好安排。\n特此通知。\n北京安居物业管理有限公司\n"
         "2024年2月1日",
         "2024-02-01"},
    });
}

TEST(DateLine, InvoicesTicketsAndPapersAreDatedByTheirOwnRole)
{
    const Pinned pinned("en");
    expectDates({
        {"an e-invoice's labelled date, not the unlabelled one above it", "rechnung.pdf",
         "01.03.2025\nRechnung\nMusterfirma GmbH, Hauptstr. 5, 10115 Berlin\nRechnungsnummer: RE-2025-0042\n"
         "Rechnungsdatum: 15.03.2025\nLeistung: Beratung\nNetto 1.000,00 EUR\nUSt 19% 190,00 EUR\n"
         "Gesamtbetrag: 1.190,00 EUR",
         "2025-03-15"},
        {"a train ticket's day of travel, not its order date", "ticket.pdf",
         "Northline Rail\nE-TICKET\nOrder date: 2 June 2025\nOrder number: NR-88213\n"
         "London Euston to Manchester Piccadilly\nOutward 15 June 2025\nDeparture 08:12   Arrival 10:20\n"
         "Standard Anytime Single   £45.60\nTotal £45.60",
         "2025-06-15"},
        {"a German ticket's day of travel, not its booking day", "ticket.pdf",
         "Online-Ticket\nDeutsche Bahn\nBuchungsdatum: 02.06.2025\nAuftragsnummer: 4711 0815\n"
         "Hinfahrt am 15.06.2025\nBochum Hbf - Berlin Hbf\nAbfahrt 08:12  Ankunft 12:20\nGesamtpreis 59,90 €",
         "2025-06-15"},
        {"a railway e-ticket's departure, not the day it was issued", "火车票.pdf",
         "电子发票（铁路电子客票）\n开票日期：2024年03月01日\n北京南站 G123 上海虹桥站\n2024年03月06日 09:00开 05车12A号\n"
         "票价：¥553.00\n电子客票号：E123456789",
         "2024-03-06"},
        {"a hotel's bill by its bill date, not the guest's departure", "hotel.pdf",
         "Seaview Hotel\nHotel Confirmation and Bill\nConfirmation No: SV-2231\nGuest: M. Okafor\n"
         "Arrival 12 Apr 2024   Departure 14 Apr 2024\nBill date: 15 April 2024\nRoom, 2 nights GBP 180.00",
         "2024-04-15"},
        {"a thesis, never the date of an invoice its abstract describes", "thesis.pdf",
         "Automatic Filing of Scanned Receipts\nMaster's Thesis\nLena Vogt\nAbstract\n"
         "Our running example is an invoice of Acme Ltd dated 12 March 2021 with three items and a total.\n"
         "Keywords: invoices, filing\n1 Introduction\nFiling is slow.",
         ""},
        {"a paper by its received date, not a date its abstract mentions", "paper.pdf",
         "Reading Totals from Till Receipts\nLena Vogt, Marco Ruiz\nDepartment of Computing, University of Leeds\n"
         "Received: 3 March 2023\nAbstract\nWe read the total of a receipt of 25 March 2021 from a small "
         "shop and compare three readers.\nKeywords: receipts, OCR\n1 Introduction\nReceipts fade.",
         "2023-03-03"},
        // Look-alikes that keep their date.
        {"look-alike: an invoice with a due date", "invoice.pdf",
         "Acme Widgets Inc.\nINVOICE\nInvoice Number: 1042\nInvoice Date: 12 March 2024\nDue Date: 11 April 2024\n"
         "Widgets 2 x $50.00\nTotal Due $100.00\nPayment is due by 11 April 2024.",
         "2024-03-12"},
        {"look-alike: a Chinese VAT invoice", "发票.pdf",
         "电子发票（增值税专用发票）\n发票号码：24112000000012345678\n开票日期：2024年03月05日\n"
         "销售方信息 名称：上海丙丁餐饮管理有限公司\n价税合计（大写）壹佰贰拾捌圆整 （小写）¥128.00",
         "2024-03-05"},
        {"look-alike: a till receipt with a date and a time at the top", "receipt.pdf",
         "CORNER STORE\n14/06/2024 14:02\nMILK 1.20\nBREAD 1.10\nSUBTOTAL 2.30\nTOTAL 2.30\nCASH 5.00\n"
         "CHANGE 2.70\nThank you for shopping with us",
         "2024-06-14"},
        {"look-alike: a payslip's pay period", "payslip.pdf",
         "PAYSLIP\nEmployer: Greenfield Logistics Ltd\nPay Period: March 2024\nPay Date: 15 April 2024\n"
         "Your salary for March was paid on 15 April 2024.\nGross pay £3,250.00\nNet pay £2,540.17",
         "2024-03"},
        {"look-alike: a ticket that states only its travel date", "ticket.pdf",
         "Northline Rail\nE-TICKET\nLondon Euston to Manchester Piccadilly\nDate of travel: 15/06/2025\n"
         "Standard Anytime Single   £45.60",
         "2025-06-15"},
    });
}

// The role of one date on its page, read by contentDateHit(): what a sentence mentions is
// left out; a label, a field, a timestamp, a line of its own keep theirs.
TEST(DateLine, ADateASentenceMentionsIsNotThePagesOwn)
{
    const Pinned pinned("en");
    const std::pair<const char *, const char *> cases[] = {
        {"We have not yet received payment of your bill dated 3 June 2025.", ""},
        {"Betreff: Ihre Rechnung vom 23.06.2025", ""},
        {"The new rent applies with effect from 1 October 2024", ""},
        {"Miete 750,00 EUR\nMietbeginn: 01.09.2024", ""},
        {"Vertrag gültig bis 31.08.2026", ""},
        {"Reference “Invoice 12 March 2021”", ""},
        {"We met on 2024-03-05 to plan the next quarter and set three goals.", ""},
        // A sentence broken right before its date.
        {"Please note that your tenancy will terminate on\n1 October 2024\nYours sincerely", ""},
        {"本公司已于2023年11月15日与业主签订租赁合同，现予公告。", ""},
        // Look-alikes that keep their date.
        {"look-alike\nDate of the meeting: 3 June 2025", "2025-06-03"},
        {"look-alike\nThank you for shopping with us 14/06/2024 14:02", "2024-06-14"},
        {"look-alike\nYour train departs on 15 June 2025 from London Euston and arrives at noon.", "2025-06-15"},
        {"look-alike\nSubject: your new direct debit and the water bill\n12 June 2025", "2025-06-12"},
        {"look-alike\nOrder 1 Nov 2022 shipped", "2022-11-01"},
        // A sentence that states the document's own act dates it.
        {"look-alike\nGoverning Law: England.\nSigned by both parties on 2 May 2023.", "2023-05-02"},
        {"look-alike\nThis Agreement is made by and between Acme Corp and Globex Ltd on 2 May 2023.", "2023-05-02"},
    };
    for (const auto &[text, date] : cases)
        EXPECT_EQ(contentDateHit(QString::fromUtf8(text), {"Date"}).date, date) << text;
}

// Without a kind's labels, a labelled date beats one without a label, and a date on a line
// of its own beats one among other words.
TEST(DateLine, ALabelOrALineOfItsOwnBeatsTheFirstDate)
{
    const Pinned pinned("en");
    const std::pair<const char *, const char *> cases[] = {
        {"01.03.2025\nRechnung\nRechnungsdatum: 15.03.2025", "2025-03-15"},
        {"2025-03-01\nInvoice\nInvoice date: 15 March 2025", "2025-03-15"},
        {"Lieferung 01.06.2024 Kiste 3\nBochum, den 15.07.2024", "2024-07-15"},
        {"Delivery 1 June 2025 box 3\nLondon, 3 June 2025", "2025-06-03"},
        {"Lieferung 2024-06-01 Kiste 3\n北京，2024年7月15日", "2024-07-15"},
        {"Lieferung 2024-06-01 Kiste 3\nWednesday, 5 June 2024", "2024-06-05"},
        // Time labels an event's hour, never the page's date: the foot of a notice wins.
        {"关于组织秋季团建的通知\n出发时间 2024-09-20 08:00\n北京安居物业管理有限公司\n2024年9月1日", "2024-09-01"},
    };
    for (const auto &[text, date] : cases)
        EXPECT_EQ(contentDateHit(QString::fromUtf8(text), {}).date, date) << text;
}

// A line that is a date, or a sentence's date broken onto its own line, names nothing.
TEST(DateLine, ADateLineIsNoTitle)
{
    const Pinned pinned("en");
    const ScenarioMatch m = detectText(
        "notice.pdf",
        "HARBOUR VIEW LETTINGS LIMITED, 4 QUAY STREET, BRISTOL BS1 4DJ\n"
        "We write about your lease dated November 15, 2023, which ends with effect from\n"
        "October 1, 2024\nnotice period\nWe will contact you about a new lease in due course.",
        "pdf-text");
    EXPECT_FALSE(m.base.contains(QStringLiteral("2024"))) << ::testing::PrintToString(m);
    EXPECT_FALSE(m.base.contains(QStringLiteral("October"))) << ::testing::PrintToString(m);
    EXPECT_EQ(m.datePrefix, "");
}

} // namespace
