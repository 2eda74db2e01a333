// Journeys through the window's layout: rows that keep their height while the user
// selects, a list that stays where the user looks after a sort, panes that answer any
// press, and one name for the date the list shows.
#include "Journey.h"

#include "BrowserState.h"
#include "Localization.h"
#include "MainWindow.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "list/FileListModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class LayoutJourney : public Journey
{
protected:
    void writeFile(const QString &path, const QByteArray &content = "text")
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }

    QHeaderView *header(int pane = 0) { return static_cast<QTableView *>(list(pane))->horizontalHeader(); }

    // The centre of a column's header section, on screen.
    QPoint headerCentre(int column, int pane = 0)
    {
        QHeaderView *view = header(pane);
        const int x = view->sectionViewportPosition(column) + view->sectionSize(column) / 2;
        return view->viewport()->mapToGlobal(QPoint(x, view->height() / 2));
    }

    // Picks a menu bar item through menus as a user does: the menu bar's title, then each
    // item of the path in the menu that opened. Fails when an item is not shown.
    void chooseMenu(const QStringList &titles)
    {
        auto *bar = window().findChild<QMenuBar *>();
        ASSERT_TRUE(bar);
        QAction *top = nullptr;
        for (QAction *action : bar->actions())
            if (action->text().remove(u'&') == titles.first())
                top = action;
        ASSERT_TRUE(top) << titles.first().toStdString();
        click(bar->mapToGlobal(bar->actionGeometry(top).center()));
        for (qsizetype i = 1; i < titles.size(); ++i) {
            // A submenu opens a moment after the click on its item.
            QMenu *menu = nullptr;
            QAction *item = nullptr;
            waitUntil([&] {
                menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                for (QAction *action : menu ? menu->actions() : QList<QAction *>())
                    if (action->text().remove(u'&') == titles.at(i))
                        item = action;
                return item != nullptr;
            }, 2000);
            ASSERT_TRUE(menu) << "no menu open for " << titles.at(i).toStdString();
            ASSERT_TRUE(item) << titles.at(i).toStdString() << " is not in the menu";
            click(menu->mapToGlobal(menu->actionGeometry(item).center()));
        }
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
    }

    // The texts of the items of a menu reached through the menu bar; the menus close again.
    QStringList menuTexts(const QStringList &titles)
    {
        auto *bar = window().findChild<QMenuBar *>();
        for (QAction *action : bar->actions()) {
            if (action->text().remove(u'&') != titles.first())
                continue;
            QMenu *menu = action->menu();
            for (qsizetype i = 1; menu && i < titles.size(); ++i) {
                QMenu *sub = nullptr;
                for (QAction *item : menu->actions())
                    if (item->text().remove(u'&') == titles.at(i))
                        sub = item->menu();
                menu = sub;
            }
            QStringList texts;
            for (QAction *item : menu ? menu->actions() : QList<QAction *>())
                if (!item->isSeparator())
                    texts << item->text().remove(u'&');
            return texts;
        }
        return {};
    }

    // Whether the row showing `name` lies wholly inside the list's viewport.
    bool rowInView(const QString &name, int pane = 0)
    {
        QAbstractItemView *view = list(pane);
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name,
                                                           1, Qt::MatchExactly);
        return !found.isEmpty() && view->viewport()->rect().contains(view->visualRect(found.first()));
    }

    // Every command of the AI bar that is shown lies in one row inside the bar, shows its
    // label and covers none of its neighbours.
    static void expectOneRow(const QWidget *bar, bool roomy = false)
    {
        QList<const QWidget *> shown;
        for (const QWidget *child : bar->findChildren<QWidget *>()) {
            if (child->isVisible() && (qobject_cast<const QAbstractButton *>(child)
                                       || child->objectName() == u"scanProgress"))
                shown << child;
        }
        ASSERT_FALSE(shown.isEmpty());
        const QRect barRect = Journey::globalRect(bar);
        const int middle = Journey::globalRect(shown.first()).center().y();
        for (const QWidget *widget : shown) {
            const QRect rect = Journey::globalRect(widget);
            const std::string name = widget->objectName().toStdString();
            EXPECT_TRUE(barRect.contains(rect)) << name << " lies outside the bar";
            EXPECT_LE(std::abs(rect.center().y() - middle), 2) << name << " is on another row";
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
                button && !button->icon().isNull() && button->objectName() != u"modelStatusChip") {
                EXPECT_FALSE(button->text().isEmpty()) << name << " has lost its label";
            }
            // With room enough no label is cut short.
            if (roomy) {
                EXPECT_GE(widget->width(), widget->sizeHint().width()) << name << " is elided";
            }
            for (const QWidget *other : std::as_const(shown)) {
                if (other != widget && !widget->isAncestorOf(other) && !other->isAncestorOf(widget)) {
                    EXPECT_FALSE(rect.intersects(Journey::globalRect(other)))
                        << name << " covers " << other->objectName().toStdString();
                }
            }
        }
    }

    QStringList shownOrder(int pane = 0)
    {
        QStringList names;
        const QAbstractItemModel *model = list(pane)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
};

