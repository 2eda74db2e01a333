// The model download against mirrors on 127.0.0.1: states, mirrors in order, digest,
// install, cancel, free space and telemetry.
#include "ModelDownload.h"
#include "EnginesTestSupport.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "ScopedLanguage.h"
#include "SystemError.h"
#include "Telemetry.h"
#include "TestSupport.h"
#include "WorkerPools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Loopback::Reply;
using Loopback::Request;
using State = ModelDownload::State;

// Fills only size / 4 whole 32-bit words from a generator seeded with `seed`, so each seed always
// gives the same bytes. Any 1 to 3 trailing bytes stay zero: for size 10, 8 bytes are filled and
// the last 2 are zero.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QString sha256(const QByteArray &bytes)
{
    // toHex gives lowercase hex, which is the form the verify test expects to match exactly.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Mirrors by path: "/good" serves the model, "/bad" another file, "/missing" a 404 page,
// "/cut" the model cut off halfway, "/stall" half the model and then nothing,
// "/nolength" the model without a Content-Length, "/moved" a redirect to "/good".
struct Mirrors
{
    // The server's handler captures `this`, so a Mirrors must stay where it was built. `model` is
    // declared before `server`, so it is set before the server can answer.
    explicit Mirrors(QByteArray model)
        : model(std::move(model)), server([this](const Request &request) { return answer(request); })
    {
    }

    // Starts from a complete octet-stream reply carrying the model and only changes it per path.
    // Any path not listed, "/good" included, gets the model unchanged.
    Reply answer(const Request &request) const
    {
        Reply reply;
        reply.contentType = "application/octet-stream";
        reply.body = model;
        // "/bad" has the same size as the model but a different seed (99), so only the digest can
        // tell it apart.
        if (request.path == "/bad")
            reply.body = randomBytes(model.size(), 99);
        else if (request.path == "/missing")
            reply = Reply::json("<html>Not Found</html>", 404);
        else if (request.path == "/cut")
            reply.mode = Reply::Mode::cutBody;
        else if (request.path == "/stall")
            reply.mode = Reply::Mode::stall;
        else if (request.path == "/nolength")
            reply.contentLength = false;
        else if (request.path == "/moved")
            reply = {302, {}, "text/plain", true, {{"Location", "/good"}}, Reply::Mode::complete};
        // A "/moved" reply replaces the whole default, so its body is empty and only the Location
        // header matters.
        return reply;
    }

    QString url(const char *path) const { return server.url(QString::fromLatin1(path)); }

    QByteArray model;
    Loopback::Server server;
};

struct Fixture
{
    // Each Fixture takes the next number, so every fixture gets its own target (test-1.gguf,
    // test-2.gguf, …) and never finds a file left by an earlier one.
    static inline int count = 0;

    // The default model is the header lookalike followed by 3,000,017 − 64 random bytes from seed
    // 7. The tests expect this to end as 3 downloaded MB.
    explicit Fixture(QByteArray model = TestSupport::modelLookalike() + randomBytes(3 * 1000 * 1000 + 17 - 64, 7))
        : mirrors(std::move(model)),
          target(TestSupport::root() + QStringLiteral("/home/.local/share/Marovel/models/test-%1.gguf").arg(++count)),
          llm([] { return std::optional<QString>(); })
    {
        // Only the event's extra text is kept. The tests compare these strings, shaped like
        // "start|unknown" or "fail|unknown|sha256".
        download.setTelemetrySink([this](const Telemetry::Event &event) { events << event.payload().extra; });
        // An empty answer leaves free space unknown; the tests here expect the download to go
        // ahead in that case.
        download.setFreeSpaceProvider([](const QString &) { return std::optional<qint64>(); });
        download.setLocalModel(&llm);
        // Every state change is recorded, so kinds() and the fraction checks can replay the whole
        // sequence.
        QObject::connect(&download, &ModelDownload::stateChanged, [this] { states << download.state(); });
    }

    // Every mirror is given the digest of the real model, so "/bad" and the 404 page can only fail
    // verification. needBytes 1000 and the "1 KB" label are kept small on purpose.
    ModelDownload::ModelFile file(const QStringList &paths) const
    {
        QStringList urls;
        for (const QString &path : paths)
            urls << mirrors.server.url(path);
        return {urls, sha256(mirrors.model), target, 1000, "1 KB"};
    }

    bool waitForEnd(int ms = 30000)
    {
        // Idle is not an end here. Cancel and shut-down tests therefore wait for idle themselves.
        return TestSupport::waitUntil([this] {
            const auto kind = download.state().kind;
            return kind == State::Kind::done || kind == State::Kind::failed;
        }, ms);
    }

    QStringList kinds() const
    {
        // Collapses the recorded states into names, keeping a zero fraction distinct. For example
        // d(0), d(0.3), d(0.7), verifying, done becomes "downloading(0)", "downloading",
        // "verifying", "done".
        QStringList list;
        for (const State &s : states) {
            switch (s.kind) {
            case State::Kind::downloading: list << (s.fraction == 0 ? "downloading(0)" : "downloading"); break;
            case State::Kind::failed: list << "failed"; break;
            case State::Kind::idle: list << "idle"; break;
            case State::Kind::verifying: list << "verifying"; break;
            case State::Kind::done: list << "done"; break;
            }
        }
        // removeDuplicates keeps the first occurrence, so the order of first appearance survives
        // while repeated progress steps collapse into one entry.
        list.removeDuplicates();
        return list;
    }

    // Files being received, or left behind, in the models folder.
    QStringList leftovers() const
    {
        QDir folder(QFileInfo(target).absolutePath());
        // QDir::Hidden is included so a part file whose name begins with a dot is still counted.
        return folder.entryList({"*.part"}, QDir::Files | QDir::Hidden);
    }

    // Members are destroyed in reverse order. The download therefore goes first, before the
    // LocalLLM it points to and before the server it may still be talking to.
    Mirrors mirrors;
    QString target;
    LocalLLM llm;
    ModelDownload download;
    QList<State> states;
    QStringList events;
};

TEST(ModelDownloadBasics, StatesCompareByCaseAndPayload)
{
    EXPECT_EQ(State::downloading(0.5), State::downloading(0.5));
    EXPECT_NE(State::downloading(0.5), State::downloading(0.25));
    EXPECT_EQ(State::failed("a"), State::failed("a"));
    EXPECT_NE(State::failed("a"), State::failed("b"));
    EXPECT_NE(State::idle(), State::done());
    EXPECT_EQ(State::verifying(), State::verifying());

    // Checks the built-in model file: its target, its 2,600,000,000-byte space need, and its two
    // mirrors in order.
    const ModelDownload::ModelFile file = ModelDownload::ModelFile::default3B();
    EXPECT_EQ(file.targetPath, LocalLLM::downloaded3B());
    EXPECT_EQ(file.needBytes, 2600000000LL);
    ASSERT_EQ(file.urls.size(), 2);
    EXPECT_EQ(ModelDownload::sourceName(file.urls[0]), "modelscope");
    EXPECT_EQ(ModelDownload::sourceName(file.urls[1]), "huggingface");
    EXPECT_TRUE(file.urls[0].endsWith("/models/Qwen/Qwen2.5-3B-Instruct-GGUF/resolve/master/qwen2.5-3b-instruct-q4_k_m.gguf"));
    EXPECT_TRUE(file.urls[1].endsWith("/Qwen/Qwen2.5-3B-Instruct-GGUF/resolve/main/qwen2.5-3b-instruct-q4_k_m.gguf"));
}

TEST(ModelDownloadBasics, SourceNamesComeFromTheHost)
{
    struct Case {
        const char *url;
        const char *source;
        const char *display;
    };
    // The source is taken from the host only. A known name that appears only in the path, an
    // unparsable URL and an empty string all give "unknown".
    const Case cases[] = {
        {"https://www.modelscope.cn/models/x.gguf", "modelscope", "ModelScope"},
        {"https://huggingface.co/Qwen/x.gguf", "huggingface", "Hugging Face"},
        {"https://objects.githubusercontent.com/x", "github", "GitHub"},
        {"https://mirror.example/huggingface/x.gguf", "unknown", "下载源"},
        {"not a url", "unknown", "下载源"},
        {"http://exa mple.com/x", "unknown", "下载源"},
        {"", "unknown", "下载源"},
    };
    // Display names are checked with the Chinese UI active, so the "unknown" source shows its
    // localized label.
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    for (const Case &c : cases) {
        const QString source = ModelDownload::sourceName(c.url);
        EXPECT_EQ(source, c.source) << c.url;
        EXPECT_EQ(ModelDownload::displayName(source), QString::fromUtf8(c.display)) << c.url;
    }
}

TEST(ModelDownloadBasics, VerifyComparesTheLowerCaseDigestExactly)
{
    const QString path = TestSupport::root() + "/file.bin";
    // Two full hashChunks plus 5 bytes, so verify must read several chunks and end on a partial
    // one.
    const QByteArray bytes = randomBytes(ModelDownload::hashChunk * 2 + 5, 3);
    TestSupport::writeFile(path, bytes);
    const QString digest = sha256(bytes);
    EXPECT_TRUE(ModelDownload::verify(path, digest));
    // The comparison is exact, so an uppercase digest of the same bytes is rejected.
    EXPECT_FALSE(ModelDownload::verify(path, digest.toUpper()));
    EXPECT_FALSE(ModelDownload::verify(path, digest.left(63)));
    // A missing file yields false rather than an exception.
    EXPECT_FALSE(ModelDownload::verify(path + ".absent", digest));
    // A zero-byte file is still hashed and compared, not treated as unreadable.
    TestSupport::writeFile(path, {});
    EXPECT_TRUE(ModelDownload::verify(path, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(ModelDownload, PresentTargetIsDoneWithoutARequest)
{
    Fixture f;
    // The lookalike has a model header, so start() settles to done at once, without an attempt and
    // without a "start" event.
    TestSupport::writeFile(f.target, TestSupport::modelLookalike());
    f.download.start(f.file({"/good"}));
    EXPECT_EQ(f.download.state(), State::done());
    EXPECT_TRUE(f.events.isEmpty()); // a transfer begins with its "start" event
    EXPECT_EQ(f.download.attempts(), 0);
    // Lets any queued work run before counting hits, so a late request would still be seen.
    TestSupport::finishWork();
    EXPECT_EQ(f.mirrors.server.hits(), 0);
    EXPECT_EQ(TestSupport::readFile(f.target), TestSupport::modelLookalike());
}

// A file at the target that is no model (no GGUF header) is downloaded over.
TEST(ModelDownload, ATargetThatIsNoModelIsReplaced)
{
    Fixture f;
    // The text has no model header, so the present file does not count as installed.
    TestSupport::writeFile(f.target, "not a model");
    f.download.start(f.file({"/good"}));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.download.state(), State::done());
    EXPECT_EQ(TestSupport::readFile(f.target), f.mirrors.model);
}

TEST(ModelDownload, GoodFirstMirrorDownloadsVerifiesAndInstalls)
{
    Fixture f;
    ScopedLanguage uiLanguage(QStringLiteral("en"));
    QList<int> megabytes;
    QObject::connect(&f.download, &ModelDownload::downloadedMBChanged,
                     [&] { megabytes << f.download.downloadedMB(); });
    // "/bad" is listed second but is never requested, because the first mirror succeeds (hits
    // stays 1).
    f.download.start(f.file({"/good", "/bad"}));
    // start() returns already in downloading(0); the transfer then proceeds asynchronously.
    EXPECT_EQ(f.download.state(), State::downloading(0));
    EXPECT_EQ(f.download.sourceLabel(), "Download source");
    ASSERT_TRUE(f.waitForEnd());

    EXPECT_EQ(f.download.state(), State::done());
    EXPECT_EQ(f.kinds(), QStringList({"downloading(0)", "downloading", "verifying", "done"}));
    EXPECT_EQ(TestSupport::readFile(f.target), f.mirrors.model);
    EXPECT_EQ(f.leftovers(), QStringList());
    EXPECT_EQ(f.mirrors.server.hits(), 1);
    EXPECT_EQ(f.download.downloadedMB(), 3);
    EXPECT_EQ(megabytes.last(), 3);
    // Loopback mirrors have no known host, so the source in every event is "unknown".
    EXPECT_EQ(f.events, QStringList({"start|unknown", "done|unknown"}));
    // The fraction only grows, up to 1.
    double previous = 0;
    for (const State &s : f.states) {
        if (s.kind == State::Kind::downloading) {
            EXPECT_GE(s.fraction, previous);
            EXPECT_LE(s.fraction, 1.0);
            previous = s.fraction;
        }
    }
    EXPECT_EQ(previous, 1.0);
    // The UI language is restored before the restart, which does not depend on it.
    uiLanguage.clear();

    // A new start finds the file in place.
    f.download.start(f.file({"/good"}));
    EXPECT_EQ(f.download.state(), State::done());
    EXPECT_EQ(f.mirrors.server.hits(), 1);
}

TEST(ModelDownload, BodyWithoutLengthKeepsTheFractionAtZero)
{
    Fixture f;
    // Without a Content-Length the total is unknown. Bytes are still counted, but no fraction can
    // be formed.
    f.download.start(f.file({"/nolength"}));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.download.state(), State::done());
    for (const State &s : f.states) {
        if (s.kind == State::Kind::downloading) {
            EXPECT_EQ(s.fraction, 0);
        }
    }
    EXPECT_EQ(f.download.downloadedMB(), 3);
}

// A failure shown in the window is told again in the language switched to while it shows,
// with the same cause; the next failure is told in the language then shown.
TEST(ModelDownload, AFailureIsToldAgainAfterALanguageSwitch)
{
    // The language is set before the fixture exists, so the first failure message is produced in
    // Chinese.
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    Fixture f;
    f.download.start(f.file({"/missing", "/bad"}));
    ASSERT_TRUE(f.waitForEnd());
    // The message comes from the last mirror tried ("/bad", a digest mismatch), not from the 404
    // of the first.
    EXPECT_EQ(f.download.state().message, "收到的文件校验不符。已删除这个文件，请重试");
    // Remembers the count so the next check can prove that a switch of language emits a new
    // stateChanged.
    const qsizetype changes = f.states.size();

    uiLanguage.set(QStringLiteral("en"));
    EXPECT_EQ(f.download.state().kind, State::Kind::failed);
    EXPECT_EQ(f.download.state().message, SystemError::digestMismatch().advice());
    // Guards against a mixed result in which part of the Chinese text survives the switch.
    EXPECT_FALSE(f.download.state().message.contains(u'的')) << f.download.state().message.toStdString();
    EXPECT_GT(f.states.size(), changes) << "the window was not told of the new text";

    uiLanguage.set(QStringLiteral("zh-Hans"));
    EXPECT_EQ(f.download.state().message, "收到的文件校验不符。已删除这个文件，请重试");
}

TEST(ModelDownload, FailingMirrorsAreSkippedInOrder)
{
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    struct Case {
        const char *name;
        QStringList paths;
        State expected;
        QStringList events;
    };
    // The 404 page appears in the events with the same "sha256" reason as a wrong file. When it
    // comes from the last mirror, though, the final message is the server-error text rather than
    // the digest advice.
    const Case cases[] = {
        {"digest mismatch, then good", {"/bad", "/good"}, State::done(),
         {"start|unknown", "fail|unknown|sha256", "start|unknown", "done|unknown"}},
        {"error page, then good", {"/missing", "/good"}, State::done(),
         {"start|unknown", "fail|unknown|sha256", "start|unknown", "done|unknown"}},
        {"both bad", {"/bad", "/missing"}, State::failed("服务器返回了错误。请稍后重试"),
         {"start|unknown", "fail|unknown|sha256", "start|unknown", "fail|unknown|sha256"}},
        {"error page, then bad", {"/missing", "/bad"}, State::failed("收到的文件校验不符。已删除这个文件，请重试"),
         {"start|unknown", "fail|unknown|sha256", "start|unknown", "fail|unknown|sha256"}},
        {"redirect followed", {"/moved", "/good"}, State::done(), {"start|unknown", "done|unknown"}},
        {"cut off, then good", {"/cut", "/good"}, State::done(),
         {"start|unknown", "fail|unknown|network", "start|unknown", "done|unknown"}},
    };
    for (const Case &c : cases) {
        // Each case gets its own Fixture, and therefore its own target, server and event list.
        Fixture f;
        f.download.start(f.file(c.paths));
        ASSERT_TRUE(f.waitForEnd()) << c.name;
        EXPECT_EQ(f.download.state(), c.expected) << c.name;
        EXPECT_EQ(f.events, c.events) << c.name;
        // Each mirror once, in order (Qt itself may resend a request whose connection was
        // cut, so the first mirror is counted loosely).
        const QList<Request> requests = f.mirrors.server.requests();
        ASSERT_GE(requests.size(), 2) << c.name;
        EXPECT_EQ(requests.first().path, c.paths[0].toUtf8()) << c.name;
        EXPECT_EQ(requests.last().path, c.paths[1].toUtf8()) << c.name;
        // Only the second mirror is counted exactly; it must be requested once and only once.
        EXPECT_EQ(f.mirrors.server.hits(c.paths[1].toUtf8()), 1) << c.name;
        EXPECT_EQ(f.leftovers(), QStringList()) << c.name;
        // The target exists only in the cases that end done. Every failure leaves neither the
        // target nor a part file.
        EXPECT_EQ(QFileInfo::exists(f.target), c.expected == State::done()) << c.name;
    }
}

// A digest that cannot be computed proves nothing: nothing is installed, the next mirror is
// tried, and on the last one its reason is the failure.
TEST(ModelDownload, ADigestThatThrowsIsAFailureOfThatMirror)
{
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    Fixture f;
    // The throwing verifier replaces the digest check for both attempts, so both copies of "/good"
    // are downloaded and both fail.
    f.download.setVerifier([](const QString &, const QString &) -> bool {
        throw std::runtime_error("cannot read");
    });
    f.download.start(f.file({"/good", "/good"}));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.download.state().kind, State::Kind::failed);
    // The exception's text is carried into the final failure message.
    EXPECT_TRUE(f.download.state().message.contains("cannot read")) << f.download.state().message.toStdString();
    EXPECT_EQ(f.events, (QStringList{"start|unknown", "fail|unknown|sha256", "start|unknown", "fail|unknown|sha256"}));
    EXPECT_EQ(f.mirrors.server.hits("/good"), 2);
    EXPECT_EQ(f.leftovers(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(f.target));
}

TEST(ModelDownload, TransferErrorOnTheLastMirrorIsTheMessage)
{
    Fixture f;
    // The digest failure of "/bad" is followed by a network failure on "/cut", and that last
    // reason decides the message.
    f.download.start(f.file({"/bad", "/cut"}));
    ASSERT_TRUE(f.waitForEnd());
    const State state = f.download.state();
    ASSERT_EQ(state.kind, State::Kind::failed);
    EXPECT_FALSE(state.message.isEmpty());
    EXPECT_NE(state.message, SystemError::digestMismatch().advice());
    EXPECT_EQ(f.events.last(), "fail|unknown|network");
    EXPECT_FALSE(QFileInfo::exists(f.target));
    EXPECT_EQ(f.leftovers(), QStringList());
}

TEST(ModelDownload, CancelWhileDownloadingIsFinal)
{
    Fixture f;
    f.download.start(f.file({"/stall", "/good"}));
    // Waiting for at least 1 MB places the cancel in the middle of the body, while the stalled
    // transfer has a part file open.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.download.downloadedMB() >= 1; }));
    EXPECT_EQ(f.leftovers().size(), 1); // the file being received
    f.download.cancel();
    // cancel() moves to idle before it returns and records a "cancel" failure event for the
    // running transfer.
    EXPECT_EQ(f.download.state(), State::idle());
    EXPECT_EQ(f.events, QStringList({"start|unknown", "fail|unknown|cancel"}));

    // The ended transfer changes nothing and leaves no file; no other mirror is tried.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.leftovers().isEmpty(); }));
    TestSupport::finishWork(); // whatever the aborted transfer queued is delivered
    EXPECT_EQ(f.download.state(), State::idle());
    EXPECT_EQ(f.mirrors.server.hits(), 1);
    EXPECT_EQ(f.download.downloadedMB(), 1); // the last value stays

    // A new start begins again from the first mirror.
    f.mirrors.server.setHandler([&](const Request &r) {
        return r.path == "/stall" ? Reply::json(f.mirrors.model) : f.mirrors.answer(r);
    });
    f.download.start(f.file({"/stall", "/bad"}));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.download.state(), State::done());
    EXPECT_EQ(f.mirrors.server.hits(), 2);
}

TEST(ModelDownload, CancelWhileVerifyingNeitherInstallsNorMovesOn)
{
    // Runs once with a good first mirror and once with a bad one. In neither case may the cancel
    // lead to an install or to the second mirror.
    for (const char *first : {"/good", "/bad"}) {
        Fixture f;
        // Cancels from inside the stateChanged slot at the moment verifying is entered, before the
        // digest can report.
        QObject::connect(&f.download, &ModelDownload::stateChanged, [&] {
            if (f.download.state() == State::verifying())
                f.download.cancel();
        });
        f.download.start(f.file({first, "/good"}));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return f.download.state() == State::idle(); })) << first;
        // The digest job still finishes and reports; its result must be dropped because the
        // download is idle.
        TestSupport::finishWork(); // the digest finishes and reports
        EXPECT_EQ(f.download.state(), State::idle()) << first;
        EXPECT_EQ(f.kinds(), QStringList({"downloading(0)", "downloading", "verifying", "idle"})) << first;
        EXPECT_EQ(f.mirrors.server.hits(), 1) << first;
        EXPECT_FALSE(QFileInfo::exists(f.target)) << first;
        EXPECT_EQ(f.leftovers(), QStringList()) << first;
        // No transfer was running, so no cancel event.
        EXPECT_EQ(f.events, QStringList({"start|unknown"})) << first;
    }
}

