// The model status chip and the download banner: their forms for each engine status, in
// both languages, and their clicks against the real download on a loopback server.
#include "LoopbackHttp.h"
#include "ModelDownload.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "kit/Widgets.h"
#include "window/ModelDownloadBanner.h"
#include "window/ModelStatusView.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Status = LocalBrain::Status;
using Kind = Status::Kind;

Status preparing(double progress) { return {Kind::preparing, progress, false, {}}; }
Status verifying() { return {Kind::preparing, 0, true, {}}; }
Status failed(const QString &message) { return {Kind::failed, 0, false, message}; }
Status ready() { return {Kind::ready, 0, false, {}}; }
Status notReady() { return {Kind::notReady, 0, false, {}}; }

// What the chip shows: its text, or the preparing text, and the dot's colour.
struct ChipLook
{
    QString text;
    QString tooltip;
    std::optional<Kit::Tint> dot; // none: the spinner form
};

ChipLook lookOf(ModelStatusView &view)
{
    auto *chip = view.findChild<Kit::Chip *>(QStringLiteral("modelStatusChip"));
    auto *preparing = view.findChild<QWidget *>(QStringLiteral("modelStatusPreparing"));
    auto *text = view.findChild<QLabel *>(QStringLiteral("modelStatusPreparingText"));
    // The chip and the preparing row are never shown together, so their visibility flags must
    // differ; the text then comes from whichever form is visible.
    EXPECT_NE(chip->isVisibleTo(&view), preparing->isVisibleTo(&view)) << "exactly one form";
    if (preparing->isVisibleTo(&view))
        return {text->text(), {}, std::nullopt};
    return {chip->text(), chip->toolTip(), chip->dot()};
}

TEST(ModelStatusView, ShowsOneOfFourFormsInBothLanguages)
{
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    struct Case {
        Status status;
        const char *zh;
        const char *en;
        std::optional<Kit::Tint> dot;
        const char *tooltipZh;
    };
    // The expected rows show how progress becomes a whole percent: 0.999 gives 99 and 0.425 gives
    // 42, so the percent is cut down rather than rounded up, and an infinite progress shows as 0%.
    // A preparing status with its flag set shows no number at all.
    const Case cases[] = {
        {ready(), "本地大脑就绪", "Local brain ready", Kit::Tint::green, "读文件内容、本地起名，绝不上传（点击重检 Ollama）"},
        {preparing(0.999), "准备中 99%", "Preparing 99%", std::nullopt, ""},
        {preparing(0.425), "准备中 42%", "Preparing 42%", std::nullopt, ""},
        {preparing(std::numeric_limits<double>::infinity()), "准备中 0%", "Preparing 0%", std::nullopt, ""},
        {verifying(), "准备中…", "Preparing…", std::nullopt, ""},
        {failed(QStringLiteral("磁盘满")), "准备失败，重试", "Failed, Retry", Kit::Tint::red, "本地大脑准备失败，点击重试"},
        {notReady(), "准备本地大脑", "Set Up Local Brain", Kit::Tint::orange, "点击下载并准备本地大脑，AI 命名绝不上传文件内容"},
    };
    ModelStatusView view;
    view.show();
    // The cases run once in each language on the same view, so each apply must fully replace the
    // previous form and not carry text over from the other language.
    for (const char *lang : {"zh-Hans", "en"}) {
        language.set(QString::fromLatin1(lang));
        const bool zh = QString::fromLatin1(lang) == "zh-Hans";
        for (const Case &c : cases) {
            view.apply(c.status);
            const ChipLook look = lookOf(view);
            EXPECT_EQ(look.text, QString::fromUtf8(zh ? c.zh : c.en));
            EXPECT_EQ(look.dot, c.dot) << c.zh;
            // Only the Chinese tooltips are checked word for word. In English the check is just
            // that a tooltip is present exactly when the chip shows a dot, which means the spinner
            // form has none.
            if (zh)
                EXPECT_EQ(look.tooltip, QString::fromUtf8(c.tooltipZh));
            else
                EXPECT_TRUE(look.tooltip.isEmpty() == !c.dot) << c.zh;
        }
    }
}

