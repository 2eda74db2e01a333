/*
 * Tests FileOps copy, move, duplicate, zip and extract against real folders made by TestSupport.
 * They check the names chosen to avoid collisions, the codes and descriptions carried by
 * FileOpsError, and that a failed operation leaves no partial output. Several tests set a language
 * with ScopedLanguage because the chosen names and messages are localized. The race test installs
 * a process-wide hook with setBeforeCreateHook and must clear it before the next case. The
 * size-limit test forks so that the resource limit and signal setup affect only the child.
 */
#include "FileNames.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "FilesTestSupport.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "SystemError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using FilesTest::Entry;
using FilesTest::namesIn;

// Runs the call and returns the description of any FileOpsError it throws, storing its code when a
// pointer is given. When nothing is thrown it returns the sentinel text and leaves the code as it
// was, so tests compare against the sentinel with EXPECT_NE. Exceptions of other types pass
// through.
QString errorOf(const std::function<void()> &call, int *code = nullptr)
{
    try {
        call();
    } catch (const FileOpsError &e) {
        if (code)
            *code = e.code();
        return e.description();
    }
    return QStringLiteral("<no error>");
}

// The target is stored verbatim, so a relative target resolves against the folder that holds the
// link, not against the working directory.
void link(const QString &target, const QString &path)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
              0);
}

// Worked examples: "a.txt" and "a 2.txt" both exist, so the next free name is "a 3.txt". The
// number goes before the last extension only, so "x.tar.gz" becomes "x.tar 2.gz". A name starting
// with a dot has no extension, so ".profile" becomes ".profile 2".
TEST(FileOps, CollisionFreeNamesSkipEverythingTaken)
{
    const QString dir = TestSupport::makeFolder("names");
    for (const char *name : {"a.txt", "a 2.txt", ".profile", "notes", "x.tar.gz"})
        TestSupport::writeFile(dir + "/" + name, "taken");
    link("nowhere", dir + "/gone.txt"); // a dangling link still takes its name

    // Each case pairs a requested name with the free name expected in the same folder.
    const struct
    {
        const char *name, *expected;
    } cases[] = {{"a.txt", "a 3.txt"},       {".profile", ".profile 2"},
                 {"notes", "notes 2"},       {"fresh.txt", "fresh.txt"},
                 {"gone.txt", "gone 2.txt"}, {"x.tar.gz", "x.tar 2.gz"}};
    for (const auto &c : cases)
        EXPECT_EQ(FileOps::collisionFree(dir, c.name), dir + "/" + c.expected) << c.name;

    // The set counts as taken too, and is only read.
    const QSet<QString> taken{"b.txt", "b 2.txt"};
    TestSupport::writeFile(dir + "/b 3.txt", "disk");
    // "b.txt" and "b 2.txt" are taken by the set and "b 3.txt" by the disk, so both sources are
    // consulted and the result is "b 4.txt".
    EXPECT_EQ(FileOps::collisionFreeName(dir, "b.txt", taken), "b 4.txt");
    EXPECT_EQ(FileOps::collisionFreeName(dir, "c.txt", {"c.txt"}), "c 2.txt");
    // With an empty set only the disk counts, which gives the same answer as collisionFree above.
    EXPECT_EQ(FileOps::collisionFreeName(dir, "a.txt", {}), "a 3.txt");
    // The set still holds its two names, so collisionFreeName did not add the name it chose.
    EXPECT_EQ(taken.size(), 2);
}

