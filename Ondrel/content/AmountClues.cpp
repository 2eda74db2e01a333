/*
 * Builds one case-insensitive compiled pattern per meaning from the rows of the clue table, and
 * answers whether a text holds a clue of a given meaning. patternOf joins a meaning's rows as
 * alternatives, and rowsOf gathers those rows in table order (for identifier, from NumberLabels
 * instead). The compiled table is built on the first call of pattern or says, and both read that
 * same table afterwards.
 */
#include "AmountClues.h"

#include "NumberLabels.h"
#include "Rx.h"

#include <array>
#include <memory>

namespace AmountClues {

namespace {

struct Clue
{
    Meaning meaning;
    const char16_t *label; // a pattern, matched case-insensitively
};

// One row per clue. Rows of one meaning are tried together, as alternatives.
constexpr Clue clues[] = {
    {Meaning::paid, uR"(\b(?:Rounded\s+Total|Total\s+Rounded|Final\s+Total)\b)"},
    {Meaning::paid, uR"(\bTotal\s+After\s+(?:Round\w*|Adj\w*))"},

    {Meaning::subtotal, uR"(\bSub[- ]?\s?total\b|小计)"},
    {Meaning::subtotal, uR"(\b(?:excl\w*|exclusive|ex\.?\s+(?:gst|vat|tax)|before\s+(?:tax|gst|vat|sst)|w/o\s+(?:gst|vat|tax))\b)"},
    {Meaning::subtotal, uR"(\bNet\s+(?:Amount|Value|Sales)\b|不含税)"},
    {Meaning::subtotal, uR"(\bNetto(?:betrag|summe)?\b|\bZwischensumme\b|\bexkl\w*)"},

    {Meaning::tax, uR"(\b(?:gst|sst|vat|tax|mwst|ust)\b|税额)"},
    {Meaning::tax, uR"(\b(?:Umsatz|Mehrwert)steuer\b)"},

    {Meaning::taxLine, uR"(^\W*(?:[a-z]+[ \t]+)?(?:gst|sst|vat|tax|mwst|ust)\b|^\W*税额)"},

    {Meaning::taxIncluded, uR"(\b(?:incl\w*|inclusive|inc\.|includes|with\s+(?:gst|vat|tax))|价税合计|含税)"},
    {Meaning::taxIncluded, uR"(\binkl\w*|\bbrutto\b)"},

    {Meaning::discount, uR"(\b(?:discount|disc\.?|savings?|saved|voucher|coupon|promo\w*|rebate|markdown)\b)"},
    {Meaning::discount, uR"(折扣|优惠|减免)"},

    {Meaning::owed, uR"(\b(?:outstanding|overdue|unpaid|arrears?|not\s+(?:yet\s+)?(?:been\s+)?paid|still\s+(?:owe[ds]?|due))\b)"},
    {Meaning::owed, uR"(欠款|未付|逾期)"},

    {Meaning::tendered, uR"(\b(?:cash|tender(?:ed)?|paid|payment|received|card|visa|master)\b)"},

    {Meaning::change, uR"(\bchange\b|找零|找赎)"},

    {Meaning::rounding, uR"(\bRound(?:ing|ed)?\b|\bAdj(?:ustment)?\b)"},

    {Meaning::total, uR"(\b(?:Gesamt|Rechnungs|Brutto|End|Zahl)betrag\b)"},
    {Meaning::total, uR"(\b(?:Gesamt|Brutto|End)summe\b|\bSumme\s+brutto\b)"},
    {Meaning::total, uR"(\bzu\s+zahlen(?:der\s+Betrag)?\b)"},

    // The label and the currency's code or sign after it.
    {Meaning::currency, uR"(\b(?:Währung|Currency|Devise)\b[ \t]*[:：]?[ \t]*(?:(?-i:[A-Z]{3})\b|[€$£¥]))"},
    {Meaning::currency, uR"((?:币种|货币)[ \t]*[:：]?[ \t]*(?:(?-i:[A-Z]{3})\b|人民币|[€$£¥￥]))"},
    // Meaning::identifier: the labels of numbers (NumberLabels).
};

// Counts on identifier being the last enumerator: a meaning declared after it would get no
// compiled pattern, and looking it up would index past the table's end.
constexpr int meaningCount = int(Meaning::identifier) + 1;

const Rx::Pattern &compiledOf(Meaning meaning)
{
    // The first lookup of any meaning compiles every meaning at once, identifier included. The
    // table then lives until the program ends, so the references that pattern() hands out stay
    // valid.
    static const auto table = [] {
        std::array<std::unique_ptr<Rx::Pattern>, meaningCount> patterns;
        for (int m = 0; m < meaningCount; ++m)
            patterns[m] = std::make_unique<Rx::Pattern>(patternOf(Meaning(m)), Rx::CaseInsensitive);
        return patterns;
    }();
    return *table[int(meaning)];
}

} // namespace

QString patternOf(Meaning meaning)
{
    // Identifier's pattern comes whole from NumberLabels; the clue table holds no rows for it.
    if (meaning == Meaning::identifier)
        return NumberLabels::labelPattern();
    QStringList rows = rowsOf(meaning);
    // Wrapping each row stops an alternation inside one row from spreading into its neighbours
    // once the rows are joined: rows "a|b" and "c" become "(?:a|b)|(?:c)".
    for (QString &row : rows)
        row = QStringLiteral("(?:") + row + u')';
    return rows.join(u'|');
}

QStringList rowsOf(Meaning meaning)
{
    QStringList rows;
    if (meaning == Meaning::identifier) {
        for (const NumberLabels::Row &row : NumberLabels::rows())
            rows << QString::fromUtf16(row.label);
        return rows;
    }
    for (const Clue &clue : clues) {
        // A meaning's rows may stand anywhere in the table; only their order among themselves is
        // kept.
        if (clue.meaning == meaning)
            rows << QString::fromUtf16(clue.label);
    }
    return rows;
}

const Rx::Pattern &pattern(Meaning meaning)
{
    return compiledOf(meaning);
}

bool says(const QString &text, Meaning meaning)
{
    return Rx::matches(compiledOf(meaning), text);
}

} // namespace AmountClues