TEST(ModelStatusView, TheGreenChipAsksForAnOllamaProbeAndStartsNoDownload)
{
    Loopback::Server mirror;
    // The shared download is pointed at the loopback mirror, so any request it makes would be
    // counted by mirror.hits().
    ModelDownload::setDefaultFile(ModelDownload::ModelFile{
        {mirror.url(QStringLiteral("/model.gguf"))}, QString(64, u'0'),
        TestSupport::root() + QStringLiteral("/m.gguf"), 0, QStringLiteral("1 KB")});
    ModelStatusView view;
    view.show();
    view.apply(ready());
    QSignalSpy recheck(&view, &ModelStatusView::recheckRequested);
    QTest::mouseClick(view.findChild<Kit::Chip *>(QStringLiteral("modelStatusChip")), Qt::LeftButton);
    EXPECT_EQ(recheck.count(), 1);
    // Any queued work runs first, so a download that the click had wrongly started would have
    // reached the mirror before the checks below.
    TestSupport::finishWork();
    EXPECT_EQ(ModelDownload::shared().attempts(), 0); // each request is an attempt
    EXPECT_EQ(mirror.hits(), 0);
    EXPECT_EQ(ModelDownload::shared().state(), ModelDownload::State::idle());
    // The default file is cleared so the shared download does not carry this mirror into later
    // tests.
    ModelDownload::setDefaultFile(std::nullopt);
}

TEST(ModelDownloadBanner, PreparingAndFailedFormsAndNothingOtherwise)
{
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    QWidget window;
    auto *banner = new ModelDownloadBanner(&window);
    auto *column = new QVBoxLayout(&window);
    column->addWidget(banner);
    column->addStretch(1);
    window.resize(1000, 200);
    window.show();
    auto *text = banner->findChild<Kit::ElidingLabel *>(QStringLiteral("modelBannerPreparingText"));
    auto *bar = banner->findChild<QProgressBar *>(QStringLiteral("modelBannerProgress"));
    auto *failedText = banner->findChild<Kit::ElidingLabel *>(QStringLiteral("modelBannerFailedText"));
    auto *retry = banner->findChild<QPushButton *>(QStringLiteral("modelBannerRetry"));

    // The bar counts in thousandths of the progress, so 0.425 gives a bar value of 425 and a text
    // of 42%.
    banner->apply(preparing(0.425));
    QCoreApplication::processEvents();
    EXPECT_TRUE(banner->isVisibleTo(&window));
    EXPECT_EQ(text->text(), "正在准备本地大脑… 42%（约 2GB，仅一次）");
    EXPECT_TRUE(bar->isVisibleTo(&window));
    EXPECT_EQ(bar->value(), 425);
    EXPECT_FALSE(retry->isVisibleTo(&window));

    // The height of the preparing form is kept so the verifying and failed forms can be checked
    // against it; the banner must not jump in height when its form changes.
    const int height = banner->height();
    banner->apply(verifying());
    EXPECT_EQ(text->text(), "下载完成，正在校验完整性…");
    EXPECT_TRUE(bar->isVisibleTo(&window)) << "verifying moves on, it is not stuck";
    EXPECT_EQ(bar->maximum(), 0) << "no known end: the bar sweeps";
    QCoreApplication::processEvents();
    EXPECT_EQ(banner->height(), height);

    // A model file in place that loads for the first time is neither downloaded nor verified.
    Status loading = verifying();
    loading.loading = true;
    // With loading set, the banner shows its own text rather than the verifying text, even though
    // the status is otherwise the verifying one.
    banner->apply(loading);
    EXPECT_EQ(text->text(), "本地大脑准备中…");

    // The failure message is put after the translated prefix exactly as given; the expected text
    // keeps the markup characters unchanged.
    banner->apply(failed(QStringLiteral("<b>x</b> & y")));
    EXPECT_TRUE(retry->isVisibleTo(&window));
    EXPECT_FALSE(text->isVisibleTo(&window));
    EXPECT_EQ(failedText->text(), "本地大脑准备失败：<b>x</b> & y");
    EXPECT_EQ(retry->text(), "重试");
    QCoreApplication::processEvents();
    EXPECT_EQ(banner->height(), height) << "each form as tall as the others";

    language.set(QStringLiteral("en"));
    // After the language switch the banner is given its own current status again, and this is what
    // brings the English text.
    banner->apply(banner->shown());
    EXPECT_EQ(failedText->text(), "The local brain could not be prepared: <b>x</b> & y");
    EXPECT_EQ(retry->text(), "Retry");

    // Both the ready and the not-ready status hide the whole banner, not just its contents.
    for (const Status &hidden : {ready(), notReady()}) {
        banner->apply(hidden);
        EXPECT_FALSE(banner->isVisibleTo(&window));
    }
}