TEST(FileOps, MoveAndCopyNeverReplaceWhatIsThere)
{
    const QString src = TestSupport::makeFolder("from");
    const QString dst = TestSupport::makeFolder("to");
    TestSupport::writeFile(src + "/a.txt", "new a");
    TestSupport::writeFile(src + "/b.txt", "new b");
    TestSupport::writeFile(dst + "/a.txt", "old a");

    // The result lists destinations in the order of the sources. Only "a.txt" collides, so it
    // alone is renumbered.
    const QStringList copied = FileOps::copy({src + "/a.txt", src + "/b.txt"}, dst);
    EXPECT_EQ(copied, QStringList({dst + "/a 2.txt", dst + "/b.txt"}));
    EXPECT_EQ(TestSupport::readFile(dst + "/a.txt"), "old a");
    EXPECT_EQ(TestSupport::readFile(dst + "/a 2.txt"), "new a");
    EXPECT_TRUE(QFile::exists(src + "/a.txt"));

    // "a 2.txt" is now taken by the earlier copy, so the move skips to "a 3.txt" and removes the
    // source.
    const QStringList moved = FileOps::move({src + "/a.txt"}, dst);
    EXPECT_EQ(moved, QStringList({dst + "/a 3.txt"}));
    EXPECT_FALSE(QFile::exists(src + "/a.txt"));
    EXPECT_EQ(TestSupport::readFile(dst + "/a.txt"), "old a");

    // Into the folder that already holds it: the next free name beside itself.
    EXPECT_EQ(FileOps::move({src + "/b.txt"}, src), QStringList({src + "/b 2.txt"}));
}

TEST(FileOps, CopyKeepsTreesLinksAndModes)
{
    const QString src = TestSupport::makeFolder("tree");
    TestSupport::writeFile(src + "/Project/docs/readme.md", "hello");
    // Gives the file an explicit permission so the copy's mode can be compared with it.
    ASSERT_EQ(::chmod(QFile::encodeName(src + "/Project/docs/readme.md").constData(), 0640), 0);
    // A relative link: its copy must still point inside the copied tree.
    link("docs/readme.md", src + "/Project/link");
    link("/etc", src + "/Project/outside");
    const QString dst = TestSupport::makeFolder("copies");

    const QStringList copies = FileOps::copy({src + "/Project"}, dst);
    ASSERT_EQ(copies, QStringList({dst + "/Project"}));
    EXPECT_EQ(TestSupport::readFile(dst + "/Project/docs/readme.md"), "hello");
    EXPECT_EQ(FilesTest::modeOf(dst + "/Project/docs/readme.md"), 0640);
    // symLinkTarget resolves the relative target against the copy's own folder, so this shows the
    // link text was copied unchanged and not rewritten to the source tree.
    EXPECT_EQ(QFileInfo(dst + "/Project/link").symLinkTarget(), dst + "/Project/docs/readme.md");
    // A link to a folder elsewhere is copied as a link, not as the folder's content.
    EXPECT_TRUE(QFileInfo(dst + "/Project/outside").isSymLink());
}

TEST(FileOps, AFolderNeverGoesIntoItself)
{
    const QString root = TestSupport::makeFolder("self");
    TestSupport::writeFile(root + "/A/inner/file.txt", "x");
    link(root + "/A/inner", root + "/inner-link");
    const QStringList before = namesIn(root + "/A/inner");

    // The targets are the folder itself, a folder inside it, and a link that resolves to that
    // inner folder. Each must be refused with EINVAL by both copy and move.
    for (const QString &target : {root + "/A", root + "/A/inner", root + "/inner-link"}) {
        int code = 0;
        EXPECT_NE(errorOf([&] { FileOps::copy({root + "/A"}, target); }, &code), "<no error>");
        EXPECT_EQ(code, EINVAL);
        EXPECT_NE(errorOf([&] { FileOps::move({root + "/A"}, target); }, &code), "<no error>");
        EXPECT_EQ(code, EINVAL);
    }
    // Nothing was created inside the tree by any of the refused attempts.
    EXPECT_EQ(namesIn(root + "/A/inner"), before);
    EXPECT_EQ(namesIn(root + "/A"), QStringList({"inner"}));
}

TEST(FileOps, AFailureStopsAndReportsWhatWasDone)
{
    // The description prefix checked below is English text, so the language is fixed.
    ScopedLanguage en("en");
    const QString src = TestSupport::makeFolder("partial");
    const QString dst = TestSupport::makeFolder("partial-to");
    TestSupport::writeFile(src + "/one.txt", "1");
    TestSupport::writeFile(src + "/three.txt", "3");
    try {
        // The second source does not exist. The move stops there, so the third is never attempted
        // and stays in the source folder.
        FileOps::move({src + "/one.txt", src + "/two.txt", src + "/three.txt"}, dst);
        FAIL() << "moving a missing file succeeded";
    } catch (const FileOpsError &e) {
        EXPECT_EQ(e.code(), ENOENT);
        EXPECT_TRUE(e.description().startsWith("Could not move")) << e.description().toStdString();
        // completed holds the (source, destination) pairs finished before the failure, here only
        // the first file.
        ASSERT_EQ(e.completed().size(), 1);
        EXPECT_EQ(e.completed().first(), std::pair(src + "/one.txt", dst + "/one.txt"));
    }
    EXPECT_EQ(namesIn(dst), QStringList({"one.txt"}));
    EXPECT_TRUE(QFile::exists(src + "/three.txt"));
}

