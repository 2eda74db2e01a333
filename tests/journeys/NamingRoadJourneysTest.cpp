// Journeys along the naming road: renaming and undoing with AI clients watching, and the
// watch agent's proposals reached from the window.
#include "Journey.h"

#include "Defaults.h"
#include "list/FileListModel.h"
#include "Localization.h"
#include "MainWindow.h"
#include "MarovelPaths.h"
#include "PaneState.h"
#include "SettingsLauncher.h"
#include "settings/SettingsWindow.h"
#include "TestSupport.h"
#include "UndoRecorder.h"
#include "WatchAgent.h"
#include "Workspace.h"
#include "agent/AgentPopover.h"
#include "kit/Widgets.h"
#include "kit/WrappingText.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>

namespace {

// Qt's warnings while a journey runs; each one also goes on to the handler before.
QStringList &warnings()
{
    static QStringList list;
    return list;
}
QtMessageHandler previousHandler = nullptr;

void keepWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        warnings() << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

class NamingRoadJourney : public Journey
{
protected:
    void SetUp() override
    {
        Journey::SetUp();
        warnings().clear();
        previousHandler = qInstallMessageHandler(&keepWarning);
    }

    // The window opened on `inbox`, which the agent watches, with no tray item.
    void launchWatching(const QString &inbox)
    {
        Defaults::shared().setValue(QStringLiteral("menuBarAgentVisible"), false);
        Defaults::shared().setValue(QStringLiteral("watchedFolderPaths"), QStringList{inbox});
        Defaults::shared().setValue(QStringLiteral("agentEnabled"), true);
        launch({inbox});
        ASSERT_TRUE(arrivedAt(inbox));
    }

    void TearDown() override
    {
        settle();
        qInstallMessageHandler(previousHandler);
        // A network reply whose failure is handled twice says so.
        for (const QString &warning : std::as_const(warnings()))
            EXPECT_FALSE(warning.contains(QStringLiteral("must only be called once"))) << warning.toStdString();
        // The agent lives as long as the process: the next journey meets it idle and empty.
        WatchAgent &agent = WatchAgent::shared();
        agent.stop();
        const QList<WatchAgent::Item> pending = agent.pending();
        for (const WatchAgent::Item &item : pending)
            agent.dismiss(item);
        Defaults &defaults = Defaults::shared();
        defaults.setValue(QStringLiteral("agentEnabled"), false);
        for (const char *key : {"menuBarAgentVisible", "watchedFolderPaths", "showAICollaboration"})
            defaults.remove(QLatin1String(key));
        if (SettingsLauncher::window())
            SettingsLauncher::window()->close();
        Journey::TearDown();
    }

    // The journal as AI clients read it: (id, status, first operation's target) per line.
    static QList<QStringList> journalLines()
    {
        UndoRecorder::shared().flush();
        QList<QStringList> lines;
        QFile file(MarovelPaths::journal());
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            lines << QStringList{record[QStringLiteral("id")].toString(),
                                 record[QStringLiteral("status")].toString(),
                                 record[QStringLiteral("operations")][0][QStringLiteral("to")].toString()};
        }
        return lines;
    }

    // Clicks the title `title` in the menu bar; the menu that opened.
    QMenu *openMenu(const QString &title)
    {
        QMenuBar *bar = window().menuBar();
        for (QAction *action : bar->actions()) {
            if (action->text().remove(u'&') != title)
                continue;
            click(bar->mapToGlobal(bar->actionGeometry(action).center()));
            if (waitUntil([&] { return QApplication::activePopupWidget() == action->menu(); }, 2000))
                return action->menu();
        }
        return nullptr;
    }

    // The item of `menu` whose object name is `id`, when the menu shows it.
    static QAction *menuItem(QMenu *menu, const QString &id)
    {
        for (QAction *action : menu->actions())
            if (action->objectName() == id && action->isVisible())
                return action;
        return nullptr;
    }

