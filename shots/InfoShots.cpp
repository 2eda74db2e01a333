// States of the information page in the inspector (a file; a folder while its size is
// walked and when it is known) and of the connect-to-server and batch-rename sheets.
#include "BrowserState.h"
#include "Defaults.h"
#include "Fixture.h"
#include "Localization.h"
#include "ItemInfo.h"
#include "PaneState.h"
#include "Shots.h"
#include "FileTags.h"
#include "ThumbnailProvider.h"
#include "kit/SelectableText.h"
#include "kit/Thumb.h"
#include "sheets/BatchRenameSheet.h"
#include "sheets/ConnectSheet.h"
#include "window/ContentView.h"
#include "window/GetInfo.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace Shots {

namespace {

// A window's content with the inspector open on one item of the fixture folder. With
// `holdWalks` the folder walks cannot start until the picture is taken, so the size
// reads "计算中…".
class InfoWindow : public QWidget
{
public:
    // With holdWalks, one blocking task is queued per walk-pool thread. Each waits on a semaphore
    // that starts at zero, so every thread is busy and any folder walk queued afterwards cannot
    // run.
    InfoWindow(const QString &folder, const QString &selected, bool holdWalks) : m_selected(selected)
    {
        if (holdWalks) {
            m_hold = std::make_shared<QSemaphore>();
            QThreadPool &pool = ItemInfo::walkPool();
            for (int i = 0; i < pool.maxThreadCount(); ++i)
                pool.start([hold = m_hold] { hold->acquire(); });
        }
        // Favourites and the folder are set on the state before the view is built over it.
        m_state.places().setFavorites(Fixture::favorites());
        m_state.activePane()->go(folder, false);
        m_view = Fixture::fillWithContent(m_state, this);
    }
    ~InfoWindow() override
    {
        // The view is deleted first. The semaphore is then released once per blocking task queued
        // in the constructor, which frees the pool threads.
        delete m_view; // stops its walk
        if (m_hold)
            m_hold->release(ItemInfo::walkPool().maxThreadCount());
    }

