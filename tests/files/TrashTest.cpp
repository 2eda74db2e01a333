/*
 * Tests the Trash module against real folders under the test's data home. The tests cover moving
 * items in and restoring them, the records kept in info and their percent-encoded paths, and
 * counting and emptying the home trash and the trashes of other volumes. They also cover deleting
 * for good, where a path that reaches through a link is refused. Each test builds files with
 * TestSupport helpers, calls the Trash API, and checks both the API's answer and the disk through
 * namesIn and readFile. Trash operations report errno values, with 0 for success.
 */
#include "Trash.h"
#include "DisplayHelpers.h"
#include "FilesTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FilesTest::namesIn;

// Makes a symbolic link at path pointing to target; target need not exist, and the tests use that
// to plant links that lead out of a trash.
void link(const QString &target, const QString &path)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
              0);
}

TEST(Trash, ThreeFilesGoToTheTrashAndComeBack)
{
    const QString dir = TestSupport::makeFolder("work");
    // The home trash is expected under XDG_DATA_HOME, and trashURL from the display helpers must
    // point at its files folder.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
    EXPECT_EQ(Trash::homeTrash(), trash);
    EXPECT_EQ(trashURL(), trash + "/files");

    QStringList originals, trashed;
    for (const char *name : {"a.txt", "b.pdf", "Folder"}) {
        const QString path = dir + "/" + name;
        // Folder is given a file inside it, so a non-empty folder is trashed too.
        if (QByteArray(name) == "Folder")
            TestSupport::writeFile(path + "/inner.txt", "inner");
        else
            TestSupport::writeFile(path, name);
        const std::optional<QString> inTrash = Trash::moveToTrash(path);
        ASSERT_TRUE(inTrash) << name;
        EXPECT_TRUE(inTrash->startsWith(trash + "/files/")) << inTrash->toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(Trash::originalPath(*inTrash), path);
        originals << path;
        trashed << *inTrash;
    }
    // One record per trashed item: three items give three files in info.
    EXPECT_EQ(namesIn(trash + "/info").size(), 3);
    EXPECT_EQ(Trash::itemCount({}), 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Trash::restore(trashed[i], originals[i]), 0);
    EXPECT_EQ(TestSupport::readFile(dir + "/a.txt"), "a.txt");
    EXPECT_EQ(TestSupport::readFile(dir + "/Folder/inner.txt"), "inner");
    // Restoring also removes each record, so both files and info end up empty.
    EXPECT_TRUE(namesIn(trash + "/files").isEmpty());
    EXPECT_TRUE(namesIn(trash + "/info").isEmpty());

    QString error;
    // Trashing a missing path gives no result and puts a message into error.
    EXPECT_FALSE(Trash::moveToTrash(dir + "/missing.txt", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Trash, RestoreNeverReplacesTheNewOwnerOfTheName)
{
    const QString dir = TestSupport::makeFolder("work");
    TestSupport::writeFile(dir + "/a.txt", "old");
    const std::optional<QString> inTrash = Trash::moveToTrash(dir + "/a.txt");
    ASSERT_TRUE(inTrash);
    TestSupport::writeFile(dir + "/a.txt", "new");

    // EEXIST: the new file holding the name is kept, and the trashed item and its record stay.
    EXPECT_EQ(Trash::restore(*inTrash, dir + "/a.txt"), EEXIST);
    EXPECT_EQ(TestSupport::readFile(dir + "/a.txt"), "new");
    EXPECT_EQ(TestSupport::readFile(*inTrash), "old");
    EXPECT_EQ(Trash::originalPath(*inTrash), dir + "/a.txt"); // still restorable later
}

TEST(Trash, RestoringAnItemInsideATrashedFolderKeepsOtherRecords)
{
    const QString dir = TestSupport::makeFolder("nested");
    TestSupport::writeFile(dir + "/box/sub", "inside the box");
    TestSupport::writeFile(dir + "/sub", "a file of its own");
    const std::optional<QString> box = Trash::moveToTrash(dir + "/box");
    const std::optional<QString> sub = Trash::moveToTrash(dir + "/sub");
    ASSERT_TRUE(box && sub);

    // Restores the sub inside the trashed box under a new name; the separately trashed sub has a
    // record of the same name, and the checks below show it is left alone.
    EXPECT_EQ(Trash::restore(*box + "/sub", dir + "/restored-sub"), 0);
    EXPECT_EQ(Trash::originalPath(*sub), dir + "/sub"); // its record is still there
    EXPECT_EQ(Trash::originalPath(*box), dir + "/box");
}

TEST(Trash, EmptyingRemovesEverythingAndFollowsNoLink)
{
    const QString outside = TestSupport::makeFolder("precious");
    TestSupport::writeFile(outside + "/keep.txt", "keep");
    TestSupport::writeFile(outside + "/sub/keep2.txt", "keep");

    // The home trash, filled through the real trash operation and by hand with links.
    const QString work = TestSupport::makeFolder("work");
    TestSupport::writeFile(work + "/doc.txt", "doc");
    TestSupport::writeFile(work + "/Tree/a/b/c.txt", "c");
    ASSERT_TRUE(Trash::moveToTrash(work + "/doc.txt"));
    ASSERT_TRUE(Trash::moveToTrash(work + "/Tree"));
    const QString files = Trash::filesFolder();
    // Links to outside, at the top and one level down, must be removed as links without touching
    // what they point to.
    link(outside, files + "/link-to-folder");
    QDir().mkpath(files + "/holder");
    link(outside + "/sub", files + "/holder/inner-link");

    // A volume with both kinds of trash folder of its own (the shared one's folder sticky),
    // and one whose trash folder is a link elsewhere.
    const QString volume = TestSupport::makeFolder("volume");
    const QString uid = QString::number(::getuid());
    TestSupport::writeFile(volume + "/.Trash-" + uid + "/files/v.txt", "v");
    TestSupport::writeFile(volume + "/.Trash-" + uid + "/info/v.txt.trashinfo", "[Trash Info]\n");
    TestSupport::writeFile(volume + "/.Trash/" + uid + "/files/w.txt", "w");
    TestSupport::writeFile(volume + "/.Trash/" + uid + "/info/w.txt.trashinfo", "[Trash Info]\n");
    // The shared .Trash folder is made sticky and world-writable (01777), as the expected lists
    // below count on.
    ASSERT_EQ(::chmod(QFile::encodeName(volume + "/.Trash").constData(), 01777), 0);
    const QString linked = TestSupport::makeFolder("linked-volume");
    // This volume's trash folder is itself a link, so it is left out of every list and count
    // below.
    link(outside, linked + "/.Trash-" + uid);

    const QStringList volumes{volume, linked};
    // Expected order: the home trash, then for each volume .Trash/uid before .Trash-uid; the
    // linked volume adds nothing.
    EXPECT_EQ(Trash::trashFolders(volumes),
              QStringList({Trash::homeTrash(), volume + "/.Trash/" + uid, volume + "/.Trash-" + uid}));
    EXPECT_EQ(Trash::filesFolders(volumes),
              QStringList({files, volume + "/.Trash/" + uid + "/files", volume + "/.Trash-" + uid + "/files"}));
    // Six items: doc.txt, Tree, link-to-folder and holder in the home trash, plus v.txt and w.txt
    // on the volume.
    EXPECT_EQ(Trash::itemCount(volumes), 6);
    EXPECT_EQ(Trash::removableCount(volumes), 6);
    EXPECT_EQ(Trash::empty(volumes), 0);

    EXPECT_TRUE(namesIn(files).isEmpty());
    EXPECT_TRUE(namesIn(Trash::homeTrash() + "/info").isEmpty());
    for (const QString &trash : {volume + "/.Trash-" + uid, volume + "/.Trash/" + uid}) {
        EXPECT_TRUE(namesIn(trash + "/files").isEmpty()) << trash.toStdString();
        EXPECT_TRUE(namesIn(trash + "/info").isEmpty()) << trash.toStdString();
    }
    // What the links pointed to survives the emptying.
    EXPECT_EQ(TestSupport::readFile(outside + "/keep.txt"), "keep");
    EXPECT_EQ(TestSupport::readFile(outside + "/sub/keep2.txt"), "keep");
    EXPECT_EQ(Trash::itemCount(volumes), 0);
}

// An item that cannot be removed is counted; the rest still goes. The file is made
// immutable, which stops even the superuser.
TEST(Trash, EmptyingCountsWhatCouldNotBeRemoved)
{
    const QString files = Trash::filesFolder();
    TestSupport::writeFile(files + "/stuck/file.txt", "stuck");
    TestSupport::writeFile(files + "/free.txt", "free");
    const QByteArray stuck = QFile::encodeName(files + "/stuck/file.txt");
    // A read-only descriptor is enough for the attribute ioctls; the test skips when the file
    // system has no flags or the process may not set the immutable one.
    const int fd = ::open(stuck.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no file attributes here";
    }
    flags |= FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        ::close(fd);
        GTEST_SKIP() << "cannot make a file immutable here";
    }

    const int failed = Trash::empty({});
    // The flag is cleared right after emptying, so the folder can be removed afterwards even when
    // an expectation below fails.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);

    // The one failure is the stuck item: its folder stays because the immutable file inside cannot
    // go, while free.txt is removed.
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(namesIn(files), QStringList({"stuck"}));
}

// The Trash's items are those lying in its real "files" folders, each once: a "files"
// folder that is a link leads elsewhere, and a volume reached under two paths (a link
// here, a second mount of it elsewhere) holds one trash.
TEST(Trash, EachItemOfTheTrashCountsOnceWhereItReallyLies)
{
    const QString uid = QString::number(::getuid());
    const QString work = TestSupport::makeFolder("work");
    TestSupport::writeFile(work + "/home.txt", "home");
    ASSERT_TRUE(Trash::moveToTrash(work + "/home.txt"));

    const QString volume = TestSupport::makeFolder("volume");
    TestSupport::writeFile(volume + "/.Trash-" + uid + "/files/v.txt", "v");
    // again is a link to volume, so the same trash is reached twice; it is listed once, under
    // volume's path.
    const QString again = TestSupport::root() + "/volume-again";
    link(volume, again);
    const QString elsewhere = TestSupport::makeFolder("elsewhere");
    TestSupport::writeFile(elsewhere + "/not-trashed.txt", "keep");
    // This trash folder is real, but its files folder is a link to elsewhere, so not-trashed.txt
    // is neither listed nor counted.
    const QString linkedFiles = TestSupport::makeFolder("linked-files/.Trash-" + uid);
    link(elsewhere, linkedFiles + "/files");

    const QStringList volumes{volume, again, TestSupport::root() + "/linked-files"};
    EXPECT_EQ(Trash::filesFolders(volumes),
              QStringList({Trash::filesFolder(), volume + "/.Trash-" + uid + "/files"}));
    // Two items: home.txt in the home trash and v.txt on the volume.
    EXPECT_EQ(Trash::itemCount(volumes), 2);
    EXPECT_EQ(Trash::removableCount(volumes), 2);
}

TEST(Trash, WhatLiesInsideATrashFolder)
{
    const QString uid = QString::number(::getuid());
    const QString home = Trash::homeTrash();
    // Inside means at or below a files or info folder of a trash. A trash folder itself is not
    // inside, and neither are look-alike names: a suffix after the home trash, digits added to the
    // uid, or another name under .Trash.
    const struct { QString path; bool inside; } cases[] = {
        {home + "/files/a.txt", true},
        {home + "/files/Folder/inner.txt", true},
        {home + "/info/a.txt.trashinfo", true},
        {home, false},
        {home + "-not/files/a.txt", false},
        {"/media/usb/.Trash-" + uid + "/files/a.txt", true},
        {"/media/usb/.Trash/" + uid + "/files/a.txt", true},
        {"/media/usb/.Trash-" + uid, false},
        {"/media/usb/.Trash/" + uid, false},
        {"/media/usb/.Trash-" + uid + "0/files/a.txt", false},
        {"/media/usb/.Trash/other/files/a.txt", false},
        {"/home/someone/Documents/files/a.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Trash::isInsideTrash(c.path), c.inside) << c.path.toStdString();
}

TEST(Trash, DeletingForGoodTakesTheRecordAndNoOtherOne)
{
    const QString dir = TestSupport::makeFolder("forever");
    TestSupport::writeFile(dir + "/Folder/inner.txt", "inner");
    TestSupport::writeFile(dir + "/outside.txt", "outside");
    const std::optional<QString> folder = Trash::moveToTrash(dir + "/Folder");
    ASSERT_TRUE(folder);
    const QString info = Trash::homeTrash() + "/info";
    const qsizetype records = namesIn(info).size();
    // A link inside the trashed folder is removed as a link.
    link(dir + "/outside.txt", *folder + "/link");

    // A path inside a trashed folder has no record of its own, so the record count stays the same.
    EXPECT_EQ(Trash::removeForever(*folder + "/inner.txt"), 0); // inside a trashed folder
    EXPECT_EQ(namesIn(info).size(), records);
    EXPECT_EQ(Trash::removeForever(*folder), 0);
    EXPECT_FALSE(QFileInfo::exists(*folder));
    // Removing the trashed folder itself takes its one record.
    EXPECT_EQ(namesIn(info).size(), records - 1);
    EXPECT_EQ(TestSupport::readFile(dir + "/outside.txt"), "outside");
    // A second removal of the same path finds nothing: ENOENT.
    EXPECT_EQ(Trash::removeForever(*folder), ENOENT);
}

// What lies behind a link in a trash is not in the trash: deleting it for good is refused,
// whatever the path's text says, in the home trash and in a volume's trash alike.
TEST(Trash, DeletingForGoodNeverReachesThroughALink)
{
    const QString outside = TestSupport::makeFolder("beyond");
    TestSupport::writeFile(outside + "/precious.txt", "precious");
    TestSupport::writeFile(outside + "/files/x.txt", "x");
    const QString volume = TestSupport::makeFolder("link-volume");
    const QString volumeTrash = volume + "/.Trash-" + QString::number(::getuid());
    ASSERT_TRUE(QDir().mkpath(Trash::filesFolder()));
    ASSERT_TRUE(QDir().mkpath(volumeTrash + "/files"));
    link(outside, Trash::filesFolder() + "/Outside");
    ASSERT_TRUE(QDir().mkpath(Trash::filesFolder() + "/Real"));
    link(outside, Trash::filesFolder() + "/Real/Outside");
    link(outside, volumeTrash + "/files/Outside");
    const QString linkedTrash = TestSupport::makeFolder("linked-volume") + "/.Trash-" +
                                QString::number(::getuid());
    link(outside, linkedTrash); // a trash folder that is itself a link

    // ELOOP for any path that passes through a link in a trash, at any depth, or through a trash
    // folder that is itself a link; EPERM for a path in no trash at all.
    const struct { QString path; int error; } cases[] = {
        {Trash::filesFolder() + "/Outside/precious.txt", ELOOP},
        {Trash::filesFolder() + "/Real/Outside/precious.txt", ELOOP}, // deeper down
        {volumeTrash + "/files/Outside/precious.txt", ELOOP},
        {linkedTrash + "/files/x.txt", ELOOP},
        {outside + "/precious.txt", EPERM}, // not inside a trash at all
    };
    for (const auto &c : cases)
        EXPECT_EQ(Trash::removeForever(c.path), c.error) << c.path.toStdString();
    EXPECT_EQ(TestSupport::readFile(outside + "/precious.txt"), "precious");
    EXPECT_EQ(TestSupport::readFile(outside + "/files/x.txt"), "x");

    // The links themselves go, as links.
    EXPECT_EQ(Trash::removeForever(Trash::filesFolder() + "/Outside"), 0);
    EXPECT_EQ(Trash::removeForever(volumeTrash + "/files/Outside"), 0);
    // Real holds a link to outside; removing Real removes that link as a link, and precious.txt
    // stays.
    EXPECT_EQ(Trash::removeForever(Trash::filesFolder() + "/Real"), 0);
    EXPECT_TRUE(namesIn(Trash::filesFolder()).isEmpty());
    EXPECT_TRUE(namesIn(volumeTrash + "/files").isEmpty());
    EXPECT_EQ(TestSupport::readFile(outside + "/precious.txt"), "precious");
}

TEST(Trash, AnItemComingBackIntoTheTrashGetsARecord)
{
    const QString dir = TestSupport::makeFolder("back");
    TestSupport::writeFile(dir + "/a b.txt", "a");
    const std::optional<QString> trashed = Trash::moveToTrash(dir + "/a b.txt");
    ASSERT_TRUE(trashed);
    // Moved out: its record goes; moved back: a new one names where it came from.
    ASSERT_TRUE(QFile::rename(*trashed, dir + "/a b.txt"));
    Trash::forgetInfo(*trashed);
    EXPECT_FALSE(Trash::originalPath(*trashed));
    ASSERT_TRUE(QFile::rename(dir + "/a b.txt", *trashed));
    EXPECT_EQ(0, Trash::writeInfo(*trashed, dir + "/a b.txt"));
    EXPECT_EQ(Trash::originalPath(*trashed), dir + "/a b.txt");
    // writeInfo reports 0 but leaves an existing record as it is, so the second path is ignored.
    EXPECT_EQ(0, Trash::writeInfo(*trashed, "/elsewhere")); // an existing record is kept
    EXPECT_EQ(Trash::originalPath(*trashed), dir + "/a b.txt");

    // A per-volume trash records the path relative to the volume's top folder.
    const QString volume = TestSupport::makeFolder("back-volume");
    // In a per-volume trash the Path line is relative to the volume: volume/docs/v.txt is written
    // as docs/v.txt, and originalPath joins it back to the volume.
    const QString item = volume + "/.Trash-" + QString::number(::getuid()) + "/files/v.txt";
    TestSupport::writeFile(item, "v");
    EXPECT_EQ(0, Trash::writeInfo(item, volume + "/docs/v.txt"));
    EXPECT_TRUE(TestSupport::readFile(volume + "/.Trash-" + QString::number(::getuid()) +
                                      "/info/v.txt.trashinfo").contains("\nPath=docs/v.txt\n"));
    EXPECT_EQ(Trash::originalPath(item), volume + "/docs/v.txt");

    // A record never points into a trash.
    TestSupport::writeFile(Trash::filesFolder() + "/c.txt", "c");
    // The original path given lies inside a trash, so originalPath gives nothing for this item,
    // even though writeInfo reports 0.
    EXPECT_EQ(0, Trash::writeInfo(Trash::filesFolder() + "/c.txt", Trash::filesFolder() + "/d.txt"));
    EXPECT_FALSE(Trash::originalPath(Trash::filesFolder() + "/c.txt"));
}


// Records name the original path percent-encoded, as other file managers read it; records
// written unescaped by earlier versions still read back. A path that fits both forms (only
// URI-safe characters and "%" with two hex digits) is read as encoded.
TEST(Trash, RecordsNameTheOriginalPathEscaped)
{
    const QString dir = TestSupport::makeFolder("escaped");
    // The test folder is percent-encoded with "/" kept, so the expected Path line can be built as
    // escapedDir, "/", then the escaped name.
    const QByteArray escapedDir = QUrl::toPercentEncoding(dir, "/");
    const struct
    {
        QString name;
        QByteArray escaped;
        QString readFromOldRecord;
    } cases[] = {
        {"page 2.html", "page%202.html", "page 2.html"},
        {"100%.txt", "100%25.txt", "100%.txt"},
        {"report 100%41.txt", "report%20100%2541.txt", "report 100%41.txt"},
        {"résumé.pdf", "r%C3%A9sum%C3%A9.pdf", "résumé.pdf"},
        {"会议 记录.txt", "%E4%BC%9A%E8%AE%AE%20%E8%AE%B0%E5%BD%95.txt", "会议 记录.txt"},
        {"#1.txt", "%231.txt", "#1.txt"},
        {"why?.txt", "why%3F.txt", "why?.txt"},
        {"a%41b.txt", "a%2541b.txt", "aAb.txt"}, // the ambiguous old record
    };
    const QString info = Trash::homeTrash() + "/info/";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString original = dir + '/' + c.name;
        TestSupport::writeFile(original, "content");
        const std::optional<QString> trashed = Trash::moveToTrash(original);
        ASSERT_TRUE(trashed);
        // The record is named after the item's name in the trash plus ".trashinfo".
        const QString record = info + QFileInfo(*trashed).fileName() + ".trashinfo";
        const QByteArray pathLine = "\nPath=" + escapedDir + '/' + c.escaped + '\n';
        EXPECT_TRUE(TestSupport::readFile(record).contains(pathLine)) << TestSupport::readFile(record).toStdString();
        EXPECT_EQ(Trash::originalPath(*trashed), original);

        // Written again when an undo puts the item back.
        Trash::forgetInfo(*trashed);
        ASSERT_EQ(Trash::writeInfo(*trashed, original), 0);
        EXPECT_TRUE(TestSupport::readFile(record).contains(pathLine));
        EXPECT_EQ(Trash::originalPath(*trashed), original);

        // A record of an earlier version, the path as it is.
        TestSupport::writeFile(record, "[Trash Info]\nPath=" + original.toUtf8() +
                                           "\nDeletionDate=2024-05-01T10:00:00\n");
        EXPECT_EQ(Trash::originalPath(*trashed), dir + '/' + c.readFromOldRecord);
        // Removing each item for good clears it and its record before the next case.
        EXPECT_EQ(Trash::removeForever(*trashed), 0);
    }
}

} // namespace
