#include "FileLister.h"
#include "DisplayHelpers.h"
#include "FilesTestSupport.h"
#include "ScopedLanguage.h"
#include "OnlineFiles.h"
#include "TestSupport.h"
#include "Trash.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {


QMap<QString, FileItem> byName(const QList<FileItem> &items)
{
    QMap<QString, FileItem> map;
    for (const FileItem &item : items)
        map.insert(item.name, item);
    return map;
}

void setTimes(const QString &path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(FileLister, UnreadableFoldersListAsEmptyAndSayWhy)
{
    const QString root = TestSupport::makeFolder("lister");
    TestSupport::writeFile(root + "/file.txt", "x");
    const struct
    {
        QString folder;
        int error;
    } cases[] = {{root + "/missing", ENOENT}, {root + "/file.txt", ENOTDIR}, {QString(), ENOENT}, {root, 0}};
    for (const auto &c : cases) {
        int error = -1;
        const QList<FileItem> items = FileLister::list(c.folder, true, &error);
        EXPECT_EQ(error, c.error) << c.folder.toStdString();
        EXPECT_EQ(items.size(), c.error ? 0 : 1) << c.folder.toStdString();
    }
}

TEST(FileLister, HiddenEntriesFollowTheSwitch)
{
    const QString root = TestSupport::makeFolder("hidden");
    TestSupport::writeFile(root + "/.profile", "p");
    TestSupport::writeFile(root + "/a.txt", "a");
    QDir().mkpath(root + "/.cache");
    QDir().mkpath(root + "/sub");

    QStringList shown = byName(FileLister::list(root, false)).keys();
    EXPECT_EQ(shown, QStringList({"a.txt", "sub"}));

    const auto all = byName(FileLister::list(root, true));
    EXPECT_EQ(all.keys(), QStringList({".cache", ".profile", "a.txt", "sub"}));
    EXPECT_TRUE(all[".profile"].isHidden);
    EXPECT_TRUE(all[".cache"].isHidden);
    EXPECT_FALSE(all["a.txt"].isHidden);
}

TEST(FileLister, ItemsCarryTheFactsOfTheirFiles)
{
    ScopedLanguage zh("zh-Hans");
    const QString root = TestSupport::makeFolder("facts");
    TestSupport::writeFile(root + "/report.pdf", QByteArray(1500, 'x'));
    setTimes(root + "/report.pdf", 1700000000);
    QDir().mkpath(root + "/Photos");
    TestSupport::writeFile(root + "/Photos/p.jpg", "jpg");
    ASSERT_EQ(::symlink("Photos", QFile::encodeName(root + "/to-photos").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root + "/dangling").constData()), 0);
    const QByteArray tags = "Red,Work";
    ASSERT_EQ(::setxattr(QFile::encodeName(root + "/report.pdf").constData(), "user.xdg.tags",
                         tags.constData(), tags.size(), 0),
              0);

    // The folder given with a trailing slash and a "." still yields clean identities.
    const auto items = byName(FileLister::list(root + "/./", false));
    ASSERT_EQ(items.size(), 4);

    const FileItem &pdf = items["report.pdf"];
    EXPECT_EQ(pdf.path, root + "/report.pdf");
    EXPECT_FALSE(pdf.isDir);
    EXPECT_EQ(pdf.size, 1500);
    EXPECT_EQ(pdf.modified, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_TRUE(pdf.created.isValid());
    EXPECT_NE(pdf.created, FileItem::distantPast());
    EXPECT_EQ(pdf.tags, QStringList({"Red", "Work"}));
    EXPECT_EQ(pdf.kind, QString::fromUtf8("PDF 文档"));
    EXPECT_FALSE(pdf.isAlias);
    EXPECT_FALSE(pdf.suggestion.has_value());
    EXPECT_EQ(pdf.conf, QString::fromUtf8("—"));

    const FileItem &photos = items["Photos"];
    EXPECT_TRUE(photos.isDir);
    EXPECT_EQ(photos.kind, QString::fromUtf8("文件夹"));
    EXPECT_TRUE(photos.tags.isEmpty());

    // A symbolic link is an alias that shows what it points to.
    const FileItem &link = items["to-photos"];
    EXPECT_TRUE(link.isAlias);
    EXPECT_TRUE(link.isDir);
    EXPECT_EQ(link.path, root + "/to-photos");
    const FileItem &dangling = items["dangling"];
    EXPECT_TRUE(dangling.isAlias);
    EXPECT_FALSE(dangling.isDir);
}

// A time of zero is one never recorded (lost+found carries it, file systems without birth
// times report it): the list shows no date rather than 1970-01-01.
TEST(FileLister, ATimeOfZeroIsNoDate)
{
    const QString root = TestSupport::makeFolder("zero time");
    QDir().mkpath(root + "/lost+found");
    setTimes(root + "/lost+found", 0);
    const FileItem found = byName(FileLister::list(root, false))["lost+found"];
    EXPECT_EQ(found.modified, FileItem::distantPast());
    EXPECT_TRUE(dateStr(found.modified).isEmpty());
    EXPECT_NE(found.created.toSecsSinceEpoch(), 0) << dateStr(found.created).toStdString();
    EXPECT_TRUE(dateStr(found.created).isEmpty() || found.created.date().year() > 1970);
}

TEST(FileLister, AStoppedListingEndsWithNothingAndSaysSo)
{
    // Enough entries for helper threads: each of them, and the thread that builds the
    // names, must see the flag.
    const QString root = TestSupport::makeFolder("stopped");
    for (int i = 0; i < 5000; ++i)
        TestSupport::writeFile(root + QStringLiteral("/f%1").arg(i), "");
    const std::atomic_bool stop{true};
    int error = 0;
    EXPECT_TRUE(FileLister::list(root, false, &error, &stop).isEmpty());
    EXPECT_EQ(error, ECANCELED);
    const std::atomic_bool go{false};
    EXPECT_EQ(FileLister::list(root, false, &error, &go).size(), 5000);
    EXPECT_EQ(error, 0);
}

// The Trash's listing also holds the items of every trash's "files" folder, so a change in
// any of them re-lists it; any other folder holds its own entries alone.
TEST(FileLister, TheTrashHoldsTheEntriesOfEveryTrash)
{
    const QString uid = QString::number(::getuid());
    const QString trash = FileItem::identityPath(Trash::filesFolder());
    const QString docs = TestSupport::makeFolder("Documents");
    const struct
    {
        QString shown;
        QString changed;
        bool holds;
    } cases[] = {
        {trash, trash, true},
        {trash, "/media/usb/.Trash-" + uid + "/files", true},
        {trash, "/media/usb/.Trash/" + uid + "/files", true},
        {trash, trash + "/Trashed folder", false},
        {trash, "/media/usb/.Trash-" + uid, false},
        {trash, docs, false},
        {docs, docs, true},
        {docs, trash, false},
        {"/media/usb/.Trash-" + uid + "/files", trash, false},
        {"/media/usb/.Trash-" + uid + "/files", "/media/other/.Trash-" + uid + "/files", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileLister::showsEntriesOf(c.shown, c.changed), c.holds)
            << c.shown.toStdString() << " / " << c.changed.toStdString();
    EXPECT_EQ(FileLister::foldersShown(docs), QStringList{docs});
    EXPECT_EQ(FileLister::foldersShown(trash).value(0), trash);

    // A trashed hidden file is shown, as it is counted and emptied, whatever the switch.
    TestSupport::writeFile(docs + "/.secret", "s");
    ASSERT_TRUE(Trash::moveToTrash(docs + "/.secret"));
    const QList<FileItem> shown = FileLister::list(trash, false);
    EXPECT_EQ(shown.size(), Trash::itemCount());
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const FileItem &item) {
        return item.name == u".secret";
    }));
}

