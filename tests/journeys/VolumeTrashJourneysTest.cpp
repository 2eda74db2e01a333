// The Trash of a window whose user has a second volume: the program runs in a user and
// mount namespace of its own, entered before main() while the process still has one
// thread, so each journey mounts a file system that only it sees.
#include "TrashJourney.h"

#include "OwnMountNamespace.h"
#include "TestSupport.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QByteArray namespaceRefused = TestSupport::enterOwnMountNamespace();

class VolumeTrashJourney : public TrashJourney
{
protected:
    void SetUp() override
    {
        TrashJourney::SetUp();
        if (!namespaceRefused.isEmpty())
            GTEST_SKIP() << "this kernel gives no mount namespace to a test: " << namespaceRefused.constData();
        m_stick = folder(QStringLiteral("stick"));
        if (::mount("marovel-test", QFile::encodeName(m_stick).constData(), "tmpfs", 0, nullptr) != 0)
            GTEST_SKIP() << "this kernel lets no test mount a tmpfs: " << std::strerror(errno);
        m_mounted = true;
    }

    void TearDown() override
    {
        TrashJourney::TearDown();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_stick).constData(), MNT_DETACH);
    }

    QString m_stick;
    bool m_mounted = false;
};

// A folder deleted on a stick goes to the stick's own trash: the Trash shows it, its
// question counts it, and emptying leaves the Trash empty in what it shows and holds.
TEST_F(VolumeTrashJourney, TheTrashShowsWhatItsQuestionCountsOnEveryVolume)
{
    TestSupport::writeFile(m_stick + "/Project/plan.txt", "plan");
    const QString stickTrash = m_stick + "/.Trash-" + QString::number(::getuid()) + "/files";
    launch({m_stick});
    ASSERT_TRUE(arrivedAt(m_stick));
    deleteRow(QStringLiteral("Project"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(stickTrash + "/Project"); }));
    ASSERT_TRUE(trashFiles().isEmpty());

    click(sidebarRow(QStringLiteral("废纸篓")));
    ASSERT_TRUE(arrivedAt(Trash::filesFolder()));
    QWidget *column = find(QStringLiteral("paneColumn"));
    ASSERT_TRUE(column);
    EXPECT_TRUE(waitUntil([&] { return listShows(QStringLiteral("Project")); }));
    EXPECT_FALSE(visibleText(column).contains(QStringLiteral("废纸篓是空的")))
        << visibleText(column).join(u'|').toStdString();

    QMenu *file = openMenu(QStringLiteral("文件"));
    ASSERT_TRUE(file);
    click(itemCentre(file, QStringLiteral("清空废纸篓…")));
    QMessageBox *box = question(QStringLiteral("emptyTrashConfirm"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(QStringLiteral("1 个项目"))) << box->text().toStdString();
    click(centre(box->findChild<QPushButton *>(QStringLiteral("emptyTrashButton"))));
    ASSERT_TRUE(questionClosed(QStringLiteral("emptyTrashConfirm")));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(stickTrash + "/Project"); }));
    EXPECT_TRUE(waitUntil([&] { return visibleText(column).contains(QStringLiteral("废纸篓是空的")); }))
        << visibleText(column).join(u'|').toStdString();
    EXPECT_FALSE(listShows(QStringLiteral("Project")));
}

} // namespace
