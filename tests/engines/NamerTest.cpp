// The Ollama namer against a fake Ollama server on 127.0.0.1, and the engine order.
#include "Defaults.h"
#include "EnginesTestSupport.h"
#include "ScenarioDetection.h"
#include "TestSupport.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "Namer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

using Loopback::Reply;
using Loopback::Request;

QByteArray generateReply(const QString &response)
{
    // Wraps model output as a non-streamed generate reply: the text sits under "response" and
    // "done" is true.
    return QJsonDocument(QJsonObject{{"model", "m"}, {"response", response}, {"done", true}}).toJson();
}

// A fake Ollama: /api/tags answers `tagsStatus`, /api/generate answers `generate`.
struct FakeOllama
{
    explicit FakeOllama(int tagsStatus = 200, Reply generate = Reply::json(generateReply("{}")))
        : server([this](const Request &request) {
              QMutexLocker locker(&lock);
              // Matched by suffix, so a base with a trailing slash still reaches this branch.
              if (request.path.endsWith("/api/tags")) {
                  return Reply::json(R"({"models":[]})", tags);
              }
              return generateAnswer;
          }),
          tags(tagsStatus), generateAnswer(std::move(generate))
    {
        // Points the endpoint setting at this server and clears any probe result cached by an
        // earlier test.
        Defaults::shared().setValue(Namer::endpointKey, server.base());
        Namer::resetProbeCache();
    }

    void answer(Reply reply)
    {
        QMutexLocker locker(&lock);
        // Replaces the generate reply under the lock, so a request in flight sees either the old
        // reply or the new one.
        generateAnswer = std::move(reply);
    }

    QList<Request> generateRequests() const
    {
        QList<Request> list;
        for (const Request &r : server.requests()) {
            // Filters out the probes, leaving only the naming and describe calls.
            if (r.path.endsWith("/api/generate"))
                list << r;
        }
        return list;
    }

    Loopback::Server server;
    QMutex lock;
    int tags;
    Reply generateAnswer;
};

// Engines other than Ollama that record how often they were asked.
struct RecordingEngines
{
    // Atomic, since the engines are called from the worker thread that offGuiThread uses.
    std::atomic<int> systemCalls{0};
    std::atomic<int> localCalls{0};
    bool systemAvailable = false;
    std::optional<QString> systemAnswer;
    std::optional<QString> localAnswer;
    QString lastQuestion;
    QString lastSnippet;
    // The clock the engines report. Tests advance it by hand (14,999, then 1 more) to age the
    // cached probe.
    qint64 clock = 1000000;

    Namer::Engines engines()
    {
        // Positional, in the order Namer::Engines expects: system availability, system model,
        // local model, clock.
        return {
            [this] { return systemAvailable; },
            [this](const QString &, const QString &) {
                ++systemCalls;
                return systemAnswer;
            },
            [this](const QString &question, const QString &snippet) {
                ++localCalls;
                lastQuestion = question;
                lastSnippet = snippet;
                return localAnswer;
            },
            [this] { return clock; },
        };
    }
};

