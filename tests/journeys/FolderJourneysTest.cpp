// Journeys into folders that refuse the user, through status reports and past links.
#include "Journey.h"

#include "JournalHeldElsewhere.h"
#include "BrowserState.h"
#include "MainWindow.h"
#include "CoreError.h"
#include "Localization.h"
#include "MarovelCore.h"
#include "MarovelPaths.h"
#include "PaneState.h"
#include "TestSupport.h"
#include "Workspace.h"
#include "kit/SelectableText.h"
#include "kit/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FolderJourney : public Journey
{
protected:
    void TearDown() override
    {
        // Folders made unreadable or unwritable open again, so the test's home can go.
        for (const QString &path : std::as_const(m_closed))
            ::chmod(QFile::encodeName(path).constData(), 0755);
        Journey::TearDown();
    }

    // Gives `path` the permission bits `mode` until the journey ends.
    void setMode(const QString &path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        m_closed << path;
    }

    // The status line as shown: empty while it is hidden, cut short or out of the window.
    QString status() const
    {
        const auto *label = qobject_cast<const Kit::ElidingLabel *>(find(QStringLiteral("statusText")));
        if (!label || !label->isVisible() || label->isElided())
            return {};
        const QRect shown = globalRect(label);
        if (shown.width() < label->fontMetrics().horizontalAdvance(label->text())
            || !globalRect(&window()).contains(shown))
            return {};
        return label->text();
    }

    // Selects the row of `name`, opens its name editor with F2, types `stem` over the
    // selected part of the name and presses Return.
    void renameWithF2(const QString &name, const QString &stem)
    {
        click(rowCentre(name));
        press(Qt::Key_F2);
        ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget())) << "F2 opened no name editor";
        type(stem);
        press(Qt::Key_Return);
    }

    bool statusBecomes(const QString &text)
    {
        return waitUntil([&] { return status() == text; }, 5000);
    }

    // The first pane tells that its folder cannot be read and why, and offers neither the
    // empty folder's invitation (drop zone, samples) nor a list to drop on.
    void expectFolderError(const QString &sentence, const QString &reason)
    {
        QWidget *column = find(QStringLiteral("paneColumn"));
        ASSERT_TRUE(column);
        const bool told = waitUntil([&] {
            const QStringList shown = visibleText(column);
            return shown.contains(sentence) && shown.contains(reason);
        }, 5000);
        EXPECT_TRUE(told) << visibleText(column).join(u'|').toStdString();
        for (const char *name : {"emptyStateView", "demoSampleButton", "paneList", "paneGrid"}) {
            const QWidget *widget = find(QString::fromLatin1(name), 0);
            EXPECT_FALSE(widget && widget->isVisible()) << name << " is shown";
        }
        // Whatever lies in the middle of the pane is no place to drop files on.
        for (QWidget *under = widgetAt(centre(column)); under; under = under->parentWidget())
            EXPECT_FALSE(under->acceptDrops()) << under->objectName().toStdString() << " takes drops";
    }

    QTableView *table() const { return qobject_cast<QTableView *>(list()); }

    // The text shown in the row of `name` under the column headed `header`.
    QString cell(const QString &name, const QString &header)
    {
        const QPoint row = rowCentre(name);
        if (row.isNull())
            return {};
        QTableView *view = table();
        QHeaderView *columns = view->horizontalHeader();
        for (int section = 0; section < columns->count(); ++section) {
            if (view->model()->headerData(section, Qt::Horizontal).toString() != header)
                continue;
            const QPoint at(columns->sectionViewportPosition(section) + columns->sectionSize(section) / 2,
                            view->viewport()->mapFromGlobal(row).y());
            return view->indexAt(at).data().toString();
        }
        return {};
    }

    // The picture in front of the name of `name`'s row, as painted.
    QImage iconOf(const QString &name)
    {
        const QPoint row = rowCentre(name);
        if (row.isNull())
            return {};
        QTableView *view = table();
        const QRect cell = view->visualRect(view->indexAt(view->viewport()->mapFromGlobal(row)).siblingAtColumn(0));
        // The icon sits at the start of the name cell; the name starts after it.
        const int side = view->iconSize().isValid() ? view->iconSize().width() : 16;
        return view->viewport()->grab(QRect(cell.left(), cell.top(), side + 2, cell.height())).toImage();
    }

    // How many pixels of two pictures of one size clearly differ (not merely by the shade
    // of the row behind them).
    static int clearlyDiffering(const QImage &a, const QImage &b)
    {
        int count = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
            for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))}) > 48)
                    ++count;
            }
        }
        return count;
    }

    static int colours(const QImage &image)
    {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                seen.insert(image.pixel(x, y));
        return int(seen.size());
    }

    // The value of the Get Info row `objectName`, while it is shown.
    QString infoValue(const char *objectName) const
    {
        const auto *value = qobject_cast<const Kit::SelectableText *>(find(QString::fromLatin1(objectName)));
        return value && value->isVisible() ? value->text() : QString();
    }

    QStringList m_closed;
};

