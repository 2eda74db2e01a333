// The date a name carries, as each kind of document gives it: a contract by the day it was
// made or signed, a payslip by the month it pays for, a photographed till receipt by the
// reading of its date that the photo's capture day allows. Every case failed before, apart
// from the look-alikes marked.
#include "DetectTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct DatedCase
{
    const char *label;
    const char *text;
    const char *date;
};

TEST(DocumentDates, AContractIsDatedByTheDayItWasMadeOrSigned)
{
    const Pinned pinned("en");
    const DatedCase cases[] = {
        {"signed on, after its term",
         "SERVICE AGREEMENT\nThis Agreement is by and between Acme Ltd and Globex Ltd.\n"
         "Term: 1 April 2024 to 31 March 2026.\nGoverning Law: the laws of England.\nSigned on 3 March 2024",
         "2024-03-03"},
        {"the signature block, after the end of its term",
         "CONSULTING AGREEMENT\nThis agreement is by and between Acme Ltd and Globex Ltd.\n"
         "The engagement ends on 31 December 2025.\nIN WITNESS WHEREOF the parties have signed.\n"
         "Jane Doe, Director\n3 March 2024",
         "2024-03-03"},
        {"made this day of",
         "LEASE AGREEMENT\nThe lease runs until 31 March 2026.\n"
         "This Agreement is made this 3rd day of March, 2024 by and between Acme Ltd and Jane Doe.\n"
         "Governing Law: the laws of England.",
         "2024-03-03"},
        {"a Chinese contract's seal block",
         "劳动合同\n合同期限：自2024年4月1日起至2026年3月31日止\n甲方（盖章）：北京甲乙科技有限公司\n"
         "乙方（签字）：张三\n2024年3月3日",
         "2024-03-03"},
        {"look-alike: dated, before its term",
         "SERVICE AGREEMENT\nDated 3 March 2024\nThis Agreement is by and between Acme Ltd and Globex Ltd.\n"
         "Term: 1 April 2024 to 31 March 2026.",
         "2024-03-03"},
        // Its term's dates are none of the day it was made: with no other date, none.
        {"only its term",
         "LEASE AGREEMENT\nThis lease is by and between Acme Ltd and Jane Doe.\n"
         "The lease runs from 1 April 2024 until 31 March 2026.",
         ""},
    };
    for (const DatedCase &c : cases)
        EXPECT_EQ(detectText("agreement.pdf", c.text, "pdf-text").datePrefix, c.date) << c.label;
}

TEST(DocumentDates, APayslipIsDatedByItsPayPeriod)
{
    const Pinned pinned("en");
    const DatedCase cases[] = {
        {"a month, paid the next",
         "PAYSLIP\nEmployer: Greenfield Logistics Ltd\nPay Period: March 2024\nPay Date: 15 April 2024\n"
         "Gross pay £3,250.00\nNet pay £2,540.17",
         "2024-03"},
        {"a period of days",
         "PAYSLIP\nEmployer: Greenfield Logistics Ltd\nPay Period: 01/03/2024 - 31/03/2024\n"
         "Payment Date: 15/04/2024\nGross pay £3,250.00\nNet pay £2,540.17",
         "2024-03"},
        {"the period's last day, issued later",
         "PAYSLIP\nIssued 15 April 2024\nPeriod ending 31 March 2024\nGross pay £3,250.00\nNet pay £2,540.17",
         "2024-03"},
        {"a Chinese title's month", "工资条\n2024年3月工资\n发放日期：2024年4月10日\n基本工资 8000.00\n实发工资 9210.00",
         "2024-03"},
        {"look-alike: only the day it was paid",
         "PAYSLIP\nEmployer: Greenfield Logistics Ltd\nPay date: 28/03/2024\nGross pay £3,250.00\nNet pay £2,540.17",
         "2024-03-28"},
    };
    for (const DatedCase &c : cases)
        EXPECT_EQ(detectText("payslip.pdf", c.text, "pdf-text").datePrefix, c.date) << c.label;
}

// A till receipt without a clue to its order: a photo takes the reading that does not lie
// after the day it was taken; where both could be, or for a file that is no photo, the
// date is left out and the kind's fallback (the name's date, else the file's) stands.
TEST(DocumentDates, ACaptureDayDecidesWhatThePageDoesNot)
{
    const QString till = QStringLiteral("CORNER STORE\n11/06/2024 14:02\nMILK 1.20\nBREAD 1.10\n"
                                        "SUBTOTAL 2.30\nTOTAL 2.30\nCASH 5.00\nCHANGE 2.70\nTHANK YOU");
    for (const char *language : {"en", "zh-Hans"}) {
        SCOPED_TRACE(language);
        const Pinned pinned(language);
        EXPECT_EQ(detectText("IMG_20240612_101500.jpg", till, "image-ocr").datePrefix, "2024-06-11");
        EXPECT_EQ(detectText("IMG_20241215_101500.jpg", till, "image-ocr").datePrefix, "2024-12-15");
        // A file that is no photo: no date (this one has no file time either).
        EXPECT_EQ(detectText("receipt.pdf", till, "pdf-text").datePrefix, "");
    }
}

} // namespace
