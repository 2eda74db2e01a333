// The file menu of the icon grid: which entries an item gets, what they act on, the tag
// entries and the applications of "打开方式".
#include "FileTags.h"
#include "ListTestSupport.h"
#include "Localization.h"
#include "Opener.h"
#include "ScopedLanguage.h"
#include "Store.h"
#include "TestSupport.h"
#include "list/FileContextMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMutex>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>

using namespace ListTest;

namespace {

// Function-local static, so it is created on first call: prepareDataFolder runs during static
// initialisation and still gets a valid folder. It lives until the process exits, so the
// applications GIO has already read stay on disk for every test.
QTemporaryDir &dataFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Two applications for a test type, one with "&" in its name, in a data folder put first
// in XDG_DATA_DIRS before main() runs: GIO reads those folders once per process, and in a
// run of the whole program other tests look applications up first.
bool prepareDataFolder()
{
    // Put first so these applications and MIME types come before the system ones. The system
    // folders are written out because setting the variable replaces the default search list of
    // /usr/local/share:/usr/share.
    qputenv("XDG_DATA_DIRS", dataFolder().path().toUtf8() + ":/usr/local/share:/usr/share");
    const QString apps = dataFolder().path() + "/applications";
    QDir().mkpath(apps);
    // Writes one desktop entry whose MimeType ties it to the test type, so both applications are
    // offered for files of that type.
    const auto entry = [&](const QString &id, const QString &name) {
        TestSupport::writeFile(apps + "/" + id, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8()
                                                     + "\nExec=true %f\nMimeType=text/x-marovel-test;\n");
    };
    // The "&" in this name checks that the menu shows the name literally instead of treating it as
    // a keyboard mnemonic.
    entry("ab.desktop", "A&B Viewer");
    entry("zed.desktop", "Zed Notes");
    // The cache lists both ids under the test type, so a lookup finds them without scanning the
    // folder.
    TestSupport::writeFile(apps + "/mimeinfo.cache", "[MIME Cache]\ntext/x-marovel-test=ab.desktop;zed.desktop;\n");
    // The test type by extension, for GIO's lookup of the file.
    const QString mime = dataFolder().path() + "/mime";
    TestSupport::writeFile(mime + "/packages/marovel-test.xml",
                           "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
                           "<mime-type type=\"text/x-marovel-test\"><glob pattern=\"*.mtest\"/></mime-type></mime-info>\n");
    // Builds mime.cache from the package file. Output and exit status are ignored;
    // OpenWithListsApplicationsByNameLiterally skips when the cache file is missing.
    const QByteArray index = "update-mime-database '" + QFile::encodeName(mime) + "' >/dev/null 2>&1";
    [[maybe_unused]] const int indexed = std::system(index.constData());
    return true;
}

// A namespace-scope initialiser runs before main, which is what sets XDG_DATA_DIRS before anything
// can read it.
[[maybe_unused]] const bool dataFolderReady = prepareDataFolder();

class FileMenu : public testing::Test
{
protected:
    // Member initialised per test. The tag labels below are compared as literal text, so the
    // language must be fixed.
    ScopedLanguage uiLanguage{QStringLiteral("zh-Hans")};

    // Finds the item by name in the active pane's current items and builds its menu with no
    // parent. The caller owns the result, and each test wraps it in a unique_ptr. When no item
    // matches, it records a non-fatal failure and returns nullptr.
    QMenu *menuFor(const QString &name)
    {
        for (const FileItem &item : state.activePane()->items()) {
            if (item.name == name)
                return FileContextMenu::build(state, item, nullptr);
        }
        ADD_FAILURE() << "no item " << qPrintable(name);
        return nullptr;
    }
    // Turns the top-level actions into their object names, with "-" for a separator and the
    // submenu's object name for a submenu entry. The expected lists therefore check order and
    // structure, not titles in a particular language.
    static QStringList names(const QMenu *menu)
    {
        QStringList list;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                list << "-";
            else
                list << (action->menu() ? action->menu()->objectName() : action->objectName());
        }
        return list;
    }

    BrowserState state;
};