// An unreadable folder is no empty folder: entering it says so and why, and invites no drop.
TEST_F(FolderJourney, AFolderThatCannotBeReadSaysWhy)
{
    ASSERT_TRUE(permissionsApply());
    const QString docs = folder(QStringLiteral("Documents"));
    const QString locked = folder(QStringLiteral("Documents/Locked"));
    TestSupport::writeFile(locked + QStringLiteral("/secret.txt"), "kept from view");
    setMode(locked, 0);
    launch({docs});

    doubleClick(rowCentre(QStringLiteral("Locked")));
    ASSERT_TRUE(arrivedAt(locked));
    expectFolderError(L("没有权限读取此文件夹"), systemReason(EACCES));

    // Back in a readable folder the list returns.
    click(centre(find(QStringLiteral("navBack"), 0)));
    ASSERT_TRUE(arrivedAt(docs));
    EXPECT_FALSE(rowCentre(QStringLiteral("Locked")).isNull());
    EXPECT_FALSE(find(QStringLiteral("folderError"), 0) && find(QStringLiteral("folderError"), 0)->isVisible());
}

// A folder removed while it is shown says it is gone instead of looking empty.
TEST_F(FolderJourney, AFolderThatVanishesWhileShownSaysItIsGone)
{
    const QString docs = folder(QStringLiteral("Documents"));
    const QString old = folder(QStringLiteral("Documents/Old"));
    TestSupport::writeFile(old + QStringLiteral("/note.txt"), "soon gone");
    launch({docs});

    doubleClick(rowCentre(QStringLiteral("Old")));
    ASSERT_TRUE(arrivedAt(old));
    ASSERT_FALSE(rowCentre(QStringLiteral("note.txt")).isNull());

    ASSERT_TRUE(QDir(old).removeRecursively());
    expectFolderError(L("此文件夹已不存在"), systemReason(ENOENT));
}

class FolderJourneyInLanguage : public FolderJourney, public ::testing::WithParamInterface<const char *>
{
};

