// The empty state of a pane on real folders: when it stands in for the list, what a drop
// takes, the diff's check boxes and apply, the sample demo started from the onboarding
// reaching the pane's view through the folder watcher, and overlapping loads.
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "OnboardTestSupport.h"
#include "PaneDemo.h"
#include "PaneState.h"
#include "kit/NamingTierHeader.h"
#include "kit/Widgets.h"
#include "list/FileListView.h"
#include "onboarding/DemoDropZone.h"
#include "onboarding/DemoRow.h"
#include "onboarding/EmptyStateView.h"
#include "window/PaneColumn.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPromise>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace OnboardTest;

namespace {

// A text the basic rules name ("Report … Plans"), so every such file gets a proposal.
void writeNameable(const QString &path, const QString &title)
{
    // The text is encoded as UTF-8 before it is written, so the title is stored with its
    // characters as given.
    TestSupport::writeFile(path, ("Report " + title + " Plans\n\nWe planted tomatoes and beans.").toUtf8());
}

// A pane column on `folder`, listed and shown.
struct Column
{
    // The pane is listed and settled before the column exists, so the column is built on a pane
    // that already knows whether its folder is empty.
    explicit Column(const QString &folder)
    {
        state.activePane()->go(folder, false);
        BrowserTest::settle();
        // The column is held by a raw pointer and deleted in the destructor; it shows the active
        // pane of this struct's own `state`.
        column = new PaneColumn(state, state.activePane());
        // The size gives the drop zone a real rectangle, whose centre `drop()` aims at. The
        // elision test later narrows the column to 420 pixels.
        column->resize(900, 700);
        column->show();
    }
    // The destructor body runs before the members are destroyed, so the column goes before
    // `state`. A test that already deleted the column sets it to nullptr, and deleting nullptr
    // does nothing.
    ~Column()
    {
        delete column;
        // Lets queued work from the deleted column run while `state` still exists.
        BrowserTest::settle();
    }

