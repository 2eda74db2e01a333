// The character set an archive's unflagged names are read in, and how names that do not
// read are shown.
#include "ArchiveNames.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using ArchiveNames::Family;

const QByteArray gbk = "\xB7\xA2\xC6\xB1" "2024.pdf";   // 发票2024.pdf
const QByteArray shiftJis = "\x90\xBF\x8B\x81\x8F\x91.pdf"; // 請求書.pdf
const QByteArray big5 = "\xB3\xF8\xA7\x69.doc";          // 報告.doc

TEST(ArchiveNames, OneCharacterSetIsChosenForAllOfAnArchivesNames)
{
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
        {{shiftJis}, Family::zip, "ja_JP", "CP932"},
        {{big5}, Family::zip, "zh_TW", "BIG5"},
        {{big5}, Family::zip, "zh_HK", "BIG5"},
        // One name that does not read in a set rules it out for the whole archive.
        {{shiftJis, latin1}, Family::zip, "ja_JP", "CP437"},
        {{gbk, latin1}, Family::zip, "zh_CN", "CP437"},
        {{latin1, utf8}, Family::tar, "de_DE", "CP1252"},
        {{"\x81.txt", latin1}, Family::tar, "en_US", "ISO-8859-1"}, // 0x81 is not CP1252
        // The Western set of zip follows the locale's Windows.
        {{"Gr\x94\xE1" "e.txt"}, Family::zip, "de_DE", "CP850"},
        {{"Gr\x94\xE1" "e.txt"}, Family::zip, "en_US", "CP437"},
    };
    for (const auto &c : cases) {
        const QByteArray chosen = ArchiveNames::charsetFor(c.names, c.family, QLocale(c.locale));
        EXPECT_EQ(chosen, c.charset) << c.locale << " " << c.names.join(' ').toHex(' ').constData();
    }
    EXPECT_EQ(ArchiveNames::decoded("\x82\x9A", "CP437"), QStringLiteral("éÜ"));
    EXPECT_EQ(ArchiveNames::decoded("caf\xE9", "GB18030"), std::nullopt); // cut short
    EXPECT_EQ(ArchiveNames::decoded("caf\xE9", "UTF-8"), std::nullopt);
}

// Archives from Windows and old Linux systems read in their makers' script whatever the
// reader's locale. Every Western name here also reads as GB18030 (as Chinese nobody would
// write), so only the plausibility of the two readings tells them apart.
TEST(ArchiveNames, NamesReadInTheScriptTheirMakerWrote)
{
    const struct
    {
        const char *what;
        QList<QByteArray> names;
        Family family;
        QStringList locales;
        QStringList read;
        bool western;
    } cases[] = {
        {"German Windows zip (CP850)",
         {"Gr\x94\xE1" "e.txt", "Best\x84tigung.pdf", "\x9A" "bersicht.ods"},
         Family::zip, {"de_DE", "fr_FR", "en_US", "zh_CN"},
         {"Größe.txt", "Bestätigung.pdf", "Übersicht.ods"}, true},
        {"French Windows zip (CP850)",
         {"Facture r\x82gl\x82" "e.pdf", "Re\x87u h\x93tel.pdf"},
         Family::zip, {"de_DE", "fr_FR", "en_US", "zh_CN"},
         {"Facture réglée.pdf", "Reçu hôtel.pdf"}, true},
        {"German Latin-1 tar",
         {"M\xFCller Rechnung.pdf", "Gr\xF6\xDF" "e.txt", "\xDC" "bersicht.ods"},
         Family::tar, {"de_DE", "fr_FR", "en_US", "zh_CN"},
         {"Müller Rechnung.pdf", "Größe.txt", "Übersicht.ods"}, true},
        {"French CP1252 tar",
         {"Facture r\xE9gl\xE9" "e.pdf", "Re\xE7u h\xF4tel.pdf", "Devis\x96" "Fran\xE7ois.pdf"},
         Family::tar, {"de_DE", "fr_FR", "en_US", "zh_CN"},
         {"Facture réglée.pdf", "Reçu hôtel.pdf", "Devis–François.pdf"}, true},
        {"GBK zip",
         {gbk, "\xB1\xA8\xB8\xE6/\xCB\xB5\xC3\xF7.txt"},
         Family::zip, {"zh_CN", "en_US"},
         {"发票2024.pdf", "报告/说明.txt"}, false},
        // Each byte of these reads as an accented capital in CP1252.
        {"GBK tar", {"\xD6\xD0\xCE\xC4.txt"}, Family::tar, {"zh_CN", "en_US"}, {"中文.txt"}, false},
        {"Big5 zip", {big5}, Family::zip, {"zh_TW"}, {"報告.doc"}, false},
        {"Shift-JIS zip", {shiftJis}, Family::zip, {"ja_JP"}, {"請求書.pdf"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QByteArray &name : c.names)
            ASSERT_TRUE(!c.western || ArchiveNames::decoded(name, "GB18030")) << name.toHex(' ').constData();
        for (const QString &locale : c.locales) {
            const QByteArray charset = ArchiveNames::charsetFor(c.names, c.family, QLocale(locale));
            QStringList read;
            for (const QByteArray &name : c.names)
                read << ArchiveNames::decoded(name, charset).value_or(QStringLiteral("(unread)"));
            EXPECT_EQ(read, c.read) << locale.toStdString() << " " << charset.constData();
        }
    }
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
