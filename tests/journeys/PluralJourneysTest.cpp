// Journeys through the English interface: counts read "1 item" and "2 items", menus and
// names read in title case like the rest of the interface.
#include "Journey.h"

#include "Localization.h"
#include "MainWindow.h"
#include "TestSupport.h"
#include "Trash.h"
#include "kit/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace {

// A journey whose interface language is English, set after Journey's own set-up has run, so each
// window a test launches later reads in English.
class EnglishJourney : public Journey
{
protected:
    void SetUp() override
    {
        Journey::SetUp();
        uiLanguage.set(QStringLiteral("en"));
    }

    // The status line's text, or empty while the label is hidden or absent, so a hidden stale
    // message never counts as shown.
    QString status() const
    {
        auto *label = qobject_cast<Kit::ElidingLabel *>(find(QStringLiteral("statusText")));
        return label && label->isVisible() ? label->text() : QString();
    }

    // Polls for up to 5000 ms; false if the status line never reads exactly `text`.
    bool statusBecomes(const QString &text) const
    {
        return waitUntil([&] { return status() == text; }, 5000);
    }

    // Opens the menu bar's `titles.first()` and then each item of the path by clicks; the
    // menu that is open at the end, or null.
    QMenu *openMenu(const QStringList &titles)
    {
        QMenuBar *bar = window().menuBar();
        QMenu *menu = nullptr;
        for (QAction *action : bar->actions()) {
            // Mnemonic ampersands are stripped before comparing, so an action titled "&View"
            // matches "View"; `titles` must hold at least one entry, since first() is read
            // unguarded.
            if (action->text().remove(u'&') == titles.first()) {
                click(bar->mapToGlobal(bar->actionGeometry(action).center()));
                menu = action->menu();
            }
        }
        // The menu counts as open only once it is the active popup; null after 2000 ms, and also
        // when no top-level title matched.
        if (!menu || !waitUntil([&] { return QApplication::activePopupWidget() == menu; }, 2000))
            return nullptr;
        // Entries from index 1 on name submenus, each of which must exist and have a menu; for
        // {"View", "Sort By"} this clicks View, then Sort By, and returns the Sort By menu.
        for (qsizetype i = 1; i < titles.size(); ++i) {
            QAction *item = itemOf(menu, titles.at(i));
            if (!item || !item->menu())
                return nullptr;
            click(menu->mapToGlobal(menu->actionGeometry(item).center()));
            menu = item->menu();
            // Each level must become the active popup before the next item's geometry is mapped
            // and clicked.
            if (!waitUntil([&] { return QApplication::activePopupWidget() == menu; }, 2000))
                return nullptr;
        }
        return menu;
    }

    // The first action whose text, without ampersands, equals `text`, or null.
    static QAction *itemOf(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions())
            if (action->text().remove(u'&') == text)
                return action;
        return nullptr;
    }

    // The texts of the items of an open menu, as shown.
    static QStringList itemsOf(const QMenu *menu)
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                texts << action->text().remove(u'&');
        return texts;
    }

    void closeMenus()
    {
        // Each Escape closes one popup level; up to four presses cover a menu with nested
        // submenus, stopping early once nothing is open.
        for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i) {
            press(Qt::Key_Escape);
            settle();
        }
    }

    QMessageBox *question(const QString &name) const
    {
        QMessageBox *box = nullptr;
        // The box is looked up afresh on each poll because it may appear only after the click; the
        // wait's result is ignored and visibility checked once more after up to 3000 ms.
        waitUntil([&] {
            box = window().findChild<QMessageBox *>(name);
            return box && box->isVisible();
        }, 3000);
        return box && box->isVisible() ? box : nullptr;
    }
};

TEST_F(EnglishJourney, CountsReadOneItemAndTwoItems)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + "/a.txt", "a");
    TestSupport::writeFile(docs + "/b.txt", "b");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    click(rowCentre(QStringLiteral("a.txt")));
    // One selected row copied must read in the singular.
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(statusBecomes(QStringLiteral("Copied 1 item"))) << status().toStdString();

    // Select all takes both files, so the copy reports 2 items.
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(statusBecomes(QStringLiteral("Copied 2 items"))) << status().toStdString();
    // The inspector counts the selection the same way.
    EXPECT_TRUE(waitUntil([&] { return visibleText(&window()).contains(QStringLiteral("2 items")); }))
        << visibleText(&window()).join(u'|').toStdString();

    click(rowCentre(QStringLiteral("b.txt")));
    press(Qt::Key_Delete);
    EXPECT_TRUE(statusBecomes(QStringLiteral("Moved 1 item to the Trash"))) << status().toStdString();

    // The kind column keeps the system's own casing of type names.
    EXPECT_TRUE(visibleText(&window()).contains(QStringLiteral("Plain text document")))
        << visibleText(&window()).join(u'|').toStdString();
}

TEST_F(EnglishJourney, EmptyingATrashOfOneItemAsksAboutThatItem)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + "/old.txt", "old");
    // The file is trashed before launch so the trash holds exactly one item when emptying is asked
    // for.
    ASSERT_TRUE(Trash::moveToTrash(docs + "/old.txt"));
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    QMenu *file = openMenu({QStringLiteral("File")});
    ASSERT_TRUE(file);
    QAction *empty = itemOf(file, QStringLiteral("Empty Trash…"));
    ASSERT_TRUE(empty) << itemsOf(file).join(u'|').toStdString();
    click(file->mapToGlobal(file->actionGeometry(empty).center()));
    QMessageBox *box = question(QStringLiteral("emptyTrashConfirm"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(),
              QStringLiteral("The 1 item in the Trash will be deleted permanently. This cannot be undone."));
    // Cancelling must leave the trashed file in place, checked by listing the trash's files
    // folder.
    click(centre(box->button(QMessageBox::Cancel)));
    EXPECT_TRUE(waitUntil([&] { return !window().findChild<QMessageBox *>(QStringLiteral("emptyTrashConfirm")); }));
    EXPECT_EQ(QDir(Trash::filesFolder()).entryList(QDir::Files), QStringList{"old.txt"});
}

TEST_F(EnglishJourney, MenusAndNamesReadInTitleCase)
{
    const QString docs = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(docs + "/a.txt", "a");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));

    // Each entry pairs a menu path with texts that must appear among its items; the menu may hold
    // other items too.
    const struct
    {
        QStringList path;
        QStringList shown;
    } menus[] = {
        {{"View"}, {"As List", "As Icons"}},
        {{"View", "Sort By"}, {"Name", "Size", "Kind", "Date Created"}},
        {{"File"}, {"New Folder", "Pane Layout"}},
        {{"File", "Pane Layout"}, {"One Pane", "Two Panes", "Three Panes", "Four Panes"}},
    };
    for (const auto &m : menus) {
        QMenu *menu = openMenu(m.path);
        ASSERT_TRUE(menu) << m.path.join(u'>').toStdString();
        const QStringList items = itemsOf(menu);
        for (const QString &text : m.shown)
            EXPECT_TRUE(items.contains(text)) << m.path.join(u'>').toStdString() << " lacks \""
                                              << text.toStdString() << "\": " << items.join(u'|').toStdString();
        // Menus are closed so the next path starts from a closed menu bar.
        closeMenus();
    }

    // A new folder gets the name the menu item gives it.
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // The shortcut must create the folder on disk named exactly "New Folder", as the File menu
    // item reads.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(docs + "/New Folder").isDir(); }))
        << QDir(docs).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(u'|').toStdString();
    press(Qt::Key_Escape);
}

} // namespace