    // The watch popover once it is on screen, or null.
    static AgentPopover *shownPopover()
    {
        AgentPopover *shown = nullptr;
        waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *popover = qobject_cast<AgentPopover *>(top); popover && popover->isVisible())
                    shown = popover;
            return shown != nullptr;
        }, 3000);
        if (shown && !placed(shown)) // placed again once the window system has shown it
            return nullptr;
        return shown;
    }

    // Opens the popover with 「显示」›「后台盯梢」, checking the item's title on the way.
    AgentPopover *openWatchList(const QString &expectedTitle)
    {
        QMenu *view = openMenu(QStringLiteral("显示"));
        EXPECT_TRUE(view) << "no 显示 menu";
        if (!view)
            return nullptr;
        QAction *item = menuItem(view, QStringLiteral("agentPopover"));
        EXPECT_TRUE(item) << "「显示」 has no 「后台盯梢」";
        if (!item)
            return nullptr;
        EXPECT_EQ(item->text(), expectedTitle);
        EXPECT_TRUE(item->isEnabled());
        click(view->mapToGlobal(view->actionGeometry(item).center()));
        return shownPopover();
    }

    // A text file the basic rules recognise as an invoice numbered `number`.
    static QByteArray invoice(int number)
    {
        return QStringLiteral("Harbour Union Trading Company Limited\nINVOICE\nInvoice Number: %1\n"
                              "Invoice Date: March 5, 2024\nBill To:\nGlobex Corporation\nTotal Due: $1,234.50\n")
            .arg(number)
            .toUtf8();
    }

    bool rowInView(const QString &name, int pane = 0)
    {
        QAbstractItemView *view = list(pane);
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name,
                                                           1, Qt::MatchExactly);
        return !found.isEmpty() && view->viewport()->rect().contains(view->visualRect(found.first()));
    }

    // The names of the selected items of the active pane, sorted.
    QStringList selectedNames() const
    {
        QStringList names;
        for (const QString &path : activePane().selection())
            names << QFileInfo(path).fileName();
        names.sort();
        return names;
    }

    // The centre of the cell of `column` in the row showing `name`.
    QPoint cellCentre(const QString &name, int column)
    {
        const QPoint row = rowCentre(name);
        if (row.isNull())
            return {};
        QAbstractItemView *view = list();
        const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(row)).siblingAtColumn(column);
        return view->viewport()->mapToGlobal(view->visualRect(index).center());
    }

    // Every visible button of the popover lies inside its frame, and the frame on screen.
    static void expectAllOnScreen(AgentPopover *popover)
    {
        const QRect screen = popover->screen()->availableGeometry();
        const QRect frame = popover->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << "popover frame " << frame.x() << "," << frame.y() << " "
                                            << frame.width() << "x" << frame.height() << " is off the screen "
                                            << screen.width() << "x" << screen.height();
        for (const QAbstractButton *button : popover->findChildren<QAbstractButton *>()) {
            if (!button->isVisible())
                continue;
            EXPECT_TRUE(frame.contains(globalRect(button)))
                << button->objectName().toStdString() << " is cut off";
        }
    }
};

// A rename made in the window and undone there: AI clients read in the journal that the
// rename was applied and then undone, under one id.
TEST_F(NamingRoadJourney, AnUndoneRenameIsJournalledAsUndone)
{
    const QString docs = folder(QStringLiteral("Authorised"));
    TestSupport::writeFile(docs + QStringLiteral("/scan.pdf"), "%PDF-1.4");
    WorkspaceRegistry::shared().add(docs);
    const qsizetype before = journalLines().size();
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    click(rowCentre(QStringLiteral("scan.pdf")));
    press(Qt::Key_F2);
    type(QStringLiteral("invoice 2024"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(docs + QStringLiteral("/invoice 2024.pdf")); }));

    auto *undo = qobject_cast<QAbstractButton *>(find(QStringLiteral("undoStep")));
    ASSERT_TRUE(undo && undo->isVisible()) << "no undo offered after the rename";
    click(centre(undo));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(docs + QStringLiteral("/scan.pdf")); }));

    ASSERT_TRUE(waitUntil([&] { return journalLines().size() >= before + 2; }, 3000))
        << "the undo was not journalled";
    const QList<QStringList> lines = journalLines().mid(before);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0][1], QStringLiteral("applied"));
    EXPECT_EQ(lines[0][2], QStringLiteral("invoice 2024.pdf"));
    EXPECT_EQ(lines[1][0], lines[0][0]) << "the undo names another transaction";
    EXPECT_EQ(lines[1][1], QStringLiteral("undone"));
}

