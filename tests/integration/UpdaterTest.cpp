/*
 * Tests the update check from feed text up to the dialog. The `feed`, `item` and `xml` helpers
 * build RSS bodies that a loopback HTTP server returns. `UpdateFeed`'s static parsing, version
 * comparison and config reading are called directly. Each `Updater` is built with a feed URL and
 * the current version "0.6.9": `check()` moves it to `checking` before returning, and the tests
 * poll until it reaches a final state. `UpdateDialog` is checked through child widgets found by
 * object name, with a lambda standing in for the URL opener.
 */
#include "Localization.h"
#include "LoopbackHttp.h"
#include "TestSupport.h"
#include "UpdateDialog.h"
#include "Updater.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using TestSupport::waitUntil;

// Wraps items in a channel whose sparkle prefix is bound to a test namespace; the channel's own
// link is the page used when an item gives none.
QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"urn:test-updates\">\n"
           "<channel><title>Marovel</title><link>https://marovel.example/</link>\n"
           + items + "</channel></rss>\n";
}

// The version goes into both the title and shortVersionString, so for "0.6.10" the title reads
// "Marovel 0.6.10".
QByteArray item(const QByteArray &version, const QByteArray &notes = "Fixes.",
                const QByteArray &link = "https://marovel.example/download")
{
    return "<item><title>Marovel " + version + "</title><sparkle:shortVersionString>" + version
           + "</sparkle:shortVersionString><description><![CDATA[" + notes + "]]></description><link>" + link
           + "</link><enclosure url=\"https://marovel.example/m.tar.gz\" length=\"1\" type=\"application/octet-stream\"/></item>\n";
}

Loopback::Reply xml(const QByteArray &body, int status = 200)
{
    // Starts from the JSON reply for its status and body handling, then swaps the content type so
    // the body is served as RSS.
    Loopback::Reply reply = Loopback::Reply::json(body, status);
    reply.contentType = "application/rss+xml";
    return reply;
}

// Worked cases: "0.6.10" beats "0.6.9" because 10 > 9 as numbers, where a text comparison would
// give the opposite; missing parts count as zero, so "1.0" equals "1.0.0"; a leading "v" is
// ignored; a "-beta" suffix ranks below the bare release but above any lower release.
TEST(UpdateFeed, ComparesDottedVersionsNumerically)
{
    const struct { const char *a; const char *b; int expected; } cases[] = {
        {"0.6.10", "0.6.9", 1}, {"1.0", "1.0.0", 0}, {"0.7-beta", "0.7", -1}, {"0.7-beta", "0.6.9", 1},
        {"0.6.0", "0.6", 0},    {"2", "10", -1},     {"v1.2", "1.2", 0},       {"0.7-beta", "0.7-rc", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UpdateFeed::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
            << c.a << " vs " << c.b;
        // Swapping the arguments must negate the result, so each case checks the ordering in both
        // directions.
        EXPECT_EQ(UpdateFeed::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected);
    }
}

TEST(UpdateFeed, ReadsTheNewestItemAndOnlyWebLinks)
{
    // The newest item is second in the feed, so the parser must choose by comparing versions, not
    // by position.
    const auto newest = UpdateFeed::parse(feed(item("0.6.9") + item("0.6.10") + item("0.5")));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, QStringLiteral("0.6.10"));
    EXPECT_EQ(newest->title, QStringLiteral("Marovel 0.6.10"));
    EXPECT_EQ(newest->page, QUrl(QStringLiteral("https://marovel.example/download")));

    // The version from the enclosure's attributes.
    const auto enclosed = UpdateFeed::parse(feed(
        "<item><title>x</title><enclosure url=\"https://e/x\" sparkle:version=\"41\" sparkle:shortVersionString=\"1.2\"/></item>"));
    ASSERT_TRUE(enclosed);
    // The enclosure carries both attributes, and the short version string wins over
    // sparkle:version.
    EXPECT_EQ(enclosed->version, QStringLiteral("1.2"));
    EXPECT_EQ(enclosed->page, QUrl(QStringLiteral("https://marovel.example/"))); // the channel's

    // Each of these schemes still yields an item, but its page is left empty; only web links
    // survive.
    for (const char *link : {"javascript:alert(1)", "file:///etc/passwd", "ftp://host/x", "data:text/html,x"}) {
        const auto found = UpdateFeed::parse(feed(item("9.0", "n", link)));
        ASSERT_TRUE(found);
        EXPECT_TRUE(found->page.isEmpty()) << link;
    }
    // A truncated document and non-XML text both give no result rather than a partial item.
    EXPECT_FALSE(UpdateFeed::parse("<rss><channel><item><title>x"));
    EXPECT_FALSE(UpdateFeed::parse("{\"not\": \"xml\"}"));
}

