/*
 * Checks FileNameRules at three strengths. check() judges a name a person typed: it trims blanks,
 * turns pasted line breaks into spaces, and refuses names that are empty, a dot name, hold a
 * separator, a NUL or broken UTF-16, or exceed 255 UTF-8 bytes. checkProposal() judges a suggested
 * name: it keeps those rules and also refuses invisible, control or direction characters, and a
 * leading dot that would hide a visible file. systemProblem() takes the name untrimmed and allows
 * a colon. problemText() turns a Verdict into a message in the language current at the call.
 */
#include "FileNameRules.h"

#include "Localization.h"
#include "ScopedLanguage.h"

#include <gtest/gtest.h>

using FileNameRules::Problem;

namespace {

// Builds the string by appending piece the given number of times.
QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// These byte sizes are what let the cases below reach exactly 255 or 256 bytes.
const QString han = QStringLiteral("发");              // 3 bytes in UTF-8
const QString face = QString::fromUcs4(U"\U0001F600"); // 4 bytes, two UTF-16 units

} // namespace

TEST(FileNameRules, ANameGivenIsTrimmedThenJudged)
{
    const struct
    {
        QString name;
        Problem problem;
        QString trimmed;
    } cases[] = {
        {"report.pdf", Problem::None, "report.pdf"},
        {" final.pdf \n", Problem::None, "final.pdf"},
        {QStringLiteral("\u3000发票 ¥12.pdf\t"), Problem::None, QStringLiteral("发票 ¥12.pdf")},
        {".hidden", Problem::None, ".hidden"}, // a person may hide a file
        {"...", Problem::None, "..."},
        {QStringLiteral("a\u200Bb"), Problem::None, QStringLiteral("a\u200Bb")}, // typed: not judged
        // A line break pasted into the one-line field is the space the field shows.
        {"line1\nline2.txt", Problem::None, "line1 line2.txt"},
        {"line1\r\nline2.txt\r\n", Problem::None, "line1 line2.txt"},
        {"a\rb", Problem::None, "a b"},
        {QStringLiteral("a\u2028b\u2029c"), Problem::None, "a b c"},
        {"a\n\nb", Problem::None, "a  b"},
        {"\n:\n", Problem::Colon, ":"},
        // Empty after trimming.
        {"", Problem::Empty, ""},
        {"   ", Problem::Empty, ""},
        {" \t\r\n", Problem::Empty, ""},
        {QStringLiteral("\u3000\u00A0"), Problem::Empty, ""},
        // The folder itself or its parent, with or without blanks around.
        {".", Problem::DotName, "."},
        {" .. ", Problem::DotName, ".."},
        // Separators.
        {"a/b.pdf", Problem::Slash, "a/b.pdf"},
        {"/", Problem::Slash, "/"},
        {"../up.pdf", Problem::Slash, "../up.pdf"},
        {"a:b.pdf", Problem::Colon, "a:b.pdf"},
        {" : ", Problem::Colon, ":"},
        {"a/b:c", Problem::Slash, "a/b:c"},
        // What the system cannot hold.
        {QString("a") + QChar(0) + "b", Problem::Nul, QString("a") + QChar(0) + "b"},
        {QString("a") + QChar(0xD800), Problem::BrokenText, QString("a") + QChar(0xD800)},
        {QString(QChar(0xDC00)) + "a", Problem::BrokenText, QString(QChar(0xDC00)) + "a"},
    };
    for (const auto &c : cases) {
        const FileNameRules::Verdict verdict = FileNameRules::check(c.name);
        EXPECT_EQ(verdict.problem, c.problem) << c.name.toStdString();
        EXPECT_EQ(verdict.name, c.trimmed) << c.name.toStdString();
        // ok() must be true exactly when the problem is None.
        EXPECT_EQ(verdict.ok(), c.problem == Problem::None) << c.name.toStdString();
    }
}

// Length is measured in UTF-8 bytes of the trimmed name. Traces: 85 × 3 bytes of "发" is 255 and
// passes, while one more "a" makes 256. 63 faces × 4 bytes is 252, plus "abc" is 255. A decomposed
// "é" is 1 + 2 bytes, so 85 of them make 255 and 86 make 258.
TEST(FileNameRules, ANameHoldsAtMost255BytesOfUtf8)
{
    const struct
    {
        QString name;
        Problem problem;
    } cases[] = {
        {QString(255, u'a'), Problem::None},
        {QString(256, u'a'), Problem::TooLong},
        {repeated(han, 85), Problem::None},           // 255 bytes in 85 characters
        {repeated(han, 85) + u'a', Problem::TooLong}, // 256 bytes in 86
        {repeated(face, 63) + "abc", Problem::None},  // 252 + 3
        {repeated(face, 63) + "abcd", Problem::TooLong},
        {repeated(face, 64), Problem::TooLong},       // 256 bytes in 128 UTF-16 units
        {"  " + QString(255, u'a') + "  ", Problem::None}, // the blanks trimmed first
        // Combining marks count: "é" spelled decomposed takes 3 bytes.
        {repeated(QStringLiteral("e\u0301"), 85), Problem::None},
        {repeated(QStringLiteral("e\u0301"), 86), Problem::TooLong},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FileNameRules::check(c.name).problem, c.problem)
            << c.name.size() << " units, " << c.name.trimmed().toUtf8().size() << " bytes";
    }
}

