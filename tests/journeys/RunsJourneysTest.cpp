// Journeys through work that ends after the user has moved on: organise runs, server
// connections and paths handed over from the command line, the sample demo, and the
// answers a card or a field gives afterwards.
#include "Journey.h"

#include "BrowserState.h"
#include "Localization.h"
#include "MainWindow.h"
#include "PaneState.h"
#include "SystemError.h"
#include "TestSupport.h"
#include "Volumes.h"
#include "kit/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cerrno>

#undef signals // GLib uses the name
#include <gio/gio.h>
#define signals Q_SIGNALS

namespace {

// A text file the basic rules recognise as an invoice numbered `number`.
QByteArray invoice(int number)
{
    return QStringLiteral("Harbour Union Trading Company Limited\nINVOICE\nInvoice Number: %1\n"
                          "Invoice Date: March 5, 2024\nBill To:\nGlobex Corporation\nTotal Due: $1,234.50\n")
        .arg(number)
        .toUtf8();
}

class RunsJourney : public Journey
{
protected:
    // The status line as shown: empty while it is hidden or cut short.
    QString status() const
    {
        const auto *label = qobject_cast<const Kit::ElidingLabel *>(find(QStringLiteral("statusText")));
        if (!label || !label->isVisible() || label->isElided())
            return {};
        return label->text();
    }

    bool statusBecomes(const QString &text)
    {
        return waitUntil([&] { return status() == text; }, 5000);
    }

    // A click whose work is still running when the next input arrives: the user moves on
    // before the background work it started has answered.
    static void clickAndMoveOn(QPoint global)
    {
        QWidget *target = widgetAt(global);
        ASSERT_TRUE(target) << "nothing on screen at " << global.x() << "," << global.y();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
    }

    // The headers of the list columns pane `pane` shows.
    QStringList shownColumns(int pane) const
    {
        QStringList titles;
        auto *table = qobject_cast<QTableView *>(list(pane));
        if (!table)
            return titles;
        const QHeaderView *header = table->horizontalHeader();
        for (int section = 0; section < header->count(); ++section) {
            if (!header->isSectionHidden(section))
                titles << table->model()->headerData(section, Qt::Horizontal).toString();
        }
        return titles;
    }

    // A right click as the window system delivers it: the press opens the context menu.
    static void rightClick(QPoint global)
    {
        QWidget *top = widgetAt(global);
        ASSERT_TRUE(top) << "nothing on screen at " << global.x() << "," << global.y();
        top = top->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, top->mapFromGlobal(global));
        settle();
    }

    QString invoices()
    {
        const QString inbox = folder(QStringLiteral("Inbox"));
        for (int number : {1042, 1043, 1044})
            TestSupport::writeFile(inbox + QStringLiteral("/scan-%1.txt").arg(number), invoice(number));
        return inbox;
    }
};

// --- An organise run belongs to the pane and folder it started in --------------------------

// The user starts organising one pane and makes the other one active before it ends: the
// proposals land in the pane that was organised, and the status counts them.
TEST_F(RunsJourney, AnOrganiseRunLandsInThePaneItStartedIn)
{
    const QString inbox = invoices();
    const QString documents = folder(QStringLiteral("Documents"));
    TestSupport::writeFile(documents + QStringLiteral("/notes.md"), "notes");
    launch({inbox});
    ASSERT_TRUE(arrivedAt(inbox));

    const QList<QToolButton *> layouts = find(QStringLiteral("layoutSegment"))->findChildren<QToolButton *>();
    ASSERT_GE(layouts.size(), 2);
    click(centre(layouts.at(1)));
    ASSERT_TRUE(waitUntil([&] { return list(1) && list(1)->isVisible(); }));
    settle();
    // The right pane goes to the documents; the left one stays in the inbox.
    QWidget *right = list(1)->viewport();
    click(right->mapToGlobal(QPoint(40, right->height() - 20)));
    ASSERT_EQ(state().activeIndex(), 1);
    click(sidebarRow(L("文稿")));
    ASSERT_TRUE(arrivedAt(documents, 1));
    QWidget *left = list(0)->viewport();
    click(left->mapToGlobal(QPoint(40, left->height() - 20)));
    ASSERT_EQ(state().activeIndex(), 0);

    auto *organise = qobject_cast<QAbstractButton *>(find(QStringLiteral("organizeFolder")));
    ASSERT_TRUE(organise && organise->isVisible() && organise->isEnabled());
    clickAndMoveOn(centre(organise));
    click(right->mapToGlobal(QPoint(40, right->height() - 20)));
    ASSERT_EQ(state().activeIndex(), 1);

    const QString suggested = L("AI 建议名");
    EXPECT_TRUE(waitUntil([&] { return shownColumns(0).contains(suggested); }, 5000))
        << "the organised pane shows no proposals: " << shownColumns(0).join(u'|').toStdString();
    EXPECT_FALSE(shownColumns(1).contains(suggested)) << "the proposals went to the other pane";
    EXPECT_TRUE(statusBecomes(L("AI 建议改名 %lld 个，保持原样 %lld 个 · 勾选后点「应用改名」", qint64(3), qint64(0))))
        << status().toStdString();

    // Clearing the proposals clears what the status said about them.
    click(left->mapToGlobal(QPoint(40, left->height() - 20)));
    auto *clear = qobject_cast<QAbstractButton *>(find(QStringLiteral("clearSuggestions")));
    ASSERT_TRUE(clear && clear->isVisible());
    click(centre(clear));
    EXPECT_TRUE(waitUntil([&] { return !shownColumns(0).contains(suggested); }, 5000));
    EXPECT_TRUE(statusBecomes(L("已清除建议"))) << status().toStdString();
}

