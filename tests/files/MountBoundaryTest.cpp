// Deleting stops where another file system is mounted. Each case runs in a child process
// with a user and mount namespace of its own, where a test may mount without privileges
// and where its mounts vanish with it.
#include "FileSystem.h"
#include "FilesTestSupport.h"
#include "OwnMountNamespace.h"
#include "TestSupport.h"
#include "Trash.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

using TestSupport::inOwnMountNamespace;

// The two ways a file system is put below the folder: a fresh tmpfs, or a bind mount of a folder
// that lies elsewhere in the same test tree.
enum class Mount { Tmpfs, Bind };
// EmptyTrash and DeleteForever act on a folder in the home trash's files folder, and RemoveTree
// acts on a plain folder outside any trash.
enum class Removal { EmptyTrash, DeleteForever, RemoveTree };

// Mounts a file system at `mountPoint` holding two files, or says why it could not.
QByteArray mountWithFiles(Mount kind, const QString &mountPoint, const QString &bindSource)
{
    const QByteArray target = QFile::encodeName(mountPoint);
    // A bind mount takes the path of bindSource and no file system type, while tmpfs takes a
    // source name only as a label.
    const int result = kind == Mount::Tmpfs
                           ? ::mount("marovel-test", target.constData(), "tmpfs", 0, nullptr)
                           : ::mount(QFile::encodeName(bindSource).constData(), target.constData(),
                                     nullptr, MS_BIND, nullptr);
    // An empty result means the mount worked. The "skip: " prefix lets the test skip rather than
    // fail, since the namespace may refuse mounts.
    if (result != 0)
        return QByteArray("skip: mount: ") + std::strerror(errno);
    // These files are written after mounting, so they land on the mounted file system; for a bind
    // mount they also appear in bindSource.
    TestSupport::writeFile(mountPoint + "/photo.jpg", "photo");
    TestSupport::writeFile(mountPoint + "/sub/deep.txt", "deep");
    return {};
}

// Runs one removal and returns a newline-separated list of what went wrong, empty when all held,
// because inOwnMountNamespace hands back only the lambda's bytes.
QByteArray faultsAfterRemoval(Removal removal, const QString &top, const QString &mountPoint)
{
    QByteArray faults;
    const auto fault = [&faults](const QString &text) { faults += text.toUtf8() + '\n'; };
    QString reported;
    switch (removal) {
    case Removal::EmptyTrash: {
        // Beside the folder that must stay, an item that goes: the question counts only it,
        // and it leaves nothing behind.
        const QString loose = Trash::filesFolder() + "/loose.txt";
        TestSupport::writeFile(loose, "loose");
        if (Trash::writeInfo(loose, QDir::homePath() + "/loose.txt") != 0)
            fault("no record for the loose item");
        if (const int removable = Trash::removableCount({}); removable != 1)
            fault(QStringLiteral("the question would count %1 items, not 1").arg(removable));
        QStringList mountPoints;
        // Emptying must fail on exactly one item, the folder holding the mount point, and still
        // remove loose.txt.
        if (const int failed = Trash::empty({}, &mountPoints); failed != 1)
            fault(QStringLiteral("emptying counted %1 failures").arg(failed));
        reported = mountPoints.join(u',');
        if (QFile::exists(loose) || Trash::originalPath(loose))
            fault("the loose item or its record is left");
        break;
    }
    case Removal::DeleteForever:
        // EXDEV is expected from both calls: the tree crosses into another file system, and the
        // stopping point comes back through reported.
        if (const int error = Trash::removeForever(top, &reported); error != EXDEV)
            fault(QStringLiteral("deleting for good gave %1").arg(std::strerror(error)));
        break;
    case Removal::RemoveTree:
        if (const int error = FileSystem::removeTree(top, &reported); error != EXDEV)
            fault(QStringLiteral("removeTree gave %1").arg(std::strerror(error)));
        break;
    }
    // For EmptyTrash the mount points are joined with commas, so this also checks that exactly one
    // path was reported.
    if (reported != mountPoint)
        fault("the mount point reported is \"" + reported + '"');
    if (!QFile::exists(mountPoint + "/photo.jpg") || !QFile::exists(mountPoint + "/sub/deep.txt"))
        fault("files beyond the mount point were deleted");
    // Files on the folder's own file system still go, even though the folder itself must stay.
    if (QFile::exists(top + "/own.txt"))
        fault("a file of the folder's own file system was kept");
    // The folder could not be removed completely, so in the trash cases its record must survive.
    if (removal != Removal::RemoveTree && !Trash::originalPath(top))
        fault("the item that stays in the Trash lost its record");
    return faults;
}

TEST(MountBoundary, DeletingLeavesWhatIsMountedBelowAlone)
{
    const struct
    {
        const char *name;
        Mount kind;
        Removal removal;
    } cases[] = {
        {"tmpfs, emptying the Trash", Mount::Tmpfs, Removal::EmptyTrash},
        {"bind mount, emptying the Trash", Mount::Bind, Removal::EmptyTrash},
        {"tmpfs, deleting for good", Mount::Tmpfs, Removal::DeleteForever},
        {"bind mount, deleting for good", Mount::Bind, Removal::DeleteForever},
        {"tmpfs, removing a tree", Mount::Tmpfs, Removal::RemoveTree},
        {"bind mount, removing a tree", Mount::Bind, Removal::RemoveTree},
    };
    int caseNumber = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString work = TestSupport::makeFolder(QStringLiteral("mounts/%1").arg(++caseNumber));
        const QString top = (c.removal == Removal::RemoveTree ? work : Trash::filesFolder())
                            + "/Project";
        const QString mountPoint = top + "/Stick";
        const QString bindSource = work + "/elsewhere";
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        ASSERT_TRUE(QDir().mkpath(bindSource));
        TestSupport::writeFile(top + "/own.txt", "own");
        if (c.removal != Removal::RemoveTree)
            ASSERT_EQ(Trash::writeInfo(top, work + "/Project"), 0);

        // The mount and the removal both happen inside the namespace; after it ends, the checks
        // below see the folder underneath again.
        const QByteArray report = inOwnMountNamespace([&] {
            if (QByteArray refused = mountWithFiles(c.kind, mountPoint, bindSource);
                !refused.isEmpty())
                return refused;
            return faultsAfterRemoval(c.removal, top, mountPoint);
        });
        // Skipping at the first refusal ends the whole test, later cases included.
        if (report.startsWith("skip: "))
            GTEST_SKIP() << "this kernel gives no mount namespace to a test: " << report.mid(6).constData();
        EXPECT_EQ(report.toStdString(), "");
        // Outside the namespace, bindSource still holds the files written through the bind mount,
        // because deleting did not cross it.
        if (c.kind == Mount::Bind) { // what was bound lies outside the namespace too
            EXPECT_EQ(FilesTest::namesIn(bindSource), QStringList({"photo.jpg", "sub"}));
        }
        // Cleans up where nothing is mounted, so the folder and its record are gone before the
        // next case.
        FileSystem::removeTree(top);
        Trash::forgetInfo(top);
    }
}

} // namespace
