// Journeys in the Chinese interface through failing operations and Qt's own dialogs: what
// the user reads is Chinese, apart from names and the allowed product names, units and
// technical tokens.
#include "Journey.h"

#include "Defaults.h"
#include "Localization.h"
#include "MainWindow.h"
#include "SettingsLauncher.h"
#include "Store.h"
#include "SystemError.h"
#include "TestSupport.h"
#include "Trash.h"
#include "kit/LatinWords.h"
#include "kit/Widgets.h"
#include "settings/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>

namespace {

TEST(LatinWords, FindsEnglishOutsideNamesQuotesPathsAndTheAllowList)
{
    const struct
    {
        const char *text;
        QStringList names;
        QStringList stray;
    } cases[] = {
        {"移动失败：Permission denied", {}, {"Permission", "denied"}},
        {"无法将“report.pdf”移到“/home/u/Shut”：没有执行此操作的权限", {}, {}},
        {"已选 20,000 项 · 1.5 GB", {}, {}},
        {"Marovel 的 AI 命名需要 Qwen2 模型（2GB），按 Ctrl+Z 撤销", {}, {}},
        {"Look in: /home/u", {}, {"Look", "in"}},
        {"Documents 里有 notes.txt", {"Documents", "notes.txt"}, {}},
        {"读取 sha256 与 PDF 时出错：disk I/O error", {}, {"disk", "error"}},
        {"Déjà vu 与 Cancel", {}, {"Déjà", "vu", "Cancel"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Kit::strayLatinWords(QString::fromUtf8(c.text), c.names), c.stray);
    }
}

class LanguageJourney : public Journey
{
protected:
    void SetUp() override
    {
        Journey::SetUp();
        // Folders of earlier journeys, gone since, would show among the recent places.
        Store::shared().clearRecents();
    }

    void TearDown() override
    {
        for (const QString &path : std::as_const(m_closed))
            ::chmod(QFile::encodeName(path).constData(), 0755);
        Journey::TearDown();
    }

    void setMode(const QString &path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        m_closed << path;
    }

    // What a user reads in `top`: the journeys' visible texts, and the status line, tab
    // titles, column headers, chosen entries of drop-down lists and the window title.
    static QStringList shownText(const QWidget *top)
    {
        QStringList texts = visibleText(top);
        texts << top->windowTitle();
        for (const QWidget *widget : top->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            if (const auto *label = qobject_cast<const Kit::ElidingLabel *>(widget))
                texts << label->text();
            else if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
                for (int i = 0; i < tabs->count(); ++i)
                    texts << tabs->tabText(i);
            } else if (const auto *header = qobject_cast<const QHeaderView *>(widget)) {
                for (int i = 0; header->model() && i < header->count(); ++i) {
                    if (!header->isSectionHidden(i))
                        texts << header->model()->headerData(i, header->orientation()).toString();
                }
            } else if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
                texts << combo->currentText();
            }
        }
        return texts;
    }

    // Every text shown in `top` is Chinese apart from `names` and the allowed words.
    static void expectChineseOnly(const QWidget *top, const QStringList &names)
    {
        const QStringList texts = shownText(top);
        const QStringList stray = Kit::strayLatinWords(texts.join(u'\n'), names);
        EXPECT_TRUE(stray.isEmpty()) << "English words: " << stray.join(u' ').toStdString() << "\nin: "
                                     << texts.join(u'|').toStdString();
    }

    // The same for every window on screen.
    static void expectChineseEverywhere(const QStringList &names)
    {
        for (const QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && !qobject_cast<const QMenu *>(top)) {
                SCOPED_TRACE(top->objectName().toStdString());
                expectChineseOnly(top, names);
            }
        }
    }

    QString status() const
    {
        auto *label = qobject_cast<Kit::ElidingLabel *>(find(QStringLiteral("statusText")));
        return label && label->isVisible() ? label->text() : QString();
    }

    // The names a window shows as they are: the folders and files the journeys of this
    // process made (recent places remember those of earlier journeys) and their paths' parts.
    static QStringList names()
    {
        static QStringList shown;
        const QString root = TestSupport::root();
        shown << root.split(u'/', Qt::SkipEmptyParts);
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            shown << QFileInfo(it.next()).fileName();
        shown.removeDuplicates();
        return shown;
    }

    QStringList m_closed;
};

