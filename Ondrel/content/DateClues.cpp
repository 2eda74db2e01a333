/*
 * Builds the tables of pattern fragments that the date readers in DateRecognition.cpp consume:
 * order clues that pair a pattern with a day-first or month-first reading, and label lists for
 * each kind of date. Each table is a function-local static built on its first call and returned by
 * const reference, so every caller shares one copy. dateLabel() and signatureBlock() compile their
 * lists into one case-insensitive alternation. contractTermLabels() instead returns a new pattern
 * string on each call.
 */
#include "DateClues.h"

namespace DateClues {

namespace {

// One alternation of pattern fragments, each taking its own boundaries.
QString alternation(const QStringList &fragments)
{
    // The non-capturing group lets a fragment appended after it apply to the whole alternation:
    // {"a","b"} gives "(?:a|b)". An empty list gives "(?:)", which matches the empty string
    // anywhere.
    return QStringLiteral("(?:") + fragments.join(u'|') + u')';
}

} // namespace

const QList<OrderClue> &orderClues()
{
    using enum Order;
    // clueOrder() compiles each row case-insensitively and counts a row once per page, however
    // often it matches, so row order never matters. The (?-i:…) groups turn case back on, so "RM",
    // "A$" and the postcode match only in capitals. Example: "RM 12.00" and "Sdn Bhd" on one page
    // give two day-first clues and no month-first one, enough for blankRuledOut's threshold of
    // two.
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
    // The Latin row is bounded by \b, while the Han row carries no boundary. Both are joined into
    // dateLabel(), which standsAsDate() uses before a date on its line and on the line above it.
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
    // The lookarounds keep it out of longer digit runs: "123:45" gives no match, while "8:01:33"
    // matches "8:01". Both the ASCII and the full-width colon count.
    static const Rx::Pattern pattern(QStringLiteral(R"((?<![0-9])[0-2]?[0-9][:：][0-5][0-9](?![0-9]))"),
                                     Rx::NoOptions);
    return pattern;
}

const QStringList &issueDateLabels()
{
    // Unlike the other entries in this file, this list sits at the head of pageDateLabels(), whose
    // anchors are tried in order.
    static const QStringList labels{
        QStringLiteral("开票日期"),
        QStringLiteral(R"(\bInvoice\s+Date\b)"),
        QStringLiteral(R"(\bRechnungsdatum\b)"),
        QStringLiteral(R"(\bDate\s+of\s+Issue\b)"),
        QStringLiteral(R"(\bIssue\s+Date\b)"),
        QStringLiteral(R"(\bAusstellungsdatum\b)"),
        QStringLiteral(R"(\bBill\s+Date\b)"),
    };
    return labels;
}

const QStringList &pageDateLabels()
{
    // issueDateLabels() comes first so its labels are tried before the bare "Date". ownDate()
    // anchors these in order and keeps the first label that has a date after it, so on a page with
    // "Date: 1 May 2024" and "Invoice Date: 2 May 2024" the second is returned.
    static const QStringList labels = issueDateLabels()
                                      + QStringList{QStringLiteral(R"(\b(?:Date|Dated|Datum|Fecha|Tarikh|Tgl)\b)"),
                                                    QStringLiteral("日期"), QStringLiteral("日付")};
    return labels;
}

const QStringList &bookingDateLabels()
{
    // documentDateText() blanks each match and the date at the start of its value cell. A booking
    // date is therefore never a candidate for any kind of page date.
    static const QStringList labels{
        QStringLiteral(R"(\bBook(?:ed(?:\s+on)?|ing\s+Date)\b)"),
        QStringLiteral(R"(\bDate\s+of\s+Booking\b)"),
        QStringLiteral(R"(\bBuchungsdatum\b)"),
        QStringLiteral(R"(\bGebucht\s+am\b)"),
        QStringLiteral("预订日期"),
        QStringLiteral("订票日期"),
    };
    return labels;
}

const QStringList &travelDateLabels()
{
    // travelDateHit() anchors these in order, then the stay labels. The longer forms come before
    // their prefixes (出发日期 before 出发), so the most specific label that has a date wins.
    static const QStringList labels{
        QStringLiteral(R"(\bDeparture\s+Date\b)"),
        QStringLiteral(R"(\bDate\s+of\s+(?:Travel|Journey|Departure)\b)"),
        QStringLiteral(R"(\b(?:Travel|Journey)\s+Date\b)"),
        QStringLiteral(R"(\bOutward(?:\s+Journey)?\b)"),
        QStringLiteral(R"(\bDepart(?:ure|s)\b)"),
        QStringLiteral(R"(\bReisedatum\b)"),
        QStringLiteral(R"(\bHinfahrt\b)"),
        QStringLiteral(R"(\bAbfahrt\b)"),
        QStringLiteral("乘车日期"),
        QStringLiteral("出发日期"),
        QStringLiteral("出发"),
        QStringLiteral("起飞"),
        QStringLiteral("乘机"),
    };
    return labels;
}

// departureDate() requires this mark right after a date, optionally after 日 or 号. The lookahead
// keeps 开票 out, since 开票日期 is an issue-date label.
const QStringList &departureMarks()
{
    // A Chinese railway ticket prints its train's time and 开 ("departs") after the day.
    static const QStringList marks{QStringLiteral(R"([0-2]?[0-9][:：][0-5][0-9][ \t]*开(?!票))")};
    return marks;
}

const QStringList &ticketIssueLabels()
{
    // travelDateHit() passes these as extra labels to documentDateText(), so their dates are
    // blanked before any travel anchor is tried.
    static const QStringList labels{
        QStringLiteral(R"(\bOrder\s+Date\b)"),
        QStringLiteral(R"(\bDate\s+of\s+(?:Issue|Purchase)\b)"),
        QStringLiteral(R"(\bIssue\s+Date\b)"),
        QStringLiteral(R"(\b(?:Issued|Purchased)(?:\s+on)?\b)"),
        QStringLiteral(R"(\bBestelldatum\b)"),
        QStringLiteral(R"(\bKaufdatum\b)"),
        QStringLiteral(R"(\bAusgestellt\s+am\b)"),
        QStringLiteral("购票日期"),
        QStringLiteral("出票日期"),
        QStringLiteral("开票日期"),
    };
    return labels;
}

const QStringList &stayDateLabels()
{
    static const QStringList labels{QStringLiteral("入住"), QStringLiteral(R"(\bCheck-in\b)"),
                                    QStringLiteral(R"(\bAnreise\b)")};
    return labels;
}

const QStringList &paperPublishedLabels()
{
    // "Published online" precedes "Published" because anchors are tried in order. "Submitted" is
    // here, not among the history labels.
    static const QStringList labels{
        QStringLiteral(R"(\bPublished\s+online\b)"), QStringLiteral(R"(\bPublished\b)"),
        QStringLiteral(R"(\bAvailable\s+online\b)"), QStringLiteral(R"(\bPublication\s+date\b)"),
        QStringLiteral(R"(\bDate\s+of\s+publication\b)"), QStringLiteral(R"(\bSubmitted\b)"),
        QStringLiteral("网络出版"), QStringLiteral("出版日期"), QStringLiteral("发表"),
    };
    return labels;
}

const QStringList &paperAcceptedLabels()
{
    // paperDateHit() first blanks these and the history labels together with their dates. Only
    // when no published or front-matter date remains does it anchor them again, accepted labels
    // before history ones.
    static const QStringList labels{QStringLiteral(R"(\bAccepted\b)"), QStringLiteral("录用日期"),
                                    QStringLiteral("接受日期")};
    return labels;
}

const QStringList &paperHistoryLabels()
{
    static const QStringList labels{QStringLiteral(R"(\bRevised\b)"), QStringLiteral(R"(\bReceived\b)"),
                                    QStringLiteral("修回日期"), QStringLiteral("收稿日期")};
    return labels;
}

const QStringList &ownActPhrases()
{
    // Between the verb and "on", "this" or "as of", up to 60 characters may stand (30 in German),
    // as long as they hold no digit or sentence sign. blankMentioned() appends \s*$, so the phrase
    // must end right before the date. In "signed by both parties on 3 March 2024" the gap " by
    // both parties " fits, and the date is kept.
    static const QStringList phrases{
        QStringLiteral(R"(\b(?:signed|executed|entered\s+into)\b[^.;:\n0-9]{0,60}\b(?:on|this|as\s+of))"),
        QStringLiteral(R"(\b(?:agreement|contract|lease|deed)\s+is\s+made\b[^.;:\n0-9]{0,60}\b(?:on|this|as\s+of))"),
        QStringLiteral(R"(\b(?:unterzeichnet|unterschrieben|geschlossen)\b[^.;:\n0-9]{0,30}\bam)"),
        QStringLiteral("(?:签署|签订|签字)于"),
    };
    return phrases;
}

const QStringList &mentionMarks()
{
    // blankMentioned() appends [^0-9\n]{0,12}$, so at most twelve non-digit characters may
    // separate the mark from the date: "due by: 5 May" is still a mention.
    static const QStringList marks{
        // A document the sentence refers to by its date: "your bill dated", "the lease dated",
        // "our letter of", "Ihre Rechnung vom".
        QStringLiteral(R"(\b(?:an?|the|that|your|our|their|his|her|my)\s+(?:[\p{L}-]+\s+){0,3}dated)"),
        QStringLiteral(R"(\b(?:your|our|their)\s+(?:[\p{L}-]+\s+)?(?:letter|bill|invoice|order|e-?mail|message|)"
                       R"(statement|reminder|notice|request|enquiry|inquiry|application|contract|lease|agreement)s?\s+)"
                       R"((?:of|from|on))"),
        QStringLiteral(R"(\b(?:Ihr(?:e[mnrs]?)?|unser(?:e[mnrs]?)?)\s+(?:\p{L}+\s+){1,2}vom)"),
        QStringLiteral(R"(\bSchreiben\s+vom)"),
        // The start or end of a term.
        QStringLiteral(R"(\bwith\s+effect\s+(?:from|on))"),
        QStringLiteral(R"(\bmit\s+Wirkung\s+(?:zum|vom|ab))"),
        QStringLiteral(R"(\b(?:beginning|starting|commencing)(?:\s+(?:on|from))?)"),
        QStringLiteral(R"(\b(?:ends?|ending|expires?|expiring|terminates?)\s+on)"),
        QStringLiteral(R"(\b(?:runs?|lasts?|continues?)\s+until)"),
        QStringLiteral(R"(\bvalid\s+(?:until|till|through|to|from))"),
        QStringLiteral(R"(\b(?:Miet|Vertrags|Pacht)(?:beginn|ende))"),
        QStringLiteral(R"(\b(?:beginnt|endet|läuft)\s+(?:am|bis))"),
        QStringLiteral(R"(\bgültig\s+(?:bis|ab))"),
        // A deadline.
        QStringLiteral(R"(\b(?:due|payable)\s+(?:by|on|before))"),
        QStringLiteral(R"(\bfällig\s+(?:am|bis))"),
    };
    return marks;
}

const QStringList &exampleMarks()
{
    // blankQuoted() tests the up to 40 characters before a date on its own line. A mark found
    // there blanks the date.
    static const QStringList marks{
        QStringLiteral(R"(\be\.\s?g\.)"),
        QStringLiteral(R"(\bi\.\s?e\.)"),
        QStringLiteral(R"(\bfor\s+(?:example|instance)\b)"),
        QStringLiteral(R"(\bexamples?\s*[:：])"),
        QStringLiteral(R"(\bsuch\s+as\b)"),
        QStringLiteral(R"(\blike\s+this\b)"),
        QStringLiteral(R"(\bformat(?:ted)?\s+(?:as|like)\b)"),
        QStringLiteral(R"(\bz\.\s?B\.)"),
        QStringLiteral(R"(\b(?:zum\s+Beispiel|beispielsweise)\b)"),
        QStringLiteral("例如"), QStringLiteral("比如"), QStringLiteral("示例"), QStringLiteral("举例"),
        QStringLiteral("格式为"), QStringLiteral("格式如"),
    };
    return marks;
}

const QStringList &runOnWords()
{
    // runsOn() appends [ \t]*$, so a word counts only when it ends the line above the date. The
    // leading \b keeps "upon" from counting as "on".
    static const QStringList words{
        QStringLiteral(R"(\b(?:on|from|of|dated|until|till|since|by|before|after|to|and|between))"),
        QStringLiteral(R"(\b(?:am|vom|zum|bis|ab|seit))"),
        QStringLiteral("[于自至从到]"),
    };
    return words;
}

const QStringList &placeNames()
{
    // These rows sit inside standsAlone()'s lead pattern, which is compiled with case on. \p{Lu}
    // therefore demands a capital, and only the listed small words may be lower case.
    static const QStringList places{
        // A town of one to four words, capitalised but for the small words inside a name
        // ("Frankfurt am Main", "Newcastle upon Tyne").
        QStringLiteral(R"(\p{Lu}[\p{L}'.-]+(?:[ \t]+(?:\p{Lu}[\p{L}'.-]+|am|an|der|upon|on|sur|de|del|la)){0,3})"),
        // A Chinese place, or the organisation signing a letter's foot.
        QStringLiteral(R"([\x{4e00}-\x{9fa5}]{2,24})"),
    };
    return places;
}

const QStringList &wordsBeforeTheDay()
{
    // Optional: standsAlone() accepts one of these only after the place's comma and before at
    // least one space or tab.
    static const QStringList words{QStringLiteral("den"), QStringLiteral("am"), QStringLiteral("le"),
                                   QStringLiteral("el"), QStringLiteral("il")};
    return words;
}

const QStringList &contractMadeLabels()
{
    // contractDateHit() anchors these first, in order, on text whose term dates are already
    // blanked. The loose "as of" is tried last.
    static const QStringList labels{
        QStringLiteral(R"(\b(?:Date\s+of\s+(?:Signature|Signing|Execution)|Signature\s+Date|Date\s+Signed)\b)"),
        QStringLiteral(R"(\bDatum\s+der\s+(?:Unterzeichnung|Unterschrift)\b)"),
        QStringLiteral(R"(\b(?:Signed|Executed)(?:\s+(?:on|at))?\b)"),
        QStringLiteral(R"(\b(?:unterzeichnet|unterschrieben)(?:\s+am)?\b)"),
        QStringLiteral(R"(\b(?:Ort\s*(?:,|und)\s*Datum|Place\s+and\s+Date)\b)"),
        QStringLiteral(R"(\bDated(?:\s+(?:this|as\s+of))?\b)"),
        QStringLiteral(R"(\b(?:(?:is|was)\s+made|entered\s+into)(?:\s+(?:on|as\s+of|this))?\b)"),
        QStringLiteral(R"(\bas\s+of\b)"),
        QStringLiteral("签署日期"), QStringLiteral("签订日期"), QStringLiteral("签约日期"),
        QStringLiteral("签字日期"), QStringLiteral("签署于"), QStringLiteral("签订于"),
        QStringLiteral("落款"),
    };
    return labels;
}

const QStringList &signatureMarks()
{
    // signatureBlockDate() keeps the end of the last match and reads the first date within the
    // next 400 characters. Case-insensitively, "Signatures?" also matches inside "Signature Date".
    static const QStringList marks{
        QStringLiteral(R"(\bIN\s+WITNESS\s+WHEREOF\b)"), QStringLiteral(R"(\bSigned\s+(?:by|for)\b)"),
        QStringLiteral(R"(\bSignatures?\b)"), QStringLiteral(R"(\bUnterschrift(?:en)?\b)"),
        QStringLiteral("签字"), QStringLiteral("签章"), QStringLiteral("盖章"), QStringLiteral("签名"),
    };
    return marks;
}

const Rx::Pattern &signatureBlock()
{
    static const Rx::Pattern pattern(alternation(signatureMarks()), Rx::CaseInsensitive);
    return pattern;
}

QString contractTermLabels()
{
    // This is one pattern rather than a list because blankLabelled() takes a single pattern. The
    // Latin alternation is wrapped in \b…\b, while the Han alternatives after the outer | have no
    // boundary. Because bare "from", "until" and "through" are included, the date after any of
    // them on a contract is treated as a term date.
    return QStringLiteral(
        R"(\b(?:Term|Commencement\s+Date|Commenc(?:e|es|ing)(?:\s+on)?|Start(?:s|ing)?(?:\s+on)?|)"
        R"(End\s+Date|End(?:s|ing)?(?:\s+on)?|Expir(?:e|es|y|ation)(?:\s+(?:Date|on))?|)"
        R"(Terminat(?:e|es|ion)(?:\s+(?:Date|on))?|Renewal\s+Date|from|until|till|through|)"
        R"((?:Miet|Vertrags)(?:beginn|ende|zeit|laufzeit)|Laufzeit|beginnt(?:\s+am)?|endet(?:\s+am)?)\b|)"
        R"(期限|自|至|到期|终止)");
}

const QStringList &payPeriodLabels()
{
    // payPeriodMonth() tries each anchor in order and returns the first month found. The generic
    // "Period", "Month" and 月份 come last, so specific labels win.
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
    // These rows carry no \b and no pattern signs, so each matches as literal text. They join
    // ownDateLabels(), with "Date" and 日期 last.
    static const QStringList labels{QStringLiteral("Pay Date"),  QStringLiteral("Payment Date"),
                                    QStringLiteral("Paid on"),   QStringLiteral("Date Paid"),
                                    QStringLiteral("发放日期"),  QStringLiteral("发薪日"),
                                    QStringLiteral("日期"),      QStringLiteral("Date")};
    return labels;
}

} // namespace DateClues