TEST(NamerExchange, NamingRequestCarriesTheExactBodyAndPromptInBothLanguages)
{
    const QString answer = R"({"name":"Q3 Report","date":"2024-03-15","lang":"en","confidence":"high","reason":"title"})";
    // The same exchange is checked with both UI languages; only the fallback-language word in the
    // prompt changes.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        FakeOllama ollama(200, Reply::json(generateReply(answer)));
        PinnedLanguage pinned(language);
        const QString snippet = QStringLiteral("Quarterly report\nRevenue grew 12 %.");
        // Run off the GUI thread, because the blocking forms refuse there.
        const auto named = offGuiThread([&] {
            return Namer::name("q3.pdf", "pdf", "2024-04-01", "pdf-text", snippet, "llama3:8b");
        });
        ASSERT_TRUE(named) << language.toStdString();
        EXPECT_EQ(named->name, QStringLiteral("Q3 Report"));
        EXPECT_EQ(named->date, QStringLiteral("2024-03-15"));
        EXPECT_EQ(named->lang, QStringLiteral("en"));
        EXPECT_EQ(named->confidence, QStringLiteral("high"));
        EXPECT_EQ(named->reason, QStringLiteral("title"));

        const QList<Request> requests = ollama.server.requests();
        // Exactly one probe of /api/tags before the single generate call.
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, "/api/tags");
        const Request &generate = requests[1];
        EXPECT_EQ(generate.method, "POST");
        EXPECT_EQ(generate.path, "/api/generate");
        EXPECT_EQ(generate.headers.value("content-type"), "application/json");
        EXPECT_FALSE(generate.body.contains('\n')) << "the body is compact";

        const QJsonObject body = QJsonDocument::fromJson(generate.body).object();
        // QJsonObject lists its keys in sorted order, so this pins the exact key set.
        EXPECT_EQ(body.keys(), QStringList({"format", "model", "options", "prompt", "stream"}));
        EXPECT_EQ(body.value("model"), QJsonValue("llama3:8b"));
        EXPECT_EQ(body.value("stream"), QJsonValue(false));
        EXPECT_EQ(body.value("format"), QJsonValue("json"));
        EXPECT_EQ(body.value("options").toObject(), QJsonObject({{"temperature", 0.2}}));

        const QString prompt = body.value("prompt").toString();
        const QString word = language == "en" ? QStringLiteral("English") : QStringLiteral("中文");
        EXPECT_TRUE(prompt.startsWith(
            "你是文件命名专家。根据下面的文件信息，生成一个简洁、信息密度高、人能一眼看懂的文件名「主体」。\n\n规则：\n"));
        EXPECT_TRUE(prompt.contains("内容语言判断不了时，用" + word + "命名。\n- 抓住「是什么 + 关于谁/什么主题」"));
        EXPECT_TRUE(prompt.contains("\n\n文件信息：\n- 原文件名：q3.pdf\n- 扩展名：pdf\n- 文件日期：2024-04-01"
                                    "\n- 内容来源：pdf-text\n- 内容片段：\n" + snippet + "\n\n只输出这个 JSON 结构"));
        EXPECT_TRUE(prompt.endsWith(
            "（值按上面规则填写，reason 是一句话理由）：\n{\"name\": \"\", \"date\": \"\", \"lang\": \"\", "
            "\"confidence\": \"\", \"reason\": \"\"}"));
        // namingPrompt must reproduce, character for character, the prompt that was sent.
        EXPECT_EQ(prompt, Namer::namingPrompt("q3.pdf", "pdf", "2024-04-01", "pdf-text", snippet, language));
    }
}

TEST(NamerExchange, ShortQuestionSendsTheInstructionAndTheFirst1200Characters)
{
    FakeOllama ollama(200, Reply::json(generateReply(R"({"v":"  Northwind Traders \n"})")));
    // Each "é" is two code points but one character: the cut counts characters.
    const QString text = QString("e\u0301").repeated(1300);
    const auto answer = offGuiThread([&] { return Namer::describe("Who issued it?", text, "qwen2.5:7b"); });
    // The value of "v" comes back with its surrounding spaces and newline trimmed.
    EXPECT_EQ(answer, QStringLiteral("Northwind Traders"));

    const QList<Request> generate = ollama.generateRequests();
    ASSERT_EQ(generate.size(), 1);
    const QString prompt = QJsonDocument::fromJson(generate[0].body).object().value("prompt").toString();
    // The prompt is the question, a fixed instruction line, a snippet header and then the cut
    // snippet.
    EXPECT_EQ(prompt, "Who issued it?\n内容若乱码/读不懂，返回空字符串。严格只输出 JSON：{\"v\":\"...\"}\n内容片段：\n"
                          + QString("e\u0301").repeated(1200));
}

