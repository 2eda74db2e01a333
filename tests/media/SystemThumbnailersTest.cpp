// The system's thumbnailer programs: entries read from XDG_DATA_DIRS, chosen by MIME type,
// run without a shell, stopped when they hang or are no longer wanted.
#include "Fixtures.h"
#include "MediaTestSupport.h"
#include "QuickLookContent.h"
#include "SystemThumbnailers.h"
#include "ThumbnailCache.h"
#include "Waits.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Whether the process still runs (a zombie waiting for its parent does not).
bool running(pid_t pid)
{
    // The state letter follows the command name, which sits in parentheses and may itself hold
    // ')', so the search runs from the end. For "123 (sleep) Z 1 …" the last ')' is at index 10
    // and index 12 holds 'Z'. A reaped process leaves no file: the read is empty, the index is -1,
    // and the result is false.
    const QByteArray stat = TestSupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z';
}

TEST(SystemThumbnailers, ExecIsSplitAndFieldCodesReplacedInsideEachArgument)
{
    struct Case
    {
        const char *exec;
        QStringList expected;
    };
    // The space, quotes, "$(x)", ";" and leading "-v" check two things: %u percent-encodes the
    // path into a file URL, while %i passes it byte for byte.
    const QString path = QStringLiteral("/tmp/a b/it's \"$(x)\";-v.mp4");
    // Per the expectations, %s becomes the size, %% a literal percent, and the unknown %x an empty
    // argument. Double quotes group words, and a backslash inside them escapes the next quote.
    const Case cases[] = {
        {"-s %s %u %o", {"-s", "128", "file:///tmp/a%20b/it's%20%22$(x)%22;-v.mp4", "/out/t.png"}},
        {"--input=%i %%s", {"--input=" + path, "%s"}},
        {"\"quoted arg\" \"with \\\"escape\\\"\" %x", {"quoted arg", "with \"escape\"", ""}},
    };
    for (const Case &c : cases) {
        // Exec as the entry reader splits it: the first word is the program.
        const QString share = MediaTest::installThumbnailer(QStringLiteral("split"), "exit 0\n", c.exec);
        const auto entry = SystemThumbnailers::forMimeType(QStringLiteral("video/mp4"));
        ASSERT_TRUE(entry) << c.exec;
        EXPECT_EQ(SystemThumbnailers::commandLine(entry->arguments, path, "/out/t.png", 128), c.expected)
            << c.exec;
        // The program word is expected to resolve inside the folder the helper returned.
        EXPECT_EQ(entry->program, share + "/fake-thumbnailer");
    }
    // An unclosed quote or a program that is not there leaves no entry: the system's
    // (if any) is chosen instead.
    const auto notFrom = [](const QString &folder) {
        const auto entry = SystemThumbnailers::forMimeType(QStringLiteral("video/mp4"));
        // True when there is no entry, or when the chosen entry was read from some other data
        // folder.
        return !entry || !entry->file.startsWith(folder);
    };
    // Exec with an unclosed quote.
    EXPECT_TRUE(notFrom(MediaTest::installThumbnailer(QStringLiteral("broken"), "exit 0\n", "\"%i %o")));
    const QString share = TestSupport::makeFolder(QStringLiteral("missing/share"));
    // TryExec names a program that is not on PATH, so this entry has to be passed over.
    TestSupport::writeFile(share + "/thumbnailers/gone.thumbnailer",
                           "[Thumbnailer Entry]\nTryExec=no-such-program-here\nExec=no-such-program-here %i %o\n"
                           "MimeType=video/mp4;\n");
    // The test folder comes first so its entry would win if it were usable. /usr/share stays so
    // that a system entry may still be chosen.
    qputenv("XDG_DATA_DIRS", share.toUtf8() + ":/usr/share");
    EXPECT_TRUE(notFrom(share));
}

TEST(SystemThumbnailers, AnEntryIsChosenByTheFilesTypeOrItsAlias)
{
    // The entry names an alias of the type of .avi files; it comes before the system's.
    const QString share =
        MediaTest::installThumbnailer(QStringLiteral("alias"), "exit 0\n", "%i %o", "video/x-avi;");
    // The file's type is video/x-msvideo, but the entry lists only video/x-avi; the lookup is
    // expected to match through the alias.
    const auto avi = SystemThumbnailers::forMimeType(QStringLiteral("video/x-msvideo"));
    ASSERT_TRUE(avi);
    EXPECT_EQ(avi->file, share + "/thumbnailers/fake.thumbnailer");
    // A type no entry lists yields no entry.
    EXPECT_FALSE(SystemThumbnailers::forMimeType(QStringLiteral("text/x-no-such-type")));
}

