// The character set an archive's unflagged names are read in, and how names that do not
// read are shown.
#include "ArchiveNames.h"

#include <gtest/gtest.h>

namespace {

using ArchiveNames::Family;

TEST(ArchiveNames, OneCharacterSetIsChosenForAllOfAnArchivesNames)
{
    const QByteArray gbk = "\xB7\xA2\xC6\xB1" "2024.pdf";   // 发票2024.pdf
    const QByteArray shiftJis = "\x90\xBF\x8B\x81\x8F\x91.pdf"; // 請求書.pdf
    const QByteArray big5 = "\xB3\xF8\xA7\x69.doc";          // 報告.doc
    const QByteArray latin1 = "caf\xE9.txt";
    const QByteArray utf8 = "\xE6\x8A\xA5\xE5\x91\x8A.txt"; // 报告.txt
    const struct
    {
        QList<QByteArray> names;
        Family family;
        const char *locale;
        const char *charset;
    } cases[] = {
        {{}, Family::zip, "zh_CN", "UTF-8"},
        {{"plain.txt", utf8}, Family::zip, "ja_JP", "UTF-8"},
        {{gbk, "plain.txt"}, Family::zip, "zh_CN", "GB18030"},
        {{gbk}, Family::zip, "en_US", "GB18030"},
        {{shiftJis}, Family::tar, "zh_TW", "GB18030"}, // not Big5: no Big5 character starts with 0x90
        {{shiftJis}, Family::zip, "ja_JP", "CP932"},
        {{shiftJis}, Family::zip, "en_US", "GB18030"},
        {{big5}, Family::zip, "zh_TW", "BIG5"},
        {{big5}, Family::zip, "zh_HK", "BIG5"},
        {{big5}, Family::zip, "zh_CN", "GB18030"},
        // One name that does not read in a set rules it out for the whole archive.
        {{shiftJis, latin1}, Family::zip, "ja_JP", "CP437"},
        {{latin1}, Family::zip, "zh_CN", "CP437"},
        {{latin1, utf8}, Family::tar, "de_DE", "ISO-8859-1"},
    };
    for (const auto &c : cases) {
        const QByteArray chosen = ArchiveNames::charsetFor(c.names, c.family, QLocale(c.locale));
        EXPECT_EQ(chosen, c.charset) << c.locale << " " << c.names.join(' ').toHex(' ').constData();
    }
    EXPECT_EQ(ArchiveNames::decoded(shiftJis, "CP932"), QStringLiteral("請求書.pdf"));
    EXPECT_EQ(ArchiveNames::decoded(big5, "BIG5"), QStringLiteral("報告.doc"));
    EXPECT_EQ(ArchiveNames::decoded(gbk, "GB18030"), QStringLiteral("发票2024.pdf"));
    EXPECT_EQ(ArchiveNames::decoded("\x82\x9A", "CP437"), QStringLiteral("éÜ"));
    EXPECT_EQ(ArchiveNames::decoded("caf\xE9", "GB18030"), std::nullopt); // cut short
    EXPECT_EQ(ArchiveNames::decoded("caf\xE9", "UTF-8"), std::nullopt);
}

TEST(ArchiveNames, BytesThatAreNotUtf8AreShownAsHex)
{
    const struct
    {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"caf\xC3\xA9.txt", QStringLiteral("café.txt")},
        {"bad\xFFname", QStringLiteral("bad%FFname")},
        {"cut\xE6\x8A", QStringLiteral("cut%E6%8A")},
        {"\xC3\xA9\xE9\xC3\xA9", QStringLiteral("é%E9é")},
        {QByteArray("a\0b", 3), QStringLiteral("a%00b")},
        {"100%.txt", QStringLiteral("100%.txt")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveNames::withBadBytesShown(c.bytes), c.shown) << c.bytes.toHex(' ').constData();
}

} // namespace
