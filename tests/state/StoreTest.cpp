/*
 * Tests Store, which keeps pins, recent folders, per-folder sort views and the last session as
 * four JSON files in the data folder given by MarovelPaths::appSupport(). Changes are made in
 * memory and signalled. flush() brings the files up to date, so most tests change a store, flush,
 * and then inspect the bytes or read them back through a second store. While loading, the store
 * sets aside two kinds of trouble for the window to take once: damaged files, which are copied
 * beside themselves, and unreadable files, which are reported with an errno. The helpers here
 * read, parse and write those files by name.
 */
#include "Store.h"

#include "BrowserState.h"
#include "JsonCoding.h"
#include "Localization.h"
#include "MarovelPaths.h"
#include "ScopedLanguage.h"
#include "StateTestSupport.h"
#include "SystemError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// One day in seconds, used to set the age of recents and views from Store::now().
constexpr double day = 86400;

QString dataFile(const QString &name)
{
    return MarovelPaths::appSupport() + u'/' + name;
}

QByteArray read(const QString &name)
{
    return TestSupport::readFile(dataFile(name));
}

QJsonValue parsed(const QString &name)
{
    const QJsonDocument document = QJsonDocument::fromJson(read(name));
    // The value is returned as an array or an object, by what the file holds. Bytes that do not
    // parse give an empty object.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

void writeData(const QString &name, const QByteArray &bytes)
{
    TestSupport::writeFile(dataFile(name), bytes);
}

// Writes the list in the same shape the store uses, so a test can start a store from any list it
// chooses.
void writeRecents(const QList<Store::Recent> &recents)
{
    QJsonArray array;
    for (const auto &r : recents)
        array.append(QJsonObject{{"path", r.path}, {"last", r.last}, {"hits", r.hits}});
    writeData("recents.json", QJsonDocument(array).toJson());
}

QStringList paths(const QList<Store::Recent> &recents)
{
    QStringList list;
    for (const auto &r : recents)
        list << r.path;
    return list;
}

TEST(Store, WritesCompactFilesInTheDataFolderAndReadsThemBack)
{
    const QString a = TestSupport::makeFolder("docs/报告");
    const QString b = TestSupport::makeFolder("docs/b");
    {
        Store store;
        store.togglePin(a);
        store.recordVisit(b);
        store.setSort(a, "date", false);
        store.saveSession({{a, b}, "dual", 1});
        store.flush();
    }
    // The data folder, never MAROVEL_HOME.
    EXPECT_FALSE(QFile::exists(qEnvironmentVariable("MAROVEL_HOME") + "/pins.json"));
    // The expected bytes spell each "/" as "\/" and keep the Chinese name as raw UTF-8.
    QByteArray escaped = a.toUtf8();
    escaped.replace("/", "\\/");
    EXPECT_EQ(read("pins.json"), "[\"" + escaped + "\"]"); // raw UTF-8, "\/", no white space

    const QJsonObject recent = parsed("recents.json").toArray().at(0).toObject();
    // QJsonObject lists its keys sorted, so this checks that exactly these three keys are present.
    EXPECT_EQ(recent.keys(), (QStringList{"hits", "last", "path"}));
    EXPECT_TRUE(recent["last"].isDouble()); // seconds since 2001, not ISO text
    // Within 60 seconds of the store's own clock.
    EXPECT_NEAR(recent["last"].toDouble(), Store::now(), 60);
    EXPECT_FALSE(read("recents.json").contains("\"hits\":1.0")); // an integer

    const QJsonObject view = parsed("folderviews.json").toObject()[a].toObject();
    EXPECT_EQ(view["sortKey"].toString(), "date");
    EXPECT_EQ(view["asc"], QJsonValue(false));
    EXPECT_TRUE(view["last"].isDouble());
    EXPECT_EQ(parsed("session.json").toObject(),
              (QJsonObject{{"panes", QJsonArray{a, b}}, {"layout", "dual"}, {"active", 1}}));

    // A fresh store reads everything back from the files just written.
    Store again;
    EXPECT_EQ(again.pins(), QStringList{a});
    ASSERT_EQ(again.recents().size(), 1);
    EXPECT_EQ(again.recents()[0].path, b);
    EXPECT_EQ(again.recents()[0].hits, 1);
    ASSERT_TRUE(again.sortFor(a));
    EXPECT_EQ(again.sortFor(a)->sortKey, "date");
    EXPECT_FALSE(again.sortFor(a)->asc);
    EXPECT_EQ(again.session(), (Store::Session{{a, b}, "dual", 1}));
}

TEST(Store, AMalformedFileLoadsAsEmptyAndLeavesTheOthersAlone)
{
    // These are good contents for each file. Each case below replaces one file with a malformed
    // variant while the other three stay good.
    const QByteArray pins = R"(["\/x"])";
    const QByteArray recents = R"([{"path":"\/r","last":700000000.5,"hits":3}])";
    const QByteArray views = R"({"\/v":{"sortKey":"size","asc":true,"last":700000000}})";
    const QByteArray session = R"({"panes":["\/p"],"layout":"single","active":0})";
    struct Case
    {
        const char *file;
        QByteArray bytes;
    };
    // The cases include a wrong element type, an object in place of an array, an ISO date,
    // fractional hits, a missing field, cut-off JSON, a string in place of a bool, panes given as
    // a string, and an empty file.
    const Case cases[] = {
        {"pins.json", R"(["\/x", 3])"},
        {"pins.json", R"({"0":"\/x"})"},
        {"recents.json", R"([{"path":"\/r","last":"2024-01-02T03:04:05Z","hits":3}])"}, // ISO date
        {"recents.json", R"([{"path":"\/r","last":700000000,"hits":2.5}])"},
        {"recents.json", R"([{"path":"\/r","hits":3}])"},
        {"recents.json", R"([{"path":"\/r","last":7)"},
        {"folderviews.json", R"({"\/v":{"sortKey":"size","asc":"yes","last":700000000}})"},
        {"folderviews.json", R"({"\/v":{"sortKey":"size","asc":true,"last":"2024-01-02T03:04:05Z"}})"},
        {"session.json", R"({"panes":["\/p"],"layout":"single"})"}, // no "active"
        {"session.json", R"({"panes":"\/p","layout":"single","active":0})"},
        {"session.json", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.bytes.toStdString());
        writeData("pins.json", pins);
        writeData("recents.json", recents);
        writeData("folderviews.json", views);
        writeData("session.json", session);
        writeData(c.file, c.bytes);
        const QString file = QString::fromLatin1(c.file);

        Store store;
        // Only the damaged file loads empty; the three good files still load.
        EXPECT_EQ(store.pins().isEmpty(), file == "pins.json");
        EXPECT_EQ(store.recents().isEmpty(), file == "recents.json");
        EXPECT_EQ(!store.sortFor("/v"), file == "folderviews.json");
        EXPECT_EQ(!store.session(), file == "session.json");
        EXPECT_EQ(read(c.file), c.bytes); // loading leaves the file as it is
        // and keeps a copy beside it, which the window names.
        const auto damaged = store.takeDamaged();
        ASSERT_EQ(damaged.size(), 1);
        EXPECT_TRUE(damaged[0].first.endsWith(u'/' + file));
        EXPECT_TRUE(QFileInfo(damaged[0].second).fileName().startsWith(file + ".damaged-"));
        EXPECT_EQ(TestSupport::readFile(damaged[0].second), c.bytes);
        // Each damaged file is handed out once.
        EXPECT_TRUE(store.takeDamaged().isEmpty());
    }
}

TEST(Store, VisitsCountAndTheHomeFolderIsNeverRecorded)
{
    const QString a = TestSupport::makeFolder("a");
    const QString b = TestSupport::makeFolder("b");
    Store store;
    QSignalSpy changed(&store, &Store::recentsChanged);
    // The home folder is skipped with or without a trailing slash, so no file is written and no
    // signal is sent.
    store.recordVisit(QDir::homePath());
    store.recordVisit(QDir::homePath() + "/");
    store.flush();
    EXPECT_TRUE(store.recents().isEmpty());
    EXPECT_FALSE(QFile::exists(dataFile("recents.json")));
    EXPECT_EQ(changed.count(), 0);

    store.recordVisit(a);
    store.recordVisit(b);
    const double firstVisit = store.recents()[0].last;
    store.recordVisit(a + "/"); // the same folder
    ASSERT_EQ(store.recents().size(), 2);
    EXPECT_EQ(paths(store.recents()), (QStringList{a, b})); // keeps its place
    EXPECT_EQ(store.recents()[0].hits, 2);
    EXPECT_GE(store.recents()[0].last, firstVisit);
    // Three signals, one for each recorded visit to a, b and a again; the two home visits send
    // none.
    EXPECT_EQ(changed.count(), 3);
    store.flush();
    EXPECT_EQ(parsed("recents.json").toArray().size(), 2);
}

TEST(Store, ScoreHalvesEveryThirtyDays)
{
    const double now = 800'000'000;
    struct Case
    {
        qint64 hits;
        double age; // days
        double score;
    } const cases[] = {
        {10, 60, 2.5}, {3, 0, 3}, {1, 30, 0.5}, {4, -10, 4} /* future counts as now */, {0, 0, 0},
    };
    // The score is hits × 0.5^(age / 30 days). For example, 10 hits at 60 days give 10 × 0.25 =
    // 2.5, and 1 hit at 30 days gives 0.5. A negative age counts as 0, so 4 hits stay 4.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Store::score({"/x", now - c.age * day, c.hits}, now), c.score)
            << c.hits << " hits " << c.age << " days";
}

TEST(Store, The301stVisitTrimsToTheBest300InScoreOrder)
{
    const double now = Store::now();
    QList<Store::Recent> recents;
    recents.append({"/low", now - 30 * day, 1});   // 0.5: the one to go
    recents.append({"/old", now - 60 * day, 10});  // 2.5
    for (int i = 0; i < 297; ++i)                   // 2 each, equal: keep their order
        recents.append({QStringLiteral("/same%1").arg(i), now, 2});
    recents.append({"/today", now, 3});             // 3
    writeRecents(recents);

    Store store;
    ASSERT_EQ(store.recents().size(), 300);
    // The 301st entry scores 1, which is below every other entry except /low at 0.5. So /low is
    // dropped and /new goes last: 1 + 1 + 297 + 1 = 300.
    store.recordVisit("/new"); // 1, and competes like any other
    ASSERT_EQ(store.recents().size(), 300);
    const QStringList order = paths(store.recents());
    EXPECT_EQ(order[0], "/today");
    EXPECT_EQ(order[1], "/old");
    for (int i = 0; i < 297; ++i)
        ASSERT_EQ(order[2 + i], QStringLiteral("/same%1").arg(i));
    EXPECT_EQ(order[299], "/new");
    EXPECT_FALSE(order.contains("/low"));

    store.flush();
    const QJsonArray file = parsed("recents.json").toArray();
    ASSERT_EQ(file.size(), 300);
    EXPECT_EQ(file[0].toObject()["path"].toString(), "/today");
    EXPECT_EQ(file[299].toObject()["path"].toString(), "/new");

    // 300 after a revisit: nothing is trimmed or reordered.
    store.recordVisit("/same5");
    EXPECT_EQ(store.recents().size(), 300);
    EXPECT_EQ(store.recents()[7].path, "/same5");
}

TEST(Store, TopRecentsSkipsPinnedAndVanishedFoldersButKeepsThemInTheFile)
{
    const double now = Store::now();
    QStringList folders;
    for (const char *name : {"tie1", "tie2", "pinned", "gone", "best", "weak"})
        folders << TestSupport::makeFolder(name);
    const QString &tie1 = folders[0], &tie2 = folders[1], &pinned = folders[2],
                  &gone = folders[3], &best = folders[4], &weak = folders[5];
    // The scores are: weak 2 × 0.5³ = 0.25; tie1 and tie2 about 3.9 each; pinned 50; gone 40; best
    // 9. Once the pinned and vanished folders are skipped, the order is best, tie1, tie2, weak,
    // and the two ties keep their file order.
    writeRecents({{weak, now - 90 * day, 2},
                  {tie1, now - day, 4},
                  {pinned, now, 50},
                  {tie2, now - day, 4},
                  {gone, now, 40},
                  {best, now, 9}});
    ASSERT_TRUE(QDir(gone).removeRecursively());

    Store store;
    store.togglePin(pinned);
    EXPECT_EQ(store.topRecents(8), (QStringList{best, tie1, tie2, weak}));
    EXPECT_EQ(store.topRecents(2), (QStringList{best, tie1}));
    EXPECT_TRUE(store.topRecents(0).isEmpty());
    // A count of zero or less gives no folders at all.
    EXPECT_TRUE(store.topRecents(-1).isEmpty());

    store.recordVisit(best);
    store.flush();
    const QJsonArray file = parsed("recents.json").toArray();
    QStringList stored;
    for (const QJsonValue &v : file)
        stored << v.toObject()["path"].toString();
    // The folders skipped by topRecents are still written back to the file.
    EXPECT_TRUE(stored.contains(gone));
    EXPECT_TRUE(stored.contains(pinned));
}

TEST(Store, PinsToggleUnderCanonicalEquivalence)
{
    const QString a = TestSupport::makeFolder("a");
    // A folder named with e plus a combining accent is created on disk. The precomposed é spelling
    // is canonically equivalent to it but is never created.
    const QString decomposed = TestSupport::makeFolder(QStringLiteral("cafe\u0301"));
    const QString precomposed = TestSupport::root() + QStringLiteral("/caf\u00e9");
    const QString gone = TestSupport::makeFolder("gone");

    Store store;
    QSignalSpy changed(&store, &Store::pinsChanged);
    store.togglePin(a);
    store.togglePin(decomposed);
    store.togglePin(gone);
    // Toggling a twice takes it out and then puts it back at the end.
    store.togglePin(a);
    store.togglePin(a);
    EXPECT_EQ(store.pins(), (QStringList{decomposed, gone, a})); // moved to the end
    EXPECT_TRUE(store.isPinned(precomposed));

    ASSERT_TRUE(QDir(gone).removeRecursively());
    // pinnedPaths leaves out the vanished folder, while pins() still holds it.
    EXPECT_EQ(store.pinnedPaths(), (QStringList{decomposed, a}));

    store.togglePin(precomposed); // the same name, spelled the other way
    EXPECT_EQ(store.pins(), (QStringList{gone, a}));
    // Five toggles above plus this one make six signals.
    EXPECT_EQ(changed.count(), 6);

    store.clearPins();
    store.clearPins(); // already empty: no signal, the file still says []
    EXPECT_EQ(changed.count(), 7);
    store.flush();
    EXPECT_EQ(read("pins.json"), "[]");
}

TEST(Store, FolderViewsTrimTo500NewestWhenTheyReach601)
{
    const double now = Store::now();
    QJsonObject views;
    for (int i = 0; i < 600; ++i) // view i was set i seconds after the first
        views.insert(QStringLiteral("/f%1").arg(i),
                     QJsonObject{{"sortKey", "name"}, {"asc", true}, {"last", now - 1000 + i}});
    writeData("folderviews.json", QJsonDocument(views).toJson());

    {
        Store store;
        store.setSort("/f0", "size", false); // a change, not a new folder: 600 stay
        store.flush();
        EXPECT_EQ(parsed("folderviews.json").toObject().size(), 600);
    }
    Store store;
    const auto before = store.sortFor("/f3");
    ASSERT_TRUE(before);
    EXPECT_EQ(store.sortFor("/f3"), before); // reading does not touch "last"

    store.setSort("/new", "kind", true); // 601
    store.flush();
    // Trimming keeps /new and /f0, both set just now, plus the 498 newest of the rest, /f102 to
    // /f599: 2 + 498 = 500.
    const QJsonObject file = parsed("folderviews.json").toObject();
    EXPECT_EQ(file.size(), 500);
    EXPECT_TRUE(file.contains("/new"));
    EXPECT_TRUE(file.contains("/f0")); // set again just now
    EXPECT_FALSE(file.contains("/f101"));
    EXPECT_TRUE(file.contains("/f102"));
    // The trimmed views are gone from memory too, not only from the file.
    EXPECT_FALSE(store.sortFor("/f50"));
    EXPECT_EQ(store.sortFor("/new")->sortKey, "kind");
}

TEST(Store, FolderViewKeysAreCanonicallyEquivalent)
{
    Store store;
    store.setSort(QStringLiteral("/x/cafe\u0301"), "size", true);
    ASSERT_TRUE(store.sortFor(QStringLiteral("/x/caf\u00e9")));
    store.setSort(QStringLiteral("/x/caf\u00e9/"), "date", false);
    store.flush();
    const QJsonObject file = parsed("folderviews.json").toObject();
    // The entry keeps the first spelling as its key. The trailing slash and the other spelling
    // both reach it, and only the value is replaced.
    EXPECT_EQ(file.keys(), QStringList{QStringLiteral("/x/cafe\u0301")}); // one entry
    EXPECT_EQ(file.begin()->toObject()["sortKey"].toString(), "date");
}

TEST(Store, QuickSuccessiveChangesLandInOrder)
{
    Store store;
    QStringList expected;
    // Over 400 rounds the seven folders are each toggled many times. The recents keep seven
    // entries whose hits add up to 400.
    for (int i = 0; i < 400; ++i) {
        const QString folder = QStringLiteral("/quick/%1").arg(i % 7);
        store.togglePin(folder);
        store.recordVisit(folder);
    }
    store.togglePin("/last");
    store.flush();
    const QJsonArray pins = parsed("pins.json").toArray();
    QStringList written;
    for (const QJsonValue &v : pins)
        written << v.toString();
    EXPECT_EQ(written, store.pins());
    EXPECT_EQ(written.last(), "/last");
    const QJsonArray recents = parsed("recents.json").toArray();
    ASSERT_EQ(recents.size(), 7);
    qint64 hits = 0;
    for (const QJsonValue &v : recents)
        hits += v.toObject()["hits"].toInteger();
    EXPECT_EQ(hits, 400);

    // Two changes straight after one another: the file ends with the second.
    Store fresh;
    fresh.togglePin("/one");
    fresh.togglePin("/two");
    fresh.flush();
    // The file matches the compact encoding of the pins held in memory, byte for byte.
    EXPECT_EQ(read("pins.json"), JsonCoding::compact(QJsonArray::fromStringList(fresh.pins())));
    EXPECT_TRUE(read("pins.json").endsWith(R"("\/one","\/two"])"));
}

TEST(Store, SessionSavesAndSignalsOnlyRealChanges)
{
    Store store;
    EXPECT_FALSE(store.session());
    QSignalSpy changed(&store, &Store::sessionChanged);
    const Store::Session session{{"/a", "/b", "/c"}, "triPin", 2};
    store.saveSession(session);
    // Saving an identical session again sends no signal.
    store.saveSession(session);
    EXPECT_EQ(changed.count(), 1);
    store.saveSession({{"/a"}, "single", 0});
    EXPECT_EQ(changed.count(), 2);
    store.flush();
    // A temporary store reads back the session that was flushed.
    EXPECT_EQ(Store().session(), (Store::Session{{"/a"}, "single", 0}));
}

// A file of the store that is there but cannot be read is left as it is: its value starts
// empty, the failure is said once, and no change of that run is written over it; the
// other files are read and written as ever. The read fails with an I/O error, which
// holds for root as well: the file is a link to this process's memory at address 0.
TEST(Store, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const QByteArray pins = R"(["\/x"])";
    const QByteArray recents = R"([{"path":"\/r","last":700000000.5,"hits":3}])";
    const QByteArray views = R"({"\/v":{"sortKey":"size","asc":true,"last":700000000}})";
    const QByteArray session = R"({"panes":["\/p"],"layout":"single","active":0})";
    const struct
    {
        const char *file;
        std::function<void(Store &)> change;
        std::function<bool(const Store &)> changed;
    } cases[] = {
        {"pins.json", [](Store &store) { store.togglePin("/new"); },
         [](const Store &store) { return store.pins() == QStringList{"/new"}; }},
        {"recents.json", [](Store &store) { store.recordVisit("/new"); },
         [](const Store &store) { return paths(store.recents()) == QStringList{"/new"}; }},
        {"folderviews.json", [](Store &store) { store.setSort("/new", "date", false); },
         [](const Store &store) { return store.sortFor("/new") && !store.sortFor("/v"); }},
        {"session.json", [](Store &store) { store.saveSession({{"/new"}, "dual", 1}); },
         [](const Store &store) { return store.session() == Store::Session{{"/new"}, "dual", 1}; }},
    };
    for (const auto &c : cases) {
        const QString file = QString::fromLatin1(c.file);
        SCOPED_TRACE(c.file);
        // The whole folder is cleared, so each case starts with only its own file replaced.
        QDir(MarovelPaths::appSupport()).removeRecursively(); // the last case's link with it
        writeData("pins.json", pins);
        writeData("recents.json", recents);
        writeData("folderviews.json", views);
        writeData("session.json", session);
        QFile::remove(dataFile(file));
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), dataFile(file)));

        Store store;
        QSignalSpy failed(&store, &Store::writeFailed);
        // The path comes with the errno of the failed read.
        EXPECT_EQ(store.takeUnreadable(), (QList<QPair<QString, int>>{{dataFile(file), EIO}}));
        EXPECT_TRUE(store.takeUnreadable().isEmpty()) << "said once";
        EXPECT_TRUE(store.takeDamaged().isEmpty());
        EXPECT_EQ(store.pins().isEmpty(), file == "pins.json");
        EXPECT_EQ(store.recents().isEmpty(), file == "recents.json");
        EXPECT_EQ(!store.sortFor("/v"), file == "folderviews.json");
        EXPECT_EQ(!store.session(), file == "session.json");

        c.change(store);
        // A pin change is added so that a readable file is also written in this run; in the pins
        // case, the pins file itself is the unreadable one.
        if (file != "pins.json")
            store.togglePin("/also");
        store.flush();
        EXPECT_TRUE(c.changed(store)) << "the change stays in memory";
        EXPECT_EQ(QFileInfo(dataFile(file)).symLinkTarget(), QStringLiteral("/proc/self/mem"))
            << "the unreadable file was written over";
        // Leaving the unreadable file untouched is not a failed write, so no signal is sent.
        EXPECT_EQ(failed.count(), 0);
        if (file != "pins.json") {
            EXPECT_EQ(parsed("pins.json"), QJsonArray({"/x", "/also"})) << "the other files are written";
        }
    }
}