// New Folder where none can be made tells why, whether asked by the button or the keys, in
// either language.
TEST_P(FolderJourneyInLanguage, NewFolderInAFolderThatCannotBeWrittenSaysWhy)
{
    ASSERT_TRUE(permissionsApply());
    uiLanguage.set(QString::fromLatin1(GetParam()));
    const QString docs = folder(QStringLiteral("Documents"));
    const QString shut = folder(QStringLiteral("Documents/Shut"));
    TestSupport::writeFile(shut + QStringLiteral("/keep.txt"), "read only here");
    setMode(shut, 0555);
    launch({shut});
    ASSERT_FALSE(rowCentre(QStringLiteral("keep.txt")).isNull());
    const QString refused = L("无法创建文件夹“%@”：%@", shut, systemReason(EACCES));

    click(centre(find(QStringLiteral("newFolder"))));
    EXPECT_TRUE(statusBecomes(refused)) << status().toStdString();

    // Elsewhere and back, so the status starts afresh, then the keys.
    click(centre(find(QStringLiteral("navUp"), 0)));
    ASSERT_TRUE(arrivedAt(docs));
    doubleClick(rowCentre(QStringLiteral("Shut")));
    ASSERT_TRUE(arrivedAt(shut));
    ASSERT_TRUE(statusBecomes(QString())) << status().toStdString();
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(statusBecomes(refused)) << status().toStdString();
    EXPECT_EQ(QDir(shut).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
}

INSTANTIATE_TEST_SUITE_P(Languages, FolderJourneyInLanguage, ::testing::Values("zh-Hans", "en"));

// A status reports one operation in one folder: an undo, the next operation or leaving
// the folder replaces it.
TEST_F(FolderJourney, AStatusLastsUntilTheNextOperationOrFolder)
{
    const QString docs = folder(QStringLiteral("Documents"));
    const QString sub = folder(QStringLiteral("Documents/Sub"));
    TestSupport::writeFile(docs + QStringLiteral("/a.txt"), "a");
    TestSupport::writeFile(docs + QStringLiteral("/b.txt"), "b");
    launch({docs});
    const QString trashed = L("已移到废纸篓 %lld 项", Count(1));

    SCOPED_TRACE("undo");
    click(rowCentre(QStringLiteral("a.txt")));
    press(Qt::Key_Delete);
    ASSERT_TRUE(statusBecomes(trashed)) << status().toStdString();
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(docs + QStringLiteral("/a.txt")); }));
    EXPECT_TRUE(statusBecomes(L("已撤销：%@", L("移到废纸篓")))) << status().toStdString();

    SCOPED_TRACE("a later operation that has nothing to say");
    click(rowCentre(QStringLiteral("b.txt")));
    press(Qt::Key_Delete);
    ASSERT_TRUE(statusBecomes(trashed)) << status().toStdString();
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(docs + u'/' + L("未命名文件夹")).isDir(); }));
    EXPECT_TRUE(statusBecomes(QString())) << status().toStdString();
    press(Qt::Key_Escape);

    SCOPED_TRACE("leaving the folder");
    click(rowCentre(QStringLiteral("a.txt")));
    press(Qt::Key_Delete);
    ASSERT_TRUE(statusBecomes(trashed)) << status().toStdString();
    doubleClick(rowCentre(QStringLiteral("Sub")));
    ASSERT_TRUE(arrivedAt(sub));
    EXPECT_TRUE(statusBecomes(QString())) << status().toStdString();

    SCOPED_TRACE("a path that leads nowhere, then a folder reached");
    press(Qt::Key_L, Qt::ControlModifier);
    type(QStringLiteral("/no/such/folder"));
    press(Qt::Key_Return);
    ASSERT_TRUE(statusBecomes(L("路径不存在或不是文件夹"))) << status().toStdString();
    press(Qt::Key_Escape); // the sheet stayed open with the path typed
    ASSERT_TRUE(waitUntil([&] { const QWidget *sheet = find(QStringLiteral("goToSheet")); return !sheet || !sheet->isVisible(); }));
    click(centre(find(QStringLiteral("navBack"), 0)));
    ASSERT_TRUE(arrivedAt(docs));
    EXPECT_TRUE(statusBecomes(QString())) << status().toStdString();
}

// The status line speaks the language the interface is switched to while it is shown, and
// a later status is not said again in place of a newer one.
TEST_F(FolderJourney, AStatusIsToldAgainInTheLanguageSwitchedTo)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + QStringLiteral("/a.txt"), "a");
    launch({docs});

    click(rowCentre(QStringLiteral("a.txt")));
    press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(statusBecomes(QStringLiteral("已复制 1 项"))) << status().toStdString();
    uiLanguage.set("en");
    EXPECT_TRUE(statusBecomes(QStringLiteral("Copied 1 item"))) << status().toStdString();

    press(Qt::Key_L, Qt::ControlModifier);
    type(QStringLiteral("/no/such/folder"));
    press(Qt::Key_Return);
    const QString nowhere = L("路径不存在或不是文件夹");
    ASSERT_TRUE(statusBecomes(nowhere)) << status().toStdString();
    uiLanguage.set("zh-Hans");
    EXPECT_TRUE(statusBecomes(QStringLiteral("路径不存在或不是文件夹"))) << status().toStdString();
}