// With the tray item switched off, proposals still reach the user: 「显示」›「后台盯梢」 is
// there with the count, opens the list on screen, and the proposed name is readable whole.
TEST_F(NamingRoadJourney, WatchProposalsAreReachedFromTheViewMenu)
{
    const QString inbox = folder(QStringLiteral("Inbox"));
    ASSERT_NO_FATAL_FAILURE(launchWatching(inbox));
    // The window at the right edge of the screen, as a tray icon would sit.
    const QRect screen = window().screen()->availableGeometry();
    window().move(screen.right() - window().width() / 3, screen.top());
    ASSERT_TRUE(placed(&window()));

    TestSupport::writeFile(inbox + QStringLiteral("/invoice-1042.txt"),
                           "Harbour Union Trading Company Limited\nINVOICE\nInvoice Number: 1042\n"
                           "Invoice Date: March 5, 2024\nBill To:\nGlobex Corporation\nTotal Due: $1,234.50\n");
    ASSERT_TRUE(waitUntil([] { return !WatchAgent::shared().pending().isEmpty(); }, 20000))
        << "the agent proposed nothing";
    const QString proposed = WatchAgent::shared().pending().first().newName;

    AgentPopover *popover = openWatchList(QStringLiteral("后台盯梢 · 1 个待确认"));
    ASSERT_TRUE(popover) << "the watch list did not open";
    expectAllOnScreen(popover);
    auto *newName = popover->findChild<Kit::WrappingText *>(QStringLiteral("newName"));
    ASSERT_TRUE(newName && newName->isVisible());
    EXPECT_EQ(newName->text(), proposed);
    EXPECT_EQ(newName->accessibleName(), proposed);
    EXPECT_GE(newName->height(), newName->heightForWidth(newName->width())) << "the proposed name is cut";
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !popover->isVisible(); }));

    // The setting switched on and off again while running: the item stays.
    Defaults::shared().setValue(QStringLiteral("menuBarAgentVisible"), true);
    QTest::qWait(300); // past the popover's close-and-reopen guard, a time under test
    Defaults::shared().setValue(QStringLiteral("menuBarAgentVisible"), false);
    popover = openWatchList(QStringLiteral("后台盯梢 · 1 个待确认"));
    ASSERT_TRUE(popover);
    press(Qt::Key_Escape);
}