// Each row gives a proposal, the file's current name, the expected problem and the trimmed name.
// Unlike check(), a line break or tab in a proposal is refused rather than turned into a space. A
// leading dot is refused only when the current name is visible, so ".f" for the hidden ".e"
// passes.
TEST(FileNameRules, AProposalIsAlsoRefusedWhatCouldDisguiseOrHideIt)
{
    const struct
    {
        QString name;
        QString current;
        Problem problem;
        QString trimmed;
    } cases[] = {
        {"Invoice.pdf", "scan.pdf", Problem::None, "Invoice.pdf"},
        {" Invoice.pdf ", "scan.pdf", Problem::None, "Invoice.pdf"},
        {"发票 ¥12.pdf", "scan.pdf", Problem::None, "发票 ¥12.pdf"},
        // The rules for every name still hold.
        {"a:b.pdf", "scan.pdf", Problem::Colon, "a:b.pdf"},
        {" ", "scan.pdf", Problem::Empty, ""},
        {"..", "scan.pdf", Problem::DotName, ".."},
        {repeated(han, 86), "scan.pdf", Problem::TooLong, repeated(han, 86)},
        // Direction overrides, invisible and control characters.
        {QStringLiteral("invoice\u202Efdp.exe"), "a.pdf", Problem::Disguised, QStringLiteral("invoice\u202Efdp.exe")},
        {QStringLiteral("in\u2066voice.pdf"), "a.pdf", Problem::Disguised, QStringLiteral("in\u2066voice.pdf")},
        {QStringLiteral("a\u200Bb.pdf"), "a.pdf", Problem::Disguised, QStringLiteral("a\u200Bb.pdf")},
        {QStringLiteral("a\u00ADb.pdf"), "a.pdf", Problem::Disguised, QStringLiteral("a\u00ADb.pdf")},
        {QStringLiteral("\uFEFFa.pdf"), "a.pdf", Problem::Disguised, QStringLiteral("\uFEFFa.pdf")},
        {QStringLiteral("a\u2028b.pdf"), "a.pdf", Problem::Disguised, QStringLiteral("a\u2028b.pdf")},
        {"line1\nline2.pdf", "a.pdf", Problem::Disguised, "line1\nline2.pdf"}, // a proposal is not typed
        {"a\tb.pdf", "a.pdf", Problem::Disguised, "a\tb.pdf"},
        {"a" + QString::fromUcs4(U"\U000E0041") + ".pdf", "a.pdf", Problem::Disguised,
         "a" + QString::fromUcs4(U"\U000E0041") + ".pdf"},
        // A dot that would hide the file; a hidden file may keep one.
        {".profile", "notes.txt", Problem::Hides, ".profile"},
        {"...pdf", "a.pdf", Problem::Hides, "...pdf"},
        {".f", ".e", Problem::None, ".f"},
    };
    for (const auto &c : cases) {
        const FileNameRules::Verdict verdict = FileNameRules::checkProposal(c.name, c.current);
        EXPECT_EQ(verdict.problem, c.problem) << c.name.toStdString();
        EXPECT_EQ(verdict.name, c.trimmed) << c.name.toStdString();
    }
}

// Nothing is trimmed here. A single space is therefore not Empty, and a space before 255 letters
// makes 256 bytes, which is TooLong.
TEST(FileNameRules, TheSystemCheckTakesTheNameAsItIsAndAllowsAColon)
{
    EXPECT_EQ(FileNameRules::systemProblem("10:30 call.txt"), Problem::None);
    EXPECT_EQ(FileNameRules::systemProblem(" padded "), Problem::None);
    EXPECT_EQ(FileNameRules::systemProblem(" "), Problem::None);
    EXPECT_EQ(FileNameRules::systemProblem(""), Problem::Empty);
    EXPECT_EQ(FileNameRules::systemProblem(".."), Problem::DotName);
    EXPECT_EQ(FileNameRules::systemProblem("a/b"), Problem::Slash);
    EXPECT_EQ(FileNameRules::systemProblem(QString("a") + QChar(0)), Problem::Nul);
    EXPECT_EQ(FileNameRules::systemProblem(" " + QString(255, u'a')), Problem::TooLong);
}

TEST(FileNameRules, EachRefusalIsSaidInTheInterfaceLanguage)
{
    const struct
    {
        QString name;
        const char *zh;
        const char *en;
    } cases[] = {
        {"a:b", "名字不合法（不能含 / 或 :）", "Invalid name (cannot contain / or :)"},
        {"", "名字不合法（不能含 / 或 :）", "Invalid name (cannot contain / or :)"},
        {QString(256, u'a'), "名称太长", "The name is too long"},
        {QStringLiteral("a\u202Eb"), "目标名称含有控制字符、文字方向控制字符或不可见字符：a\\u202Eb",
         "The target name contains control, text-direction or invisible characters: a\\u202Eb"},
        {".x", "名字不合法（不能含 / 或 :）", "Invalid name (cannot contain / or :)"},
    };
    for (const auto &c : cases) {
        const FileNameRules::Verdict verdict = FileNameRules::checkProposal(c.name, "x.txt");
        ASSERT_FALSE(verdict.ok()) << c.name.toStdString();
        // The language object is declared inside the loop, so each row starts from zh-Hans again.
        ScopedLanguage language("zh-Hans");
        EXPECT_EQ(FileNameRules::problemText(verdict), QString::fromUtf8(c.zh));
        language.set("en");
        EXPECT_EQ(FileNameRules::problemText(verdict), QString::fromUtf8(c.en));
    }
    // An accepted name has no problem text.
    EXPECT_TRUE(FileNameRules::problemText(FileNameRules::check("fine.txt")).isEmpty());
}
