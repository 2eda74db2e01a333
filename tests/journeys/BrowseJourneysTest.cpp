// Journeys through the browser as a newcomer makes them.
#include "Journey.h"

#include "BrowserState.h"
#include "PaneState.h"
#include "window/Crumbs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class BrowseJourney : public Journey
{
protected:
    // The crumb row of `pane` shows every crumb of its folder, each on screen inside the
    // row, and the last one can be clicked where it is shown.
    void expectCrumbs(int pane = 0)
    {
        auto *area = qobject_cast<QScrollArea *>(find(QStringLiteral("crumbArea"), pane));
        ASSERT_TRUE(area);
        ASSERT_TRUE(waitUntil([&] { return area->height() > 0; }, 2000))
            << "the crumb row has collapsed to nothing";
        const QString current = state().panes().at(pane)->current();
        QStringList expected;
        for (const Crumb &crumb : crumbList(current))
            expected << crumb.name;
        QList<QAbstractButton *> buttons;
        ASSERT_TRUE(waitUntil([&] {
            buttons = area->widget()->findChildren<QAbstractButton *>(QStringLiteral("crumb"));
            QStringList shown;
            for (const QAbstractButton *button : buttons)
                shown << button->accessibleName();
            return shown == expected;
        }, 2000)) << current.toStdString();
        const QRect row = globalRect(area);
        for (const QAbstractButton *button : buttons) {
            EXPECT_TRUE(button->isVisible()) << button->accessibleName().toStdString();
            const QRect rect = globalRect(button);
            EXPECT_GE(rect.top(), row.top()) << button->accessibleName().toStdString();
            EXPECT_LE(rect.bottom(), row.bottom()) << button->accessibleName().toStdString();
        }
        const QAbstractButton *last = buttons.last();
        EXPECT_TRUE(row.contains(globalRect(last))) << "the last crumb is out of view";
        EXPECT_EQ(widgetAt(centre(last)), last) << "the last crumb cannot be clicked";
        // A crumb shown is shown whole; crumbs hidden at the left are signed.
        bool hiddenAtLeft = false;
        for (const QAbstractButton *button : buttons) {
            const QRect rect = globalRect(button);
            hiddenAtLeft = hiddenAtLeft || rect.left() < row.left();
            if (rect.intersects(row))
                EXPECT_TRUE(row.contains(rect)) << "the crumb " << button->accessibleName().toStdString()
                                                << " is cut at the row's edge";
        }
        const QWidget *sign = find(QStringLiteral("crumbsHidden"), pane);
        EXPECT_EQ(sign && sign->isVisible(), hiddenAtLeft) << "the sign of hidden crumbs";
    }

    // The crumb that leads to `path`.
    QAbstractButton *crumbFor(const QString &path, int pane = 0)
    {
        for (QAbstractButton *button : find(QStringLiteral("crumbArea"), pane)
                                           ->findChildren<QAbstractButton *>(QStringLiteral("crumb")))
            if (button->property("path").toString() == path)
                return button;
        return nullptr;
    }
};

TEST_F(BrowseJourney, CrumbsStayAfterEveryWayOfNavigating)
{
    const QString docs = folder(QStringLiteral("Documents"));
    const QString bills = folder(QStringLiteral("Documents/Bills"));
    const QString year = folder(QStringLiteral("Documents/Bills/2024"));
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    expectCrumbs();

    // A double click on a folder's row.
    SCOPED_TRACE("double click");
    doubleClick(rowCentre(QStringLiteral("Bills")));
    ASSERT_TRUE(arrivedAt(bills));
    expectCrumbs();

    // A crumb.
    SCOPED_TRACE("crumb");
    QAbstractButton *crumb = crumbFor(docs);
    ASSERT_TRUE(crumb);
    click(centre(crumb));
    ASSERT_TRUE(arrivedAt(docs));
    expectCrumbs();

    // Back.
    SCOPED_TRACE("back");
    click(centre(find(QStringLiteral("navBack"), 0)));
    ASSERT_TRUE(arrivedAt(bills));
    expectCrumbs();

    // The sidebar's favourite (the documents folder is called 文稿 there).
    SCOPED_TRACE("sidebar");
    const QPoint home = sidebarRow(QStringLiteral("文稿"));
    ASSERT_FALSE(home.isNull()) << visibleText(find(QStringLiteral("sidebar"))).join(u'|').toStdString();
    click(home);
    ASSERT_TRUE(arrivedAt(docs));
    expectCrumbs();

    // Go to a folder by its path.
    SCOPED_TRACE("go to");
    press(Qt::Key_L, Qt::ControlModifier);
    // The sheet's field takes the keyboard once the window system has shown it.
    QWidget *pathField = find(QStringLiteral("goToPath"));
    ASSERT_TRUE(pathField);
    ASSERT_TRUE(waitUntil([&] { return pathField->isVisible() && pathField->hasFocus(); }));
    type(year);
    press(Qt::Key_Return);
    ASSERT_TRUE(arrivedAt(year));
    expectCrumbs();

    // A later start hands a folder over.
    SCOPED_TRACE("hand-over");
    forward({bills});
    ASSERT_TRUE(arrivedAt(bills));
    expectCrumbs();
}

// In four narrow panes a deep folder's crumbs do not fit: each pane shows its last crumbs
// whole, from the first shown on, and signs the ones hidden at its left.
TEST_F(BrowseJourney, CrumbsThatDoNotFitAreHiddenWholeAndSigned)
{
    const QString deep = folder(QStringLiteral("Documents/Quarterly reports archive/Second half of the year/"
                                               "Expenses and receipts"));
    launch({deep});
    ASSERT_TRUE(arrivedAt(deep));
    const QList<QToolButton *> layouts = find(QStringLiteral("layoutSegment"))->findChildren<QToolButton *>();
    ASSERT_GE(layouts.size(), 4);
    click(centre(layouts.last()));
    ASSERT_TRUE(waitUntil([&] { return state().panes().size() == 4; }));
    settle();
    for (int pane = 0; pane < 4; ++pane) {
        SCOPED_TRACE(pane);
        ASSERT_TRUE(arrivedAt(deep, pane));
        expectCrumbs(pane);
        const QWidget *sign = find(QStringLiteral("crumbsHidden"), pane);
        EXPECT_TRUE(sign && sign->isVisible()) << "four panes show every crumb of a deep folder";
    }
    // Back in one pane, everything fits again.
    click(centre(layouts.first()));
    ASSERT_TRUE(waitUntil([&] { return state().panes().size() == 1; }));
    settle();
    expectCrumbs(0);
}

} // namespace
