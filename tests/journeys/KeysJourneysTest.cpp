// Journeys through the keys a Linux user presses: opening, renaming and previewing from
// the list and the icon grid, closing the settings window, and the menus' shortcuts.
#include "Journey.h"

#include "BrowserState.h"
#include "Localization.h"
#include "MainWindow.h"
#include "Opener.h"
#include "PaneState.h"
#include "SettingsLauncher.h"
#include "TestSupport.h"
#include "kit/Widgets.h"
#include "preview/QuickLook.h"
#include "settings/SettingsWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>

namespace {

// Every Qt message of the run that says a view was asked to close an editor it does not
// own: a rename whose editor is closed twice.
QStringList strayEditorWarnings;
QtMessageHandler previousHandler = nullptr;

void catchStrayEditors(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("closeEditor")))
        strayEditorWarnings << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

class KeysJourney : public Journey
{
protected:
    void SetUp() override
    {
        Journey::SetUp();
        strayEditorWarnings.clear();
        previousHandler = qInstallMessageHandler(catchStrayEditors);
    }

    void TearDown() override
    {
        QuickLook::shared().close();
        if (SettingsWindow *settings = SettingsLauncher::window())
            settings->close();
        Journey::TearDown();
        qInstallMessageHandler(previousHandler);
        EXPECT_TRUE(strayEditorWarnings.isEmpty()) << strayEditorWarnings.join(u'\n').toStdString();
    }

    // A folder below the home holding a folder "Bills" and the files `files`.
    QString fixture(const QString &name, const QStringList &files)
    {
        const QString root = folder(name);
        folder(name + QStringLiteral("/Bills"));
        for (const QString &file : files)
            TestSupport::writeFile(root + u'/' + file, "x");
        return root;
    }

    QAbstractItemView *grid() const
    {
        return qobject_cast<QAbstractItemView *>(find(QStringLiteral("paneGrid"), 0));
    }

    // The centre of the grid's cell showing `name`, on screen; a null point when no cell
    // shows it.
    QPoint cellCentre(const QString &name)
    {
        QAbstractItemView *view = grid();
        if (!view)
            return {};
        QModelIndexList found;
        if (!waitUntil([&] {
                found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                             Qt::MatchExactly);
                return !found.isEmpty();
            }))
            return {};
        view->scrollTo(found.first());
        settle();
        return view->viewport()->mapToGlobal(view->visualRect(found.first()).center());
    }

    // The name field of an inline rename, when one has the keyboard.
    static QLineEdit *nameEditor()
    {
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        const QWidget *viewport = field ? field->parentWidget() : nullptr;
        return viewport && qobject_cast<QAbstractItemView *>(viewport->parentWidget()) ? field : nullptr;
    }

    // An open name editor in `view`, focused or not.
    static bool isEditing(const QAbstractItemView *view)
    {
        for (const QLineEdit *field : view->viewport()->findChildren<QLineEdit *>()) {
            if (field->isVisible())
                return true;
        }
        return false;
    }

    // The item views show the pane's selection as `names`.
    bool selected(const QStringList &names)
    {
        return waitUntil([&] {
            QStringList shown;
            for (const QString &path : activePane().selection())
                shown << QFileInfo(path).fileName();
            shown.sort();
            QStringList wanted = names;
            wanted.sort();
            return shown == wanted;
        }, 2000);
    }

    QString statusShown() const
    {
        auto *label = qobject_cast<Kit::ElidingLabel *>(find(QStringLiteral("statusText")));
        return label && label->isVisible() ? label->text() : QString();
    }

    // Opens a top-level menu of the menu bar with a click on its title; the menu shown.
    QMenu *openMenu(const QString &title)
    {
        auto *bar = window().findChild<QMenuBar *>();
        if (!bar)
            return nullptr;
        for (QAction *action : bar->actions()) {
            if (action->text().remove(u'&') == title) {
                click(bar->mapToGlobal(bar->actionGeometry(action).center()));
                waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
                return qobject_cast<QMenu *>(QApplication::activePopupWidget());
            }
        }
        return nullptr;
    }

    Opener::ScopedHandler m_opener{[this](const QUrl &url) {
        m_opened << url.toLocalFile();
        return true;
    }};
    QStringList m_opened;
};

