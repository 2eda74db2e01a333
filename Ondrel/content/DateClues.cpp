#include "DateClues.h"

namespace DateClues {

namespace {

// One alternation of pattern fragments, each taking its own boundaries.
QString alternation(const QStringList &fragments)
{
    return QStringLiteral("(?:") + fragments.join(u'|') + u')';
}

} // namespace

const QList<OrderClue> &orderClues()
{
    using enum Order;
    static const QList<OrderClue> table{
        {QStringLiteral(R"([€£₹])"), dayFirst,
         "the euro, the pound and the rupee are currencies of countries that write the day first"},
        {QStringLiteral(R"(\b(?:EUR|GBP|CHF|INR|MYR|SGD|AUD|NZD|HKD|ZAR|IDR|THB)\b)"), dayFirst,
         "the code of a currency of day-first countries"},
        {QStringLiteral(R"((?-i:\bRM(?=[ ]?[0-9]|\)))|\bRinggit\b)"), dayFirst,
         "the ringgit, a day-first country's currency"},
        {QStringLiteral(R"(\bRs\.?(?=[ ]?[0-9]))"), dayFirst, "the rupee, a day-first country's currency"},
        {QStringLiteral(R"((?-i:\b(?:A|S|NZ|HK)\$))"), dayFirst,
         "a dollar of a day-first country (Australia, Singapore, New Zealand, Hong Kong)"},
        {QStringLiteral(R"(\b(?:GST|SST)\b)"), dayFirst,
         "a goods and services tax or a sales and service tax: levied where the day comes first"},
        {QStringLiteral(R"(\b(?:VAT|TVA|IVA|BTW|MVA|MOMS)[ \t]*(?:Reg(?:istration|\.)?[ \t]*)?)"
                        R"((?:No\b|Number|Nr\b|ID\b|#))"),
         dayFirst, "a VAT registration number: value added tax is levied where the day comes first"},
        {QStringLiteral(R"(\b(?:MwSt|USt|Mehrwertsteuer|Umsatzsteuer)\b)"), dayFirst,
         "the German value added tax"},
        {QStringLiteral(R"((?-i:\b[A-Z]{1,2}[0-9][A-Z0-9]?[ ][0-9][A-Z]{2}\b))"), dayFirst,
         "a British postcode (\"SW1A 1AA\")"},
        // Five digits and a town at the end of a line: a postcode before its town, as most
        // of Europe and Malaysia write it ("10115 Berlin", "80350 JOHOR BAHRU"). A street
        // with a five-digit number ("12345 Main Street") is no postcode.
        {QStringLiteral(R"((?:^|(?<=[\n,.]))[ \t]*[0-9]{5}[ \t]+)"
                        R"((?![A-Za-z. ]{0,40}\b(?:St|Street|Ave|Avenue|Blvd|Boulevard|Road|Rd|Drive|Dr|Lane|Ln|)"
                        R"(Way|Suite|Ste|Hwy|Highway|Pkwy|Parkway|Court|Ct|Place|Pl|Units?|PCS|Points?|Miles)\b))"
                        R"([A-Za-z][A-Za-z'.-]{1,30}(?:[ \t]+[A-Za-z][A-Za-z'.-]{0,30}){0,3})"
                        R"((?:,[ \t]*[A-Za-z][A-Za-z ]{0,30})?[ \t.,]*(?:\n|$))"),
         dayFirst, "a postcode before its town, at the end of an address line"},
        {QStringLiteral(R"(\b(?:Sdn\.?[ \t]*Bhd|Bhd|Pty\.?[ \t]+Ltd|Pte\.?[ \t]+Ltd|GmbH|S\.?A\.?R\.?L)\b)"), dayFirst,
         "a company form of a day-first country"},
        {QStringLiteral(R"([\x{4e00}-\x{9fa5}])"), dayFirst,
         "Chinese script: its writers put the year first, and a numeric date that does not "
         "begin with it comes from where the day is written first (Hong Kong, Singapore, Malaysia)"},
        {QStringLiteral(R"(\bUSD\b|\bUS\$)"), monthFirst, "the US dollar"},
        {QStringLiteral(R"(\bLLC\b)"), monthFirst, "a limited liability company, a company form of the United States"},
        // After a town and its comma ("Springfield, IL 62701"): an invoice number "CS 47832"
        // is no address.
        {QStringLiteral(R"((?-i:(?<=[A-Za-z.]),[ \t]*[A-Z]{2}[ \t]+[0-9]{5}(?:-[0-9]{4})?)(?![0-9-]))"
                        R"((?=[ \t]*(?:\n|$|,?[ \t]*USA?\b)))"),
         monthFirst, "a town, a state's code and a ZIP code ending an address line: an address in the United States"},
    };
    return table;
}

const QStringList &dateLabels()
{
    static const QStringList labels{QStringLiteral(R"(\b(?:Date|Dated|Datum|Fecha|Tarikh|Tgl)\b)"),
                                    QStringLiteral("日期|时间|日付")};
    return labels;
}

const Rx::Pattern &dateLabel()
{
    static const Rx::Pattern pattern(alternation(dateLabels()), Rx::CaseInsensitive);
    return pattern;
}

const Rx::Pattern &timeOfDay()
{
    static const Rx::Pattern pattern(QStringLiteral(R"((?<![0-9])[0-2]?[0-9][:：][0-5][0-9](?![0-9]))"),
                                     Rx::NoOptions);
    return pattern;
}

const QStringList &contractMadeLabels()
{
    static const QStringList labels{
        QStringLiteral(R"(\b(?:Date\s+of\s+(?:Signature|Signing|Execution)|Signature\s+Date|Date\s+Signed)\b)"),
        QStringLiteral(R"(\b(?:Signed|Executed)(?:\s+(?:on|at))?\b)"),
        QStringLiteral(R"(\bDated(?:\s+(?:this|as\s+of))?\b)"),
        QStringLiteral(R"(\b(?:(?:is|was)\s+made|entered\s+into)(?:\s+(?:on|as\s+of|this))?\b)"),
        QStringLiteral(R"(\bas\s+of\b)"),
        QStringLiteral("签署日期"), QStringLiteral("签订日期"), QStringLiteral("签约日期"),
        QStringLiteral("签字日期"), QStringLiteral("签署于"), QStringLiteral("签订于"),
        QStringLiteral("落款"),
    };
    return labels;
}

const Rx::Pattern &signatureBlock()
{
    static const Rx::Pattern pattern(
        QStringLiteral(R"(\b(?:IN\s+WITNESS\s+WHEREOF|Signed\s+(?:by|for)|Signatures?)\b|签字|签章|盖章|签名)"),
        Rx::CaseInsensitive);
    return pattern;
}

QString contractTermLabels()
{
    return QStringLiteral(
        R"(\b(?:Term|Commencement\s+Date|Commenc(?:e|es|ing)(?:\s+on)?|Start(?:s|ing)?(?:\s+on)?|)"
        R"(End\s+Date|End(?:s|ing)?(?:\s+on)?|Expir(?:e|es|y|ation)(?:\s+(?:Date|on))?|)"
        R"(Terminat(?:e|es|ion)(?:\s+(?:Date|on))?|Renewal\s+Date|from|until|till|through)\b|)"
        R"(期限|自|至|到期|终止)");
}

const QStringList &payPeriodLabels()
{
    static const QStringList labels{
        QStringLiteral(R"(\bPay\s+Period(?:\s+End(?:ing|s)?)?\b)"),
        QStringLiteral(R"(\bPeriod\s+End(?:ing|s)?\b)"),
        QStringLiteral(R"(\b(?:Payslip|Pay\s+Slip|Salary|Wages?|Pay)\s+for(?:\s+the\s+month\s+of)?\b)"),
        QStringLiteral(R"(\b(?:Salary|Pay)\s+Month\b)"),
        QStringLiteral("工资月份"), QStringLiteral("所属月份"), QStringLiteral("工资期间"),
        QStringLiteral("薪资月份"), QStringLiteral("所属期"),
        QStringLiteral(R"(\bPeriod\b)"), QStringLiteral(R"(\bMonth\b)"), QStringLiteral("月份"),
    };
    return labels;
}

const QStringList &payDateLabels()
{
    static const QStringList labels{QStringLiteral("Pay Date"),  QStringLiteral("Payment Date"),
                                    QStringLiteral("Paid on"),   QStringLiteral("Date Paid"),
                                    QStringLiteral("发放日期"),  QStringLiteral("发薪日"),
                                    QStringLiteral("日期"),      QStringLiteral("Date")};
    return labels;
}

} // namespace DateClues
