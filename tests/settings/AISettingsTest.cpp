// The AI page: the probe of a local Ollama server (a fake one on loopback), the model
// picker, the local model's rows over a download from a loopback mirror, and the model
// files of the temporary models folder.
#include "Defaults.h"
#include "FakeOllama.h"
#include "LocalLLM.h"
#include "ModelLoadRecord.h"
#include "Localization.h"
#include "ModelDownload.h"
#include "Namer.h"
#include "ScopedLanguage.h"
#include "SettingsTestSupport.h"
#include "settings/AISettings.h"
#include "settings/OllamaProbe.h"
#include "settings/SettingsForm.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

using namespace SettingsTest;
using State = ModelDownload::State;

namespace {

// Binds a loopback server to port 0 so the system picks a free port, reads that port, then closes
// the server. The returned URL points at a port where nothing listens, so a probe sent there is
// refused rather than left waiting.
QString closedAddress()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Each test starts with the interface in zh-Hans, the stored Ollama endpoint on a closed port and
// the default model file on this fixture's stalling mirror. A test that needs a live server stores
// its address before makePage, because the page probes as soon as it is made.
class AI : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        Defaults::shared().setValue(Namer::endpointKey, closedAddress());
        // Every start goes to this test's mirror, never to the real ones.
        setModelFile({mirror.url("/stall")});
    }
    void TearDown() override
    {
        // The download is shared across tests, so a stalled one left running here would still be
        // under way in the next test.
        ModelDownload::shared().cancel();
        // Waits up to ten seconds for probe jobs on the Namer pool so none of them delivers into
        // the next test.
        Namer::pool().waitForDone(10000);
    }

    // The page's prepare and retry buttons start the default download, so tests call this before
    // clicking them to choose between the stalling URL and the failing one.
    void setModelFile(const QStringList &urls)
    {
        ModelDownload::ModelFile file;
        file.urls = urls;
        file.sha256 = QString(64, u'0');
        file.targetPath = TestSupport::root() + QStringLiteral("/downloads/model.gguf");
        file.label = QStringLiteral("1 KB");
        ModelDownload::setDefaultFile(file);
    }

    // The advanced area is opened after show so the rows inside it can report isVisible as true;
    // isVisible stays false for any widget whose ancestor is hidden.
    std::unique_ptr<AISettings> makePage()
    {
        auto page = std::make_unique<AISettings>();
        page->resize(660, 520);
        page->show();
        child<QToolButton>(page.get(), "advancedDisclosure")->click(); // open the advanced area
        return page;
    }

    static SettingsForm::StatusLabel *status(QWidget *page, const char *name)
    {
        return child<SettingsForm::StatusLabel>(page, name);
    }
    static bool visible(QWidget *page, const char *name) { return child(page, name)->isVisible(); }
    // Both the brainPreparing and the modelProgress rows hold a progressLabel, and their texts
    // differ for the same fraction.
    static QString progressText(QWidget *page, const char *row)
    {
        return child<QLabel>(child(page, row), "progressLabel")->text();
    }

    // A model file whose first load has ended well (in an earlier run).
    static void writeModel(const QString &name)
    {
        // The lookalike bytes go to the real models folder path and their stamp is noted as
        // passed, so by the expectations below the page reads the file as a ready model.
        const QString path = LocalLLM::modelsFolder() + u'/' + name;
        TestSupport::writeFile(path, TestSupport::modelLookalike());
        ModelLoadRecord().notePassed(ModelLoadRecord::stamp(path));
    }

    // Half a model, then nothing: the download stays under way.
    Loopback::Server mirror{[](const Loopback::Request &request) {
        // Every reply starts as 200000 bytes of octet-stream. On /stall it stalls so a download
        // stays under way. On any other path, such as /missing, the whole reply is replaced by a
        // 404, so a model file listing only such URLs fails.
        Loopback::Reply reply;
        reply.contentType = "application/octet-stream";
        reply.body = QByteArray(200000, 'x');
        if (request.path == "/stall")
            reply.mode = Loopback::Reply::Mode::stall;
        else
            reply = Loopback::Reply::json("<html>Not Found</html>", 404);
        return reply;
    }};
};

TEST_F(AI, ThePickerAlwaysHoldsTheStoredModel)
{
    const struct
    {
        const char *what;
        QStringList models;
        QStringList options;
    } cases[] = {
        {"no list", {}, {"qwen2.5:7b"}},
        {"listed among others", {"llama3:8b", "qwen2.5:7b"}, {"llama3:8b", "qwen2.5:7b"}},
        {"not listed", {"llama3:8b", "mistral"}, {"qwen2.5:7b", "llama3:8b", "mistral"}},
    };
    // With the stored model qwen2.5:7b: with no list it is offered alone. When listed, the list is
    // kept as is and it stays second. When not listed, it is put first ahead of the listed models.
    for (const auto &c : cases)
        EXPECT_EQ(OllamaProbe::modelOptions("qwen2.5:7b", c.models), c.options) << c.what;
}

