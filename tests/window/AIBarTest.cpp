// The AI bar on a real window model over temporary folders: which controls show and are
// enabled in each state, the texts it formats, the date-prefix switch over the shared
// naming store, and following the active pane.
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "NamingTemplate.h"
#include "PaneState.h"
#include "WindowTestSupport.h"
#include "window/AIBar.h"

#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace BrowserTest;
using namespace Qt::StringLiterals;

namespace {

// Each fixture pairs a BrowserState with an AIBar built over it. The bar is made only after the
// pane has gone to the folder and settled, so its first update sees a listed folder. The bar is
// deleted in the destructor body, before the state member is destroyed.
struct Bar
{
    BrowserState state;
    AIBar *bar = nullptr;

    // Steps run in this order: the active pane goes to the folder, the layout is set, and one
    // settle lets the listings finish. Only then is the bar created, sized to a fixed 1000 px
    // width and its own hinted height, and shown. The final processEvents lets show and layout
    // events run before a test reads any geometry.
    explicit Bar(const QString &folder, PaneLayout layout = PaneLayout::Single)
    {
        state.activePane()->go(folder, false);
        // The layout is set before the settle, so any panes it adds are listed by the same wait.
        state.setLayout(layout);
        settle();
        bar = new AIBar(state);
        // The height comes from sizeHint rather than a constant, so the height tests measure the
        // bar's natural single row.
        bar->resize(1000, bar->sizeHint().height());
        bar->show();
        QCoreApplication::processEvents();
    }
    // Deleting the bar and then settling lets the bar's pending work drain while the state it was
    // built on still exists.
    ~Bar()
    {
        delete bar;
        settle();
    }
    // Finds a button by object name. A missing one is recorded as a failure that names it, and
    // nullptr is still returned.
    QPushButton *button(const char *name) const
    {
        auto *found = bar->findChild<QPushButton *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // These two lookups record no failure of their own when the widget is absent.
    QCheckBox *datePrefix() const { return bar->findChild<QCheckBox *>(QStringLiteral("datePrefix")); }
    QProgressBar *progress() const { return bar->findChild<QProgressBar *>(QStringLiteral("scanProgress")); }
    // Lets the bar's coalesced update run.
    void apply() const { QCoreApplication::processEvents(); }
    // Joins the active pane's current folder and a name with '/', giving the key the selection and
    // naming stores use. For the "apply" tree and "a.txt" this is "<tree>/a.txt". Because it reads
    // the active pane, the result follows whichever pane is active.
    QString path(const QString &name) { return state.activePane()->current() + u'/' + name; }
};

// Builds a fresh tree holding three files and two folders; the two entries ending in '/' are the
// folders. The table's "only folders selected" row picks these to show that folders do not count
// toward the selected number.
QString folder(const QString &name)
{
    return makeTree(name, {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.pdf"),
                           QStringLiteral("sub/"), QStringLiteral("sub2/")});
}

// Writes a whole template to the shared store. Style and separator are always ymd and hyphen, so a
// later check can prove that the date switch changed only the position.
void useTemplate(NamingTemplate::DatePosition position)
{
    NamingTemplate value;
    value.datePosition = position;
    value.dateStyle = NamingTemplate::DateStyle::ymd;
    value.separator = NamingTemplate::Separator::hyphen;
    NamingStore::shared().setTemplate(value);
}

} // namespace

TEST(AIBar, ShowsAndEnablesEachControlAsTheWindowStateSays)
{
    ScopedLanguage zh(QStringLiteral("zh-Hans"));
    struct Case
    {
        const char *what;
        bool scanning;
        QStringList selected;
        QStringList suggested; // files with a proposal
        QStringList accepted;  // of those, the ticked ones
        bool undo;
        // Expected:
        bool organizeSelectedShown;
        QString organizeSelectedText;
        bool clearShown;
        QString applyText;
        bool applyEnabled;
    };
    // Counts come from files only, never folders. With a.txt and sub selected, the organize button
    // reads (1). In the last row two files have proposals and one is ticked, so apply reads (1)
    // and is enabled; the clear button shows because proposals exist, and the pushed step shows
    // undo.
    const QList<Case> cases = {
        {"idle", false, {}, {}, {}, false, false, {}, false, "应用改名(0)", false},
        {"only folders selected", false, {"sub", "sub2"}, {}, {}, false, false, {}, false, "应用改名(0)", false},
        {"one file and a folder selected", false, {"a.txt", "sub"}, {}, {}, false, true, "整理选中(1)", false,
         "应用改名(0)", false},
        {"scanning", true, {"a.txt", "b.txt"}, {}, {}, false, true, "整理选中(2)", false, "应用改名(0)", false},
        {"proposals none accepted", false, {}, {"a.txt", "b.txt"}, {}, false, false, {}, true, "应用改名(0)", false},
        {"one accepted", false, {}, {"a.txt", "b.txt"}, {"b.txt"}, true, false, {}, true, "应用改名(1)", true},
    };
    // Every case builds its own bar over its own tree, so no selections, proposals or steps carry
    // over from an earlier row.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The tree name is the case text with spaces turned into hyphens. For example, "only
        // folders selected" becomes "table-only-folders-selected".
        Bar b(folder(QStringLiteral("table-%1").arg(QString::fromLatin1(c.what).replace(u' ', u'-'))));
        QSet<QString> selection;
        for (const QString &name : c.selected)
            selection << b.path(name);
        b.state.activePane()->setSelection(selection);
        // A proposal's new name is the old one with "new-" in front, for example "new-a.txt". Only
        // its existence matters here.
        for (const QString &name : c.suggested)
            b.state.naming().setSuggestion(b.path(name), QStringLiteral("new-") + name);
        for (const QString &name : c.accepted)
            b.state.naming().setAccept(b.path(name), true);
        // The pushed step carries no operations. The bar only looks at whether the history has a
        // step.
        if (c.undo)
            b.state.undoHistory().push(QStringLiteral("重命名"), OpKind::Rename, {}, Reversal::MoveBack, Recording::None);
        b.state.scan().setScanning(c.scanning);
        // Progress is set to a quarter in every row but checked only while scanning. The expected
        // value is maximum / 4, whatever maximum the bar uses.
        b.state.scan().setProgress(0.25);
        // All the changes above are made first and then applied in one coalesced update, as they
        // would be after a burst of state changes.
        b.apply();

        EXPECT_TRUE(b.bar->findChild<QWidget *>(QStringLiteral("modelStatus"))->isVisible());
        EXPECT_TRUE(b.datePrefix()->isVisible() && b.datePrefix()->isEnabled());
        EXPECT_EQ(b.button("organizeFolder")->text(), "整理本夹");
        // Organizing the folder is shown in every state, but it is blocked while a scan runs.
        EXPECT_EQ(b.button("organizeFolder")->isEnabled(), !c.scanning);
        EXPECT_EQ(b.button("organizeSelected")->isVisible(), c.organizeSelectedShown);
        if (c.organizeSelectedShown) {
            EXPECT_EQ(b.button("organizeSelected")->text(), c.organizeSelectedText);
            EXPECT_EQ(b.button("organizeSelected")->isEnabled(), !c.scanning);
        }
        EXPECT_TRUE(b.button("batchRename")->isVisible() && b.button("batchRename")->isEnabled())
            << "batch rename is offered even while an analysis runs";
        EXPECT_EQ(b.progress()->isVisible(), c.scanning);
        // The 100 px cap is checked in every row, including rows where the bar is hidden.
        EXPECT_LE(b.progress()->width(), 100);
        if (c.scanning) {
            EXPECT_GE(b.progress()->width(), 40) << "the progress bar gives up width, down to a short bar";
        }
        if (c.scanning) {
            EXPECT_EQ(b.progress()->value(), b.progress()->maximum() / 4);
        }
        EXPECT_EQ(b.button("clearSuggestions")->isVisible(), c.clearShown);
        EXPECT_EQ(b.button("undoStep")->isVisible(), c.undo);
        EXPECT_TRUE(b.button("applyRenames")->isVisible());
        EXPECT_EQ(b.button("applyRenames")->text(), c.applyText);
        EXPECT_EQ(b.button("applyRenames")->isEnabled(), c.applyEnabled);

        // The end of a scan takes the progress bar away at once and enables organising.
        b.state.scan().setScanning(false);
        // The coalesced update has to run again before the end of the scan shows.
        b.apply();
        EXPECT_FALSE(b.progress()->isVisible());
        EXPECT_TRUE(b.button("organizeFolder")->isEnabled());
    }
}

