// The information page of one item: facts read off the GUI thread, the folder walk and
// what supersedes it, the colour-tag circles against the disk, and the inspector showing
// the page for a single selection.
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "DisplayHelpers.h"
#include "FileTags.h"
#include "ItemInfo.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "kit/SelectableText.h"
#include "kit/Thumb.h"
#include "window/GetInfo.h"
#include "window/InspectorView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace BrowserTest;

namespace {

// Waits for the facts and for folder walks, which run on a pool of their own.
void settleWalks()
{
    // The first settle runs pending events before blocking on the pool. waitForDone processes no
    // events, so the second settle is what lets results handed back from the pool reach the page.
    settle();
    ItemInfo::walkPool().waitForDone();
    settle();
}

// The fixture builds a visible page on its own BrowserState in Chinese, which is why the expected
// texts below are Chinese.
class GetInfoPage : public testing::Test
{
protected:
    // language is the first member, so the language is set before state and the page exist, and
    // the page is built last in the body, after all members.
    GetInfoPage() : language(QStringLiteral("zh-Hans"))
    {
        page = new GetInfo(state);
        page->resize(360, 700);
        page->show();
    }
    ~GetInfoPage() override
    {
        // The page is deleted before the state it was built on goes away. settle then runs
        // whatever the deletion left queued.
        delete page;
        settle();
    }

    QString value(const char *name) const
    {
        // Rows are found by object name, so a test reads the same text a user could select and
        // copy from that row.
        return page->findChild<Kit::SelectableText *>(QLatin1String(name))->text();
    }
    TagCircle *circle(const QString &tag) const
    {
        // Each circle is named after its tag, for example "tagCircle-Red".
        return page->findChild<TagCircle *>(QStringLiteral("tagCircle-") + tag);
    }
    QStringList rings() const
    {
        // Collects the tags whose circle is checked. The tests compare only with one tag or none,
        // so the order findChildren gives never matters.
        QStringList on;
        for (TagCircle *c : page->findChildren<TagCircle *>())
            if (c->isChecked())
                on << c->tag();
        return on;
    }
    void show(const QString &path, bool isDir = false)
    {
        // show always waits for walks too, so every check after it sees the facts and any folder
        // total already written.
        page->setItem(path, isDir);
        settleWalks();
    }

