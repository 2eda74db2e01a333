// NamingRuns built on its own: real panes and a fake host, no window around them.
#include "BrowserTestSupport.h"
#include "FakeEngines.h"
#include "FakeOperationHost.h"
#include "Localization.h"
#include "NamingRuns.h"
#include "ScanProgress.h"
#include "ScenarioCache.h"
#include "TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace BrowserTest;

namespace {

// A note whose first line is a title; n keeps the two notes apart.
QByteArray titledNote(int n)
{
    return QStringLiteral("Topic %1 Plans\n\nWe planted tomatoes and beans along the south fence.").arg(n).toUtf8();
}

// NamingRuns alone: the run writes its results into the pane where it began, and applying makes
// one undo step.
TEST(NamingRunsAlone, OrganisingFillsThePaneItStartedInAndApplyingIsOneUndoStep)
{
    NamingTest::FakeEngines engines;
    // The folder starts with empty.txt; it gets no suggestion and is counted as the single kept
    // name.
    const QString folder = makeTree("naming-alone", {"empty.txt"});
    const QString other = makeTree("naming-alone-other", {"x.txt"});
    for (int n = 1; n <= 2; ++n)
        TestSupport::writeFile(folder + QString("/n%1.txt").arg(n), titledNote(n));
    PaneState pane(folder);
    PaneState otherPane(other);
    // The host sees both panes; its active member picks the pane that the naming run starts in.
    FakeOperationHost host({&pane, &otherPane});
    ScanProgress scan;
    ScenarioCache scenarios(host);
    NamingRuns runs(host, scan, scenarios);
    pane.go(folder, false);
    otherPane.go(other, false);
    settle();

    runs.organize();
    ASSERT_TRUE(scan.scanning());
    // Results must still reach the first pane, since the run keeps the pane it started in.
    host.active = &otherPane; // the user turns to the other pane while the run goes on
    ASSERT_TRUE(waitUntil([&] { return !scan.scanning(); }, 60000));

    QStringList ticked;
    QStringList wanted;
    for (const FileItem &item : pane.items()) {
        if (item.accept && item.suggestion) {
            ticked << item.name;
            wanted << *item.suggestion;
        }
    }
    // Only the two notes are ticked; empty.txt stays unticked.
    EXPECT_EQ(ticked, (QStringList{"n1.txt", "n2.txt"}));
    for (const FileItem &item : otherPane.items())
        EXPECT_FALSE(item.suggestion) << qPrintable(item.name);
    EXPECT_EQ(host.status(), L("AI 建议改名 %lld 个，保持原样 %lld 个 · 勾选后点「应用改名」", qint64(2), qint64(1)));
    ASSERT_EQ(wanted.size(), 2);

    // The first pane is made active again before applying its ticked renames.
    host.active = &pane;
    runs.applyRenames();
    ASSERT_TRUE(waitUntil([&] { return !scan.applying(); }));
    settle();
    QStringList made;
    for (const QString &name : std::as_const(wanted)) {
        made << folder + u'/' + name;
        EXPECT_TRUE(QFileInfo::exists(made.last())) << qPrintable(name);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "/n1.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/n2.txt"));
    ASSERT_EQ(host.undoHistory().steps().size(), 1);
    const UndoStep &step = host.undoHistory().steps().last();
    EXPECT_EQ(step.kind, OpKind::Rename);
    // Each pair maps an old path to its new one, in the order the items were listed.
    EXPECT_EQ(step.pairs, (QList<UndoLog::Pair>{{folder + "/n1.txt", made.at(0)}, {folder + "/n2.txt", made.at(1)}}));
    EXPECT_TRUE(host.refreshed.contains(folder));
    // After applying, the host selects exactly the renamed files.
    EXPECT_EQ(host.selected, made);
    EXPECT_EQ(host.status(), L("已改名 %lld 个（可撤销）", Count(2)));
    EXPECT_TRUE(names(pane.items()).contains(wanted.at(0))); // the pane was listed again
}

} // namespace
