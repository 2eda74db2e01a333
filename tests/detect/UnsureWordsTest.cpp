// Words that recognition read with little confidence never go into a name: the name part
// that holds one is left out, the rest of the name stays.
#include "DetectTestSupport.h"
#include "Extractor.h"
#include "TextRecognition.h"
#include "UnsureWords.h"

#include <gtest/gtest.h>

namespace {

// "[word]" in a fixture stands for a word recognition was unsure of.
QString marked(const char *line)
{
    QString text = QString::fromUtf8(line);
    text.replace(u'[', QChar(TextRecognition::unsureOpen));
    text.replace(u']', QChar(TextRecognition::unsureClose));
    return text;
}

TEST(UnsureWords, APartHoldingAnUnsureWordIsLeftOut)
{
    struct Case
    {
        const char *base;
        std::initializer_list<const char *> lines;
        const char *expected;
    };
    const Case cases[] = {
        // The shop's name read "HARMON": the whole name goes, with the words beside it.
        {"HARMON_TRADING_Receipt_31.00", {"ABC [HARMON] TRADING", "TOTAL 31.00"}, "Receipt_31.00"},
        {"Harrow_&_Flnch_Consulting_Ltd_Invoice", {"Harrow & [Flnch] Consulting Ltd"}, "Invoice"},
        // A figure read with little confidence is no amount for the name.
        {"Corner_Deli_31.08", {"Total [31.08]"}, "Corner_Deli"},
        {"Corner_Deli_MYR31.08", {"Total RM [31.08]"}, "Corner_Deli"},
        {"Corner_Deli_MYR31.08", {"Total RM 31.08", "[Tota1] 31.08"}, "Corner_Deli_MYR31.08"},
        // Chinese sets no spaces: a misread character takes its part with it.
        {"星巳克咖啡_收据", {"星[巳]克咖啡 南京路店"}, "收据"},
        // A word of the name that only looks like the unsure one stays.
        {"HO_TRADING_Receipt", {"[HOME] HO TRADING"}, "HO_TRADING_Receipt"},
        {"ACME_Receipt", {"ACME Store [ACM]"}, "ACME_Receipt"},
        // A word the name has from elsewhere stays, even on that line.
        {"Receipt_12.50", {"Receipt [N0]: 12"}, "Receipt_12.50"},
        // The same word read clearly elsewhere is not enough: where it was unsure, it goes.
        {"Lumen_Cafe", {"[Lumen] Cafe", "Lumen Cafe"}, ""},
        // Nothing unsure, nothing changes.
        {"Lumen_Cafe_9.00", {}, "Lumen_Cafe_9.00"},
    };
    for (const Case &c : cases) {
        QStringList lines;
        for (const char *line : c.lines)
            lines << marked(line);
        EXPECT_EQ(UnsureWords::withoutUnsure(QString::fromUtf8(c.base), lines), QString::fromUtf8(c.expected))
            << c.base;
    }
}

TEST(UnsureWords, NamingLeavesOutTheMisreadWhileTheTextKeepsIt)
{
    const Pinned pinned(QStringLiteral("en"));
    // A till receipt as recognition read it, the shop's name misread and read unsure.
    Extraction read;
    read.source = ContentSource::imageOcr;
    read.text = QStringLiteral("Bramwel1 Hardware Ltd\n12 Mill Lane, Leeds\nRECEIPT\n"
                               "Date: 23/03/2018\nHammer 12.00\nNails 3.50\nTotal 15.50\n"
                               "Cash 20.00\nChange 4.50\nThank you");
    const QString path = missingFile("IMG_20180323_101500.jpg");
    FakeModel model;
    const ScenarioMatch trusted = ScenarioDetector::detect(path, read.text, read.source, "qwen2.5:7b", model.describe());
    ASSERT_TRUE(trusted.base.contains("Bramwel1")) << ::testing::PrintToString(trusted);

    read.unsure = {marked("[Bramwel1] Hardware Ltd")};
    const ScenarioMatch m = ScenarioDetector::detect(path, read.text, read.source, "qwen2.5:7b", model.describe(),
                                   read.pagesRead, read.unsure);
    EXPECT_FALSE(m.base.contains("Bramwel1")) << ::testing::PrintToString(m);
    EXPECT_FALSE(m.base.contains("Hardware")) << ::testing::PrintToString(m);
    EXPECT_TRUE(m.base.contains("15.50")) << ::testing::PrintToString(m);
    EXPECT_EQ(m.datePrefix, trusted.datePrefix);
    // The text itself, what the index, search and previews get, keeps every word.
    EXPECT_TRUE(read.text.contains("Bramwel1 Hardware Ltd"));
}

// A figure, a date or a party read from a scan enters the name, and the sentence that
// explains it, only where it was read surely; a figure read unsure only where the page
// confirms it (printed again surely, or given by its arithmetic). The rest of the name stays.
TEST(UnsureWords, AFactReadUnsureEntersOnlyWhereThePageConfirmsIt)
{
    const Pinned pinned(QStringLiteral("en"));
    const QString text = QStringLiteral("Lumen Cafe Sdn Bhd\nGST ID: 000123456789\nTAX INVOICE\n"
                                        "Date: 14/03/2018 12:05\nCoffee 8.50\nCake 4.00\n"
                                        "Subtotal 12.50\nTotal 12.50\nCash 20.00\nChange 7.50\nThank you");
    struct Case
    {
        const char *label;
        std::initializer_list<const char *> unsure;
        bool amount;
        bool date;
        bool shop;
    };
    const Case cases[] = {
        {"all read surely", {}, true, true, true},
        {"the total unsure, the subtotal sure", {"Total [12.50]"}, true, true, true},
        {"every 12.50 unsure, the cash less the change gives it", {"Total [12.50]", "Subtotal [12.50]"}, true,
         true, true},
        {"every figure that gives 12.50 unsure",
         {"Total [12.50]", "Subtotal [12.50]", "Cash [20.00]", "Change [7.50]"}, false, true, true},
        {"the only date unsure", {"Date: [14/03/2018] 12:05"}, true, false, true},
        {"the shop's name unsure", {"[Lumen] Cafe Sdn Bhd"}, true, true, false},
        // The kind is the rules' verdict: the page's own word for it read unsure takes nothing.
        {"the page's word for the kind unsure", {"TAX [INVOICE]"}, true, true, true},
    };
    for (const Case &c : cases) {
        QStringList lines;
        for (const char *line : c.unsure)
            lines << marked(line);
        FakeModel model;
        const ScenarioMatch m = ScenarioDetector::detect(missingFile("scan.jpg"), text, ContentSource::imageOcr,
                                                         "qwen2.5:7b", model.describe(), QString(), lines);
        const std::string shown = c.label + std::string(": ") + ::testing::PrintToString(m);
        EXPECT_EQ(m.kind, ScenarioKind::invoice) << shown;
        EXPECT_EQ(m.base.contains("12.50"), c.amount) << shown;
        EXPECT_EQ(m.recognized.contains("12.50"), c.amount) << shown;
        EXPECT_EQ(m.datePrefix == "2018-03-14", c.date) << shown;
        EXPECT_EQ(m.recognized.contains("Lumen"), c.shop) << shown;
        EXPECT_EQ(m.base.contains("Lumen"), c.shop) << shown;
        EXPECT_TRUE(m.base.contains("Invoice")) << shown;
    }
}

// A seller whose reading mixes Latin words with look-alike letters of another script is
// recognition's noise: neither the name nor its reason names it.
TEST(UnsureWords, ASellerReadInMixedScriptsIsNamedNowhere)
{
    const Pinned pinned(QStringLiteral("en"));
    const QString text = QStringLiteral("PERNIAGAAN ZHENG \u041d\u0423\nGST ID: 000123456789\nTAX INVOICE\n"
                                        "Date: 14/03/2018 12:05\nCoffee 8.50\nCake 4.00\n"
                                        "Subtotal 12.50\nTotal 12.50\nCash 20.00\nChange 7.50\nThank you");
    FakeModel model;
    const ScenarioMatch m = ScenarioDetector::detect(missingFile("scan.jpg"), text, ContentSource::imageOcr,
                                                     "qwen2.5:7b", model.describe(), QString(), {});
    EXPECT_EQ(m.kind, ScenarioKind::invoice) << ::testing::PrintToString(m);
    EXPECT_FALSE(m.base.contains("ZHENG")) << ::testing::PrintToString(m);
    EXPECT_FALSE(m.recognized.contains("ZHENG")) << ::testing::PrintToString(m);
    EXPECT_TRUE(m.base.contains("12.50")) << ::testing::PrintToString(m);
}

} // namespace
