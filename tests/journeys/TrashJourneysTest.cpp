// Journeys through the Trash and the clipboard as a user makes them.
#include "TrashJourney.h"

#include "BrowserState.h"
#include "MainWindow.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "Trash.h"
#include "TrashPrompts.h"
#include "action/ActionButton.h"
#include "kit/Widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>

#include <atomic>
#include <memory>

#include <unistd.h>

namespace {

TEST_F(TrashJourney, DeleteInsideTheTrashDeletesForGoodOnlyAfterConfirming)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + "/empty.txt", {});
    TestSupport::writeFile(docs + "/keep.txt", "keep");
    ASSERT_TRUE(Trash::moveToTrash(docs + "/keep.txt"));
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    // Moved to the Trash from its folder: undoable.
    deleteRow(QStringLiteral("empty.txt"));
    ASSERT_TRUE(waitUntil([&] { return trashFiles().contains(QStringLiteral("empty.txt")); }));
    EXPECT_TRUE(waitUntil([&] { return undoOffered() == QStringLiteral("撤销移到废纸篓"); })) << undoOffered().toStdString();

    // Inside the Trash, Delete asks first, naming the count, and changes nothing meanwhile.
    click(sidebarRow(QStringLiteral("废纸篓")));
    ASSERT_TRUE(arrivedAt(Trash::filesFolder()));
    deleteRow(QStringLiteral("empty.txt"));
    QMessageBox *box = question(QStringLiteral("deleteForeverConfirm"));
    ASSERT_TRUE(box) << "no question; the trash holds " << trashFiles().join(u'|').toStdString()
                     << "; status: " << statusShown().toStdString();
    EXPECT_TRUE(box->text().contains(QStringLiteral("1 个项目将被永久删除"))) << box->text().toStdString();
    EXPECT_EQ(trashFiles(), (QStringList{"empty.txt", "keep.txt"}));

    // Cancel keeps the item and its record.
    click(centre(box->button(QMessageBox::Cancel)));
    ASSERT_TRUE(questionClosed(QStringLiteral("deleteForeverConfirm")));
    EXPECT_EQ(trashFiles(), (QStringList{"empty.txt", "keep.txt"}));
    EXPECT_EQ(trashInfo(), (QStringList{"empty.txt.trashinfo", "keep.txt.trashinfo"}));

    // Confirmed: gone for good with its record, never trashed again inside the trash.
    deleteRow(QStringLiteral("empty.txt"));
    box = question(QStringLiteral("deleteForeverConfirm"));
    ASSERT_TRUE(box);
    click(centre(box->findChild<QPushButton *>(QStringLiteral("deleteForeverButton"))));
    ASSERT_TRUE(questionClosed(QStringLiteral("deleteForeverConfirm")));
    EXPECT_TRUE(waitUntil([&] { return trashFiles() == QStringList{"keep.txt"}; }))
        << trashFiles().join(u'|').toStdString();
    EXPECT_EQ(trashInfo(), QStringList{"keep.txt.trashinfo"});
    EXPECT_TRUE(waitUntil([&] { return !listShows(QStringLiteral("empty.txt")); }));
    EXPECT_TRUE(waitUntil([&] { return statusShown() == QStringLiteral("已永久删除 1 项"); })) << statusShown().toStdString();
    // Nothing is left to put back.
    EXPECT_TRUE(waitUntil([&] { return undoOffered().isEmpty(); })) << undoOffered().toStdString();
}