// The window says which file it could not read, in the interface language, once: a window
// made later says nothing more. A missing file, as at a first start, is no failure.
TEST(Store, TheWindowSaysOnceWhichFileCouldNotBeRead)
{
    // With no files yet, a reload finds nothing to report.
    Store::shared().reload();
    EXPECT_TRUE(Store::shared().takeUnreadable().isEmpty()) << "a first start reads nothing and says nothing";
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), dataFile("recents.json")));
    Store::shared().reload();

    ScopedLanguage language("en");
    BrowserState first;
    // The reason first, the path last: a short status line cuts the end.
    EXPECT_EQ(first.status(), QStringLiteral("%1; it could not be read and is left as it is; changes made "
                                             "in this run are not written to it: “%2”")
                                  .arg(systemReason(EIO), dataFile("recents.json")));
    language.set("zh-Hans");
    EXPECT_EQ(first.status(), QStringLiteral("%1，无法读取；它保持原样，本次运行中的更改不会写入它：“%2”")
                                  .arg(systemReason(EIO), dataFile("recents.json")));
    BrowserState second;
    EXPECT_TRUE(second.status().isEmpty()) << second.status().toStdString();
}

// Each file of the store is signalled once while it keeps failing the same way, the data
// folder's own failure included; the memory keeps the changes.
TEST(Store, AFileThatCannotBeWrittenIsSignalledOncePerFile)
{
    const QString dir = MarovelPaths::appSupport();
    QDir(dir).removeRecursively();
    // Every write inside the data folder now fails with ENOTDIR.
    TestSupport::writeFile(dir, ""); // a file where the data folder belongs
    Store store;
    QSignalSpy failed(&store, &Store::writeFailed);
    for (int i = 0; i < 3; ++i) {
        store.togglePin("/p" + QString::number(i));
        store.recordVisit("/v");
        store.flush();
    }
    // Only pins and recents changed, so only those two files were tried. Each is signalled once
    // across the three flushes.
    ASSERT_EQ(failed.count(), 2);
    QStringList files;
    for (const QList<QVariant> &signal : failed) {
        files << signal.at(0).toString();
        EXPECT_EQ(signal.at(1).toInt(), ENOTDIR);
    }
    files.sort();
    EXPECT_EQ(files, (QStringList{dataFile("pins.json"), dataFile("recents.json")}));
    EXPECT_EQ(store.pins(), (QStringList{"/p0", "/p1", "/p2"}));
    // Three visits to /v are still counted in memory.
    EXPECT_EQ(store.recents().at(0).hits, 3);
}

} // namespace

