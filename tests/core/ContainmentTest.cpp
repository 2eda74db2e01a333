// Symbolic links that lead out of a workspace by roads a path check cannot follow (a real
// path longer than PATH_MAX, a root replaced after it was authorised), and links that stay
// inside, which must keep working.
#include "CoreTestSupport.h"
#include "Localization.h"
#include "LongPaths.h"
#include "MarovelCore.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"
#include "Workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Every name below `folder`, links not followed, with the size of each file.
QMap<QString, qint64> names(const QString &folder)
{
    QMap<QString, qint64> items;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A link is recorded as -1 instead of a size, so comparing two snapshots shows any link
        // made or removed without the walk passing through it.
        items.insert(path, it.fileInfo().isSymLink() ? -1 : it.fileInfo().size());
    }
    return items;
}

// Each test gets a registered workspace "ws" holding a.txt and docs/report.txt, plus an empty
// sibling folder "outside". The language is zh-Hans so that error texts can be compared with the
// Chinese strings.
class Containment : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        root = TestSupport::makeFolder("ws");
        outside = TestSupport::makeFolder("outside");
        TestSupport::writeFile(root + "/a.txt", "A");
        TestSupport::writeFile(root + "/docs/report.txt", "report");
        workspace = WorkspaceRegistry::shared().add(root);
    }

    Plan plan(QList<MarovelOperation> operations)
    {
        return MarovelCore::plan({1, workspace.id, std::move(operations)});
    }

    // Returns the text of the error that drawing up the plan throws.
    QString planError(QList<MarovelOperation> operations)
    {
        return errorOf([&] { plan(std::move(operations)); });
    }

    QString root;
    QString outside;
    Workspace workspace;
};

// This is the zh-Hans text that context and entryInside give for a path outside every registered
// root.
const QString notAuthorised = QStringLiteral("目录不在已授权工作区内");

TEST_F(Containment, ALinkWhoseRealPathExceedsPathMaxLeadsNowhere)
{
    const QString deep = LongPaths::makeChain(outside);
    const struct
    {
        const char *what;
        MarovelOperation operation;
        const char *error;
    } attacks[] = {
        {"a folder made outside", mkdir("long/evil"), "路径越界：long/evil"},
        {"an outside file moved in", move("long/SECRET.txt", "stolen.txt"), "路径越界：long/SECRET.txt"},
        {"a workspace file moved out", move("a.txt", "long/a.txt"), "路径越界：long/a.txt"},
    };
    // Plans drawn up while "long" was an ordinary folder of the workspace…
    TestSupport::writeFile(root + "/long/SECRET.txt", "inside");
    // Plans are drawn up while "long" is still an ordinary folder. Applying them later must check
    // the paths again rather than trust what was approved.
    QStringList planIDs;
    for (const auto &attack : attacks)
        planIDs << plan({attack.operation}).id;
    // The folder is renamed, not deleted, so its SECRET.txt lives on as long-before/SECRET.txt.
    // That file is the one search hit expected below.
    ASSERT_TRUE(QDir(root).rename("long", "long-before"));
    // …then "long" becomes a link into the deep outside folder.
    link(deep, root + "/long");
    // The snapshots are taken after the link exists, so the comparisons at the end prove that no
    // refused operation changed either tree.
    const auto outsideBefore = names(outside);
    const auto insideBefore = names(root);

    for (qsizetype i = 0; i < qsizetype(std::size(attacks)); ++i) {
        SCOPED_TRACE(attacks[i].what);
        // Both a fresh plan and the stored one must fail with the same out-of-bounds text, which
        // names the path relative to the root.
        EXPECT_EQ(planError({attacks[i].operation}), QString::fromUtf8(attacks[i].error));
        EXPECT_EQ(errorOf([&] { MarovelCore::apply(planIDs[i]); }), QString::fromUtf8(attacks[i].error));
    }
    EXPECT_EQ(errorOf([&] { MarovelCore::context(root + "/long"); }), notAuthorised);
    EXPECT_EQ(errorOf([&] { MarovelCore::context(root + "/long/vault"); }), notAuthorised);
    EXPECT_EQ(errorOf([&] { MarovelCore::entryInside(root + "/long/SECRET.txt"); }), notAuthorised);
    const QList<FileEntry> found = MarovelCore::find("SECRET", workspace.id, 50);
    ASSERT_EQ(found.size(), 1); // the one in "long-before"
    EXPECT_EQ(found[0].path, root + "/long-before/SECRET.txt");
    EXPECT_TRUE(MarovelCore::find("vault", workspace.id, 50).isEmpty());

    EXPECT_EQ(names(outside), outsideBefore);
    EXPECT_EQ(names(root), insideBefore);
    // This cleanup is skipped if an ASSERT above ends the test early.
    LongPaths::removeChain(outside);
}