// A folder reached through a link in the Trash is not in the Trash: deleting an item in it
// for good is refused and the file stays; the link itself is deleted as a link.
TEST_F(TrashJourney, DeletingForGoodThroughALinkInTheTrashLeavesWhatItLeadsToAlone)
{
    const QString docs = folder(QStringLiteral("Documents"));
    const QString kept = folder(QStringLiteral("Kept"));
    TestSupport::writeFile(kept + "/precious.txt", "precious");
    ASSERT_EQ(::symlink(QFile::encodeName(kept).constData(),
                        QFile::encodeName(docs + "/Kept link").constData()), 0);
    ASSERT_TRUE(Trash::moveToTrash(docs + "/Kept link"));
    ASSERT_TRUE(QFileInfo(Trash::filesFolder() + "/Kept link").isSymLink());
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    click(sidebarRow(QStringLiteral("废纸篓")));
    ASSERT_TRUE(arrivedAt(Trash::filesFolder()));
    doubleClick(rowCentre(QStringLiteral("Kept link")));
    ASSERT_TRUE(arrivedAt(Trash::filesFolder() + "/Kept link"));

    // Nothing would be deleted: no question counts it, the status says why at once.
    deleteRow(QStringLiteral("precious.txt"));
    EXPECT_TRUE(waitUntil([&] {
        return statusShown() == QStringLiteral("经由链接打开，不在废纸篓里，未删除：“precious.txt”");
    })) << statusShown().toStdString();
    EXPECT_FALSE(window().findChild<QMessageBox *>(QStringLiteral("deleteForeverConfirm")))
        << "asked to delete an item that will be refused";
    EXPECT_EQ(TestSupport::readFile(kept + "/precious.txt"), "precious");
    EXPECT_TRUE(listShows(QStringLiteral("precious.txt")));

    // The link itself goes for good, with its record; the folder it led to stays whole.
    click(centre(find(QStringLiteral("navBack"), 0)));
    ASSERT_TRUE(arrivedAt(Trash::filesFolder()));
    deleteRow(QStringLiteral("Kept link"));
    QMessageBox *box = question(QStringLiteral("deleteForeverConfirm"));
    ASSERT_TRUE(box);
    click(centre(box->findChild<QPushButton *>(QStringLiteral("deleteForeverButton"))));
    ASSERT_TRUE(questionClosed(QStringLiteral("deleteForeverConfirm")));
    EXPECT_TRUE(waitUntil([&] { return trashFiles().isEmpty(); })) << trashFiles().join(u'|').toStdString();
    EXPECT_TRUE(trashInfo().isEmpty()) << trashInfo().join(u'|').toStdString();
    EXPECT_EQ(TestSupport::readFile(kept + "/precious.txt"), "precious");
}