// --- Rows above the list keep their height --------------------------------------------

struct Size
{
    int width;
    const char *language;
};

void PrintTo(const Size &size, std::ostream *out)
{
    *out << size.width << " px, " << size.language;
}

class ListStaysPut : public LayoutJourney, public ::testing::WithParamInterface<Size>
{
};

TEST_P(ListStaysPut, SelectingAFileThenDoubleClickingAFolderOpensIt)
{
    const Size size = GetParam();
    uiLanguage.set(QString::fromLatin1(size.language));
    // Folders of their own: a home is shared by the journeys of one run.
    const QString inbox = folder(QStringLiteral("Inbox-%1-%2").arg(size.width).arg(QLatin1String(size.language)));
    const QString archive = folder(inbox.section(u'/', -1) + QStringLiteral("/Archive"));
    writeFile(inbox + QStringLiteral("/notes.txt"));
    writeFile(inbox + QStringLiteral("/report.txt"));
    launch({inbox}, {size.width, 900});
    ASSERT_TRUE(arrivedAt(inbox));
    QWidget *bar = find(QStringLiteral("aiBar"));
    ASSERT_TRUE(bar);
    QWidget *viewport = list()->viewport();
    const QPoint listAt = globalRect(viewport).topLeft();
    const int barHeight = bar->height();
    expectOneRow(bar, size.width >= 1440);

    // A file selected: "organise selected" shows.
    SCOPED_TRACE("a file selected");
    click(rowCentre(QStringLiteral("notes.txt")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("organizeSelected"))->isVisible(); }, 2000));
    EXPECT_EQ(globalRect(viewport).topLeft(), listAt) << "the list moved on a selection change";
    EXPECT_EQ(bar->height(), barHeight);
    expectOneRow(bar, size.width >= 1440);

    // A step to undo: the undo button shows beside the others.
    SCOPED_TRACE("an undo step");
    press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("undoStep"))->isVisible(); }));
    settle();
    EXPECT_EQ(globalRect(viewport).topLeft(), listAt);
    EXPECT_EQ(bar->height(), barHeight);
    expectOneRow(bar, size.width >= 1440);

    SCOPED_TRACE("another file selected");
    click(rowCentre(QStringLiteral("report.txt")));
    EXPECT_EQ(globalRect(viewport).topLeft(), listAt);
    click(rowCentre(QStringLiteral("notes.txt")), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(globalRect(viewport).topLeft(), listAt);
    expectOneRow(bar, size.width >= 1440);

    // The folder's row: the first click selects it (no file left selected), the second
    // must land on the same row.
    SCOPED_TRACE("double click on the folder");
    const QPoint folderRow = rowCentre(QStringLiteral("Archive"));
    click(folderRow);
    EXPECT_EQ(globalRect(viewport).topLeft(), listAt) << "the list moved between the two clicks";
    EXPECT_EQ(rowAt(folderRow), QStringLiteral("Archive"));
    QTest::mouseDClick(widgetAt(folderRow), Qt::LeftButton, {}, widgetAt(folderRow)->mapFromGlobal(folderRow));
    EXPECT_TRUE(arrivedAt(archive)) << "the folder did not open";
    EXPECT_EQ(globalRect(viewport).topLeft(), listAt);
    expectOneRow(bar, size.width >= 1440);
}

INSTANTIATE_TEST_SUITE_P(WidthsAndLanguages, ListStaysPut,
                         ::testing::Values(Size{1100, "zh-Hans"}, Size{1100, "en"}, Size{1440, "zh-Hans"},
                                           Size{1440, "en"}),
                         [](const ::testing::TestParamInfo<Size> &info) {
                             return std::to_string(info.param.width) + "_"
                                    + (QByteArray(info.param.language) == "en" ? "English" : "Chinese");
                         });

// --- A sort keeps the user's place ------------------------------------------------------