TEST_F(AI, NothingListeningShowsNotFoundAfterTheFirstAnswerOnly)
{
    auto page = makePage();
    // Before the first probe answers, the connection status and the model row both stay hidden, so
    // no not-found text shows while checking.
    EXPECT_FALSE(visible(page.get(), "ollamaConnection")); // no answer yet
    EXPECT_FALSE(visible(page.get(), "modelRow"));
    EXPECT_EQ(child<QLineEdit>(page.get(), "ollamaEndpoint")->text(), Namer::baseText());
    ASSERT_TRUE(waitUntil([&] { return visible(page.get(), "ollamaConnection"); }));
    EXPECT_EQ(status(page.get(), "ollamaConnection")->text(), "未检测到");
    EXPECT_FALSE(visible(page.get(), "modelRow"));
}

TEST_F(AI, AReachableServerListsItsModelsAndTheChoiceIsStored)
{
    FakeOllama ollama({"llama3:8b", "mistral"});
    Defaults::shared().setValue(Namer::endpointKey, ollama.base());
    auto page = makePage();
    auto *picker = child<QComboBox>(page.get(), "modelPicker");
    // Three entries: the stored qwen2.5:7b, which the server does not list, comes first, then
    // llama3:8b and mistral, as in the not-listed case above.
    ASSERT_TRUE(waitUntil([&] { return picker->count() == 3; }));
    EXPECT_EQ(status(page.get(), "ollamaConnection")->text(), "已连接");
    EXPECT_TRUE(visible(page.get(), "modelRow"));
    EXPECT_EQ(entries(picker), (QStringList{"qwen2.5:7b", "llama3:8b", "mistral"}));
    EXPECT_EQ(picker->currentText(), "qwen2.5:7b");
    choose(picker, 2);
    EXPECT_EQ(Defaults::shared().string(Namer::preferredModelKey), "mistral");

    // A server that lists nothing offers the stored model alone.
    ollama.setModels({});
    click(child<QPushButton>(page.get(), "probeOllama"));
    // The preferred model is now mistral, so the empty list leaves mistral alone rather than the
    // first default.
    ASSERT_TRUE(waitUntil([&] { return picker->count() == 1; }));
    EXPECT_EQ(entries(picker), QStringList{"mistral"});
}

TEST_F(AI, AServerThatNeverAnswersCountsAsNotFound)
{
    FakeOllama ollama({"llama3:8b"}, FakeOllama::Mode::stall);
    Defaults::shared().setValue(Namer::endpointKey, ollama.base());
    auto page = makePage();
    // The stalling server never answers, so this waits up to 8000 ms for the page to give up on
    // its own; tagRequests shows the request did reach the server.
    ASSERT_TRUE(waitUntil([&] { return visible(page.get(), "ollamaConnection"); }, 8000));
    EXPECT_EQ(status(page.get(), "ollamaConnection")->text(), "未检测到");
    EXPECT_GE(ollama.tagRequests(), 1);
}

TEST_F(AI, TheNewestProbeWinsOverASlowerOlderOne)
{
    FakeOllama slow({}, FakeOllama::Mode::error); // answers "not up", but only when let go
    slow.hold();
    FakeOllama fast({"llama3:8b"});
    Defaults::shared().setValue(Namer::endpointKey, slow.base());
    auto page = makePage(); // the first probe asks the slow server
    // The slow server is held, so this first probe stays unanswered while the user acts.
    ASSERT_TRUE(waitUntil([&] { return slow.tagRequests() == 1; }));

    // The user types another address and checks it: a server is up there.
    auto *endpoint = child<QLineEdit>(page.get(), "ollamaEndpoint");
    endpoint->selectAll();
    QTest::keyClicks(endpoint, fast.base());
    // Typing writes the endpoint at once, so the probe the button starts asks the fast server.
    EXPECT_EQ(Defaults::shared().string(Namer::endpointKey), fast.base());
    click(child<QPushButton>(page.get(), "probeOllama"));
    auto *picker = child<QComboBox>(page.get(), "modelPicker");
    // Two entries: the stored qwen2.5:7b first, then llama3:8b from the fast server.
    ASSERT_TRUE(waitUntil([&] { return picker->count() == 2; }));
    // The check's answer shows once its button is back, with the time it was given.
    ASSERT_TRUE(waitUntil([&] { return status(page.get(), "ollamaConnection")->text().startsWith("已连接（"); }));
    const QString checked = status(page.get(), "ollamaConnection")->text();

    // The old server answers last (or its time runs out): that answer is dropped.
    slow.release();
    // Waits for the slow probe's job to end and then runs queued work, so the stale answer has
    // been delivered before checking that it changed nothing.
    ASSERT_TRUE(Namer::pool().waitForDone(10000));
    TestSupport::finishWork();
    EXPECT_EQ(status(page.get(), "ollamaConnection")->text(), checked);
    EXPECT_TRUE(visible(page.get(), "modelRow"));
    EXPECT_EQ(page->probe().up(), std::optional<bool>(true));
    EXPECT_EQ(entries(picker), (QStringList{"qwen2.5:7b", "llama3:8b"}));
}

