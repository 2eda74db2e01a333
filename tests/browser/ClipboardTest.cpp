/*
 * Tests the browser's editing actions under a Simplified Chinese interface: copy, cut and paste
 * through the system clipboard, renaming with its checks and inline editor, and new folders. Each
 * test builds a tree on disk, points the active pane at it with show, acts through
 * browser.editing(), and waits with settle for the background file operations. It then checks the
 * folder contents, the status line, the selection and the undo history. Several tests undo the
 * step and check that the files went back. putOnClipboard puts plain file URLs on the clipboard
 * the way another application would.
 */
#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "Localization.h"
#include "PaneState.h"
#include "ScopedLanguage.h"
#include "Trash.h"
#include "UndoLogLines.h"
#include "UndoRecorder.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace BrowserTest;

namespace {

class Clipboard : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        // Set in SetUp so the expected Chinese texts match; the clipboard is cleared so nothing
        // from an earlier test can be pasted.
        uiLanguage.set(QStringLiteral("zh-Hans"));
        QGuiApplication::clipboard()->clear();
    }

    // A browser whose active pane shows `folder` with `selected` (names) selected.
    static void show(BrowserState &browser, const QString &folder, const QStringList &selected = {})
    {
        // The listing runs in the background; settle lets it arrive before the selection is set.
        browser.activePane()->go(folder, false);
        settle();
        QSet<QString> paths;
        for (const QString &name : selected)
            paths << folder + '/' + name;
        browser.activePane()->setSelection(paths);
    }

    static QStringList entries(const QString &folder)
    {
        // Sorted by name and including hidden entries, so a dot-file produced by a rename is seen.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    static void putOnClipboard(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        // The clipboard takes ownership of the QMimeData passed to setMimeData, so it is created
        // with new and not deleted here.
        auto *data = new QMimeData;
        data->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(data);
    }
};

TEST_F(Clipboard, CopyWritesWhatOtherFileManagersRead)
{
    const QString dir = makeTree("clip/other", {"a.txt", "b c.txt"});
    BrowserState browser;
    show(browser, dir, {"a.txt", "b c.txt"});

    browser.editing().copySel();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Both forms are written: the URL list, and the list with a copy or cut line first and one
    // encoded URL per line; toEncoded percent-encodes the space in "b c.txt".
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(dir + "/a.txt"), QUrl::fromLocalFile(dir + "/b c.txt")}));
    EXPECT_EQ(data->data("x-special/gnome-copied-files"),
              "copy\n" + QUrl::fromLocalFile(dir + "/a.txt").toEncoded() + "\n" +
                  QUrl::fromLocalFile(dir + "/b c.txt").toEncoded());
    EXPECT_EQ(browser.status(), "已复制 2 项");
    // A copy clears any earlier cut.
    EXPECT_TRUE(browser.editing().cutSet().isEmpty());

    browser.editing().cutSel();
    // A cut writes the same list with "cut" on its first line and remembers the items in cutSet.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->data("x-special/gnome-copied-files").startsWith("cut\n"));
    EXPECT_EQ(browser.editing().cutSet().size(), 2);
    EXPECT_EQ(browser.status(), "已剪切 2 项");

    // copyPath writes the plain paths joined by newlines as text.
    browser.editing().copyPath();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dir + "/a.txt\n" + dir + "/b c.txt");
    EXPECT_EQ(browser.status(), "已拷贝路径");
    EXPECT_EQ(browser.editing().cutSet().size(), 2); // copying paths keeps the cut

    // Nothing selected: clipboard, cut and status untouched.
    browser.activePane()->setSelection({});
    browser.setStatus("x");
    // With an empty selection, both actions return without doing anything.
    browser.editing().copySel();
    browser.editing().cutSel();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dir + "/a.txt\n" + dir + "/b c.txt");
    EXPECT_EQ(browser.editing().cutSet().size(), 2);
    EXPECT_EQ(browser.status(), "x");
}

