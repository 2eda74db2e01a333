/*
 * Checks how the data folder is chosen from the MAROVEL_HOME variable, falling back to the
 * application data folder, and the fixed names of the roots file, plans folder and journal below
 * it. prepare() must create the base and plans folders, and must throw a FileSystemError naming
 * the path when a file blocks them. The fixture restores the variable after each test, so tests
 * may change it freely. The last two tests show that a CollaborationError looks up its text in the
 * language current when it is read, while a CoreError keeps the text built when it was made.
 */
#include "CoreError.h"
#include "FileSystem.h"
#include "Localization.h"
#include "MarovelPaths.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class DataFolder : public testing::Test
{
protected:
    void TearDown() override { qputenv("MAROVEL_HOME", saved); }
    // The variable is read when the fixture is built, before the test body changes it. If it was
    // unset, TearDown sets it to empty, which the first test shows means the same as unset.
    QByteArray saved = qgetenv("MAROVEL_HOME");
};

TEST_F(DataFolder, EmptyOrUnsetHomeMeansTheApplicationDataFolder)
{
    const QString appSupport =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Marovel";
    EXPECT_EQ(MarovelPaths::appSupport(), appSupport);
    // The generic data location lies under TestSupport::root(), so these tests stay inside the
    // test folder.
    EXPECT_TRUE(appSupport.startsWith(TestSupport::root()));

    qputenv("MAROVEL_HOME", "");
    EXPECT_EQ(MarovelPaths::base(), appSupport);
    qunsetenv("MAROVEL_HOME");
    EXPECT_EQ(MarovelPaths::base(), appSupport);
    EXPECT_EQ(MarovelPaths::roots(), appSupport + "/workspaces.json");
    EXPECT_EQ(MarovelPaths::plans(), appSupport + "/plans");
    EXPECT_EQ(MarovelPaths::journal(), appSupport + "/transactions.jsonl");
}

TEST_F(DataFolder, TildeIsLiteralAndRelativeToTheCurrentFolder)
{
    const QString cwd = TestSupport::makeFolder("cwd");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd));
    qputenv("MAROVEL_HOME", "~/x");
    // The tilde is not expanded: the path is taken as relative and joined to the current folder.
    EXPECT_EQ(MarovelPaths::base(), cwd + "/~/x");
    MarovelPaths::prepare();
    EXPECT_TRUE(QFileInfo(cwd + "/~/x/plans").isDir());
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/x"));
    QDir::setCurrent(before);
}

TEST_F(DataFolder, PrepareCreatesBaseAndPlansAndReportsWhatBlocksIt)
{
    const QString home = TestSupport::root() + "/fresh/nested";
    qputenv("MAROVEL_HOME", home.toUtf8());
    MarovelPaths::prepare();
    MarovelPaths::prepare(); // an existing folder is no error
    EXPECT_TRUE(QFileInfo(home + "/plans").isDir());

    TestSupport::writeFile(TestSupport::root() + "/blocker", "file");
    // A folder cannot be created below a regular file, so prepare must fail here.
    qputenv("MAROVEL_HOME", (TestSupport::root() + "/blocker/home").toUtf8());
    try {
        MarovelPaths::prepare();
        FAIL() << "prepare() succeeded below a file";
    } catch (const FileSystemError &e) {
        // The description names the plans path that could not be made, so it shows where the
        // blockage is.
        EXPECT_TRUE(e.description().contains("blocker/home/plans")) << e.what();
    }
}

TEST(CollaborationErrors, DescriptionFollowsTheLanguageOfTheMoment)
{
    const CollaborationError error(CollaborationError::AlreadyUndone);
    // The error is built before any language is set. Its description is looked up each time it is
    // read.
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    EXPECT_EQ(error.description(), QStringLiteral("该操作已撤销，无法重复撤销"));
    uiLanguage.set(QStringLiteral("en"));
    EXPECT_EQ(error.description(),
              QStringLiteral("This operation has already been undone and cannot be undone again"));
    EXPECT_STREQ(error.what(), "This operation has already been undone and cannot be undone again");
    uiLanguage.clear();

    EXPECT_EQ(CollaborationError(CollaborationError::WorkspaceRevoked),
              CollaborationError(CollaborationError::WorkspaceRevoked));
    // Equality compares the error's kind, so two errors of different kinds are unequal.
    EXPECT_FALSE(error == CollaborationError(CollaborationError::WorkspaceRevoked));
}

TEST(CoreErrors, CarryTheTextOfTheLanguageWhenThrown)
{
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    // L fills each %@ in order, here the path and then the reason. The text is fixed in zh-Hans at
    // construction and stays Chinese after the language switch.
    const CoreError error(L("无法创建文件夹“%@”：%@", "/x", "reason"));
    uiLanguage.set(QStringLiteral("en"));
    EXPECT_EQ(error.description(), QStringLiteral("无法创建文件夹“/x”：reason"));
}

} // namespace
