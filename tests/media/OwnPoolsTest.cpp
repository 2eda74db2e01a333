// Qt draws on the GUI thread with help from its global thread pool and waits for that
// help; work of ours queued there would make the GUI thread wait behind it. With every
// thread of that pool busy, a folder still lists and each kind of file still gets its
// thumbnail: none of that work runs there.
#include "HeifFixture.h"
#include "MediaTestSupport.h"
#include "PaneState.h"
#include "ThumbnailCache.h"
#include "Waits.h"
#include "WorkerPools.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Takes every thread of Qt's global pool until destroyed; work queued there meanwhile
// waits.
class GlobalPoolTaken
{
public:
    GlobalPoolTaken()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        m_threads = pool->maxThreadCount();
        for (int i = 0; i < m_threads; ++i) {
            pool->start([this] {
                m_started.release();
                m_released.acquire();
            });
        }
        m_started.acquire(m_threads);
    }
    ~GlobalPoolTaken()
    {
        m_released.release(m_threads);
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    int m_threads = 0;
    QSemaphore m_started, m_released;
};

bool finishedWithin(const QFuture<QImage> &future, int msecs)
{
    return TestSupport::waitUntil([&] { return future.isFinished(); }, msecs);
}

// A picture large enough for Qt to split its scaling and conversions into pieces.
QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 120, 200));
    painter.fillRect(QRect(QPoint(0, 0), size / 2), QColor(240, 200, 40));
    return image;
}

TEST(OwnPools, ListingAndThumbnailsRunWhileQtsGlobalPoolIsBusy)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("global pool busy"));
    // Every file made before the pool is taken: making them uses it.
    ASSERT_TRUE(photo({1600, 1200}).save(dir + "/photo.jpg", "JPEG", 85));
    ASSERT_TRUE(photo({1200, 900}).save(dir + "/screen.png", "PNG"));
    ASSERT_TRUE(
        photo({1200, 900}).convertToFormat(QImage::Format_ARGB32).save(dir + "/layer.tif", "TIFF"));
    ASSERT_TRUE(HeifFixture::writeReceipt(dir + "/receipt.heic"));
    {
        QPdfWriter writer(dir + "/letter.pdf");
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::darkGreen);
    }
    TestSupport::writeFile(dir + "/plan.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='900' height='600'>"
                           "<rect width='900' height='600' fill='#c03030'/>"
                           "<circle cx='450' cy='300' r='250' fill='#3030c0'/></svg>");
    // A video drawn by a system thumbnailer that writes a large frame.
    const QString frame = MediaTest::colourPng(dir + "/frame.data", Qt::magenta, {1280, 720});
    MediaTest::installThumbnailer(QStringLiteral("busy-pool-thumbnailer"),
                                  "cp '" + frame.toUtf8() + "' \"$2\"\n");
    TestSupport::writeFile(dir + "/clip.mp4", QByteArray("\0\0\0\x18"
                                                         "ftypmp42",
                                                         12) +
                                                  QByteArray(4000, '\1'));

    const QStringList files{"photo.jpg",  "screen.png", "layer.tif", "receipt.heic",
                            "letter.pdf", "plan.svg",   "clip.mp4"};
    PaneState pane(dir);
    bool listed = false;
    QObject::connect(&pane, &PaneState::listed, &pane, [&] { listed = true; });
    ThumbnailCache cache;

    const GlobalPoolTaken taken;
    pane.go(dir, false);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return listed; }, 20000))
        << "the listing waited for Qt's global pool";
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const QFuture<QImage> thumbnail = cache.thumbnail(dir + u'/' + name, 128, 2);
        ASSERT_TRUE(finishedWithin(thumbnail, 20000))
            << "the thumbnail waited for Qt's global pool";
        ASSERT_EQ(thumbnail.resultCount(), 1);
        const QImage image = thumbnail.result();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(std::max(image.width(), image.height()), 256);
    }
}

TEST(OwnPools, ThumbnailWorkGivesWayToTheInterface)
{
    // The thumbnailer program notes its own niceness: it inherits that of the thread that
    // started it, which made the thumbnail.
    const QString dir = TestSupport::makeFolder(QStringLiteral("niceness"));
    const QString frame = MediaTest::colourPng(dir + "/frame.data", Qt::cyan, {320, 180});
    MediaTest::installThumbnailer(QStringLiteral("nice-thumbnailer"),
                                  "nice > '" + dir.toUtf8() + "/niceness'\ncp '" + frame.toUtf8() +
                                      "' \"$2\"\n");
    TestSupport::writeFile(dir + "/clip.mp4", QByteArray("\0\0\0\x18"
                                                         "ftypmp42",
                                                         12) +
                                                  QByteArray(4000, '\1'));
    ThumbnailCache cache;
    const QFuture<QImage> thumbnail = cache.thumbnail(dir + "/clip.mp4", 64, 1);
    ASSERT_TRUE(finishedWithin(thumbnail, 20000));
    EXPECT_FALSE(thumbnail.result().isNull());
    EXPECT_EQ(TestSupport::readFile(dir + "/niceness").trimmed().toInt(), nice(0) + 10);
}

} // namespace
