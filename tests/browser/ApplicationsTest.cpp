/*
 * Tests application lookup and launching against a private set of desktop entries. The suite
 * fixture writes the entries, a MIME cache and a defaults list into a process-wide temporary data
 * folder that is put first in XDG_DATA_DIRS. Every entry runs one shell script, and that script
 * writes its first argument to a marker file. Lookups through Applications run on a separate
 * thread via offGui, because on the GUI thread they come back empty. Browser-level tests go
 * through BrowserState and poll with waitUntil; the launch tests read the marker to see which file
 * reached the script, and the terminal test fills PATH with fake terminals one at a time.
 */
#include "Applications.h"
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "DisplayHelpers.h"
#include "Opener.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <optional>

using namespace BrowserTest;

namespace {

// A data folder of this process, put first in XDG_DATA_DIRS: the per-test XDG_DATA_HOME
// changes with each test, while GIO reads the desktop-file folders once.
QTemporaryDir &dataFolder()
{
    // A function-local static: it is created on the first call and removed only at process exit,
    // so the path placed in XDG_DATA_DIRS stays valid for every test in the process.
    static QTemporaryDir folder;
    return folder;
}

QString applicationsFolder()
{
    return dataFolder().path() + "/applications";
}

// Creates or empties the file and writes the text. With executable set, the owner gets execute
// permission, which the launch script and the fake terminals need because the launchers run them
// directly.
void writeText(const QString &path, const QByteArray &text, bool executable = false)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// The result of `f` run on a thread of its own: the lookups refuse the GUI thread. (A
// QFuture's result() may run a task not yet started on the waiting thread.)
template <typename F>
auto offGui(F &&f)
{
    // std::launch::async always starts a new thread. get() blocks the caller until f returns and
    // rethrows anything f threw, so the caller receives whatever f returns.
    return std::async(std::launch::async, std::forward<F>(f)).get();
}

QString marker()
{
    // The file launch.sh writes the received path into; tests remove it first and then wait for it
    // to have a non-zero size.
    return dataFolder().path() + "/launched.txt";
}

// Desktop entries for PDF files, written before the first GIO lookup of this process.
class Apps : public testing::Test
{
protected:
    // Runs once before the first Apps test, so the environment variable and every entry file are
    // in place before these tests ask GIO anything.
    static void SetUpTestSuite()
    {
        // Folders earlier in XDG_DATA_DIRS take precedence, so this folder's entries and
        // mimeinfo.cache are read ahead of the system ones.
        qputenv("XDG_DATA_DIRS", dataFolder().path().toUtf8() + ":/usr/local/share:/usr/share");
        const QString apps = applicationsFolder();
        QDir().mkpath(apps);
        const QString script = dataFolder().path() + "/launch.sh";
        // printf '%s' writes the argument with no trailing newline, so a test can compare the
        // marker's bytes with the file path exactly; the marker path is single-quoted inside the
        // script.
        writeText(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker().toUtf8() + "'\n", true);
        // Each entry lists exactly one MIME type; `more` appends extra keys such as Terminal=true.
        const auto entry = [&](const QString &id, const QString &name, const QString &exec,
                               const QByteArray &type = "application/pdf", const QByteArray &more = {}) {
            writeText(apps + "/" + id,
                      "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" +
                          exec.toUtf8() + "\nMimeType=" + type + ";\n" + more);
        };
        // Each of these entries runs the script with %f, the desktop-entry field code for a single
        // local file path.
        entry("tool10.desktop", "Tool 10", script + " %f");
        entry("tool9.desktop", "Tool 9", script + " %f");
        entry("alpha.desktop", "alpha viewer", script + " %f");
        entry("marker.desktop", "Marker", script + " %f");
        // This entry claims application/octet-stream; the first test expects the lookup to add it
        // for every type, including a type nothing else claims.
        entry("anyfile.desktop", "Any File Tool", script + " %f", "application/octet-stream");
        // Gets a type of its own, so it never appears among the PDF tools; Terminal=true makes
        // launching it depend on a terminal program being found on PATH.
        entry("term.desktop", "Term Tool", script + " %f", "application/x-marovel-term", "Terminal=true\n");
        // The index update-desktop-database writes beside installed entries; GIO reads it.
        writeText(apps + "/mimeinfo.cache",
                  "[MIME Cache]\napplication/pdf=tool10.desktop;tool9.desktop;alpha.desktop;marker.desktop;\n"
                  "application/octet-stream=anyfile.desktop;\napplication/x-marovel-term=term.desktop;\n");
        // Makes tool10 the PDF default and also lists it twice as an added association; the first
        // test checks that it still appears only once.
        writeText(apps + "/mimeapps.list",
                  "[Default Applications]\napplication/pdf=tool10.desktop\n"
                  "[Added Associations]\napplication/pdf=tool10.desktop;tool10.desktop;\n");
    }
};

// The applications for a type, and those that open any file, each once by name.
TEST_F(Apps, ListsEachApplicationOnceByNameWithThoseForAnyFile)
{
    // Keeps only the ids whose desktop file lies in this suite's applications folder, so
    // applications installed on the machine cannot change the expected lists; the order returned
    // is kept.
    const auto ours = [](const QString &type) {
        const QStringList ids = offGui([&] { return Applications::forMimeType(type); });
        QStringList listed;
        for (const QString &id : ids)
            if (QFile::exists(applicationsFolder() + "/" + id))
                listed << id;
        return listed;
    };
    // Expected lists are in name order ignoring case, with numbers compared by value: "alpha
    // viewer" comes before "Any File Tool", and "Tool 9" before "Tool 10".
    const struct
    {
        const char *type;
        QStringList listed;
    } cases[] = {
        {"application/pdf", {"alpha.desktop", "anyfile.desktop", "marker.desktop", "tool9.desktop", "tool10.desktop"}},
        {"application/x-marovel-term", {"anyfile.desktop", "term.desktop"}},
        {"application/x-nothing-opens-this", {"anyfile.desktop"}},
        {"application/octet-stream", {"anyfile.desktop"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ours(c.type), c.listed);
    }
    // Checked on the unfiltered list: neither the doubled association nor the any-file entry may
    // add a second copy.
    const QStringList pdf = offGui([] { return Applications::forMimeType("application/pdf"); });
    EXPECT_EQ(pdf.count("tool10.desktop"), 1);
    EXPECT_EQ(pdf.count("anyfile.desktop"), 1);
    // The display name is the entry's Name= value.
    EXPECT_EQ(offGui([] { return Applications::displayName("tool9.desktop"); }), "Tool 9");
}

TEST_F(Apps, LookupsAreRefusedOnTheGuiThread)
{
    // A real file exists, so the only reason these lookups can return empty is the calling thread;
    // the last check shows the same forFile call succeeding off that thread.
    const QString dir = makeTree("apps/refused", {"a.pdf"});
    EXPECT_TRUE(Applications::forMimeType("application/pdf").isEmpty());
    EXPECT_TRUE(Applications::forFile(dir + "/a.pdf").isEmpty());
    EXPECT_TRUE(Applications::forFileNamed(dir + "/a.pdf").isEmpty());
    EXPECT_TRUE(Applications::displayName("tool9.desktop").isEmpty());
    EXPECT_FALSE(offGui([&] { return Applications::forFile(dir + "/a.pdf"); }).isEmpty());
}

TEST_F(Apps, TheBrowserLooksUpOnAWorkerAndCachesByExtensionOnly)
{
    // a.PDF is upper case and b.pdf lower case; both share the cache key "pdf", which shows the
    // extension is lower-cased before caching.
    const QString dir = makeTree("apps/files", {"a.PDF", "b.pdf"});
    // A file with no extension whose contents begin like a PDF, for the content-based lookup
    // below.
    writeText(dir + "/scan", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
    BrowserState browser;
    // The future is filled on a worker; the cache key appears only once the result has been
    // delivered, which the waitUntil polls for.
    const QFuture<QList<Applications::App>> first = browser.apps().appsFor(dir + "/a.PDF");
    EXPECT_TRUE(waitUntil([&] { return browser.apps().appsCache().contains("pdf"); }, 5000));
    EXPECT_TRUE(first.result().contains(Applications::App{"tool9.desktop", "Tool 9"}));
    EXPECT_EQ(browser.apps().appsCache().keys(), QStringList{"pdf"});

    // The second file of the extension is answered from the cache, at once.
    int lookups = 0;
    // Replaces the real lookup with one that counts its calls and returns nothing, so any real
    // lookup of b.pdf would show both in the result and in the counter.
    browser.apps().setAppsLookup([&](const QString &) {
        ++lookups;
        return QList<Applications::App>{};
    });
    const auto second = browser.apps().appsFor(dir + "/b.pdf");
    // A cache hit hands back a future that is already finished, with no waiting.
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(second.result(), first.result());
    EXPECT_EQ(lookups, 0);
    // Puts the real lookup back, so the extensionless file below goes through GIO's detection.
    browser.apps().setAppsLookup(&Applications::forFileNamed);
    // The display helper asks anew every time.
    QStringList ids;
    for (const Applications::App &app : first.result())
        ids << app.id;
    // appsForURL does not go through BrowserState's cache; its ids are compared in order with the
    // cached result.
    EXPECT_EQ(offGui([&] { return appsForURL(dir + "/b.pdf"); }), ids);

    // No extension: found by content, asked every time, never cached.
    const auto scan = browser.apps().appsFor(dir + "/scan");
    EXPECT_TRUE(waitUntil([&] { return scan.isFinished(); }, 5000));
    EXPECT_TRUE(scan.result().contains(Applications::App{"tool9.desktop", "Tool 9"}));
    // Lets any pending delivery to the GUI thread complete, so the size check would see an entry
    // for "scan" if one had been added.
    settle();
    EXPECT_EQ(browser.apps().appsCache().size(), 1);
}

TEST_F(Apps, OpenWithLaunchesTheEntry)
{
    QFile::remove(marker());
    const QString dir = makeTree("apps/launch", {"doc.pdf"});
    BrowserState browser;
    // The named entry runs the script with the file, and the script writes the path to the marker.
    browser.apps().openWith(dir + "/doc.pdf", "marker.desktop");
    EXPECT_TRUE(waitUntil([] { return QFileInfo(marker()).size() > 0; }, 5000));
    QFile file(marker());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), (dir + "/doc.pdf").toUtf8());
}

// Opening a file starts the default application of its type as GIO has it, with the file;
// a type without any application opens nothing.
TEST_F(Apps, OpeningAFileStartsTheDefaultApplicationOfItsType)
{
    QFile::remove(marker());
    const QString dir = makeTree("apps/default", {"doc.pdf"});
    // On the GUI thread launchDefault refuses and reports not started, so the marker stays absent
    // until the real open below.
    EXPECT_FALSE(Applications::launchDefault(dir + "/doc.pdf").started) << "looked up on the GUI thread";

    QObject context;
    std::optional<Applications::Launch> opened;
    // The lookup happens off the GUI thread and the callback arrives within context; the PDF
    // default is tool10, which runs the same script.
    Opener::openFile(dir + "/doc.pdf", &context, [&](const Applications::Launch &launch) { opened = launch; });
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }, 5000));
    EXPECT_TRUE(opened->started);
    EXPECT_FALSE(opened->error);
    EXPECT_TRUE(waitUntil([] { return QFileInfo(marker()).size() > 0; }, 5000));
    QFile file(marker());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), (dir + "/doc.pdf").toUtf8());

}