// Return and keypad Enter open what is selected, as a double click does: a folder in the
// pane, a file in its application.
TEST_F(KeysJourney, ReturnAndEnterOpenTheSelectionInTheList)
{
    const QString root = fixture(QStringLiteral("KeysOpen"), {QStringLiteral("notes.txt")});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    const struct { const char *name; int key; Qt::KeyboardModifiers modifiers; } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto &key : keys) {
        SCOPED_TRACE(key.name);
        click(rowCentre(QStringLiteral("Bills")));
        ASSERT_TRUE(selected({QStringLiteral("Bills")}));
        press(key.key, key.modifiers);
        ASSERT_TRUE(arrivedAt(root + QStringLiteral("/Bills")));
        EXPECT_FALSE(isEditing(list())) << "the key started a rename";
        press(Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(arrivedAt(root));

        m_opened.clear();
        click(rowCentre(QStringLiteral("notes.txt")));
        press(key.key, key.modifiers);
        EXPECT_TRUE(waitUntil([&] { return m_opened == QStringList{root + QStringLiteral("/notes.txt")}; }, 2000))
            << m_opened.join(u' ').toStdString();
        EXPECT_FALSE(isEditing(list())) << "the key started a rename";
    }
}

// The arrow keys go on from what the window selected itself: a pasted file is selected,
// and Down takes the row after it, not the row after the one clicked before.
TEST_F(KeysJourney, ArrowsGoOnFromAPastedFile)
{
    const QString root = fixture(QStringLiteral("KeysPaste"), {QStringLiteral("alpha.txt"), QStringLiteral("delta.txt")});
    TestSupport::writeFile(root + QStringLiteral("/Bills/charlie.txt"), "c");
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    click(rowCentre(QStringLiteral("Bills")));
    press(Qt::Key_Return);
    ASSERT_TRUE(arrivedAt(root + QStringLiteral("/Bills")));
    click(rowCentre(QStringLiteral("charlie.txt")));
    press(Qt::Key_C, Qt::ControlModifier);
    press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(arrivedAt(root));
    click(rowCentre(QStringLiteral("alpha.txt")));
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return selected({QStringLiteral("charlie.txt")}); }, 5000))
        << "the pasted file is not selected";

    press(Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return selected({QStringLiteral("delta.txt")}); }, 3000))
        << "Down did not go on from the pasted file";
}