TEST(AIBar, AppliesAcceptedRenamesAsOneStepThatItsUndoButtonReverts)
{
    ScopedLanguage zh(QStringLiteral("zh-Hans"));
    Bar b(folder(QStringLiteral("apply")));
    b.state.naming().setSuggestion(b.path(QStringLiteral("a.txt")), QStringLiteral("alpha.txt"));
    b.state.naming().setSuggestion(b.path(QStringLiteral("b.txt")), QStringLiteral("beta.txt"));
    b.state.naming().setAccept(b.path(QStringLiteral("a.txt")), true);
    b.state.naming().setAccept(b.path(QStringLiteral("b.txt")), true);
    b.apply();
    // Two accepted proposals give the count of 2 on the apply button.
    ASSERT_EQ(b.button("applyRenames")->text(), "应用改名(2)");

    QTest::mouseClick(b.button("applyRenames"), Qt::LeftButton);
    // Applying finishes asynchronously. Waiting until applying is over and the history holds
    // exactly one step proves that both renames were recorded as a single step.
    ASSERT_TRUE(waitUntil([&] { return !b.state.scan().applying() && b.state.undoHistory().steps().size() == 1; }));
    // The settle lets the listing catch up with the renamed files, and the apply that follows
    // shows the new undo step on the bar.
    settle();
    b.apply();
    EXPECT_TRUE(QFile::exists(b.path(QStringLiteral("alpha.txt"))));
    EXPECT_TRUE(QFile::exists(b.path(QStringLiteral("beta.txt"))));
    QPushButton *undo = b.button("undoStep");
    ASSERT_TRUE(undo->isVisible());
    // The expected text is the verb glued directly to the step's name.
    EXPECT_EQ(undo->text(), QStringLiteral("撤销") + b.state.undoHistory().undoName()) << "no space between verb and name";

    QTest::mouseClick(undo, Qt::LeftButton);
    // Undo also runs asynchronously, so the wait lasts until both original names exist again.
    ASSERT_TRUE(waitUntil([&] {
        return QFile::exists(b.path(QStringLiteral("a.txt"))) && QFile::exists(b.path(QStringLiteral("b.txt")));
    }));
    settle();
    b.apply();
    EXPECT_FALSE(QFile::exists(b.path(QStringLiteral("alpha.txt"))));
    EXPECT_FALSE(b.button("undoStep")->isVisible()) << "no step left";

    // A step named from data shows its "&" rather than taking it for a mnemonic.
    b.state.undoHistory().push(QStringLiteral("移动 R&D"), OpKind::Move, {}, Reversal::MoveBack, Recording::None);
    b.apply();
    // The step's name "移动 R&D" appears with its "&" doubled to "&&", so the button shows a literal
    // ampersand and takes no shortcut from it.
    EXPECT_EQ(b.button("undoStep")->text(), "撤销移动 R&&D");

    // Clearing the proposals hides its own button.
    b.state.naming().setSuggestion(b.path(QStringLiteral("a.txt")), QStringLiteral("x.txt"));
    b.apply();
    ASSERT_TRUE(b.button("clearSuggestions")->isVisible());
    QTest::mouseClick(b.button("clearSuggestions"), Qt::LeftButton);
    b.apply();
    // The click clears every proposal, not only the one just set.
    EXPECT_EQ(b.state.summary().suggestedCount(), 0);
    EXPECT_FALSE(b.button("clearSuggestions")->isVisible());

    QTest::mouseClick(b.button("batchRename"), Qt::LeftButton);
    // Batch rename does not run a rename itself; it raises the sheet flag in the state.
    EXPECT_TRUE(b.state.sheets().showBatchRename());
}