    ScopedLanguage language;
    BrowserState state;
    GetInfo *page = nullptr;
};

// What the walk must find: each entry's own allocated blocks, links not followed.
qint64 allocated(const QStringList &paths)
{
    // Sums what each path's own entry occupies on disk, for comparison with the page's folder
    // total.
    qint64 total = 0;
    for (const QString &path : paths) {
        struct stat info;
        // lstat, not stat: a symbolic link counts its own blocks, not its target's.
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        // st_blocks is in 512-byte units, so an entry with st_blocks 8 adds 4096.
        total += qint64(info.st_blocks) * 512;
    }
    return total;
}

TEST_F(GetInfoPage, ALongLocationWrapsUnderItsColumnAndKeepsItsLabelOnTop)
{
    // "wrap" plus eight segments of 28 characters gives a 228-character tail, far wider than the
    // 360-pixel page.
    QString deep = QStringLiteral("wrap");
    for (int i = 0; i < 8; ++i)
        deep += QStringLiteral("/a-rather-long-folder-name-%1").arg(i);
    const QString dir = makeTree(deep, {"f.txt"});
    show(dir + "/f.txt");
    // One more pass of events lets the layout give the row its wrapped height before it is
    // measured.
    QCoreApplication::processEvents();
    auto *where = page->findChild<Kit::SelectableText *>("infoLocation");
    EXPECT_EQ(where->text(), dir) << "the whole path, for copying";
    // Taller than two lines of text means the path wrapped rather than being cut off or scrolled.
    EXPECT_GT(where->height(), 2 * where->fontMetrics().height()) << "wrapped onto several lines";
    EXPECT_LE(where->geometry().right(), page->width()) << "inside the page, no sideways scrolling";
}

TEST_F(GetInfoPage, PermissionsShowTheRwxBitsInOctal)
{
    const QString dir = makeTree("perm", {"f"});
    const QString file = dir + "/f";
    const struct
    {
        mode_t mode;
        const char *shown;
    } cases[] = {{0755, "755"}, {04755, "755"}, {044, "44"}, {0600, "600"}};
    for (const auto &c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        page->setItem({}, false); // read afresh
        show(file);
        // std::oct prints a failing mode in octal, as it is written in the table.
        EXPECT_EQ(value("infoPermissions"), QLatin1String(c.shown)) << std::oct << c.mode;
    }
}

TEST_F(GetInfoPage, FactsOfAFileAndEmptySizesShowADash)
{
    const QString dir = makeTree("facts", {"empty.txt", "nothing/"});
    // 1500 bytes is compared through sizeStr, so the test does not depend on how sizes are worded
    // or rounded.
    makeFile(dir + "/k.bin", 1500);
    show(dir + "/k.bin");
    EXPECT_EQ(page->findChild<Kit::SelectableText *>("infoName")->text(), "k.bin");
    EXPECT_EQ(value("infoSize"), sizeStr(1500));
    EXPECT_EQ(value("infoLocation"), dir);
    EXPECT_EQ(value("infoModified"), dateStr(QFileInfo(dir + "/k.bin").lastModified()));
    const QDateTime born = QFileInfo(dir + "/k.bin").birthTime();
    // The row shows the birth time where the file system keeps one, otherwise the note that lists
    // use the modification date.
    EXPECT_EQ(value("infoCreated"), born.isValid() ? dateStr(born) : QStringLiteral("未记录（列表显示修改日期）"));

    show(dir + "/empty.txt");
    // A zero-byte file shows a dash, not a size of zero, and so does an empty folder.
    EXPECT_EQ(value("infoSize"), "—");
    show(dir + "/nothing");
    EXPECT_EQ(value("infoKind"), "文件夹");
    EXPECT_EQ(value("infoSize"), "—");
    EXPECT_TRUE(page->findChild<Thumb *>("infoThumb")->isDir()) << "a folder's picture is a folder's";
}

// Lists sort and show the birth time, or the modification time where the file system
// keeps none: the page says which.
TEST(CreatedDate, SaysWhenListsShowTheModificationTimeInstead)
{
    // English here, so the note is compared in English, unlike the fixture tests.
    ScopedLanguage language(QStringLiteral("en"));
    const QDateTime born = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    const QDateTime changed = born.addDays(3);
    struct Case
    {
        QDateTime created, modified;
        QString shown;
    } cases[] = {
        {born, changed, dateStr(born)},
        {{}, changed, QStringLiteral("Not recorded (lists show the date modified)")},
        {{}, {}, QString()},
    };
    for (const Case &c : cases) {
        ItemInfo::Facts facts;
        facts.readable = true;
        facts.created = c.created;
        facts.modified = c.modified;
        EXPECT_EQ(ItemInfo::createdText(facts), c.shown);
    }
    // A file system without birth times reports zero for "/" (overlay, tmpfs): no date
    // of 1970 is made of it.
    const ItemInfo::Facts root = ItemInfo::read(QStringLiteral("/"));
    ASSERT_TRUE(root.readable);
    // Passes when there is no birth time or a positive one, so a zero read from the file system
    // never becomes a date.
    EXPECT_TRUE(!root.created.isValid() || root.created.toSecsSinceEpoch() > 0) << root.created.toString().toStdString();
}

TEST_F(GetInfoPage, FolderSizeIsShownAfterTheWalkAndCountsLinksAsLinks)
{
    const QString root = makeTree("walk", {"other/"});
    // The 3 MiB file and the 2 MiB one under "other" lie outside the folder. They are reached only
    // through the links, so neither may appear in the total.
    makeFile(root + "/big.bin", 3 << 20);
    makeFile(root + "/other/inside.bin", 2 << 20);
    const QString dir = makeTree("walk/folder", {"sub/"});
    makeFile(dir + "/a.txt", 5000);
    makeFile(dir + "/.hidden", 9000);
    makeFile(dir + "/sub/b.bin", 70000);
    ASSERT_EQ(::symlink("../big.bin", QFile::encodeName(dir + "/link-big").constData()), 0);
    ASSERT_EQ(::symlink("../other", QFile::encodeName(dir + "/link-dir").constData()), 0);
    // The expected total holds the hidden file, the subfolder's own entry and its file, and the
    // two links' own blocks, but not the folder itself.
    const qint64 expected = allocated({dir + "/a.txt", dir + "/.hidden", dir + "/sub", dir + "/sub/b.bin",
                                       dir + "/link-big", dir + "/link-dir"});

    QStringList seen;
    auto *size = page->findChild<Kit::SelectableText *>("infoSize");
    // Records every text the size row takes, so the test proves the order: the in-progress text
    // first, then the total, with nothing in between or after.
    QObject::connect(size, &QTextEdit::textChanged, size, [&] { seen << size->text(); });
    show(dir, true);
    EXPECT_EQ(seen, (QStringList{"计算中…", sizeStr(expected)}));
    // value_or(-1) turns a stopped walk into -1, which can never equal a real total.
    EXPECT_EQ(ItemInfo::folderSize(dir).value_or(-1), expected);
}

TEST_F(GetInfoPage, AnotherItemClearsEveryFactAndAnEarlierWalkWritesNothing)
{
    const QString dir = makeTree("switch", {"many/"});
    // 3000 files make the walk last long enough to switch items while it is still running.
    for (int i = 0; i < 3000; ++i)
        makeFile(dir + QStringLiteral("/many/f%1").arg(i), 10);
    makeFile(dir + "/small.txt", 321);
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "/small.txt").constData(), 0600), 0);

    page->setItem(dir + "/many", true);
    // Waiting for the in-progress text ensures the switch below happens mid-walk.
    ASSERT_TRUE(waitUntil([&] { return value("infoSize") == "计算中…"; }));
    page->setItem(dir + "/small.txt", false);
    settleWalks();
    EXPECT_EQ(value("infoSize"), sizeStr(321)) << "the folder's total never replaces the file's size";
    // The file's own permissions confirm that its facts, not the folder's, fill the page.
    EXPECT_EQ(value("infoPermissions"), "600");

    // A removed file: every fact goes at once, nothing of the previous item stays.
    page->setItem(dir + "/gone.txt", false);
    // Checked before any event runs: setItem clears every row at once.
    for (const char *row : {"infoKind", "infoSize", "infoCreated", "infoModified", "infoPermissions"})
        EXPECT_EQ(value(row), "—") << row << " before the facts are read";
    // Once the read of the missing file ends, the kind falls back to a file (文件) because isDir was
    // false. The other rows keep their dashes, and the location still names the parent folder.
    settle();
    EXPECT_EQ(value("infoKind"), "文件");
    for (const char *row : {"infoSize", "infoCreated", "infoModified", "infoPermissions"})
        EXPECT_EQ(value(row), "—") << row;
    EXPECT_EQ(value("infoLocation"), dir);
}