TEST(SystemThumbnailers, WhatTheProgramWritesDecidesThePicture)
{
    // A 2:1 picture, so the fitted size can be checked exactly.
    const QString red = MediaTest::colourPng(TestSupport::root() + "/red.png", Qt::red, {400, 200});
    struct Case
    {
        const char *name;
        QByteArray script;
        bool picture;
    };
    // Only a readable image from a program that exits with success counts. "fails after writing"
    // leaves a valid PNG behind, yet it must still give no picture because of exit status 3.
    const Case cases[] = {
        {"writes a PNG", "cp '" + red.toUtf8() + "' \"$2\"\n", true},
        {"writes garbage", "printf 'not a picture' > \"$2\"\n", false},
        {"writes nothing", "exit 0\n", false},
        {"fails after writing", "cp '" + red.toUtf8() + "' \"$2\"; exit 3\n", false},
    };
    const QString video = TestSupport::root() + "/clip.mp4";
    TestSupport::writeFile(video, "not really a video");
    for (const Case &c : cases) {
        // Spaces become dashes in the installed name; each case replaces the previous thumbnailer.
        MediaTest::installThumbnailer(QString::fromLatin1(c.name).replace(u' ', u'-'), c.script);
        const QImage image = SystemThumbnailers::thumbnail(video, 128);
        EXPECT_EQ(!image.isNull(), c.picture) << c.name;
        if (c.picture) {
            // 400×200 fitted into 128: the longer side becomes 128, the other 200×128/400 = 64.
            EXPECT_EQ(image.size(), QSize(128, 64)) << c.name; // fitted to the size asked
            EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red)) << c.name;
        }
    }
}

TEST(SystemThumbnailers, AHostileFileNameReachesTheProgramAsOneArgument)
{
    const QString red = MediaTest::colourPng(TestSupport::root() + "/red.png", Qt::red);
    const QString seen = TestSupport::root() + "/seen.txt";
    const QString marker = TestSupport::root() + "/injected";
    // Records its first argument, then writes the picture.
    MediaTest::installThumbnailer(QStringLiteral("hostile"),
                                  "printf '%s' \"$1\" > '" + seen.toUtf8() + "'\ncp '" + red.toUtf8() +
                                      "' \"$2\"\n");
    const QString dir = TestSupport::makeFolder(QStringLiteral("names"));
    // A leading "-rf", quotes, "; touch", "$(…)" and backticks would each create the marker, or
    // split the name, if any shell read it.
    const QString name = "-rf 'quoted' \"double\"; touch " + marker + " $(touch " + marker + ") `x`.mp4";
    const QString video = dir + u'/' + name;
    TestSupport::writeFile(video, "not really a video");
    const QImage image = SystemThumbnailers::thumbnail(video, 64);
    EXPECT_FALSE(image.isNull());
    // $1 must arrive as the whole path, unchanged and in one piece.
    EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(seen)), video);
    EXPECT_FALSE(QFileInfo::exists(marker)); // nothing of the name was run
}

TEST(SystemThumbnailers, AHangingProgramIsStoppedAtTheLimitOrWhenCancelled)
{
    const QString pidFile = TestSupport::root() + "/pid";
    // Starts a child that would outlive a killed shell, then waits forever.
    MediaTest::installThumbnailer(QStringLiteral("hang"),
                                  "sleep 300 &\necho $! > '" + pidFile.toUtf8() + "'\nwait\n");
    const QString video = TestSupport::root() + "/clip.mp4";
    TestSupport::writeFile(video, "not really a video");
    const auto entry = SystemThumbnailers::forMimeType(QStringLiteral("video/mp4"));
    ASSERT_TRUE(entry);

    QElapsedTimer clock;
    clock.start();
    // An empty cancel callback and a 700 ms limit: the result must be a null image, produced no
    // earlier than the limit and well before five seconds.
    EXPECT_TRUE(SystemThumbnailers::run(*entry, video, 64, {}, 700ms).isNull());
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_LT(clock.elapsed(), 5000);
    const QByteArray child = TestSupport::readFile(pidFile).trimmed();
    ASSERT_FALSE(child.isEmpty());
    // The program's own children went with it.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !QFileInfo::exists("/proc/" + child); }, 3000));

    std::atomic<bool> cancel = false;
    clock.restart();
    // Sets the flag from another thread while run() blocks on this one. run() sees it only through
    // the callback it polls.
    std::thread canceller([&] {
        std::this_thread::sleep_for(300ms); // the cancel comes while the program runs
        cancel = true;
    });
    EXPECT_TRUE(SystemThumbnailers::run(*entry, video, 64, [&] { return cancel.load(); }).isNull());
    canceller.join();
    EXPECT_LT(clock.elapsed(), 3000); // well before the ten seconds
}