// A move into a folder that cannot be written, a rename onto a name too long and a folder
// that cannot be read: each says why, in Chinese.
TEST_F(LanguageJourney, FailedOperationsSayWhyInChinese)
{
    ASSERT_TRUE(permissionsApply());
    const QString docs = folder(QStringLiteral("Documents"));
    const QString shut = folder(QStringLiteral("Documents/Shut"));
    const QString locked = folder(QStringLiteral("Documents/Locked"));
    TestSupport::writeFile(docs + QStringLiteral("/note.txt"), "a note");
    setMode(shut, 0555);
    setMode(locked, 0);
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    // Cut here, paste into the folder that refuses it.
    click(rowCentre(QStringLiteral("note.txt")));
    press(Qt::Key_X, Qt::ControlModifier);
    doubleClick(rowCentre(QStringLiteral("Shut")));
    ASSERT_TRUE(arrivedAt(shut));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return status().contains(SystemError::reasonOf(SystemError::Cause::PermissionDenied)); }, 5000))
        << status().toStdString();
    expectChineseOnly(&window(), names());
    EXPECT_TRUE(QFile::exists(docs + QStringLiteral("/note.txt")));

    // A name longer than the file system takes.
    click(centre(find(QStringLiteral("navBack"), 0)));
    ASSERT_TRUE(arrivedAt(docs));
    click(rowCentre(QStringLiteral("note.txt")));
    press(Qt::Key_F2);
    const QString tooLong = QString(300, QChar(u'n'));
    type(tooLong);
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return status().contains(SystemError::reasonOf(SystemError::Cause::NameTooLong)); }, 5000))
        << status().toStdString();
    // The name editor stays open with what was typed, the user's own words.
    expectChineseOnly(&window(), names() << tooLong + QStringLiteral(".txt"));
    EXPECT_TRUE(QFile::exists(docs + QStringLiteral("/note.txt")));
    press(Qt::Key_Escape);

    // A folder that cannot be read.
    doubleClick(rowCentre(QStringLiteral("Locked")));
    ASSERT_TRUE(arrivedAt(locked));
    QWidget *error = find(QStringLiteral("folderError"), 0);
    ASSERT_TRUE(waitUntil([&] { return error && error->isVisible(); }, 5000));
    EXPECT_TRUE(visibleText(error).contains(systemReason(EACCES))) << visibleText(error).join(u'|').toStdString();
    expectChineseOnly(&window(), names());
}

// Every sheet of the window, opened by its keys, over a folder and a file with English names.
TEST_F(LanguageJourney, TheSheetsSpeakChinese)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + QStringLiteral("/note.txt"), "a note");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    const struct
    {
        const char *sheet;
        const char *widget; // the sheet's object name
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *typed; // then Return, when given
    } sheets[] = {
        {"get info", "getInfo", Qt::Key_I, Qt::ControlModifier, nullptr},
        {"go to a folder that is not there", "goToSheet", Qt::Key_L, Qt::ControlModifier, "/no/such/folder"},
        {"connect to a server", "connectServerSheet", Qt::Key_K, Qt::ControlModifier, nullptr},
        {"search the contents", "contentSearchDialog", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, "harbour"},
    };
    const auto shown = [](const QString &name) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (top->objectName() == name)
                return true;
            if (const QWidget *child = top->findChild<QWidget *>(name); child && child->isVisible())
                return true;
        }
        return false;
    };
    for (const auto &sheet : sheets) {
        SCOPED_TRACE(sheet.sheet);
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        click(rowCentre(QStringLiteral("note.txt")));
        press(sheet.key, sheet.modifiers);
        const QString name = QString::fromLatin1(sheet.widget);
        ASSERT_TRUE(waitUntil([&] { return shown(name); }, 5000)) << "the sheet did not open";
        if (sheet.typed) {
            type(QString::fromUtf8(sheet.typed));
            press(Qt::Key_Return);
        }
        expectChineseEverywhere(names() << QString::fromUtf8(sheet.typed ? sheet.typed : ""));
        press(Qt::Key_Escape);
    }
}

// A question asked by a message box offers its standard buttons in Chinese.
TEST_F(LanguageJourney, AMessageBoxSpeaksChinese)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + QStringLiteral("/old.txt"), "old");
    ASSERT_TRUE(Trash::moveToTrash(docs + QStringLiteral("/old.txt")));
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    click(sidebarRow(QStringLiteral("废纸篓")));
    ASSERT_TRUE(arrivedAt(Trash::filesFolder()));
    click(rowCentre(QStringLiteral("old.txt")));
    press(Qt::Key_Delete);
    QMessageBox *box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        box = window().findChild<QMessageBox *>(QStringLiteral("deleteForeverConfirm"));
        return box && box->isVisible();
    }, 3000));
    QAbstractButton *cancel = box->button(QMessageBox::Cancel);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text().remove(u'&').remove(QRegularExpression(QStringLiteral("\\(.*\\)"))), QStringLiteral("取消"));
    expectChineseOnly(box, names() << QStringLiteral("old.txt"));
    click(centre(cancel));
    EXPECT_TRUE(waitUntil([&] { return !window().findChild<QMessageBox *>(QStringLiteral("deleteForeverConfirm")); }));
}

