// The single-item view: the info line, what a folder and a file show, the engine section,
// the naming request (one at a time, answers kept for their own file) and the folder hero
// that organises the folder it entered.
#include "ActionTestSupport.h"
#include "Defaults.h"
#include "ModelDownload.h"
#include "Namer.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "action/ActionButton.h"
#include "action/ItemNameLabel.h"
#include "action/ModelSetupCard.h"
#include "action/NamingResult.h"
#include "action/OpenWithButton.h"
#include "action/ScenarioCard.h"
#include "action/SingleItemView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QFileInfo>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace ActionTest;

namespace {

// A pane in a window of the detail column's width.
struct PaneWindow
{
    // The pane is declared after download and window, so both exist before the pane is built with
    // their addresses; the window then owns the pane through the layout.
    explicit PaneWindow(BrowserState &state) : pane(new ActionPane(state, &download, &window))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane);
        window.resize(360, 900);
        window.show();
    }

    template <typename T>
    T *find(const char *name) const
    {
        return pane->findChild<T *>(QString::fromLatin1(name));
    }
    // A missing widget counts as not shown, so checks for absent parts pass as hidden.
    bool shown(const char *name) const
    {
        QWidget *widget = find<QWidget>(name);
        return widget && widget->isVisibleTo(&window);
    }
    // Dereferences the hero button without a null check; every pane under test has one.
    QString hero() const { return find<ActionButton>("heroButton")->label(); }
    // Waits until the pane's queued update has run.
    bool showsItem(const QString &path) const
    {
        // Polls because the pane applies a selection through a queued update; both the page and
        // the item path must match, so a stale single view of the former item does not pass.
        return waitUntil([&] {
            return pane->page() == ActionPane::Page::single && pane->singleView()->item().path == path;
        });
    }

    ModelDownload download;
    QWidget window;
    ActionPane *pane;
};

// A naming engine that counts its requests and answers when the test says so.
struct HeldProposer
{
    // Held through a shared_ptr so that the proposer copy, still blocked on a worker thread, keeps
    // the records and gate alive after the pane, or this struct, is gone.
    struct Shared
    {
        QMutex lock;
        QStringList asked;
        QStringList models;
        std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    ActionPaneModel::Proposer proposer() const
    {
        // Records the path and model under the lock and takes the current gate, then waits outside
        // the lock so that answer() can take the lock and open that gate.
        return [shared = shared](const QString &path, const QString &model) {
            std::shared_ptr<Gate> gate;
            {
                QMutexLocker locker(&shared->lock);
                shared->asked << path;
                shared->models << model;
                gate = shared->gate;
            }
            gate->wait();
            // The answer names the file "answer for <name>" and is marked as changed, so tests can
            // tell which file it was produced for.
            return Proposal{path, QFileInfo(path).fileName(), "answer for " + QFileInfo(path).fileName(), "high",
                            {}, true};
        };
    }
    int count() const
    {
        QMutexLocker locker(&shared->lock);
        return int(shared->asked.size());
    }
    QStringList models() const
    {
        QMutexLocker locker(&shared->lock);
        return shared->models;
    }
    // Answers the requests waiting now; later ones wait at a new gate.
    void answer()
    {
        // Opening the gate and replacing it happen under the same lock: requests already waiting
        // are released, and any request made afterwards waits at the new, closed gate.
        QMutexLocker locker(&shared->lock);
        shared->gate->open();
        shared->gate = std::make_shared<Gate>();
    }
};

} // namespace