// An application that runs in a terminal, where there is none: GIO's reason reaches the
// status line in the interface language, with the file's name last.
TEST_F(Apps, AnApplicationThatWouldNotStartSaysWhy)
{
    // The expected status below is the Simplified Chinese text, so the interface language is set
    // to match.
    ScopedLanguage uiLanguage("zh-Hans");
    const QString dir = makeTree("apps/terminal", {"doc.pdf"});
    // PATH now holds only an empty folder, so no terminal program can be found for the
    // Terminal=true entry.
    qputenv("PATH", TestSupport::makeFolder("apps/no-terminal").toUtf8());

    const Applications::Launch launch = offGui([&] { return Applications::launch("term.desktop", dir + "/doc.pdf"); });
    EXPECT_FALSE(launch.started);
    ASSERT_TRUE(launch.error);
    EXPECT_EQ(launch.error->cause(), LaunchError::Cause::NoTerminal);

    BrowserState browser;
    browser.apps().openWith(dir + "/doc.pdf", "term.desktop");
    // The expected text names the application and ends with the file's name.
    const QString said = "“Term Tool”要在终端里运行，但系统中没有终端，未能打开“doc.pdf”";
    EXPECT_TRUE(waitUntil([&] { return browser.status() == said; }, 5000)) << browser.status().toStdString();
}