TEST(FileOps, DuplicatesAreNamedAsCopies)
{
    const QString dir = TestSupport::makeFolder("dup");
    TestSupport::writeFile(dir + "/a.txt", "a");
    TestSupport::writeFile(dir + "/README", "r");
    TestSupport::writeFile(dir + "/Folder/x", "x");
    {
        ScopedLanguage zh("zh-Hans");
        // The first duplicate takes the localized copy suffix before the extension. The second
        // call finds that name taken and numbers it.
        EXPECT_EQ(FileOps::duplicate({dir + "/a.txt"}), QStringList({dir + "/a 副本.txt"}));
        // Names without an extension, like a folder or "README", get the suffix at the end.
        EXPECT_EQ(FileOps::duplicate({dir + "/a.txt", dir + "/README", dir + "/Folder"}),
                  QStringList({dir + "/a 副本 2.txt", dir + "/README 副本", dir + "/Folder 副本"}));
    }
    EXPECT_EQ(TestSupport::readFile(dir + "/a 副本 2.txt"), "a");
    EXPECT_EQ(TestSupport::readFile(dir + "/Folder 副本/x"), "x");
    ScopedLanguage en("en");
    // The English suffix differs, so it does not collide with the earlier duplicates and needs no
    // number.
    EXPECT_EQ(FileOps::duplicate({dir + "/a.txt"}), QStringList({dir + "/a copy.txt"}));
}

// A name taken between the choice of a destination and the system call that creates it
// is not replaced: the operation moves on to the next free name.
TEST(FileOps, ANameTakenInTheMeantimeIsNotReplaced)
{
    ScopedLanguage zh("zh-Hans");
    const QString dir = TestSupport::makeFolder("race");
    const QString src = TestSupport::makeFolder("race-src");
    // firstChoice is the destination the operation would pick with no race, and expected is the
    // name it must fall back to.
    struct Case
    {
        const char *what;
        std::function<QStringList()> run;
        QString firstChoice;
        QString expected;
    };
    TestSupport::writeFile(src + "/m.txt", "moved");
    TestSupport::writeFile(src + "/c.txt", "copied");
    TestSupport::writeFile(dir + "/d.txt", "duplicated");
    TestSupport::writeFile(dir + "/z.txt", "zipped");
    FilesTest::writeArchive(dir + "/e.tar", {{"inside.txt", Entry::File, "e"}});
    const QList<Case> cases = {
        {"move", [&] { return FileOps::move({src + "/m.txt"}, dir); }, dir + "/m.txt",
         dir + "/m 2.txt"},
        {"copy", [&] { return FileOps::copy({src + "/c.txt"}, dir); }, dir + "/c.txt",
         dir + "/c 2.txt"},
        {"duplicate", [&] { return FileOps::duplicate({dir + "/d.txt"}); }, dir + "/d 副本.txt",
         dir + "/d 副本 2.txt"},
        {"zip", [&] { return QStringList{FileOps::zip({dir + "/z.txt"})}; }, dir + "/z.zip",
         dir + "/z 2.zip"},
        {"extract", [&] { return QStringList{FileOps::extract(dir + "/e.tar")}; }, dir + "/e",
         dir + "/e 2"},
    };
    for (const Case &c : cases) {
        bool raced = false;
        // The hook receives each destination just before it is created. On the first call that
        // names firstChoice, it writes a foreign file there, so the operation finds the name taken
        // at the last moment and must move on.
        FileOps::setBeforeCreateHook([&](const QString &destination) {
            if (!raced && destination == c.firstChoice) {
                raced = true;
                TestSupport::writeFile(destination, "someone else's");
            }
        });
        const QStringList result = c.run();
        // The hook is global state, so it is reset after every case and never leaks into later
        // cases or tests.
        FileOps::setBeforeCreateHook({});
        EXPECT_TRUE(raced) << c.what;
        EXPECT_EQ(result, QStringList{c.expected}) << c.what;
        // The foreign file still holds its own content, so it was not replaced.
        EXPECT_EQ(TestSupport::readFile(c.firstChoice), "someone else's") << c.what;
    }
}