TEST_F(FileMenu, EntriesPerKindOfItem)
{
    // A trailing "/" makes a folder, so "old.zip/" is a folder with an archive extension.
    const QString folder =
        makeTree("menu-kinds", {"dir/", "doc.txt", "A.ZIP", "b.tgz", "c.tar.gz", "d.7z", "old.zip/"});
    // Extracting a pipe would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.zip").constData(), 0600), 0);
    show(state, folder);
    // Shared by every kind of item. The cases below add only what differs between them.
    const QStringList tail = {"-", "ctxCopy", "ctxCut", "ctxDuplicate", "ctxCopyPath", "ctxRename", "-", "ctxCompress"};
    const QStringList end = {"ctxTags", "-", "ctxReveal", "ctxTrash"};
    const QStringList folderHead = {"ctxOpen", "ctxTerminal", "ctxFavorite", "ctxPin"};
    const QStringList fileHead = {"ctxOpen", "ctxQL", "ctxOpenWith"};
    const struct
    {
        const char *name;
        QStringList entries;
    } cases[] = {
        {"dir", folderHead + tail + end},
        {"old.zip", folderHead + tail + end},
        {"doc.txt", fileHead + tail + QStringList{"ctxSuggestName"} + end},
        {"A.ZIP", fileHead + tail + QStringList{"ctxExtract", "ctxSuggestName"} + end},
        {"b.tgz", fileHead + tail + QStringList{"ctxExtract", "ctxSuggestName"} + end},
        {"c.tar.gz", fileHead + tail + QStringList{"ctxExtract", "ctxSuggestName"} + end},
        {"d.7z", fileHead + tail + QStringList{"ctxSuggestName"} + end},
        {"pipe.zip", fileHead + tail + QStringList{"ctxSuggestName"} + end},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QMenu> menu(menuFor(c.name));
        EXPECT_EQ(names(menu.get()), c.entries) << c.name;
    }

    // A pinned folder offers to unpin; the titles follow the language.
    std::unique_ptr<QMenu> menu(menuFor("dir"));
    // Store::shared is process-wide, so the pin is toggled back at the end to leave it as it was
    // for other tests.
    EXPECT_EQ(menu->findChild<QAction *>("ctxPin")->text(), L("置顶到侧栏"));
    Store::shared().togglePin(folder + "/dir");
    menu.reset(menuFor("dir"));
    EXPECT_EQ(menu->findChild<QAction *>("ctxPin")->text(), L("取消置顶"));
    Store::shared().togglePin(folder + "/dir");
}

TEST_F(FileMenu, AnOnlineFileOffersDownloadAndSaysSoFirst)
{
    const QString folder = makeTree("menu-online", {"cloud.pdf"});
    show(state, folder);
    QList<FileItem> items = state.activePane()->items();
    // The online flag is set by hand and put back with setItems, so no real cloud file is needed.
    items[0].isOnline = true;
    state.activePane()->setItems(items);
    std::unique_ptr<QMenu> menu(menuFor("cloud.pdf"));
    EXPECT_EQ(menu->findChild<QAction *>("ctxSuggestName"), nullptr);
    QAction *download = menu->findChild<QAction *>("ctxDownloadName");
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->text(), L("☁︎ 下载并读内容起名"));
    QStringList statuses;
    // Records every status in order. The test checks that the first one, set right when the entry
    // fires, is the download message.
    QObject::connect(&state, &BrowserState::statusChanged, &state, [&] { statuses << state.status(); });
    download->trigger();
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.first(), L("☁︎ 正在下载在线文件…"));
    // Waits up to 30 s for the scan to stop, so no work is still running when the test ends.
    ASSERT_TRUE(waitUntil([&] { return !state.scan().scanning(); }, 30000));
}

