// The Trash gathers the trashes of the other mounted volumes: what a pane shows of it,
// what the window counts and what emptying deletes are the same items. The whole program
// runs in a user and mount namespace of its own, entered before main() while the process
// still has one thread, so each test mounts a file system that only it sees.
#include "BrowserState.h"
#include "FileActions.h"
#include "FileItem.h"
#include "OwnMountNamespace.h"
#include "PaneState.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"
#include "Trash.h"
#include "Waits.h"
#include "window/PaneColumn.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using TestSupport::finishWork;
using TestSupport::waitUntil;

const QByteArray namespaceRefused = TestSupport::enterOwnMountNamespace();

const QString emptyTrashText = QStringLiteral("The Trash is empty");

class VolumeTrash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!namespaceRefused.isEmpty())
            GTEST_SKIP() << "this kernel gives no mount namespace to a test: " << namespaceRefused.constData();
        m_stick = TestSupport::makeFolder(QStringLiteral("stick"));
        if (::mount("marovel-test", QFile::encodeName(m_stick).constData(), "tmpfs", 0, nullptr) != 0)
            GTEST_SKIP() << "this kernel lets no test mount a tmpfs: " << std::strerror(errno);
        m_mounted = true;
    }

    void TearDown() override
    {
        finishWork();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_stick).constData(), MNT_DETACH);
    }

    // The stick's own trash, where the system puts what is trashed from it.
    QString stickTrash() const { return m_stick + "/.Trash-" + QString::number(::getuid()) + "/files"; }

    // A file (or, with a name ending in "/", a folder holding one) on the stick, trashed
    // there; its path in the trash.
    QString trashedOnStick(const QString &name)
    {
        const QString path = m_stick + u'/' + name;
        TestSupport::writeFile(name.endsWith(u'/') ? path + "plan.txt" : path, "x");
        const std::optional<QString> trashed = Trash::moveToTrash(QDir::cleanPath(path));
        return trashed.value_or(QString());
    }

    static QStringList pathsShown(const PaneState &pane)
    {
        QStringList paths;
        for (const FileItem &item : pane.items())
            paths << item.path;
        paths.sort();
        return paths;
    }

    // What the column says in words: its visible labels.
    static QStringList textShown(const QWidget &column)
    {
        QStringList texts;
        for (const QLabel *label : column.findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        return texts;
    }

    ScopedLanguage m_language{"en"};
    QString m_stick;
    bool m_mounted = false;
};

TEST_F(VolumeTrash, TheTrashShowsAndCountsWhatAnotherVolumesTrashHolds)
{
    const QString onStick = trashedOnStick(QStringLiteral("Project/"));
    ASSERT_EQ(onStick, stickTrash() + "/Project") << "not trashed on its own volume";

    BrowserState state;
    PaneState &pane = *state.activePane();
    PaneColumn column(state, &pane);
    column.resize(900, 700);
    column.show();
    pane.go(Trash::filesFolder(), true);
    finishWork();

    // The home trash holds nothing: the Trash shows the stick's item, under its own path,
    // as an item of the trash, and counts what it shows.
    EXPECT_EQ(pathsShown(pane), QStringList{onStick});
    EXPECT_FALSE(textShown(column).contains(emptyTrashText)) << textShown(column).join(u'|').toStdString();
    EXPECT_TRUE(column.content()->isVisible());
    EXPECT_EQ(Trash::itemCount(), 1);
    EXPECT_EQ(Trash::removableCount(), 1);
    ASSERT_EQ(pane.items().size(), 1);
    EXPECT_TRUE(Trash::isInsideTrash(pane.items().first().path));
    EXPECT_EQ(Trash::originalPath(onStick), m_stick + "/Project");

    // A folder of the same name trashed from home: two rows, one per trash.
    const QString docs = TestSupport::makeFolder(QStringLiteral("home/Documents"));
    TestSupport::writeFile(docs + "/Project/notes.txt", "notes");
    state.files().trash({docs + "/Project"});
    const QString atHome = FileItem::identityPath(Trash::filesFolder() + "/Project");
    ASSERT_TRUE(waitUntil([&] { return pathsShown(pane).size() == 2; })) << pathsShown(pane).join(u'|').toStdString();
    EXPECT_EQ(pathsShown(pane), QStringList({atHome, onStick}));
    EXPECT_EQ(Trash::itemCount(), 2);
    EXPECT_EQ(Trash::removableCount(), 2);

    // The stick taken away (the Trash's watch does not hold it) takes its item out of
    // the Trash.
    ASSERT_EQ(::umount(QFile::encodeName(m_stick).constData()), 0) << std::strerror(errno);
    m_mounted = false;
    EXPECT_TRUE(waitUntil([&] { return pathsShown(pane) == QStringList{atHome}; }))
        << pathsShown(pane).join(u'|').toStdString();
    EXPECT_EQ(Trash::itemCount(), 1);
}

// The Trash stays current with the trashes of other volumes: what the window trashes,
// deletes for good or empties there, and what another program trashes there.
TEST_F(VolumeTrash, TheTrashFollowsWhatHappensInAnotherVolumesTrash)
{
    BrowserState state;
    PaneState &pane = *state.activePane();
    PaneColumn column(state, &pane);
    column.resize(900, 700);
    column.show();
    pane.go(Trash::filesFolder(), true);
    finishWork();
    ASSERT_TRUE(pane.items().isEmpty());
    ASSERT_FALSE(QFile::exists(stickTrash())) << "the stick had a trash before anything was trashed";

    // Trashed by the window: the stick's trash is made, and shows.
    TestSupport::writeFile(m_stick + "/a.txt", "a");
    state.files().trash({m_stick + "/a.txt"});
    EXPECT_TRUE(waitUntil([&] { return pathsShown(pane) == QStringList{stickTrash() + "/a.txt"}; }))
        << pathsShown(pane).join(u'|').toStdString();

    // Trashed by another program into the trash made meanwhile: the watch sees it.
    const QString other = trashedOnStick(QStringLiteral("b.txt"));
    ASSERT_EQ(other, stickTrash() + "/b.txt");
    EXPECT_TRUE(waitUntil([&] { return pathsShown(pane).contains(other); }))
        << pathsShown(pane).join(u'|').toStdString();

    // Deleted for good from the Trash: gone from it with its record.
    state.files().deleteForever({stickTrash() + "/a.txt"});
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(stickTrash() + "/a.txt"); }));
    EXPECT_TRUE(waitUntil([&] { return pathsShown(pane) == QStringList{other}; }))
        << pathsShown(pane).join(u'|').toStdString();
    EXPECT_EQ(Trash::itemCount(), 1);

    // Emptied: nothing shown, nothing counted, and the Trash says it is empty.
    state.files().emptyTrash();
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(other); }));
    EXPECT_TRUE(waitUntil([&] { return pane.items().isEmpty(); })) << pathsShown(pane).join(u'|').toStdString();
    EXPECT_EQ(Trash::itemCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return textShown(column).contains(emptyTrashText); }))
        << textShown(column).join(u'|').toStdString();
}

} // namespace
