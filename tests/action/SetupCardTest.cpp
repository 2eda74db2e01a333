// The model setup card: hidden while an engine is ready whatever the download does; the
// percentage, the bar and the forms by status; its buttons against a real download on a
// loopback server.
#include "ActionTestSupport.h"
#include "LocalLLM.h"
#include "ModelLoadRecord.h"
#include "Localization.h"
#include "ModelDownload.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "action/ActionButton.h"
#include "action/ModelSetupCard.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace ActionTest;

namespace {

using Status = LocalBrain::Status;
using Kind = Status::Kind;

// A card over its own download of a model file served by `mirror`.
struct CardFixture
{
    // Points the default model file at the mirror's /model.gguf with a target under the test root,
    // so every download this card starts fetches from the loopback server and never from a real
    // mirror.
    explicit CardFixture(Loopback::Server &mirror)
    {
        ModelDownload::setDefaultFile(ModelDownload::ModelFile{
            {mirror.url("/model.gguf")}, QString(64, u'0'), TestSupport::root() + "/m.gguf", 0, "1 KB"});
        // The window owns the card and deletes it, so the raw pointer needs no cleanup of its own.
        card = new ModelSetupCard(state, download, &window);
        window.resize(340, 400);
        window.show();
    }
    // Cancels any running transfer first, then clears the default file so later tests do not fetch
    // from this mirror.
    ~CardFixture()
    {
        download.cancel();
        ModelDownload::setDefaultFile(std::nullopt);
    }

    // Looks the widget up by object name among the card's descendants; it returns null for an
    // unknown name, and callers dereference the result directly.
    template <typename T>
    T *part(const char *name) const
    {
        return card->findChild<T *>(QString::fromLatin1(name));
    }
    // The form shown: "ready" (no card), "notReady", "preparing" or "failed".
    QString form() const
    {
        // A hidden card counts as ready whatever its inner forms say, since an engine being ready
        // hides the whole card.
        if (!card->isVisibleTo(&window))
            return "ready";
        QStringList shown;
        const std::pair<const char *, const char *> forms[] = {
            {"setupNotReady", "notReady"}, {"setupPreparing", "preparing"}, {"setupFailed", "failed"}};
        for (const auto &[name, form] : forms) {
            if (part<QWidget>(name)->isVisibleTo(&window))
                shown << QString::fromLatin1(form);
        }
        // Joining with '+' makes two visible forms read as, for example, "notReady+failed", and
        // none as an empty string, so each equality check fails unless exactly one form shows.
        return shown.join('+');
    }

    // Members are destroyed in reverse order: the window goes first and deletes the card, while
    // the download and state the card refers to still exist.
    BrowserState state;
    ModelDownload download;
    QWidget window;
    ModelSetupCard *card = nullptr;
};

// A 4096-byte binary reply in stall mode, used so that a started download stays in progress and
// the card stays on its preparing form.
Loopback::Reply stalled()
{
    Loopback::Reply reply;
    reply.body = QByteArray(4096, 'x');
    reply.contentType = "application/octet-stream";
    reply.mode = Loopback::Reply::Mode::stall;
    return reply;
}

} // namespace

TEST(ModelSetupCard, ShowsNothingWhileAnEngineIsReadyWhateverTheDownloadDoes)
{
    Loopback::Server mirror([](const Loopback::Request &) { return stalled(); });
    CardFixture f(mirror);
    EXPECT_EQ(f.form(), "notReady");
    f.download.start();
    ASSERT_TRUE(waitUntil([&] { return f.form() == "preparing"; }));

    // An engine coming up hides the card even though the stalled download keeps running; when the
    // engine goes down, the card returns to preparing because that download is still active.
    f.state.scan().setOllamaUp(true);
    ASSERT_TRUE(waitUntil([&] { return f.form() == "ready"; }));
    f.state.scan().setOllamaUp(false);
    ASSERT_TRUE(waitUntil([&] { return f.form() == "preparing"; }));

    // A model file on disk that loaded before counts as ready too.
    TestSupport::writeFile(LocalLLM::downloaded3B(), TestSupport::modelLookalike());
    // Records a passed load for this file's stamp; the card is refreshed by hand after each change
    // on disk before its form is read.
    ModelLoadRecord().notePassed(ModelLoadRecord::stamp(LocalLLM::downloaded3B()));
    f.card->refresh();
    EXPECT_EQ(f.form(), "ready");
    QFile::remove(LocalLLM::downloaded3B());
    f.card->refresh();
    EXPECT_EQ(f.form(), "preparing");
}