// With proposals waiting, the list is as tall as its rows (within its limit): every
// proposal's answers are in view without scrolling, when it opens and after the list changed.
TEST_F(NamingRoadJourney, TheWatchListIsAsTallAsItsProposals)
{
    const QString inbox = folder(QStringLiteral("Inbox"));
    ASSERT_NO_FATAL_FAILURE(launchWatching(inbox));

    const auto expectAnswersInView = [](AgentPopover *popover, int rows) {
        auto *list = popover->findChild<QScrollArea *>(QStringLiteral("proposalList"));
        ASSERT_TRUE(list && list->isVisible());
        const QRect shown = globalRect(list->viewport());
        const QList<QWidget *> found = popover->findChildren<QWidget *>(QStringLiteral("proposalRow"));
        int visible = 0;
        for (const QWidget *row : found) {
            if (!row->isVisible())
                continue;
            ++visible;
            for (const char *name : {"acceptButton", "dismissButton"}) {
                const auto *button = row->findChild<QAbstractButton *>(QLatin1String(name));
                ASSERT_TRUE(button);
                EXPECT_TRUE(shown.contains(globalRect(button)))
                    << name << " is scrolled out of the list, " << shown.height() << " px tall";
            }
        }
        EXPECT_EQ(visible, rows);
    };

    TestSupport::writeFile(inbox + QStringLiteral("/scan-1042.txt"), invoice(1042));
    ASSERT_TRUE(waitUntil([] { return WatchAgent::shared().pending().size() == 1; }, 20000))
        << "the agent proposed nothing";
    AgentPopover *popover = openWatchList(QStringLiteral("后台盯梢 · 1 个待确认"));
    ASSERT_TRUE(popover) << "the watch list did not open";
    expectAnswersInView(popover, 1);

    // A second proposal arrives while the list is open, and both are there when it opens again.
    TestSupport::writeFile(inbox + QStringLiteral("/scan-1043.txt"), invoice(1043));
    ASSERT_TRUE(waitUntil([] { return WatchAgent::shared().pending().size() == 2; }, 20000));
    settle();
    expectAnswersInView(popover, 2);
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !popover->isVisible(); }));
    QTest::qWait(300); // past the popover's close-and-reopen guard, a time under test
    popover = openWatchList(QStringLiteral("后台盯梢 · 2 个待确认"));
    ASSERT_TRUE(popover);
    expectAnswersInView(popover, 2);
    press(Qt::Key_Escape);
}

// The popover of an agent that is off explains itself in full: the explanation is not cut,
// nothing is left blank below the content, and it opens inside the screen.
TEST_F(NamingRoadJourney, TheWatchPopoverFitsItsContentOnScreen)
{
    const QString home = folder(QStringLiteral("Start"));
    Defaults::shared().setValue(QStringLiteral("menuBarAgentVisible"), false);
    Defaults::shared().setValue(QStringLiteral("agentEnabled"), false);
    launch({home});
    ASSERT_TRUE(arrivedAt(home));
    const QRect screen = window().screen()->availableGeometry();
    window().move(screen.right() - window().width() / 4, screen.bottom() - 40);
    ASSERT_TRUE(placed(&window()));

    AgentPopover *popover = openWatchList(QStringLiteral("后台盯梢"));
    ASSERT_TRUE(popover);
    expectAllOnScreen(popover);
    auto *explanation = popover->findChild<QLabel *>(QStringLiteral("disabledText"));
    ASSERT_TRUE(explanation && explanation->isVisible());
    EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()))
        << "the explanation is cut";
    // As tall as its content: the last control ends near the popover's bottom.
    auto *enable = popover->findChild<QAbstractButton *>(QStringLiteral("enableButton"));
    ASSERT_TRUE(enable);
    EXPECT_LE(popover->frameGeometry().bottom() - globalRect(enable).bottom(), 40)
        << "blank space below the content";

    // Switched on with nothing to propose: the short note, as tall as it is, still inside
    // the screen.
    auto *toggle = popover->findChild<QAbstractButton *>(QStringLiteral("agentSwitch"));
    ASSERT_TRUE(toggle);
    click(centre(toggle));
    auto *note = popover->findChild<QLabel *>(QStringLiteral("idleNote"));
    ASSERT_TRUE(waitUntil([&] { return note && note->isVisible(); }, 3000)) << "the popover did not turn to watching";
    // The popover shrinks to its new content.
    waitUntil([&] { return popover->frameGeometry().bottom() - globalRect(note).bottom() <= 40; }, 3000);
    expectAllOnScreen(popover);
    EXPECT_LE(popover->frameGeometry().bottom() - globalRect(note).bottom(), 40)
        << "blank space below the watching note: popover " << popover->height() << " px tall";
    press(Qt::Key_Escape);
}