TEST(AIBar, TheSelectedCountFollowsTheActivePane)
{
    ScopedLanguage zh(QStringLiteral("zh-Hans"));
    Bar b(folder(QStringLiteral("panes")), PaneLayout::Dual);
    ASSERT_EQ(b.state.panes().size(), 2);
    PaneState *first = b.state.panes().at(0);
    PaneState *second = b.state.panes().at(1);
    // The second pane goes to the first pane's folder, so both panes list the same files and their
    // counts differ only by selection.
    second->go(first->current(), false);
    settle();
    // The first pane selects two files and the second selects one, so each activation shows a
    // different count.
    first->setSelection({first->current() + QStringLiteral("/a.txt"), first->current() + QStringLiteral("/b.txt")});
    second->setSelection({second->current() + QStringLiteral("/c.pdf")});

    b.state.setActivePane(0);
    b.apply();
    EXPECT_EQ(b.button("organizeSelected")->text(), "整理选中(2)");
    b.state.setActivePane(1);
    b.apply();
    EXPECT_EQ(b.button("organizeSelected")->text(), "整理选中(1)");
    // The pane left behind no longer drives the bar; the active one does.
    first->setSelection({});
    second->setSelection({second->current() + QStringLiteral("/a.txt"), second->current() + QStringLiteral("/b.txt"),
                          second->current() + QStringLiteral("/c.pdf")});
    b.apply();
    EXPECT_EQ(b.button("organizeSelected")->text(), "整理选中(3)");
    second->setSelection({});
    b.apply();
    // An empty selection in the active pane hides the organize-selected button altogether.
    EXPECT_FALSE(b.button("organizeSelected")->isVisible());
}