// The Trash speaks for itself: empty, it says so and invites nothing to drop; an item in
// it is offered only what can be done with it, deleting for good, under that name.
TEST_F(TrashJourney, TheTrashSaysWhatItHoldsAndOffersOnlyWhatCanBeDone)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + "/old.txt", "old");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    click(sidebarRow(QStringLiteral("废纸篓")));
    ASSERT_TRUE(arrivedAt(Trash::filesFolder()));

    QWidget *column = find(QStringLiteral("paneColumn"));
    ASSERT_TRUE(column);
    EXPECT_TRUE(waitUntil([&] { return visibleText(column).contains(QStringLiteral("废纸篓是空的")); }))
        << visibleText(column).join(u'|').toStdString();
    EXPECT_FALSE(visibleText(column).contains(QStringLiteral("把杂乱的文件拖进来")));
    // It promises only what the window does: Undo puts back what was just trashed; no
    // item of the Trash has a command that puts it back.
    const QString said = visibleText(column).join(u' ');
    EXPECT_FALSE(said.contains(QStringLiteral("清空前都可以放回"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Ctrl+Z"))) << said.toStdString();
    for (const char *name : {"emptyStateView", "demoSampleButton"}) {
        const QWidget *widget = find(QString::fromLatin1(name), 0);
        EXPECT_FALSE(widget && widget->isVisible()) << name << " is shown";
    }
    for (QWidget *under = widgetAt(centre(column)); under; under = under->parentWidget())
        EXPECT_FALSE(under->acceptDrops()) << under->objectName().toStdString() << " takes drops";

    // Trashed from its folder, the item shows in the Trash; its tile deletes for good.
    click(centre(find(QStringLiteral("navBack"), 0)));
    ASSERT_TRUE(arrivedAt(docs));
    deleteRow(QStringLiteral("old.txt"));
    ASSERT_TRUE(waitUntil([&] { return trashFiles() == QStringList{"old.txt"}; }));
    click(sidebarRow(QStringLiteral("废纸篓")));
    ASSERT_TRUE(arrivedAt(Trash::filesFolder()));
    ASSERT_TRUE(waitUntil([&] { return listShows(QStringLiteral("old.txt")); }));
    EXPECT_FALSE(visibleText(column).contains(QStringLiteral("废纸篓是空的")));
    click(rowCentre(QStringLiteral("old.txt")));
    const auto tileText = [&] {
        auto *tile = qobject_cast<ActionButton *>(find(QStringLiteral("tileTrash")));
        return tile && tile->isVisible() ? tile->label() : QString();
    };
    EXPECT_TRUE(waitUntil([&] { return tileText() == QStringLiteral("永久删除…"); })) << tileText().toStdString();
    // Its record names it: nothing that would rename it, or make something of it, is
    // offered, neither for the item nor for the Trash itself.
    const auto shown = [&](const char *name) {
        const QWidget *widget = find(QString::fromLatin1(name));
        return widget && widget->isVisible();
    };
    for (const char *name : {"tileRename", "tileCompress", "heroButton", "organizeFolder", "batchRename"})
        EXPECT_FALSE(shown(name)) << name << " is offered in the Trash";
    EXPECT_TRUE(shown("tileOpen"));
    QWidget *top = widgetAt(rowCentre(QStringLiteral("old.txt")))->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {},
                      top->mapFromGlobal(rowCentre(QStringLiteral("old.txt"))));
    settle();
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 3000));
    QStringList offered;
    for (const QAction *action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            offered << action->objectName();
    for (const char *name : {"ctxRename", "ctxCompress", "ctxSuggestName", "ctxDownloadName"})
        EXPECT_FALSE(offered.contains(QString::fromLatin1(name))) << name << " is offered in the Trash";
    EXPECT_TRUE(offered.contains(QStringLiteral("ctxTrash"))) << offered.join(u'|').toStdString();
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
    click(centre(find(QStringLiteral("tileTrash"))));
    QMessageBox *box = question(QStringLiteral("deleteForeverConfirm"));
    ASSERT_TRUE(box);
    click(centre(box->button(QMessageBox::Cancel)));
    ASSERT_TRUE(questionClosed(QStringLiteral("deleteForeverConfirm")));
    EXPECT_EQ(trashFiles(), QStringList{"old.txt"});
}

// Items the filter hides stay selected, but a click on the one row shown selects that row
// alone: Delete then trashes only what the user sees.
TEST_F(TrashJourney, AClickSelectsTheClickedRowAloneWhenTheFilterHidesTheRest)
{
    const QString docs = folder(QStringLiteral("Documents"));
    const QStringList names{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "target.txt"};
    for (const QString &name : names)
        TestSupport::writeFile(docs + u'/' + name, name.toUtf8());
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    ASSERT_TRUE(waitUntil([&] { return listShows(QStringLiteral("e.txt")); }));

    click(rowCentre(QStringLiteral("a.txt")));
    press(Qt::Key_A, Qt::ControlModifier);
    QWidget *filter = find(QStringLiteral("filterField"));
    ASSERT_TRUE(filter && filter->isVisible());
    click(centre(filter));
    type(QStringLiteral("target"));
    ASSERT_TRUE(waitUntil([&] {
        return list()->model()->rowCount() == 1 && listShows(QStringLiteral("target.txt"));
    }));

    click(rowCentre(QStringLiteral("target.txt")));
    press(Qt::Key_Delete);
    EXPECT_TRUE(waitUntil([&] { return trashFiles() == QStringList{"target.txt"}; }))
        << trashFiles().join(u'|').toStdString();
    EXPECT_TRUE(waitUntil([&] { return statusShown() == QStringLiteral("已移到废纸篓 1 项"); }))
        << statusShown().toStdString();
    EXPECT_EQ(entries(docs), names.mid(0, 5));
}