    // Dereferences the active pane without a check; each Column is built with one.
    PaneState &pane() { return *state.activePane(); }
    PaneDemo &demo() { return pane().demo(); }
    // Null whenever the list stands in for the empty state. The tests read nullptr as "the list is
    // showing".
    EmptyStateView *view() const { return column->emptyState(); }
    QString page() const
    {
        // Reports the object name of the current page, such as "demoTeaser" or "demoDiff", or
        // "list" when no empty-state view exists.
        return view() ? view()->findChild<QStackedWidget *>("emptyStatePages")->currentWidget()->objectName()
                      : QString("list");
    }
    template <typename T>
    T *find(const char *name) const
    {
        // Gives nullptr without a view. Callers dereference the result directly, so they need the
        // empty state on screen.
        return view() ? view()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // Needs a non-null view. Rows come back in the order `findChildren` yields them, which the
    // apply test indexes into.
    QList<DemoRow *> rows() const { return view()->findChildren<DemoRow *>("demoRow"); }

    // Sends a drop of `data` to the drop zone; whether it was taken.
    bool drop(QMimeData *data)
    {
        auto *zone = find<DemoDropZone>("demoDropZone");
        // Both events target the zone's centre, so the drop lands inside it whatever size the
        // layout gave it.
        const QPointF at = QRectF(zone->rect()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        // With acceptance cleared first, `isAccepted()` afterwards reports only what the zone's
        // handler decided. The drop below is cleared the same way.
        enter.ignore();
        // `sendEvent` delivers the event synchronously, so the result can be read on the next
        // line.
        QCoreApplication::sendEvent(zone, &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        drop.ignore();
        QCoreApplication::sendEvent(zone, &drop);
        // The zone must decide the same way on entering as on dropping.
        EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
        return drop.isAccepted();
    }
    bool dropFiles(const QStringList &paths)
    {
        // The MIME data lives on this stack frame only for the length of the drop.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        return drop(&data);
    }
    bool waitForRows(qsizetype count)
    {
        // Both conditions must hold together: a count reached while the demo is still working
        // doesn't count. Gives up after 60 seconds.
        return waitUntil([&] { return !demo().working() && demo().items().size() == count; }, 60000);
    }

    // Declared before `column`, which is deleted explicitly in the destructor before `state` is
    // destroyed.
    BrowserState state;
    PaneColumn *column = nullptr;
};

struct EmptyState : testing::Test
{
    // Pins the interface language, so the `L(...)` texts compared below match what the code shows.
    ScopedLanguage chinese{"zh-Hans"};

    // Runs before each test. It clears the first-run keys and points TMPDIR at a folder under the
    // test's own folder, so sample folders land there.
    EmptyState() { resetSettings(); }
};

} // namespace

TEST_F(EmptyState, StandsInForTheListOnlyWhileTheFilterIsEmpty)
{
    // An empty folder shows the teaser page and hides the list.
    Column empty(BrowserTest::makeTree("empty", {}));
    EXPECT_EQ(empty.page(), "demoTeaser");
    EXPECT_FALSE(empty.column->list()->isVisible());

    // A non-empty filter removes the empty-state view altogether, not just its page.
    empty.pane().setFilterText("x");
    EXPECT_EQ(empty.view(), nullptr);
    EXPECT_TRUE(empty.column->list()->isVisible());
    empty.pane().setFilterText({});
    EXPECT_EQ(empty.page(), "demoTeaser");

    // A second, independent Column with its own BrowserState; a folder holding a file never gets
    // the view.
    Column full(BrowserTest::makeTree("full", {"a.txt"}));
    EXPECT_EQ(full.view(), nullptr);
    EXPECT_TRUE(full.column->list()->isVisible());
}

TEST_F(EmptyState, TheDropZoneTakesOnlyLocalFiles)
{
    const QString folder = BrowserTest::makeTree("drops", {"a.txt"});
    Column column(BrowserTest::makeTree("drop-pane", {}));
    // Each case has a name for the trace, a filler for the MIME data and whether the zone should
    // take it. A file URL whose host is "localhost" is taken, but one with any other host is not.
    // A path given only as plain text is not taken either.
    const struct
    {
        const char *name;
        std::function<void(QMimeData &)> fill;
        bool taken;
    } cases[] = {
        {"local file", [&](QMimeData &d) { d.setUrls({QUrl::fromLocalFile(folder + "/a.txt")}); }, true},
        {"localhost file", [&](QMimeData &d) { d.setData("text/uri-list", ("file://localhost" + folder + "/a.txt\r\n").toUtf8()); }, true},
        {"another host", [&](QMimeData &d) { d.setData("text/uri-list", ("file://elsewhere" + folder + "/a.txt\r\n").toUtf8()); }, false},
        {"web address", [](QMimeData &d) { d.setUrls({QUrl("https://example.com/a.txt")}); }, false},
        {"a path as text", [&](QMimeData &d) { d.setText(folder + "/a.txt"); }, false},
        {"no URLs", [](QMimeData &d) { d.setUrls({}); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Ends any demo a previous taken case started, so `working()` reflects only this drop.
        column.demo().end();
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(column.drop(&data), c.taken);
        // A taken drop starts a load at once, and a refused one starts nothing.
        EXPECT_EQ(column.demo().working(), c.taken);
        // No hover is left behind after the drop, whether or not it was taken.
        EXPECT_FALSE(column.find<DemoDropZone>("demoDropZone")->hovered());
    }
}

TEST_F(EmptyState, ADropWithNothingToNameLeavesTheTeaserAndSaysSo)
{
    const QString folder = BrowserTest::makeTree("unnameable", {"blank.txt"});
    // A small binary file, next to an empty text file, so neither yields text to name.
    TestSupport::writeFile(folder + "/noise.bin", QByteArray("\x01\x02\x03\x04", 4));
    Column column(BrowserTest::makeTree("unnameable-pane", {}));
    ASSERT_TRUE(column.dropFiles({folder + "/blank.txt", folder + "/noise.bin"}));
    // The working indicator shows right after the drop, before the load ends.
    EXPECT_TRUE(column.find<QWidget>("demoWorking")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !column.demo().working(); }, 60000));
    EXPECT_EQ(column.page(), "demoTeaser");
    EXPECT_FALSE(column.find<QWidget>("demoWorking")->isVisible());
    // The status line carries the localized message for files with nothing nameable.
    EXPECT_EQ(column.state.status(), L("这些文件没读出可命名的内容（可能是乱码/无文本）"));
}

TEST_F(EmptyState, ApplyRenamesOnlyTheTickedFilesAndGoesToTheFirstOnesFolder)
{
    const struct
    {
        const char *name;
        // Row 0 is b/n1, row 1 is c/n2 and row 2 is b/n3. Ticking {2} leads to b. With {1, 2}, the
        // first ticked in list order is row 1, so the pane goes to c.
        std::vector<int> ticked; // rows left ticked; the files are b1, c1, b2
        const char *folder;      // where the pane goes
    } cases[] = {
        {"one ticked", {2}, "b"},
        {"mixed folders: the first ticked in list order", {1, 2}, "c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the settings inside the loop, so the second case starts from the same settings as
        // the first.
        resetSettings();
        // The tree name carries the number of ticked rows (1 or 2), so each case gets its own
        // folders.
        const QString root = BrowserTest::makeTree(QString("apply-%1").arg(c.ticked.size()), {"b/", "c/", "pane/"});
        const QStringList files{root + "/b/n1.txt", root + "/c/n2.txt", root + "/b/n3.txt"};
        for (const QString &file : files)
            writeNameable(file, QFileInfo(file).baseName());
        Column column(root + "/pane");
        ASSERT_TRUE(column.dropFiles(files));
        ASSERT_TRUE(column.waitForRows(3));
        EXPECT_EQ(column.page(), "demoDiff");
        QList<DemoRow *> rows = column.rows();
        ASSERT_EQ(rows.size(), 3);
        auto *apply = column.find<QAbstractButton>("demoApply");
        EXPECT_TRUE(apply->isEnabled());
        // Rows start ticked, which is why apply was enabled. One click on each unticks them all,
        // and with nothing accepted the apply button turns off.
        for (DemoRow *row : rows)
            row->findChild<QCheckBox *>("demoAccept")->click();
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_FALSE(column.demo().anyAccepted());
        for (int index : c.ticked)
            rows.at(index)->findChild<QCheckBox *>("demoAccept")->click();
        EXPECT_TRUE(apply->isEnabled());

        // The items are copied before applying, because the demo ends afterwards. The copies keep
        // each old path and proposed name for the checks below.
        const QList<DemoItem> items = column.demo().items();
        QTest::mouseClick(apply, Qt::LeftButton);
        // The pane moves on the click itself, before the renames finish.
        EXPECT_EQ(column.pane().current(), root + "/" + c.folder);
        ASSERT_TRUE(waitUntil([&] { return !column.state.scan().applying(); }));
        BrowserTest::settle();
        for (int i = 0; i < 3; ++i) {
            const bool ticked = std::find(c.ticked.begin(), c.ticked.end(), i) != c.ticked.end();
            // A ticked file is gone from its old path and exists under its new name in the same
            // folder. An unticked one is left as it was.
            EXPECT_EQ(QFileInfo::exists(items.at(i).path), !ticked) << i;
            EXPECT_EQ(QFileInfo::exists(QFileInfo(items.at(i).path).path() + "/" + items.at(i).newName), ticked) << i;
        }
        // The rename is recorded as one undo step under the localized naming label.
        EXPECT_EQ(column.state.undoHistory().undoName(), L("AI 命名"));
        // The demo ended and the pane lists the renamed files.
        EXPECT_FALSE(column.demo().active());
        EXPECT_EQ(column.view(), nullptr);
        EXPECT_FALSE(column.pane().items().isEmpty());
    }
}

TEST_F(EmptyState, StartingOverOrLeavingTheFolderEndsTheDemo)
{
    const QString folder = BrowserTest::makeTree("restart", {});
    writeNameable(folder + "/r1.txt", "r1");
    Column column(BrowserTest::makeTree("restart-pane", {}));

    ASSERT_TRUE(column.dropFiles({folder + "/r1.txt"}));
    ASSERT_TRUE(column.waitForRows(1));
    // Starting over goes back to the teaser and leaves the dropped file untouched.
    QTest::mouseClick(column.find<QAbstractButton>("demoRestart"), Qt::LeftButton);
    EXPECT_EQ(column.page(), "demoTeaser");
    EXPECT_TRUE(QFileInfo::exists(folder + "/r1.txt"));

    // Leaving while a load runs: its proposals never arrive.
    ASSERT_TRUE(column.dropFiles({folder + "/r1.txt"}));
    // Leaving the folder while the load runs stops the work at once.
    column.pane().go(folder, true);
    EXPECT_FALSE(column.demo().working());
    // Lets any late answer arrive, so the check below proves it was dropped rather than merely not
    // yet delivered.
    BrowserTest::settle();
    EXPECT_FALSE(column.demo().active());
    EXPECT_EQ(column.view(), nullptr);
}

TEST_F(EmptyState, OnlyTheLatestLoadSetsTheProposals)
{
    const QString folder = BrowserTest::makeTree("overlap", {});
    writeNameable(folder + "/slow.txt", "slow");
    writeNameable(folder + "/fast.txt", "fast");
    Column column(BrowserTest::makeTree("overlap-pane", {}));
    // The first load waits on a detection the test holds.
    QPromise<ScenarioMatch> held;
    // A started promise gives an unfinished future. `hold` makes the detection for slow.txt wait
    // on it until the test finishes it.
    held.start();
    column.state.scenarios().hold(folder + "/slow.txt", held.future());

    ASSERT_TRUE(column.dropFiles({folder + "/slow.txt"}));
    // The second drop comes while the first is still waiting, and its rows are the ones shown.
    ASSERT_TRUE(column.dropFiles({folder + "/fast.txt"}));
    ASSERT_TRUE(column.waitForRows(1));
    EXPECT_EQ(column.demo().items().at(0).oldName, "fast.txt");

    // Finishing the held detection lets the first load complete late. Its result must not replace
    // the newer proposals.
    held.addResult(ScenarioMatch{});
    held.finish();
    BrowserTest::settle();
    ASSERT_EQ(column.demo().items().size(), 1);
    EXPECT_EQ(column.demo().items().at(0).oldName, "fast.txt");
    EXPECT_FALSE(column.demo().working());
}

TEST_F(EmptyState, TheStaleHintIsDecidedWhenTheLoadStarts)
{
    const QString folder = BrowserTest::makeTree("stale", {});
    writeNameable(folder + "/s1.txt", "s1");
    Column column(BrowserTest::makeTree("stale-pane", {}));
    QPromise<ScenarioMatch> held;
    held.start();
    column.state.scenarios().hold(folder + "/s1.txt", held.future());

    ASSERT_TRUE(column.dropFiles({folder + "/s1.txt"})); // basic rules only
    // The stronger tier becomes ready after the load began but before its answer.
    column.state.scan().setOllamaUp(true);                       // ready before the answer
    // A separate BrowserState runs a real detection on the same file, to feed the held promise.
    // `result()` would block if the wait timed out unfinished.
    const ScenarioMatch match = [&] {
        BrowserState other;
        QFuture<ScenarioMatch> detected = other.scenarios().scenario(folder + "/s1.txt");
        waitUntil([&] { return detected.isFinished(); }, 60000);
        return detected.result();
    }();
    held.addResult(match);
    held.finish();
    ASSERT_TRUE(column.waitForRows(1));
    // The flag keeps the tier the load started under, not the one in force when the answer came.
    EXPECT_TRUE(column.demo().generatedWhileBasic());
    ASSERT_TRUE(waitUntil([&] { return column.find<Kit::NamingTierHeader>("namingTierHeader")->ready(); }));
    EXPECT_TRUE(column.find<QLabel>("tierStaleHint")->isVisible());

    // A load made while ready has no hint.
    column.demo().end();
    ASSERT_TRUE(column.dropFiles({folder + "/s1.txt"}));
    ASSERT_TRUE(column.waitForRows(1));
    EXPECT_FALSE(column.demo().generatedWhileBasic());
    EXPECT_FALSE(column.find<QLabel>("tierStaleHint")->isVisible());
}

TEST_F(EmptyState, LongNamesElideInTheMiddleWithTheFullNameAsTooltip)
{
    const QString folder = BrowserTest::makeTree("long", {});
    // A scanner's name, which the content's name replaces (a long name of words the new
    // name does not say would be kept as it stands).
    const QString longName = "Scan-" + QString(80, '1') + ".txt";
    writeNameable(folder + "/" + longName, "long");
    Column column(BrowserTest::makeTree("long-pane", {}));
    column.column->resize(420, 600);
    ASSERT_TRUE(column.dropFiles({folder + "/" + longName}));
    ASSERT_TRUE(column.waitForRows(1));
    auto *old = column.rows().at(0)->findChild<Kit::ElidingLabel *>("demoOldName");
    // Elision is only known once the row is laid out, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return old->isElided(); })); // once the row is laid out
    EXPECT_EQ(old->toolTip(), longName);
    // The elided label never grows past the column.
    EXPECT_LE(old->width(), column.column->width());
}

// Short of room, the old and the new name share it: each keeps at least half, and one
// that needs less leaves the rest to the other, so neither shrinks to "…".
TEST(DemoRowNames, ShareTheRoomSoBothStayReadable)
{
    const struct
    {
        int oldWidth, newWidth, room;
        std::pair<int, int> widths;
    } cases[] = {
        {80, 120, 300, {80, 120}},   // room for both
        {80, 400, 300, {80, 220}},   // a short old name keeps its width
        {400, 60, 300, {240, 60}},   // a short new name keeps its width
        {400, 500, 300, {150, 150}}, // both long: halves
        {80, 120, 0, {0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DemoRow::nameWidths(c.oldWidth, c.newWidth, c.room), c.widths)
            << c.oldWidth << " " << c.newWidth << " in " << c.room;
}

TEST_F(EmptyState, TheSampleButtonFillsANewFolderEachTimeAndKeepsThePane)
{
    const QString home = BrowserTest::makeTree("sample-pane", {});
    Column column(home);
    QStringList folders;
    // Two presses, each started from the teaser, because the end of the loop starts over.
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(column.find<QAbstractButton>("demoSampleButton"), Qt::LeftButton);
        EXPECT_TRUE(column.demo().working());
        ASSERT_TRUE(waitUntil([&] { return !column.demo().working(); }, 60000));
        ASSERT_FALSE(column.demo().items().isEmpty());
        // The sample folder is taken from the folder of the first proposal's file.
        const QString folder = QFileInfo(column.demo().items().at(0).path).path();
        // Each press writes four sample files.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
        folders << folder;
        // The pane stays where it was, since the samples go to a folder of their own.
        EXPECT_EQ(column.pane().current(), home);
        EXPECT_EQ(column.page(), "demoDiff");
        QTest::mouseClick(column.find<QAbstractButton>("demoRestart"), Qt::LeftButton);
    }
    EXPECT_NE(folders.at(0), folders.at(1));
}

TEST_F(EmptyState, TheSampleDemoFromTheSheetKeepsItsProposalsWhenTheFolderIsRelisted)
{
    Column column(BrowserTest::makeTree("sheet-pane", {}));
    // Starting the sample demo this way moves the pane into the sample folder, which is read back
    // next.
    column.state.naming().startSampleDemo(); // what the sheet's and the banner's buttons do
    const QString folder = column.pane().current();
    // The pane's watcher re-lists the folder once the samples are written; the demo stays.
    ASSERT_TRUE(waitUntil([&] { return column.pane().items().size() == 4; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return !column.demo().working(); }, 60000));
    // The pending sample folder is cleared once a pane has taken it.
    EXPECT_TRUE(column.state.naming().sampleDemoDir().isEmpty()); // taken once
    ASSERT_FALSE(column.demo().items().isEmpty());
    EXPECT_EQ(QFileInfo(column.demo().items().at(0).path).path(), folder);
    EXPECT_EQ(column.page(), "demoDiff");
    EXPECT_EQ(column.rows().size(), column.demo().items().size());

    // Starting over shows the folder's files.
    QTest::mouseClick(column.find<QAbstractButton>("demoRestart"), Qt::LeftButton);
    // After starting over, the now non-empty folder shows its list in place of the empty state.
    EXPECT_EQ(column.view(), nullptr);
    EXPECT_TRUE(column.column->list()->isVisible());
}

TEST_F(EmptyState, TheSampleFolderWaitsForThePaneThatEntersIt)
{
    Column column(BrowserTest::makeTree("waiting-pane", {}));
    const QString elsewhere = BrowserTest::makeTree("waiting-sample", {});
    // Names a sample folder the pane has not entered. After settling it stays pending, no demo
    // starts, and nothing is written there.
    column.state.naming().setSampleDemoDir(elsewhere);
    BrowserTest::settle();
    EXPECT_EQ(column.state.naming().sampleDemoDir(), elsewhere);
    EXPECT_FALSE(column.demo().active());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    // Entering the folder takes the pending sample, clears it, and writes four files there.
    column.pane().go(elsewhere, true);
    ASSERT_TRUE(waitUntil([&] { return column.demo().items().size() > 0; }, 60000));
    EXPECT_TRUE(column.state.naming().sampleDemoDir().isEmpty());
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files).size(), 4);
}

TEST_F(EmptyState, ClosingTheWindowWhileReadingDropsTheAnswer)
{
    const QString folder = BrowserTest::makeTree("closing", {});
    writeNameable(folder + "/c1.txt", "c1");
    {
        Column column(BrowserTest::makeTree("closing-pane", {}));
        // Two loads are started, the sample's and the drop's, before the window goes away.
        QTest::mouseClick(column.find<QAbstractButton>("demoSampleButton"), Qt::LeftButton);
        ASSERT_TRUE(column.dropFiles({folder + "/c1.txt"}));
        // Clearing the pointer makes the destructor's delete do nothing. The block's end then
        // destroys `state` while both loads may still be running.
        delete column.column; // the view first, then the window's state with its panes
        column.column = nullptr;
    }
    BrowserTest::settle();
    // The late answer was dropped, so the dropped file keeps its name.
    EXPECT_TRUE(QFileInfo::exists(folder + "/c1.txt"));
}