TEST(FileOps, ZipWritesRealArchivesNamedAfterTheirContent)
{
    ScopedLanguage zh("zh-Hans");
    const QString a = TestSupport::makeFolder("zip/a");
    const QString b = TestSupport::makeFolder("zip/b");
    TestSupport::writeFile(a + "/report.pdf", "%PDF-1.4 report");
    TestSupport::writeFile(a + "/Photos/2024/p.jpg", "jpeg");
    TestSupport::writeFile(b + "/report.pdf", "%PDF-1.4 other");
    TestSupport::writeFile(b + "/notes.txt", "notes");

    // One file: report.pdf -> report.zip holding report.pdf.
    const QString single = FileOps::zip({a + "/report.pdf"});
    EXPECT_EQ(single, a + "/report.zip");
    QString format;
    auto entries = FilesTest::readArchive(single, &format);
    ASSERT_TRUE(entries);
    // The format name reported by libarchive when it reads the archive back.
    EXPECT_EQ(format, "ZIP 2.0 (deflation)");
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ(entries->at(0).name, "report.pdf");
    EXPECT_EQ(entries->at(0).content, "%PDF-1.4 report");
    // The file begins with the ZIP local header signature, so it is a ZIP archive and not some
    // other format.
    EXPECT_TRUE(TestSupport::readFile(single).startsWith("PK\x03\x04"));

    // A folder: Photos -> Photos.zip with the folder at the top.
    const QString folder = FileOps::zip({a + "/Photos"});
    EXPECT_EQ(folder, a + "/Photos.zip");
    entries = FilesTest::readArchive(folder);
    ASSERT_TRUE(entries);
    QStringList names;
    for (const Entry &e : *entries)
        names << e.name;
    // Folder entries end with a slash, and the archived folder itself is the top entry.
    EXPECT_EQ(names, QStringList({"Photos/", "Photos/2024/", "Photos/2024/p.jpg"}));

    // Several items from different folders: "归档.zip" in the first one's folder; equal
    // names are numbered, not dropped; a second run takes the next free name.
    const QStringList several{b + "/report.pdf", a + "/report.pdf", b + "/notes.txt"};
    // The archive goes in the folder of the first listed item, here b. The second run finds that
    // name taken and numbers it.
    EXPECT_EQ(FileOps::zip(several), b + "/归档.zip");
    EXPECT_EQ(FileOps::zip(several), b + "/归档 2.zip");
    entries = FilesTest::readArchive(b + "/归档.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    // Entries follow the order given. The second "report.pdf" is renumbered inside the archive
    // instead of being dropped.
    EXPECT_EQ(entries->at(0).name, "report.pdf");
    EXPECT_EQ(entries->at(0).content, "%PDF-1.4 other");
    EXPECT_EQ(entries->at(1).name, "report 2.pdf");
    EXPECT_EQ(entries->at(1).content, "%PDF-1.4 report");
    EXPECT_EQ(entries->at(2).name, "notes.txt");
}

// The archive is written inside a folder that is itself being archived: it must not
// read its own growing output.
TEST(FileOps, ZipNeverReadsItsOwnOutput)
{
    const QString dir = TestSupport::makeFolder("zipself");
    TestSupport::writeFile(dir + "/a.txt", "a");
    // The folder being archived is also where the archive is written, since the first item lives
    // there.
    const QString archive = FileOps::zip({dir + "/a.txt", dir});
    const auto entries = FilesTest::readArchive(archive);
    ASSERT_TRUE(entries);
    QStringList names;
    for (const Entry &e : *entries)
        names << e.name;
    // The archive's own name is absent from the folder's entries, and the items appear in the
    // order given.
    EXPECT_EQ(names, QStringList({"a.txt", "zipself/", "zipself/a.txt"}));
}

TEST(FileOps, AFailedZipLeavesNothingBehind)
{
    const QString dir = TestSupport::makeFolder("zipfail");
    TestSupport::writeFile(dir + "/a.txt", "a");
    const QStringList before = namesIn(dir);

    int code = 0;
    // An empty list is refused with ENOENT.
    EXPECT_NE(errorOf([&] { FileOps::zip({}); }, &code), "<no error>");
    EXPECT_EQ(code, ENOENT);
    // The first item exists and the second does not, so the work already done for the first must
    // be discarded.
    EXPECT_NE(errorOf([&] { FileOps::zip({dir + "/a.txt", dir + "/missing.txt"}); }), "<no error>");
    EXPECT_EQ(namesIn(dir), before); // neither an archive nor its temporary file
}

// A pipe or a socket has nothing to archive: compressing one says why it
// cannot, with or without other items beside it, and leaves no archive.
TEST(FileOps, OnlyFilesAndFoldersAreCompressed)
{
    // The expected messages below are English.
    ScopedLanguage en("en");
    const QString dir = TestSupport::makeFolder("zipspecial");
    TestSupport::writeFile(dir + "/a.txt", "a");
    // A named pipe whose name looks like an archive, so only its type decides the outcome.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/stream.zip").constData(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(dir + "/talk");
    // The zero-initialized address supplies the terminating null, which is why the path must be
    // strictly shorter than sun_path.
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    const QStringList before = namesIn(dir);

    const struct
    {
        QStringList sources;
        QString message;
    } cases[] = {
        {{dir + "/stream.zip"},
         "“stream.zip” is a named pipe; only files and folders can be compressed"},
        {{dir + "/a.txt", dir + "/stream.zip"},
         "“stream.zip” is a named pipe; only files and folders can be compressed"},
        {{dir + "/talk"}, "“talk” is a socket; only files and folders can be compressed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sources.join(u' ').toStdString());
        EXPECT_EQ(errorOf([&] { FileOps::zip(c.sources); }), c.message);
    }
    // The pipe and the socket were already in the listing taken before, so equality shows that no
    // archive or temporary file was left.
    EXPECT_EQ(namesIn(dir), before);
    ::close(sock);
}

TEST(FileOps, ExtractNamesTheFolderAfterTheArchive)
{
    const QString dir = TestSupport::makeFolder("extract");
    const QList<Entry> entries = {{"docs/", Entry::Folder, {}},
                                  {"docs/a.txt", Entry::File, "alpha"},
                                  {"run.sh", Entry::File, "#!/bin/sh\n", 0755}};
    FilesTest::writeArchive(dir + "/data.zip", entries, "zip");
    FilesTest::writeArchive(dir + "/x.tar.gz", entries, "tar.gz");
    FilesTest::writeArchive(dir + "/A.ZIP", entries, "zip");

    EXPECT_EQ(FileOps::extract(dir + "/data.zip"), dir + "/data");
    EXPECT_EQ(FileOps::extract(dir + "/data.zip"), dir + "/data 2");
    // Only the last extension is removed, so "x.tar.gz" extracts into "x.tar".
    EXPECT_EQ(FileOps::extract(dir + "/x.tar.gz"), dir + "/x.tar");
    // The extension is recognized regardless of case.
    EXPECT_EQ(FileOps::extract(dir + "/A.ZIP"), dir + "/A");
    for (const char *folder : {"data", "data 2", "x.tar", "A"}) {
        const QString out = dir + "/" + folder;
        EXPECT_EQ(TestSupport::readFile(out + "/docs/a.txt"), "alpha") << folder;
        // The execute bits from the entry's 0755 mode survive extraction.
        EXPECT_EQ(FilesTest::modeOf(out + "/run.sh") & 0111, 0111) << folder;
    }
}

TEST(FileOps, AFailedExtractionIsAFailure)
{
    ScopedLanguage en("en");
    const QString dir = TestSupport::makeFolder("badarchives");
    TestSupport::writeFile(dir + "/plain.zip", "this is not an archive at all");
    // A real archive cut short: the first entry's data ends early.
    FilesTest::writeArchive(
        dir + "/full.tar.gz",
        {{"big.bin", Entry::File, QByteArray(200000, 'q')}, {"second.txt", Entry::File, "two"}},
        "tar.gz");
    // Only the first 300 bytes of a valid gzip tar are kept, cutting off the large first entry's
    // data.
    TestSupport::writeFile(dir + "/cut.tar.gz",
                           TestSupport::readFile(dir + "/full.tar.gz").left(300));

    // Three kinds of failure: not an archive, an archive cut short, and a missing file.
    for (const char *name : {"plain.zip", "cut.tar.gz", "missing.zip"}) {
        const QString message = errorOf([&] { FileOps::extract(dir + "/" + name); });
        EXPECT_NE(message, "<no error>") << name;
    }
    // Nothing of a failed extraction is left behind, not even what it wrote before the
    // failure.
    EXPECT_EQ(namesIn(dir), QStringList({"cut.tar.gz", "full.tar.gz", "plain.zip"}));
}

// The new folder shows in the panes while the archive is still being read: a file the
// user saves into it then is theirs, and neither a failure nor a cancel takes it away.
TEST(FileOps, AFailedExtractionKeepsWhatOthersPutInItsFolder)
{
    const QString dir = TestSupport::makeFolder("extract-shared");
    // The archive holds "a.txt" twice, and the test expects extracting it to fail.
    FilesTest::writeArchive(dir + "/twice.tar",
                            {{"a.txt", Entry::File, "first"},
                             {"b.txt", Entry::File, "b"},
                             {"a.txt", Entry::File, "second"}});
    FilesTest::writeArchive(dir + "/long.tar", {{"a.txt", Entry::File, "a"},
                                                {"b.txt", Entry::File, "b"},
                                                {"c.txt", Entry::File, "c"}});
    const struct
    {
        const char *archive;
        bool cancel;
    } cases[] = {{"twice.tar", false}, {"long.tar", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        // The output folder is named after the archive without its extension, matching what
        // extract chooses.
        const QString folder = dir + "/" + FileNames::withoutExtension(c.archive);
        int asked = 0;
        // extract calls this callback while it works. The third call saves a user file into the
        // output folder. In the cancel case, every call from the fifth on returns true.
        const auto check = [&] {
            if (++asked == 3)
                TestSupport::writeFile(folder + "/notes.txt", "mine");
            return c.cancel && asked >= 5;
        };
        EXPECT_NE(errorOf([&] { FileOps::extract(dir + "/" + c.archive, check); }), "<no error>");
        // The files written by the extraction are gone, and the user's file is the only one left.
        EXPECT_EQ(namesIn(folder), QStringList({"notes.txt"}));
        EXPECT_EQ(TestSupport::readFile(folder + "/notes.txt"), "mine");
    }
}

// A sparse file: 64 MiB long, with data only in its first and its middle 4 KiB.
QString makeSparseFile(const QString &path)
{
    // The first 4 KiB hold data.
    TestSupport::writeFile(path, QByteArray(4096, 'a'));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    // 32 << 20 is the 32 MiB midpoint. The 4 KiB written there leave a hole between the two data
    // blocks.
    EXPECT_TRUE(file.seek(32 << 20));
    EXPECT_EQ(file.write(QByteArray(4096, 'b')), 4096);
    // Growing the file to 64 MiB adds a trailing hole with no data.
    EXPECT_TRUE(file.resize(qint64(64) << 20));
    return path;
}

// Returns the bytes the file actually occupies on disk, or -1 when it cannot be inspected.
// st_blocks counts 512-byte units whatever the file system's block size.
qint64 allocated(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_blocks) * 512 : -1;
}

// Under a file size limit, a copy, an archive or an extraction that would grow a file past
// it fails like one on a full disk: reported as a file too large, with nothing half-written
// left. Unhandled, SIGXFSZ ended the process midway. Run in a child of its own, which
// starts as the executables do and then gets the limit.
TEST(FileOps, AFileSizeLimitFailsTheWriteNotTheProcess)
{
    const QString dir = TestSupport::makeFolder("limit");
    const QString into = TestSupport::makeFolder("limit-into");
    QByteArray noise(1 << 20, '\0'); // what no archive can shrink below the limit
    quint32 state = 1;
    for (char &byte : noise)
        byte = char((state = state * 1664525 + 1013904223) >> 24);
    TestSupport::writeFile(dir + "/big.bin", noise);
    // These bytes compress well, so the archive stays small while the extracted file exceeds the
    // 64 KiB limit.
    FilesTest::writeArchive(dir + "/big.tar", {{"inner.bin", Entry::File, QByteArray(1 << 20, 'i')}});
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // The default action is restored first, so SIGXFSZ ends the child unless
        // failWritesPastTheSizeLimit, called next, changes that.
        std::signal(SIGXFSZ, SIG_DFL);
        FileSystem::failWritesPastTheSizeLimit();
        // Only the soft limit is set, to 64 KiB, below the 1 MiB test file. The hard limit stays
        // unlimited.
        const rlimit limit{64 * 1024, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        // Each outcome becomes one line of the report: the copy's message and code separated by
        // '|', then the zip's message, then the extraction's.
        QByteArray said = errorOf([&] { FileOps::copy({dir + "/big.bin"}, into); }, &code).toUtf8();
        said += '|' + QByteArray::number(code) + '\n';
        said += errorOf([&] { FileOps::zip({dir + "/big.bin"}); }).toUtf8() + '\n';
        said += errorOf([&] { FileOps::extract(dir + "/big.tar"); }).toUtf8() + '\n';
        // _exit ends the child without running exit handlers or test framework teardown inherited
        // from the parent.
        [[maybe_unused]] const ssize_t written = ::write(report[1], said.constData(), size_t(said.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray said;
    char buffer[4096];
    // read returns 0 only once every write end is closed. The parent has closed its own, so the
    // loop ends when the child exits.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal, SIGXFSZ for example, fails here.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);

    const QList<QByteArray> lines = said.split('\n');
    ASSERT_GE(lines.size(), 3) << said.constData();
    const QString tooLarge = systemReason(EFBIG);
    // The copy's description is the localized copy-failure message with the system's text for
    // EFBIG, and its code is EFBIG.
    EXPECT_EQ(lines[0], (L("无法将“%@”拷贝到“%@”：%@", dir + "/big.bin", into, tooLarge) + "|"
                         + QString::number(EFBIG)).toUtf8());
    EXPECT_TRUE(QString::fromUtf8(lines[1]).contains(tooLarge)) << lines[1].constData();
    EXPECT_TRUE(QString::fromUtf8(lines[2]).contains(tooLarge)) << lines[2].constData();
    EXPECT_TRUE(namesIn(into).isEmpty()) << namesIn(into).join(u' ').toStdString();
    // Only the two original files remain, so neither an archive nor an extracted folder was left
    // behind.
    EXPECT_EQ(namesIn(dir), (QStringList{"big.bin", "big.tar"}));
}

TEST(FileOps, CopiesOfSparseFilesStaySparse)
{
    const QString dir = TestSupport::makeFolder("sparse");
    const QString source = makeSparseFile(dir + "/disk.img");
    // If the source already occupies more than 1 MiB, the file system filled in the holes and
    // there is nothing to measure.
    if (allocated(source) > (1 << 20))
        GTEST_SKIP() << "this file system does not keep holes";
    // value(0) gives an empty string if copy returns no path, so the checks below fail instead of
    // crashing.
    const QString copied = FileOps::copy({source}, TestSupport::makeFolder("sparse/to")).value(0);
    const QString duplicated = FileOps::duplicate({source}).value(0);
    for (const QString &copy : {copied, duplicated}) {
        SCOPED_TRACE(copy.toStdString());
        EXPECT_EQ(QFileInfo(copy).size(), qint64(64) << 20);
        // The copies keep the holes too, using under 1 MiB on disk instead of the full 64 MiB.
        EXPECT_LT(allocated(copy), 1 << 20); // not 64 MiB of written zeros
        EXPECT_EQ(TestSupport::readFile(copy), TestSupport::readFile(source));
    }
}

} // namespace
