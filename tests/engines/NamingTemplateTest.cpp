// The naming template: rendering, its stored form, loading with the older flag, and the
// application-wide store.
#include "Defaults.h"
#include "NamingTemplate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Position = NamingTemplate::DatePosition;
using Style = NamingTemplate::DateStyle;
using Sep = NamingTemplate::Separator;

// Removes both stored keys, so the next load finds neither the template data nor the older
// include-date flag and falls back to the default template.
void clearStored()
{
    Defaults::shared().remove(NamingTemplate::storageKey);
    Defaults::shared().remove(NamingTemplate::includeDateKey);
}

// The first row shows the default template: date first, in year-month-day form, joined by an
// underscore. In the second row, suffix with ymdCompact and hyphen turns "2024-03-15" into
// "20240315" and gives "Report-20240315.pdf".
TEST(NamingTemplate, RendersNamesForEveryPositionStyleAndSeparator)
{
    // Rows hold UTF-8 C strings that are converted at use, so bases such as the Chinese one can be
    // written as they are. An empty ext adds no dot, as "2024-03 Report" shows.
    struct Case {
        NamingTemplate t;
        const char *base;
        const char *date;
        const char *ext;
        const char *expected;
    };
    const Case cases[] = {
        {{}, "Report", "2024-03-15", "pdf", "2024-03-15_Report.pdf"},
        {{Position::suffix, Style::ymdCompact, Sep::hyphen}, "Report", "2024-03-15", "pdf", "Report-20240315.pdf"},
        {{Position::prefix, Style::ym, Sep::space}, "Report", "2024-03-15", "", "2024-03 Report"},
        {{Position::suffix, Style::ymd, Sep::dot}, "Report", "2024-03-15", "pdf", "Report.2024-03-15.pdf"},
        {{Position::none, Style::ymd, Sep::underscore}, "  Report  ", "2024-03-15", "pdf", "Report.pdf"},
        // Tabs and other space characters around the base go; line breaks are not spaces.
        {{}, "\t\u3000Report\u00a0", "2024-03-15", "pdf", "2024-03-15_Report.pdf"},
        {{}, "Report\n", "2024-03-15", "", "2024-03-15_Report\n"},
        // No date is put before or after an empty base.
        {{}, "", "2024-03-15", "pdf", ".pdf"},
        {{Position::suffix, Style::ym, Sep::hyphen}, "   ", "2024-03-15", "pdf", ".pdf"},
        {{}, "", "2024-03-15", "", ""},
        // An empty or blank date leaves the base alone.
        {{}, "Report", "", "pdf", "Report.pdf"},
        {{Position::suffix, Style::ymdCompact, Sep::hyphen}, "Report", " \t", "pdf", "Report.pdf"},
        // A date not in year-month-day form is used unchanged in every style.
        {{Position::prefix, Style::ymdCompact, Sep::underscore}, "Report", "2024/03/15", "pdf", "2024/03/15_Report.pdf"},
        {{Position::suffix, Style::ym, Sep::underscore}, "Report", "2024/03/15", "pdf", "Report_2024/03/15.pdf"},
        {{Position::prefix, Style::ym, Sep::underscore}, "Report", "24-03-15", "pdf", "24-03-15_Report.pdf"},
        {{Position::prefix, Style::ymdCompact, Sep::underscore}, "Report", "24-03-15", "pdf", "24-03-15_Report.pdf"},
        {{Position::prefix, Style::ym, Sep::underscore}, "Report", "2024-03", "pdf", "2024-03_Report.pdf"},
        // The date is trimmed; empty pieces between hyphens are skipped.
        {{Position::prefix, Style::ymdCompact, Sep::underscore}, "Report", " 2024--03-15 ", "txt", "20240315_Report.txt"},
        {{Position::prefix, Style::ymd, Sep::underscore}, "Report", " 2024-03-15 ", "txt", "2024-03-15_Report.txt"},
        {{Position::prefix, Style::ymdCompact, Sep::hyphen}, "发票", "2024-03-15", "pdf", "20240315-发票.pdf"},
    };
    for (const Case &c : cases) {
        // Rows have no labels, so the streamed base, date and extension identify a failing row.
        EXPECT_EQ(c.t.render(QString::fromUtf8(c.base), QString::fromUtf8(c.date), QString::fromUtf8(c.ext)),
                  QString::fromUtf8(c.expected))
            << c.base << " | " << c.date << " | " << c.ext;
    }
}