TEST(FolderSize, AWalkStopsEarlyWhenAsked)
{
    const QString dir = makeTree("stop", {});
    for (int i = 0; i < 600; ++i)
        makeFile(dir + QStringLiteral("/f%1").arg(i), 1);
    int asked = 0;
    // The callback answers true on its first call, and folderSize gives no value when a walk is
    // stopped.
    EXPECT_FALSE(ItemInfo::folderSize(dir, [&] { return ++asked >= 1; }).has_value());
    EXPECT_EQ(asked, 1) << "the first question ends the walk";
}

TEST_F(GetInfoPage, CirclesToggleTagsOnDiskAndKeepOtherTags)
{
    const QString dir = makeTree("tags", {"t.txt"});
    const QString file = dir + "/t.txt";
    // A nonzero result from write means the attributes could not be set, so the test is skipped
    // rather than failed.
    if (FileTags::write(file, {"Work"}) != 0)
        GTEST_SKIP() << "the temporary file system has no user extended attributes";
    show(file);
    // "Work" is not one of the seven colour tags, so no circle is checked for it.
    EXPECT_TRUE(rings().isEmpty()) << "a tag outside the seven shows no ring";

    circle("Red")->click();
    // The ring changes before the write has reached the disk.
    EXPECT_EQ(rings(), QStringList{"Red"}) << "the ring follows the click at once";
    settle();
    // The new tag is appended after the existing one, and "Work" is kept.
    EXPECT_EQ(FileTags::read(file), (QStringList{"Work", "Red"}));
    EXPECT_EQ(rings(), QStringList{"Red"});

    // A second click on a checked circle removes only that tag.
    circle("Red")->click();
    settle();
    EXPECT_EQ(FileTags::read(file), QStringList{"Work"});
    EXPECT_TRUE(rings().isEmpty());
}