// Organising a selection: a kept file tells why in its "—" cell; after applying, the
// renamed files are selected and in view, and after undoing, the restored ones.
TEST_F(NamingRoadJourney, KeptReasonsShowAndAppliedItemsStaySelectedInView)
{
    const QString docs = folder(QStringLiteral("Bills"));
    for (int i = 0; i < 80; ++i)
        TestSupport::writeFile(docs + QStringLiteral("/a%1.txt").arg(i, 2, 10, QChar(u'0')), "filler");
    TestSupport::writeFile(docs + QStringLiteral("/zz-scan1.txt"), invoice(1042));
    TestSupport::writeFile(docs + QStringLiteral("/zz-scan2.txt"), invoice(2077));
    TestSupport::writeFile(docs + QStringLiteral("/zz-notes.txt"), "ok");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 83; }));

    click(rowCentre(QStringLiteral("zz-notes.txt")));
    click(rowCentre(QStringLiteral("zz-scan1.txt")), Qt::LeftButton, Qt::ControlModifier);
    click(rowCentre(QStringLiteral("zz-scan2.txt")), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(selectedNames().size(), 3);
    auto *organise = qobject_cast<QAbstractButton *>(find(QStringLiteral("organizeSelected")));
    ASSERT_TRUE(organise && organise->isVisible());
    click(centre(organise));
    auto *apply = qobject_cast<QAbstractButton *>(find(QStringLiteral("applyRenames")));
    ASSERT_TRUE(waitUntil([&] { return apply && apply->isVisible() && apply->isEnabled(); }, 20000))
        << "nothing to apply after organising";

    // The kept file's "—" says why it keeps its name.
    const QModelIndexList kept = list()->model()->match(list()->model()->index(0, 0), Qt::DisplayRole,
                                                        QStringLiteral("zz-notes.txt"), 1, Qt::MatchExactly);
    ASSERT_FALSE(kept.isEmpty());
    QString reason;
    for (const FileItem &item : activePane().items())
        if (item.name == QStringLiteral("zz-notes.txt"))
            reason = item.reason;
    ASSERT_FALSE(reason.isEmpty()) << "organising gave no reason to keep the name";
    ASSERT_EQ(kept.first().siblingAtColumn(FileListModel::SuggestionColumn).data().toString(), QStringLiteral("\u2014"));
    const QString tip = toolTipAt(cellCentre(QStringLiteral("zz-notes.txt"), FileListModel::SuggestionColumn));
    EXPECT_FALSE(tip.isEmpty()) << "the kept file's cell tells nothing";
    EXPECT_EQ(tip, reason);

    // Applying: the renamed files, elsewhere in the order now, are selected and in view.
    click(centre(apply));
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(docs + QStringLiteral("/zz-scan1.txt")); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return selectedNames().size() == 2 && !selectedNames().contains(QStringLiteral("zz-scan1.txt")); }, 5000))
        << "selected after applying: " << selectedNames().join(u',').toStdString();
    settle();
    for (const QString &name : selectedNames()) {
        EXPECT_TRUE(QFileInfo::exists(docs + u'/' + name)) << name.toStdString();
        EXPECT_TRUE(rowInView(name)) << name.toStdString() << " is out of view";
    }

    // Undoing: the files are back under their old names, selected and in view.
    auto *undo = qobject_cast<QAbstractButton *>(find(QStringLiteral("undoStep")));
    ASSERT_TRUE(undo && undo->isVisible());
    click(centre(undo));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(docs + QStringLiteral("/zz-scan1.txt")); }, 10000));
    EXPECT_TRUE(waitUntil([&] {
        return selectedNames() == QStringList{QStringLiteral("zz-scan1.txt"), QStringLiteral("zz-scan2.txt")};
    }, 5000)) << "selected after undoing: " << selectedNames().join(u',').toStdString();
    settle();
    EXPECT_TRUE(rowInView(QStringLiteral("zz-scan1.txt"))) << "the restored file is out of view";
}