TEST_F(Clipboard, CutAndPasteMovesAndUndoMovesBack)
{
    const QString from = makeTree("clip/cut/from", {"a.txt", "b.txt"});
    const QString to = makeTree("clip/cut/to", {});
    BrowserState browser;
    show(browser, from, {"a.txt", "b.txt"});
    browser.editing().cutSel();
    show(browser, to);
    // The clipboard matches the cut set, so the paste moves the files and empties the cut.
    browser.editing().paste();
    settle();
    EXPECT_EQ(entries(to), (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(entries(from).isEmpty());
    EXPECT_EQ(browser.status(), "已移动 2 项");
    EXPECT_TRUE(browser.editing().cutSet().isEmpty());
    // The pasted items become the new selection.
    EXPECT_EQ(browser.activePane()->selection(), (QSet<QString>{to + "/a.txt", to + "/b.txt"}));
    EXPECT_EQ(browser.undoHistory().undoName(), "移动");

    browser.undoHistory().undo();
    settle();
    EXPECT_EQ(entries(from), (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(entries(to).isEmpty());
}

TEST_F(Clipboard, OnlyTheExactCutSetMoves)
{
    const QString from = makeTree("clip/exact/from", {"a.txt", "b.txt", "c.txt"});
    const QString to = makeTree("clip/exact/to", {});
    BrowserState browser;

    // Cut A and B, but the clipboard now holds only A: A is copied.
    show(browser, from, {"a.txt", "b.txt"});
    browser.editing().cutSel();
    // Paste moves only when the clipboard's URLs equal the cut set; here they are a subset, so the
    // status says pasted rather than moved.
    putOnClipboard({from + "/a.txt"});
    show(browser, to);
    browser.editing().paste();
    settle();
    EXPECT_EQ(entries(to), QStringList{"a.txt"});
    EXPECT_TRUE(QFile::exists(from + "/a.txt"));
    EXPECT_EQ(browser.status(), "已粘贴 1 项");

    // Cut, then copy C: the copy empties the cut, so C is copied.
    show(browser, from, {"a.txt", "b.txt"});
    browser.editing().cutSel();
    show(browser, from, {"c.txt"});
    browser.editing().copySel();
    show(browser, to);
    browser.editing().paste();
    settle();
    EXPECT_TRUE(QFile::exists(from + "/c.txt"));
    EXPECT_TRUE(QFile::exists(to + "/c.txt"));

    // Files from another application move when the move is forced.
    putOnClipboard({from + "/b.txt"});
    // paste(true) moves whatever the clipboard lists, even though the URLs did not come from this
    // browser's cut.
    browser.editing().paste(true);
    settle();
    EXPECT_FALSE(QFile::exists(from + "/b.txt"));
    EXPECT_TRUE(QFile::exists(to + "/b.txt"));

    // Another file manager's list alone is read as well; non-file URLs are ignored.
    auto *data = new QMimeData;
    // Only the copied-files list, with no URL list. The https line is not a local file and is
    // dropped, which leaves one item.
    data->setData("x-special/gnome-copied-files",
                  "copy\n" + QUrl::fromLocalFile(from + "/c.txt").toEncoded() + "\nhttps://example.org/x");
    QGuiApplication::clipboard()->setMimeData(data);
    browser.editing().paste();
    settle();
    // c.txt is already in `to` from the earlier copy, so the paste takes the numbered name "c
    // 2.txt".
    EXPECT_TRUE(QFile::exists(to + "/c 2.txt"));
    EXPECT_EQ(browser.status(), "已粘贴 1 项");
}

TEST_F(Clipboard, ACutFromAnotherFileManagerMoves)
{
    const QString from = makeTree("clip/foreign/from", {"a.txt", "b.txt"});
    const QString to = makeTree("clip/foreign/to", {});
    BrowserState browser;
    show(browser, to);
    // Its own list alone, "cut" first: the files move and the move can be undone.
    auto *data = new QMimeData;
    data->setData("x-special/gnome-copied-files", "cut\n" + QUrl::fromLocalFile(from + "/a.txt").toEncoded() +
                                                      "\n" + QUrl::fromLocalFile(from + "/b.txt").toEncoded());
    QGuiApplication::clipboard()->setMimeData(data);
    browser.editing().paste();
    settle();
    EXPECT_EQ(entries(to), (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(entries(from).isEmpty());
    // The foreign cut is handled as a move: both the status and the undo name say move.
    EXPECT_EQ(browser.status(), "已移动 2 项");
    EXPECT_EQ(browser.undoHistory().undoName(), "移动");
    browser.undoHistory().undo();
    settle();
    EXPECT_EQ(entries(from), (QStringList{"a.txt", "b.txt"}));
}

TEST_F(Clipboard, PasteIntoItsOwnFolderNumbersAndUndoTrashesTheCopy)
{
    const QString dir = makeTree("clip/self", {"report.pdf"});
    BrowserState browser;
    show(browser, dir, {"report.pdf"});
    browser.editing().copySel();
    // Counting lines in the undo log shows that the paste is written to it exactly once.
    const qsizetype logBefore = TestSupport::undoLogLines().size();
    browser.editing().paste();
    settle();
    // Pasting into the source folder gives the copy the first free numbered name, with the number
    // placed before the extension.
    EXPECT_EQ(entries(dir), (QStringList{"report 2.pdf", "report.pdf"}));
    EXPECT_EQ(browser.undoHistory().undoName(), "粘贴");
    EXPECT_EQ(TestSupport::undoLogLines().size(), logBefore + 1); // logged as a copy step

    // Undoing a copy sends the copy to the trash instead of deleting it.
    browser.undoHistory().undo();
    settle();
    EXPECT_EQ(entries(dir), QStringList{"report.pdf"});
    EXPECT_TRUE(QFile::exists(Trash::filesFolder() + "/report 2.pdf"));
}

TEST_F(Clipboard, APasteFailingAtTheThirdItemKeepsAnUndoForTheFirstTwo)
{
    const QString from = makeTree("clip/partial/from", {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"});
    const QString to = makeTree("clip/partial/to", {});
    BrowserState browser;
    show(browser, from, {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"});
    browser.editing().cutSel();
    QFile::remove(from + "/3.txt"); // gone before the paste reaches it
    show(browser, to);
    browser.editing().paste();
    settle();
    // Items are moved one at a time in order: 1 and 2 move, 3 fails, and 4 and 5 are never tried,
    // as the state after undo confirms.
    EXPECT_EQ(entries(to), (QStringList{"1.txt", "2.txt"}));
    EXPECT_TRUE(browser.status().startsWith("粘贴了 2 项后失败：")) << browser.status().toStdString();
    EXPECT_EQ(browser.editing().cutSet().size(), 5); // the cut stays for another try
    EXPECT_EQ(browser.activePane()->selection(), (QSet<QString>{to + "/1.txt", to + "/2.txt"}));
    // The undo step covers only the two items that moved.
    ASSERT_EQ(browser.undoHistory().undoName(), "移动");

    browser.undoHistory().undo();
    settle();
    EXPECT_EQ(entries(from), (QStringList{"1.txt", "2.txt", "4.txt", "5.txt"}));
    EXPECT_TRUE(entries(to).isEmpty());

    // Failing at the first item: the Part's text, no undo step.
    const qsizetype steps = browser.undoHistory().steps().size();
    // A single path that does not exist.
    putOnClipboard({from + "/missing.txt"});
    browser.editing().paste();
    settle();
    EXPECT_TRUE(browser.status().startsWith("粘贴失败：")) << browser.status().toStdString();
    EXPECT_EQ(browser.undoHistory().steps().size(), steps);
}

TEST_F(Clipboard, RenameChecksInOrder)
{
    const QString dir = makeTree("clip/rename", {"report.pdf", "other.pdf"});
    BrowserState browser;
    show(browser, dir);
    const QString report = dir + "/report.pdf";
    const QString decomposed = QString("re\u0301sume\u0301.pdf");
    // The file on disk has its name in composed form (NFC); renaming it to the decomposed spelling
    // counts as the same name.
    makeFile(dir + "/" + decomposed.normalized(QString::NormalizationForm_C));

    // Each case is refused, with only a status. Empty after trimming, "/", ":", ".." and NUL are
    // all invalid. 86 three-byte characters are 258 bytes, over the 255-byte limit. Text that
    // trims to the current name counts as unchanged, as does a name equal under NFC. Then a
    // missing source and a taken target.
    const struct
    {
        QString path;
        QString name;
        QString status;
    } cases[] = {
        {report, "  ", "名字不合法（不能含 / 或 :）"},
        {report, "a/b.pdf", "名字不合法（不能含 / 或 :）"},
        {report, "a:b.pdf", "名字不合法（不能含 / 或 :）"},
        {report, "..", "名字不合法（不能含 / 或 :）"},
        {report, QString("a") + QChar(0) + "b", "名字不合法（不能含 / 或 :）"},
        {report, QString(86, QChar(0x53D1)), "名称太长"}, // 258 bytes
        {report, " report.pdf \n", "已经是这个名字了"},
        {dir + "/" + decomposed.normalized(QString::NormalizationForm_C), decomposed, "已经是这个名字了"},
        {dir + "/gone.pdf", "new.pdf", "原文件已不在（可能已移动/改名），请刷新"},
        {report, "other.pdf", "已存在同名文件：other.pdf"},
    };
    for (const auto &c : cases) {
        browser.editing().rename(c.path, c.name);
        settle();
        EXPECT_EQ(browser.status(), c.status) << c.name.toStdString();
    }
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());
    EXPECT_TRUE(QFile::exists(report));

    // Surrounding spaces are trimmed; the renamed item becomes the selection and the step can be
    // undone.
    browser.editing().rename(report, " final.pdf ");
    settle();
    EXPECT_EQ(browser.status(), "已重命名为 final.pdf");
    EXPECT_TRUE(QFile::exists(dir + "/final.pdf"));
    EXPECT_EQ(browser.activePane()->selection(), QSet<QString>{dir + "/final.pdf"});
    EXPECT_EQ(browser.undoHistory().undoName(), "重命名");
    browser.undoHistory().undo();
    settle();
    EXPECT_TRUE(QFile::exists(report));
    EXPECT_FALSE(QFile::exists(dir + "/final.pdf"));
}

TEST_F(Clipboard, ANameOfAtMost255BytesIsRenamedTo)
{
    const QString dir = makeTree("clip/long", {"a.txt"});
    BrowserState browser;
    show(browser, dir);
    const QString longest = QString(85, QChar(0x53D1)); // 255 bytes in UTF-8
    // The spaces are trimmed before the bytes are counted, so exactly 255 bytes is accepted.
    browser.editing().rename(dir + "/a.txt", " " + longest + " ");
    settle();
    EXPECT_EQ(browser.status(), "已重命名为 " + longest);
    EXPECT_TRUE(QFile::exists(dir + "/" + longest));
}

TEST_F(Clipboard, AProposedNameIsAlsoRefusedWhatCouldDisguiseOrHideTheFile)
{
    const QString dir = makeTree("clip/proposal", {"report.pdf"});
    BrowserState browser;
    show(browser, dir);
    const QString report = dir + "/report.pdf";
    const struct
    {
        QString name;
        QString status;
    } cases[] = {
        {"a:b.pdf", "名字不合法（不能含 / 或 :）"},
        {QStringLiteral("report\u202Efdp.exe"), "目标名称含有控制字符、文字方向控制字符或不可见字符：report\\u202Efdp.exe"},
        {QStringLiteral("re\u200Bport.pdf"), "目标名称含有控制字符、文字方向控制字符或不可见字符：re\\u200Bport.pdf"},
        {".report.pdf", "名字不合法（不能含 / 或 :）"},
    };
    for (const auto &c : cases) {
        browser.editing().renameToProposal(report, c.name);
        settle();
        EXPECT_EQ(browser.status(), c.status) << c.name.toStdString();
        EXPECT_TRUE(QFile::exists(report));
    }
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());

    // Typed by a person, a leading dot hides the file as asked.
    browser.editing().rename(report, ".report.pdf");
    settle();
    EXPECT_TRUE(QFile::exists(dir + "/.report.pdf"));
    // A proposal may still turn a hidden name into a visible one.
    browser.editing().renameToProposal(dir + "/.report.pdf", " Invoice.pdf ");
    settle();
    EXPECT_EQ(browser.status(), "已重命名为 Invoice.pdf");
    EXPECT_TRUE(QFile::exists(dir + "/Invoice.pdf"));
}

TEST_F(Clipboard, ANameTakenAfterTheCheckIsNotReplaced)
{
    const QString dir = makeTree("clip/race", {"a.txt"});
    QFile file(dir + "/a.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    BrowserState browser;
    show(browser, dir);
    // The hook runs just before the destination is created and writes "theirs" there, so the
    // rename finds the name taken at the last moment and must leave that file alone.
    FileOps::setBeforeCreateHook([](const QString &destination) {
        QFile taken(destination);
        if (taken.open(QIODevice::WriteOnly))
            taken.write("theirs");
    });
    browser.editing().rename(dir + "/a.txt", "b.txt");
    settle();
    // Removed right after the rename so that later renames run without it.
    FileOps::setBeforeCreateHook({});
    EXPECT_EQ(browser.status(), "已存在同名文件：b.txt");
    QFile b(dir + "/b.txt");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "theirs");
    EXPECT_TRUE(QFile::exists(dir + "/a.txt"));
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());
}

// A refused rename opens the editor again with what was typed, beside the reason.
TEST_F(Clipboard, InlineRenameAppliesQuietlyButSaysEveryFailure)
{
    const QString dir = makeTree("clip/inline", {"a.txt", "b.txt"});
    BrowserState browser;
    show(browser, dir);
    // Blank or unchanged text closes the editor silently. Every refusal keeps the editor open on
    // the same path with the typed text, and sets the status.
    const struct
    {
        QString text;
        QString status; // empty: nothing said
    } cases[] = {
        {" ", {}},     // left blank: no rename
        {"a.txt", {}}, // unchanged
        {"x/y", L("名字不合法（不能含 / 或 :）")},
        {"x:y", L("名字不合法（不能含 / 或 :）")},
        {"b.txt", L("已存在同名文件：%@", "b.txt")},
    };
    for (const auto &c : cases) {
        browser.setStatus({});
        browser.editing().setEditingRename(dir + "/a.txt");
        browser.editing().setRenameText(c.text);
        browser.editing().commitRename();
        settle();
        EXPECT_EQ(browser.status(), c.status) << c.text.toStdString();
        EXPECT_TRUE(QFile::exists(dir + "/a.txt"));
        if (c.status.isEmpty()) {
            EXPECT_TRUE(browser.editing().editingRename().isEmpty()) << c.text.toStdString();
        } else {
            EXPECT_EQ(browser.editing().editingRename(), dir + "/a.txt") << c.text.toStdString();
            EXPECT_EQ(browser.editing().renameText(), c.text);
            // Closes the editor before the next case.
            browser.editing().setEditingRename({});
        }
    }

    browser.editing().setEditingRename(dir + "/a.txt");
    browser.editing().setRenameText(" c.txt ");
    browser.editing().commitRename();
    settle();
    EXPECT_TRUE(QFile::exists(dir + "/c.txt"));
    EXPECT_EQ(browser.undoHistory().undoName(), "重命名");
    EXPECT_EQ(browser.activePane()->selection(), QSet<QString>{dir + "/c.txt"});

    // An editor on a path that no longer exists: the status says so, and unlike the other failures
    // the editor closes.
    browser.editing().setEditingRename(dir + "/gone.txt");
    browser.editing().setRenameText("d.txt");
    browser.editing().commitRename();
    settle();
    const QString gone = L("原文件已不在（可能已移动/改名），请刷新");
    EXPECT_EQ(browser.status(), gone);
    EXPECT_TRUE(browser.editing().editingRename().isEmpty()) << "an editor opened on an item that is gone";
    browser.editing().commitRename(); // no editor open: nothing
    EXPECT_EQ(browser.status(), gone);
}

TEST_F(Clipboard, NewFolderTakesTheFirstFreeName)
{
    const QString dir = makeTree("clip/newfolder", {"未命名文件夹/", "未命名文件夹 2/"});
    BrowserState browser;
    show(browser, dir);
    // The untitled-folder name and its "2" variant are both taken, so the new folder gets "3". The
    // editor opens on it for naming, and no undo step is recorded.
    browser.editing().newFolder();
    settle();
    EXPECT_TRUE(QFileInfo(dir + "/未命名文件夹 3").isDir());
    EXPECT_EQ(browser.editing().editingRename(), dir + "/未命名文件夹 3");
    EXPECT_EQ(browser.editing().renameText(), "未命名文件夹 3");
    EXPECT_TRUE(browser.undoHistory().steps().isEmpty());

    // With nothing selected, "new folder with selection" is a plain new folder.
    browser.editing().newFolderWithSelection();
    settle();
    EXPECT_TRUE(QFileInfo(dir + "/未命名文件夹 4").isDir());
}

TEST_F(Clipboard, NewFolderWithSelectionMovesAndEnters)
{
    const QString dir = makeTree("clip/withsel", {"a.txt", "b.txt", "c.txt", "新建文件夹/"});
    BrowserState browser;
    show(browser, dir, {"a.txt", "b.txt"});
    // The folder made with a selection uses a different default name, which is taken here, so its
    // "2" variant is made. The two selected files move into it and the pane enters it, with the
    // old folder on the back stack.
    browser.editing().newFolderWithSelection();
    settle();
    const QString made = dir + "/新建文件夹 2";
    EXPECT_EQ(entries(made), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(browser.activePane()->current(), made);
    EXPECT_EQ(browser.activePane()->back().last(), dir);
    EXPECT_TRUE(browser.status().isEmpty());

    // A selected item that vanished is reported; the rest still moved.
    show(browser, made, {"a.txt", "gone.txt"});
    browser.editing().newFolderWithSelection();
    settle();
    EXPECT_TRUE(browser.status().startsWith("移入新文件夹失败：")) << browser.status().toStdString();
    // Inside `made`, the default name is still free, so it is used as is; a.txt moved even though
    // gone.txt failed.
    EXPECT_EQ(entries(made + "/新建文件夹"), QStringList{"a.txt"});
}

} // namespace
