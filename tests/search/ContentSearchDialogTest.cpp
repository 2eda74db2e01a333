// The content search sheet over a test double of the index: presentation, the debounced
// and the immediate search, stale answers, the index's states, the rows and their actions.
#include "BrowserState.h"
#include "Opener.h"
#include "SearchTestSupport.h"
#include "Waits.h"
#include "WindowTestSupport.h"
#include "kit/Widgets.h"
#include "search/ContentSearchDialog.h"
#include "search/ContentSearchResultRow.h"
#include "search/SnippetView.h"
#include "window/TopBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace SearchTest;

namespace {

// An open sheet over a FakeSource.
struct Sheet
{
    // The sheet runs in Simplified Chinese, so every status, error and tooltip text the tests
    // compare is the Chinese one.
    ScopedLanguage language{QStringLiteral("zh-Hans")};
    // The test double records each search as an entry in calls and answers it only when a test
    // calls answer() or fail() with that entry's index.
    FakeSource source;
    // Declared after source, so it is destroyed before the source it was built over.
    std::unique_ptr<ContentSearchDialog> dialog;

    // A disabled source is set before the dialog is built, so the sheet opens straight into its
    // disabled state.
    explicit Sheet(bool enabled = true)
    {
        if (!enabled)
            source.setEnabled(false);
        // open() shows the sheet without blocking, so the test keeps running while the dialog
        // waits for events.
        dialog = std::make_unique<ContentSearchDialog>(source);
        dialog->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Resetting here destroys the dialog before source and language are torn down.
    ~Sheet() { dialog.reset(); }

    template<typename T>
    T *find(const QString &name) const
    {
        // A missing child fails the current test with its object name but does not stop it.
        T *found = dialog->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << qPrintable(name);
        return found;
    }
    QLineEdit *field() const { return find<QLineEdit>(QStringLiteral("searchField")); }
    // Key presses for ASCII text; other text arrives as an input method would commit it.
    void type(const QString &text)
    {
        // "ab" or "  " goes through real key presses; "违约金" is inserted in one step, as an input
        // method would commit it.
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(field(), text);
        else
            field()->insert(text);
    }
    void pressReturn() { QTest::keyClick(field(), Qt::Key_Return); }
    // The name of what the area below the divider shows.
    QString area() const
    {
        // The outer stack shows the prompt, the disabled invitation or the results area; only the
        // results area has an inner stack.
        QWidget *shown = find<QStackedWidget>(QStringLiteral("searchArea"))->currentWidget();
        if (shown->objectName() != u"resultsArea")
            return shown->objectName();
        // Inside the results area, the answer is the inner page, such as "resultList" or
        // "emptyResultState".
        return find<QStackedWidget>(QStringLiteral("searchContent"))->currentWidget()->objectName();
    }
    // Visibility relative to the dialog, so the check does not depend on the window manager.
    bool visible(const QString &name) const { return find<QWidget>(name)->isVisibleTo(dialog.get()); }
    bool busy() const { return visible(QStringLiteral("searchBusy")); }
    // Names come in findChildren order, which the tests take as the list's order.
    QStringList rowNames() const
    {
        QStringList names;
        // Each row's file name comes from the hit it was built for.
        for (auto *row : dialog->findChildren<ContentSearchResultRow *>())
            names << row->result().name;
        return names;
    }
    // Waits up to five seconds until the source has recorded at least count searches.
    bool waitForCalls(int count) const
    {
        return QTest::qWaitFor([&] { return source.calls.size() >= count; }, 5000);
    }
    // Lets the answer reach the sheet (its watcher reports on the next turn of the loop).
    void settle() const { TestSupport::finishWork(); }
    // No search waits for the typing to pause: no further search starts.
    bool noSearchScheduled() const
    {
        // Delivering pending work first means a search the loop is about to start counts as
        // started, not as scheduled.
        settle();
        return !dialog->isSearchScheduled();
    }
};

} // namespace

// A fresh sheet is window-modal at 780 by 620, with focus in the empty field, the prompt and
// status row shown, and nothing searched.
TEST(ContentSearchDialog, OpensEmptyWithFocusInTheFieldAndThePrompt)
{
    Sheet sheet;
    EXPECT_EQ(sheet.dialog->size(), QSize(780, 620));
    EXPECT_TRUE(sheet.dialog->isModal());
    EXPECT_EQ(sheet.dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.dialog->focusWidget(), sheet.field());
    EXPECT_TRUE(sheet.field()->text().isEmpty());
    EXPECT_FALSE(sheet.visible("searchClear"));
    EXPECT_EQ(sheet.area(), "promptState");
    EXPECT_TRUE(sheet.visible("statusText"));
    EXPECT_TRUE(sheet.visible("rebuildButton"));
    EXPECT_FALSE(sheet.busy());
    EXPECT_FALSE(sheet.visible("errorLine"));
    EXPECT_TRUE(sheet.noSearchScheduled());
    EXPECT_TRUE(sheet.source.calls.isEmpty());
}

// Two spaces are text for the clear button, but trimmed they are empty, so neither the pause nor
// Return searches.
TEST(ContentSearchDialog, SpacesOnlyShowTheClearButtonButNeverSearch)
{
    Sheet sheet;
    sheet.type("  ");
    EXPECT_TRUE(sheet.visible("searchClear")) << "the raw text decides the clear button";
    EXPECT_EQ(sheet.area(), "promptState");
    EXPECT_FALSE(sheet.busy());
    sheet.pressReturn();
    EXPECT_TRUE(sheet.noSearchScheduled());
    EXPECT_TRUE(sheet.source.calls.isEmpty());
    EXPECT_TRUE(sheet.dialog->isVisible()) << "Return searches, it never closes the sheet";

    // Clearing a real query empties the field and the list at once.
    sheet.type("ab");
    ASSERT_TRUE(sheet.waitForCalls(1));
    // Answers the first recorded search, the one for "ab".
    sheet.source.answer(0, {hit("/d/ab.txt", "[ab]")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.rowNames().size() == 1; }));
    // Clearing empties the field, the rows and the dialog's results in one step, without waiting
    // for a search.
    QTest::mouseClick(sheet.find<QToolButton>("searchClear"), Qt::LeftButton);
    EXPECT_TRUE(sheet.field()->text().isEmpty());
    EXPECT_TRUE(sheet.rowNames().isEmpty());
    EXPECT_TRUE(sheet.dialog->results().isEmpty());
    EXPECT_EQ(sheet.area(), "promptState");
    EXPECT_FALSE(sheet.visible("searchClear"));
}

