// Every pattern of the content readers compiles, stays fast on long hostile input, and the
// forms rewritten for speed find exactly what their plain forms find.
#include "ContentPatterns.h"
#include "ContentTestSupport.h"
#include "HostileTexts.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

#include <random>

namespace {

using ContentPatterns::Id;

// Each catalogue entry is compiled again from its own source and options, so a broken entry
// reports its name and the engine's error text. Each fixed Id is then also checked through get().
TEST(PatternCatalogue, EveryPatternCompiles)
{
    const auto catalogue = ContentPatterns::catalogue();
    // This needs at least Id::count + 1 entries, so the catalogue holds more than the patterns
    // reachable by Id alone.
    ASSERT_GT(catalogue.size(), static_cast<qsizetype>(Id::count));
    for (const auto &entry : catalogue) {
        Rx::Pattern pattern(entry.source, entry.options);
        EXPECT_TRUE(pattern.isValid()) << entry.name.toStdString() << ": "
                                       << pattern.errorText().toStdString();
    }
    // Ids run from 0 up to, but not including, count; the streamed number names the failing Id.
    for (int i = 0; i < static_cast<int>(Id::count); ++i)
        EXPECT_TRUE(ContentPatterns::get(static_cast<Id>(i)).isValid()) << i;
}

using HostileTexts::hostileTexts;

// Each catalogue entry meets each hostile text. A scan cut short shows as hitLimit with its error
// text, and the time bound catches scans that finish but only slowly.
TEST(PatternCatalogue, EveryPatternStaysFastOnLongHostileText)
{
    // Generous: a linear scan takes milliseconds; quadratic backtracking over 200,000
    // characters takes minutes.
    constexpr double boundSeconds = 10.0;
    // The texts are built once, outside the loops, so every pattern is scanned over the same
    // inputs.
    const auto texts = hostileTexts();
    for (const auto &entry : ContentPatterns::catalogue()) {
        for (const auto &[label, text] : texts) {
            const Rx::ScanResult result = ContentPatterns::scan(entry, text);
            EXPECT_FALSE(result.hitLimit) << entry.name.toStdString() << " on " << label.toStdString()
                                          << ": " << result.error.toStdString();
            EXPECT_LT(result.seconds, boundSeconds)
                << entry.name.toStdString() << " on " << label.toStdString();
        }
    }
}

// Here whole readers are timed instead of single patterns, so any work a reader does around its
// pattern scans counts against the bound as well.
TEST(PatternCatalogue, EveryReaderStaysFastOnLongHostileText)
{
    using namespace ScenarioDetector;
    // The pinned object lives until the test ends, so every reader call below runs under it.
    const PinnedEnvironment pinned;
    // Two lambdas capture these anchors by reference; declaring them before the list keeps them
    // alive for every call.
    const QStringList dateAnchors{"Invoice Date", "Date", "开票日期", "日期"};
    // Each lambda drops its reader's result, so readers with different signatures fit one
    // void(const QString &) type. The label names the reader when its timing fails.
    const QList<std::pair<const char *, std::function<void(const QString &)>>> readers{
        {"amount", [](const QString &t) { amount(t); }},
        {"invoiceTotal", [](const QString &t) { invoiceTotal(t); }},
        {"invoiceParties", [](const QString &t) { invoiceParties(t); }},
        {"enParties", [](const QString &t) { enParties(t); }},
        {"enInstitution bank", [](const QString &t) { enInstitution(t, ContentPatterns::bankTail()); }},
        {"enInstitution travel", [](const QString &t) { enInstitution(t, ContentPatterns::travelTail()); }},
        {"contentDateHit", [&](const QString &t) { contentDateHit(t, dateAnchors); }},
        {"contentMonth", [&](const QString &t) { contentMonth(t, dateAnchors); }},
        {"contractDateHit", [](const QString &t) { contractDateHit(t); }},
        {"travelDateHit", [](const QString &t) { travelDateHit(t); }},
        {"paperDateHit", [](const QString &t) { paperDateHit(t); }},
        {"payPeriodMonth", [](const QString &t) { payPeriodMonth(t); }},
        {"mendRecognisedDates", [](const QString &t) { mendRecognisedDates(t); }},
        {"isGenericName", [](const QString &t) { isGenericName(t); }},
        {"cleanOrgName", [](const QString &t) { cleanOrgName(t); }},
        {"slug", [](const QString &t) { slug(t); }},
        {"grounded Latin", [](const QString &t) { grounded("Acme Blue Widgets", t); }},
        {"grounded CJK", [](const QString &t) { grounded("北京甲乙科技有限公司", t); }},
    };
    // This is the same generous bound as the pattern scan test: ten seconds against milliseconds
    // for a linear pass.
    constexpr double boundSeconds = 10.0;
    for (const auto &[label, text] : hostileTexts()) {
        for (const auto &[name, read] : readers) {
            // A fresh timer for each call measures one reader on one text, not the loop so far.
            QElapsedTimer timer;
            timer.start();
            read(text);
            // Nanoseconds divided by 1e9 give seconds, so 2,500,000,000 ns compares as 2.5 against
            // the bound.
            EXPECT_LT(timer.nsecsElapsed() / 1e9, boundSeconds) << name << " on " << label.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------
// The rewritten forms against the plain ones.

// Random tokens, and often a known match spoiled a little (a token put somewhere into it)
// somewhere among them, so texts come near matching and across its edges.
QString randomText(std::mt19937 &random, const QStringList &tokens, const QStringList &examples)
{
    // Builds count tokens, with count between 0 and 11, and has count + 1 slots in which the
    // example may stand.
    QString text;
    const int count = static_cast<int>(random() % 12);
    // The short-circuit draws no number when examples is empty. Otherwise about two draws in three
    // place an example, at a slot from 0 to count. The last slot puts it at the very end of the
    // text, which exercises $ anchors.
    const int exampleAt = !examples.isEmpty() && random() % 3 != 0 ? int(random() % (count + 1)) : -1;
    for (int i = 0; i <= count; ++i) {
        if (i == exampleAt) {
            QString example = examples[random() % examples.size()];
            // Half the examples get one random token inserted at any position from 0 to their
            // length, so they come near a match without being one.
            if (random() % 2)
                example.insert(random() % (example.size() + 1), tokens[random() % tokens.size()]);
            text += example;
        }
        // Slot i is followed by a token only when i < count, so an example placed in the last slot
        // ends the text.
        if (i < count)
            text += tokens[random() % tokens.size()];
    }
    return text;
}

// The chosen groups of matches laid out like Rx::allMatches().
QStringList picked(const QList<QStringList> &matches, const QList<int> &groupIndexes)
{
    QStringList out;
    for (const QStringList &match : matches) {
        QStringList chosen;
        for (int index : groupIndexes)
            chosen << (index < match.size() ? match[index] : QStringLiteral("<none>"));
        out << chosen.join(u'|');
    }
    return out;
}

// The chosen groups of every match, in order.
QStringList picked(const QString &source, Rx::Options options, const QString &text,
                   const QList<int> &groupIndexes)
{
    // The source is searched through Rx::allMatches with the given options. The result is laid out
    // the same way for the plain form and for the rewritten form.
    return picked(Rx::allMatches(source, text, options), groupIndexes);
}

// One comparison case. plain is the reference, and rewritten is what the searches under test use.
// groups picks what is compared, and tokens and examples feed randomText. Brace initialisation
// fills the fields in order, so search and tail may be left out.
struct Pair
{
    const char *name;
    QString plain;
    QString rewritten;
    Rx::Options options;
    QList<int> groups;
    QStringList tokens;
    QStringList examples;
    // How the rewritten form is searched.
    ContentPatterns::Search search = ContentPatterns::Search::plain;
    // For capitalisedStart: the tail the search is given.
    QString tail = {};
};

// This always compiles with NoOptions, whatever the pair's options are. Each capitalisedStart pair
// below also uses NoOptions, so both sides compile alike.
QStringList pickedCapitalised(const QString &source, const QString &text, int group,
                              const QString &tail)
{
    return ContentPatterns::capitalisedMatches(Rx::Pattern(source, Rx::NoOptions), text, group,
                                               tail);
}

// Seed 11 is reset for each pair, so every run draws the same texts and any failing text
// reproduces.
void expectSameMatches(const Pair &pair, int samples = 3000)
{
    // Both forms must compile before any comparison is made, so an invalid source fails here with
    // the pair's name.
    ASSERT_TRUE(Rx::Pattern(pair.plain, pair.options).isValid()) << pair.name;
    ASSERT_TRUE(Rx::Pattern(pair.rewritten, pair.options).isValid()) << pair.name;
    std::mt19937 random(11);
    int withMatches = 0;
    for (int i = 0; i < samples; ++i) {
        const QString text = randomText(random, pair.tokens, pair.examples);
        // The expected side is always the plain source searched with Rx::allMatches, whatever
        // search the rewritten side uses.
        const QStringList expected = picked(pair.plain, pair.options, text, pair.groups);
        QStringList actual;
        // Each case calls a different search. The two name searches are given only the text and
        // one group. The two route searches return matches that picked() then lays out like
        // allMatches.
        switch (pair.search) {
        case ContentPatterns::Search::plain:
            actual = picked(pair.rewritten, pair.options, text, pair.groups);
            break;
        case ContentPatterns::Search::capitalisedStart:
            // Only the first group is compared here; each capitalisedStart pair below lists the
            // single group {1}.
            actual = pickedCapitalised(pair.rewritten, text, pair.groups.first(), pair.tail);
            break;
        case ContentPatterns::Search::beforeTaxNumber:
            actual = ContentPatterns::namesBeforeTaxNumber(text, pair.groups.first());
            break;
        case ContentPatterns::Search::withOrgWord:
            actual = ContentPatterns::namesWithOrgWord(text, pair.groups.first());
            break;
        case ContentPatterns::Search::aroundArrow:
            actual = picked(ContentPatterns::routesWithArrow(text), pair.groups);
            break;
        case ContentPatterns::Search::aroundSeparator:
            actual = picked(ContentPatterns::cjkRoutes(text), pair.groups);
            break;
        }
        // This counts the samples in which the plain form finds anything; the check after the loop
        // needs more than one in twenty.
        withMatches += !expected.isEmpty();
        // ASSERT_EQ stops at the first difference and prints the text, so one failing sample is
        // reported, not thousands.
        ASSERT_EQ(actual, expected) << pair.name << " on \"" << text.toStdString() << '"';
    }
    // The generated texts must exercise the pattern, not just miss it.
    EXPECT_GT(withMatches, samples / 20) << pair.name;
}

// This gives the source text of the fixed pattern, so it can be compiled again under the pair's
// options.
QString fixedSource(Id id)
{
    return ContentPatterns::get(id).source();
}

// This is the class for a name word: ASCII letters and digits, ampersand, straight and curly
// apostrophes, dot and hyphen. It is substituted for %1 in the English name patterns.
constexpr auto nameWord = uR"([A-Za-z0-9&'’.-])";

// The tokens include counters of one to four digits in brackets, so "(1234)" probes the \d{1,3}
// limit. Both patterns end in $, so only the text's last characters decide a match.
TEST(PatternCatalogue, FileNamePatternsMatchTheirPlainForms)
{
    const QStringList tokens{" ", "_", "-", ".", "(", ")", "1", "12", "2024", "a", "IMG", "\t",
                             "123", "(1)", "(12)", "(123)", "(1234)", "03-05"};
    expectSameMatches({"copy counter", R"(\s*\(\d{1,3}\)$)", fixedSource(Id::genericCopyCounter),
                       Rx::NoOptions, {0}, tokens, {"x (12)", "a(1)", "  (123)"}});
    // For "IMG_20240305", the eight digits have no separators, so the \d{1,14} alternative takes
    // them. The match is "_20240305", starting at the underscore.
    expectSameMatches({"trailing number",
                       R"([ _-]*(?:\d{1,4}[-_.]\d{1,2}[-_.]\d{1,4}|\d{1,14})$)",
                       fixedSource(Id::genericTrailingNumber), Rx::NoOptions, {0}, tokens,
                       {"IMG_20240305", "a 2024-03-05", "x-12"}});
}

TEST(PatternCatalogue, ChinesePatternsMatchTheirPlainForms)
{
    // The tokens are label pieces, both currency signs, digits, commas and decimal tails, so
    // amounts come out with and without two decimals.
    const QStringList totals{"小写）", "小 写 )", "票价：", "价税合计", "¥", "￥", " ", "128",
                             ",", ".00", ".5", "1", "中", "x", "\n", "  "};
    // Groups 0 and 1 compare the whole match and the amount. In "（小写）¥128.00", group 1 is
    // "128.00".
    expectSameMatches({"figures", R"(小\s*写\s*[)）]\s*[¥￥]?\s*([0-9][0-9,]*\.[0-9]{2}))",
                       fixedSource(Id::totalFigures), Rx::CaseInsensitive, {0, 1}, totals,
                       {"（小写）¥128.00", "小 写 ) 1,234.56"}});
    expectSameMatches({"ticket price", R"(票价[：:]\s*[¥￥]?\s*([0-9][0-9,]*\.[0-9]{2}))",
                       fixedSource(Id::totalTicketPrice), Rx::CaseInsensitive, {0, 1}, totals,
                       {"票价：¥45.50", "票价:12.00"}});
    // The lazy gap allows at most 60 characters between the label and the currency sign, and none
    // of them may be a currency sign. The first example spans the amount written in words.
    expectSameMatches({"tax included", R"(价税合计[^¥￥]{0,60}?[¥￥]\s*([0-9][0-9,]*\.[0-9]{2}))",
                       fixedSource(Id::totalTaxIncluded), Rx::CaseInsensitive, {0, 1}, totals,
                       {"价税合计（大写）壹佰元整 （小写）¥100.00", "价税合计 ￥ 88.00"}});

    // A ten-ideograph token lets the random texts reach the limit of one ideograph plus up to 39
    // characters.
    const QStringList names{"中", "国", "有限", "公司", "店", "（", "）", "A", "b", " ", "\n",
                            "纳税人识别号", "名称：", "统一社会信用代码", "部", "1", "·", "股份",
                            "中中中中中中中中中中", "行"};
    // Groups 0 and 1: the whole match, including the label, and the name alone.
    expectSameMatches({"name before tax number",
                       R"(([\u4e00-\u9fa5][\u4e00-\u9fa5A-Za-z0-9（）()·&]{3,39})\s*(?:统一社会信用代码|纳税人识别号))",
                       fixedSource(Id::nameBeforeTaxNumber), Rx::CaseInsensitive, {0, 1}, names,
                       {"北京某某科技有限公司 纳税人识别号", "上海甲乙丙丁统一社会信用代码"}});
    // The search that tries only the starts within a name's reach of a label, group 1 of
    // each match, including names that reach past one label to the next.
    expectSameMatches({"names before tax number",
                       R"(([\u4e00-\u9fa5][\u4e00-\u9fa5A-Za-z0-9（）()·&]{3,39})\s*(?:统一社会信用代码|纳税人识别号))",
                       fixedSource(Id::nameBeforeTaxNumber), Rx::CaseInsensitive, {1}, names,
                       {"北京某某科技有限公司 纳税人识别号", "上海甲乙丙丁统一社会信用代码",
                        "甲乙丙丁纳税人识别号统一社会信用代码", "中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中纳税人识别号"},
                       ContentPatterns::Search::beforeTaxNumber});
    // The name must follow "名称" and a full-width or ASCII colon, then any spacing.
    expectSameMatches({"name after label",
                       R"(名称[：:]\s*([\u4e00-\u9fa5][\u4e00-\u9fa5A-Za-z0-9（）()·&]{3,39}))",
                       fixedSource(Id::nameAfterLabel), Rx::CaseInsensitive, {0, 1}, names,
                       {"名称：北京某某科技有限公司", "名称: 上海甲乙丙"}});
    // In "中国银行行", a lazy match ending at the first 行 is refused by the look-ahead, because another
    // ideograph follows. The match then grows to take both 行.
    expectSameMatches({"name with organisation word",
                       R"(([\u4e00-\u9fa5（）()A-Za-z]{2,30}?(?:有限公司|股份有限公司|有限责任公司|个体工商户|集团|中心|事务所|研究院|酒店|宾馆|饭店|超市|药房|门市部|经营部|服务部|商行|商店|公司|厂|店|社|行|部))(?![\u4e00-\u9fa5]))",
                       fixedSource(Id::nameWithOrgWord), Rx::CaseInsensitive, {0, 1}, names,
                       {"北京某某科技有限公司 ", "某某酒店A", "中国银行行"}});
    // The search that tries only the starts within a name's reach of an organisation word,
    // group 1 of each match; the long run of ideographs holds no match, the letters that
    // case folding adds may stand in a name.
    expectSameMatches({"names with organisation word",
                       R"(([\u4e00-\u9fa5（）()A-Za-z]{2,30}?(?:有限公司|股份有限公司|有限责任公司|个体工商户|集团|中心|事务所|研究院|酒店|宾馆|饭店|超市|药房|门市部|经营部|服务部|商行|商店|公司|厂|店|社|行|部))(?![\u4e00-\u9fa5]))",
                       fixedSource(Id::nameWithOrgWord), Rx::CaseInsensitive, {1}, names,
                       {"北京某某科技有限公司 ", "某某酒店A", "中国银行行", "ſK商行 ",
                        "Acme(中国)有限公司\n", "中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中店 "},
                       ContentPatterns::Search::withOrgWord});
}

TEST(PatternCatalogue, EnglishNamePatternsMatchTheirPlainForms)
{
    // fromUtf16 turns the char16_t literal into the class text used for %1 below.
    const QString w = QString::fromUtf16(nameWord);
    // "é" and "中" lie outside nameWord, so they break names. "Pty Ltd" and "Co." reach the legal
    // forms that need more than one token.
    const QStringList tokens{"Acme", "A", "b", "c", ".", "-", "&", "'", " ", ",", "Inc", "LLC",
                             "Co.", "Ltd", "\n", "é", "_", "3", "中", "x", "Pty Ltd", "  "};
    // capitalisedStart with the default empty tail. The second call below passes legalForm(), so
    // the search tries only starts that reach a legal form.
    expectSameMatches(
        {"company",
         QStringLiteral(R"(\b([A-Z]%1*(?:[ \t]+[A-Z]%1*){0,4}[, \t][ \t]*(?:Inc\.?|LLC|L\.L\.C\.?|Ltd\.?|Limited|Corp\.?|Corporation|Co\.|GmbH|PLC|LLP|Pty\s+Ltd|AG|N\.V\.|B\.V\.)))")
             .arg(w),
         fixedSource(Id::enOrgs), Rx::NoOptions, {1}, tokens,
         {"Acme Corp, Inc.", "Foo Bar LLC", "J.P. Morgan Co.", "x.Acme Ltd"},
         ContentPatterns::Search::capitalisedStart});
    // The same search, trying only starts that reach a legal form.
    expectSameMatches(
        {"company before its legal form",
         QStringLiteral(R"(\b([A-Z]%1*(?:[ \t]+[A-Z]%1*){0,4}[, \t][ \t]*(?:Inc\.?|LLC|L\.L\.C\.?|Ltd\.?|Limited|Corp\.?|Corporation|Co\.|GmbH|PLC|LLP|Pty\s+Ltd|AG|N\.V\.|B\.V\.)))")
             .arg(w),
         fixedSource(Id::enOrgs), Rx::NoOptions, {1}, tokens,
         {"Acme Corp, Inc.", "Foo Bar LLC", "J.P. Morgan Co.", "x.Acme Ltd", "A B C D E F G Inc"},
         ContentPatterns::Search::capitalisedStart, ContentPatterns::legalForm()});

    const QStringList institution{"First", "National", "Bank", "of", "the", "and", "Acme", " ",
                                  "\t", ",", ".", "A", "b", "-", "\n", "Credit", "Union", "x",
                                  "N.A", "bank", "é", "3", "First National Bank", " Bank",
                                  " of ", "Credit Union", " N.A.", "Acme Bank", "Ban\u212A"};
    // One tail builds the plain source and is also given to the rewritten form and the tail
    // search, so all of them match the same endings.
    const QString tail = ContentPatterns::bankTail();
    // Group 1 holds a capitalised word, up to four more words (each capitalised, or of/the/and),
    // an optional comma, the tail in any case, then up to two capitalised words and an optional
    // period.
    const QString core =
        QStringLiteral(R"(([A-Z]%1*(?:[ \t]+(?:of|the|and|[A-Z]%1*)){0,4}(?:[ \t]*,)?[ \t]+(?i:%2)\b(?:[ \t]*,?[ \t]*[A-Z]%1*){0,2}\.?))")
            .arg(w, tail);
    // The plain form starts the group at a \b. The rewritten form is searched from capitalised
    // starts.
    expectSameMatches({"institution anywhere", R"(\b)" + core,
                       ContentPatterns::institutionAnywhere(tail), Rx::NoOptions, {1}, institution,
                       {"First National Bank of Omaha", "Acme Credit Union, N.A.", "The Bank\n"},
                       ContentPatterns::Search::capitalisedStart});
    // Where the tail takes "Bank", "A B C D E F Bank" has six words before it while the core
    // allows five. The tail search must therefore find the start at B, not at A.
    expectSameMatches({"institution before its tail", R"(\b)" + core,
                       ContentPatterns::institutionAnywhere(tail), Rx::NoOptions, {1}, institution,
                       {"First National Bank of Omaha", "Acme Credit Union, N.A.", "The Bank\n",
                        "A B C D E F Bank"},
                       ContentPatterns::Search::capitalisedStart, tail});
    // AnchorsMatchLines makes ^ and $ work per line, so the name with its blanks must fill a whole
    // line. Groups 0 and 1 are compared.
    expectSameMatches({"institution on a line", R"(^[ \t]*)" + core + R"([ \t]*$)",
                       ContentPatterns::institutionOnLine(tail), Rx::AnchorsMatchLines, {0, 1},
                       institution, {"First National Bank of Omaha\n", "\nAcme Bank, N.A. \n"}});
}

// Plain and rewritten are the same source. The comparison is between routesWithArrow and a plain
// all-matches search of that source, over groups 0 to 4.
TEST(PatternCatalogue, RoutesAroundArrowsMatchThePlainSearch)
{
    // Places of up to four words and their airport codes on both sides of an arrow; runs of
    // more words, arrows glued to words or to each other, and the characters a place holds.
    const QStringList tokens{"London", "St", "Pancras", "Paris", "A", "b", " ", "\t", "  ", "->",
                             "→", "⇒", "⟶", "-", ">", "(FRA)", "(", ")", "FRA", ".", "'", "x",
                             "\n", "3", ",", "New York", "Tokyo Haneda (HND)", "O'Hare", "中"};
    const QString source = fixedSource(Id::routeLatinArrow);
    expectSameMatches({"routes around arrows", source, source, Rx::NoOptions, {0, 1, 2, 3, 4},
                       tokens,
                       {"London St Pancras → Paris", "Frankfurt (FRA) → Tokyo Haneda (HND)",
                        "A B C D E F -> G H I J K L", "Paris->London->Rome", "A-->B",
                        "Frankfurt(FRA)⇒Rome", "x.A → B", "A B C D (XYZ) ⟶ E"},
                       ContentPatterns::Search::aroundArrow});
}

// This compares cjkRoutes with the plain search of routeCjk, over groups 0 to 2. The tokens 至 and
// 到 are both ideographs and separators.
TEST(PatternCatalogue, ChineseRoutesMatchThePlainSearch)
{
    // Places of two to six ideographs around a separator, longer runs, separators that are
    // ideographs themselves, blanks and runs of separators.
    const QStringList tokens{"上海", "北京", "中", "至", "到", "-", "—", "→", "~", "－", " ",
                             "\t", "x", "1", "\n", "中中中中中中中", "广州南站", "至至"};
    const QString source = fixedSource(Id::routeCjk);
    expectSameMatches({"chinese routes", source, source, Rx::CaseInsensitive, {0, 1, 2}, tokens,
                       {"北京-上海", "上海 - 北京", "上海至北京", "上海→北京",
                        "中中中中中中中中至北京", "上海至至北京", "上海到 至北京"},
                       ContentPatterns::Search::aroundSeparator});
}

TEST(PatternCatalogue, TotalLabelsMatchTheirPlainForm)
{
    const QStringList tokens{"Total", "Due", "Amount", "Paid", "Payable", "to", "Pay", "Gross",
                             "incl.", "incl", "including", "VAT", "tax", "Grand", "Order",
                             "Invoice", "Balance", " ", "  ", "\n", "x", "A.", "total",
                             "实付款", "实付", "金额", "实收", "应付", "总计", "总", "合计金额",
                             "价税合计", "支付", "交易", "付款"};
    // Among the Chinese labels, 实付款 and 实付金额 come before 实付, so the alternation takes the longer
    // label first. They stand outside the \b group, so no word boundary applies to them.
    const QString plain =
        R"(\b(?:Total\s+Due|Amount\s+Due|Balance\s+Due|Grand\s+Total|Order\s+Total|Invoice\s+Total|Total\s+Amount(?:\s+Due)?|Amount\s+Paid|Total\s+Paid|Total\s+Payable|Amount\s+Payable|Total\s+to\s+Pay|Total\s+Gross|Gross\s+Total|Total\s+(?:incl\.?|including)\s+(?:VAT|tax))\b|价税合计|实付款|实付金额|实付|实收|应付金额|应付|总计|合计金额|支付金额|交易金额|付款金额|总金额)";
    expectSameMatches({"total labels", plain, fixedSource(Id::totalLabelDue), Rx::CaseInsensitive,
                       {0}, tokens,
                       {"Total Amount Due", "Total incl. VAT", "grand  total", "实付金额",
                        "应付金额", "总金额", "Total to Pay"}});
}

TEST(PatternCatalogue, TaxNumberLabelsMatchTheirPlainForm)
{
    const QStringList tokens{"Tax", "ID", "TIN", "TAX", "tin", "UID", "USt", "-", "IdNr", ".",
                             "VAT", "No", "Reg", "Number", " ", "\t", ",", ";", "x", "A ",
                             "EIN", "GST", "IN", "税号", "纳税人识别号", "\n", "12345"};
    // The look-behind keeps a match from starting inside a run of blanks, commas and semicolons.
    // In "Acme, Tax ID 12345" the match is ", Tax ID 12345", from the comma onward.
    const QString plain =
        R"((?<![ \t,;])[ \t,;]*(?:\b(?:NIP|VAT(?:[ \t]*(?:No\.?|ID|Reg\.?|Number))?|Tax[ \t]*ID|TIN|EIN|ABN|GST(?:IN)?|UID|USt-?IdNr\.?|KRS|REGON)\b|税号|纳税人识别号|统一社会信用代码).*$)";
    expectSameMatches({"tax number labels", plain, fixedSource(Id::orgTaxNumber),
                       Rx::CaseInsensitive, {0}, tokens,
                       {"Acme, Tax ID 12345", "USt-IdNr. DE123", "uid 5", "TIN 1", "税号 91"}});
}

TEST(PatternCatalogue, MonthNameDatesMatchTheirPlainForm)
{
    // Month names with optional longer spellings; "Sept?" accepts both Sep and Sept before an
    // optional "ember".
    const QString m =
        R"((?:Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|Jun(?:e)?|Jul(?:y)?|Aug(?:ust)?|Sept?(?:ember)?|Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?))";
    const QStringList tokens{"Mar", "March", "Sept.", "May", " ", ", ", ".", "5", "12", "2024",
                             "24", "th", "Date: ", "\n", "x", "  ", "Mar 5", " 2024", "5 March",
                             ", 24", "Date", "MAR", "12MAR", "MAR24"};
    // Each plain form is checked bare and again after the "Date" anchor prefix.
    for (const QString &prefix : {QString(), ContentPatterns::anchorPrefix("Date")}) {
        // The three alternatives hold groups 1–3, 4–6 and 7–9, and groups of the alternative not
        // taken stay empty. In "27 Mar2018", the look-ahead lets the year follow the month
        // directly, giving 27, Mar and 2018 in groups 4 to 6.
        const QString plain =
            prefix + R"((?:\b()" + m + R"()\.?\s+(\d{1,2})(?:st|nd|rd|th)?\s*(?:,\s*|\s+)(\d{4}|\d{2}))"
            + R"(|\b(\d{1,2})(?:st|nd|rd|th)?\s+()" + m + R"()\.?,?(?:\s+|(?=\d{4}))(\d{4}|\d{2}))"
            + R"(|\b(\d{1,2})(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)(\d{4}|\d{2})(?![A-Za-z]))(?![0-9]))";
        expectSameMatches({"month name date", plain, ContentPatterns::monthNameDate(prefix),
                           Rx::CaseInsensitive, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, tokens,
                           {"March 5, 2024", "5th Mar 24", "Date: Sept. 5th, 2024", "12MAR24", "27 Mar2018"}});
    }
}

TEST(PatternCatalogue, DateLabelPatternsMatchTheirPlainForms)
{
    // "ſat" begins with the long s, which case folding can make match an s.
    const QStringList tokens{"2024", "-", "03", "年", "3", "月", " ", "\t", "\n", ".", ",", "x",
                             "Wed", "Wednesday", "Sat", "ſat", "Mon.", "Date", "Due", "Received",
                             "Period Start", "Birth", "到期日", "有效期", "  ", "1", "Statement"};
    for (const QString &anchor : {QString(), QStringLiteral("Statement Period")}) {
        // The look-behind stops a year from starting inside a longer number, and the look-ahead
        // refuses three digits after the month's separator. "2024-03-" gives 2024 and 03.
        const QString plain =
            ContentPatterns::anchorPrefix(anchor) + R"((?<![0-9])(20\d{2})[-/.年](\d{1,2})[-/.月](?![0-9]{3}))";
        // Without an anchor the readers take the year and month, not where a match begins.
        const QList<int> groups = anchor.isEmpty() ? QList<int>{1, 2} : QList<int>{0, 1, 2};
        expectSameMatches({"year and month", plain, ContentPatterns::yearMonth(anchor),
                           Rx::CaseInsensitive, groups, tokens,
                           {"2024-03-", "Statement Period: 2024年3月", "Wed, 2024.03.",
                            "x Statement Period Saturday 2024/3/"}});
    }
    // "Received" counts only as a whole line, through the inline (?m:) group; elsewhere it is not
    // a label.
    const QString plainLabels =
        R"((?:\b(?:Due\s+Date|Date\s+Due|Payment\s+Due(?:\s+Date)?|Due(?:\s+(?:on|by))?|Pay\s+by|)"
        R"(Booked(?:\s+on)?|Booking\s+Date|Date\s+of\s+Booking|Printed(?:\s+on)?|Print\s+Date|)"
        R"(Date\s+Printed|Date\s+Received|Paid\s+(?:until|through|thru)|Valid\s+(?:until|through|thru|to)|)"
        R"(Expir(?:es|y\s+Date|y|ation\s+Date)|Date\s+of\s+Expiry|Date\s+of\s+Birth|Birth\s*Date|DOB|)"
        R"(Born(?:\s+on)?|Start\s+Date|Period\s+Start)\b|(?m:^[ \t]*Received[ \t]*$)|)"
        R"(到期还款日|最后还款日|还款日|到期日|截止日期|付款期限|打印日期|打印时间|预订日期|预订时间|)"
        R"(有效期至|有效期限|有效期|出生日期|出生|起始日期|开始日期))";
    // "ſtart Date" checks that the long s folds to s under CaseInsensitive in both forms.
    expectSameMatches({"excluded date labels", plainLabels, ContentPatterns::excludedDateLabels(),
                       Rx::CaseInsensitive, {0}, tokens,
                       {"due date", "  Received \n", "Valid thru", "dob", "出生日期", "ſtart Date"}});
}

TEST(PatternCatalogue, AddressCommaMatchesItsPlainForm)
{
    // The match is a comma, any whitespace, then one digit. ", 12" matches as ", 1".
    expectSameMatches({"address comma", R"(,\s*\d)", fixedSource(Id::orgAddressComma),
                       Rx::NoOptions, {0}, {",", " ", "1", "a", "\n", ",,"}, {", 12", ",  3"}});
}

} // namespace
