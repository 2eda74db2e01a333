#include "KindClues.h"

#include "RowPatterns.h"

namespace KindClues {

namespace {

constexpr auto invoice = ScenarioKind::invoice;
constexpr auto payment = ScenarioKind::payment;
constexpr auto statement = ScenarioKind::bankStatement;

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
        {"a meter and its readings", R"(\b(?:meter(?:\s+(?:reading|number|no|serial))?|kWh|standing\s+charges?|unit\s+rate|units\s+used|MPAN|MPRN|Zählerstand)\b)",
         {statement}, Stance::refutes, 2},
        {"a utility's supply", R"(\b(?:electricity|gas\s+supply|water\s+(?:supply|charges|rates)|energy\s+supplier|supply\s+address|Strom)\b)",
         {statement}, Stance::refutes, 1},

        // What a bank's or a card's statement prints beside its balances.
        {"a bank account's numbers", R"(\b(?:sort\s+code|IBAN|BIC|SWIFT)\b)", {statement}, Stance::confirms, 1},
        {"an account's movements", R"(\b(?:direct\s+debits|standing\s+orders|withdrawals|deposits|transactions)\b)",
         {statement}, Stance::confirms, 1},
        {"a card account's terms", R"(\b(?:overdraft|interest\s+rate|APR|minimum\s+payment|credit\s+limit)\b)",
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
    };
    return rows;
}

Verdict verdict(ScenarioKind kind, const QString &keys)
{
    int confirms = 0;
    int refutes = 0;
    int doubts = 0;
    for (const Clue &clue : table()) {
        if (!clue.kinds.contains(kind) || !Rx::matches(Rx::rowPattern(table(), clue), keys))
            continue;
        switch (clue.stance) {
        case Stance::confirms:
            confirms += clue.weight;
            break;
        case Stance::refutes:
            refutes += clue.weight;
            break;
        case Stance::doubts:
            doubts += clue.weight;
            break;
        }
    }
    if (refutes >= 2 && refutes > confirms)
        return Verdict::refuted;
    if (refutes >= 2 || doubts >= 2)
        return Verdict::doubted;
    return Verdict::agrees;
}

} // namespace KindClues