// Organising a folder that holds a name a person wrote well: the payslip named by its pay
// month and employer is shown kept, with the reason, and is not counted to apply; the
// scanner's name beside it is the one change offered.
TEST_F(NamingRoadJourney, AGoodNameIsShownKeptWithItsReasonAndNotTicked)
{
    const QString docs = folder(QStringLiteral("Payroll"));
    const QString payslip = QStringLiteral("Payslip March 2024 Northwind.txt");
    TestSupport::writeFile(docs + u'/' + payslip,
                           "Northwind Traders Ltd\nPAYSLIP\nEmployee Name: Jane Doe\nPay Date: 2024-04-05\n"
                           "Basic Salary 3,200.00\nGross Pay 3,350.00\nIncome Tax 420.00\nNet Pay 2,930.00\n");
    TestSupport::writeFile(docs + QStringLiteral("/scan_0003.txt"), invoice(1042));
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 2; }));

    auto *organise = qobject_cast<QAbstractButton *>(find(QStringLiteral("organizeFolder")));
    ASSERT_TRUE(organise && organise->isVisible());
    click(centre(organise));
    auto *apply = qobject_cast<QAbstractButton *>(find(QStringLiteral("applyRenames")));
    ASSERT_TRUE(waitUntil([&] { return apply && apply->isVisible() && apply->isEnabled(); }, 20000))
        << "nothing to apply after organising";
    ASSERT_TRUE(waitUntil([&] { return !state().scan().scanning(); }, 20000));
    settle();
    EXPECT_EQ(apply->text(), L("应用改名(%lld)", qint64(1)));

    // The payslip's proposal cell shows no new name, and says why.
    const QModelIndexList row = list()->model()->match(list()->model()->index(0, 0), Qt::DisplayRole, payslip, 1,
                                                       Qt::MatchExactly);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.first().siblingAtColumn(FileListModel::SuggestionColumn).data().toString(), QStringLiteral("\u2014"));
    EXPECT_EQ(toolTipAt(cellCentre(payslip, FileListModel::SuggestionColumn)), L("现有名字已经说明内容，保留原名"));

    // Applying renames the scan only.
    click(centre(apply));
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(docs + QStringLiteral("/scan_0003.txt")); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(docs + u'/' + payslip));
}

// The picker that grants a workspace says what the grant means.
TEST_F(NamingRoadJourney, TheWorkspacePickerExplainsTheGrant)
{
    const QString home = folder(QStringLiteral("Granting"));
    Defaults::shared().setValue(QStringLiteral("showAICollaboration"), true);
    launch({home});
    ASSERT_TRUE(arrivedAt(home));
    QWidget *page = openSettingsTab(L("AI 协作"));
    ASSERT_TRUE(page) << "no AI collaboration page";
    auto *add = page->findChild<QAbstractButton *>(QStringLiteral("addWorkspace"));
    ASSERT_TRUE(add);

    // The dialog is modal: it is read, then closed, while the click that opened it waits.
    QStringList shown;
    bool seen = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        watch.stop();
        settle();
        shown = visibleText(dialog);
        seen = true;
        dialog->reject();
    });
    watch.start();
    click(centre(add));
    ASSERT_TRUE(waitUntil([&] { return seen; }, 6000)) << "no folder dialog";
    EXPECT_TRUE(shown.contains(L("Marovel 和终端工具只会在你授权的工作区内读取、检索或生成操作计划。")))
        << shown.join(u'|').toStdString();
    SettingsLauncher::window()->close();
}

