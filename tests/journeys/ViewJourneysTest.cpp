// Journeys through the file views as they look: the grid's menu on the item it belongs
// to, and list columns that fit their pane.
#include "Journey.h"

#include "BrowserState.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "list/FileListModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

class ViewJourney : public Journey
{
protected:
    // A right click as the window system delivers it: the press opens the context menu.
    static void rightClick(QPoint global)
    {
        QWidget *top = widgetAt(global);
        ASSERT_TRUE(top) << "nothing on screen at " << global.x() << "," << global.y();
        top = top->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, top->mapFromGlobal(global));
        settle();
    }

    // The button of `segment` (object name) at `index`.
    QToolButton *segmentButton(const QString &segment, int index) const
    {
        const QList<QToolButton *> buttons = find(segment)->findChildren<QToolButton *>();
        return index < buttons.size() ? buttons.at(index) : nullptr;
    }
};

TEST_F(ViewJourney, ARightClickInTheGridSelectsItsItemAndTheMenuActsOnIt)
{
    const QString docs = folder(QStringLiteral("Documents"));
    for (const char *name : {"alpha.txt", "beta.txt", "gamma.txt"})
        TestSupport::writeFile(docs + u'/' + QString::fromLatin1(name), "x");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    // The icon view, by the top bar's switch; one item selected by a click.
    QToolButton *icons = segmentButton(QStringLiteral("viewModeSegment"), 1);
    ASSERT_TRUE(icons);
    click(centre(icons));
    QAbstractItemView *grid = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        grid = qobject_cast<QAbstractItemView *>(find(QStringLiteral("paneGrid")));
        return grid && grid->isVisible() && grid->model()->rowCount() == 3;
    }));
    const auto cellCentre = [&](const QString &name) {
        const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                           Qt::MatchExactly);
        return found.isEmpty() ? QPoint() : grid->viewport()->mapToGlobal(grid->visualRect(found.first()).center());
    };
    click(cellCentre(QStringLiteral("alpha.txt")));
    ASSERT_EQ(activePane().selection(), QSet<QString>{docs + QStringLiteral("/alpha.txt")});

    // A right click on another item: it becomes the selection, marked while the menu is open.
    const QString beta = docs + QStringLiteral("/beta.txt");
    rightClick(cellCentre(QStringLiteral("beta.txt")));
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 3000))
        << "the right click opened no menu";
    EXPECT_EQ(activePane().selection(), QSet<QString>{beta}) << "the menu opened without marking its item";
    const QModelIndexList marked = grid->selectionModel()->selectedIndexes();
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked.first().data().toString(), QStringLiteral("beta.txt"));

    // Its "copy path" takes that item.
    QAction *copyPath = menu->findChild<QAction *>(QStringLiteral("ctxCopyPath"));
    ASSERT_TRUE(copyPath);
    click(menu->mapToGlobal(menu->actionGeometry(copyPath).center()));
    EXPECT_TRUE(waitUntil([&] { return QApplication::clipboard()->text() == beta; }, 3000))
        << QApplication::clipboard()->text().toStdString();

    // The menu key, after Ctrl+Right moved the current item on without selecting it: the
    // menu is the current item's, and that item becomes the selection.
    ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
    click(cellCentre(QStringLiteral("alpha.txt")));
    press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(grid->currentIndex().data().toString(), QStringLiteral("beta.txt"));
    ASSERT_EQ(activePane().selection(), QSet<QString>{docs + QStringLiteral("/alpha.txt")});
    pressMenuKey();
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 3000))
        << "the menu key opened no menu";
    EXPECT_EQ(activePane().selection(), QSet<QString>{beta}) << "the menu opened without marking its item";
    copyPath = menu->findChild<QAction *>(QStringLiteral("ctxCopyPath"));
    ASSERT_TRUE(copyPath);
    QApplication::clipboard()->clear();
    click(menu->mapToGlobal(menu->actionGeometry(copyPath).center()));
    EXPECT_TRUE(waitUntil([&] { return QApplication::clipboard()->text() == beta; }, 3000))
        << QApplication::clipboard()->text().toStdString();
}