// The user starts organising and goes to another folder before it ends: the proposals are
// dropped, and the status says so instead of claiming every name was fine.
TEST_F(RunsJourney, AnOrganiseRunWhoseFolderIsGoneIsDroppedWithAMessage)
{
    const QString inbox = invoices();
    launch({inbox});
    ASSERT_TRUE(arrivedAt(inbox));

    auto *organise = qobject_cast<QAbstractButton *>(find(QStringLiteral("organizeFolder")));
    ASSERT_TRUE(organise && organise->isVisible() && organise->isEnabled());
    clickAndMoveOn(centre(organise));
    press(Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(arrivedAt(m_home));

    EXPECT_TRUE(statusBecomes(L("已放弃整理结果：「%@」已不在窗格中显示", QStringLiteral("Inbox")))) << status().toStdString();
    EXPECT_FALSE(shownColumns(0).contains(L("AI 建议名")));

    // Back in the inbox nothing was proposed behind the user's back.
    press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(arrivedAt(inbox));
    EXPECT_FALSE(shownColumns(0).contains(L("AI 建议名")));
}

// --- Failures say why --------------------------------------------------------------------------

// A server that cannot be reached: the status line gives the cause in the interface language.
TEST_F(RunsJourney, AFailedConnectionSaysWhy)
{
    const QString start = folder(QStringLiteral("Start"));
    ScopedVolumeMonitor monitor;
    const SystemError refused = SystemError::fromErrno(ECONNREFUSED);
    monitor.mountHandler = [&](const QString &, const QString &, const QString &) {
        VolumeMonitor::MountResult result;
        result.error = refused;
        return result;
    };
    launch({start});
    ASSERT_TRUE(arrivedAt(start));

    const QPoint connectRow = sidebarRow(L("连接服务器…"));
    ASSERT_FALSE(connectRow.isNull());
    click(connectRow);
    auto *address = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(address && address->objectName() == QStringLiteral("serverAddress"));
    type(QStringLiteral("nas.example/share"));
    press(Qt::Key_Return);
    EXPECT_TRUE(statusBecomes(L("连接失败：%@", refused.advice()))) << status().toStdString();
}

// An SMB server whose name does not resolve, which GVfs 1.50 reports as a plain failure
// ending in its library's EINVAL, in the session's language (as `gio mount` against such
// an address reads): the status line says the server was not found, in the window's.
TEST_F(RunsJourney, AnUnknownSmbServerIsToldAsNotFound)
{
    const QString start = folder(QStringLiteral("Start"));
    ScopedVolumeMonitor monitor;
    monitor.mountError = [](const QString &) {
        return g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "Failed to mount Windows share: %s", g_strerror(EINVAL));
    };
    launch({start});
    ASSERT_TRUE(arrivedAt(start));

    click(sidebarRow(L("连接服务器…")));
    auto *address = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(address && address->objectName() == QStringLiteral("serverAddress"));
    type(QStringLiteral("smb://nas.invalid/share"));
    press(Qt::Key_Return);
    EXPECT_TRUE(statusBecomes(QStringLiteral("连接失败：找不到服务器。请检查网络连接后重试"))) << status().toStdString();
}

// A later start asks for a path that does not exist: the running window says so.
TEST_F(RunsJourney, AMissingPathHandedOverIsToldInTheStatus)
{
    const QString start = folder(QStringLiteral("Start"));
    launch({start});
    ASSERT_TRUE(arrivedAt(start));
    const QString missing = m_home + QStringLiteral("/gone/report.pdf");
    forward({missing});
    EXPECT_TRUE(statusBecomes(L("%@，无法打开 %@", SystemError::reasonOf(SystemError::Cause::NotFound), missing)))
        << status().toStdString();
    EXPECT_EQ(activePane().current(), start);
}

