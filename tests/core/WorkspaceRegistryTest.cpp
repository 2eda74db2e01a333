/*
 * Drives the one shared WorkspaceRegistry through its files on disk. It covers identifiers made
 * from folder names, their numbering and reuse, path cleaning and duplicate checks, the innermost
 * workspace that holds a path, the roots file's layout, and how unreadable or partly bad files are
 * handled. The fixture holds the UI language at zh-Hans for each test, so error sentences are
 * compared with their Chinese text.
 */
#include "CoreError.h"
#include "CoreTestSupport.h"
#include "JsonCoding.h"
#include "Localization.h"
#include "MarovelPaths.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"
#include "Workspace.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

WorkspaceRegistry &registry()
{
    return WorkspaceRegistry::shared();
}

class Registry : public testing::Test
{
protected:
    ScopedLanguage uiLanguage{QStringLiteral("zh-Hans")};
};

TEST_F(Registry, SlugsAreMadeFromFolderNames)
{
    // Separators and punctuation collapse into a single hyphen, and letters are lowered, non-Latin
    // ones included. A name with no letter or digit left, such as "___" or an emoji, falls back to
    // "workspace".
    const struct
    {
        const char *name;
        const char *slug;
    } cases[] = {
        {"My Docs (2024)", "my-docs-2024"},
        {"发票 2025", "发票-2025"},
        {"___", "workspace"},
        {"Ünïcode_Names.v2", "ünïcode-names-v2"},
        {"a--b  c", "a-b-c"},
        {"2024", "2024"},
        {"😀", "workspace"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(workspaceSlug(QString::fromUtf8(c.name)), QString::fromUtf8(c.slug)) << c.name;
}

TEST_F(Registry, ListingAFreshDataFolderCreatesItAndIsEmpty)
{
    // The data folder does not exist before the first call. Listing creates it and its plans
    // folder but writes no roots file.
    EXPECT_FALSE(QFileInfo::exists(MarovelPaths::base()));
    EXPECT_TRUE(registry().list().isEmpty());
    EXPECT_TRUE(QFileInfo(MarovelPaths::plans()).isDir());
    EXPECT_FALSE(QFileInfo::exists(MarovelPaths::roots()));
    EXPECT_FALSE(registry().rootContaining(TestSupport::root()));
}

TEST_F(Registry, SameNamesGetNumberedIdentifiersAndFreedOnesAreReused)
{
    const Workspace a = registry().add(TestSupport::makeFolder("one/Docs"));
    const Workspace b = registry().add(TestSupport::makeFolder("two/Docs"));
    const Workspace c = registry().add(TestSupport::makeFolder("three/Docs"));
    EXPECT_EQ(a.id, QStringLiteral("docs"));
    EXPECT_EQ(b.id, QStringLiteral("docs-2"));
    EXPECT_EQ(c.id, QStringLiteral("docs-3"));
    EXPECT_EQ(a.name, QStringLiteral("Docs"));

    // Removing "docs" frees that identifier, so the next Docs takes it again. The new record still
    // goes to the end, because list() keeps insertion order, not identifier order.
    registry().remove(QStringLiteral("docs"));
    const Workspace d = registry().add(TestSupport::makeFolder("four/Docs"));
    EXPECT_EQ(d.id, QStringLiteral("docs"));
    QStringList order;
    for (const Workspace &w : registry().list())
        order << w.id;
    EXPECT_EQ(order, (QStringList{"docs-2", "docs-3", "docs"}));
}

TEST_F(Registry, RefusesDuplicatesFilesAndMissingFolders)
{
    const QString folder = TestSupport::makeFolder("real/Docs");
    const QString link = TestSupport::root() + "/link";
    ASSERT_EQ(::symlink(QFile::encodeName(folder).constData(), QFile::encodeName(link).constData()), 0);
    // A path written with ".." and "." is stored in its cleaned form.
    const Workspace added = registry().add(folder + "/../Docs/.");
    EXPECT_EQ(added.path, folder);

    EXPECT_EQ(errorOf([&] { registry().add(folder); }), QStringLiteral("工作区已存在：") + folder);
    // The same folder reached through a symlink is refused too, and the message names the stored
    // folder rather than the link.
    EXPECT_EQ(errorOf([&] { registry().add(link); }), QStringLiteral("工作区已存在：") + folder);

    const QString file = TestSupport::root() + "/file.txt";
    TestSupport::writeFile(file, "x");
    EXPECT_EQ(errorOf([&] { registry().add(file); }), QStringLiteral("不是文件夹：") + file);
    const QString missing = TestSupport::root() + "/missing";
    EXPECT_EQ(errorOf([&] { registry().add(missing); }), QStringLiteral("不是文件夹：") + missing);
    // None of the four refused adds left a record behind.
    EXPECT_EQ(registry().list().size(), 1);
}

TEST_F(Registry, RemovingAnUnknownIdentifierFailsEvenWithoutAFile)
{
    EXPECT_EQ(errorOf([] { registry().remove("nope"); }), QStringLiteral("未找到工作区：nope"));
    EXPECT_EQ(errorOf([] { registry().root("nope"); }), QStringLiteral("未找到工作区：nope"));
    const Workspace only = registry().add(TestSupport::makeFolder("Only"));
    registry().remove(only.id);
    // Removing the last record rewrites the file as an empty array instead of deleting it.
    EXPECT_EQ(TestSupport::readFile(MarovelPaths::roots()), QByteArray("[]"));
    EXPECT_TRUE(registry().list().isEmpty());
}

TEST_F(Registry, InnermostWorkspaceContainsAPath)
{
    const QString docs = TestSupport::makeFolder("u/Docs");
    const QString tax = TestSupport::makeFolder("u/Docs/Tax");
    TestSupport::makeFolder("u/Docs2");
    registry().add(docs);
    registry().add(tax);

    // Both Docs and Docs/Tax hold this file, and the deeper one, Tax, is returned.
    EXPECT_EQ(registry().rootContaining(tax + "/2024/file.pdf")->path, tax);
    EXPECT_EQ(registry().rootContaining(docs + "/other")->path, docs);
    EXPECT_EQ(registry().rootContaining(docs)->path, docs);
    // Docs2 begins with the same letters as Docs but is a sibling folder, so no workspace holds
    // it.
    EXPECT_FALSE(registry().rootContaining(TestSupport::root() + "/u/Docs2/file"));

    EXPECT_TRUE(inside("/a/b", "/a/b"));
    EXPECT_TRUE(inside("/a/b/c", "/a/b/"));
    EXPECT_TRUE(inside("/a/b/./c/../d", "/a/b"));
    // inside() compares whole components after cleaning. "/a/bc" is not under "/a/b", and
    // "/a/b/../c" cleans to "/a/c".
    EXPECT_FALSE(inside("/a/bc", "/a/b"));
    EXPECT_FALSE(inside("/a/b/../c", "/a/b"));
    EXPECT_TRUE(inside("/anything", "/"));
}

TEST_F(Registry, FileIsPrettySortedAndKeepsWholeSeconds)
{
    const QString folder = TestSupport::makeFolder("Stamp");
    const QDateTime when = QDateTime(QDate(2024, 1, 2), QTime(8, 5, 9, 750), Qt::UTC);
    const QByteArray file = JsonCoding::pretty(QJsonArray{
        Workspace{"stamp", "Stamp", folder, when}.toJson()});
    TestSupport::writeFile(MarovelPaths::roots(), file);
    const QList<Workspace> read = registry().list();
    ASSERT_EQ(read.size(), 1);
    // The 750 ms are dropped on reading, so the record comes back at 08:05:09 exactly.
    EXPECT_EQ(read[0].createdAt, QDateTime(QDate(2024, 1, 2), QTime(8, 5, 9), Qt::UTC));
    // Keys come out sorted, with createdAt before id, under two-space indentation, and the
    // timestamp is written in whole seconds.
    EXPECT_TRUE(file.startsWith("[\n  {\n    \"createdAt\" : \"2024-01-02T08:05:09Z\",\n    \"id\" : \"stamp\","));

    // The next write keeps the same form, and the added record has whole seconds too.
    const Workspace added = registry().add(TestSupport::makeFolder("Next"));
    EXPECT_EQ(added.createdAt.time().msec(), 0);
    EXPECT_EQ(registry().list().last(), added);
}

TEST_F(Registry, UnreadableRegistryFailsEveryOperationAndStaysAsItWas)
{
    // A stored fraction of a second is not cut off on reading the way it is on writing. The whole
    // file counts as unreadable instead.
    const QByteArray fractional =
        "[{\"createdAt\":\"2024-01-02T08:05:09.750Z\",\"id\":\"a\",\"name\":\"A\",\"path\":\"/a\"}]";
    const QByteArray missingMember = "[{\"createdAt\":\"2024-01-02T08:05:09Z\",\"id\":\"a\",\"name\":\"A\"}]";
    const QString folder = TestSupport::makeFolder("Fresh");
    for (const QByteArray &content : {fractional, missingMember, QByteArray("{}"), QByteArray("not json")}) {
        TestSupport::writeFile(MarovelPaths::roots(), content);
        EXPECT_THROW(registry().list(), DecodingError) << content.constData();
        EXPECT_THROW(registry().add(folder), DecodingError);
        EXPECT_THROW(registry().remove("a"), DecodingError);
        EXPECT_THROW(registry().rootContaining(folder), DecodingError);
        // Every failed call, add and remove included, leaves the file's bytes exactly as they were
        // written.
        EXPECT_EQ(TestSupport::readFile(MarovelPaths::roots()), content);
    }
}

// One entry that names no folder is skipped with a note: the others keep working, and the
// entry stays in the file as it was through every change.
TEST_F(Registry, AnEntryWithoutAnAbsolutePathIsSkippedAndTheOthersWork)
{
    const QString docs = TestSupport::makeFolder("Docs");
    const QJsonObject good = Workspace{"docs", "Docs", docs, QDateTime(QDate(2024, 1, 2), QTime(8, 5, 9), Qt::UTC)}.toJson();
    // An empty path, ".", a relative path and a dot-relative path all count as not absolute.
    for (const char *path : {"", ".", "relative/folder", "./Docs"}) {
        QJsonObject bad = good;
        bad["id"] = "bad";
        bad["path"] = path;
        TestSupport::writeFile(MarovelPaths::roots(), JsonCoding::pretty(QJsonArray{bad, good}));

        ASSERT_EQ(registry().list().size(), 1) << path;
        EXPECT_EQ(registry().list().first().path, docs);
        EXPECT_EQ(registry().listing().skipped,
                  QStringList{L("工作区“%@”的路径“%@”不是绝对路径，已跳过", QStringLiteral("bad"), QString::fromUtf8(path))});
        EXPECT_EQ(registry().root("docs").path, docs);
        EXPECT_EQ(registry().rootContaining(docs + "/x.txt")->id, "docs");
        EXPECT_THROW(registry().root("bad"), CoreError);

        // Adding and removing rewrite the file; the skipped entry is kept, its identifier too.
        const Workspace added = registry().add(TestSupport::makeFolder(QStringLiteral("more/Bad")));
        // The new folder's slug "bad" is still held by the skipped entry, so it gets "bad-2".
        EXPECT_EQ(added.id, "bad-2");
        registry().remove("docs");
        registry().remove(added.id);
        const QJsonArray kept = JsonCoding::parse(TestSupport::readFile(MarovelPaths::roots()), "file").toArray();
        // Once both usable records are removed, only the skipped entry remains, unchanged.
        EXPECT_EQ(kept, QJsonArray{bad}) << path;
        EXPECT_TRUE(registry().list().isEmpty());
    }
}

TEST_F(Registry, DataFolderThatCannotBeMadeFailsTheCall)
{
    TestSupport::writeFile(TestSupport::root() + "/plainfile", "x");
    const QByteArray saved = qgetenv("MAROVEL_HOME");
    // The data folder would have to be made below a plain file, which cannot work. EXPECT_THROW
    // does not end the test on failure, so the variable is still restored.
    qputenv("MAROVEL_HOME", (TestSupport::root() + "/plainfile/home").toUtf8());
    EXPECT_THROW(registry().list(), FileSystemError);
    qputenv("MAROVEL_HOME", saved);
}

} // namespace