TEST_F(FileMenu, SelectionRuleAndWhatEachEntryActsOn)
{
    const QString folder = makeTree("menu-selection", {"a.txt", "b.txt", "c.txt", "d.txt"});
    show(state, folder);
    PaneState *pane = state.activePane();

    // Outside the selection: the clicked item becomes the selection first.
    pane->setSelection({folder + "/a.txt", folder + "/b.txt"});
    std::unique_ptr<QMenu> menu(menuFor("d.txt"));
    EXPECT_EQ(pane->selection().size(), 2) << "building the menu changes nothing";
    // Triggering the entry, not building the menu, is what replaces the selection with the clicked
    // item.
    menu->findChild<QAction *>("ctxCopyPath")->trigger();
    EXPECT_EQ(pane->selection(), QSet<QString>({folder + "/d.txt"}));
    EXPECT_EQ(QApplication::clipboard()->text(), folder + "/d.txt");

    // One of three selected: compress takes all three; rename the clicked one alone.
    pane->setSelection({folder + "/a.txt", folder + "/b.txt", folder + "/c.txt"});
    menu.reset(menuFor("b.txt"));
    // The clicked item is inside the three-item selection, so compress takes all three into one
    // archive with the localised default name.
    menu->findChild<QAction *>("ctxCompress")->trigger();
    settle();
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + L("归档.zip"))) << qPrintable(state.status());
    // The selection is set again so the rename menu starts from the same three items.
    pane->setSelection({folder + "/a.txt", folder + "/b.txt", folder + "/c.txt"});
    menu.reset(menuFor("b.txt"));
    menu->findChild<QAction *>("ctxRename")->trigger();
    // Rename acts on the clicked file alone, and the edit text is its full name including the
    // extension.
    EXPECT_EQ(state.editing().editingRename(), folder + "/b.txt");
    EXPECT_EQ(state.editing().renameText(), "b.txt");

    QList<QUrl> opened;
    // Replaces the system opener while in scope, so nothing is launched. Each URL is recorded and
    // reported as opened.
    Opener::ScopedHandler handler([&](const QUrl &url) {
        opened << url;
        return true;
    });
    // This menu was built with three items selected, yet open passes only the clicked file.
    menu->findChild<QAction *>("ctxOpen")->trigger();
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(folder + "/b.txt")}));

    // Trash takes the whole selection, so d.txt, which was never selected, remains.
    menu->findChild<QAction *>("ctxTrash")->trigger();
    settle();
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + name)) << name;
    EXPECT_TRUE(QFileInfo::exists(folder + "/d.txt"));
}

TEST_F(FileMenu, TagsAreSevenCheckableEntriesForTheWholeSelection)
{
    const QString folder = makeTree("menu-tags", {"one.txt", "two.txt"});
    // A non-zero result means the tag could not be written, which happens where the file system
    // lacks user extended attributes.
    if (FileTags::write(folder + "/one.txt", {"Red"}) != 0)
        GTEST_SKIP() << "the temporary file system has no user extended attributes";
    FileTags::write(folder + "/two.txt", {"Blue"});
    show(state, folder);
    state.activePane()->setSelection({folder + "/one.txt", folder + "/two.txt"});
    std::unique_ptr<QMenu> menu(menuFor("one.txt"));
    QMenu *tags = menu->findChild<QMenu *>("ctxTags");
    ASSERT_NE(tags, nullptr);
    QStringList labels;
    QStringList checked;
    for (QAction *action : tags->actions()) {
        labels << action->text();
        EXPECT_TRUE(action->isCheckable());
        EXPECT_FALSE(action->icon().isNull());
        if (action->isChecked())
            checked << action->data().toString();
    }
    EXPECT_EQ(labels, QStringList({"红", "橙", "黄", "绿", "蓝", "紫", "灰"}));
    // With two files selected, the ticks show only the clicked file's tags: two.txt's Blue is not
    // ticked.
    EXPECT_EQ(checked, QStringList({"Red"})) << "the clicked item's tags only";

    // Checking a tag adds it to every selected file and keeps the tags each file already had,
    // appending the new one after them.
    menu->findChild<QAction *>("ctxTagGreen")->trigger();
    settle();
    EXPECT_EQ(FileTags::read(folder + "/one.txt"), QStringList({"Red", "Green"}));
    EXPECT_EQ(FileTags::read(folder + "/two.txt"), QStringList({"Blue", "Green"}));
}