// Typing is debounced: one search per pause, with the text trimmed; Return starts one at once.
TEST(ContentSearchDialog, TypingSearchesOnceAfterThePauseAndReturnSearchesAtOnce)
{
    // A word extended within the pause: one search, for the whole word.
    {
        Sheet sheet;
        // "c" arrives within the pause after "ab", so only "abc" is searched.
        sheet.type("ab");
        sheet.type("c");
        ASSERT_TRUE(sheet.waitForCalls(1));
        EXPECT_TRUE(sheet.noSearchScheduled());
        EXPECT_EQ(sheet.source.queries(), QStringList({"abc"}));
    }
    // Return right after typing searches at once, and the pause's search still follows.
    {
        Sheet sheet;
        // Return trims " abc " to "abc" and searches immediately; the pause timer started by
        // typing still fires and searches again.
        sheet.type(" abc ");
        sheet.pressReturn();
        EXPECT_EQ(sheet.source.queries(), QStringList({"abc"})) << "trimmed, without waiting";
        ASSERT_TRUE(sheet.waitForCalls(2));
        EXPECT_TRUE(sheet.noSearchScheduled());
        EXPECT_EQ(sheet.source.queries(), QStringList({"abc", "abc"}));
        // Both answers arrive; the sheet shows hits and is idle only after the last.
        sheet.source.answer(0, {hit("/d/one.txt")});
        sheet.settle();
        EXPECT_EQ(sheet.rowNames(), QStringList({"one.txt"}));
        EXPECT_TRUE(sheet.busy()) << "a search of this text is still under way";
        sheet.source.answer(1, {hit("/d/two.txt")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.busy(); }));
        EXPECT_EQ(sheet.rowNames(), QStringList({"two.txt"}));
    }
    // A space at the end is a new text: searched again, with nothing compared.
    {
        Sheet sheet;
        sheet.type("abc");
        ASSERT_TRUE(sheet.waitForCalls(1));
        EXPECT_TRUE(sheet.noSearchScheduled());
        // The raw text changed from "abc" to "abc ", so the pause searches again even though the
        // trimmed query is the same.
        sheet.type(" ");
        ASSERT_TRUE(sheet.waitForCalls(2));
        EXPECT_EQ(sheet.source.queries(), QStringList({"abc", "abc"}));
    }
}

