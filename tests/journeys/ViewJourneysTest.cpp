// Journeys through the file views as they look: the grid's menu on the item it belongs
// to, and list columns that keep every value readable in narrow panes.
#include "Journey.h"

#include "BrowserState.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "DisplayHelpers.h"
#include "PaintedText.h"
#include "list/FileListModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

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

// The least width of each column of the list.
struct ColumnLeast
{
    int column;
    int least;
};
constexpr ColumnLeast columnLeasts[] = {
    {FileListModel::NameColumn, 150},
    // A proposal keeps its full width, sideways scrolling or not: it is what Apply writes.
    {FileListModel::SuggestionColumn, 240},
    {FileListModel::SizeColumn, 56},
    {FileListModel::KindColumn, 64},
    {FileListModel::DateColumn, 100},
};

class ListColumnsJourney : public ViewJourney, public ::testing::WithParamInterface<const char *>
{
protected:
    // Turns the wheel sideways over `table` until the cells of `column` lie wholly in view.
    static bool scrollIntoView(QTableView *table, int column)
    {
        for (int turn = 0; turn < 100; ++turn) {
            const int left = table->columnViewportPosition(column);
            const int right = left + table->columnWidth(column);
            if (left >= 0 && right <= table->viewport()->width())
                return true;
            const QPoint at = table->viewport()->rect().center();
            const int notches = left < 0 ? 1 : -1;
            QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(120 * notches, 0),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(table->viewport(), &wheel);
            settle();
        }
        return false;
    }

    // Turns the wheel sideways over `table` by `notches` (positive: towards the left).
    static void turnWheel(QTableView *table, int notches)
    {
        const QPoint at = table->viewport()->rect().center();
        QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(120 * notches, 0),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &wheel);
        settle();
    }

    // From the far left to the far right, one notch at a time: no date is drawn past the
    // edge of the view, where it would be cut into a fragment that reads as another date
    // ("2026-12-1", "2026-").
    static void expectNoDateCutByTheEdges(QTableView *table)
    {
        QScrollBar *bar = table->horizontalScrollBar();
        for (int turn = 0; turn < 100 && bar->value() > bar->minimum(); ++turn)
            turnWheel(table, 1);
        for (int turn = 0; turn < 100; ++turn) {
            const QRect view = table->viewport()->rect();
            for (const Shots::PaintedText &text : Shots::paintedTexts(table->viewport())) {
                const QModelIndex cell = table->indexAt(text.rect.center());
                if (cell.column() != FileListModel::DateColumn)
                    continue;
                EXPECT_TRUE(view.adjusted(-1, 0, 1, 0).contains(text.rect))
                    << "date " << text.text.toStdString() << " drawn past the edge at scroll " << bar->value();
            }
            if (bar->value() >= bar->maximum())
                break;
            turnWheel(table, -1);
        }
    }

    // What each visible row paints in `column`, by row, once the column is scrolled into view.
    static QMap<int, QString> paintedColumn(QTableView *table, int column)
    {
        QMap<int, QString> cells;
        if (!scrollIntoView(table, column))
            return cells;
        const QList<Shots::PaintedText> texts = Shots::paintedTexts(table->viewport());
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QRect cell = table->visualRect(table->model()->index(row, column));
            if (!table->viewport()->rect().contains(cell))
                continue;
            QString shown;
            for (const Shots::PaintedText &text : texts) {
                if (cell.contains(text.rect.center()))
                    shown += text.text;
            }
            cells.insert(row, shown);
        }
        return cells;
    }

    void expectReadableColumns(int pane)
    {
        auto *table = qobject_cast<QTableView *>(list(pane));
        ASSERT_TRUE(table) << pane;
        ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() > 0; })) << pane;
        settle();
        const QAbstractItemModel *model = table->model();

        // Every column at least as wide as its minimum; size, kind and date always there;
        // sideways scrolling exactly when the pane is narrower than the columns together.
        int least = 0;
        int used = 0;
        for (const ColumnLeast &c : columnLeasts) {
            if (c.column == FileListModel::SuggestionColumn && table->isColumnHidden(c.column))
                continue;
            EXPECT_FALSE(table->isColumnHidden(c.column)) << "column " << c.column << " is left out";
            EXPECT_GE(table->columnWidth(c.column), c.least) << "column " << c.column;
            least += c.least;
            used += table->columnWidth(c.column);
        }
        EXPECT_GE(used, table->viewport()->width()) << "the columns leave the pane's right part empty";
        EXPECT_EQ(table->horizontalScrollBar()->maximum() > 0, least > table->viewport()->width())
            << "minimums " << least << " in " << table->viewport()->width() << " px";

        // A kind is whole or cut at its end.
        const QMap<int, QString> kinds = paintedColumn(table, FileListModel::KindColumn);
        EXPECT_FALSE(kinds.isEmpty());
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
            const QString kind = model->index(it.key(), FileListModel::KindColumn).data().toString();
            const QString &shown = it.value();
            const bool cutAtEnd = shown.endsWith(u'…') && shown.size() > 1 && kind.startsWith(shown.chopped(1).trimmed());
            EXPECT_TRUE(shown == kind || cutAtEnd)
                << "kind " << kind.toStdString() << " shows as " << shown.toStdString();
        }
        // A date is whole: with its time, without, or without its century.
        const QMap<int, QString> dates = paintedColumn(table, FileListModel::DateColumn);
        EXPECT_FALSE(dates.isEmpty());
        for (auto it = dates.cbegin(); it != dates.cend(); ++it) {
            const QDateTime created = model->index(it.key(), 0).data(FileListModel::CreatedRole).toDateTime();
            const QString day = dayStr(created);
            const QStringList readable = {dateStr(created), day, day.mid(2)};
            EXPECT_TRUE(readable.contains(it.value()))
                << "date " << dateStr(created).toStdString() << " shows as " << it.value().toStdString();
        }
        expectNoDateCutByTheEdges(table);
        // A proposal's full text is its cell's tooltip.
        if (!table->isColumnHidden(FileListModel::SuggestionColumn)) {
            const QMap<int, QString> proposals = paintedColumn(table, FileListModel::SuggestionColumn);
            int withProposal = 0;
            for (auto it = proposals.cbegin(); it != proposals.cend(); ++it) {
                const QModelIndex cell = model->index(it.key(), FileListModel::SuggestionColumn);
                const QString proposal = cell.data(Qt::EditRole).toString();
                if (proposal.isEmpty())
                    continue;
                ++withProposal;
                EXPECT_FALSE(it.value().isEmpty());
                // One that fits its column is shown whole.
                if (table->fontMetrics().horizontalAdvance(proposal) + 16 <= table->columnWidth(cell.column())) {
                    EXPECT_EQ(it.value(), proposal);
                }
                const QPoint at = table->viewport()->mapToGlobal(table->visualRect(cell).center());
                EXPECT_EQ(toolTipAt(at), proposal) << "the tooltip of " << it.value().toStdString();
            }
            EXPECT_GT(withProposal, 0);
        }
    }
};

