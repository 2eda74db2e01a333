/*
 * Checks that Opener passes every open through the handler installed by a ScopedHandler. Paths
 * reach it as file URLs and other URLs are passed on as they are. The handler's boolean becomes
 * the result, an empty path never reaches it, and leaving a nested handler's scope brings back the
 * outer one.
 */
#include "Opener.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(Opener, PathsReachTheHandlerAsFileUrls)
{
    QList<QUrl> seen;
    Opener::ScopedHandler handler([&](const QUrl &url) {
        seen << url;
        return url.fileName() != "refused.txt";
    });

    EXPECT_TRUE(Opener::open("/tmp/my files/报告 #1.pdf"));
    EXPECT_FALSE(Opener::open("/tmp/refused.txt")); // the handler's answer is passed on
    EXPECT_TRUE(Opener::openUrl(QUrl("https://example.org/a?b=c")));
    EXPECT_FALSE(Opener::open(""));                 // nothing to open, nobody asked

    // Only three of the four calls reached the handler, because the empty path was turned down
    // before it.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].isLocalFile());
    EXPECT_EQ(seen[0].toLocalFile(), "/tmp/my files/报告 #1.pdf");
    EXPECT_EQ(seen[2], QUrl("https://example.org/a?b=c"));
}

// A file opened with its default application reaches the handler too, which answers
// whether anything opened it.
TEST(Opener, FilesOpenedByTypeReachTheHandler)
{
    QList<QUrl> seen;
    Opener::ScopedHandler handler([&](const QUrl &url) {
        seen << url;
        return url.fileName() != "refused.png";
    });
    QObject context;
    QList<bool> answers;
    for (const char *path : {"/tmp/photo.png", "/tmp/refused.png", ""})
        Opener::openFile(QString::fromUtf8(path), &context, [&](const Applications::Launch &launch) { answers << launch.started; });
    EXPECT_EQ(answers, (QList<bool>{true, false, false}));
    EXPECT_EQ(seen, (QList<QUrl>{QUrl::fromLocalFile("/tmp/photo.png"), QUrl::fromLocalFile("/tmp/refused.png")}));
}

TEST(Opener, NestedHandlersRestoreTheOuterOne)
{
    int outer = 0, inner = 0;
    // The comma operator counts the call and then answers true.
    Opener::ScopedHandler outerHandler([&](const QUrl &) { return ++outer, true; });
    {
        Opener::ScopedHandler innerHandler([&](const QUrl &) { return ++inner, false; });
        EXPECT_FALSE(Opener::open("/tmp/a"));
    }
    EXPECT_TRUE(Opener::open("/tmp/b"));
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}

} // namespace