// An entry of the workspace list that names no folder is skipped with a note; the other
// workspaces stay listed, with no error.
TEST_F(NamingRoadJourney, AWorkspaceEntryWithoutAnAbsolutePathIsSkippedWithANote)
{
    const QString home = folder(QStringLiteral("Granting"));
    const QString alpha = folder(QStringLiteral("Alpha"));
    MarovelPaths::prepare();
    TestSupport::writeFile(MarovelPaths::roots(), R"([
  {"createdAt": "2024-01-02T08:05:09Z", "id": "alpha", "name": "Alpha", "path": ")" + alpha.toUtf8() + R"("},
  {"createdAt": "2024-01-02T08:05:09Z", "id": "here", "name": "Here", "path": "."}
])");
    Defaults::shared().setValue(QStringLiteral("showAICollaboration"), true);
    launch({home});
    ASSERT_TRUE(arrivedAt(home));
    QWidget *page = openSettingsTab(L("AI 协作"));
    ASSERT_TRUE(page) << "no AI collaboration page";

    auto *note = page->findChild<QLabel *>(QStringLiteral("skippedWorkspaces"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(waitUntil([&] { return note->isVisible(); })) << visibleText(page).join(u'|').toStdString();
    EXPECT_EQ(note->text(), L("工作区“%@”的路径“%@”不是绝对路径，已跳过", QStringLiteral("here"), QStringLiteral(".")));
    QStringList listed;
    for (const auto *name : page->findChildren<Kit::ElidingLabel *>(QStringLiteral("workspaceName")))
        if (name->isVisible())
            listed << name->text();
    EXPECT_EQ(listed, QStringList{QStringLiteral("Alpha")});
    auto *error = page->findChild<QLabel *>(QStringLiteral("collaborationError"));
    EXPECT_TRUE(error && !error->isVisible()) << (error ? error->text().toStdString() : "");
    SettingsLauncher::window()->close();
}

// A build without the maker's and the product's addresses shows no links to them.
TEST_F(NamingRoadJourney, LinksWithoutAnAddressAreNotShown)
{
    const QString home = folder(QStringLiteral("Exploring"));
    launch({home});
    ASSERT_TRUE(arrivedAt(home));
    QWidget *explore = openSettingsTab(L("探索"));
    ASSERT_TRUE(explore);
    for (const QAbstractButton *button : explore->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->isVisible() && button->toolTip().contains(QStringLiteral(".example")))
            << "a link to a placeholder address: " << button->toolTip().toStdString();
    QWidget *about = openSettingsTab(L("关于"));
    ASSERT_TRUE(about);
    for (const QAbstractButton *button : about->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->isVisible() && button->text().contains(QStringLiteral(".example")))
            << "a link to a placeholder address: " << button->text().toStdString();
    SettingsLauncher::window()->close();
}

// Writing the desktop entry in the settings hides the window's install banner at once.
TEST_F(NamingRoadJourney, TheInstallBannerGoesOnceTheEntryIsWritten)
{
    const QString home = folder(QStringLiteral("Installing"));
    launch({home});
    ASSERT_TRUE(arrivedAt(home));
    QWidget *banner = find(QStringLiteral("installBanner"));
    ASSERT_TRUE(banner);
    ASSERT_TRUE(banner->isVisible()) << "no banner while no desktop entry exists";
    QWidget *page = openSettingsTab(L("系统集成"));
    ASSERT_TRUE(page);
    auto *install = page->findChild<QAbstractButton *>(QStringLiteral("integrationInstallButton"));
    ASSERT_TRUE(install && install->isVisible());
    click(centre(install));
    SettingsLauncher::window()->close();
    EXPECT_TRUE(waitUntil([&] { return !banner->isVisible(); }, 3000)) << "the banner stays after installing";
    // Later journeys start without the entry again.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                  + QStringLiteral("/applications/marovel.desktop"));
}

// Without a local brain the card's proposal is the basic rules': it says so with the badge
// the naming result shows, and explains it on hover.
TEST_F(NamingRoadJourney, TheCardSaysItsNameIsTheBasicRules)
{
    const QString docs = folder(QStringLiteral("Basic"));
    TestSupport::writeFile(docs + QStringLiteral("/scan.txt"), invoice(1042));
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    click(rowCentre(QStringLiteral("scan.txt")));
    ASSERT_TRUE(waitUntil([&] {
        const QWidget *accept = find(QStringLiteral("acceptSuggestion"));
        return accept && accept->isVisible();
    }, 15000)) << "no proposal on the card";
    const auto *badge = qobject_cast<QLabel *>(find(QStringLiteral("scenarioBasic")));
    ASSERT_TRUE(badge) << "the card does not say its name is the basic rules'";
    EXPECT_TRUE(badge->isVisible()) << "the card does not say its name is the basic rules'";
    EXPECT_EQ(badge->text(), QStringLiteral("基础"));
    EXPECT_EQ(badge->toolTip(), QStringLiteral("本地大脑未就绪，以下是根据文件名与内容规则的基础命名"));
}

// Switching the language while running: the sidebar's volumes and the open scenario card
// follow.
TEST_F(NamingRoadJourney, ALanguageSwitchLeavesNoOldTextBehind)
{
    const QString docs = folder(QStringLiteral("Switching"));
    TestSupport::writeFile(docs + QStringLiteral("/scan.txt"), invoice(1042));
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    click(rowCentre(QStringLiteral("scan.txt")));
    QWidget *card = find(QStringLiteral("scenarioCard"));
    ASSERT_TRUE(waitUntil([&] { return card && card->isVisible()
                                     && find(QStringLiteral("scenarioCardBody"))->isVisible(); }, 15000))
        << "no scenario card for the invoice";
    const QString root = QStorageInfo::root().name();

    QWidget *general = openSettingsTab(L("通用"));
    ASSERT_TRUE(general);
    auto *picker = general->findChild<QWidget *>(QStringLiteral("languagePicker"));
    ASSERT_TRUE(picker);
    // Chosen with the keyboard: the list the click opens is closed again, and the arrow
    // key moves from 简体中文 to English.
    click(centre(picker));
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
    picker->setFocus(Qt::MouseFocusReason); // where the click left it
    press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([] { return Loc::shared().override() == QStringLiteral("en"); }, 2000));
    if (SettingsLauncher::window())
        SettingsLauncher::window()->close();
    settle();

    if (root.isEmpty()) {
        const QStringList sidebar = visibleText(find(QStringLiteral("sidebar")));
        EXPECT_TRUE(sidebar.contains(QStringLiteral("File System")) && !sidebar.contains(QStringLiteral("文件系统")))
            << "the sidebar kept its old name for /: " << sidebar.join(u'|').toStdString();
    }
    // No Chinese left on the card (the file's own texts are English).
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("scenarioCardBody"))->isVisible(); }, 15000));
    settle();
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    QStringList texts = visibleText(card);
    for (const Kit::WrappingText *text : card->findChildren<Kit::WrappingText *>())
        if (text->isVisible())
            texts << text->text();
    for (const QString &text : std::as_const(texts))
        EXPECT_FALSE(text.contains(han)) << "left in Chinese: " << text.toStdString();
}