// A language switch reaches every text the window shows of earlier work: the selected
// file's kind, the undo button's step, the status of a trash and of its undo.
TEST_F(FolderJourney, ASwitchRetellsTheSelectionTheUndoStepAndTheStatus)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + QStringLiteral("/a.txt"), "a");
    TestSupport::writeFile(docs + QStringLiteral("/b.txt"), "b");
    launch({docs});
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const auto undoText = [&] {
        const auto *undo = qobject_cast<QAbstractButton *>(find(QStringLiteral("undoStep")));
        return undo && undo->isVisible() ? undo->text() : QString();
    };
    const auto info = [&] {
        const auto *label = qobject_cast<QLabel *>(find(QStringLiteral("singleInfo")));
        return label && label->isVisible() ? label->text() : QString();
    };

    click(rowCentre(QStringLiteral("a.txt")));
    press(Qt::Key_Delete);
    ASSERT_TRUE(statusBecomes(QStringLiteral("已移到废纸篓 1 项"))) << status().toStdString();
    click(rowCentre(QStringLiteral("b.txt")));
    ASSERT_TRUE(waitUntil([&] { return info().contains(han); })) << info().toStdString();
    ASSERT_TRUE(undoText().contains(QStringLiteral("移到废纸篓"))) << undoText().toStdString();

    uiLanguage.set("en");
    EXPECT_TRUE(waitUntil([&] { return !info().isEmpty() && !info().contains(han); }))
        << "the selected file's line stayed: " << info().toStdString();
    EXPECT_TRUE(waitUntil([&] { return undoText().contains(QStringLiteral("Move to Trash")); }))
        << "the undo button stayed: " << undoText().toStdString();
    EXPECT_TRUE(statusBecomes(QStringLiteral("Moved 1 item to the Trash"))) << status().toStdString();
    settle();
    // No text of the window is left in Chinese (the files' own names are Latin).
    for (const QString &text : visibleText(&window()))
        EXPECT_FALSE(text.contains(han)) << "left in Chinese: " << text.toStdString();
    const QStringList english = visibleText(&window());

    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(docs + QStringLiteral("/a.txt")); }));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Undone: Move to Trash"))) << status().toStdString();
    uiLanguage.set("zh-Hans");
    EXPECT_TRUE(statusBecomes(QStringLiteral("已撤销：移到废纸篓"))) << status().toStdString();
    settle();
    // No text the window showed in English is still shown, beyond the names of the files
    // and of the folders on the way to them.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    const QStringList names = docs.split(u'/', Qt::SkipEmptyParts) + QStringList{"a.txt", "b.txt"};
    const QStringList chinese = visibleText(&window());
    for (const QString &text : english) {
        if (text.contains(word) && !names.contains(text))
            EXPECT_FALSE(chinese.contains(text)) << "left in English: " << text.toStdString();
    }
}

// A rename in a folder shared with AI clients is written down for them; when their
// record cannot be written, the status line says so.
TEST_F(FolderJourney, ARenameWhoseRecordCannotBeWrittenSaysSo)
{
    const QString shared = folder(QStringLiteral("共享"));
    TestSupport::writeFile(shared + QStringLiteral("/a.txt"), "a");
    const Workspace workspace = WorkspaceRegistry::shared().add(shared);
    // The registry outlives the journey: later journeys of the process must not list it.
    const auto unshare = qScopeGuard([&] {
        WorkspaceRegistry::shared().remove(workspace.id);
        QDir().rmdir(MarovelPaths::journal());
    });
    ASSERT_TRUE(QDir().mkpath(MarovelPaths::journal())); // a folder where the record goes
    launch({shared}, {2400, 900});

    renameWithF2(QStringLiteral("a.txt"), QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(shared + QStringLiteral("/b.txt")); }));
    const QString reason = L("无法写入文件“%@”：%@", MarovelPaths::journal(), systemReason(EISDIR));
    EXPECT_TRUE(statusBecomes(L("未能记入事务记录：%@", reason))) << status().toStdString();
}