TEST(SystemThumbnailers, EndingAllStopsTheRunsInProgressAndRefusesLaterOnes)
{
    const QString temporary = TestSupport::makeFolder(QStringLiteral("tmp"));
    // A fresh TMPDIR lets the test see whether a run leaves temporary files behind, both after
    // endAll and after a refused run.
    qputenv("TMPDIR", temporary.toUtf8());
    const QString started = TestSupport::root() + "/started";
    // Starts a child in its group and one in a session of its own, says who they are, waits.
    MediaTest::installThumbnailer(QStringLiteral("end-all"),
                                  "sleep 300 &\nchild=$!\nsetsid sleep 300 &\naway=$!\n"
                                  "echo \"$$ $child $away\" > '" + started.toUtf8() + ".part'\n"
                                  "mv '" + started.toUtf8() + ".part' '" + started.toUtf8() + "'\nwait\n");
    const QString video = TestSupport::root() + "/clip.mp4";
    TestSupport::writeFile(video, "not really a video");
    const auto entry = SystemThumbnailers::forMimeType(QStringLiteral("video/mp4"));
    ASSERT_TRUE(entry);

    // Starts non-null, so a null image afterwards proves run() returned one.
    QImage image(1, 1, QImage::Format_RGB32);
    std::thread runner([&] { image = SystemThumbnailers::run(*entry, video, 64); });
    // `ran` is asserted only after the runner is joined: leaving the test early with a joinable
    // std::thread would end the process.
    const bool ran = TestSupport::waitUntil([&] { return QFileInfo::exists(started); }, 5000);
    QList<pid_t> pids;
    // The shell, its grouped child and the child in its own session, in that order.
    for (const QByteArray &pid : TestSupport::readFile(started).trimmed().split(' '))
        pids << pid_t(pid.toInt());
    QElapsedTimer clock;
    clock.start();
    SystemThumbnailers::endAll();
    runner.join();
    ASSERT_TRUE(ran);
    EXPECT_LT(clock.elapsed(), 3000); // well before the ten seconds
    EXPECT_TRUE(image.isNull());
    ASSERT_EQ(pids.size(), 3);
    for (const pid_t pid : std::as_const(pids)) {
        // Zombies count as stopped, since their parent may not have reaped them yet. The SIGKILL
        // afterwards only cleans up anything that survived a failure.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !running(pid); }, 3000)) << pid;
        ::kill(pid, SIGKILL);
    }
    EXPECT_TRUE(QDir(temporary).isEmpty());

    // A run asked for afterwards fails at once, its program never started.
    QFile::remove(started);
    clock.restart();
    EXPECT_TRUE(SystemThumbnailers::run(*entry, video, 64).isNull());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(QFileInfo::exists(started));
    EXPECT_TRUE(QDir(temporary).isEmpty());
}

TEST(SystemThumbnailers, OnlyAFewRunAtOnce)
{
    const QString log = TestSupport::root() + "/running.log";
    const QString red = MediaTest::colourPng(TestSupport::root() + "/red.png", Qt::red);
    // Each run notes its start, stays a moment, notes its end.
    MediaTest::installThumbnailer(QStringLiteral("few"),
                                  "echo start >> '" + log.toUtf8() + "'\nsleep 0.3\necho end >> '" +
                                      log.toUtf8() + "'\ncp '" + red.toUtf8() + "' \"$2\"\n");
    const QString video = TestSupport::root() + "/clip.mp4";
    TestSupport::writeFile(video, "not really a video");
    std::vector<std::thread> threads;
    std::atomic<int> pictures = 0;
    // Eight runs at once, each asking for the same video.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { pictures += !SystemThumbnailers::thumbnail(video, 64).isNull(); });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(pictures, 8);
    int running = 0, most = 0;
    // Replays the log as a counter of runs in progress and keeps its peak. For example, start,
    // start, end, start peaks at 2.
    for (const QByteArray &line : TestSupport::readFile(log).split('\n')) {
        running += line == "start" ? 1 : line == "end" ? -1 : 0;
        most = std::max(most, running);
    }
    EXPECT_LE(most, 3); // a number of its own: the product's constant could drift
    // A lower bound of 2 shows that runs overlap at all rather than going one by one.
    EXPECT_GE(most, 2);
}