TEST(Terminal, FirstFoundOfGhosttyThenTheDesktopsThenXterm)
{
    const QString bin = TestSupport::makeFolder("terminal/bin");
    const QString folder = TestSupport::makeFolder("terminal/here");
    const QString out = TestSupport::root() + "/terminal/out.txt";
    // Each fake writes its own name and its working directory to `out`, which shows both which
    // terminal ran and that it started in `folder`.
    const auto fake = [&](const QString &name) {
        writeText(bin + "/" + name, "#!/bin/sh\necho " + name.toUtf8() + " \"$(pwd)\" > '" + out.toUtf8() + "'\n", true);
    };
    const QByteArray path = qgetenv("PATH");
    // Only the fakes' folder is searched, so terminals installed on the machine are not found.
    qputenv("PATH", bin.toUtf8());
    BrowserState browser;

    browser.apps().openInTerminal(folder); // none installed: nothing happens
    EXPECT_TRUE(Applications::terminal().isEmpty());

    const struct
    {
        QString add;
        QString expected;
    } steps[] = {{"xterm", "xterm"}, {"x-terminal-emulator", "x-terminal-emulator"}, {"ghostty", "ghostty"}};
    for (const auto &step : steps) {
        fake(step.add);
        // Removed so that the wait only sees this step's write.
        QFile::remove(out);
        browser.apps().openInTerminal(folder);
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(out).size() > 0; }, 5000)) << step.add.toStdString();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // trimmed() drops the newline that echo appends.
        EXPECT_EQ(file.readAll().trimmed(), (step.expected + " " + folder).toUtf8());
    }
    qputenv("PATH", path);
}

TEST(CloudDrives, NoneWithoutOnlineAccounts)
{
    // In this test environment a fresh BrowserState reports no cloud drives.
    EXPECT_TRUE(BrowserState().apps().cloudDrives().isEmpty());
}

} // namespace