TEST(SingleItemView, InfoLineHoldsKindSizeAndDay)
{
    ScopedLanguage language("zh-Hans");
    BrowserState state;
    ActionPaneModel model(state);
    ModelDownload download;
    SingleItemView view(model, download);
    const QDateTime day(QDate(2024, 3, 7), QTime(10, 30));
    struct Case
    {
        const char *name;
        bool isDir;
        qint64 size;
        QDateTime modified;
        const char *kind;
        const char *line;
    };
    // 1536 bytes shows as 1.5 KB; a folder leaves out the size field; a size of 0 leaves an empty
    // field between the separators; the distant past leaves the date empty.
    const Case cases[] = {
        {"notes.txt", false, 1536, day, "纯文本文档", "纯文本文档 · 1.5 KB · 2024-03-07"},
        {"folder", true, 4096, day, "文件夹", "文件夹 · 2024-03-07"},
        {"empty.txt", false, 0, day, "纯文本文档", "纯文本文档 ·  · 2024-03-07"},
        {"undated.txt", false, 1536, FileItem::distantPast(), "纯文本文档", "纯文本文档 · 1.5 KB · "},
    };
    for (const Case &c : cases) {
        FileItem item = BrowserTest::item(c.name, c.isDir, c.size);
        item.kind = QString::fromUtf8(c.kind);
        item.modified = c.modified;
        view.setItem(item);
        EXPECT_EQ(view.findChild<QLabel *>("singleInfo")->text(), QString::fromUtf8(c.line)) << c.name;
        // The kind is told in the language shown now, whichever the listing was read in.
        language.set(QStringLiteral("en"));
        EXPECT_FALSE(view.findChild<QLabel *>("singleInfo")->text().contains(QString::fromUtf8(c.kind))) << c.name;
        language.set(QStringLiteral("zh-Hans"));
    }
    // A day late in the evening stays that day in local time.
    FileItem late = BrowserTest::item("late.txt");
    late.kind = "纯文本文档";
    // 23:59 on the last day of the year must still end in 2024-12-31, so the day is formatted in
    // local time.
    late.modified = QDateTime(QDate(2024, 12, 31), QTime(23, 59));
    view.setItem(late);
    EXPECT_TRUE(view.findChild<QLabel *>("singleInfo")->text().endsWith("2024-12-31"));
}