TEST_F(TrashJourney, MovingAnItemOutOfTheTrashTakesItsRecordAlong)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + "/out.txt", "out");
    ASSERT_TRUE(Trash::moveToTrash(docs + "/out.txt"));
    const QString inbox = folder(QStringLiteral("Inbox"));
    TestSupport::writeFile(inbox + "/note.txt", "note");
    launch({inbox});
    ASSERT_TRUE(arrivedAt(inbox));
    click(sidebarRow(QStringLiteral("废纸篓")));
    ASSERT_TRUE(arrivedAt(Trash::filesFolder()));

    // Cut in the Trash, pasted in the folder before it.
    click(rowCentre(QStringLiteral("out.txt")));
    press(Qt::Key_X, Qt::ControlModifier);
    click(centre(find(QStringLiteral("navBack"), 0)));
    ASSERT_TRUE(arrivedAt(inbox));
    clickBlankListSpace();
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(inbox + "/out.txt"); }));
    EXPECT_TRUE(trashFiles().isEmpty());
    EXPECT_TRUE(trashInfo().isEmpty()) << "left behind: " << trashInfo().join(u'|').toStdString();

    // Undone, it is back in the Trash with a record that puts it back where it came from.
    ASSERT_TRUE(waitUntil([&] { return undoOffered() == QStringLiteral("撤销移动"); })) << undoOffered().toStdString();
    click(centre(find(QStringLiteral("undoStep"))));
    ASSERT_TRUE(waitUntil([&] { return trashFiles() == QStringList{"out.txt"}; }));
    EXPECT_EQ(trashInfo(), QStringList{"out.txt.trashinfo"});
    EXPECT_EQ(Trash::originalPath(Trash::filesFolder() + "/out.txt"), inbox + "/out.txt");
}

TEST_F(TrashJourney, EmptyingTheTrashTakesTheUndoOfItsItemsAlong)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + "/a.txt", "a");
    TestSupport::writeFile(docs + "/keep.txt", "keep");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    deleteRow(QStringLiteral("a.txt"));
    ASSERT_TRUE(waitUntil([&] { return undoOffered() == QStringLiteral("撤销移到废纸篓"); })) << undoOffered().toStdString();

    ASSERT_NO_FATAL_FAILURE(emptyTrashFromFileMenu());

    EXPECT_TRUE(waitUntil([&] { return statusShown() == QStringLiteral("已清空废纸篓，其中的项目无法再恢复"); }))
        << statusShown().toStdString();
    EXPECT_TRUE(undoOffered().isEmpty()) << "still offered: " << undoOffered().toStdString();
    // Ctrl+Z has nothing to undo: the status stays as it is.
    clickBlankListSpace();
    press(Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(statusShown(), QStringLiteral("已清空废纸篓，其中的项目无法再恢复"));
    EXPECT_FALSE(QFile::exists(docs + "/a.txt"));
}

// An undo whose items no longer exist is dropped with a word that says so, never offered
// again and again: the older steps come within reach. A duplicate whose copy went to the
// Trash and out of it for good is such a step.
TEST_F(TrashJourney, AnUndoWhoseItemsAreGoneIsDroppedForTheStepsBeforeIt)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + "/notes.txt", "notes");
    TestSupport::writeFile(docs + "/report.txt", "report");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    // An older step: a rename.
    click(rowCentre(QStringLiteral("notes.txt")));
    press(Qt::Key_F2);
    type(QStringLiteral("plan"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(docs + "/plan.txt"); }));
    ASSERT_TRUE(waitUntil([&] { return undoOffered() == QStringLiteral("撤销重命名"); })) << undoOffered().toStdString();

    // The duplicate, its copy moved to the Trash, the Trash emptied.
    click(rowCentre(QStringLiteral("report.txt")));
    press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return entries(docs).size() == 3; }));
    QStringList made = entries(docs);
    made.removeAll(QStringLiteral("plan.txt"));
    made.removeAll(QStringLiteral("report.txt"));
    ASSERT_EQ(made.size(), 1);
    deleteRow(made.first());
    ASSERT_TRUE(waitUntil([&] { return trashFiles() == made; }));
    ASSERT_NO_FATAL_FAILURE(emptyTrashFromFileMenu());
    ASSERT_TRUE(waitUntil([&] { return undoOffered() == QStringLiteral("撤销重复"); })) << undoOffered().toStdString();

    // Undoing the duplicate says the copy is gone and drops the step.
    clickBlankListSpace();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return statusShown() == QStringLiteral("1 个副本已不存在，已从撤销中移除"); }))
        << statusShown().toStdString();
    EXPECT_TRUE(waitUntil([&] { return undoOffered() == QStringLiteral("撤销重命名"); })) << undoOffered().toStdString();

    // The rename before it is undone by the next Ctrl+Z.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(docs + "/notes.txt"); }));
    EXPECT_FALSE(QFile::exists(docs + "/plan.txt"));
    EXPECT_EQ(entries(docs), (QStringList{"notes.txt", "report.txt"}));
}

