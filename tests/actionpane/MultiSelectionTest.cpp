// The multi-selection content: summary, the AI batch button and what each action gets.
#include "ActionContentSupport.h"
#include "Archive.h"
#include "DisplayHelpers.h"
#include "Localization.h"
#include "WindowTestSupport.h"
#include "action/MultiSelectionView.h"

#include <QDir>
#include <QGridLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ActionTest;

namespace {

// Each test calls open first, which builds a folder named after the test and a host on it, then
// selectAndDraw. m_language is declared before m_host, so the host is built after the language is
// set and destroyed before it is restored.
class Multi : public ::testing::Test
{
protected:
    // Selects `names` of the folder and hands the view the values the pane gathers.
    void selectAndDraw(const QStringList &names)
    {
        QSet<QString> selection;
        for (const QString &name : names)
            selection << path(name);
        // The selection is set first because selectedFiles and selectedURLs read it. The view gets
        // these values only through setValues here, so a later setSelection leaves the drawing as
        // it was; the last two tests rely on that to tell drawn items from the selection of the
        // moment.
        m_host->state.activePane()->setSelection(selection);
        const PaneState::SelectedFiles files = m_host->model.selectedFiles();
        m_host->view->setValues(m_host->model.selectedURLs(), files.total, files.paths);
    }
    void open(const QStringList &entries)
    {
        // The test's own name keeps each test's tree apart from the others.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_folder = makeTree(QStringLiteral("multi-") + name, entries);
        m_host = std::make_unique<Host<MultiSelectionView>>(m_folder);
    }
    QString path(const QString &name) const { return m_folder + u'/' + name; }
    MultiSelectionView *view() const { return m_host->view; }
    ActionButton *button(const char *name) const { return view()->findChild<ActionButton *>(QString::fromLatin1(name)); }

    ScopedLanguage m_language{QStringLiteral("zh-Hans")};
    QString m_folder;
    std::unique_ptr<Host<MultiSelectionView>> m_host;
};

} // namespace

TEST_F(Multi, CountSizeAndTheAIButtonFollowTheSelection)
{
    open({"a.txt", "b.txt", "c.txt", "d/", "e/"});
    // Sizes 1536 and 512 sum to 2048 bytes, which the size line shows as 2.0 KB.
    makeFile(path("a.txt"), 1536);
    makeFile(path("b.txt"), 512);
    // The files were resized after the listing was made, so it is refreshed and settled to hold
    // the new sizes before anything is selected.
    m_host->state.softRefresh();
    settle();
    selectAndDraw({"a.txt", "b.txt"});
    EXPECT_EQ(labelText(view(), "multiCount"), L("%lld 个项目", Count(2)));
    EXPECT_EQ(labelText(view(), "multiSize"), L("共 %@", sizeStr(2048)));
    EXPECT_EQ(labelText(view(), "multiSize"), "共 2.0 KB");
    // The batch button counts files only: two here.
    EXPECT_EQ(labelText(view(), "multiOrganize"), L("AI 批量起名（%lld 个文件）", Count(2)));
    EXPECT_TRUE(shown(view(), "multiOrganize"));

    // With only folders selected there is nothing to name, so the batch button hides while
    // compress and trash stay.
    selectAndDraw({"d", "e"});
    EXPECT_FALSE(shown(view(), "multiOrganize"));
    EXPECT_TRUE(shown(view(), "multiCompress"));
    EXPECT_TRUE(shown(view(), "multiTrash"));
    // Folders show "--" as their size: none is summed, and no total is shown.
    EXPECT_FALSE(shown(view(), "multiSize"));

    selectAndDraw({"a.txt", "b.txt", "c.txt", "d", "e"});
    EXPECT_EQ(labelText(view(), "multiCount"), L("%lld 个项目", Count(5)));
    EXPECT_EQ(labelText(view(), "multiSize"), "共 2.0 KB") << "the folders' own blocks are counted";
    // Of the five items only a.txt, b.txt and c.txt are files, so the batch count is 3 while the
    // item count is 5.
    EXPECT_EQ(labelText(view(), "multiOrganize"), L("AI 批量起名（%lld 个文件）", Count(3)));
    EXPECT_TRUE(button("multiOrganize")->isEnabled());
    EXPECT_TRUE(button("multiOrganize")->isHero());
}

TEST_F(Multi, TheGridHoldsItsFourActionsInOrderAndTrashBelow)
{
    open({"a.txt", "b.txt"});
    selectAndDraw({"a.txt", "b.txt"});
    auto *grid = view()->findChild<QGridLayout *>();
    ASSERT_TRUE(grid);
    // itemAtPosition is read as (row, column), so the grid is two by two with compress and new
    // folder in the top row.
    const auto at = [&](int row, int column) { return grid->itemAtPosition(row, column)->widget()->objectName(); };
    EXPECT_EQ(at(0, 0), "multiCompress");
    EXPECT_EQ(at(0, 1), "multiNewFolder");
    EXPECT_EQ(at(1, 0), "multiCopy");
    EXPECT_EQ(at(1, 1), "multiReveal");
    EXPECT_EQ(button("multiReveal")->label(), "在文件管理器中显示");
    EXPECT_EQ(button("multiCompress")->label(), "压缩为 ZIP");
    // Trash sits outside the grid: its top edge lies below the copy button's bottom.
    EXPECT_GT(button("multiTrash")->geometry().top(), button("multiCopy")->geometry().bottom());
    // Equal stretch gives both columns the same width.
    EXPECT_EQ(grid->columnStretch(0), grid->columnStretch(1));
}