TEST(ModelSetupCard, ShowsTheTruncatedPercentageAndAClampedBar)
{
    ScopedLanguage language("zh-Hans");
    Loopback::Server mirror;
    CardFixture f(mirror);
    auto *title = f.part<QLabel>("setupPreparingTitle");
    auto *bar = f.part<QProgressBar>("setupProgress");
    struct Case
    {
        Status status;
        const char *title;
        int bar;
        // The verifying case sets this to 0 so that the bar's range becomes 0..0, which
        // QProgressBar draws as a busy sweep.
        int maximum = ModelSetupCard::progressSteps;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{Kind::preparing, 0.426, false, {}}, "正在准备本地大脑 42%…", 426},
        {{Kind::preparing, 0.999, false, {}}, "正在准备本地大脑 99%…", 999},
        {{Kind::preparing, 0.5, true, {}}, "下载完成，正在校验完整性…", 0, 0}, // verifying: the bar sweeps
        {{Kind::preparing, nan, false, {}}, "正在准备本地大脑 0%…", 0},
        {{Kind::preparing, std::numeric_limits<double>::infinity(), false, {}}, "正在准备本地大脑 0%…", 0},
        {{Kind::preparing, 1.7, false, {}}, "正在准备本地大脑 100%…", 1000},
        {{Kind::preparing, -0.2, false, {}}, "正在准备本地大脑 0%…", 0},
    };
    for (const Case &c : cases) {
        f.card->apply(c.status);
        EXPECT_EQ(f.form(), "preparing");
        EXPECT_EQ(title->text(), QString::fromUtf8(c.title)) << c.status.progress;
        EXPECT_EQ(bar->value(), c.bar) << c.status.progress;
        EXPECT_EQ(bar->maximum(), c.maximum);
    }
    // A change of language alone rewrites the title from the last applied status (-0.2, so 0%),
    // with no new apply.
    language.set("en");
    EXPECT_EQ(title->text(), "Setting up local brain 0%…");

    // A model file in place that loads for the first time: nothing is downloaded, verified
    // or cancelled.
    auto *cancel = f.part<QPushButton>("setupCancel");
    language.set("zh-Hans");
    // With the status's last flag set, the card shows a plain title with no percentage and hides
    // Cancel; the next ordinary preparing status brings Cancel back.
    f.card->apply({Kind::preparing, 0, true, {}, {}, true});
    EXPECT_EQ(title->text(), "本地大脑准备中…");
    EXPECT_FALSE(cancel->isVisibleTo(&f.window)) << "a Cancel that cancels nothing";
    f.card->apply({Kind::preparing, 0.3, false, {}});
    EXPECT_TRUE(cancel->isVisibleTo(&f.window));
}

TEST(ModelSetupCard, StartsAndCancelsTheDownload)
{
    Loopback::Server mirror([](const Loopback::Request &) { return stalled(); });
    CardFixture f(mirror);
    ASSERT_EQ(f.form(), "notReady");
    f.part<ActionButton>("setupStart")->click();
    // Waiting for the server hit proves that the Start button really began a request, not just
    // that the form changed.
    ASSERT_TRUE(mirror.waitForHits(1));
    ASSERT_TRUE(waitUntil([&] { return f.form() == "preparing"; }));
    f.part<QPushButton>("setupCancel")->click();
    ASSERT_TRUE(waitUntil([&] { return f.form() == "notReady"; }));
    // Cancelling returns the download to idle, not to failed, which is why the card shows notReady
    // again.
    EXPECT_EQ(f.download.state(), ModelDownload::State::idle());
}

// The failed card is a warning line with the download's own message, and retries.
TEST(ModelSetupCard, ShowsTheDownloadsMessageAndRetries)
{
    // Every request gets a 404, so each attempt ends in the failed state.
    Loopback::Server mirror([](const Loopback::Request &) { return Loopback::Reply::json("gone", 404); });
    CardFixture f(mirror);
    f.download.start();
    ASSERT_TRUE(waitUntil([&] { return f.form() == "failed"; }));
    const QString message = f.download.state().message;
    EXPECT_FALSE(message.isEmpty());
    // The label shows the download's message exactly as it is, as plain text, so any markup in the
    // message is not rendered.
    EXPECT_EQ(f.part<QLabel>("setupFailedText")->text(), message);
    EXPECT_EQ(f.part<QLabel>("setupFailedText")->textFormat(), Qt::PlainText);
    // The hit count is taken before the click, so the wait below only passes if the retry sends a
    // new request.
    const qsizetype before = mirror.hits();
    f.part<QPushButton>("setupRetry")->click();
    ASSERT_TRUE(mirror.waitForHits(before + 1));
    // The retry meets the same 404 and ends on the failed form again.
    ASSERT_TRUE(waitUntil([&] { return f.form() == "failed"; }));
}