    // True once the page shows `size` (or, for an empty `size`, any finished size).
    bool ready(const QString &size)
    {
        // This is polled repeatedly and stays false until the active pane has listed the folder.
        if (m_state.activePane()->items().isEmpty())
            return false;
        // The inspector is opened and the item selected only once, on the first poll after
        // listing, because selecting needs the item to be listed.
        if (!m_selecting) {
            m_selecting = true;
            m_state.sheets().setShowInspector(true);
            m_state.activePane()->setSelection({m_selected});
        }
        auto *page = m_view->findChild<GetInfo *>(QStringLiteral("getInfo"));
        if (!page)
            return false;
        const QString shown = page->findChild<Kit::SelectableText *>(QStringLiteral("infoSize"))->text();
        // A non-empty `size` is an exact match on the size label, which is how the held-walk state
        // waits for the computing text.
        if (!size.isEmpty())
            return shown == size;
        // With no target size, the page is ready once the thumbnail is settled and the size shows
        // neither the dash nor the computing text. A folder, or a file whose extension takes no
        // thumbnail, counts as settled at once; for example photo.png must wait for its image.
        const auto *thumb = page->findChild<Thumb *>(QStringLiteral("infoThumb"));
        const bool pictured = thumb->isDir() || !ThumbnailProvider::hasThumbnailExtension(thumb->path())
                              || !thumb->image().isNull();
        return pictured && shown != QStringLiteral("—") && shown != L("计算中…");
    }

private:
    BrowserState m_state;
    // The view is a child of this widget through the layout, and is deleted explicitly in the
    // destructor.
    ContentView *m_view = nullptr;
    QString m_selected;
    // Guards the one-time opening of the inspector and selection.
    bool m_selecting = false;
    // Null unless walks are held; the blocking tasks share ownership of it.
    std::shared_ptr<QSemaphore> m_hold;
};

// `name` in the fixture folder, or in its folder "a & b" with `inner`.
Shot info(const QString &state, const QString &name, bool holdWalks, bool inner = false)
{
    return {QStringLiteral("inspector"), state,
            [name, holdWalks, inner](const Context &context) -> QWidget * {
                // Each build writes three files of 40000, 80000 and 120000 bytes into "a & b", so
                // the folder has a size to compute. Plain WriteOnly overwrites them on later
                // builds instead of failing.
                const QString folder = context.fixture + QStringLiteral("/a & b");
                for (int i = 1; i <= 3; ++i) { // a folder with something in it
                    QFile file(QStringLiteral("%1/scan-%2.dat").arg(folder).arg(i));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(QByteArray(i * 40000, 'x'));
                }
                QFile notes(folder + QStringLiteral("/expenses-2024-03-with-a-long-name-for-wrapping.txt"));
                if (notes.open(QIODevice::WriteOnly))
                    notes.write("taxi 38.00\n");
                // Closing flushes the file before tags are attached and before the folder is
                // listed.
                notes.close(); // written before the folder is listed
                // Tags are attached so the tagged state shows them on the inspector page.
                FileTags::write(notes.fileName(), {QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Work")});
                // With `inner`, the window opens "a & b" itself and selects the notes file inside
                // it.
                const QString shown = inner ? folder : context.fixture;
                return new InfoWindow(shown, shown + u'/' + name, holdWalks);
            },
            [holdWalks](QWidget *widget) {
                // Held walks wait for the computing text; otherwise the check waits for any
                // finished size.
                return static_cast<InfoWindow *>(widget)->ready(holdWalks ? L("计算中…") : QString());
            }};
}

// A sheet with a window model of its own, which lives as long as the sheet.
struct StateHolder
{
    // Base classes are built in declaration order, so this state exists before the dialog's
    // constructor takes a reference to it, and is destroyed after the dialog.
    BrowserState state;
};

class ConnectShot : private StateHolder, public ConnectServerDialog
{
public:
    ConnectShot() : ConnectServerDialog(state) {}
};

class BatchShot : private StateHolder, public BatchRenameDialog
{
public:
    BatchShot() : BatchRenameDialog(state) {}
};

Shot connectSheet(const QString &stateName, bool withRecents)
{
    return {QStringLiteral("sheets"), stateName,
            [withRecents](const Context &) -> QWidget * {
                QStringList recents;
                if (withRecents) {
                    recents = {QStringLiteral("smb://nas.example/photos"),
                               QStringLiteral("sftp://anna@build.example/home/anna/projects/marovel/releases/2024"),
                               QStringLiteral("https://dav.example/remote.php/dav/files/anna"),
                               QStringLiteral("afp://old-mac.example/Shared"),
                               QStringLiteral("ftp://ftp.example/pub"), QStringLiteral("nfs://files.example/export"),
                               QStringLiteral("smb://printer.example/scans")};
                }
                // Recents are stored before the sheet is built, so the sheet reads them when
                // constructed. The empty state writes an empty list and so clears any recents left
                // by another shot.
                Defaults::shared().setValue(QStringLiteral("recentServers"), recents);
                auto *sheet = new ConnectShot;
                if (withRecents) {
                    // The fields are found by object name after construction and filled as if
                    // typed.
                    sheet->findChild<QLineEdit *>(QStringLiteral("serverAddress"))->setText(QStringLiteral("smb://nas.example/photos"));
                    sheet->findChild<QLineEdit *>(QStringLiteral("serverUser"))->setText(QStringLiteral("anna"));
                    sheet->findChild<QLineEdit *>(QStringLiteral("serverPassword"))->setText(QStringLiteral("secret"));
                }
                return sheet;
            },
            {}, {480, 0}};
}

Shot batchSheet(const QString &stateName, bool filled)
{
    return {QStringLiteral("sheets"), stateName,
            [filled](const Context &) -> QWidget * {
                auto *sheet = new BatchShot;
                if (filled) {
                    sheet->findChild<QLineEdit *>(QStringLiteral("findField"))->setText(QStringLiteral("IMG_"));
                    sheet->findChild<QLineEdit *>(QStringLiteral("replaceField"))->setText(QStringLiteral("trip-"));
                    sheet->findChild<QLineEdit *>(QStringLiteral("prefixField"))->setText(QStringLiteral("2024-"));
                    // The filled state combines find, replace, a prefix and the sequence toggle.
                    sheet->findChild<QCheckBox *>(QStringLiteral("addSeqToggle"))->setChecked(true);
                }
                return sheet;
            },
            {}, {420, 0}};
}

} // namespace

QList<Shot> infoShots()
{
    return {
        info(QStringLiteral("getinfo-file"), QStringLiteral("photo.png"), false),
        info(QStringLiteral("getinfo-pdf"), QStringLiteral("Invoice 2024-03-01.pdf"), false),
        info(QStringLiteral("getinfo-folder-computing"), QStringLiteral("a & b"), true),
        info(QStringLiteral("getinfo-folder-done"), QStringLiteral("a & b"), false),
        info(QStringLiteral("getinfo-tagged"), QStringLiteral("expenses-2024-03-with-a-long-name-for-wrapping.txt"),
             false, true),
        connectSheet(QStringLiteral("connect-empty"), false),
        connectSheet(QStringLiteral("connect-recents"), true),
        batchSheet(QStringLiteral("batch-empty"), false),
        batchSheet(QStringLiteral("batch-filled"), true),
    };
}

} // namespace Shots