TEST(UpdateFeed, ReadsTheAddressFromTheConfigFile)
{
    const QString path = TestSupport::root() + QStringLiteral("/update.json");
    TestSupport::writeFile(path, "{\"feedURL\": \"https://marovel.example/feed.xml\"}");
    EXPECT_EQ(UpdateFeed::urlFromConfig(path), QUrl(QStringLiteral("https://marovel.example/feed.xml")));
    // An empty feedURL and a missing file both give an empty URL, which later puts the updater in
    // `noFeed`.
    TestSupport::writeFile(path, "{\"feedURL\": \"\"}");
    EXPECT_TRUE(UpdateFeed::urlFromConfig(path).isEmpty());
    EXPECT_TRUE(UpdateFeed::urlFromConfig(TestSupport::root() + QStringLiteral("/missing.json")).isEmpty());
}

TEST(Updater, TellsNewerSameOrOlderAndFailuresWithTheirReason)
{
    QByteArray body;
    int status = 200;
    // The handler captures `body` and `status` by reference, so each case below changes the reply
    // before its check.
    Loopback::Server server([&](const Loopback::Request &) { return xml(body, status); });
    const struct {
        const char *name;
        QByteArray body;
        int status;
        Updater::State state;
    } cases[] = {
        {"newer", feed(item("0.6.10")), 200, Updater::State::newer},
        {"same", feed(item("0.6.9")), 200, Updater::State::upToDate},
        {"older", feed(item("0.5.0")), 200, Updater::State::upToDate},
        {"malformed", "<rss><channel><item>", 200, Updater::State::failed},
        {"not found", "nothing here", 404, Updater::State::failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        body = c.body;
        status = c.status;
        // A fresh updater per case keeps the state and failure text from leaking between cases.
        Updater updater(QUrl(server.url(QStringLiteral("/feed.xml"))), QStringLiteral("0.6.9"));
        QSignalSpy changed(&updater, &Updater::stateChanged);
        updater.check();
        EXPECT_EQ(updater.state(), Updater::State::checking);
        ASSERT_TRUE(waitUntil([&] { return updater.state() != Updater::State::checking; }));
        EXPECT_EQ(updater.state(), c.state);
        if (c.state == Updater::State::failed) {
            EXPECT_FALSE(updater.failure().isEmpty());
        }
        // For an HTTP error the failure text carries the status code.
        if (c.status == 404) {
            EXPECT_TRUE(updater.failure().contains(QStringLiteral("404")));
        }
    }
}

TEST(Updater, AStalledOrOversizedFeedFails)
{
    Loopback::Server stalled([](const Loopback::Request &) {
        Loopback::Reply reply = xml(feed(item("1.0")));
        reply.mode = Loopback::Reply::Mode::stall;
        return reply;
    });
    Updater slow(QUrl(stalled.url(QStringLiteral("/feed.xml"))), QStringLiteral("0.6.9"));
    // A short timeout makes the stalled reply fail quickly instead of hanging the check.
    slow.setTimeout(300);
    slow.check();
    ASSERT_TRUE(waitUntil([&] { return slow.state() != Updater::State::checking; }));
    EXPECT_EQ(slow.state(), Updater::State::failed);

    // 5 MiB, with and without a length announced in advance.
    for (const bool announced : {true, false}) {
        Loopback::Server big([announced](const Loopback::Request &) {
            // 5 MiB of notes pushes the body past the 1 MiB limit named in the failure text.
            Loopback::Reply reply = xml(feed(item("9.0", QByteArray(5 * 1024 * 1024, 'x'))));
            // The limit must hold whether the size is announced in a header or only found out
            // while reading.
            reply.contentLength = announced;
            return reply;
        });
        Updater updater(QUrl(big.url(QStringLiteral("/feed.xml"))), QStringLiteral("0.6.9"));
        updater.check();
        ASSERT_TRUE(waitUntil([&] { return updater.state() != Updater::State::checking; }));
        EXPECT_EQ(updater.state(), Updater::State::failed) << announced;
        EXPECT_TRUE(updater.failure().contains(QStringLiteral("1 MiB"))) << updater.failure().toStdString();
    }
}

TEST(Updater, WithoutAFeedNothingIsFetched)
{
    Loopback::Server server([](const Loopback::Request &) { return xml(feed(item("9.0"))); });
    // An empty URL makes `check()` settle on `noFeed` at once, without passing through `checking`.
    Updater updater(QUrl(), QStringLiteral("0.6.9"));
    updater.check();
    EXPECT_EQ(updater.state(), Updater::State::noFeed);
    // The hit count is read only after pending work has run, so a late request would still be
    // counted.
    TestSupport::finishWork();
    EXPECT_EQ(server.hits(), 0);

    UpdateDialog dialog(updater, [](const QUrl &) {});
    // With no feed there is nothing to download, and the headline sends the user to their packages
    // instead.
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("updateDownload"))->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("updateHeadline"))->text(),
              L("Marovel 的更新随安装它的软件包一起提供。"));
}

