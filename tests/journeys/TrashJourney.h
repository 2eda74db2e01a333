#pragma once

// A journey through the Trash: what it holds, its questions and the menus that lead there.
#include "Journey.h"

#include "MainWindow.h"
#include "TestSupport.h"
#include "Trash.h"
#include "kit/Widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

class TrashJourney : public Journey
{
protected:
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    static QStringList trashFiles() { return entries(Trash::filesFolder()); }
    static QStringList trashInfo() { return entries(Trash::homeTrash() + QStringLiteral("/info")); }

    QString statusShown() const
    {
        auto *label = qobject_cast<Kit::ElidingLabel *>(find(QStringLiteral("statusText")));
        return label && label->isVisible() ? label->text() : QString();
    }

    // The AI bar's undo button as shown: its text, or nothing when it is hidden.
    QString undoOffered() const
    {
        auto *button = qobject_cast<QAbstractButton *>(find(QStringLiteral("undoStep")));
        return button && button->isVisible() ? button->text() : QString();
    }

    bool listShows(const QString &name, int pane = 0) const
    {
        const QAbstractItemModel *model = list(pane)->model();
        return !model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly).isEmpty();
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

    static QPoint itemCentre(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions())
            if (action->text().remove(u'&') == text)
                return menu->mapToGlobal(menu->actionGeometry(action).center());
        return {};
    }

    // The question of `name` once it is on screen, or null.
    QMessageBox *question(const QString &name) const
    {
        QMessageBox *box = nullptr;
        waitUntil([&] {
            box = window().findChild<QMessageBox *>(name);
            return box && box->isVisible();
        }, 3000);
        return box && box->isVisible() && placed(box) ? box : nullptr;
    }

    // Waits until the question of `name` has gone. The window under it is active again, as
    // a window manager makes it (the offscreen platform leaves no window active).
    bool questionClosed(const QString &name)
    {
        if (!waitUntil([&] { return !window().findChild<QMessageBox *>(name); }))
            return false;
        window().activateWindow();
        return QTest::qWaitForWindowActive(&window());
    }

    // Selects the row of `name` with a click and presses Delete.
    void deleteRow(const QString &name)
    {
        const QPoint row = rowCentre(name);
        ASSERT_FALSE(row.isNull()) << name.toStdString();
        click(row);
        press(Qt::Key_Delete);
    }

    // 「文件」›「清空废纸篓…」, confirmed, until the Trash is empty.
    void emptyTrashFromFileMenu()
    {
        QMenu *file = openMenu(QStringLiteral("文件"));
        ASSERT_TRUE(file);
        click(itemCentre(file, QStringLiteral("清空废纸篓…")));
        QMessageBox *box = question(QStringLiteral("emptyTrashConfirm"));
        ASSERT_TRUE(box);
        click(centre(box->findChild<QPushButton *>(QStringLiteral("emptyTrashButton"))));
        ASSERT_TRUE(questionClosed(QStringLiteral("emptyTrashConfirm")));
        ASSERT_TRUE(waitUntil([&] { return trashFiles().isEmpty(); }));
    }

    // The list of the active pane gets the keyboard, as a click on its blank space does.
    void clickBlankListSpace()
    {
        QWidget *viewport = list()->viewport();
        click(viewport->mapToGlobal(QPoint(viewport->width() / 2, viewport->height() - 10)));
    }
};