TEST_F(AI, ClosingThePageWhileAProbeRunsDropsTheAnswer)
{
    FakeOllama slow({"llama3:8b"});
    slow.hold();
    Defaults::shared().setValue(Namer::endpointKey, slow.base());
    {
        auto page = makePage();
        // The page is destroyed at the end of this block while the held probe is still waiting.
        ASSERT_TRUE(waitUntil([&] { return slow.tagRequests() == 1; }));
    }
    slow.release();
    ASSERT_TRUE(Namer::pool().waitForDone(10000));
    // No expectations follow: the test passes when delivering the late answer after the page is
    // gone raises no failure.
    TestSupport::finishWork(); // nothing is delivered to the page that is gone
}

TEST_F(AI, TheLocalModelRowsFollowTheDownloadFromTheMirror)
{
    auto page = makePage();
    EXPECT_EQ(status(page.get(), "brainStatus")->text(), "本地大脑还没准备好");
    EXPECT_TRUE(visible(page.get(), "prepareBrain"));
    EXPECT_FALSE(visible(page.get(), "upgradeModel")); // no model file: nothing to upgrade

    click(child<QPushButton>(page.get(), "prepareBrain"));
    ASSERT_TRUE(waitUntil([&] { return visible(page.get(), "brainPreparing"); }));
    EXPECT_FALSE(visible(page.get(), "brainStatus"));
    EXPECT_TRUE(progressText(page.get(), "brainPreparing").startsWith("正在准备本地大脑…"));
    // The mirror's /stall path keeps the download under way, so the model progress row shows a
    // downloading percentage.
    ASSERT_TRUE(waitUntil([&] { return progressText(page.get(), "modelProgress").startsWith("下载中 "); }));
    EXPECT_TRUE(visible(page.get(), "modelProgress"));

    click(child<QPushButton>(child(page.get(), "modelProgress"), "cancelDownload"));
    ASSERT_TRUE(waitUntil([&] { return visible(page.get(), "prepareBrain"); }));
    EXPECT_EQ(ModelDownload::shared().state(), State::idle());
    EXPECT_FALSE(visible(page.get(), "modelProgress"));

    // Every mirror fails: the message is shown in the window's failure line (which names
    // the attempt after the first), with a retry in both places.
    setModelFile({mirror.url("/missing")});
    click(child<QPushButton>(page.get(), "prepareBrain"));
    // The only URL now gets a 404 and the shared state turns failed; the page itself is checked
    // only once it shows the retry button.
    ASSERT_TRUE(waitUntil([&] { return ModelDownload::shared().state().kind == State::Kind::failed; }));
    const QString message = ModelDownload::shared().state().message;
    EXPECT_FALSE(message.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return visible(page.get(), "retryBrain"); }));
    // Read after the failure, so the expected texts use the same attempt count the page formatted.
    const qlonglong attempt = ModelDownload::shared().attempts();
    EXPECT_EQ(status(page.get(), "brainStatus")->text(), L("本地大脑准备失败（第 %lld 次尝试）：%@", attempt, message));
    EXPECT_EQ(status(page.get(), "brainStatus")->symbol(), "xmark.circle.fill");
    EXPECT_EQ(status(page.get(), "modelFailed")->text(), L("第 %lld 次尝试也没有成功。%@", attempt, message));
    EXPECT_TRUE(visible(page.get(), "retryModel"));

    // "重试" starts the same default download again.
    setModelFile({mirror.url("/stall")});
    click(child<QPushButton>(page.get(), "retryModel"));
    ASSERT_TRUE(waitUntil([&] { return ModelDownload::shared().state().kind == State::Kind::downloading; }));
    ASSERT_TRUE(waitUntil([&] { return visible(page.get(), "modelProgress"); }));
}