// A file that nothing opened, of a type applications are listed for, says so on the status
// line and offers Open With, however it was opened: Return, a double click, Ctrl+O or
// File ▸ Open.
TEST_F(KeysJourney, AFileNothingOpensSaysSoAndOffersOpenWith)
{
    const QString root = fixture(QStringLiteral("KeysUnopened"), {QStringLiteral("photo.mvview")});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));
    Opener::ScopedHandler nothingOpens([](const QUrl &) { return false; });
    const QString said = L("没有默认打开它的应用，可在“打开方式”中选一个：“%@”", QStringLiteral("photo.mvview"));
    const auto offer = [this] {
        auto *button = qobject_cast<QAbstractButton *>(find(QStringLiteral("statusOpenWith")));
        return button && button->isVisible() ? button : nullptr;
    };

    const struct { const char *name; std::function<void()> open; } ways[] = {
        {"Return", [&] { press(Qt::Key_Return); }},
        {"double click", [&] { doubleClick(rowCentre(QStringLiteral("photo.mvview"))); }},
        {"Ctrl+O", [&] { press(Qt::Key_O, Qt::ControlModifier); }},
        {"File menu", [&] {
             QMenu *file = openMenu(QStringLiteral("文件"));
             ASSERT_TRUE(file);
             for (QAction *action : file->actions()) {
                 if (action->text().remove(u'&') == QStringLiteral("打开")) {
                     click(file->mapToGlobal(file->actionGeometry(action).center()));
                     return;
                 }
             }
             FAIL() << "no 打开 in the File menu";
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // Leaving the folder and coming back empties the status line.
        click(rowCentre(QStringLiteral("Bills")));
        press(Qt::Key_Return);
        ASSERT_TRUE(arrivedAt(root + QStringLiteral("/Bills")));
        press(Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(arrivedAt(root));
        ASSERT_FALSE(offer());

        click(rowCentre(QStringLiteral("photo.mvview")));
        way.open();
        EXPECT_TRUE(waitUntil([&] { return statusShown() == said; }, 3000)) << statusShown().toStdString();
        EXPECT_TRUE(offer()) << "no Open With offered";
    }

    // The offer shows the applications able to open the file, as the menu's Open With does.
    QAbstractButton *button = offer();
    ASSERT_TRUE(button);
    click(centre(button));
    QMenu *apps = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (apps = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 3000))
        << "the offer showed no menu";
    if (apps) {
        EXPECT_EQ(apps->objectName(), QStringLiteral("statusOpenWithMenu"));
        EXPECT_TRUE(waitUntil([&] {
            const QList<QAction *> listed = apps->actions();
            return std::any_of(listed.cbegin(), listed.cend(), [](const QAction *action) {
                return action->text() == QStringLiteral("Marovel Test Viewer") && action->isEnabled();
            });
        }, 3000)) << "the offer does not list the viewer";
        press(Qt::Key_Escape);
    }
}

// F2 renames: the editor selects the name without its extension (a folder's whole name),
// what is typed replaces that part, and Return renames the file.
TEST_F(KeysJourney, F2RenamesInTheListWithTheExtensionKept)
{
    const QString root = fixture(QStringLiteral("KeysRename"),
                                 {QStringLiteral("report.pdf"), QStringLiteral("README"), QStringLiteral(".profile")});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    const struct { const char *name; const char *selected; } cases[] = {
        {"report.pdf", "report"},
        {"Bills", "Bills"},       // a folder: the whole name
        {"README", "README"},     // no extension
        {".profile", ".profile"}, // a hidden file's leading dot starts no extension
    };
    press(Qt::Key_H, Qt::ControlModifier); // show hidden files
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        click(rowCentre(QString::fromUtf8(item.name)));
        press(Qt::Key_F2);
        QLineEdit *field = nameEditor();
        ASSERT_TRUE(field) << "F2 opened no name editor";
        EXPECT_EQ(field->text(), QString::fromUtf8(item.name));
        EXPECT_EQ(field->selectedText(), QString::fromUtf8(item.selected));
        EXPECT_TRUE(field->hasFrame()) << "a frameless editor has no edge on a dark row";
        press(Qt::Key_Escape);
        EXPECT_FALSE(isEditing(list()));
    }

    click(rowCentre(QStringLiteral("report.pdf")));
    press(Qt::Key_F2);
    type(QStringLiteral("summary"));
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(root + QStringLiteral("/summary.pdf")); }));
    EXPECT_FALSE(rowCentre(QStringLiteral("summary.pdf")).isNull());
    EXPECT_EQ(activePane().current(), root) << "Return in the editor opened something";
}