TEST(NamerExchange, StoredBaseIsUsedAsStoredEvenWithATrailingSlash)
{
    FakeOllama ollama(200, Reply::json(generateReply(R"({"v":"Acme"})")));
    // The stored base is used verbatim, so a trailing slash gives "//api/generate" in the
    // endpoint.
    Defaults::shared().setValue(Namer::endpointKey, ollama.server.base() + "/");
    EXPECT_EQ(offGuiThread([] { return Namer::describe("q", "Acme invoice", "m"); }), QStringLiteral("Acme"));
    EXPECT_EQ(Namer::endpoint().toString(), ollama.server.base() + "//api/generate");
    // QtNetwork merges repeated slashes when it writes the request line, so the request
    // reaches the server's own path.
    const QList<Request> requests = ollama.server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, "/api/tags");
    EXPECT_EQ(requests[1].path, "/api/generate");

    // A base that does not parse: no probe; generate requests go to the default address.
    Defaults::shared().setValue(Namer::endpointKey, QStringLiteral("http://exa mple:11434"));
    EXPECT_EQ(Namer::endpoint(), QUrl("http://localhost:11434/api/generate"));
    EXPECT_FALSE(offGuiThread([] { return Namer::reachable(); }));
    EXPECT_TRUE(offGuiThread([] { return Namer::availableModels(); }).isEmpty());
    EXPECT_EQ(ollama.server.hits(), 2);

    Defaults::shared().remove(Namer::endpointKey);
    // With no stored base, the default base text is reported.
    EXPECT_EQ(Namer::baseText(), QStringLiteral("http://localhost:11434"));
}

TEST(NamerSettings, ThePreferredModelFallsBackToTheDefaultWhenAbsentOrEmpty)
{
    const struct
    {
        std::optional<QVariant> stored;
        QString model;
    } cases[] = {
        {std::nullopt, Namer::defaultModel},
        {QVariant(QString()), Namer::defaultModel},
        {QVariant(QStringLiteral("llama3.2:3b")), QStringLiteral("llama3.2:3b")},
        {QVariant(true), Namer::defaultModel}, // not a text: no model name
    };
    for (const auto &c : cases) {
        // Each case either stores a value or removes the key, so cases do not leak into each
        // other.
        if (c.stored)
            Defaults::shared().setValue(Namer::preferredModelKey, *c.stored);
        else
            Defaults::shared().remove(Namer::preferredModelKey);
        EXPECT_EQ(Namer::preferredModel(), c.model) << c.stored.value_or(QVariant()).toString().toStdString();
    }
    Defaults::shared().remove(Namer::preferredModelKey);
}

TEST(NamerParse, DecodesNamedFromTheWholeTextOrItsBraces)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<Named> expected;
    };
    Named onlyName;
    onlyName.name = "Attention_Transformer";
    Named full{"n", "2024-01-02", "zh", "low", "r"};
    Named withNull;
    withNull.name = "n";
    // Extra keys are ignored. Otherwise decoding takes the slice from the first "{" to the last
    // "}": "[{"name":"n"}]" becomes {"name":"n"} and gives a name alone.
    const Case cases[] = {
        {"whole object", R"({"name":"n","date":"2024-01-02","lang":"zh","confidence":"low","reason":"r","extra":[1]})", full},
        {"prose around the braces", "Sure! Here it is: {\"name\": \"Attention_Transformer\"} Hope it helps.", onlyName},
        {"null is absent", R"({"name":"n","date":null})", withNull},
        {"numeric confidence fails the whole decode", R"({"name":"n","confidence":0.9})", std::nullopt},
        {"numeric confidence fails after the cut too", R"(x {"name":"n","confidence":1} y)", std::nullopt},
        {"boolean name", R"({"name":true})", std::nullopt},
        {"closing brace before the opening one", "} nothing here {", std::nullopt},
        {"no braces", "name: n", std::nullopt},
        {"empty", "", std::nullopt},
        {"array", R"([{"name":"n"}])", withNull},
    };
    // A wrong type on any field, such as a numeric confidence or a boolean name, fails the whole
    // decode rather than dropping that field.
    for (const Case &c : cases)
        EXPECT_EQ(Namer::parse(c.text), c.expected) << c.name;
}

