// Digit folding, padding, name-part slugs, short dates and generic file names.
#include "ScenarioDetector.h"

#include <gtest/gtest.h>

namespace {

using namespace ScenarioDetector;

// The full-width dot, yen sign and colon fold along with the digits. For example, "２０２４．０３．０５"
// becomes "2024.03.05".
TEST(TextHelpers, NormDigitsFoldsFullWidthDigitsAndThreeSigns)
{
    EXPECT_EQ(normDigits("２０２４．０３．０５"), "2024.03.05");
    EXPECT_EQ(normDigits("￥１２８：００"), "¥128:00");
    // Other full-width letters and signs stay.
    EXPECT_EQ(normDigits("ＡＢ，（）"), "ＡＢ，（）");
    EXPECT_EQ(normDigits(""), "");
}

TEST(TextHelpers, Pad)
{
    // pad prefixes a zero only below ten and never cuts a wider number, so 2024 keeps all four
    // digits.
    EXPECT_EQ(pad(7), "07");
    EXPECT_EQ(pad(0), "00");
    EXPECT_EQ(pad(12), "12");
    EXPECT_EQ(pad(2024), "2024");
}

TEST(TextHelpers, SlugTable)
{
    // Each row pairs an input with its slug. Separators, path signs and runs of whitespace become
    // one "_", and outer dots go. Trace of the first cut row: three "abcdefghij_" pieces make 33
    // characters, and "abcdefgh" would reach 41, so the cut at 40 drops the "h". In the next row,
    // 33 plus "abcdef" plus "_" makes exactly 40, and the trailing "_" is removed, leaving 39. The
    // last row shows that underscores already in the input survive at both ends.
    const std::pair<QString, QString> cases[] = {
        {"  a/b:c  ", "a_b_c"},
        {"a\\b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"line one\nline\ttwo", "line_one_line_two"},
        {"many    spaces", "many_spaces"},
        {"..trailing dots..", "trailing_dots"},
        {". . .", ""},
        {"...", ""},
        {"", ""},
        // Cut to 40 characters, then "_" at the ends removed.
        {"abcdefghij abcdefghij abcdefghij abcdefgh ij", "abcdefghij_abcdefghij_abcdefghij_abcdefg"},
        {"abcdefghij abcdefghij abcdefghij abcdef ghi", "abcdefghij_abcdefghij_abcdefghij_abcdef"},
        // Characters are counted as the user sees them.
        {QString("e\u0301").repeated(45), QString("e\u0301").repeated(40)},
        {QString("中").repeated(50), QString("中").repeated(40)},
        // Never a hidden file name.
        {"/.hidden", "hidden"},
        {": .profile", "profile"},
        {"_a_", "_a_"},
    };
    // The input is streamed on failure so a failing row names itself.
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(slug(input), expected) << input.toStdString();
}

TEST(TextHelpers, NameablePartsAndRecognitionNoise)
{
    // Each row pairs a name part with whether isNameable accepts it. A part written wholly in
    // Latin or wholly in Cyrillic passes, and so do Han text and codes such as "MU5101". A part
    // mixing Latin with Cyrillic or Greek letters fails, even by one letter. Look-alike strings
    // such as "l1Il0O", very short fragments and an angle-bracket placeholder also fail.
    const std::pair<QString, bool> cases[] = {
        // Names as documents print them.
        {"GREEN_GROCER_MARKET", true},
        {"Kowalski_Software_Sp._z_o.o", true},
        {"Nordlicht_Trading_GmbH", true},
        {"Linear_Orbit,_Inc", true},
        {"McDonald's", true},
        {"PayPal", true},
        {"macOS_Release_Notes", true},
        {"MU5101", true},
        {"$6.40", true},
        {"IBM", true},
        {"上海丙丁餐饮管理有限公司", true},
        {"截图_09-41-07", true},
        {"Rules,_Fees_and_Limits", true},
        // What recognition makes of a stamp, a logo or a mirror image.
        {"ysiquag_'YysieW_usleaH", false},
        {"Ix_“00004613582_15s_GSR", false},
        {"'S_COPY", false},
        {"usleaH", false},
        {"Bcdfghk_Store", false},
        {"Grееn", false}, // Cyrillic е among Latin letters
        {"PERNIAGAAN_ZHENG_НУ", false}, // a Cyrillic word among Latin ones
        {"ООО_Ромашка", true},
        {"Ωmega_Labs", false},
        {"l1Il0O", false},
        {"ee", false},
        {"Ix", false},
        {"<Client>", false},
    };
    for (const auto &[part, nameable] : cases)
        EXPECT_EQ(isNameable(part), nameable) << part.toStdString();
}

TEST(TextHelpers, ShortDate)
{
    // A dashed year-month-day becomes month/day, even with a doubled dash. An input of two parts,
    // four parts or none comes back unchanged.
    EXPECT_EQ(shortDate("2024-03-05"), "03/05");
    EXPECT_EQ(shortDate("2024--03-05"), "03/05");
    EXPECT_EQ(shortDate("2024-03"), "2024-03");
    EXPECT_EQ(shortDate(""), "");
    EXPECT_EQ(shortDate("a-b-c-d"), "a-b-c-d");
}

TEST(TextHelpers, GenericNameTable)
{
    const std::pair<const char *, bool> cases[] = {
        {"IMG_20240305.jpg", true},
        {"Scan (3).pdf", true},
        {"新建文本文档.txt", true},
        {"Copy of budget.xlsx", true},
        {"2024-03-05.pdf", true},
        {"budget 2024.xlsx", false},
        {"untitled document.docx", true},
        {"Untitled-Document (12).pages", true},
        {"DSC_0042.JPG", true},
        {"微信图片_20240305101010.jpg", true},
        {"scan 2024_03_05.pdf", true},
        {"12345678901234.png", true},
        {"report 1.2.pdf", false},
        {"Quarterly report.pdf", false},
        {"image of cat.png", false},
        {"copy.pdf", true},
        {"copyright.pdf", false},
        {".hidden", false},
        {"", true},
        {"   ", true},
    };
    for (const auto &[name, generic] : cases)
        EXPECT_EQ(isGenericName(name), generic) << name;
}

TEST(TextHelpers, GenericNameWordsAreTheSeventyOfTheTable)
{
    // The word list is pinned at 70 entries, so adding or removing a generic word means updating
    // this count.
    EXPECT_EQ(genericNameWords().size(), 70);
    EXPECT_TRUE(genericNameWords().contains("scanned document"));
    EXPECT_TRUE(genericNameWords().contains("微信图片"));
}

} // namespace
