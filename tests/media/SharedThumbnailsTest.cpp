// The thumbnail cache shared with other programs: what Marovel writes there follows the
// standard, what others wrote is used without decoding, failures are not retried.
#include "MediaTestSupport.h"
#include "SharedThumbnails.h"
#include "ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Builds the file name the shared cache uses: the MD5 hex of the file's encoded URI plus ".png".
// Spaces and '#' in the path are percent-encoded before hashing, which the folder "photos with
// space" and the file "wide #1.png" put to the test.
QString md5Png(const QString &path)
{
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

// Builds the cache root from XDG_CACHE_HOME, so every test here reads and writes under whatever
// that variable names when it runs.
QString cacheRoot()
{
    return qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails";
}

// Blocks until the future finishes; result() then needs the future to have produced a value.
QImage wait(QFuture<QImage> future)
{
    future.waitForFinished();
    return future.result();
}

TEST(SharedThumbnails, WhatMarovelMakesIsValidForOtherPrograms)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("photos with space"));
    const QString path = MediaTest::colourPng(dir + "/wide #1.png", Qt::blue, {1000, 500});
    struct Case
    {
        int pixels;
        const char *folder;
        QSize size;
    };
    // Each requested size lands in the folder whose square bound covers it, and the stored file is
    // the source fitted into that bound. For example, 1000x500 becomes 256x128 in "large", and
    // stays 1000x500 in "xx-large" because it is never enlarged. The returned image is fitted to
    // the requested size instead: 168 gives 168x84.
    const Case cases[] = {{100, "normal", {128, 64}}, {168, "large", {256, 128}},
                          {400, "x-large", {512, 256}}, {1024, "xx-large", {1000, 500}}};
    for (const Case &c : cases) {
        const QImage made = ThumbnailCache::make(path, c.pixels);
        EXPECT_EQ(made.size(), QSize(1000, 500).scaled(c.pixels, c.pixels, Qt::KeepAspectRatio)
                                   .boundedTo({1000, 500}));
        const QString file = cacheRoot() + u'/' + QLatin1String(c.folder) + u'/' + md5Png(path);
        QImageReader reader(file);
        ASSERT_TRUE(reader.canRead()) << c.folder;
        EXPECT_EQ(reader.size(), c.size) << c.folder;
        const QHash<QString, QString> tags = SharedThumbnails::tags(file);
        EXPECT_EQ(tags.value("Thumb::URI"), QUrl::fromLocalFile(path).toEncoded()) << c.folder;
        const QString mtime = QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch());
        EXPECT_EQ(tags.value("Thumb::MTime"), mtime);
        EXPECT_EQ(tags.value("Thumb::Size"), QString::number(QFileInfo(path).size()));
        EXPECT_EQ(tags.value("Thumb::Mimetype"), "image/png");
        // Stored as a plain text chunk, as every reader of the standard understands it.
        EXPECT_TRUE(TestSupport::readFile(file).contains(QByteArray("tEXtThumb::MTime\0", 17) + mtime.toLatin1()));
        // The stored file must be readable and writable by its owner alone.
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.folder;
    }
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(cacheRoot() + "/large").entryList(QDir::Files).size(), 1);
}

TEST(SharedThumbnails, AnotherProgramsThumbnailIsUsedWithoutDecodingWhileItIsCurrent)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("videos"));
    const QString video = dir + "/holiday.mp4"; // nothing here could decode it
    TestSupport::writeFile(video, "not a video at all");
    const QFileInfo info(video);
    QImage theirs(256, 144, QImage::Format_RGB32);
    theirs.fill(Qt::green);
    theirs.setText("Thumb::URI", QUrl::fromLocalFile(video).toEncoded());
    theirs.setText("Thumb::MTime", QString::number(info.lastModified().toSecsSinceEpoch()));
    QDir().mkpath(cacheRoot() + "/large");
    ASSERT_TRUE(theirs.save(cacheRoot() + "/large/" + md5Png(video), "PNG"));

    // Served for the large class and, scaled down, for the normal one.
    ThumbnailCache cache;
    // 84 pixels at ratio 2 asks for 168, which comes from the 256x144 file. The height is
    // 144*168/256 = 94.5, so rounding either way passes.
    const QImage shown = wait(cache.thumbnail(video, 84, 2));
    EXPECT_EQ(shown.width(), 168);
    EXPECT_NEAR(shown.height(), 94.5, 1);
    EXPECT_EQ(shown.pixelColor(80, 40), QColor(Qt::green));
    // The same file fitted to 64 gives 64x36. The video itself could never be decoded, so a result
    // proves the shared file was used.
    EXPECT_EQ(ThumbnailCache::make(video, 64).size(), QSize(64, 36));

    // Once the file changes, the thumbnail is stale and not used.
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moving the modification time back a minute makes it differ from Thumb::MTime. Without a
    // usable thumbnail and with nothing able to decode the video, make returns a null image.
    file.setFileTime(info.lastModified().addSecs(-60), QFileDevice::FileModificationTime);
    file.close();
    EXPECT_TRUE(ThumbnailCache::make(video, 64).isNull());
}

TEST(SharedThumbnails, AFailureIsRecordedAndNotRetriedUntilTheFileChanges)
{
    const QString runs = TestSupport::root() + "/runs.log";
    const QString red = MediaTest::colourPng(TestSupport::root() + "/red.png", Qt::red);
    // Fails the first time it ever runs, draws afterwards.
    MediaTest::installThumbnailer(QStringLiteral("counting"),
                                  "echo run >> '" + runs.toUtf8() + "'\n"
                                  "[ $(wc -l < '" + runs.toUtf8() + "') -gt 1 ] && cp '" + red.toUtf8() + "' \"$2\"\n"
                                  "exit 0\n");
    // The script adds a line to runs.log on each run and copies the red PNG only once the log
    // holds more than one line. It exits 0 either way, so the first run succeeds yet writes
    // nothing.
    const QString video = TestSupport::root() + "/clip.mp4";
    TestSupport::writeFile(video, "not a video");
    EXPECT_TRUE(ThumbnailCache::make(video, 128).isNull());
    // The recorded failure is answered without running the program again, so the log keeps one
    // line.
    EXPECT_TRUE(ThumbnailCache::make(video, 128).isNull()); // the record answers
    EXPECT_EQ(TestSupport::readFile(runs).count('\n'), 1);
    // Exactly one subfolder under "fail" holds the record.
    EXPECT_EQ(QDir(cacheRoot() + "/fail").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // Appending changes the file's size, so the recorded failure no longer matches and the program
    // runs a second time.
    TestSupport::appendFile(video, " that changed"); // another size: tried again
    EXPECT_FALSE(ThumbnailCache::make(video, 128).isNull());
    EXPECT_EQ(TestSupport::readFile(runs).count('\n'), 2);
}

TEST(SharedThumbnails, FilesInsideTheCacheFolderAreNotCached)
{
    const QString inside = MediaTest::colourPng(cacheRoot() + "/large/someone-else.png", Qt::blue, {300, 300});
    // Files under the cache root are still scaled (300x300 to 100x100) but nothing is written to
    // "normal" for them.
    EXPECT_FALSE(SharedThumbnails::applies(inside));
    EXPECT_EQ(ThumbnailCache::make(inside, 100).size(), QSize(100, 100));
    EXPECT_EQ(QDir(cacheRoot() + "/normal").entryList(QDir::Files).size(), 0);
    EXPECT_FALSE(SharedThumbnails::applies(TestSupport::root())); // folders neither
}

} // namespace