TEST(NamerParse, PullsTheTrimmedValueOfV)
{
    struct Case {
        QString text;
        std::optional<QString> expected;
    };
    // Only a text "v" counts, and only when non-blank after trimming. Escapes are decoded before
    // the trim, so "\n\tword\n" gives "word".
    const Case cases[] = {
        {R"({"v":"  Northwind  "})", QStringLiteral("Northwind")},
        {R"({"v":"   "})", std::nullopt},
        {R"({"v":""})", std::nullopt},
        {R"({"v":3})", std::nullopt},
        {R"({"w":"x"})", std::nullopt},
        {"Answer: {\"v\":\"季度报告\"} done", QStringLiteral("季度报告")},
        {R"(} {"v":"x")", std::nullopt},
        {R"({"v":"a"}{"v":"b"})", std::nullopt}, // the slice is not one object either
        {"{\"v\":\"\\n\\tword\\n\"}", QStringLiteral("word")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Namer::pull(c.text), c.expected) << c.text.toStdString();
}

TEST(NamerExchange, UnusableRepliesGiveNothingAndNoOtherEngineIsAsked)
{
    // Empty body, missing or non-text response, an error status, prose without JSON, and a naming
    // object that fails to decode.
    const Reply replies[] = {
        Reply::json(""),
        Reply::json(R"({"model":"m","done":true})"),
        Reply::json(R"({"response":42})"),
        Reply::json("not json", 500),
        Reply::json(generateReply("plain words, no JSON")),
        Reply::json(generateReply(R"({"name":"n","confidence":1})")),
    };
    for (const Reply &reply : replies) {
        FakeOllama ollama(200, reply);
        RecordingEngines recorder;
        // Both other engines would answer, so any call to them would show up in the counters.
        recorder.systemAvailable = true;
        recorder.systemAnswer = "system";
        recorder.localAnswer = R"({"v":"local"})";
        Namer::ScopedEngines scoped(recorder.engines());
        EXPECT_FALSE(offGuiThread([] { return Namer::name("a.pdf", "pdf", "2024-01-01", "text", "local system", "m"); }))
            << reply.body.toStdString();
        EXPECT_FALSE(offGuiThread([] { return Namer::describe("q", "local system", "m"); }))
            << reply.body.toStdString();
        // The server passed the probe, so an unusable reply ends the call there: no other engine
        // is asked.
        EXPECT_EQ(recorder.systemCalls, 0);
        EXPECT_EQ(recorder.localCalls, 0);
        // Two generate requests, one for name() and one for describe().
        EXPECT_EQ(ollama.generateRequests().size(), 2);
    }
}

TEST(NamerProbe, ReachableOnlyForStatus200)
{
    const int statuses[] = {200, 201, 204, 404, 500};
    for (int status : statuses) {
        FakeOllama ollama(status);
        // Only status 200 counts as reachable; 201 and 204 do not.
        EXPECT_EQ(offGuiThread([] { return Namer::reachable(); }), status == 200) << status;
        EXPECT_EQ(ollama.server.hits("/api/tags"), 1);
    }

    // Nothing listens on a closed port.
    quint16 closedPort = 0;
    {
        // Opened only to obtain a port, then closed, so the probe finds no listener there.
        Loopback::Server gone;
        closedPort = gone.port();
    }
    Defaults::shared().setValue(Namer::endpointKey, QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    EXPECT_FALSE(offGuiThread([] { return Namer::reachable(); }));
}

TEST(NamerProbe, ServerThatNeverAnswersIsDownAfterTheTwoSecondTimeOut)
{
    // The server accepts the request but never answers, so only the probe's own time-out can end
    // it.
    Loopback::Server silent([](const Request &) {
        Reply reply;
        reply.mode = Reply::Mode::noAnswer;
        return reply;
    });
    Defaults::shared().setValue(Namer::endpointKey, silent.base());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(offGuiThread([] { return Namer::reachable(); }));
    // At least 1.9 s shows the probe waited for its time-out, and under 30 s shows a longer
    // time-out was not used.
    EXPECT_GE(timer.elapsed(), 1900);  // the time-out, not a refused connection
    EXPECT_LT(timer.elapsed(), 30000); // and not the generate time-out
    EXPECT_EQ(silent.hits(), 1);
}

TEST(NamerProbe, CachedProbeIsReusedFor15Seconds)
{
    FakeOllama ollama(200, Reply::json(generateReply(R"({"v":"Acme"})")));
    RecordingEngines recorder;
    Namer::ScopedEngines scoped(recorder.engines());
    const auto ask = [] { return offGuiThread([] { return Namer::describe("q", "Acme", "m"); }); };

    EXPECT_EQ(ask(), QStringLiteral("Acme"));
    EXPECT_EQ(ollama.server.hits("/api/tags"), 1);
    // 14,999 units after the probe, the cached result still holds; neither the next describe nor
    // the name call probes again.
    recorder.clock += 14999;
    EXPECT_EQ(ask(), QStringLiteral("Acme"));
    EXPECT_TRUE(offGuiThread([] { return Namer::name("a.txt", "txt", "2024-01-01", "text", "Acme", "m"); }).has_value());
    EXPECT_EQ(ollama.server.hits("/api/tags"), 1);

    // Once the probe is 15 s old the next call probes again; now the server is down, so
    // the question goes to the in-process model instead.
    recorder.clock += 1;
    {
        QMutexLocker locker(&ollama.lock);
        // Set under the server's lock, because its thread reads `tags`.
        ollama.tags = 503;
    }
    recorder.localAnswer = R"({"v":"local"})";
    EXPECT_EQ(ask(), QStringLiteral("local"));
    EXPECT_EQ(ollama.server.hits("/api/tags"), 2);
    EXPECT_EQ(ask(), QStringLiteral("local"));
    EXPECT_EQ(ollama.server.hits("/api/tags"), 2);
    // Three generate requests: two describes and one name call, all made before the server went
    // down.
    EXPECT_EQ(ollama.generateRequests().size(), 3);

    // A probe made elsewhere (the browser's) is reused the same way.
    Namer::recordProbe(true);
    EXPECT_EQ(ask(), QStringLiteral("Acme"));
    EXPECT_EQ(ollama.server.hits("/api/tags"), 2);
}

TEST(NamerEngines, OnlyASystemModelNothingFallsThroughToTheLocalModel)
{
    // The probe fails (404), so the other engines are asked and no generate request is ever sent.
    FakeOllama down(404);
    struct Case {
        const char *name;
        bool systemAvailable;
        std::optional<QString> systemAnswer;
        std::optional<QString> localAnswer;
        std::optional<QString> expected;
        int systemCalls;
        int localCalls;
    };
    // A system answer is returned exactly as given, even when empty or padded. Only the local
    // answer is pulled from "v" and trimmed, and a blank value counts as nothing.
    const Case cases[] = {
        {"system answer used as given", true, QStringLiteral(" {\"v\":\"x\"} "), QStringLiteral(R"({"v":"L"})"),
         QStringLiteral(" {\"v\":\"x\"} "), 1, 0},
        {"empty system answer is still an answer", true, QString(""), QStringLiteral(R"({"v":"L"})"), QString(""), 1, 0},
        {"system nothing falls through", true, std::nullopt, QStringLiteral(R"({"v":" L "})"), QStringLiteral("L"), 1, 1},
        {"system unavailable", false, QStringLiteral("S"), QStringLiteral(R"(say {"v":"L"})"), QStringLiteral("L"), 0, 1},
        {"local nothing", false, std::nullopt, std::nullopt, std::nullopt, 0, 1},
        {"local blank value", false, std::nullopt, QStringLiteral(R"({"v":"  "})"), std::nullopt, 0, 1},
    };
    for (const Case &c : cases) {
        RecordingEngines recorder;
        recorder.systemAvailable = c.systemAvailable;
        recorder.systemAnswer = c.systemAnswer;
        recorder.localAnswer = c.localAnswer;
        Namer::ScopedEngines scoped(recorder.engines());
        // Every recorder starts from the same clock value, so the cached probe is cleared to make
        // each case probe afresh.
        Namer::resetProbeCache();
        EXPECT_EQ(offGuiThread([] { return Namer::describe("Who?", "text", "m"); }), c.expected) << c.name;
        EXPECT_EQ(recorder.systemCalls, c.systemCalls) << c.name;
        EXPECT_EQ(recorder.localCalls, c.localCalls) << c.name;
    }
    EXPECT_TRUE(down.generateRequests().isEmpty());
}

TEST(NamerEngines, FallbackNameIsKeptOnlyWhenTheTextBearsItOut)
{
    FakeOllama down(500);
    const QString snippet = QStringLiteral("Invoice INV-7 from Northwind Traders Ltd, total 240.00 EUR");
    struct Case {
        const char *language;
        std::optional<QString> local;
        bool kept;
    };
    // The local name is kept only when the snippet contains it. "Contoso Holdings" is absent from
    // the invoice text, so it is dropped.
    const Case cases[] = {
        {"en", QStringLiteral(R"({"v":"Northwind Traders"})"), true},
        {"zh-Hans", QStringLiteral(R"({"v":"Northwind Traders"})"), true},
        {"en", QStringLiteral(R"({"v":"Contoso Holdings"})"), false},
        {"en", QStringLiteral(R"({"v":""})"), false},
        {"en", std::nullopt, false},
    };
    for (const Case &c : cases) {
        RecordingEngines recorder;
        recorder.localAnswer = c.local;
        Namer::ScopedEngines scoped(recorder.engines());
        PinnedLanguage pinned(c.language);
        const auto named = offGuiThread(
            [&] { return Namer::name("scan.pdf", "pdf", "2024-05-06", "pdf-text", snippet, "m"); });
        // The local model is asked the fallback instruction for the pinned language, together with
        // the unchanged snippet.
        EXPECT_EQ(recorder.lastQuestion, Namer::fallbackInstruction(c.language));
        EXPECT_TRUE(recorder.lastQuestion.contains(QString(c.language) == "en" ? "English" : "中文"));
        EXPECT_EQ(recorder.lastSnippet, snippet);
        ASSERT_EQ(named.has_value(), c.kept) << c.language << " " << c.local.value_or("-").toStdString();
        // A kept name carries only a name, "low" confidence and the localized reason; date and
        // language stay empty.
        if (named) {
            Named expected;
            expected.name = QStringLiteral("Northwind Traders");
            expected.confidence = QStringLiteral("low");
            expected.reason = L("内置模型命名（已核对内容）");
            EXPECT_EQ(*named, expected);
        }
    }
    EXPECT_TRUE(down.generateRequests().isEmpty());
}

TEST(NamerEngines, DetectorAsksTheEnginesWhereItsRulesLeaveAGap)
{
    FakeOllama down(500);
    RecordingEngines recorder;
    recorder.localAnswer = QStringLiteral(R"({"v":"季度预算复盘"})");
    Namer::ScopedEngines scoped(recorder.engines());
    PinnedLanguage pinned("zh-Hans");
    // No title line: every line is a sentence, so the summary question goes to the engines.
    const QString text = QStringLiteral("本次会议围绕季度预算复盘展开，各部门汇报了执行情况。\n"
                                        "会议确认了下一阶段的重点工作安排和时间节点。");
    const QString path = TestSupport::root() + "/notes.txt";
    TestSupport::writeFile(path, text.toUtf8());
    const ScenarioMatch match =
        offGuiThread([&] { return ScenarioDetector::detect(path, text, "text", "m"); });
    // The detector asks the local engine exactly once, and the pulled "v" becomes the document's
    // base name.
    EXPECT_EQ(recorder.localCalls.load(), 1);
    EXPECT_EQ(match.kind, ScenarioKind::document);
    EXPECT_EQ(match.base, QStringLiteral("季度预算复盘"));
}

TEST(NamerEngines, TinyModelAnswerIsPulledButNotGroundedInTheText)
{
    FakeOllama down(404);
    // The real tiny model file is loaded in-process, so its answer is not controlled by the test.
    LocalLLM llm([] { return std::optional<QString>(QStringLiteral(MAROVEL_TINY_MODEL)); });
    Namer::Engines engines;
    engines.localModel = [&llm](const QString &q, const QString &s) { return llm.describeBlocking(q, s); };
    Namer::ScopedEngines scoped(engines);
    PinnedLanguage pinned("en");

    const QString snippet = QStringLiteral("Minutes of the board meeting held on 4 March 2024.");
    const auto described = offGuiThread([&] { return Namer::describe("Give the title.", snippet, "m"); });
    ASSERT_TRUE(described);
    EXPECT_GE(described->size(), 1);
    // Whatever it says, the described text arrives trimmed and non-empty.
    EXPECT_EQ(*described, described->trimmed());
    // The random model's words are not in the text, so no name is proposed from them.
    ASSERT_FALSE(ScenarioDetector::grounded(*described, snippet));
    // An answer not grounded in the snippet gives no name.
    EXPECT_FALSE(offGuiThread([&] { return Namer::name("m.txt", "txt", "2024-03-04", "text", snippet, "m"); }));
    // A single load serves both the describe call and the name call.
    EXPECT_EQ(llm.loadAttempts(), 1);
}

TEST(NamerModels, ListsTheNamesInServerOrder)
{
    struct Case {
        int status;
        QByteArray body;
        QStringList expected;
    };
    // Names are kept in server order, duplicates and empty names included. A non-text name is
    // skipped, but a list entry that is not an object, a non-array "models", a top-level array or
    // a non-200 status each give an empty list.
    const Case cases[] = {
        {200, R"({"models":[{"name":"qwen2.5:7b"},{"size":1},{"name":"llama3:8b","size":2}]})", {"qwen2.5:7b", "llama3:8b"}},
        {200, R"({"models":[{"name":""},{"name":"a"},{"name":"a"},{"name":5}]})", {"", "a", "a"}},
        {200, R"({"models":[]})", {}},
        {200, R"({"models":[{"name":"a"},"b"]})", {}},
        {200, R"({"models":{"name":"a"}})", {}},
        {200, R"([{"name":"a"}])", {}},
        {500, R"({"models":[{"name":"a"}]})", {}},
    };
    for (const Case &c : cases) {
        Loopback::Server server([&](const Request &) { return Reply::json(c.body, c.status); });
        Defaults::shared().setValue(Namer::endpointKey, server.base());
        EXPECT_EQ(offGuiThread([] { return Namer::availableModels(); }), c.expected) << c.body.toStdString();
        // Each case makes exactly one request, to /api/tags.
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].path, "/api/tags");
    }
}