// A file arriving in the folder while a name is being edited re-lists the folder: the
// editor stays open with what was typed and where the cursor was, and Return renames. In
// the list (its own editor) and in the grid (the window's inline rename).
TEST_F(KeysJourney, ARenameSurvivesAFileArriving)
{
    const QString root = fixture(QStringLiteral("KeysRenameArrival"),
                                 {QStringLiteral("report.pdf"), QStringLiteral("photo.png")});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    const struct { bool inGrid; const char *file; const char *renamed; const char *arriving; } cases[] = {
        {false, "report.pdf", "summary.pdf", "arrived.txt"},
        {true, "photo.png", "beach.png", "arrived-later.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inGrid ? "grid" : "list");
        if (c.inGrid) {
            press(Qt::Key_2, Qt::ControlModifier);
            ASSERT_TRUE(waitUntil([&] { return grid() && grid()->isVisible(); }, 2000));
        }
        QAbstractItemView *view = c.inGrid ? grid() : list();
        const auto at = [&](const char *name) {
            return c.inGrid ? cellCentre(QString::fromUtf8(name)) : rowCentre(QString::fromUtf8(name));
        };
        const QString typed = QString::fromUtf8(c.renamed).section(u'.', 0, 0);

        click(at(c.file));
        press(Qt::Key_F2);
        ASSERT_TRUE(nameEditor()) << "F2 opened no name editor";
        type(typed.left(4));

        TestSupport::writeFile(root + u'/' + QString::fromUtf8(c.arriving), "x");
        ASSERT_TRUE(waitUntil([&] { return !at(c.arriving).isNull(); }, 5000));
        settle();
        QLineEdit *field = nameEditor();
        ASSERT_TRUE(field) << "the name editor was lost";
        EXPECT_EQ(field->text(), typed.left(4) + u'.' + QString::fromUtf8(c.file).section(u'.', 1));
        EXPECT_EQ(field->cursorPosition(), 4);
        type(typed.mid(4));
        press(Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(root + u'/' + QString::fromUtf8(c.renamed)); }));
        EXPECT_FALSE(isEditing(view));

        // The rename is over: Delete moves the selection to the Trash again.
        click(at(c.arriving));
        press(Qt::Key_Delete);
        EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(root + u'/' + QString::fromUtf8(c.arriving)); }));
    }
}

// Home and End select the first and the last item, Shift+Home and Shift+End extend the
// selection to them: in the list as in the grid.
TEST_F(KeysJourney, HomeAndEndSelectTheFirstAndLastItem)
{
    const QString root = fixture(QStringLiteral("KeysHomeEnd"),
                                 {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    for (const bool inGrid : {false, true}) {
        SCOPED_TRACE(inGrid ? "grid" : "list");
        if (inGrid) {
            press(Qt::Key_2, Qt::ControlModifier);
            ASSERT_TRUE(waitUntil([&] { return grid() && grid()->isVisible(); }, 2000));
        }
        QAbstractItemView *view = inGrid ? grid() : list();
        ASSERT_TRUE(waitUntil([&] { return view->model()->rowCount() == 4; }));
        QStringList order;
        for (int row = 0; row < 4; ++row)
            order << view->model()->index(row, 0).data().toString();
        const auto at = [&](const QString &name) { return inGrid ? cellCentre(name) : rowCentre(name); };

        click(at(order[1]));
        press(Qt::Key_End);
        EXPECT_TRUE(selected({order[3]}));
        press(Qt::Key_Home);
        EXPECT_TRUE(selected({order[0]}));

        click(at(order[1]));
        press(Qt::Key_End, Qt::ShiftModifier);
        EXPECT_TRUE(selected(order.mid(1)));
        click(at(order[2]));
        press(Qt::Key_Home, Qt::ShiftModifier);
        EXPECT_TRUE(selected(order.mid(0, 3)));
    }
}

// A new folder opens its name editor with the whole name selected; what is typed names it,
// and the editor closes once, without a warning about an editor the list does not own.
TEST_F(KeysJourney, ANewFolderIsNamedInPlace)
{
    const QString root = fixture(QStringLiteral("KeysNewFolder"), {});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    click(rowCentre(QStringLiteral("Bills")));
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QLineEdit *field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = nameEditor()) != nullptr; })) << "no name editor for the new folder";
    EXPECT_FALSE(field->text().isEmpty());
    EXPECT_EQ(field->selectedText(), field->text());
    type(QStringLiteral("Projects"));
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(root + QStringLiteral("/Projects")).isDir(); }));
    EXPECT_FALSE(rowCentre(QStringLiteral("Projects")).isNull());
    EXPECT_FALSE(isEditing(list()));
    EXPECT_EQ(activePane().current(), root) << "Return in the editor opened something";
}

