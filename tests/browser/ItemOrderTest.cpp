/*
 * Checks how ItemOrder sorts FileItem lists built with item(), for each SortKey in both
 * directions. Folders come before files except when sorting by date. Numbers in names compare by
 * value, and case is ignored while ties are still broken strictly. Descending is the exact mirror
 * of ascending. A last test checks that a list owning its items sorts to the same rows as one
 * sharing them.
 */
#include "BrowserTestSupport.h"
#include "ItemOrder.h"
#include "Localization.h"
#include "NameCollator.h"
#include "ScopedLanguage.h"

#include <gtest/gtest.h>

using namespace BrowserTest;

namespace {

// Noon UTC on day d of one fixed month, so dates differ only by d.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 1, d), QTime(12, 0), Qt::UTC);
}

// Takes the list by value, so each case sorts a fresh copy of the same input.
QStringList sorted(QList<FileItem> items, SortKey key, bool ascending)
{
    ItemOrder::sort(items, key, ascending);
    return names(items);
}

class ItemOrderTest : public testing::Test
{
protected:
    // Fixed to English so name and kind comparisons do not depend on the machine's locale.
    ScopedLanguage uiLanguage{QStringLiteral("en")};
};

TEST_F(ItemOrderTest, EachKeyInBothDirections)
{
    // Two folders of size 0 and three files; b.txt and c.txt share size and kind, so only the name
    // tells them apart.
    const QList<FileItem> items{
        item("b.txt", false, 10, day(3), "Text"),
        item("Docs", true, 0, day(5), "Folder"),
        item("a.pdf", false, 30, day(1), "PDF"),
        item("c.txt", false, 10, day(2), "Text"),
        item("Archive", true, 0, day(4), "Folder"),
    };
    struct Case
    {
        SortKey key;
        bool ascending;
        QStringList expected;
    };
    const Case cases[] = {
        // Folders lead whatever the direction, except by date.
        {SortKey::Name, true, {"Archive", "Docs", "a.pdf", "b.txt", "c.txt"}},
        {SortKey::Name, false, {"Docs", "Archive", "c.txt", "b.txt", "a.pdf"}},
        // Equal sizes fall back to the name, and descending reverses that too.
        {SortKey::Size, true, {"Archive", "Docs", "b.txt", "c.txt", "a.pdf"}},
        {SortKey::Size, false, {"Docs", "Archive", "a.pdf", "c.txt", "b.txt"}},
        {SortKey::Kind, true, {"Archive", "Docs", "a.pdf", "b.txt", "c.txt"}},
        {SortKey::Kind, false, {"Docs", "Archive", "c.txt", "b.txt", "a.pdf"}},
        // By date folders and files mix.
        {SortKey::Date, true, {"a.pdf", "c.txt", "b.txt", "Archive", "Docs"}},
        {SortKey::Date, false, {"Docs", "Archive", "b.txt", "c.txt", "a.pdf"}},
    };
    // Each failure names the key by its raw value and gives the direction.
    for (const Case &c : cases)
        EXPECT_EQ(sorted(items, c.key, c.ascending), c.expected)
            << rawValue(c.key).toStdString() << (c.ascending ? " ascending" : " descending");
}

TEST_F(ItemOrderTest, NumbersByValueAndCaseIgnored)
{
    const QList<FileItem> items{item("file 10"), item("File 9"), item("file 100"), item("b"),
                                item("A")};
    // 9, 10 and 100 compare as numbers, and case is ignored, so "A" comes before "b" and "File 9"
    // before "file 10".
    EXPECT_EQ(sorted(items, SortKey::Name, true),
              (QStringList{"A", "b", "File 9", "file 10", "file 100"}));
}

TEST_F(ItemOrderTest, NamesThatDifferOnlyInCaseKeepAStrictOrderBothWays)
{
    // Built here because lessThan takes a collator from its caller.
    const NameCollator collator;
    const FileItem lower = item("a.txt");
    const FileItem upper = item("A.txt");
    for (const SortKey key : {SortKey::Name, SortKey::Size, SortKey::Kind, SortKey::Date}) {
        for (const bool ascending : {true, false}) {
            const bool lowerFirst = ItemOrder::lessThan(lower, upper, key, ascending, collator);
            const bool upperFirst = ItemOrder::lessThan(upper, lower, key, ascending, collator);
            // Exactly one order holds for every key and direction, so names equal but for case
            // never tie, and an item is never less than itself.
            EXPECT_NE(lowerFirst, upperFirst) << rawValue(key).toStdString() << ascending;
            EXPECT_FALSE(ItemOrder::lessThan(lower, lower, key, ascending, collator));
        }
    }
    // Descending is the exact mirror of ascending.
    const QStringList up = sorted({lower, upper, item("b.txt")}, SortKey::Name, true);
    // Given in another input order, so a match cannot come from the input order alone.
    QStringList down = sorted({upper, item("b.txt"), lower}, SortKey::Name, false);
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(up, down);
}

TEST_F(ItemOrderTest, KindTextsInNameOrderThenNames)
{
    const QList<FileItem> items{item("z", false, 0, day(1), "Text 10"),
                                item("y", false, 0, day(1), "text 9"),
                                item("x", false, 0, day(1), "Text 10")};
    // Kind texts compare like names, so "text 9" precedes "Text 10"; x and z share a kind and fall
    // back to their names.
    EXPECT_EQ(sorted(items, SortKey::Kind, true), (QStringList{"y", "x", "z"}));
}

} // namespace

// A list that is the only holder of its items is put in order within itself, cycle by
// cycle; the result is the same as for a list that shares its items with another.
TEST_F(ItemOrderTest, AListOfItsOwnSortsAsASharedOneDoes)
{
    QList<FileItem> items;
    for (int i = 0; i < 300; ++i) {
        // 37 and 300 share no factor, so n takes each value from 0 to 299 exactly once.
        const int n = (i * 37) % 300; // scrambled, so the permutation has cycles of many lengths
        items << item(QString("f%1.txt").arg(n), n % 7 == 0, (n * 13) % 11, day(1 + n % 20), "Text");
    }
    for (const SortKey key : {SortKey::Name, SortKey::Size, SortKey::Date}) {
        for (const bool ascending : {true, false}) {
            QList<FileItem> shared = items;
            QList<FileItem> own = items;
            // After detach, own holds its data alone, while shared still shares it with items.
            own.detach();
            ItemOrder::sort(shared, key, ascending);
            ItemOrder::sort(own, key, ascending);
            ASSERT_EQ(names(own), names(shared)) << rawValue(key).toStdString() << ascending;
            // Paths, sizes and dates are compared row by row too, so moved items carry all their
            // fields along.
            for (qsizetype row = 0; row < own.size(); ++row) {
                EXPECT_EQ(own[row].path, shared[row].path);
                EXPECT_EQ(own[row].size, shared[row].size);
                EXPECT_EQ(own[row].created, shared[row].created);
            }
        }
    }
    EXPECT_EQ(items.size(), 300); // the original list keeps its order and items
    EXPECT_EQ(items.first().name, "f0.txt");
}