// The editing menu of a text field is Qt's own: it speaks Chinese too.
TEST_F(LanguageJourney, TheMenuOfATextFieldSpeaksChinese)
{
    const QString docs = folder(QStringLiteral("Documents"));
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    press(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }, 3000));
    type(QStringLiteral("/tmp"));
    QWidget *field = QApplication::focusWidget();

    // The items of the menu a right click opens, as the window system delivers the click.
    const auto menuItems = [&] {
        QWidget *top = field->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, top->mapFromGlobal(centre(field)));
        QStringList items;
        QMenu *menu = nullptr;
        if (waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 3000)) {
            for (const QAction *action : menu->actions())
                items << action->text().remove(u'&');
            press(Qt::Key_Escape);
        }
        return items;
    };
    QStringList items = menuItems();
    ASSERT_FALSE(items.isEmpty()) << "a right click opened no menu";
    const QStringList stray = Kit::strayLatinWords(items.join(u'\n'));
    EXPECT_TRUE(stray.isEmpty()) << "English words: " << stray.join(u' ').toStdString() << "\nin: "
                                 << items.join(u'|').toStdString();

    // Switched to English and back, Qt's texts follow.
    uiLanguage.set(QStringLiteral("en"));
    items = menuItems();
    EXPECT_TRUE(items.join(u'|').contains(QStringLiteral("Select All"))) << items.join(u'|').toStdString();
    uiLanguage.set(QStringLiteral("zh-Hans"));
    items = menuItems();
    EXPECT_TRUE(Kit::strayLatinWords(items.join(u'\n')).isEmpty()) << items.join(u'|').toStdString();
    press(Qt::Key_Escape);
}

// The folder picker of the workspaces, Qt's own dialog, is Chinese throughout.
TEST_F(LanguageJourney, TheWorkspaceFolderPickerSpeaksChinese)
{
    Defaults::shared().setValue(SettingsWindow::collaborationKey, true);
    folder(QStringLiteral("Projects"));
    launch({m_home});
    ASSERT_TRUE(arrivedAt(m_home));

    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return SettingsLauncher::window() && SettingsLauncher::window()->isVisible(); }, 5000));
    SettingsWindow *settings = SettingsLauncher::window();
    auto *tabs = settings->findChild<QTabBar *>();
    ASSERT_TRUE(tabs);
    int collaboration = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == L("AI 协作"))
            collaboration = i;
    }
    ASSERT_GE(collaboration, 0);
    click(tabs->mapToGlobal(tabs->tabRect(collaboration).center()));
    QWidget *add = settings->findChild<QWidget *>(QStringLiteral("addWorkspace"));
    ASSERT_TRUE(waitUntil([&] { return add && add->isVisible(); }, 3000));
    // The configuration an AI client takes is shown as it must be typed, like a name.
    auto *configuration = settings->findChild<QLabel *>(QStringLiteral("mcpConfiguration"));
    ASSERT_TRUE(configuration);
    expectChineseOnly(settings, names() << configuration->text());

    // Qt's own picker, also where the desktop would offer one of its own; it runs its own
    // loop and is read and closed from inside it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const auto native = qScopeGuard([] { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); });
    QStringList shown;
    QStringList stray;
    bool seen = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!picker || !picker->isVisible() || seen)
            return;
        // The folder's rows arrive from the file system model's thread.
        auto *model = picker->findChild<QFileSystemModel *>();
        waitUntil([&] { return model && model->rowCount(model->index(picker->directory().absolutePath())) > 0; });
        settle();
        seen = true;
        shown = shownText(picker);
        stray = Kit::strayLatinWords(shown.join(u'\n'), names());
        press(Qt::Key_Escape);
    });
    poll.start();
    click(centre(add));
    EXPECT_TRUE(waitUntil([&] { return seen && !QApplication::activeModalWidget(); }, 10000));
    poll.stop();
    ASSERT_TRUE(seen) << "no folder picker appeared";
    EXPECT_TRUE(stray.isEmpty()) << "English words: " << stray.join(u' ').toStdString() << "\nin: "
                                 << shown.join(u'|').toStdString();
    settings->close();
}

} // namespace