TEST(FileLister, NothingIsOnlineOnLinuxUnlessThePlatformQuerySaysSo)
{
    const QString root = TestSupport::makeFolder("online");
    TestSupport::writeFile(root + "/local.txt", "here");
    // A sparse file has a size but no allocated blocks; on Linux that is no placeholder.
    const int fd =
        ::open(QFile::encodeName(root + "/sparse.bin").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 100), 0);
    ::close(fd);

    for (const FileItem &item : FileLister::list(root, false))
        EXPECT_FALSE(item.isOnline) << item.name.toStdString();
    EXPECT_EQ(byName(FileLister::list(root, false))["sparse.bin"].size, 100);

    OnlineFiles::setQuery([](const QString &path) { return path.endsWith("/local.txt"); });
    const auto items = byName(FileLister::list(root, false));
    OnlineFiles::setQuery({});
    EXPECT_TRUE(items["local.txt"].isOnline);
    EXPECT_FALSE(items["sparse.bin"].isOnline);
    EXPECT_FALSE(OnlineFiles::isOnlineOnly(root + "/local.txt"));
}

TEST(FileLister, KindTextsFollowTheInterfaceLanguage)
{
    const struct
    {
        const char *name;
        bool isDir;
        const char *zh;
        const char *en;
    } cases[] = {
        {"Photos", true, "文件夹", "Folder"},
        {"archive.xyz", false, "XYZ 文件", "XYZ File"},
        {"Makefile", false, "文件", "File"},
        {".profile", false, "文件", "File"},
        // Type names as the system writes them.
        {"report.pdf", false, "PDF 文档", "PDF document"},
        {"REPORT.PDF", false, "PDF 文档", "PDF document"},
        {"x.tar.gz", false, "Tar 归档文件（gzip 压缩）", "Tar archive (gzip-compressed)"},
        {"x.gz", false, "Gzip 归档文件", "Gzip archive"},
        {"notes.2024.txt", false, "纯文本文档", "Plain text document"},
        {"x.DAT", false, "DAT 文件", "DAT File"},
    };
    for (const char *language : {"zh-Hans", "en", "zh-Hans"}) {
        ScopedLanguage scoped(language);
        const bool zh = QByteArray(language) == "zh-Hans";
        for (const auto &c : cases)
            EXPECT_EQ(FileLister::kindOf("/any/" + QString::fromUtf8(c.name), c.isDir),
                      QString::fromUtf8(zh ? c.zh : c.en))
                << language << " " << c.name;
    }
}