// Old rows stay on screen with the busy indicator until the next answer replaces them.
TEST(ContentSearchDialog, HitsStayWithTheBusyIndicatorUntilTheNextAnswerReplacesThem)
{
    Sheet sheet;
    sheet.type("ab");
    ASSERT_TRUE(sheet.waitForCalls(1));
    // The first search of a text: the list, empty, with the busy indicator.
    EXPECT_EQ(sheet.area(), "resultList");
    EXPECT_TRUE(sheet.busy());
    sheet.source.answer(0, {hit("/d/a.txt"), hit("/d/b.txt")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.busy(); }));
    EXPECT_EQ(sheet.rowNames(), QStringList({"a.txt", "b.txt"}));

    sheet.type("c");
    // Busy shows as soon as the text changes, before the pause has started the search.
    EXPECT_TRUE(sheet.busy());
    ASSERT_TRUE(sheet.waitForCalls(2));
    EXPECT_EQ(sheet.rowNames(), QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(sheet.area(), "resultList");
    EXPECT_TRUE(sheet.busy());

    // Nothing found: the empty answer shows once the search has ended.
    sheet.source.answer(1, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.busy(); }));
    EXPECT_TRUE(sheet.rowNames().isEmpty());
    EXPECT_EQ(sheet.area(), "emptyResultState");
}

// Of two searches in flight, only the answer for the text now in the field may reach the list,
// whichever order they arrive in.
TEST(ContentSearchDialog, OnlyTheAnswerForTheTextInTheFieldIsShown)
{
    struct Case
    {
        const char *name;
        QList<int> answerOrder; // calls: 0 = "ab", 1 = "abc"
    };
    const Case cases[] = {
        {"older answer arrives last", {1, 0}},
        {"older answer arrives first", {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet;
        sheet.type("ab");
        ASSERT_TRUE(sheet.waitForCalls(1));
        sheet.type("c");
        ASSERT_TRUE(sheet.waitForCalls(2));
        ASSERT_EQ(sheet.source.queries(), QStringList({"ab", "abc"}));
        const Results forAb = {hit("/d/old.txt", "[ab]")};
        const Results forAbc = {hit("/d/new.txt", "[abc]")};
        for (int call : c.answerOrder) {
            // Call 0 is the search for "ab", call 1 the one for "abc".
            sheet.source.answer(call, call == 0 ? forAb : forAbc);
            sheet.settle();
            if (call == 0) {
                EXPECT_NE(sheet.rowNames(), QStringList({"old.txt"}));
                // Still waiting for "abc" unless it already answered.
                EXPECT_EQ(sheet.busy(), c.answerOrder.first() == 0);
            }
        }
        EXPECT_FALSE(sheet.busy());
        EXPECT_EQ(sheet.rowNames(), QStringList({"new.txt"}));
        EXPECT_EQ(sheet.dialog->results().size(), 1);
    }
}

TEST(ContentSearchDialog, StatusFollowsTheIndexState)
{
    // Given in UTC; the expected text converts it to local time, so the case holds in any time
    // zone.
    const QDateTime last(QDate(2026, 3, 14), QTime(9, 26), Qt::UTC);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        bool indexing;
        double progress;
        std::optional<QDateTime> last;
        QString status;
        // Progress is scaled to 1000 steps, and the percent is truncated: 0.426 gives bar 426 and
        // "42%".
        int bar; // progress bar value out of 1000, -1 when hidden
    };
    // The date in digits to the minute, whatever the system's locale.
    const QString done = QStringLiteral("已索引 1,234 个文件 · 最近更新 ")
                         + last.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // 0.29 times 100 in double precision is just below 29, so plain truncation would print 28; the
    // expected 29 holds the code to a steadier conversion. NaN and infinity show as 0, and values
    // outside 0 to 1 are clamped.
    const Case cases[] = {
        {"indexing 42.6 %", true, 0.426, last, "正在建立索引… 42%", 426},
        {"0.999 truncates", true, 0.999, std::nullopt, "正在建立索引… 99%", 999},
        {"complete", true, 1.0, std::nullopt, "正在建立索引… 100%", 1000},
        {"0.29 is not 28", true, 0.29, std::nullopt, "正在建立索引… 29%", 290},
        {"not a number", true, nan, std::nullopt, "正在建立索引… 0%", 0},
        {"infinite", true, infinity, std::nullopt, "正在建立索引… 0%", 0},
        {"above one", true, 1.7, std::nullopt, "正在建立索引… 100%", 1000},
        {"below zero", true, -0.2, std::nullopt, "正在建立索引… 0%", 0},
        {"never scanned", false, 0, std::nullopt, "索引准备中…", -1},
        {"scanned", false, 0, last, done, -1},
    };
    // One sheet goes through every case, so each state must fully replace the one before it.
    Sheet sheet;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last-update time is set before the indexing state, which carries the state change to
        // the sheet.
        sheet.source.setLast(c.last, 1234);
        sheet.source.setIndexing(c.indexing, c.progress);
        EXPECT_EQ(sheet.find<QLabel>("statusText")->text(), c.status);
        auto *bar = sheet.find<QProgressBar>("indexProgress");
        EXPECT_EQ(bar->isVisibleTo(sheet.dialog.get()), c.bar >= 0);
        if (c.bar >= 0) {
            EXPECT_EQ(bar->value(), c.bar);
        }
        // Rebuild is disabled while indexing and enabled otherwise.
        EXPECT_EQ(sheet.find<QToolButton>("rebuildButton")->isEnabled(), !c.indexing);
        EXPECT_EQ(sheet.area(), "promptState") << "the status row shows in every content state";
    }

    // Rebuild asks the index; the error line shows the index's text verbatim.
    sheet.source.setIndexing(false);
    QTest::mouseClick(sheet.find<QToolButton>("rebuildButton"), Qt::LeftButton);
    EXPECT_EQ(sheet.source.rebuilds, 1);
    // Markup characters check that the error text is shown verbatim as plain text.
    const QString error = QStringLiteral("本地索引无法打开：<b>disk</b> & [full]");
    sheet.source.setError(error);
    EXPECT_TRUE(sheet.visible("errorLine"));
    auto *errorText = sheet.find<QLabel>("errorText");
    EXPECT_EQ(errorText->text(), error);
    EXPECT_EQ(errorText->textFormat(), Qt::PlainText);
    sheet.source.setError({});
    EXPECT_FALSE(sheet.visible("errorLine"));
}