// Raw values are the exact stored text. The loop's strings differ from them only by case, a
// trailing space or missing characters, or are not values at all, and every parser rejects each of
// them with a result that tests false.
TEST(NamingTemplate, RawValuesAreExactAndInDeclarationOrder)
{
    QStringList positions, styles, separators;
    for (auto p : NamingTemplate::allDatePositions())
        positions << NamingTemplate::rawValue(p);
    for (auto s : NamingTemplate::allDateStyles())
        styles << NamingTemplate::rawValue(s);
    for (auto s : NamingTemplate::allSeparators())
        separators << NamingTemplate::rawValue(s);
    EXPECT_EQ(positions, QStringList({"prefix", "suffix", "none"}));
    EXPECT_EQ(styles, QStringList({"ymd", "ymdCompact", "ym"}));
    EXPECT_EQ(separators, QStringList({"_", "-", " ", "."}));

    // A single space is a valid raw value only for separators, so it is checked once here, outside
    // the loop.
    EXPECT_EQ(NamingTemplate::separatorFromRaw(" "), Sep::space);
    for (const char *raw : {"Prefix", "prefix ", "", "~", "ymdcompact"}) {
        EXPECT_FALSE(NamingTemplate::datePositionFromRaw(raw)) << raw;
        EXPECT_FALSE(NamingTemplate::dateStyleFromRaw(raw)) << raw;
        EXPECT_FALSE(NamingTemplate::separatorFromRaw(raw)) << raw;
    }
}

// persist writes two keys: a JSON object with three text members under storageKey, and the older
// boolean under includeDateKey. The boolean is false for position none here and true for suffix
// below.
TEST(NamingTemplate, PersistWritesTheJsonDataAndTheOlderFlag)
{
    const NamingTemplate t{Position::none, Style::ym, Sep::dot};
    t.persist();
    const QByteArray data = Defaults::shared().data(NamingTemplate::storageKey);
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    EXPECT_EQ(object, QJsonObject({{"datePosition", "none"}, {"dateStyle", "ym"}, {"separator", "."}}));
    EXPECT_EQ(Defaults::shared().value(NamingTemplate::includeDateKey), QVariant(false));
    EXPECT_EQ(NamingTemplate::loadOrMigrate(), t);

    // Any position other than none turns the older flag back on.
    NamingTemplate{Position::suffix, Style::ymd, Sep::space}.persist();
    EXPECT_EQ(Defaults::shared().value(NamingTemplate::includeDateKey), QVariant(true));

    // The stored form survives a fresh read of the settings file.
    Defaults::shared().sync();
    EXPECT_EQ(NamingTemplate::loadOrMigrate(), (NamingTemplate{Position::suffix, Style::ymd, Sep::space}));
}

// Order traced by the rows: data that decodes to all three known text members wins, and unknown
// members are ignored. Otherwise only a real boolean flag counts, where false means no date. With
// neither, the default template is used. Loading must leave both keys exactly as seeded.
TEST(NamingTemplate, LoadingFallsBackToTheOlderFlagThenTheDefaultAndWritesNothing)
{
    // withoutDate is the default template with the date off. A false flag gives it even when the
    // rejected JSON named other values, such as prefix and a tilde.
    const NamingTemplate withDate{};
    const NamingTemplate withoutDate{Position::none, Style::ymd, Sep::underscore};
    struct Case {
        const char *name;
        QVariant stored; // invalid: absent
        QVariant flag;   // invalid: absent
        NamingTemplate expected;
    };
    // The "extra" member checks that members the loader does not know are not a reason to reject
    // the data.
    const QByteArray valid = R"({"datePosition":"suffix","dateStyle":"ym","separator":"-","extra":1})";
    const Case cases[] = {
        {"nothing stored", {}, {}, withDate},
        {"valid data wins over the flag", valid, false, {Position::suffix, Style::ym, Sep::hyphen}},
        {"tilde separator, flag false", QByteArray(R"({"datePosition":"prefix","dateStyle":"ymd","separator":"~"})"), false, withoutDate},
        {"missing member, flag true", QByteArray(R"({"datePosition":"suffix","dateStyle":"ym"})"), true, withDate},
        {"member not text", QByteArray(R"({"datePosition":"suffix","dateStyle":"ym","separator":1})"), false, withoutDate},
        {"not JSON", QByteArray("prefix/ymd/_"), {}, withDate},
        {"JSON array", QByteArray(R"(["prefix","ymd","_"])"), {}, withDate},
        {"text instead of data", QString::fromUtf8(valid), {}, withDate},
        {"flag false alone", {}, false, withoutDate},
        {"flag true alone", {}, true, withDate},
        {"flag as text is ignored", {}, QStringLiteral("false"), withDate},
        {"flag as number is ignored", {}, 0, withDate},
    };
    for (const Case &c : cases) {
        // Cleared on every pass so keys seeded by the previous row cannot decide this one.
        clearStored();
        if (c.stored.isValid())
            Defaults::shared().setValue(NamingTemplate::storageKey, c.stored);
        if (c.flag.isValid())
            Defaults::shared().setValue(NamingTemplate::includeDateKey, c.flag);

        // The spy is made after seeding, so it counts only writes made by loadOrMigrate itself.
        QSignalSpy writes(&Defaults::shared(), &Defaults::changed);
        EXPECT_EQ(NamingTemplate::loadOrMigrate(), c.expected) << c.name;
        EXPECT_EQ(writes.count(), 0) << c.name;
        // c.stored is an invalid variant when absent, so this also checks that loading created no
        // key.
        EXPECT_EQ(Defaults::shared().value(NamingTemplate::storageKey), c.stored) << c.name;
        EXPECT_EQ(Defaults::shared().value(NamingTemplate::includeDateKey), c.flag) << c.name;
    }
}