TEST(ModelDownload, ADownloadGoneBeforeItsDigestEndsLeavesNoFile)
{
    // The digest runs on the general pool: held busy, it cannot end before the download
    // object is gone.
    QThreadPool &pool = WorkerPools::general();
    QSemaphore hold;
    // Each pool thread is held by a task blocked on the semaphore, so the queued digest cannot run
    // until release.
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        pool.start([&hold] { hold.acquire(); });
    auto f = std::make_unique<Fixture>();
    f->download.start(f->file({"/good"}));
    const bool verifying = TestSupport::waitUntil([&] { return f->download.state() == State::verifying(); });
    const QString folder = QFileInfo(f->target).absolutePath();
    // The fixture is destroyed while the digest is still queued, taking the download, target and
    // server with it.
    f.reset();
    hold.release(pool.maxThreadCount());
    // Asserted only after the release, so a failed wait cannot leave the pool's threads blocked.
    ASSERT_TRUE(verifying);
    ASSERT_TRUE(pool.waitForDone(30000));
    QCoreApplication::processEvents(); // nothing is delivered to the download that is gone
    // Neither a part file nor an installed model may survive a download object that has gone.
    EXPECT_EQ(QDir(folder).entryList({"*.part", "*.gguf"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST(ModelDownload, ShutDownEndsTheTransferAndNothingStartsAfterwards)
{
    Fixture f;
    f.download.start(f.file({"/stall"}));
    ASSERT_TRUE(f.mirrors.server.waitForHits(1));
    // shutDown() goes to idle and removes the part file before returning; leftovers are checked at
    // once.
    f.download.shutDown();
    EXPECT_EQ(f.download.state(), State::idle());
    EXPECT_EQ(f.leftovers(), QStringList());

    // After shut-down, a start leaves the state idle, begins no transfer and sends no request.
    f.download.start(f.file({"/good"}));
    TestSupport::finishWork();
    EXPECT_EQ(f.download.state(), State::idle());
    EXPECT_EQ(f.events.count("start|unknown"), 1); // no second transfer began
    EXPECT_EQ(f.mirrors.server.hits(), 1);
    EXPECT_EQ(f.leftovers(), QStringList());
}

TEST(ModelDownload, SecondStartWhileRunningOnlyStoresTheModelFile)
{
    Fixture f;
    const ModelDownload::ModelFile first = f.file({"/stall"});
    f.download.start(first);
    ASSERT_TRUE(f.mirrors.server.waitForHits(1));
    ModelDownload::ModelFile other = f.file({"/good"});
    other.label = "other";
    // A second start during a transfer only replaces the stored ModelFile. The running transfer
    // goes on, and no new "start" event or request follows.
    f.download.start(other);
    EXPECT_EQ(f.download.modelFile(), other);
    EXPECT_EQ(f.download.state().kind, State::Kind::downloading);
    EXPECT_EQ(f.events, QStringList({"start|unknown"})); // a transfer begins with this event
    TestSupport::finishWork();
    EXPECT_EQ(f.mirrors.server.hits(), 1);
    // Ends the stalled transfer before the fixture is destroyed.
    f.download.cancel();
}

TEST(ModelDownload, TooLittleFreeSpaceStopsBeforeAnyRequest)
{
    // Checks the boundary: one byte short fails, an exact match proceeds, so the check fails only
    // when free < needBytes.
    for (const qint64 free : {2599999999LL, 2600000000LL}) {
        Fixture f;
        QString asked;
        f.download.setFreeSpaceProvider([&](const QString &path) {
            asked = path;
            return std::optional<qint64>(free);
        });
        ModelDownload::ModelFile file = f.file({"/stall"});
        file.needBytes = 2600000000LL;
        file.label = L("约 2GB");
        f.download.start(file);
        // The free-space provider is asked about the target path itself.
        EXPECT_EQ(asked, f.target);
        if (free < file.needBytes) {
            // The expected message is built from the same localized pieces, with the label "约 2GB"
            // inserted as the size needed.
            EXPECT_EQ(f.download.state(), State::failed(L("%@。%@", L("磁盘空间不足（需约 %@）", L("约 2GB")),
                                                                  L("请清理磁盘空间后重试"))));
            // The check runs before any transfer, so the only event is the disk failure.
            EXPECT_EQ(f.events, QStringList({"fail|unknown|disk"})); // no "start": no transfer
            TestSupport::finishWork();
            EXPECT_EQ(f.mirrors.server.hits(), 0);
        } else {
            EXPECT_EQ(f.download.state(), State::downloading(0));
            EXPECT_TRUE(f.mirrors.server.waitForHits(1));
            // The stalled transfer is cancelled so that the next round's fixture starts clean.
            f.download.cancel();
        }
    }
}

TEST(ModelDownload, NoUsableUrlFailsWithoutARequest)
{
    // An empty list, a URL containing a space and a relative path all give no usable mirror.
    const QStringList lists[] = {{}, {"http://exa mple.com/model.gguf"}, {"/relative/path.gguf"}};
    for (const QStringList &urls : lists) {
        Fixture f;
        ModelDownload::ModelFile file = f.file({});
        file.urls = urls;
        f.download.start(file);
        // The "all sources failed" message comes straight from start(), with no request made and
        // no event recorded.
        EXPECT_EQ(f.download.state(), State::failed(L("所有下载源都失败"))) << urls.join(",").toStdString();
        EXPECT_TRUE(f.events.isEmpty());
    }
}

TEST(ModelDownload, UnwritableTargetFolderFailsBeforeTheTransfer)
{
    Fixture f;
    // A file stands where a folder of the target path should be.
    const QString blocker = TestSupport::root() + "/blocker";
    // A file named "blocker" sits where a parent folder must be created, so preparing the
    // temporary file fails.
    TestSupport::writeFile(blocker, "file");
    ModelDownload::ModelFile file = f.file({"/good"});
    file.targetPath = blocker + "/models/model.gguf";
    f.download.start(file);
    const State state = f.download.state();
    ASSERT_EQ(state.kind, State::Kind::failed);
    // Only the localized prefix is compared; the system's reason after it varies.
    EXPECT_TRUE(state.message.startsWith(L("临时文件保存失败：%@", QString()))) << state.message.toStdString();
    EXPECT_TRUE(f.events.isEmpty()); // a transfer begins with its "start" event
    TestSupport::finishWork();
    EXPECT_EQ(f.mirrors.server.hits(), 0);
}

TEST(ModelDownload, InstallCreatesAnyTargetFolderAndTheModelIsLoadedAfterwards)
{
    // Serves the real tiny model so that the install can actually be loaded afterwards.
    Fixture f(TestSupport::readFile(QStringLiteral(MAROVEL_TINY_MODEL)));
    ModelDownload::ModelFile file = f.file({"/good"});
    file.targetPath = TestSupport::root() + "/deep/er/folder/model.gguf";
    // The locator returns the target only once it exists, so loading depends on the install.
    LocalLLM llm([&] {
        return QFileInfo::exists(file.targetPath) ? std::optional<QString>(file.targetPath) : std::nullopt;
    });
    f.download.setLocalModel(&llm);

    // The model was looked for before the download: nothing there, attempt used up.
    llm.warmup().waitForFinished();
    EXPECT_FALSE(llm.isLoaded());

    f.download.start(file);
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.download.state(), State::done());
    EXPECT_EQ(f.events.last(), "done|unknown");
    // The reset and warm-up after the install load the new file.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return llm.isLoaded(); }, 60000));
    // One load attempt after the install, which is the one that loads the new file.
    EXPECT_EQ(llm.loadAttempts(), 1);
    // describeBlocking is run off the GUI thread and must give an answer from the installed model.
    EXPECT_TRUE(offGuiThread([&] { return llm.describeBlocking("q", "text"); }).has_value());
}

TEST(ModelDownload, TelemetryGoesToTheUsageService)
{
    Loopback::Server service([](const Request &) { return Reply::json("{}"); });
    // Points telemetry at a local service. It is reset at the end so later tests send nothing.
    qputenv("MAROVEL_TELEMETRY_URL", service.base().toUtf8());
    Mirrors mirrors(randomBytes(1000, 5));
    ModelDownload download;
    download.setFreeSpaceProvider([](const QString &) { return std::optional<qint64>(); });
    LocalLLM llm([] { return std::optional<QString>(); });
    download.setLocalModel(&llm);
    // needBytes 0 together with an unknown free space lets the 1000-byte model through at once.
    download.start({{mirrors.url("/good")}, sha256(mirrors.model), TestSupport::root() + "/m/x.gguf", 0, "1 KB"});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return download.state() == State::done(); }));
    ASSERT_TRUE(service.waitForHits(2));
    QStringList extras;
    for (const Request &request : service.requests()) {
        EXPECT_EQ(request.path, "/api/telemetry");
        // Each post carries an "events" array, and only its first event is read.
        const QJsonObject event = QJsonDocument::fromJson(request.body).object()["events"].toArray()[0].toObject();
        EXPECT_EQ(event["type"], "model_download");
        extras << event["extra"].toString();
    }
    // Sorted because the two posts need not arrive in the order they were sent.
    extras.sort();
    EXPECT_EQ(extras, QStringList({"done|unknown", "start|unknown"}));
    qputenv("MAROVEL_TELEMETRY_URL", "");
}

} // namespace