TEST_F(Multi, BatchNamingAnalysesOnlyTheSelectedFiles)
{
    // The tree holds only folders; the four text files are written next with identical content, so
    // any difference in naming comes from the selection alone.
    open({"d/", "e/"});
    // "n4.txt" reads as the others but is not selected: it is neither analysed nor named.
    for (const char *name : {"n1.txt", "n2.txt", "n3.txt", "n4.txt"})
        writeFile(path(QString::fromLatin1(name)), "Topic Plans\n\nWe planted tomatoes and beans along the south fence.");
    m_host->state.softRefresh();
    settle();
    selectAndDraw({"n1.txt", "n2.txt", "n3.txt", "d", "e"});
    QStringList statuses;
    // The status log is connected before the click so every progress message of the scan is
    // caught.
    QObject::connect(&m_host->state, &BrowserState::statusChanged, &m_host->state,
                     [&] { statuses << m_host->state.status(); });
    button("multiOrganize")->click();
    EXPECT_FALSE(m_host->state.scan().scanning()); // started from a task, the click returns at once
    // Progress counts against the three selected files; 60000 ms allows for a slow analysis.
    ASSERT_TRUE(waitUntil([&] { return statuses.contains(L("分析中… %lld/%lld", qint64(3), qint64(3))); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return !m_host->state.scan().scanning(); }, 60000));
    EXPECT_TRUE(statuses.contains(L("分析中… %lld/%lld", qint64(1), qint64(3))));
    // No 4/4 message means the unselected fourth file never entered the count.
    EXPECT_FALSE(statuses.contains(L("分析中… %lld/%lld", qint64(4), qint64(4))));
    int named = 0;
    for (const FileItem &item : m_host->state.activePane()->items()) {
        if (item.name == QLatin1String("n4.txt"))
            EXPECT_FALSE(item.suggestion.has_value()) << "an unselected file was named";
        else if (item.name.startsWith(u'n'))
            named += item.suggestion.has_value();
    }
    EXPECT_EQ(named, 3);
}

TEST_F(Multi, CompressAndRevealGetEverySelectedItem)
{
    open({"a.txt", "b.txt", "c.txt", "d/", "e/"});
    selectAndDraw({"a.txt", "b.txt", "c.txt", "d", "e"});
    button("multiCompress")->click();
    ASSERT_TRUE(waitUntil([&] { return m_host->state.status().startsWith(L("已压缩为 %@", QString())); }));
    // Compressing leaves the new archive as the pane's selection, so its first entry is the
    // archive path.
    const QString archive = *m_host->state.activePane()->selection().cbegin();
    QTemporaryDir out;
    // A returned value from extract is an error; none means the archive unpacked.
    ASSERT_FALSE(Archive::extract(archive, out.path()).has_value());
    QStringList entries = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"a.txt", "b.txt", "c.txt", "d", "e"}));

    // Reveal shows the items of the drawing: with no file manager on the bus, the pane
    // shows them selected in their folder.
    selectAndDraw({"a.txt", "b.txt", "c.txt", "d", "e"});
    // The selection is narrowed to one file after drawing; the wait for five selected items shows
    // that reveal uses the five drawn items.
    m_host->state.activePane()->setSelection({path("a.txt")});
    button("multiReveal")->click();
    EXPECT_TRUE(waitUntil([&] { return m_host->state.activePane()->selection().size() == 5; }));
}

TEST_F(Multi, TrashAndBatchNamingUseTheSelectionOfTheMoment)
{
    open({"a.txt", "b.txt", "c.txt"});
    selectAndDraw({"a.txt", "b.txt"});
    // Drawn with a.txt and b.txt, then only c.txt selected: trash removes c.txt and leaves the
    // drawn files, so it acts on the current selection.
    m_host->state.activePane()->setSelection({path("c.txt")});
    button("multiTrash")->click();
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(path("c.txt")); }));
    EXPECT_TRUE(QFileInfo::exists(path("a.txt")));
    EXPECT_TRUE(QFileInfo::exists(path("b.txt")));

    selectAndDraw({"a.txt", "b.txt"});
    // Likewise narrowed to a.txt after drawing two, batch naming reports 1/1 rather than 2/2.
    m_host->state.activePane()->setSelection({path("a.txt")});
    QStringList statuses;
    QObject::connect(&m_host->state, &BrowserState::statusChanged, &m_host->state,
                     [&] { statuses << m_host->state.status(); });
    button("multiOrganize")->click();
    ASSERT_TRUE(waitUntil([&] { return !statuses.isEmpty() && !m_host->state.scan().scanning(); }, 60000));
    EXPECT_TRUE(statuses.contains(L("分析中… %lld/%lld", qint64(1), qint64(1))));
}