TEST_F(LayoutJourney, SortingKeepsTheSelectedItemInViewOrGoesToTheTop)
{
    const QString many = folder(QStringLiteral("Sorted"));
    // Sizes run against the names, so that a sort by size turns the list round.
    for (int i = 0; i < 150; ++i)
        writeFile(many + QStringLiteral("/file-%1.txt").arg(i, 3, 10, QChar(u'0')), QByteArray(200 - i, 'x'));
    launch({many});
    ASSERT_TRUE(arrivedAt(many));
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 150; }));

    // Nothing selected, the list scrolled down: a sort from the menu shows its top.
    SCOPED_TRACE("menu sort without a selection");
    ASSERT_FALSE(rowCentre(QStringLiteral("file-120.txt")).isNull()); // the wheel down
    ASSERT_TRUE(state().activePane()->selection().isEmpty());
    chooseMenu({L("显示"), L("排序方式"), L("大小")});
    ASSERT_TRUE(waitUntil([&] { return shownOrder().first() == QStringLiteral("file-149.txt"); }));
    settle();
    EXPECT_EQ(list()->verticalScrollBar()->value(), 0) << "the list is not at its top";

    // A file selected far down: after a header click it is elsewhere, and in view.
    SCOPED_TRACE("header click with a selection");
    click(rowCentre(QStringLiteral("file-020.txt")));
    ASSERT_EQ(state().activePane()->selection().size(), 1);
    click(headerCentre(FileListModel::NameColumn));
    ASSERT_TRUE(waitUntil([&] { return shownOrder().first() == QStringLiteral("file-000.txt"); }));
    settle();
    EXPECT_TRUE(rowInView(QStringLiteral("file-020.txt"))) << "the selected file went out of view";

    // And by the menu.
    SCOPED_TRACE("menu sort with a selection");
    click(rowCentre(QStringLiteral("file-140.txt")));
    chooseMenu({L("显示"), L("排序方式"), L("大小")});
    ASSERT_TRUE(waitUntil([&] { return shownOrder().first() == QStringLiteral("file-149.txt"); }));
    settle();
    EXPECT_TRUE(rowInView(QStringLiteral("file-140.txt"))) << "the selected file went out of view";
}

TEST_F(LayoutJourney, NewDuplicatedAndTypedToItemsComeIntoView)
{
    const QString many = folder(QStringLiteral("Growing"));
    for (int i = 0; i < 150; ++i)
        writeFile(many + QStringLiteral("/file-%1.txt").arg(i, 3, 10, QChar(u'0')));
    launch({many});
    ASSERT_TRUE(arrivedAt(many));
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 150; }));

    // Type-ahead from the top finds a row far below.
    SCOPED_TRACE("type-ahead");
    click(rowCentre(QStringLiteral("file-000.txt")));
    type(QStringLiteral("file-13"));
    ASSERT_TRUE(waitUntil([&] { return state().activePane()->selection().contains(many + QStringLiteral("/file-130.txt")); }, 2000));
    EXPECT_TRUE(rowInView(QStringLiteral("file-130.txt")));

    // The last file duplicated while the top of the list is in view: the copy is listed
    // at the end, and scrolled to.
    SCOPED_TRACE("duplicate");
    click(rowCentre(QStringLiteral("file-149.txt")));
    ASSERT_FALSE(rowCentre(QStringLiteral("file-000.txt")).isNull()); // the wheel back to the top
    ASSERT_FALSE(rowInView(QStringLiteral("file-149.txt")));
    press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 151; }));
    settle();
    const QString copy = [&] {
        for (const QString &path : state().activePane()->selection())
            return path.section(u'/', -1);
        return QString();
    }();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(rowInView(copy)) << copy.toStdString() << " is out of view";

    // A new folder, from the bottom of the list: its name editor is in view.
    SCOPED_TRACE("new folder");
    click(rowCentre(QStringLiteral("file-149.txt")));
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 152; }));
    settle();
    ASSERT_TRUE(waitUntil([&] { return !state().editing().editingRename().isEmpty(); }, 2000));
    EXPECT_TRUE(rowInView(state().editing().editingRename().section(u'/', -1)));
}

// --- Any press in a pane makes it the active one ------------------------------------------

TEST_F(LayoutJourney, APressOnBlankListSpaceActivatesThePaneForTheSidebar)
{
    const QString docs = folder(QStringLiteral("Documents"));
    const QString work = folder(QStringLiteral("Work"));
    writeFile(work + QStringLiteral("/plan.txt"));
    writeFile(work + QStringLiteral("/budget.txt"));
    launch({work});
    ASSERT_TRUE(arrivedAt(work));

    // Two panes, by the layout switch of the top bar.
    const QList<QToolButton *> layouts = find(QStringLiteral("layoutSegment"))->findChildren<QToolButton *>();
    ASSERT_GE(layouts.size(), 2);
    click(centre(layouts.at(1)));
    ASSERT_TRUE(waitUntil([&] { return list(1) && list(1)->isVisible(); }));
    settle();
    // Both panes show the work folder; the right one keeps a file selected, the left is active.
    PaneState *right = state().panes().at(1);
    ASSERT_TRUE(arrivedAt(work, 1));
    click(rowCentre(QStringLiteral("plan.txt"), 1));
    click(rowCentre(QStringLiteral("budget.txt"), 0));
    ASSERT_EQ(state().activeIndex(), 0);
    ASSERT_FALSE(right->selection().isEmpty());

    // A press below the right list's rows.
    SCOPED_TRACE("blank space");
    QWidget *viewport = list(1)->viewport();
    const QPoint blank = viewport->mapToGlobal(QPoint(40, viewport->height() - 20));
    ASSERT_TRUE(rowAt(blank).isEmpty()) << "the point is on a row";
    click(blank);
    EXPECT_EQ(state().activeIndex(), 1) << "the right pane is not active after a press in it";
    EXPECT_TRUE(right->selection().isEmpty()) << "the press on blank space keeps the selection";

    SCOPED_TRACE("sidebar");
    const QPoint documents = sidebarRow(L("文稿"));
    ASSERT_FALSE(documents.isNull());
    click(documents);
    EXPECT_TRUE(arrivedAt(docs, 1)) << "the right pane did not go";
    EXPECT_EQ(state().panes().at(0)->current(), work) << "the left pane went instead";
}

