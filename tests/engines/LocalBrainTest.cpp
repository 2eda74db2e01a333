// The engine status shown across the interface and its labels.
#include "LocalBrain.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Kind = LocalBrain::Status::Kind;
using State = ModelDownload::State;

// Each case passes Ollama's state, the system model's state, the local model file and the download
// state. The expected status is the one from the earliest rule that holds, in this order: Ollama
// up, system model, a loaded file, a file still loading, downloading, verifying, failed, otherwise
// not ready.
TEST(LocalBrain, StatusTakesTheFirstRuleThatHolds)
{
    struct Case {
        const char *name;
        bool ollama, system;
        // Built from false, true or {true, {}, true}; the third form is a file in place whose
        // first load has not ended.
        LocalBrain::LocalModel local;
        State download;
        // The third field, set for verifying and loading, asks for a label without a percentage;
        // the sixth marks a file that is loading rather than downloading.
        LocalBrain::Status expected;
    };
    const Case cases[] = {
        {"Ollama up beats a failed download", true, false, false, State::failed("x"), {Kind::ready, 0, false, {}}},
        {"system model", false, true, false, State::idle(), {Kind::ready, 0, false, {}}},
        {"model file beats a running download", false, false, true, State::downloading(0.3), {Kind::ready, 0, false, {}}},
        {"model file whose first load has not ended", false, false, {true, {}, true}, State::idle(),
         {Kind::preparing, 0, true, {}, {}, true}},
        {"Ollama up while the model file loads", true, false, {true, {}, true}, State::idle(), {Kind::ready, 0, false, {}}},
        {"downloading", false, false, false, State::downloading(0.456), {Kind::preparing, 0.456, false, {}}},
        {"verifying", false, false, false, State::verifying(), {Kind::preparing, 0, true, {}}},
        {"failed", false, false, false, State::failed("disk full"), {Kind::failed, 0, false, "disk full"}},
        {"idle", false, false, false, State::idle(), {Kind::notReady, 0, false, {}}},
        {"done but no file", false, false, false, State::done(), {Kind::notReady, 0, false, {}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocalBrain::status(c.ollama, c.system, c.local, c.download), c.expected) << c.name;
}

// Progress is cut down, not rounded (0.456 gives 45%). NaN and both infinities show 0%, values
// above 1 show 100%, and negative values show 0%.
TEST(LocalBrain, LabelsInBothLanguagesAndForAnyProgress)
{
    ScopedLanguage uiLanguage;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        LocalBrain::Status status;
        const char *zh;
        const char *en;
    };
    const Case cases[] = {
        {{Kind::ready, 0, false, {}}, "本地大脑已就绪", "Local brain ready"},
        {{Kind::preparing, 0.456, false, {}}, "本地大脑准备中 45%…", "Preparing the local brain 45%…"},
        {{Kind::preparing, 0, false, {}}, "本地大脑准备中 0%…", "Preparing the local brain 0%…"},
        {{Kind::preparing, 1, false, {}}, "本地大脑准备中 100%…", "Preparing the local brain 100%…"},
        {{Kind::preparing, nan, false, {}}, "本地大脑准备中 0%…", "Preparing the local brain 0%…"},
        {{Kind::preparing, inf, false, {}}, "本地大脑准备中 0%…", "Preparing the local brain 0%…"},
        {{Kind::preparing, -inf, false, {}}, "本地大脑准备中 0%…", "Preparing the local brain 0%…"},
        {{Kind::preparing, 7.5, false, {}}, "本地大脑准备中 100%…", "Preparing the local brain 100%…"},
        {{Kind::preparing, -0.2, false, {}}, "本地大脑准备中 0%…", "Preparing the local brain 0%…"},
        {{Kind::preparing, 0.5, true, {}}, "本地大脑准备中…", "Preparing the local brain…"},
        {{Kind::failed, 0, false, "disk full"}, "本地大脑准备失败", "The local brain could not be prepared"},
        {{Kind::notReady, 0, false, {}}, "本地大脑未就绪", "Local brain not ready"},
    };
    // The one ScopedLanguage is switched each pass, so every case is checked once per language.
    for (const char *language : {"zh-Hans", "en"}) {
        uiLanguage.set(QString::fromLatin1(language));
        const bool zh = QString::fromLatin1(language) == "zh-Hans";
        for (const Case &c : cases)
            EXPECT_EQ(LocalBrain::label(c.status), QString::fromUtf8(zh ? c.zh : c.en));
    }
}

TEST(LocalBrain, FollowsTheSharedDownloadAndTheModelFiles)
{
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    // These one-argument forms take only Ollama's state and read the download and model files from
    // shared state. A true argument gives the ready label whatever else holds.
    EXPECT_EQ(LocalBrain::status(false).kind, Kind::notReady);
    EXPECT_EQ(LocalBrain::label(true), "本地大脑已就绪");

    // A download with nowhere to fetch from has failed by the next line, so the status carries the
    // failure text in Chinese.
    ModelDownload::shared().start({{}, QString(64, u'0'), TestSupport::root() + "/m.gguf", 0, "1 KB"});
    EXPECT_EQ(LocalBrain::status(false), (LocalBrain::Status{Kind::failed, 0, false, "所有下载源都失败"}));

    // A model file is being prepared until its first load has ended.
    TestSupport::writeFile(LocalLLM::downloaded3B(), TestSupport::modelLookalike());
    // The file written now outranks the failed download from above.
    EXPECT_EQ(LocalBrain::status(false), (LocalBrain::Status{Kind::preparing, 0, true, {}, {}, true}));
    EXPECT_EQ(LocalBrain::label(false), "本地大脑准备中…");
}

// A model file that loads is ready only once its first load (in the checker, then here)
// has ended; in later runs it is ready at once.
TEST(LocalBrain, AModelFileIsPreparingUntilItsFirstLoadHasEnded)
{
    // Clears the shared download state left by earlier tests, so only the model file decides the
    // status.
    ModelDownload::shared().reset();
    const QString model = LocalLLM::downloaded3B();
    // A real tiny model, so its first load passes.
    TestSupport::writeFile(model, TestSupport::readFile(QStringLiteral(MAROVEL_TINY_MODEL)));
    EXPECT_EQ(LocalBrain::status(false).kind, Kind::preparing);
    EXPECT_TRUE(LocalBrain::status(false).loading) << "a file in place is loading, not downloaded";
    // The first load runs in the shared LocalLLM's warm-up; status stays preparing until it ends.
    LocalLLM::shared().warmup().waitForFinished();
    EXPECT_EQ(LocalBrain::status(false).kind, Kind::ready);

    // Releasing the model does not undo the record that this file passed, so it stays ready.
    LocalLLM::shared().resetModel().waitForFinished();
    EXPECT_EQ(LocalBrain::status(false).kind, Kind::ready) << "a file that passed before";
}

// Ready means a model that works: a file that is no model, or whose load failed, leaves the
// status failed with the reason in the interface language.
TEST(LocalBrain, AModelFileThatDoesNotLoadIsNoEngine)
{
    ScopedLanguage uiLanguage;
    // A file in place whose load failed with the reason "no model".
    const LocalBrain::LocalModel broken{true, "no model"};
    struct Case {
        const char *name;
        State download;
        LocalBrain::Status expected;
    };
    const Case cases[] = {
        {"alone", State::idle(), {Kind::failed, 0, false, "no model"}},
        {"a download replacing it", State::downloading(0.5), {Kind::preparing, 0.5, false, {}}},
        {"a download that failed since", State::failed("offline"), {Kind::failed, 0, false, "offline"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocalBrain::status(false, false, broken, c.download), c.expected) << c.name;
    // Ollama answering outranks a broken model file.
    EXPECT_EQ(LocalBrain::status(true, false, broken, State::idle()).kind, Kind::ready) << "Ollama answers";

    ModelDownload::shared().reset(); // no download's state in the way
    const QString model = LocalLLM::downloaded3B();
    struct File {
        QByteArray bytes;
        const char *zh, *en;
    };
    // Plain bytes that no header check accepts, so the status is failed without any load.
    const File junk{QByteArray(4096, 'x'), "不是可用的模型", "is not a usable model"};
    // Looks like a model by its header but fails when loaded.
    const File unloadable{TestSupport::modelLookalike(), "无法加载", "could not be loaded"};
    for (const File &file : {junk, unloadable}) {
        TestSupport::writeFile(model, file.bytes);
        // The first bytes alone tell the junk; the look-alike is being prepared until its
        // load has ended.
        if (file.bytes == unloadable.bytes) {
            EXPECT_EQ(LocalBrain::status(false).kind, Kind::preparing);
            // Waits for the load to fail, so the status below is failed and not preparing.
            LocalLLM::shared().warmup().waitForFinished();
        }
        for (const char *language : {"zh-Hans", "en"}) {
            uiLanguage.set(QString::fromLatin1(language));
            const LocalBrain::Status status = LocalBrain::status(false);
            EXPECT_EQ(status.kind, Kind::failed) << language;
            // The message names the model file as well as the reason in the current language.
            EXPECT_TRUE(status.message.contains(LocalLLM::file3B)) << status.message.toStdString();
            const bool zh = QString::fromLatin1(language) == "zh-Hans";
            EXPECT_TRUE(status.message.contains(QString::fromUtf8(zh ? file.zh : file.en))) << status.message.toStdString();
        }
        // Removing the file and resetting the model gives the next file a fresh first load;
        // without the reset, the earlier failure would stop it from being tried.
        QFile::remove(model);
        LocalLLM::shared().resetModel().waitForFinished();
    }
}

} // namespace
