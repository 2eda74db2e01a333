// The application, as a child process, started with a model file that makes llama.cpp's
// loader abort: it keeps running and says, in the interface language, that the model did
// not load.
#include "AppTestSupport.h"
#include "GgufWriter.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

using namespace AppTest;

namespace {

// A 224-byte qwen3 header declaring 2^31 layers: the loader asserts on the layer count.
QByteArray qwen3WithBillionsOfLayers()
{
    return GgufWriter()
        .text("general.architecture", "qwen3")
        .number("qwen3.block_count", 1u << 31)
        .number("qwen3.context_length", 128)
        .number("qwen3.embedding_length", 64)
        .number("qwen3.attention.head_count", 4)
        .bytes();
}

// A llama header using more experts than it has: the loader asserts on that too.
QByteArray llamaUsingMoreExpertsThanItHas()
{
    return GgufWriter()
        .text("general.architecture", "llama")
        .number("llama.block_count", 1)
        .number("llama.context_length", 128)
        .number("llama.embedding_length", 64)
        .number("llama.attention.head_count", 4)
        .number("llama.expert_count", 2)
        .number("llama.expert_used_count", 4)
        .bytes();
}

QString abortingChecker()
{
    const QString path = TestSupport::root() + "/aborting-checker";
    TestSupport::writeFile(path, "#!/bin/sh\nkill -ABRT $$\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QHash<QString, QString> inLanguage(const QString &language, QHash<QString, QString> environment = {})
{
    const QString locale = language == "en" ? QStringLiteral("en_US.UTF-8") : QStringLiteral("zh_CN.UTF-8");
    environment.insert("LANGUAGE", language == "en" ? "en" : "zh_CN");
    environment.insert("LC_ALL", locale);
    environment.insert("LANG", locale);
    return environment;
}

TEST(ModelFile, AFileThatMakesTheLoaderAbortLeavesTheApplicationRunningAndSaysWhy)
{
    struct Case {
        const char *name;
        QByteArray model;
        const char *language;
        bool abortingChecker; // the load itself aborts, for a reason no header check knows
        std::function<QString()> reason;
    };
    const Case cases[] = {
        {"qwen3 with 2^31 layers", qwen3WithBillionsOfLayers(), "zh-Hans", false,
         [] { return L("声明的层数（%@）不合理", QString::number(qlonglong(1) << 31)); }},
        {"llama using more experts than it has", llamaUsingMoreExpertsThanItHas(), "en", false,
         [] { return L("声明的专家数不合理"); }},
        {"a load that aborts", TestSupport::readFile(QStringLiteral(MAROVEL_TINY_MODEL)), "en", true,
         [] { return L("加载时 llama.cpp 意外中止"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString model = LocalLLM::modelPath();
        QFile::remove(model);
        TestSupport::writeFile(model, c.model);
        ScopedLanguage language(c.language);
        const QByteArray told = ("Marovel: " + LocalLLM::loadFailureText(model, c.reason())).toUtf8();

        QHash<QString, QString> environment;
        if (c.abortingChecker)
            environment.insert("MAROVEL_MODEL_CHECKER", abortingChecker());
        Host app(QStringLiteral(MAROVEL_EXECUTABLE), {"-autoModelTried", "true"},
                 inLanguage(c.language, environment), {});
        ASSERT_TRUE(waitUntil([&] { return app.standardError().contains(told) || app.hasEnded(); }, 60000))
            << app.standardError().toStdString();
        ASSERT_FALSE(app.hasEnded()) << app.describe().toStdString() << app.standardError().toStdString();
        EXPECT_FALSE(app.waitForEnd(1000)) << app.describe().toStdString();

        app.signal(SIGTERM);
        ASSERT_TRUE(app.waitForEnd(15000));
        EXPECT_TRUE(app.exitedWith(0)) << app.describe().toStdString();
    }
}

} // namespace