// With the real shared download on a loopback mirror that answers 404: the attempt
// fails, both views show the failure, and each of their retry clicks is a new attempt
// that reaches the mirror.
TEST(ModelStatusView, AFailedChipAndTheBannerRetryStartNewAttempts)
{
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    // Every request gets a 404, so each attempt fails and each retry must make a new request,
    // which the mirror counts as a hit.
    Loopback::Server mirror([](const Loopback::Request &) {
        return Loopback::Reply::json("<html>Not Found</html>", 404);
    });
    ModelDownload::setDefaultFile(ModelDownload::ModelFile{
        {mirror.url(QStringLiteral("/model.gguf"))}, QString(64, u'0'),
        TestSupport::root() + QStringLiteral("/models/m.gguf"), 0, QStringLiteral("1 KB")});

    QWidget window;
    auto *chip = new ModelStatusView(&window);
    auto *banner = new ModelDownloadBanner(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(chip);
    layout->addWidget(banner);
    window.show();
    // Before any click, a fresh chip shows not-ready and the banner stays hidden, so the failure
    // forms seen later come only from the clicks.
    EXPECT_EQ(chip->shown().kind, Kind::notReady);
    EXPECT_FALSE(banner->isVisibleTo(&window));

    auto *button = chip->findChild<Kit::Chip *>(QStringLiteral("modelStatusChip"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The click starts the shared download. The chip only learns of the failure later, so the test
    // polls instead of checking at once.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return chip->shown().kind == Kind::failed; }));
    EXPECT_EQ(mirror.hits(), 1);
    EXPECT_EQ(button->text(), "准备失败，重试");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return banner->isVisibleTo(&window); }));

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(mirror.waitForHits(2));
    // The chip may still show the first failure; the download's own state tells when the
    // second attempt is over, so the banner's retry is not swallowed by a running one.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return ModelDownload::shared().state().kind == ModelDownload::State::Kind::failed;
    }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return chip->shown().kind == Kind::failed; }));

    // This third attempt is started from the banner's retry button rather than the chip, and it
    // must also reach the mirror.
    QTest::mouseClick(banner->findChild<QPushButton *>(QStringLiteral("modelBannerRetry")), Qt::LeftButton);
    ASSERT_TRUE(mirror.waitForHits(3));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ModelDownload::shared().state().kind == ModelDownload::State::Kind::failed; }));

    // A language switch re-translates the chip in place.
    language.set(QStringLiteral("en"));
    // The chip is not applied again here, so the English text has to come from the chip's own
    // reaction to the language change.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button->text() == "Failed, Retry"; }));

    ModelDownload::setDefaultFile(std::nullopt);
}

TEST(ModelStatusView, TheOllamaFlagMakesItReady)
{
    ModelStatusView view;
    view.show();
    EXPECT_EQ(view.shown().kind, Kind::notReady);
    // Turning the Ollama flag on moves the view to ready without any download, and turning it off
    // moves it back to not-ready.
    view.setOllamaUp(true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view.shown().kind == Kind::ready; }));
    view.setOllamaUp(false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view.shown().kind == Kind::notReady; }));
}

} // namespace

namespace {

// Views that close while the download is still running hear nothing more from it.
TEST(ModelStatusView, ClosingWhileTheDownloadRunsIsSafe)
{
    // The mirror's reply stalls and does not complete, so the attempt is still running when the
    // window and its views are deleted.
    Loopback::Server mirror([](const Loopback::Request &) {
        Loopback::Reply reply;
        reply.body = QByteArray(1 << 20, 'x');
        reply.contentType = "application/octet-stream";
        reply.mode = Loopback::Reply::Mode::stall;
        return reply;
    });
    ModelDownload::setDefaultFile(ModelDownload::ModelFile{
        {mirror.url(QStringLiteral("/model.gguf"))}, QString(64, u'0'),
        TestSupport::root() + QStringLiteral("/models/m.gguf"), 0, QStringLiteral("1 KB")});
    auto *window = new QWidget;
    auto *chip = new ModelStatusView(window);
    new ModelDownloadBanner(window);
    window->show();
    QTest::mouseClick(chip->findChild<Kit::Chip *>(QStringLiteral("modelStatusChip")), Qt::LeftButton);
    ASSERT_TRUE(mirror.waitForHits(1));
    // Deleting the window deletes the chip and the banner along with it, while the shared download
    // keeps running.
    delete window;
    // Progress and the end of the attempt arrive after the views are gone.
    TestSupport::finishWork();
    // The cancel ends the stalled attempt. The following finishWork lets its last updates arrive
    // with no views left, after which the download must be back to idle.
    ModelDownload::shared().cancel();
    TestSupport::finishWork();
    EXPECT_EQ(ModelDownload::shared().state(), ModelDownload::State::idle());
    ModelDownload::setDefaultFile(std::nullopt);
}

} // namespace
