/*
 * Tests how the interface language is chosen and applied. Loc picks a language from the system's
 * preferred list or from a stored override, and setOverride switches tables, raises the revision
 * and mirrors the choice into Defaults. StringsTable parses .strings text with escapes and plural
 * variants, and L formats a key, using the argument marked with Count to pick the singular or
 * plural form. A probe program started through a symbolic link shows that a table is looked up
 * beside the real file and that a translation with other placeholders is not used. The tests that
 * set an override clear it before they end, so later tests see the system language.
 */
#include "Defaults.h"
#include "Localization.h"
#include "StringsTable.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The first entry whose language is Chinese or English wins, whatever its region or script.
// zh-Hant-TW after fr-FR still gives zh-Hans, en-GB before zh-Hans gives en, and ZH-hk shows that
// case is ignored. No matching entry and an empty list both give en.
TEST(Localization, ResolveSystemTakesTheFirstChineseOrEnglishLanguage)
{
    const struct
    {
        QStringList preferred;
        const char *expected;
    } cases[] = {
        {{"fr-FR", "zh-Hant-TW"}, "zh-Hans"},
        {{"fr-FR", "de"}, "en"},
        {{"en-GB", "zh-Hans"}, "en"},
        {{"ZH-hk"}, "zh-Hans"},
        {{}, "en"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Loc::resolveSystem(c.preferred), QString::fromUtf8(c.expected))
            << c.preferred.join(u',').toStdString();
}

// An override naming a language without a table, here ja, counts as no override, so resolve falls
// back to the system's choice. The key is removed afterwards so the shared Defaults do not carry
// it into later tests.
TEST(Localization, UnsupportedOverrideIsIgnored)
{
    Defaults::shared().setValue(Loc::overrideKey, QStringLiteral("ja"));
    EXPECT_FALSE(Loc::shared().override().has_value());
    EXPECT_EQ(Loc::resolve(), Loc::resolveSystem());
    Defaults::shared().remove(Loc::overrideKey);
}

TEST(Localization, SetOverrideSwitchesAtOnceAndBumpsRevisionOnce)
{
    Loc &loc = Loc::shared();
    loc.setOverride(QStringLiteral("zh-Hans"));
    // Under zh-Hans the keys are the Chinese texts themselves, so a key reads as itself and
    // arguments are only formatted into it, as 3 is here.
    const QString key = QStringLiteral("该操作已撤销，无法重复撤销");
    EXPECT_EQ(L(key), key);
    EXPECT_EQ(L("已移到废纸篓 %lld 项", 3), QStringLiteral("已移到废纸篓 3 项"));

    // The spy starts after the switch to Chinese, so only the switch to English is counted, and it
    // must raise the revision and signal exactly once.
    QSignalSpy spy(&loc, &Loc::revisionChanged);
    const int before = loc.revision();
    loc.setOverride(QStringLiteral("en"));
    EXPECT_EQ(loc.revision(), before + 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(loc.language(), QStringLiteral("en"));
    EXPECT_EQ(L(key), QStringLiteral("This operation has already been undone and cannot be undone again"));
    // The override is also written as a one-element AppleLanguages list.
    EXPECT_EQ(Defaults::shared().value(QStringLiteral("AppleLanguages")).toStringList(),
              QStringList{QStringLiteral("en")});
    // A key the English table lacks shows the Chinese key.
    EXPECT_EQ(L("表里没有的键"), QStringLiteral("表里没有的键"));

    // Clearing the override removes both stored keys and returns to the system's language; this
    // counts as a second bump, giving before + 2.
    loc.setOverride(std::nullopt);
    EXPECT_FALSE(Defaults::shared().contains(Loc::overrideKey));
    EXPECT_FALSE(Defaults::shared().contains(QStringLiteral("AppleLanguages")));
    EXPECT_EQ(loc.language(), Loc::resolveSystem());
    EXPECT_EQ(loc.revision(), before + 2);
}

TEST(Localization, StringsParserHandlesEscapesAndRejectsBadTables)
{
    // One input holds a key with an escaped quote, a value with \n, an escaped backslash and a \U
    // escape that must come out as é, a // comment line, and an unquoted key bare.
    const auto table = StringsTable::parse(QStringLiteral(
        "\"a\\\"b\" = \"line\\nnext \\\\ \\U00e9\";\n// note\nbare = \"x\";"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->texts.value(QStringLiteral("a\"b")), QStringLiteral("line\nnext \\ é"));
    EXPECT_EQ(table->texts.value(QStringLiteral("bare")), QStringLiteral("x"));
    // Empty input is a valid empty table, not a parse failure.
    EXPECT_TRUE(StringsTable::parse(QString())->isEmpty());

    // These lack the final ';', lack the '=', leave the value unterminated, and leave a block
    // comment open; each must give no table at all.
    for (const char *bad : {"\"a\" = \"b\"", "\"a\" \"b\";", "\"a\" = \"b;", "/* open"})
        EXPECT_FALSE(StringsTable::parse(QString::fromUtf8(bad))) << bad;
}

TEST(Localization, StringsParserReadsPluralVariants)
{
    // A brace block holds one text per plural category. The plain texts map keeps the other
    // variant, text falls back to other for a category the key lacks, such as few, and a key with
    // a single text answers it for any category. A key missing from the table gives no value.
    const auto table = StringsTable::parse(QStringLiteral(R"(
        "%lld 项" = { one = "%lld item"; other = "%lld items"; };
        "只有 other" = {other = "only other";};
        "单一" = "single";
    )"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->texts.value(QStringLiteral("%lld 项")), QStringLiteral("%lld items"));
    EXPECT_EQ(table->text(QStringLiteral("%lld 项"), QStringLiteral("one")), QStringLiteral("%lld item"));
    EXPECT_EQ(table->text(QStringLiteral("%lld 项"), QStringLiteral("few")), QStringLiteral("%lld items"));
    EXPECT_EQ(table->text(QStringLiteral("只有 other"), QStringLiteral("one")), QStringLiteral("only other"));
    EXPECT_EQ(table->text(QStringLiteral("单一"), QStringLiteral("one")), QStringLiteral("single"));
    EXPECT_FALSE(table->text(QStringLiteral("缺"), QStringLiteral("one")));

    // A later single text replaces earlier variants of the same key.
    const auto replaced = StringsTable::parse(QStringLiteral(
        R"("k" = { one = "1"; other = "n"; }; "k" = "plain";)"));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->text(QStringLiteral("k"), QStringLiteral("one")), QStringLiteral("plain"));

    // Any one of these entries makes the whole table fail to parse, not just the entry.
    for (const char *bad : {
             R"("k" = { one = "x"; };)",                        // no "other"
             R"("k" = { one = "x"; other = "y"; single = "z"; };)", // not a plural category
             R"("k" = { other = "x"; other = "y"; };)",         // a category twice
             R"("k" = { other = "x" };)",                       // variant without ';'
             R"("k" = { other = "x"; })",                       // entry without ';'
             R"("k" = { other = "x"; )",                        // unclosed
             R"("k" = { other = { one = "x"; }; };)",           // nested twice
         })
        EXPECT_FALSE(StringsTable::parse(QString::fromUtf8(bad))) << bad;
}

// English gives one only for exactly 1, so 0, 21 and 101 are other. Chinese has no singular form,
// so every count is other.
TEST(Localization, PluralCategoryOfACount)
{
    const struct
    {
        const char *language;
        qlonglong count;
        const char *category;
    } cases[] = {
        {"en", 0, "other"},      {"en", 1, "one"},        {"en", 2, "other"},
        {"en", 21, "other"},     {"en", 101, "other"},    {"zh-Hans", 1, "other"},
        {"zh-Hans", 0, "other"}, {"zh-Hans", 2, "other"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Loc::pluralCategory(QString::fromLatin1(c.language), c.count),
                  QString::fromLatin1(c.category))
            << c.language << " " << c.count;
}

// The same counts are shown in both languages. English picks item for 1 and items otherwise,
// Chinese has a single form, and both group thousands, so 20000 appears as 20,000.
TEST(Localization, CountPicksThePluralVariantOfTheInterfaceLanguage)
{
    Loc &loc = Loc::shared();
    const struct
    {
        qlonglong count;
        const char *en;
        const char *zh;
    } cases[] = {
        {0, "Copied 0 items", "已复制 0 项"},
        {1, "Copied 1 item", "已复制 1 项"},
        {2, "Copied 2 items", "已复制 2 项"},
        {21, "Copied 21 items", "已复制 21 项"},
        {20000, "Copied 20,000 items", "已复制 20,000 项"},
    };
    for (const char *language : {"en", "zh-Hans"}) {
        loc.setOverride(QString::fromLatin1(language));
        const bool en = QByteArray(language) == "en";
        for (const auto &c : cases)
            EXPECT_EQ(L("已复制 %lld 项", Count(c.count)), QString::fromUtf8(en ? c.en : c.zh))
                << language << " " << c.count;
    }

    // Count marks the argument that decides the form. In the second call the unmarked 3 comes
    // first, yet the marked 1 still makes the English singular. A key without variants formats a
    // Count like a plain number.
    loc.setOverride(QStringLiteral("en"));
    // The count need not be the first argument, and only the marked number picks the form.
    EXPECT_EQ(L("已移到废纸篓 %lld 项，%lld 项失败：%@", Count(1), 2, QStringLiteral("busy")),
              QStringLiteral("Moved 1 item to the Trash; 2 failed: busy"));
    EXPECT_EQ(L("计划的 %lld 项操作只完成了 %lld 项，且未能记入事务记录（%@）：%@", 3, Count(1),
                QStringLiteral("x"), QStringLiteral("y")),
              QStringLiteral("Only 1 of the plan's 3 operations was carried out, and it could not be "
                             "recorded (x): y"));
    // A text without variants reads the same with a count.
    EXPECT_EQ(L("%@ 副本 %lld", QStringLiteral("a"), Count(1)), QStringLiteral("a copy 1"));
    // Back to the system language for the tests that follow.
    loc.setOverride(std::nullopt);
}

TEST(Localization, UnreadableTableLoadsEmpty)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("broken"));
    TestSupport::writeFile(dir + "/x.strings", "\"unterminated = ");
    // load gives no table both for a file that fails to parse and for a file that does not exist.
    EXPECT_FALSE(StringsTable::load(dir + "/x.strings"));
    EXPECT_FALSE(StringsTable::load(dir + "/missing.strings"));
}

// Runs a separate probe program, so the table lookup starts from a real program path. Each test
// gets a fresh copy of the program and a fresh link from SetUp.
class LinkedProbe : public testing::Test
{
protected:
    // A copy of the probe executable with its own English table, started through a
    // symbolic link in another folder.
    void SetUp() override
    {
        real = TestSupport::makeFolder(QStringLiteral("app/real"));
        // The link sits in an unrelated folder that has no table, so a lookup based on the link's
        // own folder would find nothing.
        link = TestSupport::makeFolder(QStringLiteral("elsewhere")) + "/probe";
        ASSERT_TRUE(QFile::copy(QStringLiteral(MAROVEL_TEST_PROBE), real + "/probe"));
        // Each of the last three keys has one placeholder. Two of the translations deliberately
        // differ from their key in the number or the kind of their placeholders, as the notes in
        // the table say.
        TestSupport::writeFile(real + "/en.lproj/Localizable.strings", R"(
            /* comment */ "你好" = "Hello from beside";
            "%@ 项" = "%@ items %@";   // would read a missing argument
            "%lld 个" = "%@ pieces";     // another kind of argument
            "好 %@" = "Good %@";
        )");
        // symlink returns 0 on success; any other result stops the test before it runs.
        ASSERT_EQ(::symlink(QFile::encodeName(real + "/probe").constData(),
                            QFile::encodeName(link).constData()),
                  0);
    }

    // Starts the probe through the link with the English override added and returns what it
    // printed. A probe still running after 20 seconds gives <timeout>, so a hang fails the
    // comparison instead of blocking the run.
    QString run(const QStringList &arguments)
    {
        QProcess probe;
        probe.start(link, arguments + QStringList{"-appLanguageOverride", "en"});
        if (!probe.waitForFinished(20000))
            return QStringLiteral("<timeout>");
        return QString::fromUtf8(probe.readAllStandardOutput());
    }

    QString real;
    QString link;
};

TEST_F(LinkedProbe, FindsTheTableBesideItsRealFile)
{
    // The reported path lies under the real folder, which shows the link was resolved before
    // looking beside the program.
    EXPECT_EQ(run({"resource-url", "en"}), real + "/en.lproj/Localizable.strings");
    EXPECT_EQ(run({"translate", "你好"}), QStringLiteral("Hello from beside"));
}

// A translation whose placeholders differ from its key's is set aside and the key itself is
// formatted, so 3 and 4 appear in the Chinese text. A translation with matching placeholders, Good
// %@, is used.
TEST_F(LinkedProbe, TranslationWithOtherPlaceholdersFallsBackToTheKey)
{
    EXPECT_EQ(run({"format", "好 %@", "x"}), QStringLiteral("Good x"));
    EXPECT_EQ(run({"format", "%@ 项", "3"}), QStringLiteral("3 项"));
    EXPECT_EQ(run({"format", "%lld 个", "4"}), QStringLiteral("4 个"));
}

TEST(Localization, BuildTreeTablesAreFoundLikeInstalledOnes)
{
    // From the build tree, resourceURL finds the English table under the build's share folder,
    // given as a cleaned path. A language without a folder there gives no URL.
    const auto url = Loc::resourceURL(QStringLiteral("en"));
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, QDir::cleanPath(QStringLiteral(MAROVEL_BUILD_SHARE_DIR)
                                    + "/en.lproj/Localizable.strings"));
    EXPECT_FALSE(Loc::resourceURL(QStringLiteral("xx")));
}

} // namespace