// The real office thumbnailer the install script puts in place: a presentation shows the
// preview picture stored in it.
TEST(SystemThumbnailers, APresentationShowsItsOwnPreviewThroughTheInstalledThumbnailer)
{
    // The test depends on a real system program, so it is skipped where that program is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("gsf-office-thumbnailer")).isEmpty())
        GTEST_SKIP() << "gsf-office-thumbnailer (libgsf-bin) is not installed";
    // Only the system data folders are searched, so the real installed entry is the one found.
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    QImage preview(160, 120, QImage::Format_RGB32);
    preview.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The preview is encoded to PNG in memory and stored in the package as its thumbnail part.
    preview.save(&buffer, "PNG");
    const QString deck = TestSupport::root() + "/slides.pptx";
    // A minimal presentation package: content types, a root relationship to the main part, and a
    // thumbnail relationship pointing at docProps/thumbnail.png.
    TestSupport::writeFile(deck, Fixtures::zip({
        {"[Content_Types].xml",
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="png" ContentType="image/png"/><Override PartName="/ppt/presentation.xml" )"
         R"(ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
         R"(Target="ppt/presentation.xml"/><Relationship Id="rId2" )"
         R"(Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail" )"
         R"(Target="docProps/thumbnail.png"/></Relationships>)"},
        {"ppt/presentation.xml",
         R"(<?xml version="1.0"?><p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"/>)"},
        {"docProps/thumbnail.png", png},
    }));
    // Goes through the cache's generator rather than SystemThumbnailers directly. 160×120 fitted
    // into 128 gives 128×96.
    const QImage image = ThumbnailCache::generate(deck, 128);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(128, 96));
    EXPECT_EQ(image.pixelColor(64, 48), QColor(Qt::blue));
}

TEST(SystemThumbnailers, ThePreviewShowsAVideoAtItsOwnSize)
{
    // 1920×1080, so the 16:9 shape shows in the fitted preview.
    const QString still = MediaTest::colourPng(TestSupport::root() + "/still.png", Qt::green, {1920, 1080});
    const QString sizes = TestSupport::root() + "/sizes.log";
    MediaTest::installThumbnailer(QStringLiteral("preview"),
                                  "echo \"$3\" >> '" + sizes.toUtf8() + "'\ncp '" + still.toUtf8() + "' \"$2\"\n");
    const QString video = TestSupport::root() + "/talk.mp4";
    TestSupport::writeFile(video, "not really a video");
    // 1920×1080 fitted into 800×600 is limited by width: 800×(1080×800/1920) = 800×450.
    const QuickLookContent content = QuickLookContent::load(video, QSize(800, 600));
    EXPECT_EQ(content.kind, QuickLookContent::Kind::image);
    EXPECT_EQ(content.image.size(), QSize(800, 450));
    EXPECT_EQ(content.image.pixelColor(400, 225), QColor(Qt::green));
    EXPECT_EQ(TestSupport::readFile(sizes).trimmed(), "1024"); // the shared cache's largest class
    EXPECT_FALSE(content.kindText.isEmpty()); // the facts stay beside the picture
}

TEST(SystemThumbnailers, VideosWithoutAThumbnailerKeepTheirIcon)
{
    // The system's entries stay, but ffmpegthumbnailer is not found: as if not installed.
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    // PATH names only an empty folder, so TryExec lookups for system entries find nothing.
    qputenv("PATH", TestSupport::makeFolder(QStringLiteral("empty-bin")).toUtf8());
    const QString video = TestSupport::root() + "/clip.mkv";
    TestSupport::writeFile(video, "not really a video");
    // A null image means no thumbnail was made, so the file keeps its icon.
    EXPECT_TRUE(ThumbnailCache::generate(video, 64).isNull());
}

} // namespace