TEST(SingleItemView, ShowsNamesLiterallyInAtMostThreeLines)
{
    BrowserState state;
    ActionPaneModel model(state);
    ModelDownload download;
    SingleItemView view(model, download);
    view.resize(360, 900);
    view.show();
    // A name that looks like markup must show as typed, in both the label and its tooltip, and the
    // info line must be plain text.
    FileItem markup = BrowserTest::item("<b>x</b>.pdf");
    markup.tags = {"Red"};
    view.setItem(markup);
    auto *name = view.findChild<ItemNameLabel *>("singleName");
    EXPECT_EQ(name->text(), "<b>x</b>.pdf");
    EXPECT_EQ(name->toolTip(), "<b>x</b>.pdf");
    EXPECT_EQ(view.findChild<QLabel *>("singleInfo")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(view.findChild<QWidget *>("singleTags")->isVisibleTo(&view));

    // Twenty repeats of the phrase give a name far longer than maxLines can hold, so the last
    // shown line must end in an ellipsis (U+2026) while the tooltip keeps the full name.
    const QString longName = QString("A very long name ").repeated(20) + ".pdf";
    view.setItem(BrowserTest::item(longName));
    EXPECT_FALSE(view.findChild<QWidget *>("singleTags")->isVisibleTo(&view)) << "no tags, no row";
    const QStringList lines = name->shownLines();
    ASSERT_EQ(lines.size(), ItemNameLabel::maxLines);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(name->toolTip(), longName);
    // Polls until the label's height matches heightForWidth, since the height settles only after
    // the layout runs.
    EXPECT_TRUE(waitUntil([&] { return name->height() == name->heightForWidth(name->width()); }));
}

TEST(SingleItemView, AFolderShowsItsHeroGridAndTrashButNoFileParts)
{
    ScopedLanguage language("zh-Hans");
    const QString folder = makeTree("views", {"notes.txt", "sub/"});
    BrowserState state;
    enter(state, folder);
    PaneWindow w(state);
    // A fixed lookup that answers one editor application, so the Open With button has something to
    // show for a file.
    w.pane->model().setAppsLookup([](const QString &) { return QList<OpenWithApp>{{"editor.desktop", "Editor"}}; });

    select(state, {folder + "/sub"});
    ASSERT_TRUE(w.showsItem(folder + "/sub"));
    EXPECT_EQ(w.hero(), "进入并 AI 整理");
    for (const char *part : {"modelSetupCard", "engineLine", "scenarioCard", "namingResult", "openWithButton"})
        EXPECT_FALSE(w.shown(part)) << part;
    EXPECT_TRUE(w.shown("folderTrash"));
    EXPECT_TRUE(w.shown("actionGrid"));

    // A file with no engine ready: the setup card, not the engine line; then the reverse.
    select(state, {folder + "/notes.txt"});
    ASSERT_TRUE(w.showsItem(folder + "/notes.txt"));
    // Applications load asynchronously, so the test waits for the Open With button before it
    // checks the other parts.
    ASSERT_TRUE(waitUntil([&] { return w.shown("openWithButton"); }));
    EXPECT_EQ(w.hero(), "AI 起个好名字");
    EXPECT_FALSE(w.shown("folderTrash"));
    EXPECT_TRUE(w.shown("modelSetupCard"));
    EXPECT_FALSE(w.shown("engineLine"));
    // Turning the engine on and off swaps the setup card and the engine line, one for the other,
    // each time.
    state.scan().setOllamaUp(true);
    ASSERT_TRUE(waitUntil([&] { return w.shown("engineLine"); }));
    EXPECT_FALSE(w.shown("modelSetupCard"));
    EXPECT_EQ(w.find<QLabel>("engineText")->text(), "本地大脑已就绪");
    state.scan().setOllamaUp(false);
    ASSERT_TRUE(waitUntil([&] { return w.shown("modelSetupCard"); }));
    EXPECT_FALSE(w.shown("engineLine"));
}

TEST(SingleItemView, NothingSelectedOrAnUnlistedPathShowsTheHint)
{
    ScopedLanguage language("zh-Hans");
    const QString folder = makeTree("hint", {"a.txt", "b.txt"});
    BrowserState state;
    enter(state, folder);
    PaneWindow w(state);
    EXPECT_EQ(w.pane->page(), ActionPane::Page::hint);
    EXPECT_EQ(w.find<QLabel>("actionHintTitle")->text(), "选中文件，下一步动作就在这里");
    EXPECT_EQ(w.find<QLabel>("actionHintDetail")->text(), "不用再去翻右键菜单");
    // A path outside the listing keeps the hint page even after all pending work has finished.
    select(state, {folder + "/gone.txt"});
    TestSupport::finishWork();
    EXPECT_EQ(w.pane->page(), ActionPane::Page::hint);
    select(state, {folder + "/a.txt", folder + "/b.txt"});
    ASSERT_TRUE(waitUntil([&] { return w.pane->page() == ActionPane::Page::multi; }));
}

TEST(SingleItemView, TheFileHeroAsksOnceAndKeepsAnswersForTheirFile)
{
    ScopedLanguage language("zh-Hans");
    const QString folder = makeTree("naming", {"a.txt", "b.txt"});
    const QString a = folder + "/a.txt", b = folder + "/b.txt";
    // With no preferred model set, the engine must be asked with the default model checked below.
    Defaults::shared().remove(Namer::preferredModelKey);
    BrowserState state;
    enter(state, folder);
    PaneWindow w(state);
    ActionPaneModel &model = w.pane->model();
    HeldProposer engine;
    model.setProposer(engine.proposer());

    select(state, {a});
    ASSERT_TRUE(w.showsItem(a));
    auto *hero = w.find<ActionButton>("heroButton");
    // Two clicks in a row: the second arrives while the first request is still running and must
    // not start another.
    hero->click();
    hero->click();
    EXPECT_EQ(w.hero(), "AI 正在读…");
    ASSERT_TRUE(waitUntil([&] { return engine.count() == 1; }));
    EXPECT_EQ(engine.models(), QStringList{"qwen2.5:7b"});
    engine.answer();
    ASSERT_TRUE(waitUntil([&] { return model.proposal().has_value(); }));
    // Lets any request queued by the second click run, so the count below would show it.
    TestSupport::finishWork(); // a request of the second click would have run by now
    EXPECT_EQ(engine.count(), 1) << "a second click while reading asks nothing";
    EXPECT_FALSE(model.naming());
    EXPECT_EQ(model.proposedURL(), a);
    EXPECT_EQ(model.proposal()->newName, "answer for a.txt");
    EXPECT_EQ(w.hero(), "AI 起个好名字");

    // Asked for a, answered while b is selected: shown for neither.
    hero->click();
    EXPECT_FALSE(model.proposal().has_value()) << "a new request clears the shown answer";
    // Selecting b before the engine answers: the answer for a is then dropped, both for b and for
    // when a is selected again later.
    select(state, {b});
    ASSERT_TRUE(w.showsItem(b));
    EXPECT_EQ(w.hero(), "AI 起个好名字");
    ASSERT_TRUE(waitUntil([&] { return engine.count() == 2; }));
    engine.answer();
    TestSupport::finishWork();
    EXPECT_FALSE(model.proposal().has_value());
    EXPECT_FALSE(model.naming());

    // Asked for a, a selected again before the answer: the answer shows for a.
    select(state, {a});
    ASSERT_TRUE(w.showsItem(a));
    // The preference is set before the click, so the third request must carry it.
    Defaults::shared().setValue(Namer::preferredModelKey, "llama3:8b");
    hero->click();
    // Leaving a and coming back before the answer still counts as a's request, so the answer is
    // shown.
    select(state, {b});
    select(state, {a});
    ASSERT_TRUE(waitUntil([&] { return engine.count() == 3; }));
    engine.answer();
    ASSERT_TRUE(waitUntil([&] { return model.proposal().has_value(); }));
    EXPECT_EQ(model.proposedURL(), a);
    EXPECT_EQ(engine.models().last(), "llama3:8b");
    Defaults::shared().remove(Namer::preferredModelKey);
}

// Under the scenario card's offer, the naming answer still answers the click that asked
// for it: a kept name says so, and a new name stands under the header that says where it
// comes from, with its own button.
TEST(SingleItemView, UnderTheCardsOfferTheNamingAnswerSaysWhereItsNameComesFrom)
{
    ScopedLanguage language("zh-Hans");
    const QString folder = makeTree("offers", {"scan.pdf"});
    const QString scan = folder + "/scan.pdf";
    BrowserState state;
    enter(state, folder);
    ScenarioMatch invoice;
    invoice.kind = ScenarioKind::invoice;
    invoice.conf = ScenarioMatch::Conf::high;
    invoice.recognized = QStringLiteral("Acme 的发票 ¥1,280.00");
    invoice.base = QStringLiteral("Acme_发票");
    invoice.datePrefix = QStringLiteral("2024-03-01");
    invoice.renameReady = true;
    // The invoice match is put in the scenario cache beforehand, so selecting the file shows its
    // card and accept offer at once.
    state.scenarios().insert(scan, invoice);
    PaneWindow w(state);
    ActionPaneModel &model = w.pane->model();
    select(state, {scan});
    ASSERT_TRUE(w.showsItem(scan));
    ASSERT_TRUE(waitUntil([&] { return w.shown("acceptSuggestion"); }));
    // Sets a proposal directly, without any engine, then runs pending work so the pane has redrawn
    // before anything is checked.
    const auto answer = [&](const QString &name, bool changed, const QString &reason = {}) {
        model.setProposal(Proposal{scan, "scan.pdf", name, "high", reason, changed});
        model.setProposedURL(scan);
        TestSupport::finishWork();
    };

    // An unchanged name with a reason must show the kept line with that reason and leave the
    // card's accept offer in place.
    answer("scan.pdf", false, QStringLiteral("内容是乱码，保留原名"));
    ASSERT_TRUE(w.shown("proposalKept")) << "the click that asked got no answer";
    EXPECT_EQ(w.find<QLabel>("proposalKeptText")->text(), "内容是乱码，保留原名");
    EXPECT_TRUE(w.shown("acceptSuggestion"));

    answer("Other name.pdf", true);
    EXPECT_TRUE(w.shown("acceptSuggestion"));
    EXPECT_TRUE(w.shown("proposalNewName"));
    ASSERT_TRUE(w.shown("namingTierHeader"));
    // No local engine here: the header says the name is the basic rules'.
    EXPECT_EQ(w.find<QLabel>("tierTitle")->text(), "本地大脑未就绪，以下是根据文件名与内容规则的基础命名");
    ASSERT_TRUE(w.shown("applyProposal"));
    EXPECT_EQ(w.find<ActionButton>("applyProposal")->label(), "采用此命名");

    // Applying the proposal renames the file on disk, so the test waits for the new name to exist.
    w.find<ActionButton>("applyProposal")->click();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(folder + "/Other name.pdf"); }));
}