// Offline, the first-run download fails; the third step of the onboarding then offers the
// sample demo on the basic rules, which shows its "基础" tier.
TEST_F(NamingRoadJourney, OnboardingOffersTheBasicDemoOnceTheDownloadFailed)
{
    const QString home = folder(QStringLiteral("Welcome"));
    Defaults::shared().setValue(QStringLiteral("onboardingCompleted"), false);
    launch({home});
    auto *primary = qobject_cast<QAbstractButton *>(find(QStringLiteral("onboardingPrimary")));
    ASSERT_TRUE(waitUntil([&] {
        primary = qobject_cast<QAbstractButton *>(find(QStringLiteral("onboardingPrimary")));
        return primary && primary->isVisible();
    }, 5000)) << "no onboarding";
    auto *heading = qobject_cast<QLabel *>(find(QStringLiteral("onboardingHeading")));
    ASSERT_TRUE(heading);
    ASSERT_TRUE(placed(heading->window())); // the sheet in its place
    const QString first = heading->text();
    click(centre(primary)); // step 1: on
    ASSERT_TRUE(waitUntil([&] { return heading->text() != first; })) << "step 1 did not move on";
    settle();
    click(centre(primary)); // step 2: on, the download running or failed
    ASSERT_TRUE(waitUntil([&] { return primary->text() != L("继续"); }));
    EXPECT_TRUE(waitUntil([&] { return primary->isEnabled(); }, 10000)) << "step 3 stays a dead end";
    EXPECT_EQ(primary->text(), L("用示例文件看看基础命名"));
    click(centre(primary));
    EXPECT_TRUE(waitUntil([&] { return visibleText(&window()).contains(L("基础")); }, 15000))
        << "no basic-tier demo";
}

} // namespace
