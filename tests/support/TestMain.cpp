// main() of every test executable: each test runs in a fresh temporary folder that holds
// its HOME, XDG folders and MAROVEL_HOME, so tests never see each other's files, whether
// CTest runs them one per process or a developer runs the whole executable.
#include "Resettable.h"
#include "WorkerPools.h"

#include <QCoreApplication>
#ifdef MAROVEL_TEST_GUI
#include <QApplication>
#endif
#include <QDir>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

class IsolatedFolders : public testing::EmptyTestEventListener
{
public:
    explicit IsolatedFolders(std::string base)
        : m_base(std::move(base)), m_processEnvironment(QProcessEnvironment::systemEnvironment())
    {
    }

    // Before the suite's own set-up, which may set the environment for all its tests.
    void OnTestSuiteStart(const testing::TestSuite &) override
    {
        finishEarlierWork();
        restoreEnvironment(m_processEnvironment);
        m_suiteEnvironment.reset();
    }

    void OnTestStart(const testing::TestInfo &) override
    {
        finishEarlierWork();
        if (m_suiteEnvironment)
            restoreEnvironment(*m_suiteEnvironment);
        else
            m_suiteEnvironment = QProcessEnvironment::systemEnvironment();
        const std::string root = m_base + "/" + std::to_string(++m_count);
        const auto place = [&](const char *name, const std::string &sub) {
            const std::string path = root + "/" + sub;
            QDir().mkpath(QString::fromStdString(path));
            ::setenv(name, path.c_str(), 1);
        };
        QDir().mkpath(QString::fromStdString(root));
        ::setenv("MAROVEL_TEST_ROOT", root.c_str(), 1);
        place("HOME", "home");
        place("XDG_CONFIG_HOME", "home/.config");
        place("XDG_DATA_HOME", "home/.local/share");
        place("XDG_CACHE_HOME", "home/.cache");
        ::setenv("MAROVEL_HOME", (root + "/marovel-home").c_str(), 1);
        // No usage event may leave the machine, whatever address the build was given;
        // tests that check telemetry point this at their own loopback server.
        ::setenv("MAROVEL_TELEMETRY_URL", "", 1);
        QDir::setCurrent(QString::fromStdString(root));
        Resettable::resetAll();
    }

private:
    // Work the previous test left running may still read the environment and the shared
    // objects: it ends before either changes, and its answers, already queued for the GUI
    // thread, arrive before the objects reset.
    static void finishEarlierWork()
    {
        if (!WorkerPools::waitForAll(30000))
            std::fprintf(stderr, "background work of the previous test still running\n");
        QCoreApplication::processEvents();
    }

    // Whatever a test set in the environment (XDG_DATA_DIRS for a fake application, say)
    // is undone: each test starts with the environment of its suite's set-up, each suite
    // with the environment the process started with.
    static void restoreEnvironment(const QProcessEnvironment &environment)
    {
        const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
        for (const QString &name : now.keys()) {
            if (!environment.contains(name))
                ::unsetenv(name.toLocal8Bit().constData());
        }
        for (const QString &name : environment.keys()) {
            const QString value = environment.value(name);
            if (now.value(name) != value || !now.contains(name))
                ::setenv(name.toLocal8Bit().constData(), value.toLocal8Bit().constData(), 1);
        }
    }

    std::string m_base;
    QProcessEnvironment m_processEnvironment;
    std::optional<QProcessEnvironment> m_suiteEnvironment;
    int m_count = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // Under /tmp, never under a folder named like a development folder ("build", ...).
    char pattern[] = "/tmp/marovel-test-XXXXXX";
    const char *base = ::mkdtemp(pattern);
    if (!base)
        return 2;
    // Offscreen unless a run asks for a real display (the journeys under X do).
    const char *platform = std::getenv("MAROVEL_TEST_PLATFORM");
    ::setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    std::setlocale(LC_ALL, "C.UTF-8");

    ::testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new IsolatedFolders(base));
#ifdef MAROVEL_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    int result = RUN_ALL_TESTS();
    // Background work a test left running ends before the process takes its memory down, so
    // a task that reads what its owner freed is caught (and reported whole) by the sanitizers
    // rather than racing the exit. Work that does not end fails the run instead of leaving
    // it to whatever the exit does to it.
    if (!WorkerPools::waitForAll(30000)) {
        std::fprintf(stderr, "background work still running 30 s after the tests\n");
        result = 1;
    }
    if (!std::getenv("MAROVEL_KEEP_TEST_HOME")) {
        // Also names that are not UTF-8. A writer thread still finishing a file may add or
        // remove a name meanwhile: try again rather than fail a test that passed.
        std::error_code error;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (std::filesystem::remove_all(base, error) != static_cast<std::uintmax_t>(-1) && !error)
                break;
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    return result; // the leak check runs in the exit handlers
#else
    // As the application does: the workers of the background pools (detection, thumbnails)
    // may still run, and static destructors would pull their tables away under them.
    std::fflush(nullptr);
    std::_Exit(result);
#endif
}