TEST(SingleItemView, ClosingWhileAskingDropsTheAnswer)
{
    const QString folder = makeTree("closing", {"a.txt"});
    BrowserState state;
    enter(state, folder);
    HeldProposer engine;
    {
        PaneWindow w(state);
        w.pane->model().setProposer(engine.proposer());
        select(state, {folder + "/a.txt"});
        ASSERT_TRUE(w.showsItem(folder + "/a.txt"));
        w.find<ActionButton>("heroButton")->click();
        ASSERT_TRUE(waitUntil([&] { return engine.count() == 1; }));
    }
    // The shared records and gate outlive the pane, so the blocked request can be released here;
    // its delivery must find no pane and change nothing.
    engine.answer();
    TestSupport::finishWork(); // the answer's delivery finds no pane and does nothing
}

// Entering a folder lists it in the background: organising must wait for that listing and
// never take the items of the folder it left.
TEST(SingleItemView, TheFolderHeroOrganisesTheFolderItEntered)
{
    const QString folder = makeTree("organise", {"outer1.txt", "outer2.txt", "outer3.txt", "inner/"});
    TestSupport::writeFile(folder + "/inner/report.txt", "Quarterly report\nsales up\n");
    BrowserState state;
    enter(state, folder);
    PaneWindow w(state);
    select(state, {folder + "/inner"});
    ASSERT_TRUE(w.showsItem(folder + "/inner"));
    // A cached scenario placed beforehand, so the next check can see that organising clears the
    // cache.
    state.scenarios().insert(folder + "/outer1.txt", ScenarioMatch{});

    // The click enters the folder at once, with the old folder pushed onto back, but the listing
    // has not come in yet, so the four outer items still show and no scan has started.
    w.find<ActionButton>("heroButton")->click();
    EXPECT_TRUE(state.scenarios().cached().isEmpty());
    EXPECT_EQ(state.activePane()->current(), folder + "/inner");
    EXPECT_EQ(state.activePane()->back(), QStringList{folder});
    EXPECT_FALSE(state.scan().scanning()) << "nothing is organised before the folder is listed";
    EXPECT_EQ(state.activePane()->items().size(), 4) << "the listing of the folder left is still shown";

    // Once the new listing has arrived, only the folder's one item remains and the scan starts; it
    // gets up to 30 seconds to finish.
    ASSERT_TRUE(waitUntil([&] { return state.scan().scanning(); }));
    EXPECT_EQ(state.activePane()->items().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !state.scan().scanning(); }, 30000));
    // The summary counts the one file of the folder entered.
    EXPECT_TRUE(state.status().contains("1")) << state.status().toStdString();
    EXPECT_FALSE(state.status().contains("3")) << state.status().toStdString();
}

TEST(SingleItemView, TheFolderHeroOrganisesNothingWhenThePaneMovedOn)
{
    const QString folder = makeTree("moved", {"outer.txt", "inner/", "elsewhere/"});
    TestSupport::writeFile(folder + "/inner/report.txt", "report\n");
    BrowserState state;
    enter(state, folder);
    PaneWindow w(state);
    select(state, {folder + "/inner"});
    ASSERT_TRUE(w.showsItem(folder + "/inner"));
    // Clicking and then going elsewhere before the listing arrives must cancel the organising the
    // click asked for.
    w.find<ActionButton>("heroButton")->click();
    state.activePane()->go(folder + "/elsewhere", true);
    bool listed = false;
    QObject::connect(state.activePane(), &PaneState::listed, [&] { listed = true; });
    ASSERT_TRUE(waitUntil([&] { return listed; }));
    TestSupport::finishWork();
    // Once the other folder is listed and all work has finished, no scan has run and the status
    // line stays empty.
    EXPECT_FALSE(state.scan().scanning());
    EXPECT_TRUE(state.status().isEmpty()) << state.status().toStdString();
}
