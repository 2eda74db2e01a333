/*
 * Tests BrowserState, its panes and the ActivePaneSummary of derived values. The checks cover how
 * many panes exist and which one is active, and what the summary computes from the active pane's
 * items, selection and filter. They also cover which signals fire and how often, and how failing
 * background writes by the Store and the undo log reach the status line and the warning log. Each
 * State test runs under an English interface so messages compare as plain text. WarningLog
 * collects warnings from any thread through a process-wide Qt message handler while an instance is
 * alive.
 */
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "CoreError.h"
#include "Localization.h"
#include "PaneState.h"
#include "ScopedLanguage.h"
#include "Store.h"
#include "UndoLog.h"
#include "UndoRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

using namespace BrowserTest;

namespace {

class State : public testing::Test
{
protected:
    // English for the duration of each test, so expected texts such as "1.5 KB" and the error
    // messages match.
    ScopedLanguage uiLanguage{QStringLiteral("en")};
};

// The warnings logged while one is alive (from any thread).
class WarningLog
{
public:
    // Installs its own handler and keeps the previous one, which the destructor restores. s_lines
    // is never cleared, so a later WarningLog still sees earlier lines; the test keeps counts
    // apart by counting each case's own path.
    WarningLog() { s_previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() { qInstallMessageHandler(s_previous); }

    // Counts the captured lines that contain `part`, under the lock because the handler may append
    // from another thread at the same moment.
    qsizetype count(const QString &part) const
    {
        QMutexLocker locker(&s_lock);
        return std::count_if(s_lines.cbegin(), s_lines.cend(),
                             [&](const QString &line) { return line.contains(part); });
    }

private:
    // Records only warnings, then passes every message on to the previous handler, so normal
    // output is kept.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg) {
            QMutexLocker locker(&s_lock);
            s_lines.append(text);
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    // Static, because a plain function pointer cannot reach an instance; inline lets them be
    // defined inside the class.
    static inline QMutex s_lock;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// An item with the suggestion "<name>-new" and the given accept tick.
FileItem suggested(const QString &name, bool accept)
{
    FileItem result = item(name);
    result.suggestion = name + "-new";
    result.accept = accept;
    return result;
}

TEST_F(State, ActivePaneOfAFreshStateIsOneHomePane)
{
    BrowserState browser;
    QSignalSpy panes(&browser, &BrowserState::panesChanged);
    // The single home pane is created on the first call, which emits panesChanged once; the second
    // call returns the same pane without a new signal.
    PaneState *first = browser.activePane();
    PaneState *second = browser.activePane();
    EXPECT_EQ(first, second);
    EXPECT_EQ(browser.panes().size(), 1);
    EXPECT_EQ(panes.count(), 1);
    EXPECT_EQ(first->current(), QDir::homePath());
    EXPECT_EQ(first->owner(), &browser);
    // The pane is created but not yet listed or watched.
    EXPECT_TRUE(first->items().isEmpty()); // not listed
    EXPECT_EQ(first->watcher(), nullptr);
}

TEST_F(State, AnIndexPastTheEndGivesTheLastPane)
{
    BrowserState browser;
    browser.setLayout(PaneLayout::Dual);
    // There are two panes and the index is 5: the stored index stays 5, while activePane falls
    // back to the last pane.
    browser.setActiveIndex(5);
    EXPECT_EQ(browser.activePane(), browser.panes().at(1));
    EXPECT_EQ(browser.activeIndex(), 5);
    // Waits for the background work started by switching to the dual layout.
    settle();
}

TEST_F(State, DerivedValuesReadTheActivePanesItemsAndSelection)
{
    BrowserState browser;
    PaneState *pane = browser.activePane();
    FileItem big = item("big.bin", false, 1536);
    FileItem empty = item("empty.txt");
    // acceptCount counts items that are both ticked and suggested, which is only "a";
    // suggestedCount counts "a" and "b".
    pane->setItems({suggested("a", true), suggested("b", false), item("c"), big, empty});
    FileItem ticked = item("d");
    ticked.accept = true; // ticked without a suggestion: not counted
    pane->setItems(pane->items() + QList<FileItem>{ticked});

    EXPECT_EQ(browser.summary().acceptCount(), 1);
    EXPECT_EQ(browser.summary().suggestedCount(), 2);

    EXPECT_EQ(browser.summary().previewURL(), QString());
    // With two items selected there is no preview; the later single selection of the empty file
    // gives one.
    pane->setSelection({big.path, empty.path});
    EXPECT_EQ(browser.summary().previewURL(), QString());
    // 1536 bytes display as 1.5 KB, so a KB is 1024 bytes here; the empty file adds 0.
    EXPECT_EQ(browser.summary().selectedSizeText(), "1.5 KB");
    pane->setSelection({empty.path});
    // A total of zero bytes gives no text at all.
    EXPECT_EQ(browser.summary().selectedSizeText(), QString()); // zero bytes
    // Folders show "--" in the size column: their own blocks on disk add nothing.
    const FileItem folderA = item("folder a", true, 4096), folderB = item("folder b", true, 4096);
    pane->setItems(pane->items() + QList<FileItem>{folderA, folderB});
    pane->setSelection({folderA.path, folderB.path});
    EXPECT_EQ(browser.summary().selectedSizeText(), QString());
    // A folder together with a file: only the file's 1536 bytes count.
    pane->setSelection({folderA.path, big.path});
    EXPECT_EQ(browser.summary().selectedSizeText(), "1.5 KB");
    pane->setSelection({empty.path});
    pane->setFilterText("zzz");                        // hides it; the preview stays
    EXPECT_EQ(browser.summary().previewURL(), empty.path);
    pane->setSelection({});
    EXPECT_EQ(browser.summary().selectedSizeText(), QString());
}

TEST_F(State, TagsInUseColoursFirstThenOthersAlphabetically)
{
    BrowserState browser;
    browser.activePane()->setItems({item("1", false, 0, {}, {}, {"Blue", "work"}),
                                    item("2", false, 0, {}, {}, {"Red", "Archive"}),
                                    item("3", false, 0, {}, {}, {"Blue", "red"}),
                                    item("4", false, 0, {}, {}, {"Gray"})});
    // Colour tags come first in a fixed colour order, Red, then Blue, then Gray, whatever order
    // the items give them in; lower-case "red" is treated as an ordinary tag; Blue appears once
    // even though two items carry it.
    EXPECT_EQ(browser.summary().tagsInUse(), (QStringList{"Red", "Blue", "Gray", "Archive", "red", "work"}));
}

TEST_F(State, FilterTextIsTheActivePanesOwn)
{
    BrowserState browser;
    browser.setLayout(PaneLayout::Dual);
    browser.activePane()->setFilterText("one");
    // Each pane keeps its own filter text; the summary follows only the active pane's.
    EXPECT_EQ(browser.panes().at(0)->filterText(), "one");
    EXPECT_EQ(browser.panes().at(1)->filterText(), QString());
    browser.setActivePane(1);
    EXPECT_EQ(browser.summary().filterText(), QString());
    browser.activePane()->setFilterText("two");
    browser.setActivePane(0);
    EXPECT_EQ(browser.summary().filterText(), "one");
    settle();
}

TEST_F(State, EqualValuesSignalNothing)
{
    BrowserState browser;
    QSignalSpy status(&browser, &BrowserState::statusChanged);
    QSignalSpy hidden(&browser, &BrowserState::showHiddenChanged);
    QSignalSpy size(&browser, &BrowserState::iconSizeChanged);
    QSignalSpy tag(&browser, &BrowserState::tagFilterChanged);
    // Each setter receives the value it already holds (empty status, hidden off, icon size 84, no
    // tag filter), so none of them signals.
    browser.setStatus({});
    browser.setShowHidden(false);
    browser.setIconSize(84);
    browser.setTagFilter({});
    EXPECT_EQ(status.count() + hidden.count() + size.count() + tag.count(), 0);
    browser.setStatus("done");
    browser.setStatus("done");
    browser.setIconSize(120);
    browser.setIconSize(120);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(size.count(), 1);
}

TEST_F(State, DerivedSignalsFireOncePerRealChangePaneSwitchesIncluded)
{
    BrowserState browser;
    browser.setLayout(PaneLayout::Dual);
    PaneState *left = browser.panes().at(0);
    PaneState *right = browser.panes().at(1);
    left->setItems({suggested("a", true), item("b")});
    right->setItems({item("c")});

    QSignalSpy active(&browser, &BrowserState::activePaneChanged);
    QSignalSpy preview(&browser.summary(), &ActivePaneSummary::previewURLChanged);
    QSignalSpy accepts(&browser.summary(), &ActivePaneSummary::acceptCountChanged);
    QSignalSpy filter(&browser.summary(), &ActivePaneSummary::filterTextChanged);

    left->setSelection({"/tmp/x/b"});
    EXPECT_EQ(preview.count(), 1);
    // Switching panes re-reads every derived value from the new pane and signals only those that
    // differ; the filter is empty on both panes, so it stays silent.
    right->setSelection({"/tmp/x/c"}); // the inactive pane: nothing derived changes
    EXPECT_EQ(preview.count(), 1);

    browser.setActivePane(1);
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(preview.count(), 2); // b -> c
    EXPECT_EQ(accepts.count(), 1); // 1 -> 0
    // Activating the pane that is already active signals nothing.
    browser.setActivePane(1);
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(preview.count(), 2);

    left->setSelection({});
    left->setFilterText("x"); // no longer watched
    EXPECT_EQ(preview.count(), 2);
    EXPECT_EQ(filter.count(), 0);

    right->setItems(right->items()); // items signal, but no derived value changed
    EXPECT_EQ(preview.count(), 2);
    EXPECT_EQ(accepts.count(), 1);

    // Back on the left pane, its filter "x", set while it was inactive, now shows, and the accept
    // count goes from 0 to 1.
    browser.setActivePane(0);
    EXPECT_EQ(filter.count(), 1); // "" -> "x"
    EXPECT_EQ(accepts.count(), 2);
    settle();
}

// A background writer whose file cannot be written (a folder has its name) says so in the
// status line and the log once, not at every later write that fails the same way; after a
// good write, the next failure is said again.
TEST_F(State, AFailingBackgroundWriteIsReportedOnceUntilAWriteSucceeds)
{
    BrowserState browser;
    const QString folder = QDir::homePath();
    struct Case
    {
        QString path;
        std::function<void()> write; // one write, waited for
        QString message;
    };
    // The Store's pins file and the shared undo log. A folder made at either path makes writes
    // fail with EISDIR, whose system text begins both expected messages.
    const QString pins = Store::shared().folder() + "/pins.json";
    const QString log = UndoLog::shared().path();
    const QString reason = systemReason(EISDIR);
    const QList<Case> cases = {
        {pins,
         [&] {
             Store::shared().togglePin(folder);
             Store::shared().flush();
         },
         reason + "; could not save the browser state to “" + pins + "”"},
        {log,
         [&] {
             browser.undoHistory().push("Rename", OpKind::Rename, {{folder + "/a", folder + "/b"}},
                              Reversal::MoveBack, Recording::LogOnly);
             UndoRecorder::shared().flush();
         },
         reason + "; could not write the undo log “" + log + "”"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        WarningLog warnings;
        // Replaces the file with a folder of the same name.
        const auto breakFile = [&] {
            QFile::remove(c.path);
            ASSERT_TRUE(QDir().mkpath(c.path));
        };
        breakFile();
        browser.setStatus({});
        c.write();
        // The write runs in the background, so the status is polled until it changes.
        EXPECT_TRUE(waitUntil([&] { return browser.status() == c.message; })) << browser.status().toStdString();

        // Later writes fail the same way: nothing new is said.
        browser.setStatus("Copied 1 item");
        c.write();
        c.write();
        // Delivers any status update the writer has posted, so a repeated report would already be
        // visible at the next check.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(browser.status(), "Copied 1 item");
        // Three failing writes produced a single warning.
        EXPECT_EQ(warnings.count(c.path), 1);

        // Writable again: the write succeeds quietly; the next failure is news again.
        ASSERT_TRUE(QDir(c.path).removeRecursively());
        c.write();
        QCoreApplication::sendPostedEvents();
        // The successful write recreates a plain file and leaves the status untouched.
        EXPECT_TRUE(QFileInfo(c.path).isFile());
        EXPECT_EQ(browser.status(), "Copied 1 item");
        breakFile();
        c.write();
        EXPECT_TRUE(waitUntil([&] { return browser.status() == c.message; })) << browser.status().toStdString();
        // The new failure after a success adds a second warning.
        EXPECT_EQ(warnings.count(c.path), 2);
        ASSERT_TRUE(QDir(c.path).removeRecursively());
    }
    settle();
}

} // namespace