// A name the new folder cannot take is refused in words on the status line: nothing is
// renamed, and the user learns why.
TEST_F(KeysJourney, ANewFolderNameThatCannotBeTakenSaysWhy)
{
    const QString root = fixture(QStringLiteral("KeysNewFolderRefused"), {});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));
    const auto status = [this] {
        auto *label = qobject_cast<Kit::ElidingLabel *>(find(QStringLiteral("statusText")));
        return label && label->isVisible() ? label->text() : QString();
    };

    const struct
    {
        const char *typed;
        QString said;
    } cases[] = {
        {"x:y", L("名字不合法（不能含 / 或 :）")},
        {"Bills", L("已存在同名文件：%@", QStringLiteral("Bills"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        click(rowCentre(QStringLiteral("Bills")));
        press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QLineEdit *field = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (field = nameEditor()) != nullptr; })) << "no name editor for the new folder";
        const QString made = root + u'/' + field->text();
        type(QString::fromUtf8(c.typed));
        press(Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return status() == c.said; })) << status().toStdString();
        EXPECT_TRUE(QFileInfo(made).isDir()) << "the new folder kept its name";
        EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Bills")).isDir());
    }
}

// A name pasted with a line break into a one-line name editor is the name the editor
// shows, with a space: the file renamed in the list and the new folder named in place are
// named so on disk.
TEST_F(KeysJourney, APastedLineBreakNamesWithTheSpaceShown)
{
    const QString root = fixture(QStringLiteral("KeysPastedBreak"), {QStringLiteral("report.pdf")});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    click(rowCentre(QStringLiteral("report.pdf")));
    press(Qt::Key_F2);
    ASSERT_TRUE(nameEditor()) << "F2 opened no name editor";
    QGuiApplication::clipboard()->setText(QStringLiteral("line1\nline2"));
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(root + QStringLiteral("/line1 line2.pdf")); }))
        << QDir(root).entryList().join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/line1\nline2.pdf")));
    EXPECT_FALSE(rowCentre(QStringLiteral("line1 line2.pdf")).isNull());

    click(rowCentre(QStringLiteral("Bills")));
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return nameEditor() != nullptr; })) << "no name editor for the new folder";
    QGuiApplication::clipboard()->setText(QStringLiteral("Q1\r\nQ2\n"));
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(root + QStringLiteral("/Q1 Q2")).isDir(); }))
        << QDir(root).entryList().join(u'|').toStdString();
    EXPECT_FALSE(rowCentre(QStringLiteral("Q1 Q2")).isNull());
}

// A second, slow click on a selected row selects it again and nothing more.
TEST_F(KeysJourney, SlowSecondClickDoesNotRename)
{
    const QString root = fixture(QStringLiteral("KeysSlowClick"), {QStringLiteral("draft.txt")});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    const QPoint row = rowCentre(QStringLiteral("draft.txt"));
    click(row);
    QTest::qWait(QApplication::doubleClickInterval() + 100); // a slow second click, as tested
    click(row);
    QTest::qWait(QApplication::doubleClickInterval() + 300); // past the wait for a double click
    EXPECT_FALSE(isEditing(list())) << "a slow second click started a rename";
    EXPECT_TRUE(selected({QStringLiteral("draft.txt")}));
}

// Space opens the preview of the selection and closes it again, from the list and from
// the icon grid.
TEST_F(KeysJourney, SpaceTogglesThePreviewInTheListAndTheGrid)
{
    const QString root = fixture(QStringLiteral("KeysPreview"), {QStringLiteral("photo.txt")});
    const QString file = root + QStringLiteral("/photo.txt");
    launch({root});
    ASSERT_TRUE(arrivedAt(root));
    QuickLook &preview = QuickLook::shared();

    SCOPED_TRACE("list");
    click(rowCentre(QStringLiteral("photo.txt")));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return preview.isVisible(); }, 2000)) << "Space showed no preview";
    EXPECT_EQ(preview.paths(), QStringList{file});
    press(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return !preview.isVisible(); }, 2000)) << "Space left the preview open";

    SCOPED_TRACE("grid");
    window().activateWindow(); // as the window manager does when the preview closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return grid() && grid()->isVisible(); }, 2000));
    click(cellCentre(QStringLiteral("photo.txt")));
    ASSERT_TRUE(selected({QStringLiteral("photo.txt")}));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return preview.isVisible(); }, 2000)) << "Space showed no preview";
    EXPECT_EQ(preview.paths(), QStringList{file});
    press(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return !preview.isVisible(); }, 2000)) << "Space left the preview open";
}