// The store reads the settings once, when it is built. With a dated template, the position to
// restore is the template's own position.
TEST(NamingStore, LoadsOnceAndRemembersTheLastDatePosition)
{
    NamingTemplate{Position::suffix, Style::ymdCompact, Sep::hyphen}.persist();
    NamingStore store;
    EXPECT_EQ(store.currentTemplate(), (NamingTemplate{Position::suffix, Style::ymdCompact, Sep::hyphen}));
    EXPECT_EQ(store.lastDatePosition(), Position::suffix);

    // Changes other code makes to the settings are not read back.
    NamingTemplate{Position::none, Style::ym, Sep::dot}.persist();
    EXPECT_EQ(store.currentTemplate().datePosition, Position::suffix);

    // With no data and a false flag, the store starts with no date and falls back to prefix, the
    // default position, as the position to restore.
    clearStored();
    Defaults::shared().setValue(NamingTemplate::includeDateKey, false);
    NamingStore withoutDate;
    EXPECT_EQ(withoutDate.currentTemplate().datePosition, Position::none);
    EXPECT_EQ(withoutDate.lastDatePosition(), Position::prefix);
}

// setTemplate writes both keys on every call. templateChanged fires only when the template differs
// from the current one. lastDatePositionChanged fires only when a position other than none differs
// from the remembered one.
TEST(NamingStore, TellsObserversOnlyOfChangesButPersistsEveryAssignment)
{
    clearStored();
    NamingStore store;
    QSignalSpy templateChanges(&store, &NamingStore::templateChanged);
    QSignalSpy positionChanges(&store, &NamingStore::lastDatePositionChanged);

    // Someone else changed the stored keys; assigning the same template writes them back.
    Defaults::shared().setValue(NamingTemplate::storageKey, QByteArray("garbage"));
    Defaults::shared().setValue(NamingTemplate::includeDateKey, false);
    // The default template equals the store's current one, so no signal fires, yet the garbage
    // data and the false flag are overwritten: decode reads the default back and the flag is true
    // again.
    store.setTemplate(NamingTemplate{});
    EXPECT_EQ(templateChanges.count(), 0);
    EXPECT_EQ(positionChanges.count(), 0);
    EXPECT_EQ(NamingTemplate::decode(Defaults::shared().data(NamingTemplate::storageKey)), NamingTemplate{});
    EXPECT_EQ(Defaults::shared().value(NamingTemplate::includeDateKey), QVariant(true));

    // Turning the date off keeps the position to restore.
    store.setTemplate({Position::none, Style::ymd, Sep::underscore});
    EXPECT_EQ(templateChanges.count(), 1);
    EXPECT_EQ(positionChanges.count(), 0);
    // Position none is never remembered, so prefix from the default template is kept.
    EXPECT_EQ(store.lastDatePosition(), Position::prefix);
    EXPECT_EQ(Defaults::shared().value(NamingTemplate::includeDateKey), QVariant(false));

    // Suffix differs both from the current template and from the remembered prefix, so each signal
    // fires once and the new position is also stored.
    store.setTemplate({Position::suffix, Style::ymd, Sep::underscore});
    EXPECT_EQ(templateChanges.count(), 2);
    EXPECT_EQ(positionChanges.count(), 1);
    EXPECT_EQ(store.lastDatePosition(), Position::suffix);
    EXPECT_EQ(NamingTemplate::loadOrMigrate().datePosition, Position::suffix);

    // Assigning the remembered position again emits nothing; only the change to prefix counts.
    store.setLastDatePosition(Position::suffix);
    EXPECT_EQ(positionChanges.count(), 1);
    store.setLastDatePosition(Position::prefix);
    EXPECT_EQ(positionChanges.count(), 2);
}

// reload reads the settings again, updates both the template and the position to restore, and
// emits templateChanged only when the loaded template differs.
TEST(NamingStore, ReloadReadsTheSettingsAgain)
{
    clearStored();
    NamingStore store;
    QSignalSpy templateChanges(&store, &NamingStore::templateChanged);

    // Another settings file (the next test's) holds another template.
    NamingTemplate{Position::suffix, Style::ym, Sep::dot}.persist();
    store.reload();
    EXPECT_EQ(store.currentTemplate(), (NamingTemplate{Position::suffix, Style::ym, Sep::dot}));
    EXPECT_EQ(store.lastDatePosition(), Position::suffix);
    EXPECT_EQ(templateChanges.count(), 1);

    // The settings are unchanged since the last reload, so the count stays at one.
    store.reload();
    EXPECT_EQ(templateChanges.count(), 1) << "nothing changed";

    // A fresh file: the default template, and the position to restore starts over.
    store.setTemplate({Position::none, Style::ym, Sep::dot});
    clearStored();
    store.reload();
    EXPECT_EQ(store.currentTemplate(), NamingTemplate{});
    EXPECT_EQ(store.lastDatePosition(), Position::prefix);
    // Three changes in all: the first reload to suffix, the assignment of position none, and the
    // reload back to the default. The remembered suffix gives way to the default's prefix.
    EXPECT_EQ(templateChanges.count(), 3);
}

} // namespace