// What a listing must hold for every entry, read the plain way in directory order: one
// stat and one attribute read by full path per entry, by the name's own bytes.
struct Expected
{
    QString name, path, kind;
    bool isDir = false, isAlias = false, isBrokenLink = false, isHidden = false;
    qint64 size = 0;
    QDateTime modified = FileItem::distantPast(), created = FileItem::distantPast();
    QStringList tags;
};

QDateTime dateOf(const struct statx_timestamp &t)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

QList<Expected> listPlainly(const QString &folder, bool showHidden)
{
    QList<Expected> entries;
    const QByteArray folderBytes = QFile::encodeName(folder);
    DIR *dir = ::opendir(folderBytes.constData());
    if (!dir)
        return entries;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == ".." || (raw.startsWith('.') && !showHidden))
            continue;
        Expected e;
        e.name = QFile::decodeName(raw);
        e.path = folder + u'/' + e.name;
        e.isHidden = raw.startsWith('.');
        const QByteArray path = folderBytes + '/' + raw;
        struct stat own, target;
        if (::lstat(path.constData(), &own) == 0) {
            e.isAlias = S_ISLNK(own.st_mode);
            const bool followed = e.isAlias && ::stat(path.constData(), &target) == 0;
            e.isBrokenLink = e.isAlias && !followed;
            const struct stat &facts = followed ? target : own;
            e.isDir = S_ISDIR(facts.st_mode);
            e.size = !e.isDir && facts.st_size > 0 ? facts.st_size : qint64(facts.st_blocks) * 512;
            e.modified = QDateTime::fromMSecsSinceEpoch(
                qint64(facts.st_mtim.tv_sec) * 1000 + facts.st_mtim.tv_nsec / 1000000, Qt::UTC);
            struct statx birth;
            const int flags = followed ? 0 : AT_SYMLINK_NOFOLLOW;
            e.created = ::statx(AT_FDCWD, path.constData(), flags, STATX_BTIME, &birth) == 0 &&
                                (birth.stx_mask & STATX_BTIME)
                            ? dateOf(birth.stx_btime)
                            : e.modified;
        }
        e.kind = e.isBrokenLink ? FileLister::brokenLinkKind() : FileLister::kindOf(e.path, e.isDir);
        char value[4096];
        const ssize_t n = ::getxattr(path.constData(), "user.xdg.tags", value, sizeof value);
        if (n > 0)
            e.tags = QString::fromUtf8(value, n).split(u',', Qt::SkipEmptyParts);
        entries << e;
    }
    ::closedir(dir);
    return entries;
}