// --- The date: one name, one date ------------------------------------------------------

class DateJourney : public LayoutJourney, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(DateJourney, TheSortMenuNamesAndSortsByTheDateTheListShows)
{
    uiLanguage.set(QString::fromLatin1(GetParam()));
    // A folder of its own: the sort chosen for a folder is remembered.
    const QString dated = folder(QStringLiteral("Dated-") + QString::fromLatin1(GetParam()));
    // Made oldest first; their modification times run the other way.
    const QStringList names = {QStringLiteral("first.txt"), QStringLiteral("second.txt"),
                               QStringLiteral("third.txt")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        writeFile(dated + u'/' + names.at(i));
        QFile file(dated + u'/' + names.at(i));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addDays(-10 * (i + 1)), QFileDevice::FileModificationTime);
        QTest::qWait(20); // the next file is born later
    }
    struct statx probe;
    const bool birth = ::statx(AT_FDCWD, QFile::encodeName(dated + u'/' + names.first()).constData(), 0,
                               STATX_BTIME, &probe) == 0
                       && (probe.stx_mask & STATX_BTIME);
    launch({dated});
    ASSERT_TRUE(arrivedAt(dated));
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 3; }));

    const QString column = list()->model()->headerData(FileListModel::DateColumn, Qt::Horizontal).toString();
    const QStringList sortItems = menuTexts({L("显示"), L("排序方式")});
    ASSERT_TRUE(sortItems.contains(column))
        << "the sort menu does not name \"" << column.toStdString() << "\": " << sortItems.join(u'|').toStdString();
    chooseMenu({L("显示"), L("排序方式"), column});
    // Newest first, by the date the column shows: the birth time, else the modification time.
    const QStringList expected = birth ? QStringList{names.at(2), names.at(1), names.at(0)}
                                       : QStringList{names.at(0), names.at(1), names.at(2)};
    EXPECT_TRUE(waitUntil([&] { return shownOrder() == expected; }, 2000)) << shownOrder().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, DateJourney, ::testing::Values("zh-Hans", "en"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(QByteArray(info.param) == "en" ? "English" : "Chinese");
                         });

} // namespace

namespace {

// A sensitive file's card in English: its facts ("ID Document · Medium confidence · Local
// only · not uploaded") wrap within the action pane, and nothing of the pane reaches past its
// column (the setup card's text, the accept and filing buttons, the Quick Look tile).
TEST_F(LayoutJourney, ASensitiveFilesCardStaysInsideTheActionPane)
{
    uiLanguage.set(QStringLiteral("en"));
    const QString docs = folder(QStringLiteral("Scans"));
    TestSupport::writeFile(docs + QStringLiteral("/id.txt"), "居民身份证\n姓名 张三\n性别 男 民族 汉\n出生 1990年1月1日");
    launch({docs}, {1100, 640});
    ASSERT_TRUE(arrivedAt(docs));
    click(rowCentre(QStringLiteral("id.txt")));
    QWidget *lock = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        lock = find(QStringLiteral("scenarioLock"));
        return lock && lock->isVisible();
    }, 10000)) << "no sensitive card for the ID document";
    settle();
    auto *scroll = qobject_cast<QAbstractScrollArea *>(find(QStringLiteral("singleScroll")));
    ASSERT_TRUE(scroll);
    const QRect column = globalRect(scroll->viewport());
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the pane is wider than its column";
    for (const QString &name : {QStringLiteral("scenarioLock"), QStringLiteral("scenarioConf"),
                                QStringLiteral("scenarioKind"), QStringLiteral("acceptSuggestion"),
                                QStringLiteral("fileScenario"), QStringLiteral("scenarioCardBody")}) {
        QWidget *widget = find(name);
        if (!widget || !widget->isVisible())
            continue;
        const QRect shown = globalRect(widget);
        EXPECT_LE(shown.right(), column.right()) << name.toStdString() << " reaches past the pane's column";
    }
    uiLanguage.set(QStringLiteral("zh-Hans"));
}

} // namespace
