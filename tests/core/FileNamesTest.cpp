/*
 * Checks FileNames::splitExtension against a table, and checks that extension() and
 * withoutExtension() give the same parts for every row. The extension is the text after the last
 * dot, with its case kept. When that dot is the name's first or last character, the whole name is
 * the base.
 */
#include "FileNames.h"

#include <gtest/gtest.h>

TEST(FileNames, TheExtensionStartsAtTheLastDotUnlessItLeadsOrEnds)
{
    const struct
    {
        const char *name, *base, *ext;
    } cases[] = {
        {"report.pdf", "report", "pdf"},
        {"scan.PDF", "scan", "PDF"}, // case kept
        {"x.tar.gz", "x.tar", "gz"},
        {"a.b.Txt", "a.b", "Txt"},
        {".bashrc", ".bashrc", ""},  // a dotfile is all name
        {".config.json", ".config", "json"},
        {"README", "README", ""},
        {"notes.", "notes.", ""},    // a trailing dot starts nothing
        {"..", "..", ""},
        {"", "", ""},
        {"发票.jpeg", "发票", "jpeg"},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const FileNames::Split split = FileNames::splitExtension(name);
        EXPECT_EQ(split.base, QString::fromUtf8(c.base)) << c.name;
        EXPECT_EQ(split.extension, QString::fromUtf8(c.ext)) << c.name;
        EXPECT_EQ(FileNames::extension(name), split.extension) << c.name;
        EXPECT_EQ(FileNames::withoutExtension(name), split.base) << c.name;
    }
}