// The listing against the plain reading, entry by entry in directory order.
void expectSameAsPlain(const QString &folder, bool showHidden)
{
    const QList<FileItem> items = FileLister::list(folder, showHidden);
    const QList<Expected> expected = listPlainly(folder, showHidden);
    ASSERT_EQ(items.size(), expected.size()) << folder.toStdString();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FileItem &item = items[i];
        const Expected &e = expected[i];
        const std::string name = e.name.toStdString();
        ASSERT_EQ(item.name, e.name) << "entry " << i;
        EXPECT_EQ(item.path, e.path) << name;
        EXPECT_EQ(item.isDir, e.isDir) << name;
        EXPECT_EQ(item.isAlias, e.isAlias) << name;
        EXPECT_EQ(item.isBrokenLink, e.isBrokenLink) << name;
        EXPECT_EQ(item.isHidden, e.isHidden) << name;
        EXPECT_EQ(item.size, e.size) << name;
        EXPECT_EQ(item.modified, e.modified) << name;
        EXPECT_EQ(item.created, e.created) << name;
        EXPECT_EQ(item.kind, e.kind) << name;
        EXPECT_EQ(item.tags, e.tags) << name;
        EXPECT_FALSE(item.isOnline) << name;
    }
}

void tag(const QString &path, const QByteArray &value)
{
    ASSERT_EQ(::setxattr(QFile::encodeName(path).constData(), "user.xdg.tags", value.constData(),
                         size_t(value.size()), 0),
              0);
}

void makeLink(const QByteArray &target, const QString &path)
{
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(path).constData()), 0);
}