TEST_F(FileMenu, OpenWithListsApplicationsByNameLiterally)
{
    const QString folder = makeTree("menu-apps", {"notes.mtest", "plain.qqqzzz"});
    // mime.cache is produced by the command in prepareDataFolder. Without it GIO cannot map
    // ".mtest" to the test type.
    if (!QFileInfo::exists(dataFolder().path() + "/mime/mime.cache"))
        GTEST_SKIP() << "update-mime-database is not available";
    show(state, folder);
    std::unique_ptr<QMenu> menu(menuFor("notes.mtest"));
    QMenu *with = menu->findChild<QMenu *>("ctxOpenWith");
    ASSERT_NE(with, nullptr);
    // Applications arrive asynchronously. The test waits up to 5 s for the first application
    // entry.
    EXPECT_TRUE(waitUntil([&] { return with->findChild<QAction *>("ctxApp") != nullptr; }, 5000));
    QStringList titles;
    for (QAction *action : with->actions())
        titles << action->text();
    // Each "&" is doubled in the action text so Qt shows it literally.
    EXPECT_EQ(titles, QStringList({"A&&B Viewer", "Zed Notes"}));
    EXPECT_TRUE(with->isEnabled());

    // No application is registered for this extension.
    menu.reset(menuFor("plain.qqqzzz"));
    with = menu->findChild<QMenu *>("ctxOpenWith");
    // Once the placeholder is gone, the submenu must be enabled exactly when it has entries.
    EXPECT_TRUE(waitUntil([&] { return !with->findChild<QAction *>("ctxAppsLooking"); }, 5000));
    EXPECT_EQ(with->isEnabled(), !with->actions().isEmpty());
}

TEST_F(FileMenu, OpenWithIsLookedUpOffTheGuiThread)
{
    const QString folder = makeTree("menu-apps-thread", {"a.txt", "b.txt", "c.md"});
    show(state, folder);
    // Atomics, because the lookup runs on another thread while the test thread reads them.
    std::atomic<int> lookups = 0;
    std::atomic<bool> onGui = false;
    QMutex gate; // held: the lookup waits, as on a slow desktop database
    gate.lock();
    QThread *gui = QThread::currentThread();
    // Replaces the desktop database lookup. Only off-thread calls wait on the gate, so a call on
    // the GUI thread would not deadlock; onGui would report it instead.
    state.apps().setAppsLookup([&](const QString &) {
        const bool here = QThread::currentThread() == gui;
        onGui = onGui || here;
        ++lookups;
        if (!here) {
            gate.lock();
            gate.unlock();
        }
        // One application whose name holds "&", to check the doubling in the filled submenu.
        return QList<Applications::App>{{"tool.desktop", "Tool & Co"}};
    });

    // The menu is built while the lookup is still busy: it says it is looking.
    std::unique_ptr<QMenu> menu(menuFor("a.txt"));
    QMenu *with = menu->findChild<QMenu *>("ctxOpenWith");
    ASSERT_NE(with, nullptr);
    // The placeholder exists because the lookup is still blocked on the gate.
    QAction *looking = with->findChild<QAction *>("ctxAppsLooking");
    ASSERT_NE(looking, nullptr);
    EXPECT_EQ(looking->text(), L("正在查找应用…"));
    EXPECT_FALSE(looking->isEnabled());
    gate.unlock();

    // The answer fills the open submenu in place.
    EXPECT_TRUE(waitUntil([&] { return with->findChild<QAction *>("ctxApp") != nullptr; }, 5000));
    EXPECT_FALSE(onGui);
    ASSERT_EQ(with->actions().size(), 1);
    // The text shows the name with "&" doubled, while the data carries the desktop id used to
    // launch it.
    EXPECT_EQ(with->actions().first()->text(), "Tool && Co");
    EXPECT_EQ(with->actions().first()->data().toString(), "tool.desktop");
    EXPECT_TRUE(with->isEnabled());

    // Another file of the extension is answered from the cache, at once.
    menu.reset(menuFor("b.txt"));
    with = menu->findChild<QMenu *>("ctxOpenWith");
    ASSERT_EQ(with->actions().size(), 1);
    EXPECT_EQ(with->actions().first()->data().toString(), "tool.desktop");
    EXPECT_EQ(lookups, 1);

    // A menu closed before the answer comes is not touched by it.
    gate.lock();
    menu.reset(menuFor("c.md"));
    menu.reset();
    gate.unlock();
    // The late answer still reaches the cache under the extension, and nothing touches the menu
    // that no longer exists.
    EXPECT_TRUE(waitUntil([&] { return state.apps().appsCache().contains("md"); }, 5000));
}

} // namespace