// The icon grid takes the list's keys: Return opens, F2 renames with the extension kept.
TEST_F(KeysJourney, TheGridOpensAndRenamesByKeys)
{
    const QString root = fixture(QStringLiteral("KeysGrid"), {QStringLiteral("invoice.pdf")});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));
    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return grid() && grid()->isVisible(); }, 2000));

    click(cellCentre(QStringLiteral("Bills")));
    ASSERT_TRUE(selected({QStringLiteral("Bills")}));
    press(Qt::Key_Return);
    ASSERT_TRUE(arrivedAt(root + QStringLiteral("/Bills")));
    press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(arrivedAt(root));

    click(cellCentre(QStringLiteral("invoice.pdf")));
    ASSERT_TRUE(selected({QStringLiteral("invoice.pdf")}));
    press(Qt::Key_F2);
    QLineEdit *field = nameEditor();
    ASSERT_TRUE(field) << "F2 opened no name editor";
    EXPECT_EQ(field->text(), QStringLiteral("invoice.pdf"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("invoice"));
    type(QStringLiteral("paid"));
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(root + QStringLiteral("/paid.pdf")); }));
    EXPECT_FALSE(cellCentre(QStringLiteral("paid.pdf")).isNull());
    EXPECT_FALSE(isEditing(grid()));
    EXPECT_EQ(activePane().current(), root) << "Return in the editor opened something";
}

// The settings window closes with Ctrl+W and with Escape; the browser window stays.
TEST_F(KeysJourney, SettingsClosesWithCtrlWAndEscape)
{
    const QString root = fixture(QStringLiteral("KeysSettings"), {});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    const struct { const char *name; int key; Qt::KeyboardModifiers modifiers; } keys[] = {
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier},
        {"Escape", Qt::Key_Escape, Qt::NoModifier},
    };
    for (const auto &key : keys) {
        SCOPED_TRACE(key.name);
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        press(Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([] {
            return SettingsLauncher::window() && QApplication::activeWindow() == SettingsLauncher::window();
        }, 5000)) << "Ctrl+, showed no settings window";
        press(key.key, key.modifiers);
        EXPECT_TRUE(waitUntil([] { return !SettingsLauncher::window() || !SettingsLauncher::window()->isVisible(); }, 2000))
            << "the settings window stayed open";
        EXPECT_TRUE(window().isVisible());
    }
}

// "搜索" is a menu of its own after "前往", holding "搜索文件内容…" (Ctrl+Shift+F).
TEST_F(KeysJourney, SearchIsAMenuOfItsOwn)
{
    const QString root = fixture(QStringLiteral("KeysSearch"), {});
    launch({root});
    ASSERT_TRUE(arrivedAt(root));

    auto *bar = window().findChild<QMenuBar *>();
    ASSERT_TRUE(bar);
    const QStringList titles = visibleText(bar);
    ASSERT_GE(titles.size(), 2);
    EXPECT_EQ(titles.mid(titles.size() - 2), (QStringList{QStringLiteral("前往"), QStringLiteral("搜索")}))
        << titles.join(u'|').toStdString();

    QMenu *go = openMenu(QStringLiteral("前往"));
    ASSERT_TRUE(go);
    for (const QAction *action : go->actions())
        EXPECT_NE(action->text(), QStringLiteral("搜索文件内容…"));
    press(Qt::Key_Escape);

    QMenu *search = openMenu(QStringLiteral("搜索"));
    ASSERT_TRUE(search) << "no menu \"搜索\"";
    QStringList items;
    for (const QAction *action : search->actions())
        items << action->text() + u' ' + action->shortcut().toString();
    EXPECT_EQ(items, QStringList{QStringLiteral("搜索文件内容… Ctrl+Shift+F")});
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }, 2000));

    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget *dialog = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        dialog = find(QStringLiteral("contentSearchDialog"));
        return dialog && dialog->isVisible();
    }, 2000)) << "Ctrl+Shift+F showed no content search";
    if (dialog)
        dialog->close();
}

} // namespace