// --- Smaller answers ----------------------------------------------------------------------------

// The sample demo's folder is the demo's own: it is never listed among the recent folders.
TEST_F(RunsJourney, TheSampleDemoFolderIsNotARecentFolder)
{
    const QString empty = folder(QStringLiteral("Empty"));
    launch({empty});
    ASSERT_TRUE(arrivedAt(empty));
    auto *samples = find(QStringLiteral("demoSampleButton"));
    ASSERT_TRUE(waitUntil([&] { return samples && samples->isVisible(); }));
    click(centre(samples));
    auto *apply = find(QStringLiteral("demoApply"));
    ASSERT_TRUE(waitUntil([&] { return apply && apply->isVisible() && apply->isEnabled(); }, 20000));
    click(centre(apply));
    ASSERT_TRUE(waitUntil([&] { return activePane().current() != empty; }));
    const QString sampleFolder = activePane().current();
    ASSERT_TRUE(sampleFolder.startsWith(QDir::tempPath())) << sampleFolder.toStdString();
    press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(arrivedAt(empty));
    const QStringList sidebar = visibleText(find(QStringLiteral("sidebar")));
    EXPECT_FALSE(sidebar.contains(QFileInfo(sampleFolder).fileName())) << sidebar.join(u'|').toStdString();
}

// The filter field's menu is drawn in the window's colours, not dark inside a light window.
TEST_F(RunsJourney, TheFilterFieldsMenuTakesTheWindowsColours)
{
    const QString start = folder(QStringLiteral("Start"));
    launch({start});
    ASSERT_TRUE(arrivedAt(start));
    QWidget *filter = find(QStringLiteral("filterField"));
    ASSERT_TRUE(filter && filter->isVisible());
    rightClick(centre(filter));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "no menu opened";
    const QImage drawn = menu->grab().toImage();
    // A point of the menu's background: the left margin, half-way down.
    const QColor background = drawn.pixelColor(3, drawn.height() / 2);
    const QColor window = this->window().palette().color(QPalette::Window);
    EXPECT_LT(std::abs(background.lightness() - window.lightness()), 40)
        << "menu " << background.name().toStdString() << " in window " << window.name().toStdString();
    press(Qt::Key_Escape);
}

// After "修改后再用" the file has the name the user chose: the card does not offer the
// proposal the user just edited again. The user cuts the proposal short, to its date and
// first word: a name the rules would lengthen to the proposal again.
TEST_F(RunsJourney, AnEditedNameIsNotOfferedTheProposalAgain)
{
    const QString inbox = folder(QStringLiteral("Inbox"));
    TestSupport::writeFile(inbox + QStringLiteral("/scan-1042.txt"), invoice(1042));
    TestSupport::writeFile(inbox + QStringLiteral("/scan-1043.txt"), invoice(1043));
    launch({inbox});
    ASSERT_TRUE(arrivedAt(inbox));
    click(rowCentre(QStringLiteral("scan-1042.txt")));
    QWidget *offer = find(QStringLiteral("scenarioOffer"));
    ASSERT_TRUE(waitUntil([&] { return offer && offer->isVisible(); }, 10000)) << "the card offers no name";
    click(centre(find(QStringLiteral("editSuggestion"))));
    auto *edit = qobject_cast<QLineEdit *>(find(QStringLiteral("suggestedEdit")));
    ASSERT_TRUE(edit && edit->isVisible() && edit->hasFocus());
    const QStringList pieces = edit->text().split(u'_');
    ASSERT_GT(pieces.size(), 2) << edit->text().toStdString();
    const QString chosen = pieces.first() + u'_' + pieces.at(1) + QStringLiteral(".txt");
    press(Qt::Key_A, Qt::ControlModifier);
    type(chosen);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(inbox + u'/' + chosen); }));
    settle();

    // Another file still gets its offer; back on the renamed one, the card shows what it
    // read but offers no other name.
    click(rowCentre(QStringLiteral("scan-1043.txt")));
    EXPECT_TRUE(waitUntil([&] { return offer->isVisible(); }, 10000));
    click(rowCentre(chosen));
    QWidget *card = find(QStringLiteral("scenarioCardBody"));
    ASSERT_TRUE(waitUntil([&] { return card && card->isVisible(); }, 10000));
    settle();
    EXPECT_FALSE(offer->isVisible()) << "the card offers the proposal again";
}

} // namespace