TEST_F(Containment, ARootReplacedByALinkIsNoLongerAuthorised)
{
    // This plan is approved while the root is still a real folder.
    const Plan earlier = plan({mkdir("evil")});
    ASSERT_TRUE(QDir().rename(root, root + "-moved"));
    // The registry still holds the old path text, which now resolves into "outside".
    link(outside, root); // the registered path now leads elsewhere
    const QString revoked = CollaborationError(CollaborationError::WorkspaceRevoked).description();

    // Plan and apply, which go by workspace id, report the revoked workspace in the current
    // language. context and entryInside, which take paths, give the not-authorised text instead.
    EXPECT_EQ(planError({mkdir("evil")}), revoked);
    EXPECT_EQ(errorOf([&] { MarovelCore::apply(earlier.id); }), revoked);
    EXPECT_EQ(errorOf([&] { MarovelCore::context(root); }), notAuthorised);
    EXPECT_EQ(errorOf([&] { MarovelCore::entryInside(root + "/x"); }), notAuthorised);
    TestSupport::writeFile(outside + "/evil-bait.txt", "bait");
    EXPECT_TRUE(MarovelCore::find("bait", workspace.id, 50).isEmpty());
    // Only the bait file is present, so neither the fresh mkdir nor the stored one wrote into
    // "outside".
    EXPECT_EQ(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"evil-bait.txt"});
}

TEST_F(Containment, LinksThatStayInsideKeepWorking)
{
    link(root + "/docs", root + "/absolute");   // an absolute target inside the workspace
    link("docs", root + "/relative");           // a relative one
    link("../ws/docs", root + "/docs-up");       // back in, but by way of the root's parent
    TestSupport::writeFile(root + "/sub/x.txt", "x");
    link("../docs", root + "/sub/back");

    // The root itself lists.
    EXPECT_EQ(MarovelCore::context(root).size(), 6);
    for (const char *through : {"absolute", "relative", "sub/back"}) {
        SCOPED_TRACE(through);
        const QString folder = root + "/" + through;
        const QList<FileEntry> listed = MarovelCore::context(folder);
        ASSERT_EQ(listed.size(), 1);
        // The listed path keeps the link's name and is not resolved to docs.
        EXPECT_EQ(listed[0].path, folder + "/report.txt"); // named as asked
        const auto info = MarovelCore::entryInside(folder + "/report.txt");
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->size, 6);
    }
    // docs-up is refused even though it ends in docs, because its target goes out by way of the
    // root's parent.
    EXPECT_EQ(planError({mkdir("docs-up/x")}), QStringLiteral("路径越界：docs-up/x"));

    // A plan through links inside is carried out, and undone, through them.
    const Plan through = plan({mkdir("absolute/new"), move("relative/report.txt", "sub/back/moved.txt"),
                               move("a.txt", "absolute/a.txt")});
    // All three links resolve to docs, so every result of the plan lands there.
    const Transaction applied = MarovelCore::apply(through.id);
    EXPECT_TRUE(QFileInfo::exists(root + "/docs/moved.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "/docs/a.txt"));
    EXPECT_TRUE(QFileInfo(root + "/docs/new").isDir());
    // Undo goes back through the same links, putting report.txt and a.txt back and removing the
    // new folder.
    MarovelCore::undo(applied.id);
    EXPECT_TRUE(QFileInfo::exists(root + "/docs/report.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "/docs/new"));
}

TEST_F(Containment, LinkLoopsAndLinksClimbingOutAreRefused)
{
    // Two links pointing at each other never resolve, so paths through them must be refused like
    // the links that climb out.
    link("loop-b", root + "/loop-a");
    link("loop-a", root + "/loop-b");
    link("../outside", root + "/up");
    link("docs/../../outside", root + "/up-through-docs");
    for (const char *to : {"loop-a/x", "up/x", "up-through-docs/x"})
        EXPECT_EQ(planError({mkdir(to)}), QStringLiteral("路径越界：") + to);
    for (const char *folder : {"loop-a", "up", "up-through-docs"})
        EXPECT_EQ(errorOf([&] { MarovelCore::context(root + "/" + folder); }), notAuthorised) << folder;
    // An empty "outside" shows that no refused mkdir created anything there.
    EXPECT_TRUE(QDir(outside).isEmpty());
}

} // namespace
