#include "ContentIndex.h"
#include "Defaults.h"
#include "MarovelDelegate.h"
#include "TestSupport.h"
#include "Waits.h"

#include <QTest>

#include <gtest/gtest.h>

// The application's launch starts the shared content index when the user switched it on,
// and leaves it alone otherwise.
TEST(ContentIndexStartup, TheLaunchStartsTheIndexWhenEnabled)
{
    const QString root = TestSupport::makeFolder("indexed");
    TestSupport::writeFile(root + "/note.txt", "a note about the lighthouse");
    Defaults::shared().setValue(ContentIndex::pathsKey, QVariantList{root});
    Defaults::shared().setValue(ContentIndex::enabledKey, true);
    ContentIndex &index = ContentIndex::shared();
    int scans = 0;
    QObject::connect(&index, &ContentIndex::isIndexingChanged, [&] { scans += index.isIndexing(); });

    MarovelDelegate delegate;
    delegate.didFinishLaunching();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans == 1 && !index.isIndexing(); }, 20000));
    EXPECT_EQ(index.indexedCount(), 1);
    EXPECT_TRUE(index.lastIndexedAt().has_value());
    index.stop();
}

TEST(ContentIndexStartup, TheLaunchLeavesASwitchedOffIndexAlone)
{
    const QString root = TestSupport::makeFolder("indexed");
    TestSupport::writeFile(root + "/note.txt", "text");
    Defaults::shared().setValue(ContentIndex::pathsKey, QVariantList{root});
    ContentIndex &index = ContentIndex::shared();
    ASSERT_FALSE(index.enabled());
    MarovelDelegate delegate;
    delegate.didFinishLaunching();
    TestSupport::finishWork();
    EXPECT_FALSE(index.isIndexing());
    EXPECT_FALSE(index.lastIndexedAt().has_value());
    EXPECT_FALSE(QFileInfo::exists(ContentIndex::defaultDatabasePath()));
}