TEST(AIBar, TheDateSwitchRestoresTheRememberedPositionInEveryWindowAndAfterARestart)
{
    ScopedLanguage zh(QStringLiteral("zh-Hans"));
    // Starting from a suffix position is what makes the later check meaningful. Turning the switch
    // back on must restore suffix, not default to prefix.
    useTemplate(NamingTemplate::DatePosition::suffix);
    Bar one(folder(QStringLiteral("date-one")));
    Bar two(folder(QStringLiteral("date-two")));
    // The switch is checked for any position other than none, including suffix, even though its
    // label says prefix.
    ASSERT_TRUE(one.datePrefix()->isChecked());
    EXPECT_EQ(one.datePrefix()->text(), "日期前缀");

    // Clicking the switch writes position none to the shared store and keeps the style and
    // separator as they were.
    QTest::mouseClick(one.datePrefix(), Qt::LeftButton);
    NamingTemplate off = NamingStore::shared().currentTemplate();
    EXPECT_EQ(off.datePosition, NamingTemplate::DatePosition::none);
    EXPECT_EQ(off.dateStyle, NamingTemplate::DateStyle::ymd);
    EXPECT_EQ(off.separator, NamingTemplate::Separator::hyphen);
    EXPECT_FALSE(one.datePrefix()->isChecked());
    EXPECT_FALSE(two.datePrefix()->isChecked()) << "the other window follows";
    // A newly constructed store reads the same template, so the change was saved beyond the shared
    // instance.
    EXPECT_EQ(NamingStore().currentTemplate(), off) << "stored for the next run";

    // The second bar turns the switch back on, and the first bar follows it, just as the second
    // followed the first.
    QTest::mouseClick(two.datePrefix(), Qt::LeftButton);
    const NamingTemplate on = NamingStore::shared().currentTemplate();
    EXPECT_EQ(on.datePosition, NamingTemplate::DatePosition::suffix) << "on restores the suffix, not the prefix";
    EXPECT_EQ(on.separator, NamingTemplate::Separator::hyphen);
    EXPECT_TRUE(one.datePrefix()->isChecked());
    EXPECT_EQ(NamingStore().currentTemplate().datePosition, NamingTemplate::DatePosition::suffix);

    // A change made elsewhere (the settings page) shows too.
    useTemplate(NamingTemplate::DatePosition::none);
    EXPECT_FALSE(one.datePrefix()->isChecked());
    useTemplate(NamingTemplate::DatePosition::prefix);
    EXPECT_TRUE(two.datePrefix()->isChecked());
}

TEST(AIBar, SpeaksEnglishAfterALanguageSwitch)
{
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    Bar b(folder(QStringLiteral("english")));
    b.state.activePane()->setSelection({b.path(QStringLiteral("a.txt"))});
    b.apply();
    // The language switch happens while the bar is live, and the coalesced update then relabels
    // it.
    language.set(QStringLiteral("en"));
    b.apply();
    EXPECT_EQ(b.button("organizeFolder")->text(), "Organise Folder");
    // The texts still carry their counts: one selected file and no accepted proposals.
    EXPECT_EQ(b.button("organizeSelected")->text(), "Organise (1)");
    EXPECT_EQ(b.button("applyRenames")->text(), "Apply (0)");
    EXPECT_EQ(b.datePrefix()->text(), "Date Prefix");
}

