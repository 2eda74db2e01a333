#include "NumberLabels.h"

#include <QStringList>

namespace NumberLabels {

namespace {

QString alternation()
{
    return labelPattern();
}

} // namespace

QString labelPattern()
{
    QStringList fragments;
    for (const Row &row : rows())
        fragments << QStringLiteral("(?:") + QString::fromUtf16(row.label) + u')';
    return QStringLiteral("(?:") + fragments.join(u'|') + u')';
}

const QList<Row> &rows()
{
    static const QList<Row> table{
        {uR"(\b(?:No|Nr|Num)\b\.?|\bNumber\b|#|№)", "Receipt No: 10052017"},
        // A machine's, a terminal's, an item's, a batch's number or code.
        {uR"(\b(?:Terminal|Term|Machine|Mach|Item|Batch|Code|POS|TID|MID|Till|Counter|Lane|Station)\b\.?)",
         "TERMINAL 10052017 14:02"},
        {uR"(\bRef(?:erence)?\b\.?)", "Ref 20240315"},
        {uR"(\b(?:Tel(?:ephone)?|Phone|Fax|Mobile|HP|WhatsApp)\b\.?)", "Tel 03-7214 6638"},
        {uR"(\bA/C\b|\bAcc(?:oun)?t\b\.?|\bAccount\b)", "Account 12345678"},
        {uR"(\bID\b)", "GST ID 001726480355"},
        {uR"(\b(?:Reg|Registration)\b\.?)", "VAT Reg 123456789"},
        // A document's kind and a colon: "Invoice: 2024-03-1187".
        {uR"(\b(?:Invoice|Receipt|Order|Bill|Transaction|Voucher|Ticket)\b(?=[ \t]*[:：]))", "Invoice: 2024-03-1187"},
        // What a file's name numbers: "INV-0042", "PO-117", "Case 4471".
        {uR"(\b(?:Inv|PO|Quote|Booking|Policy|Claim|Case)\b\.?)", "PO 4500012345"},
        // German compounds of "Nummer": "Rechnungsnummer", "Kundennummer", "Steuernummer".
        {uR"(\b\p{L}*nummer\b)", "Steuernummer 12/345/67890"},
        {uR"(\bUSt-?Id(?:Nr)?\b\.?)", "USt-IdNr. DE123456789"},
        {uR"(号码|编号|单号|账号|卡号|流水号|电话|手机)", "发票号码：04400123"},
    };
    return table;
}

const Rx::Pattern &label()
{
    static const Rx::Pattern pattern(alternation(), Rx::CaseInsensitive);
    return pattern;
}

const Rx::Pattern &labelledNumber()
{
    // The run after the label holds a digit and no blank; a second sign may follow the
    // label ("No.:", "#:").
    static const Rx::Pattern pattern(alternation()
                                         + QStringLiteral(R"([ \t]*[:：.#]{0,2}[ \t]*)"
                                                          R"(((?=[0-9A-Za-z/._-]*[0-9])[0-9A-Za-z/._-]++))"),
                                     Rx::CaseInsensitive);
    return pattern;
}

bool isLabel(const QString &word)
{
    // As a page writes the label before its number: "INV: 0042".
    static const Rx::Pattern whole(QStringLiteral("^") + alternation() + QStringLiteral("[:：]$"),
                                   Rx::CaseInsensitive);
    return !word.isEmpty() && Rx::matches(whole, word + u':');
}

} // namespace NumberLabels