// A failed search answers no hits: the empty answer shows under the error line that says
// why, never a blank area.
TEST(ContentSearchDialog, AFailedSearchShowsItsErrorOverTheEmptyAnswer)
{
    Sheet sheet;
    sheet.type("harbour");
    ASSERT_TRUE(sheet.waitForCalls(1));
    // A failed query shows as an empty answer plus an error line whose text is a prefix for the
    // query kind followed by the database message.
    sheet.source.fail(0, ContentIndexError(ContentIndexError::Kind::Query, "database disk image is malformed"));
    sheet.settle();
    EXPECT_FALSE(sheet.busy());
    EXPECT_EQ(sheet.area(), "emptyResultState");
    EXPECT_TRUE(sheet.rowNames().isEmpty());
    ASSERT_TRUE(sheet.visible("errorLine"));
    EXPECT_EQ(sheet.find<QLabel>("errorText")->text(), "本地索引读写失败：database disk image is malformed");

    // The next answer replaces the error; the index's own error shows again.
    sheet.source.setError("本地索引无法打开：disk full");
    sheet.type("s");
    ASSERT_TRUE(sheet.waitForCalls(2));
    sheet.source.answer(1, {});
    sheet.settle();
    EXPECT_EQ(sheet.area(), "emptyResultState");
    EXPECT_EQ(sheet.find<QLabel>("errorText")->text(), "本地索引无法打开：disk full");
    sheet.source.setError({});
    EXPECT_FALSE(sheet.visible("errorLine"));
}

TEST(ContentSearchDialog, AnIndexThatIsOffShowsTheInvitationWhileSearchesStillRun)
{
    // With the index off, the invitation replaces the results area, yet typing still searches, and
    // the invitation stays after the answer.
    Sheet sheet(false);
    EXPECT_EQ(sheet.area(), "disabledState");
    // No settings opener has been given, so the button is hidden.
    EXPECT_FALSE(sheet.visible("openSettingsButton")) << "no button without a way to open the settings";
    sheet.type("违约金");
    ASSERT_TRUE(sheet.waitForCalls(1));
    sheet.source.answer(0, {});
    sheet.settle();
    EXPECT_EQ(sheet.area(), "disabledState");

    int opened = 0;
    // Setting an opener shows the button; a click calls it exactly once.
    sheet.dialog->setSettingsOpener([&] { ++opened; });
    ASSERT_TRUE(sheet.visible("openSettingsButton"));
    QTest::mouseClick(sheet.find<QPushButton>("openSettingsButton"), Qt::LeftButton);
    EXPECT_EQ(opened, 1);

    // Switched on while open: the results area with the text already typed.
    sheet.source.setEnabled(true);
    EXPECT_EQ(sheet.area(), "emptyResultState");
}

