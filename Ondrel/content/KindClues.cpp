#include "KindClues.h"

#include "RowPatterns.h"

#include <algorithm>

namespace KindClues {

namespace {

constexpr auto invoice = ScenarioKind::invoice;
constexpr auto payment = ScenarioKind::payment;
constexpr auto statement = ScenarioKind::bankStatement;
constexpr auto screenshot = ScenarioKind::screenshot;

// A Chinese or Japanese heading ends in its kind word ("上海明川有限公司报价单"), with at
// most a number after it.
QString closesHeading(const char *words)
{
    return QStringLiteral("(?:") + QString::fromUtf8(words)
           + QStringLiteral(R"()(?:[ \t]*(?:No\.?|#)?[ \t]*[A-Z0-9][A-Z0-9/-]*)?[ \t]*$)");
}

// A Latin heading starts with its kind word ("Quotation for Website Redesign", "Angebot Nr. 17").
QString opensHeading(const char *words)
{
    return QStringLiteral("^(?:") + QString::fromUtf8(words) + QStringLiteral(R"()\b)");
}

} // namespace

const QList<Clue> &table()
{
    static const QList<Clue> rows{
        // A shop's till and its loyalty block: a receipt, whatever balance it prints.
        {"a till's own lines", R"(\b(?:sub-?total|change\s+due|cashier|served\s+by|till\s+(?:no|number)|thank\s+you\s+for\s+shopping)\b)",
         {statement}, Stance::refutes, 1},
        {"a loyalty block's points", R"(\b(?:points?\s+(?:balance|earned|collected|redeemed|this\s+(?:visit|transaction))|bonus\s+points|points\s+total)\b)",
         {statement}, Stance::refutes, 1},
        {"a loyalty scheme", R"(\b(?:loyalty|clubcard|nectar|member\s*card|reward\s+card)\b)",
         {statement}, Stance::refutes, 1},

        // A utility's bill: a meter and what it measured, the supply billed.
        {"a meter and its readings", R"(\b(?:meter(?:\s+(?:reading|number|no|serial|point|id)|\s*[:#])|kWh|standing\s+charges?|unit\s+rate|units\s+used|(?-i:MPAN|MPRN)|Zählerstand)\b)",
         {statement}, Stance::refutes, 2},
        {"a utility's supply", R"(\b(?:electricity|gas\s+supply|water\s+(?:supply|charges|rates)|energy\s+supplier|supply\s+address|Strom)\b)",
         {statement}, Stance::refutes, 1},

        // What a bank's or a card's statement prints beside its balances.
        // Codes are written in capitals: "swift" and "Bic" in prose are none.
        {"a bank account's numbers", R"(\b(?:sort\s+code|(?-i:IBAN|BIC|SWIFT))\b)", {statement}, Stance::confirms, 1},
        {"an account's movements", R"(\b(?:direct\s+debits|standing\s+orders|withdrawals|deposits|transactions)\b)",
         {statement}, Stance::confirms, 1},
        // "APR" beside its rate ("Purchase APR 19.9%", "22.9% APR"), never the month "Apr".
        {"a card account's terms", R"(\b(?:overdraft|interest\s+rate|minimum\s+payment|credit\s+limit)\b|[0-9]%[ \t]*(?-i:APR)\b|\b(?:(?-i:APR)|annual\s+percentage\s+rate)[ \t]*(?:\([a-z ]{1,12}\)[ \t]*)?[:=]?[ \t]*[0-9]{1,2}(?:\.[0-9]{1,2})?[ \t]*%)",
         {statement}, Stance::confirms, 1},

        // A reminder of an amount not paid: no payment, and an invoice only in doubt.
        {"a payment not received", R"(\b(?:not\s+(?:yet\s+)?(?:been\s+)?received|(?:have|has)\s+not\s+(?:yet\s+)?(?:been\s+)?(?:received|paid)|not\s+(?:yet\s+)?been\s+paid)\b)",
         {payment}, Stance::refutes, 2},
        {"an amount overdue", R"(\b(?:overdue|past\s+due|still\s+(?:owed|owing|outstanding|due|open)|remains?\s+(?:unpaid|outstanding|open)|in\s+arrears)\b)",
         {payment}, Stance::refutes, 2},
        {"a reminder's title", R"(\b(?:payment\s+reminder|reminder\s+notice|final\s+(?:notice|demand)|Zahlungserinnerung|Mahnung)\b)",
         {payment}, Stance::refutes, 2},
        {"a reminder", R"(\breminder\b)", {payment}, Stance::refutes, 1},
        {"an amount outstanding", R"(\b(?:outstanding|unpaid|amount\s+owed)\b)", {payment}, Stance::refutes, 1},
        {"an invoice reminded of as overdue", R"(\b(?:overdue|past\s+due|still\s+(?:owed|owing|outstanding|due)|Mahnung)\b)",
         {invoice}, Stance::doubts, 1},
        {"an invoice reminded of", R"(\b(?:reminder|Zahlungserinnerung)\b)", {invoice}, Stance::doubts, 1},
        {"an invoice not paid", R"(\b(?:not\s+(?:yet\s+)?(?:been\s+)?received|(?:have|has)\s+not\s+(?:yet\s+)?(?:been\s+)?(?:received|paid))\b)",
         {invoice}, Stance::doubts, 2},
        {"a payment confirmed", R"((?<!no\s)(?<!not\s)\b(?:payment\s+(?:received|successful|complete)|thank\s+you\s+for\s+your\s+payment|(?:we\s+have|we've)\s+received\s+your\s+payment|paid\s+in\s+full)\b)",
         {payment}, Stance::confirms, 2},

        // A thesis or a paper quotes invoices, payments and statements as its examples.
        {"a thesis", R"(\b(?:(?:master|bachelor|doctoral|PhD)'?s?\s+thesis|dissertation|Masterarbeit|Bachelorarbeit)\b|学位论文|毕业论文)",
         {invoice, payment, statement}, Stance::refutes, 2},
        {"a thesis' front matter", R"(\b(?:submitted\s+in\s+partial\s+fulfil+ment|supervisor|supervised\s+by|Betreuer(?:in)?)\b|指导教师|导师)",
         {invoice, payment, statement}, Stance::refutes, 1},
        {"a paper's abstract", R"((?m)^[ \t]*(?:abstract\b|摘[ \t]*要))", {invoice, payment, statement}, Stance::refutes, 1},
        {"a paper's apparatus", R"((?m)^[ \t]*(?:references|bibliography)[ \t]*$|\b(?:literature\s+review|table\s+of\s+contents|chapter\s+[0-9]+)\b|参考文献)",
         {invoice, payment, statement}, Stance::refutes, 1},
        {"an invoice's own fields", R"(\b(?:invoice\s+(?:no|number|date)|bill\s+to|VAT\s+(?:no|number|reg)|payment\s+terms|due\s+date)\b)",
         {invoice}, Stance::confirms, 1},

        // What a page says it is not.
        {"a page that says it is no invoice", R"(\bnot\s+an\s+invoice\b|\bdoes\s+not\s+constitute\s+an?\s+invoice\b|\bkeine?\s+Rechnung\b|不是发票|并非发票)",
         {invoice}, Stance::refutes, 2},
        {"a page that says it is no payment voucher", R"(不作为(?:付款|收款|结算)凭证|不作为付款依据)",
         {invoice, payment}, Stance::refutes, 2},

        // What the page's own heading says it is. A quote, an estimate, a pro-forma, a credit
        // note, an order, a delivery note or a remittance advice prints an invoice's fields
        // and totals, and a payment's words, without being either. (A red-letter 红字发票
        // is an invoice.)
        {"a quote's or an estimate's heading",
         opensHeading(R"(quot(?:e|ation)|(?:cost\s+)?estimate|Angebot|Kostenvoranschlag|Kostensch(?:ä|ae)tzung|Offerte)")
             + u'|' + closesHeading("报价[单表]?|估价单|御?[見见]積[書书]"),
         {invoice, payment}, Stance::refutes, 2, Where::heading},
        {"a pro-forma's heading",
         opensHeading(R"(pro[- ]?forma)") + u'|' + closesHeading("形式发票"),
         {invoice, payment}, Stance::refutes, 2, Where::heading},
        {"a credit note's heading",
         opensHeading(R"(credit\s+(?:note|memo)|Gutschrift)") + u'|' + closesHeading("贷项通知单"),
         {invoice, payment}, Stance::refutes, 2, Where::heading},
        {"an order's heading",
         opensHeading(R"(order\s+(?:confirmation|acknowledge?ment)|purchase\s+order|Auftragsbest(?:ä|ae)tigung|Bestellbest(?:ä|ae)tigung)")
             + u'|' + closesHeading("订单确认[单书函]?|采购订单|注文[請请]?[書书]"),
         {invoice, payment}, Stance::refutes, 2, Where::heading},
        {"a delivery note's heading",
         opensHeading(R"(delivery\s+(?:note|docket|slip)|packing\s+(?:slip|list)|Lieferschein)")
             + u'|' + closesHeading("送货单|发货单|出库单|[納纳]品[書书]"),
         {invoice, payment}, Stance::refutes, 2, Where::heading},
        {"a remittance advice's heading",
         opensHeading(R"(remittance\s+advice|payment\s+advice|Zahlungsavis)") + u'|'
             + closesHeading("(?:付款|汇款)通知[书单]?"),
         {invoice, payment}, Stance::refutes, 2, Where::heading},
        // The invoice's own heading: the heading above any reference to a quote.
        {"an invoice's own heading",
         opensHeading(R"((?:(?:tax|VAT|commercial|sales)\s+)?invoice|Rechnung)") + u'|'
             + QStringLiteral("^[^\n]{0,24}(?<!形式)发票|^[^\n]{0,24}請求書"),
         {invoice}, Stance::confirms, 1, Where::heading},

        // A screen's capture: a phone's status bar, an app's buttons, a chat, a browser.
        {"a status bar's clock", R"((?m)^[ \t]*(?:[01]?[0-9]|2[0-3]):[0-5][0-9][ \t]*(?:AM|PM)?[ \t]*$)",
         {screenshot}, Stance::confirms, 1},
        {"a status bar's signal and battery", R"(\b(?:[345]G|LTE|VoLTE)\b[^\n]{0,12}?[0-9]{1,3}[ \t]*%|中国移动|中国联通|中国电信)",
         {screenshot}, Stance::confirms, 1},
        {"an app's button", R"((?m)^[ \t]*(?:返回|发送|取消|完成|搜索|更多|分享|编辑|回复|Back|Cancel|Done|Send|Search|Settings|Share|Edit|Reply|Follow)[ \t]*$)",
         {screenshot}, Stance::confirms, 1},
        {"a device's settings", R"(\b(?:Wi-?Fi|Bluetooth|AirDrop|Airplane\s+Mode|Do\s+Not\s+Disturb|Mobile\s+Data)\b|蓝牙|飞行模式|无线局域网|移动数据)",
         {screenshot}, Stance::confirms, 1},
        {"a chat's marks", R"(\[(?:语音|图片|表情|动画表情|视频|文件|链接|位置|红包|转账|Photo|Voice|Sticker|Image)\]|撤回了一条消息|以下(?:是|为)新消息|对方正在输入|\btyping\s*(?:\.\.\.|…)|\blast\s+seen\b)",
         {screenshot}, Stance::confirms, 2},
        {"a browser's address", R"(https?://|\bwww\.)", {screenshot}, Stance::confirms, 1},

        // A page of print: what paper prints and a screen does not.
        {"a printed page's number", R"(\bpage\s+[0-9]+\s*(?:of|/)\s*[0-9]+\b|\bSeite\s+[0-9]+\s+von\s+[0-9]+\b|第\s*[0-9]+\s*页|共\s*[0-9]+\s*页)",
         {screenshot}, Stance::refutes, 2},
        {"a till's print", R"(\b(?:cashier|thank\s+you\s+for\s+(?:shopping|dining|visiting|your\s+(?:visit|purchase|custom))|please\s+come\s+again)\b|欢迎光临|谢谢惠顾|收银员|收银台|小票|流水号)",
         {screenshot}, Stance::refutes, 2},
        {"a letterhead's contacts", R"(\b(?:tel|fax|phone)\b\.?[ \t]*[:.]?[ \t]*\+?[0-9(]|电话[:：]|传真[:：]|\bP\.?[ \t]?O\.?[ \t]+Box\b)",
         {screenshot}, Stance::refutes, 1},
        {"a signature's line", R"(\bsignature\b|签字|签名[:：]|盖章)", {screenshot}, Stance::refutes, 1},
    };
    return rows;
}

namespace {

bool found(const Clue &clue, const QString &keys, const QString &heading)
{
    const QString &text = clue.where == Where::heading ? heading : keys;
    return !text.isEmpty() && Rx::matches(Rx::rowPattern(table(), clue), text);
}

} // namespace

bool isKindHeading(const QString &line)
{
    return std::any_of(table().begin(), table().end(), [&](const Clue &clue) {
        return clue.where == Where::heading && found(clue, QString(), line);
    });
}

bool headingRefutes(ScenarioKind kind, const QString &heading)
{
    return std::any_of(table().begin(), table().end(), [&](const Clue &clue) {
        return clue.where == Where::heading && clue.stance == Stance::refutes
               && clue.kinds.contains(kind) && found(clue, QString(), heading);
    });
}

Weights weigh(ScenarioKind kind, const QString &keys, const QString &heading)
{
    Weights weights;
    for (const Clue &clue : table()) {
        if (!clue.kinds.contains(kind) || !found(clue, keys, heading))
            continue;
        switch (clue.stance) {
        case Stance::confirms:
            weights.confirms += clue.weight;
            break;
        case Stance::refutes:
            weights.refutes += clue.weight;
            break;
        case Stance::doubts:
            weights.doubts += clue.weight;
            break;
        }
    }
    return weights;
}

Verdict verdict(ScenarioKind kind, const QString &keys, const QString &heading)
{
    const Weights w = weigh(kind, keys, heading);
    if (w.refutes >= 2 && w.refutes > w.confirms)
        return Verdict::refuted;
    if (w.refutes >= 2 || w.doubts >= 2)
        return Verdict::doubted;
    return Verdict::agrees;
}

} // namespace KindClues