TEST(AIBar, StaysOneRowOfTheSameHeightAtAnyWidthWithEveryLabelWhole)
{
    ScopedLanguage en(QStringLiteral("en"));
    Bar b(folder(QStringLiteral("narrow")));
    // The height is measured in the idle state, before any control that only appears with state is
    // shown.
    const int idleHeight = b.bar->height();
    // Selection, an accepted proposal, an undo step and a running scan together make every control
    // visible at once, the widest row the bar can have.
    b.state.activePane()->setSelection({b.path(QStringLiteral("a.txt")), b.path(QStringLiteral("b.txt"))});
    b.state.naming().setSuggestion(b.path(QStringLiteral("a.txt")), QStringLiteral("alpha.txt"));
    b.state.naming().setAccept(b.path(QStringLiteral("a.txt")), true);
    b.state.undoHistory().push(QStringLiteral("AI rename"), OpKind::Rename, {}, Reversal::MoveBack, Recording::None);
    b.state.scan().setScanning(true);
    b.apply();
    EXPECT_EQ(b.bar->height(), idleHeight) << "the bar's height follows its state";

    // The names are listed in their left-to-right order in the row, which is what the overlap
    // check relies on.
    const char *names[] = {"organizeFolder", "organizeSelected", "batchRename", "clearSuggestions", "undoStep",
                           "applyRenames"};
    // Widths go from roomy to narrow. At the narrowest, commands must move into the overflow menu.
    for (int width : {1400, 700, 560, 420}) {
        SCOPED_TRACE(width);
        b.bar->resize(width, b.bar->height());
        b.apply();
        ASSERT_EQ(b.bar->width(), width);
        EXPECT_EQ(b.bar->height(), idleHeight);
        // The vertical centre of the apply button is the reference line that every visible control
        // must sit on.
        const int middle = b.button("applyRenames")->geometry().center().y();
        int right = 0;
        QStringList inMenu;
        QPushButton *more = b.button("aiBarMore");
        // The overflow menu is opened only to read its action texts, then closed, so the menu
        // state does not leak into the next width.
        if (more->isVisible()) {
            QTest::mouseClick(more, Qt::LeftButton);
            auto *menu = b.bar->findChild<QMenu *>(QStringLiteral("aiBarMoreMenu"));
            for (const QAction *action : menu->actions())
                inMenu << action->text();
            menu->close();
        }
        for (const char *name : names) {
            const QPushButton *button = b.button(name);
            if (!button->isVisible()) {
                // At narrow widths the undo button's text shrinks to "Undo", while the menu
                // carries the full step name. So a hidden undo button is matched by either text.
                EXPECT_TRUE(inMenu.contains(button->text()) || inMenu.contains(u"Undo AI rename"_s))
                    << name << " is neither in the row nor in the menu";
                continue;
            }
            const QRect rect = button->geometry();
            EXPECT_GE(rect.width(), button->sizeHint().width()) << name << " is cut";
            EXPECT_LE(std::abs(rect.center().y() - middle), 1) << name << " is on another row";
            EXPECT_GE(rect.left(), right) << name << " covers the control before it";
            EXPECT_LE(rect.right(), b.bar->width()) << name << " is cut off";
            // Each control's right edge becomes the minimum left edge allowed for the next one.
            right = rect.right();
        }
        EXPECT_TRUE(b.button("applyRenames")->isVisible()) << "applying always stays in the row";
        if (b.datePrefix()->isVisible()) {
            EXPECT_GE(b.datePrefix()->width(), b.datePrefix()->sizeHint().width()) << "the date switch is cut";
        } else {
            EXPECT_TRUE(inMenu.contains(b.datePrefix()->text())) << "the date switch is neither in the row nor in the menu";
        }
        // The progress bar must end before the more button, or before the clear button when no
        // menu is offered.
        EXPECT_LE(b.progress()->geometry().right(), more->isVisible() ? more->x() : b.button("clearSuggestions")->x());
    }

    // With room, every command says all; the undo button names its step.
    b.bar->resize(1400, b.bar->height());
    b.apply();
    for (const char *name : names)
        EXPECT_GE(b.button(name)->width(), b.button(name)->sizeHint().width()) << name;
    EXPECT_EQ(b.button("undoStep")->text(), "Undo AI rename");
    EXPECT_EQ(b.button("organizeFolder")->text(), "Organise Folder");

    // Narrow: the undo button gives up the step's name first, and says it as its tooltip.
    b.bar->resize(420, b.bar->height());
    b.apply();
    EXPECT_EQ(b.button("undoStep")->text(), "Undo");
    EXPECT_EQ(b.button("undoStep")->toolTip(), "Undo AI rename");
    EXPECT_TRUE(b.button("aiBarMore")->isVisible()) << "the commands that have no room are in the menu";
}