TEST(FileLister, EveryFactMatchesAPlainReadingOfTheFolder)
{
    ScopedLanguage zh("zh-Hans");
    const QString root = TestSupport::makeFolder("plain");
    // Many names of few kinds, so the kind cache is used again and again.
    static const char *const suffixes[] = {".pdf", ".tar.gz", "", ".xyz", ".TXT", ".a.b.c", "."};
    for (int i = 0; i < 60; ++i)
        TestSupport::writeFile(root + QString("/file-%1%2").arg(i).arg(suffixes[i % 7]),
                               QByteArray(i * 37, 'x'));
    TestSupport::writeFile(root + "/.hidden.md", "h");
    TestSupport::writeFile(root + QString::fromUtf8("/发票 2024.pdf"), "pdf");
    tag(root + "/file-0.pdf", "Red,Work");
    tag(root + QString::fromUtf8("/发票 2024.pdf"), QString::fromUtf8("蓝色,Blue").toUtf8());
    // A value longer than the first read's buffer.
    QStringList many;
    for (int i = 0; i < 80; ++i)
        many << QString("tag-%1").arg(i);
    tag(root + "/file-1.tar.gz", many.join(u',').toUtf8());
    // Values around the first read's buffer of 256 bytes, and an empty one.
    const auto valueOf = [](int length) {
        QByteArray value = "Edge,";
        return value.append(QByteArray(length - value.size(), 'e'));
    };
    tag(root + "/file-2", valueOf(256));
    tag(root + "/file-3.xyz", valueOf(257));
    tag(root + "/file-4.TXT", QByteArray());
    // Names the decoder must read as QFile::decodeName does: a byte order mark first, a
    // sequence cut short at the end, bytes that are not UTF-8 at all.
    for (const QByteArray &name : {QByteArray("\xEF\xBB\xBF" "bom.txt"), QByteArray("cut-\xE5\x8F"),
                                  QByteArray("\xC3\x28-\xFF")}) {
        const int fd = ::open((QFile::encodeName(root) + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    QDir().mkpath(root + "/folder");
    tag(root + "/folder", "Green");
    // Links: to a tagged file (its tags show), to a folder, and dangling.
    makeLink("file-0.pdf", root + "/to-file");
    makeLink("folder", root + "/to-folder");
    makeLink("gone", root + "/dangling");
    // Entries nobody may read or enter.
    TestSupport::writeFile(root + "/locked.txt", "secret");
    ::chmod(QFile::encodeName(root + "/locked.txt").constData(), 0);
    QDir().mkpath(root + "/closed");
    ::chmod(QFile::encodeName(root + "/closed").constData(), 0);

    expectSameAsPlain(root, false);
    expectSameAsPlain(root, true);
    const auto items = byName(FileLister::list(root, false));
    EXPECT_EQ(items["file-1.tar.gz"].tags, many);
    EXPECT_EQ(items["to-file"].tags, QStringList({"Red", "Work"}));
    EXPECT_EQ(items["folder"].tags, QStringList({"Green"}));
    EXPECT_EQ(items["file-2"].tags.join(u',').size(), 256);
    EXPECT_EQ(items["file-3.xyz"].tags.join(u',').size(), 257);
    EXPECT_TRUE(items["file-4.TXT"].tags.isEmpty());
    // An item's name and path change independently of each other.
    FileItem item = items["file-2"];
    item.name.append(u'x');
    item.name[0] = u'F';
    EXPECT_EQ(item.path, root + "/file-2");
    item.path.chop(1);
    EXPECT_EQ(item.name, "File-2x");
    ::chmod(QFile::encodeName(root + "/closed").constData(), 0755);
}

// A folder large enough to be read on several threads, with every sort of entry spread
// over all of it, lists exactly as the plain reading: same entries, facts and order.
TEST(FileLister, ALargeFolderListsAsThePlainReading)
{
    ScopedLanguage zh("zh-Hans");
    const QString root = TestSupport::makeFolder("large");
    const QByteArray rootBytes = QFile::encodeName(root);
    static const char *const suffixes[] = {".pdf", ".jpg", "", ".tar.gz", ".xyz", ".md"};
    const auto nameOf = [](int i) { return QString("entry-%1%2").arg(i).arg(suffixes[i % 6]); };
    for (int i = 0; i < 9000; ++i) {
        const QString path = root + u'/' + nameOf(i);
        switch (i % 250) {
        case 0:
            QDir().mkpath(path);
            tag(path, "Green");
            break;
        case 1:
            makeLink(QFile::encodeName(nameOf(i - 1)), path); // to the folder before
            break;
        case 2:
            makeLink("gone", path);
            break;
        case 3:
            TestSupport::writeFile(root + QString("/.hidden-%1").arg(i), "h");
            break;
        case 4: {
            // A name that is not UTF-8.
            const QByteArray name = rootBytes + "/bad-\xff\xfe-" + QByteArray::number(i);
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
            break;
        }
        case 5:
            TestSupport::writeFile(path, "tagged");
            tag(path, "Red,Work");
            break;
        case 6:
            TestSupport::writeFile(path, "locked");
            ::chmod(QFile::encodeName(path).constData(), 0);
            break;
        default:
            TestSupport::writeFile(path, QByteArray(i % 3, 'x'));
        }
    }
    expectSameAsPlain(root, false);
    expectSameAsPlain(root, true);
}

// A folder on a file system without user attributes (ramfs, mounted here where the test
// may; procfs otherwise) lists with no tags and all other facts, and so does a tagged
// folder that the listing reaches through a link from there.
TEST(FileLister, FoldersWithoutUserAttributesListWithoutTags)
{
    const QString mountPoint = TestSupport::makeFolder("ramfs");
    const bool mounted =
        ::mount("ramfs", QFile::encodeName(mountPoint).constData(), "ramfs", 0, nullptr) == 0;
    if (!mounted) {
        // procfs has no user attributes either, and needs no mount.
        expectSameAsPlain(QStringLiteral("/proc/self"), true);
        for (const FileItem &item : FileLister::list(QStringLiteral("/proc/self"), true))
            EXPECT_TRUE(item.tags.isEmpty());
        return;
    }
    const QByteArray probe = QFile::encodeName(mountPoint + "/probe");
    TestSupport::writeFile(mountPoint + "/probe", "p");
    if (::setxattr(probe.constData(), "user.xdg.tags", "Red", 3, 0) == 0) {
        ::umount(QFile::encodeName(mountPoint).constData());
        GTEST_SKIP() << "this ramfs keeps user attributes";
    }
    const QString elsewhere = TestSupport::makeFolder("tagged");
    TestSupport::writeFile(elsewhere + "/t.pdf", "t");
    ASSERT_EQ(::setxattr(QFile::encodeName(elsewhere + "/t.pdf").constData(), "user.xdg.tags",
                         "Red", 3, 0),
              0);
    // ramfs lists its newest entries first: the files come before the link, so the link's
    // tags (on another file system) are read after the folder has said it keeps none.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere + "/t.pdf").constData(),
                        QFile::encodeName(mountPoint + "/link.pdf").constData()),
              0);
    for (int i = 0; i < 5; ++i)
        TestSupport::writeFile(mountPoint + QString("/f%1.txt").arg(i), "x");
    expectSameAsPlain(mountPoint, true);
    EXPECT_EQ(byName(FileLister::list(mountPoint, true))["link.pdf"].tags, QStringList({"Red"}));
    ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
}

TEST(FileLister, FreeSpaceOfAVolume)
{
    ScopedLanguage zh("zh-Hans");
    const QString text = FileLister::freeSpace(TestSupport::root());
    EXPECT_TRUE(text.endsWith(QString::fromUtf8(" 可用"))) << text.toStdString();
    EXPECT_TRUE(text.at(0).isDigit()) << text.toStdString();
    EXPECT_EQ(FileLister::freeSpace(TestSupport::root() + "/no/such/place"), QString());
}

} // namespace