// What was typed is never lost to a refusal: a rename onto a name that is taken keeps its
// editor open with the text, and a Go-to path that leads nowhere keeps its sheet open with
// the path; each says why.
TEST_F(FolderJourney, TypedTextStaysWhenItCannotBeUsed)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + QStringLiteral("/a.txt"), "a");
    TestSupport::writeFile(docs + QStringLiteral("/b.txt"), "b");
    launch({docs});
    const auto editorText = [] {
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return field && field->isVisible() ? field->text() : QString();
    };

    SCOPED_TRACE("rename onto a taken name");
    click(rowCentre(QStringLiteral("a.txt")));
    press(Qt::Key_F2);
    ASSERT_EQ(editorText(), QStringLiteral("a.txt")) << "F2 opened no name editor";
    type(QStringLiteral("b"));
    press(Qt::Key_Return);
    EXPECT_TRUE(statusBecomes(QStringLiteral("已存在同名文件：b.txt"))) << status().toStdString();
    EXPECT_TRUE(waitUntil([&] { return editorText() == QStringLiteral("b.txt"); }))
        << "the editor holds: " << editorText().toStdString();
    EXPECT_EQ(TestSupport::readFile(docs + QStringLiteral("/b.txt")), "b");
    // Mended in the same editor: the stem is selected again, as when it opened.
    type(QStringLiteral("c"));
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(docs + QStringLiteral("/c.txt")); }));
    EXPECT_FALSE(QFile::exists(docs + QStringLiteral("/a.txt")));

    SCOPED_TRACE("go to a path that leads nowhere");
    press(Qt::Key_L, Qt::ControlModifier);
    QPointer<QWidget> sheet;
    ASSERT_TRUE(waitUntil([&] { sheet = find(QStringLiteral("goToSheet")); return sheet && sheet->isVisible(); }));
    type(QStringLiteral("/no/such/folder"));
    press(Qt::Key_Return);
    settle();
    ASSERT_TRUE(sheet && sheet->isVisible()) << "the sheet closed";
    const QStringList shown = visibleText(sheet);
    EXPECT_TRUE(shown.contains(QStringLiteral("/no/such/folder"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("路径不存在或不是文件夹"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(arrivedAt(docs));
}

// "Show in File Manager" always shows something: another file manager when one answers,
// else this window selects the items, and the status line says which.
TEST_F(FolderJourney, ShowInFileManagerShowsTheItemsAndSaysWhere)
{
    const QString docs = folder(QStringLiteral("Documents"));
    for (const char *name : {"a.txt", "b.txt"})
        TestSupport::writeFile(docs + u'/' + QString::fromLatin1(name), "x");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    const auto saysShown = [&](const QString &what) {
        return waitUntil([&] {
            const QString said = status();
            return said == L("没有其他文件管理器，%@已在此选中", what) || said == L("已在文件管理器中显示%@", what);
        }, 5000);
    };

    SCOPED_TRACE("the action pane's tile");
    click(rowCentre(QStringLiteral("a.txt")));
    QWidget *tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = find(QStringLiteral("tileReveal"))) && tile->isVisible(); }));
    click(centre(tile));
    EXPECT_TRUE(saysShown(QStringLiteral("“a.txt”"))) << status().toStdString();
    EXPECT_EQ(activePane().selection(), QSet<QString>{docs + QStringLiteral("/a.txt")});

    SCOPED_TRACE("two items, from the view of a multiple selection");
    click(rowCentre(QStringLiteral("b.txt")), Qt::LeftButton, Qt::ControlModifier);
    QWidget *both = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (both = find(QStringLiteral("multiReveal"))) && both->isVisible(); }));
    click(centre(both));
    EXPECT_TRUE(saysShown(L("%lld 个项目", Count(2)))) << status().toStdString();
    EXPECT_EQ(activePane().selection().size(), 2);

    // The items above were selected before they were shown; a folder of the sidebar's
    // recent list is not: shown here, the pane is at its parent with it alone selected.
    SCOPED_TRACE("a recent folder, from the sidebar");
    const QString sub = folder(QStringLiteral("Documents/Sub"));
    press(Qt::Key_F5); // the new folder listed
    ASSERT_TRUE(waitUntil([&] { return !rowCentre(QStringLiteral("Sub")).isNull(); }));
    doubleClick(rowCentre(QStringLiteral("Sub")));
    ASSERT_TRUE(arrivedAt(sub));
    click(centre(find(QStringLiteral("navBack"), 0)));
    ASSERT_TRUE(arrivedAt(docs));
    click(rowCentre(QStringLiteral("a.txt")));
    ASSERT_EQ(activePane().selection(), QSet<QString>{docs + QStringLiteral("/a.txt")});
    const QPoint recent = sidebarRow(QStringLiteral("Sub"));
    ASSERT_FALSE(recent.isNull()) << "no recent row for the visited folder";
    QWidget *top = QApplication::widgetAt(recent)->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, top->mapFromGlobal(recent));
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 3000))
        << "the right click opened no menu";
    QAction *show = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == L("在文件管理器中显示"))
            show = action;
    ASSERT_TRUE(show);
    click(menu->mapToGlobal(menu->actionGeometry(show).center()));
    EXPECT_TRUE(saysShown(QStringLiteral("“Sub”"))) << status().toStdString();
    EXPECT_TRUE(waitUntil([&] { return activePane().selection() == QSet<QString>{sub}; }))
        << "the folder shown is not selected";
    EXPECT_EQ(activePane().current(), docs);
}