TEST_F(GetInfoPage, AFailedTagWritePutsTheRingsBackToWhatIsOnDisk)
{
    const QString dir = makeTree("tagfail", {"t.txt"});
    const QString file = dir + "/t.txt";
    show(file);
    // The file is removed after the page shows it, so the write the click starts must fail.
    ASSERT_TRUE(QFile::remove(file));
    circle("Blue")->click();
    EXPECT_EQ(rings(), QStringList{"Blue"});
    settle();
    // After the failure the rings are read back from the disk: the file is gone, so no tag
    // remains.
    EXPECT_TRUE(rings().isEmpty()) << "the write failed: nothing is tagged";
    EXPECT_TRUE(state.status().contains("Blue")) << state.status().toStdString();
}

TEST_F(GetInfoPage, ALanguageSwitchRetranslatesInPlace)
{
    const QString dir = makeTree("language", {"box/"});
    show(dir + "/box", true);
    EXPECT_EQ(value("infoKind"), "文件夹");
    // Checked without settling: set retranslates the page synchronously.
    language.set(QStringLiteral("en"));
    EXPECT_EQ(value("infoKind"), "Folder");
    EXPECT_EQ(circle("Red")->accessibleName(), tagDisplay("Red"));
    // The path is unchanged, so the new texts come from retranslation, not from a new read.
    EXPECT_EQ(page->path(), dir + "/box") << "nothing is read again";
}

TEST(GetInfoClosing, AWindowClosedMidWalkDropsTheWalk)
{
    // No fixture here: the test deletes the page itself while its walk is running.
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    const QString dir = makeTree("closing", {"many/"});
    for (int i = 0; i < 3000; ++i)
        makeFile(dir + QStringLiteral("/many/f%1").arg(i), 10);
    BrowserState state;
    auto *page = new GetInfo(state);
    page->show();
    page->setItem(dir + "/many", true);
    ASSERT_TRUE(waitUntil([&] {
        return page->findChild<Kit::SelectableText *>("infoSize")->text() == "计算中…";
    }));
    // Deleted while the folder walk is still on the pool.
    delete page;
    settleWalks(); // the walk ends early and its result goes nowhere
    // Reaching this line without a crash is the pass.
    SUCCEED();
}

TEST(Inspector, OneSelectedItemShowsItsPageAndComingBackReadsItAfresh)
{
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    const QString dir = makeTree("inspect", {"a.txt", "b.txt"});
    BrowserState state;
    // The pane lists the folder first, so the selections below refer to listed items.
    state.activePane()->go(dir, false);
    settle();
    InspectorView view(state);
    view.resize(360, 700);
    view.show();
    auto *page = view.findChild<GetInfo *>("getInfo");
    ASSERT_TRUE(page);
    // Selections hold identity paths, so the page's path is compared in that same form.
    const QString a = FileItem::identityPath(dir + "/a.txt");
    const QString b = FileItem::identityPath(dir + "/b.txt");

    state.activePane()->setSelection({a});
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->path(), a);
    state.activePane()->setSelection({a, b});
    // Two selected items hide the page and clear its item.
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(page->path().isEmpty()) << "a hidden page reads nothing";
    // a.txt was empty when makeTree made it; giving it 2048 bytes while the page is hidden shows
    // whether coming back reads the file again.
    makeFile(a, 2048);
    state.activePane()->setSelection({a});
    settleWalks();
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->findChild<Kit::SelectableText *>("infoSize")->text(), sizeStr(2048));
}

} // namespace