namespace {

// Kept at namespace scope because a Qt message handler is a plain function with no context to
// carry a list.
QStringList networkWarnings;
QtMessageHandler previousHandler = nullptr;

void keepNetworkWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Keeps only warnings that mention QNetworkReply or QIODevice. Every message is still passed
    // to the previous handler, so normal logging continues.
    if (type == QtWarningMsg && (message.contains("QNetworkReply") || message.contains("QIODevice")))
        networkWarnings << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Qt's warnings about replies, gathered while it lives.
struct NetworkWarnings
{
    // Clears the list and installs the handler. Only one NetworkWarnings should be alive at a
    // time, because they share the globals.
    NetworkWarnings()
    {
        networkWarnings.clear();
        previousHandler = qInstallMessageHandler(&keepNetworkWarning);
    }
    // Restores the handler that was installed before.
    ~NetworkWarnings() { qInstallMessageHandler(previousHandler); }
    QStringList list() const { return networkWarnings; }
};

} // namespace

// A cancel that meets a transfer as it fails, and a transfer that ends by its idle
// time-out, each report their end once: Qt says nothing of a failure handled twice or of
// a read from an ended reply. The cancel lands at moments spread over the failure's
// arrival, so some land before the failure, some while it is being delivered.
TEST(ModelDownload, FailuresMetByACancelOrATimeOutAreHandledOnce)
{
    // Installed before the fixture, so warnings from the whole test are gathered.
    NetworkWarnings warnings;
    Fixture f;
    ModelDownload::ModelFile refused = f.file({});
    // A loopback URL on which each transfer fails quickly at connection time.
    refused.urls = {QStringLiteral("http://127.0.0.1:9/model.gguf")};
    // 400 rounds of start followed by cancel, reusing one download.
    for (int round = 0; round < 400; ++round) {
        f.download.start(refused);
        QElapsedTimer waited;
        waited.start();
        // Spins for (round % 40) × 50,000 ns, from 0 up to 1.95 ms in 50 µs steps. This spreads
        // the cancel across the failure's arrival.
        while (waited.nsecsElapsed() < (round % 40) * 50000)
            QCoreApplication::processEvents();
        f.download.cancel();
    }
    // A final start is left to run, and it must end in the failure itself.
    f.download.start(refused);
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.download.state().kind, State::Kind::failed);

    f.mirrors.server.setHandler([&](const Request &r) {
        Reply reply = f.mirrors.answer(r);
        reply.mode = Reply::Mode::stall; // half the model, then nothing
        return reply;
    });
    // A short idle time-out makes the stalled "/good" end by time-out rather than by a cancel.
    f.download.setTransferTimeout(200);
    f.download.start(f.file({"/good"}));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.download.state().kind, State::Kind::failed);
    TestSupport::finishWork();
    // Checked after finishWork, so it shows that the part file is gone and nothing queued brings
    // it back.
    EXPECT_EQ(f.leftovers(), QStringList()); // removed before the failure is reported
    EXPECT_EQ(warnings.list(), QStringList());
}