TEST(ContentSearchDialog, RowsShowTheHitAndLocateOrOpenWithoutClosing)
{
    Sheet sheet;
    QList<QUrl> located;
    sheet.dialog->setLocator([&](const QUrl &url) { located << url; });
    QList<QUrl> opened;
    Opener::ScopedHandler opener([&](const QUrl &url) {
        opened << url;
        return true;
    });

    sheet.type("合同");
    ASSERT_TRUE(sheet.waitForCalls(1));
    // hit() takes a path, a snippet and a source key; the second hit has an empty snippet.
    sheet.source.answer(0, {hit("/docs/合同/租赁合同.pdf", "…甲方应支付[违约金]…", "pdf-text"),
                            hit("/docs/notes/empty.txt", QString(), "text")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.rowNames().size() == 2; }));
    const auto rows = sheet.dialog->findChildren<ContentSearchResultRow *>();
    ContentSearchResultRow *first = rows.at(0);
    ContentSearchResultRow *second = rows.at(1);

    // The name is the path's last part and the folder is the rest, for example "/docs/合同" for
    // "/docs/合同/租赁合同.pdf".
    EXPECT_EQ(first->findChild<Kit::ElidingLabel *>("resultName")->text(), "租赁合同.pdf");
    EXPECT_EQ(first->findChild<SnippetView *>("resultSnippet")->text(), "…甲方应支付[违约金]…");
    EXPECT_EQ(first->findChild<QLabel *>("resultSource")->text(), "label:pdf-text");
    EXPECT_EQ(first->findChild<Kit::ElidingLabel *>("resultFolder")->text(), "/docs/合同");
    EXPECT_EQ(first->toolTip(), "双击定位到文件");
    // An empty snippet: the folder on the second line and again on the meta line.
    EXPECT_EQ(second->findChild<SnippetView *>("resultSnippet")->text(), "/docs/notes");
    EXPECT_EQ(second->findChild<Kit::ElidingLabel *>("resultFolder")->text(), "/docs/notes");

    // "定位" and a double click anywhere on the row do the same; neither closes the sheet.
    QTest::mouseClick(first->findChild<QToolButton *>("revealButton"), Qt::LeftButton);
    QTest::mouseDClick(second->findChild<SnippetView *>("resultSnippet"), Qt::LeftButton);
    QTest::mouseDClick(second, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(located, QList<QUrl>({QUrl::fromLocalFile("/docs/合同/租赁合同.pdf"),
                                    QUrl::fromLocalFile("/docs/notes/empty.txt"),
                                    QUrl::fromLocalFile("/docs/notes/empty.txt")}));
    // Open goes through Opener, which the scoped handler records instead of launching anything.
    QTest::mouseClick(second->findChild<QToolButton *>("openButton"), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile("/docs/notes/empty.txt")}));
    EXPECT_TRUE(sheet.dialog->isVisible());
}

// Paths, snippets and source keys containing tags must appear as literal text in every label.
TEST(ContentSearchDialog, TextsFromTheIndexAreNeverMarkup)
{
    Sheet sheet;
    sheet.type("bold");
    ASSERT_TRUE(sheet.waitForCalls(1));
    const QString snippet = QStringLiteral("<b>bold</b> &amp; [x]");
    // The tags in the path also land in the folder and the name, so both are checked.
    sheet.source.answer(0, {hit("/tmp/<i>dir</i>/<img src=x>.txt", snippet, "<u>src</u>")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.rowNames().size() == 1; }));
    auto *row = sheet.dialog->findChild<ContentSearchResultRow *>();
    EXPECT_EQ(row->findChild<Kit::ElidingLabel *>("resultName")->text(), "<img src=x>.txt");
    auto *shown = row->findChild<SnippetView *>("resultSnippet");
    EXPECT_EQ(shown->shownLines().join(QString()), snippet);
    auto *source = row->findChild<QLabel *>("resultSource");
    EXPECT_EQ(source->textFormat(), Qt::PlainText);
    EXPECT_EQ(source->text(), "label:<u>src</u>");
    EXPECT_EQ(row->findChild<Kit::ElidingLabel *>("resultFolder")->text(), "/tmp/<i>dir</i>");
    // Every QLabel in the sheet, not only the row's, must be plain text.
    for (auto *label : sheet.dialog->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << qPrintable(label->objectName());
}