// While the check runs the dialog shows it is busy and offers Cancel, which stops the
// check without a failure; every state has the same icon and width.
TEST(UpdateDialog, ACheckUnderWayShowsItIsBusyAndCanBeCancelled)
{
    Loopback::Server stalled([](const Loopback::Request &) {
        Loopback::Reply reply = xml(feed(item("1.0")));
        reply.mode = Loopback::Reply::Mode::stall;
        return reply;
    });
    Updater updater(QUrl(stalled.url(QStringLiteral("/feed.xml"))), QStringLiteral("0.6.9"));
    UpdateDialog dialog(updater, [](const QUrl &) {});
    dialog.show();
    updater.check();
    auto *busy = dialog.findChild<QWidget *>(QStringLiteral("updateBusy"));
    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("updateClose"));
    auto *icon = dialog.findChild<QLabel *>(QStringLiteral("updateIcon"));
    ASSERT_TRUE(busy && close && icon);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(close->text(), L("取消"));
    EXPECT_FALSE(icon->pixmap().isNull());
    const int width = dialog.width();

    close->click();
    // Cancel returns the updater to `idle` rather than `failed`.
    EXPECT_TRUE(waitUntil([&] { return updater.state() == Updater::State::idle; }));
    EXPECT_TRUE(updater.failure().isEmpty()) << "a cancelled check is no failure";
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Once it has answered, the same dialog says OK and turns no more.
    Updater answered(QUrl(), QStringLiteral("0.6.9"));
    UpdateDialog done(answered, [](const QUrl &) {});
    answered.check();
    done.show();
    EXPECT_FALSE(done.findChild<QWidget *>(QStringLiteral("updateBusy"))->isVisible());
    EXPECT_EQ(done.findChild<QPushButton *>(QStringLiteral("updateClose"))->text(), L("好"));
    EXPECT_EQ(done.width(), width);
}

TEST(UpdateDialog, ShowsNotesAsPlainTextAndOpensOnlyWebPages)
{
    // Captured by reference, so each loop pass changes the link that the server's next reply
    // carries.
    QByteArray link = "https://marovel.example/download";
    Loopback::Server server([&](const Loopback::Request &) {
        return xml(feed(item("1.0", "<script>alert(1)</script><b>bold</b>", link)));
    });
    QList<QUrl> opened;
    for (const QByteArray &candidate : {QByteArray("https://marovel.example/download"), QByteArray("javascript:alert(1)"),
                                        QByteArray("file:///etc/passwd")}) {
        link = candidate;
        Updater updater(QUrl(server.url(QStringLiteral("/feed.xml"))), QStringLiteral("0.6.9"));
        UpdateDialog dialog(updater, [&](const QUrl &url) { opened << url; });
        updater.check();
        ASSERT_TRUE(waitUntil([&] { return updater.state() == Updater::State::newer; }));
        auto *notes = dialog.findChild<QPlainTextEdit *>(QStringLiteral("updateNotes"));
        // Markup in the notes is shown as literal text, not rendered.
        EXPECT_EQ(notes->toPlainText(), QStringLiteral("<script>alert(1)</script><b>bold</b>"));
        auto *download = dialog.findChild<QPushButton *>(QStringLiteral("updateDownload"));
        // The download button is shown only for the https link.
        EXPECT_EQ(download->isVisibleTo(&dialog), candidate.startsWith("https"));
        // The button is clicked in every pass; the final check shows that only the web page
        // reached the opener.
        download->click();
    }
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://marovel.example/download"))});
}

} // namespace