TEST_F(TrashJourney, EmptyTrashAsksOnceTheCountArrives)
{
    const QString docs = folder(QStringLiteral("Documents"));
    for (const char *name : {"a.txt", "b.txt"}) {
        TestSupport::writeFile(docs + u'/' + QLatin1String(name), "x");
        ASSERT_TRUE(Trash::moveToTrash(docs + u'/' + QLatin1String(name)));
    }
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    // The Trash is counted by a worker, never on the GUI thread: while the count is under
    // way the window keeps answering, and the question waits for the count.
    struct Count
    {
        std::atomic<QThread *> thread = nullptr;
        QSemaphore mayFinish;
    };
    auto count = std::make_shared<Count>();
    auto *prompts = window().findChild<TrashPrompts *>();
    ASSERT_TRUE(prompts);
    prompts->setTrashCounter([count] {
        count->thread = QThread::currentThread();
        count->mayFinish.tryAcquire(1, 3000); // a count on the GUI thread holds it this long
        return Trash::itemCount();
    });
    QMenu *file = openMenu(QStringLiteral("文件"));
    ASSERT_TRUE(file);
    const QPoint item = itemCentre(file, QStringLiteral("清空废纸篓…"));
    QWidget *target = widgetAt(item);
    ASSERT_EQ(target, file);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(item));
    EXPECT_LT(clock.elapsed(), 1000) << "the click waited for the count";
    ASSERT_TRUE(waitUntil([&] { return count->thread.load() != nullptr; }))
        << "the Trash was not counted";
    EXPECT_NE(count->thread.load(), QThread::currentThread()) << "counted on the GUI thread";
    QTest::qWait(300);
    const bool askedBeforeCounted = window().findChild<QMessageBox *>(QStringLiteral("emptyTrashConfirm"));
    count->mayFinish.release();
    EXPECT_FALSE(askedBeforeCounted) << "asked before the count arrived";

    QMessageBox *box = question(QStringLiteral("emptyTrashConfirm"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(QStringLiteral("2 个项目"))) << box->text().toStdString();
    click(centre(box->button(QMessageBox::Cancel)));
    ASSERT_TRUE(questionClosed(QStringLiteral("emptyTrashConfirm")));
    EXPECT_EQ(trashFiles(), (QStringList{"a.txt", "b.txt"}));
}

TEST_F(TrashJourney, ACutFromAnotherFileManagerPastesAsAMove)
{
    const QString docs = folder(QStringLiteral("Documents"));
    const QString inbox = folder(QStringLiteral("Inbox"));
    TestSupport::writeFile(docs + "/report.txt", "report");
    TestSupport::writeFile(inbox + "/note.txt", "note");
    // Another file manager's cut: the URL list, and its own list with "cut" first.
    auto *data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(docs + "/report.txt");
    data->setUrls({url});
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "cut\n" + url.toEncoded());
    QGuiApplication::clipboard()->setMimeData(data);

    launch({inbox});
    ASSERT_TRUE(arrivedAt(inbox));
    clickBlankListSpace();
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(inbox + "/report.txt"); }));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(docs + "/report.txt"); })) << "the original stayed behind";
    EXPECT_TRUE(waitUntil([&] { return statusShown() == QStringLiteral("已移动 1 项"); })) << statusShown().toStdString();

    // Undone like a cut made here: the file goes back.
    ASSERT_TRUE(waitUntil([&] { return undoOffered() == QStringLiteral("撤销移动"); })) << undoOffered().toStdString();
    click(centre(find(QStringLiteral("undoStep"))));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(docs + "/report.txt"); }));
    EXPECT_FALSE(QFile::exists(inbox + "/report.txt"));
}

} // namespace