TEST(NamerThreads, TheGuiThreadIsNeverMadeToWait)
{
    FakeOllama ollama(200, Reply::json(generateReply(R"({"v":"Acme"})")));
    RecordingEngines recorder;
    recorder.localAnswer = R"({"v":"Acme"})";
    Namer::ScopedEngines scoped(recorder.engines());

    // Called on the GUI thread, the blocking forms refuse at once.
    EXPECT_FALSE(Namer::describe("q", "Acme", "m"));
    EXPECT_FALSE(Namer::name("a.txt", "txt", "2024-01-01", "text", "Acme", "m"));
    EXPECT_FALSE(Namer::reachable());
    EXPECT_EQ(recorder.localCalls, 0);
    EXPECT_EQ(ollama.server.hits("/api/generate"), 0);

    // The cached check answers from the cache and refreshes it in the background.
    EXPECT_FALSE(Namer::ollamaReachableCached());
    ASSERT_TRUE(ollama.server.waitForHits(1));
    EXPECT_TRUE(TestSupport::waitUntil([] { return Namer::ollamaReachableCached(); }));
    EXPECT_EQ(ollama.server.hits("/api/tags"), 1);

    // The asynchronous forms deliver while the GUI thread keeps running.
    QFuture<std::optional<QString>> future = Namer::describeAsync("q", "Acme", "m");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return future.isFinished(); }));
    EXPECT_EQ(future.result(), QStringLiteral("Acme"));
    QFuture<bool> up = Namer::reachableAsync();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return up.isFinished(); }));
    EXPECT_TRUE(up.result());
}

} // namespace