// Four panes in the smallest window: every list fits its pane, with no sideways scrolling,
// and the kind column is on screen.
TEST_F(ViewJourney, ListColumnsFitNarrowPanes)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + QStringLiteral("/Quarterly report of the regional office.pdf"), "x");
    TestSupport::writeFile(docs + QStringLiteral("/notes.txt"), "x");
    launch({docs}, QSize(1100, 640));
    ASSERT_TRUE(arrivedAt(docs));

    for (const int layout : {3, 1}) {
        SCOPED_TRACE(layout == 3 ? "four panes" : "two panes");
        QToolButton *button = segmentButton(QStringLiteral("layoutSegment"), layout);
        ASSERT_TRUE(button);
        click(centre(button));
        const int panes = layout + 1;
        ASSERT_TRUE(waitUntil([&] { return list(panes - 1) && list(panes - 1)->isVisible(); }));
        settle();
        for (int pane = 0; pane < panes; ++pane) {
            auto *table = qobject_cast<QTableView *>(list(pane));
            ASSERT_TRUE(table) << pane;
            ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() > 0; })) << pane;
            EXPECT_FALSE(table->horizontalScrollBar()->isVisible()) << "pane " << pane << " scrolls sideways";
            const int kind = FileListModel::KindColumn;
            ASSERT_FALSE(table->isColumnHidden(kind)) << pane;
            const int left = table->columnViewportPosition(kind);
            EXPECT_GE(left, 0) << pane;
            EXPECT_LE(left + table->columnWidth(kind), table->viewport()->width())
                << "pane " << pane << ": the kind column is cut";
            EXPECT_GE(table->columnWidth(FileListModel::NameColumn), 60) << "pane " << pane;
        }
    }
}

// A name keeps at least 150 px in two, three and four panes and once the "AI 建议名"
// column appears: the kind and the date shrink to their least widths (64 and 100 px) and
// then leave before the name is squeezed.
TEST_F(ViewJourney, NamesKeepTheirRoomInNarrowPanes)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + QStringLiteral("/Screenshot 2024-03-05 at 10.15.42.png"), "x");
    TestSupport::writeFile(docs + QStringLiteral("/scan.txt"),
                           "Harbour Union Trading Company Limited\nINVOICE\nInvoice Number: 1042\n"
                           "Invoice Date: March 5, 2024\nBill To:\nGlobex Corporation\nTotal Due: $1,234.50\n");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    const auto expectRoomForNames = [&](int pane) {
        auto *table = qobject_cast<QTableView *>(list(pane));
        ASSERT_TRUE(table) << pane;
        ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() > 0; })) << pane;
        settle();
        EXPECT_GE(table->columnWidth(FileListModel::NameColumn), 150) << "pane " << pane;
        const struct { int column; int least; } others[] = {
            {FileListModel::SuggestionColumn, 120},
            {FileListModel::SizeColumn, 56},
            {FileListModel::KindColumn, 64},
            {FileListModel::DateColumn, 100},
        };
        int used = table->columnWidth(FileListModel::NameColumn);
        for (const auto &other : others) {
            if (table->isColumnHidden(other.column))
                continue;
            EXPECT_GE(table->columnWidth(other.column), other.least) << "pane " << pane << ", column " << other.column;
            used += table->columnWidth(other.column);
        }
        EXPECT_LE(used, table->viewport()->width()) << "pane " << pane;
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible()) << "pane " << pane << " scrolls sideways";
    };

    for (const int layout : {1, 2, 3}) {
        const int panes = layout + 1;
        SCOPED_TRACE(panes);
        QToolButton *button = segmentButton(QStringLiteral("layoutSegment"), layout);
        ASSERT_TRUE(button);
        click(centre(button));
        ASSERT_TRUE(waitUntil([&] { return list(panes - 1) && list(panes - 1)->isVisible(); }));
        for (int pane = 0; pane < panes; ++pane)
            expectRoomForNames(pane);
    }

    // Two panes with the suggestion column.
    click(centre(segmentButton(QStringLiteral("layoutSegment"), 1)));
    ASSERT_TRUE(waitUntil([&] { return list(1) && list(1)->isVisible() && (!list(2) || !list(2)->isVisible()); }));
    click(rowCentre(QStringLiteral("scan.txt")));
    auto *organise = qobject_cast<QAbstractButton *>(find(QStringLiteral("organizeSelected")));
    ASSERT_TRUE(organise && organise->isVisible());
    click(centre(organise));
    auto *table = qobject_cast<QTableView *>(list(0));
    ASSERT_TRUE(waitUntil([&] { return !table->isColumnHidden(FileListModel::SuggestionColumn); }, 20000))
        << "no suggestion column after organising";
    expectRoomForNames(0);
}

} // namespace