// Links show as links: the emblem on their icon, a broken one as a broken link, and Get
// Info says where each points.
TEST_F(FolderJourney, LinksShowWhatTheyAreAndWhereTheyPoint)
{
    const QString docs = folder(QStringLiteral("Documents"));
    const QString real = folder(QStringLiteral("Documents/Real"));
    // The names share their start, so only the pictures in front of them differ.
    ASSERT_EQ(::symlink("Real", QFile::encodeName(docs + QStringLiteral("/Real link")).constData()), 0);
    ASSERT_EQ(::symlink("gone.txt", QFile::encodeName(docs + QStringLiteral("/Real gone")).constData()), 0);
    launch({docs});
    // The pointer away from the rows, so no row is painted hovered.
    QTest::mouseMove(find(QStringLiteral("statusBar")));
    settle();

    const QImage folderIcon = iconOf(QStringLiteral("Real"));
    const QImage linkIcon = iconOf(QStringLiteral("Real link"));
    ASSERT_FALSE(folderIcon.isNull());
    EXPECT_GT(clearlyDiffering(folderIcon, linkIcon), 6) << "a link to a folder looks like the folder";
    EXPECT_EQ(cell(QStringLiteral("Real link"), L("类型")), L("文件夹"));
    EXPECT_EQ(cell(QStringLiteral("Real gone"), L("类型")), L("失效的链接"));
    EXPECT_GT(colours(iconOf(QStringLiteral("Real gone"))), 2) << "a broken link shows no picture";

    click(rowCentre(QStringLiteral("Real link")));
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return infoValue("infoLinkTarget") == real; }, 5000))
        << infoValue("infoLinkTarget").toStdString();
    EXPECT_EQ(infoValue("infoKind"), L("文件夹"));

    click(rowCentre(QStringLiteral("Real gone")));
    EXPECT_TRUE(waitUntil([&] { return infoValue("infoLinkTarget") == docs + QStringLiteral("/gone.txt"); }, 5000))
        << infoValue("infoLinkTarget").toStdString();
    EXPECT_EQ(infoValue("infoKind"), L("失效的链接"));

    // A plain folder points nowhere.
    click(rowCentre(QStringLiteral("Real")));
    EXPECT_TRUE(waitUntil([&] { return infoValue("infoKind") == L("文件夹"); }, 5000));
    EXPECT_EQ(infoValue("infoLinkTarget"), QString());
}