TEST_F(AI, PercentagesAreCutAndKeptWithinRange)
{
    auto page = makePage();
    const struct
    {
        double fraction;
        const char *brain;
        const char *model;
    } cases[] = {
        {0.375, "正在准备本地大脑…37%", "下载中 37%"},
        {0.999, "正在准备本地大脑…99%", "下载中 99%"},
        {1.0, "正在准备本地大脑…100%", "下载中 100%"},
        {1.7, "正在准备本地大脑…100%", "下载中 100%"},
        {-0.2, "正在准备本地大脑…0%", "下载中 0%"},
        {std::numeric_limits<double>::quiet_NaN(), "正在准备本地大脑…0%", "下载中 0%"},
    };
    // Each fraction goes straight to the page through showFacts. Percentages are cut, not rounded:
    // 0.375 gives 37 and 0.999 gives 99. Values above 1 show 100, and values below 0 or NaN show
    // 0. The bar's value stays within its range for every case.
    for (const auto &c : cases) {
        AISettings::Facts facts;
        facts.download = State::downloading(c.fraction);
        facts.status = {LocalBrain::Status::Kind::preparing, c.fraction, false, {}};
        page->showFacts(facts);
        EXPECT_EQ(progressText(page.get(), "brainPreparing"), QString::fromUtf8(c.brain)) << c.fraction;
        EXPECT_EQ(progressText(page.get(), "modelProgress"), QString::fromUtf8(c.model)) << c.fraction;
        auto *bar = child<QProgressBar>(child(page.get(), "modelProgress"), "progressBar");
        EXPECT_GE(bar->value(), bar->minimum());
        EXPECT_LE(bar->value(), bar->maximum());
    }

    AISettings::Facts verifying;
    verifying.download = State::verifying();
    verifying.status = {LocalBrain::Status::Kind::preparing, 0, true, {}};
    page->showFacts(verifying);
    // Verifying reads the same here as in the banner, the action pane and onboarding.
    EXPECT_EQ(progressText(page.get(), "brainPreparing"), "下载完成，正在校验完整性…");
    EXPECT_EQ(progressText(page.get(), "modelProgress"), "下载完成，正在校验完整性…");
    EXPECT_FALSE(child(child(page.get(), "modelProgress"), "cancelDownload")->isVisible());
}

TEST_F(AI, ModelFilesDecideTheUpgradeOffers)
{
    auto page = makePage();
    writeModel(LocalLLM::fileQwen3); // a smaller local model: ready, and 3B is on offer
    page->refresh();
    // The smaller file counts as ready, and both upgrade offers appear while the 3B row stays
    // hidden.
    EXPECT_EQ(status(page.get(), "brainStatus")->text(), "本地大脑已就绪");
    EXPECT_TRUE(visible(page.get(), "readyNote"));
    EXPECT_TRUE(visible(page.get(), "upgradeBrain"));
    EXPECT_TRUE(visible(page.get(), "upgradeModel"));
    EXPECT_FALSE(visible(page.get(), "model3B"));

    writeModel(LocalLLM::file3B);
    page->refresh();
    EXPECT_FALSE(visible(page.get(), "upgradeBrain"));
    EXPECT_FALSE(visible(page.get(), "upgradeModel"));
    EXPECT_TRUE(visible(page.get(), "model3B"));
    EXPECT_EQ(status(page.get(), "model3B")->text(), "本地大脑：Qwen2.5-3B（约 2GB，本机离线运行）");

    // With 3B present, a failed download changes nothing in the advanced row.
    AISettings::Facts facts = page->currentFacts();
    facts.download = State::failed("x");
    page->showFacts(facts);
    EXPECT_TRUE(visible(page.get(), "model3B"));
    EXPECT_FALSE(visible(page.get(), "modelFailed"));
}

TEST_F(AI, ReadyThroughOllamaWithoutAModelFileOffersNoUpgrade)
{
    FakeOllama ollama({"qwen2.5:7b"});
    Defaults::shared().setValue(Namer::endpointKey, ollama.base());
    auto page = makePage();
    // The fake server lists qwen2.5:7b, which makes the brain ready with no model file; the
    // upgrade offers and the 3B row all stay hidden.
    ASSERT_TRUE(waitUntil([&] { return status(page.get(), "brainStatus")->text() == "本地大脑已就绪"; }));
    EXPECT_FALSE(visible(page.get(), "upgradeBrain"));
    EXPECT_FALSE(visible(page.get(), "upgradeModel"));
    EXPECT_FALSE(visible(page.get(), "model3B"));
}

} // namespace