// Two, three and four panes, each time with a proposal in the first: every value in the
// list stays readable, the list scrolling sideways rather than squeezing a column below
// its minimum.
TEST_P(ListColumnsJourney, EveryValueStaysReadableInNarrowPanes)
{
    uiLanguage.set(QString::fromLatin1(GetParam()));
    const QString docs = folder(QStringLiteral("Columns-%1").arg(QLatin1String(GetParam())));
    TestSupport::writeFile(docs + QStringLiteral("/Screenshot 2024-03-05 at 10.15.42.png"), "x");
    TestSupport::writeFile(docs + QStringLiteral("/minutes.docx"), "x");
    TestSupport::writeFile(docs + QStringLiteral("/scan.txt"),
                           "Harbour Union Trading Company Limited\nINVOICE\nInvoice Number: 1042\n"
                           "Invoice Date: March 5, 2024\nBill To:\nGlobex Corporation\nTotal Due: $1,234.50\n");
    QDir(docs).mkdir(QStringLiteral("Projects"));
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    for (const int layout : {1, 2, 3}) {
        const int panes = layout + 1;
        SCOPED_TRACE(std::to_string(panes) + " panes");
        QToolButton *button = segmentButton(QStringLiteral("layoutSegment"), layout);
        ASSERT_TRUE(button);
        click(centre(button));
        ASSERT_TRUE(waitUntil([&] { return list(panes - 1) && list(panes - 1)->isVisible(); }));
        for (int pane = 1; pane < panes; ++pane) {
            SCOPED_TRACE("pane " + std::to_string(pane));
            expectReadableColumns(pane);
        }

        // A proposal in the first pane.
        auto *table = qobject_cast<QTableView *>(list(0));
        click(rowCentre(QStringLiteral("scan.txt")));
        auto *organise = qobject_cast<QAbstractButton *>(find(QStringLiteral("organizeSelected")));
        ASSERT_TRUE(organise && organise->isVisible());
        click(centre(organise));
        ASSERT_TRUE(waitUntil([&] { return !table->isColumnHidden(FileListModel::SuggestionColumn); }, 20000))
            << "no proposal after organising";
        SCOPED_TRACE("pane 0 with a proposal");
        expectReadableColumns(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ListColumnsJourney, ::testing::Values("zh-Hans", "en"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(QByteArray(info.param) == "en" ? "English" : "Chinese");
                         });

} // namespace