// Closing drops answers that arrive late, and reopening starts from an empty prompt.
TEST(ContentSearchDialog, ClosingDropsLateAnswersAndTheNextShowingStartsEmpty)
{
    Sheet sheet;
    QSignalSpy finished(sheet.dialog.get(), &QDialog::finished);

    sheet.type("ab");
    ASSERT_TRUE(sheet.waitForCalls(1));
    sheet.source.answer(0, {hit("/d/a.txt")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.rowNames().size() == 1; }));
    sheet.type("c");
    ASSERT_TRUE(sheet.waitForCalls(2));
    // Return adds a third search for "abc", so two searches are pending when the sheet closes.
    sheet.pressReturn();
    ASSERT_EQ(sheet.source.calls.size(), 3);

    // Escape closes the sheet and emits finished once.
    QTest::keyClick(sheet.field(), Qt::Key_Escape);
    EXPECT_FALSE(sheet.dialog->isVisible());
    EXPECT_EQ(finished.size(), 1);

    // Both late answers have hits, and the sheet must ignore them.
    sheet.source.answer(1, {hit("/d/late.txt")});
    sheet.source.answer(2, {hit("/d/late.txt")});
    sheet.settle();
    sheet.dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.dialog.get()));
    EXPECT_TRUE(sheet.field()->text().isEmpty());
    EXPECT_TRUE(sheet.rowNames().isEmpty());
    EXPECT_FALSE(sheet.busy());
    EXPECT_EQ(sheet.area(), "promptState");
    EXPECT_EQ(sheet.dialog->focusWidget(), sheet.field());

    // "完成" closes it like Escape.
    QTest::mouseClick(sheet.find<QToolButton>("doneButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet.dialog->isVisible());
    EXPECT_EQ(finished.size(), 2);

    // A sheet deleted while its search runs takes the answer with it.
    sheet.dialog->open();
    sheet.type("xyz");
    sheet.pressReturn();
    ASSERT_EQ(sheet.source.calls.size(), 4);
    sheet.dialog.reset();
    sheet.source.answer(3, {hit("/d/gone.txt")});
    QCoreApplication::processEvents();
}

// A large answer is added to the list in turns, and rowsFilled fires once every row is present.
TEST(ContentSearchDialog, AFullAnswerFillsInTurnsAndEndsWithEveryRow)
{
    Sheet sheet;
    sheet.type("report");
    sheet.pressReturn();
    Results many;
    for (int i = 0; i < 100; ++i)
        many << hit(QStringLiteral("/d/report-%1.pdf").arg(i, 3, 10, QChar(u'0')), "[report]");
    QSignalSpy filled(sheet.dialog.get(), &ContentSearchDialog::rowsFilled);
    sheet.source.answer(0, many);
    // Deliver the answer without running timers: the first rows are there, not all.
    for (int i = 0; i < 100 && sheet.rowNames().isEmpty(); ++i)
        QCoreApplication::sendPostedEvents();
    EXPECT_GT(sheet.rowNames().size(), 0);
    EXPECT_LT(sheet.rowNames().size(), 100) << "the first rows come before the rest";
    // The rest of the rows arrive on timers; rowsFilled signals the end.
    ASSERT_TRUE(filled.wait(5000));
    const QStringList names = sheet.rowNames();
    ASSERT_EQ(names.size(), 100);
    EXPECT_EQ(names.first(), "report-000.pdf");
    EXPECT_EQ(names.last(), "report-099.pdf");
    // Icons are looked up only for rows that were painted.
    const auto icons = sheet.dialog->findChildren<FileTypeIconView *>();
    // Icons resolve lazily: the first row's icon, on screen, resolves, while the hundredth row's
    // icon is never looked up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return icons.first()->isResolved(); }));
    EXPECT_FALSE(icons.last()->isResolved());
}

// The top bar button sets the window's content-search flag and names the shortcut in its tooltip.
TEST(ContentSearchDialog, TopBarButtonRaisesTheFlagAndNamesTheShortcut)
{
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    BrowserState state;
    TopBar bar(state);
    bar.show();
    auto *button = bar.findChild<QToolButton *>("contentSearchButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "搜索内容");
    EXPECT_TRUE(button->toolTip().contains("Ctrl+Shift+F"));
    QSignalSpy raised(&state.sheets(), &WindowSheets::showContentSearchChanged);
    QTest::mouseClick(button, Qt::LeftButton);
    // The second click finds the flag already raised, so the change signal fires only once.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(state.sheets().showContentSearch());
    EXPECT_EQ(raised.size(), 1) << "raising a raised flag notifies nobody";
}