// A folder whose times were never recorded (lost+found carries a time of zero) shows no
// date in the list and a dash in Get Info, never 1970-01-01. The list shows the birth time
// where the file system records one, else the modification time: the folder is the root of
// a ramfs, which records no birth time, with its modification time zeroed.
TEST_F(FolderJourney, ATimeNeverRecordedShowsNoDate)
{
    const QString docs = folder(QStringLiteral("Documents"));
    const QByteArray found = QFile::encodeName(folder(QStringLiteral("Documents/lost+found")));
    if (::mount("ramfs", found.constData(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a ramfs (the tests run as root in CI): "
                     << std::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(found.constData(), MNT_DETACH); });
    const struct timespec zero[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, found.constData(), zero, 0), 0);
    struct statx times;
    ASSERT_EQ(::statx(AT_FDCWD, found.constData(), 0, STATX_MTIME | STATX_BTIME, &times), 0);
    ASSERT_FALSE(times.stx_mask & STATX_BTIME) << "the fixture records a birth time";
    launch({docs});
    settle();

    ASSERT_EQ(cell(QStringLiteral("lost+found"), L("类型")), L("文件夹"));
    EXPECT_EQ(cell(QStringLiteral("lost+found"), L("创建日期")), QString());
    click(rowCentre(QStringLiteral("lost+found")));
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return infoValue("infoKind") == L("文件夹"); }, 5000));
    EXPECT_EQ(infoValue("infoModified"), QStringLiteral("—"));
    EXPECT_EQ(infoValue("infoCreated"), QStringLiteral("—"));
}

// Ctrl+Z on a journalled rename while another process holds the journal's lock: the
// name stays, the status line says the journal is busy, and once it is free the same
// Ctrl+Z undoes the rename.
TEST_F(FolderJourney, AnUndoWhileTheJournalIsBusySaysSoAndChangesNothing)
{
    using namespace std::chrono_literals;
    const ScopedOverride<std::chrono::milliseconds> shortWait(MarovelCore::JournalLock::waitOverride(), 300ms);
    const QString shared = folder(QStringLiteral("Busy"));
    TestSupport::writeFile(shared + QStringLiteral("/a.txt"), "a");
    const Workspace workspace = WorkspaceRegistry::shared().add(shared);
    const auto unshare = qScopeGuard([&] { WorkspaceRegistry::shared().remove(workspace.id); });
    launch({shared}, {2400, 900});

    renameWithF2(QStringLiteral("a.txt"), QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(shared + QStringLiteral("/b.txt")); }));
    ASSERT_TRUE(waitUntil([] { return MarovelCore::history().size() == 1; }));

    TestSupport::JournalHeldElsewhere held;
    ASSERT_TRUE(held.holding());
    click(rowCentre(QStringLiteral("b.txt")));
    press(Qt::Key_Z, Qt::ControlModifier);
    const QString busy = L("未能撤销“%@”：%@", L("重命名"), JournalBusyError().description());
    EXPECT_TRUE(statusBecomes(busy)) << status().toStdString();
    EXPECT_TRUE(QFile::exists(shared + QStringLiteral("/b.txt")));
    held.release();

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(shared + QStringLiteral("/a.txt")); }));
    EXPECT_TRUE(statusBecomes(L("已撤销：%@", L("重命名")))) << status().toStdString();
}

} // namespace
