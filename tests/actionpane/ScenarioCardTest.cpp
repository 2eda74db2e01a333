// The scenario card on a real window model: what it shows, the rename offer and its
// answers with their telemetry (loopback), the editor, and filing.
#include "ActionContentSupport.h"
#include "Defaults.h"
#include "Localization.h"
#include "NamingTemplate.h"
#include "WindowTestSupport.h"
#include "action/ReadingRow.h"
#include "action/ScenarioCard.h"
#include "kit/Widgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ActionTest;

namespace {

// Under the default template the suggestion joins datePrefix and base with an underscore and keeps
// the file's extension; the template test below changes both.
const QString suggestion = QStringLiteral("2024-03-01_Acme_发票.pdf");

// An invoice read with high confidence and ready for filing. renameReady decides whether filing
// also renames, and folderHint names the folder that filing moves into.
ScenarioMatch invoice(bool renameReady = true)
{
    ScenarioMatch match;
    match.kind = ScenarioKind::invoice;
    match.conf = ScenarioMatch::Conf::high;
    match.recognized = QStringLiteral("Acme 的发票 ¥1,280.00");
    match.base = QStringLiteral("Acme_发票");
    match.datePrefix = QStringLiteral("2024-03-01");
    match.folderHint = QStringLiteral("发票");
    match.renameReady = renameReady;
    match.filingReady = true;
    match.note = QStringLiteral("金额已核对");
    return match;
}

// m_sink is built before m_host and destroyed after it, so every event the host sends goes to the
// loopback service. SetUp resets the accepted-rename flag and makes a folder named after the test.
class Card : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Defaults::shared().setValue(QStringLiteral("hasAcceptedRename"), false);
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_folder = makeTree(QStringLiteral("card-") + name, {"scan.pdf", "other.pdf", "notes.txt"});
        m_host = std::make_unique<Host<ScenarioCard>>(m_folder);
    }

    QString path(const QString &name) const { return m_folder + u'/' + name; }
    ScenarioCard *card() const { return m_host->view; }
    ActionPaneModel &model() const { return m_host->model; }
    template <typename T = QWidget>
    T *find(const char *name) const { return card()->findChild<T *>(QString::fromLatin1(name)); }
    // Visibility is asserted before clicking, so a button the user could not reach fails the test.
    // An ASSERT here ends only this helper, not the test.
    void click(const char *name) const
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->isVisibleTo(&m_host->window)) << name << " is hidden";
        button->click();
        m_host->settleView();
    }
    // Opens the editor and types `text` into it as the user does.
    void typeIntoEditor(const QString &text) const
    {
        click("editSuggestion");
        auto *edit = find<QLineEdit>("suggestedEdit");
        // Select-all then Backspace empties the field before typing, so the typed text replaces
        // the suggestion rather than joining it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }

    ScopedLanguage m_language{QStringLiteral("zh-Hans")};
    TelemetrySink m_sink;
    QString m_folder;
    std::unique_ptr<Host<ScenarioCard>> m_host;
};

} // namespace

TEST_F(Card, ShowsWhatWasReadAsPlainDataInTheKindsTint)
{
    ScenarioMatch match = invoice();
    // Markup and an ampersand in the recognized text must come through as written, not as rich
    // text.
    match.recognized = QStringLiteral("<b>x</b> & 发票");
    m_host->select(path("scan.pdf"), match);
    EXPECT_TRUE(shown(card(), "scenarioCardBody"));
    EXPECT_FALSE(shown(card(), "readingRow"));
    EXPECT_EQ(labelText(card(), "scenarioHeading"), "读到");
    EXPECT_EQ(labelText(card(), "scenarioRecognized"), "<b>x</b> & 发票");
    EXPECT_EQ(find<Kit::WrappingText>("scenarioRecognized")->text(), "<b>x</b> & 发票");
    EXPECT_EQ(labelText(card(), "scenarioKind"), ScenarioKinds::label(ScenarioKind::invoice));
    EXPECT_EQ(find<Kit::SymbolView>("scenarioKindIcon")->symbol(), ScenarioKinds::icon(ScenarioKind::invoice));
    EXPECT_EQ(labelText(card(), "scenarioNote"), "金额已核对");
    EXPECT_EQ(find<QLabel>("scenarioNote")->textFormat(), Qt::PlainText);
    // Invoices take the purple tint.
    EXPECT_EQ(find<QWidget>("scenarioCardBody")->property("tint").toString(), "purple");
    EXPECT_FALSE(shown(card(), "scenarioLock"));

    // Sensitive: pink and the lock; an empty note takes no line; each confidence its text.
    const std::pair<ScenarioMatch::Conf, QString> confidences[] = {
        {ScenarioMatch::Conf::high, "高把握"}, {ScenarioMatch::Conf::medium, "中把握"}, {ScenarioMatch::Conf::low, "低把握"}};
    // Each round sets the match again with sensitive on and an empty note, so after the loop the
    // card is in its sensitive form.
    for (const auto &[conf, text] : confidences) {
        match.sensitive = true;
        match.note.clear();
        match.conf = conf;
        model().setMatch(match);
        m_host->settleView();
        EXPECT_EQ(labelText(card(), "scenarioConf"), text);
    }
    EXPECT_EQ(find<QWidget>("scenarioCardBody")->property("tint").toString(), "pink");
    EXPECT_TRUE(shown(card(), "scenarioLock"));
    EXPECT_EQ(labelText(card(), "scenarioLockText"), "仅本地·未上传");
    EXPECT_FALSE(shown(card(), "scenarioNote"));
    // The accept and file buttons take the pink tint too.
    EXPECT_EQ(find<ActionButton>("acceptSuggestion")->tint(), Kit::Tint::pink);
    EXPECT_EQ(find<ActionButton>("fileScenario")->tint(), Kit::Tint::pink);
}

TEST_F(Card, ReadingRowWhileThinkingAndNothingForAnUnknownKind)
{
    m_host->select(path("scan.pdf"), invoice());
    // Thinking hides the card body behind the reading row.
    model().setThinking(true);
    m_host->settleView();
    EXPECT_TRUE(shown(card(), "readingRow"));
    EXPECT_FALSE(shown(card(), "scenarioCardBody"));
    EXPECT_EQ(labelText(card(), "readingText"), "AI 正在读这个文件…");

    ScenarioMatch unknown = invoice();
    // The same match but with an unknown kind: nothing is offered, and the whole card hides.
    unknown.kind = ScenarioKind::unknown;
    model().setThinking(false);
    model().setMatch(unknown);
    m_host->settleView();
    EXPECT_FALSE(card()->isVisibleTo(&m_host->window));
    EXPECT_EQ(m_sink.take(), QStringList{"rename_offered:invoice"}); // only the first, invoice
}

TEST_F(Card, TheSuggestionFollowsATemplateChangedInTheSettings)
{
    m_host->select(path("scan.pdf"), invoice());
    EXPECT_EQ(labelText(card(), "suggestedName"), "建议命名：" + suggestion);

    // With the date moved to the end and a hyphen separator, the same match is suggested as base,
    // hyphen, date. The card picks up the change after settling, without a new selection.
    NamingTemplate suffix;
    suffix.datePosition = NamingTemplate::DatePosition::suffix;
    suffix.separator = NamingTemplate::Separator::hyphen;
    NamingStore::shared().setTemplate(suffix);
    m_host->settleView();
    EXPECT_EQ(labelText(card(), "suggestedName"), QStringLiteral("建议命名：Acme_发票-2024-03-01.pdf"));
}

TEST_F(Card, AcceptRenamesWithTheSuggestionAndReportsOfferAndAcceptance)
{
    m_host->select(path("scan.pdf"), invoice());
    EXPECT_EQ(labelText(card(), "suggestedName"), "建议命名：" + suggestion);
    // Showing the offer sends one rename_offered event and notes its kind and file on the model.
    EXPECT_EQ(m_sink.take(), QStringList{"rename_offered:invoice"});
    EXPECT_EQ(model().offeredRenameKind(), "invoice");
    EXPECT_EQ(model().offeredRenameURL(), path("scan.pdf"));

    m_host->state.scenarios().insert(path(suggestion), ScenarioMatch{}); // nothing to offer there
    click("acceptSuggestion");
    ASSERT_TRUE(waitUntil([&] { return !m_host->state.undoHistory().steps().isEmpty(); })); // the rename's end
    EXPECT_TRUE(QFileInfo::exists(path(suggestion)));
    EXPECT_FALSE(QFileInfo::exists(path("scan.pdf")));
    EXPECT_TRUE(Defaults::shared().boolValue(QStringLiteral("hasAcceptedRename")));
    // Accepting clears both the noted offer kind and its file.
    EXPECT_FALSE(model().offeredRenameKind().has_value());
    EXPECT_TRUE(model().offeredRenameURL().isEmpty());
    // The model reloads the renamed file before events are taken, so any event sent by that reload
    // would be caught too.
    waitUntil([&] { return model().item() && model().item()->name == suggestion && !model().thinking(); });
    EXPECT_EQ(m_sink.take(), QStringList{"rename_accepted:invoice"});
}

TEST_F(Card, ASuggestionThatCouldPassForAnotherNameIsRefused)
{
    ScenarioMatch match = invoice();
    // The base holds a direction-control character. The refusal reports the whole would-be name
    // with that character escaped, and no undo step shows that nothing was renamed.
    match.base = QStringLiteral("Acme_\u202Efdp");
    m_host->select(path("scan.pdf"), match);
    click("acceptSuggestion");
    ASSERT_TRUE(waitUntil([&] { return !m_host->state.status().isEmpty(); }));
    EXPECT_EQ(m_host->state.status(), L("目标名称含有控制字符、文字方向控制字符或不可见字符：%@",
                                        QStringLiteral("2024-03-01_Acme_\\u202Efdp.pdf")));
    EXPECT_TRUE(QFileInfo::exists(path("scan.pdf")));
    EXPECT_TRUE(m_host->state.undoHistory().steps().isEmpty());
}

TEST_F(Card, TheEditorsAnswersAndTheirEvents)
{
    // The third field of each rename_edited event grows with how far the typed name is from the
    // suggestion. A case change or three added characters give 1, four to ten added give 2, and
    // eleven give 3. Typing the suggestion itself counts as accepted.
    const struct
    {
        QString typed;
        QString event;
        QString finalName; // on disk
    } cases[] = {
        {suggestion, "rename_accepted:invoice", suggestion},
        {"2024-03-01_acme_发票.pdf", "rename_edited:invoice:1", "2024-03-01_acme_发票.pdf"},
        {"2024-03-01_Acme_发票xyz.pdf", "rename_edited:invoice:1", "2024-03-01_Acme_发票xyz.pdf"},
        {"2024-03-01_Acme_发票wxyz.pdf", "rename_edited:invoice:2", "2024-03-01_Acme_发票wxyz.pdf"},
        {"2024-03-01_Acme_发票abcdefghij.pdf", "rename_edited:invoice:2", "2024-03-01_Acme_发票abcdefghij.pdf"},
        {"2024-03-01_Acme_发票abcdefghijk.pdf", "rename_edited:invoice:3", "2024-03-01_Acme_发票abcdefghijk.pdf"},
        // Padded: applied trimmed, inner spaces kept, measured on the trimmed text (2).
        {"  2024-03-01 Acme_发票.pdf  ", "rename_edited:invoice:1", "2024-03-01 Acme_发票.pdf"},
    };
    int index = 0;
    for (const auto &c : cases) {
        // A new file for each case, so each case starts with a fresh, unanswered offer.
        const QString file = path(QStringLiteral("case%1.pdf").arg(++index));
        m_host->add(file);
        m_host->select(file, invoice());
        ASSERT_EQ(m_sink.take(), QStringList{"rename_offered:invoice"}) << c.typed.toStdString();
        // The final name gets an empty match so that, once renamed and reselected, the file offers
        // nothing more.
        m_host->state.scenarios().insert(path(c.finalName), ScenarioMatch{});
        typeIntoEditor(c.typed);
        // The undo count is taken before Return so the wait below can see this case's step arrive.
        const qsizetype steps = m_host->state.undoHistory().steps().size();
        QTest::keyClick(find<QLineEdit>("suggestedEdit"), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return m_host->state.undoHistory().steps().size() > steps; })) << c.typed.toStdString();
        m_host->settleView();
        EXPECT_TRUE(QFileInfo::exists(path(c.finalName))) << c.typed.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(m_sink.take(), QStringList{c.event}) << c.typed.toStdString();
        // Applying closes the editor.
        EXPECT_FALSE(model().editingSuggested());
        // Leave the name free for the next case.
        QFile::remove(path(c.finalName));
    }
}

TEST_F(Card, ABlankNameWarnsAndChangesNothing)
{
    m_host->select(path("scan.pdf"), invoice());
    typeIntoEditor(QStringLiteral("   "));
    // A name of spaces is blank once trimmed. Applying it keeps the editor open with a warning,
    // resets the field to the suggestion, renames nothing and sends no event beyond the offer.
    click("editorApply");
    EXPECT_TRUE(shown(card(), "suggestedEditWarning"));
    EXPECT_EQ(labelText(card(), "suggestedEditWarning"), "名字不能为空");
    EXPECT_EQ(find<QLineEdit>("suggestedEdit")->text(), suggestion);
    EXPECT_TRUE(shown(card(), "scenarioEditor"));
    EXPECT_TRUE(QFileInfo::exists(path("scan.pdf")));
    EXPECT_FALSE(Defaults::shared().boolValue(QStringLiteral("hasAcceptedRename")));
    EXPECT_EQ(m_sink.take(), QStringList{"rename_offered:invoice"});
    // The warning stays while typing, until Cancel closes the editor.
    QTest::keyClicks(find<QLineEdit>("suggestedEdit"), "x");
    m_host->settleView();
    EXPECT_TRUE(shown(card(), "suggestedEditWarning"));
    click("editorCancel");
    EXPECT_FALSE(shown(card(), "suggestedEditWarning"));
}

TEST_F(Card, SkipAndCancelAnswerTheOfferOnce)
{
    m_host->select(path("scan.pdf"), invoice());
    EXPECT_EQ(m_sink.take(), QStringList{"rename_offered:invoice"});
    // Skip: one rejection, the offer stays and can still be accepted.
    click("skipSuggestion");
    // Skipping clears the model's noted offer file while the card keeps showing the offer.
    EXPECT_EQ(m_sink.take(), QStringList{"rename_rejected:invoice"});
    EXPECT_TRUE(shown(card(), "scenarioOffer"));
    EXPECT_TRUE(model().offeredRenameURL().isEmpty());
    // Another file afterwards: nothing more, the offer was answered.
    m_host->select(path("notes.txt"), std::nullopt);
    EXPECT_EQ(m_sink.take(), QStringList{});

    // Back to the first: offered again; cancel from the editor rejects, and the offer
    // comes back into view, reported and noted anew.
    m_host->select(path("scan.pdf"));
    EXPECT_EQ(m_sink.take(), QStringList{"rename_offered:invoice"});
    // Opening the editor is no answer: it sends nothing.
    click("editSuggestion");
    EXPECT_TRUE(shown(card(), "scenarioEditor"));
    EXPECT_EQ(m_sink.take(), QStringList{});
    click("editorCancel");
    QStringList events = m_sink.take();
    // Sorted, so that only which two events arrived is compared.
    events.sort();
    EXPECT_EQ(events, (QStringList{"rename_offered:invoice", "rename_rejected:invoice"}));
    EXPECT_EQ(model().offeredRenameURL(), path("scan.pdf")); // noted after the rejection cleared it
    EXPECT_TRUE(shown(card(), "scenarioOffer"));

    // Skip, then accept: the acceptance still counts.
    click("skipSuggestion");
    m_host->state.scenarios().insert(path(suggestion), ScenarioMatch{});
    click("acceptSuggestion");
    // After a skip, accepting sends its own event, so one offer can bring a rejection and then an
    // acceptance.
    EXPECT_EQ(m_sink.take(), (QStringList{"rename_rejected:invoice", "rename_accepted:invoice"}));
    EXPECT_TRUE(QFileInfo::exists(path(suggestion)));
}

TEST_F(Card, AnOfferIsReportedWhenItComesIntoViewNotOnEveryUpdate)
{
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    m_host->select(path("scan.pdf"), invoice());
    EXPECT_EQ(m_sink.take(), QStringList{"rename_offered:invoice"});
    // Twenty rounds cycle the five kinds of update, each four times. Case 0 sets naming to i % 2
    // == 0, which is true at i = 0 and 10 and false at 5 and 15.
    for (int i = 0; i < 20; ++i) {
        switch (i % 5) {
        case 0: model().setNaming(i % 2 == 0); break;
        case 1: m_host->state.setStatus(QStringLiteral("status %1").arg(i)); break;
        case 2: NamingStore::shared().setTemplate({}); break; // same template, set again
        case 3: {
            ScenarioMatch match = invoice();
            match.note = QStringLiteral("note %1").arg(i);
            model().setMatch(match);
            break;
        }
        // Handing the card the same item again must not count as the offer coming into view.
        case 4: card()->setItem(*model().item()); break;
        }
        m_host->settleView();
    }
    // A language round trip redraws the texts but must not report the offer again either.
    language.set(QStringLiteral("en"));
    m_host->settleView();
    language.set(QStringLiteral("zh-Hans"));
    m_host->settleView();
    EXPECT_EQ(m_sink.take(), QStringList{});

    // A name that is already right is never offered.
    ScenarioMatch right = invoice();
    // With base "other" and no date prefix the suggestion is other.pdf, the file's current name,
    // so the card says so instead of offering.
    right.base = QStringLiteral("other");
    right.datePrefix.clear();
    m_host->select(path("other.pdf"), right);
    EXPECT_TRUE(shown(card(), "scenarioAlreadyRight"));
    EXPECT_EQ(labelText(card(), "scenarioAlreadyRightText"), "已是这个名字");
    EXPECT_FALSE(shown(card(), "scenarioOffer"));
    // Leaving scan.pdf with its offer unanswered is the pane's rejection, not the card's.
    EXPECT_EQ(m_sink.take(), QStringList{"rename_rejected:invoice"});
}

TEST_F(Card, TypingKeepsFocusAndCursorAcrossModelUpdates)
{
    m_host->select(path("scan.pdf"), invoice());
    // The window is made active so the editor can really hold focus, which hasFocus checks after
    // the update.
    m_host->window.activateWindow();
    QApplication::setActiveWindow(&m_host->window);
    click("editSuggestion");
    auto *edit = find<QLineEdit>("suggestedEdit");
    edit->setFocus();
    // With the cursor at 4, two typed characters leave it at 6, with "ab" after the fourth
    // character.
    edit->setCursorPosition(4);
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(edit->cursorPosition(), 6);
    ScenarioMatch match = invoice();
    match.note = QStringLiteral("a new note");
    // A new match and an app list both change the model while the editor is open.
    model().setMatch(match);
    model().setApps({});
    m_host->settleView();
    // The same widget must survive the update rather than a rebuilt one, or focus and cursor would
    // be lost.
    EXPECT_EQ(find<QLineEdit>("suggestedEdit"), edit);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->cursorPosition(), 6);
    EXPECT_EQ(edit->text(), "2024ab-03-01_Acme_发票.pdf");
    EXPECT_EQ(model().suggestedEdit(), edit->text());
}

TEST_F(Card, FilingUsesTheSuggestedNameByRenameReadyAlone)
{
    // Filing renames to the suggestion exactly when renameReady is set; otherwise the file keeps
    // its name. Either way it moves into the folderHint folder.
    const struct
    {
        QString file;
        bool renameReady;
        QString label;
        QString filedAs;
    } cases[] = {
        {"scan.pdf", true, "改名并归入「发票」", suggestion},
        {"other.pdf", false, "归入「发票」", "other.pdf"},
    };
    for (const auto &c : cases) {
        m_host->select(path(c.file), invoice(c.renameReady));
        EXPECT_EQ(labelText(card(), "fileScenario"), c.label);
        if (c.renameReady)
            typeIntoEditor(QStringLiteral("never-used.pdf")); // the editor's text is not for filing
        click("fileScenario");
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path("发票/" + c.filedAs)); })) << c.file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(c.file)));
    }
    // Already right: the renaming label, and the current name.
    QFile::remove(path("发票/" + suggestion));
    // A file already named as suggested still files with the renaming label, and keeps its name.
    const QString right = path(suggestion);
    m_host->add(right);
    m_host->select(right, invoice());
    EXPECT_TRUE(shown(card(), "scenarioAlreadyRight"));
    EXPECT_EQ(labelText(card(), "fileScenario"), "改名并归入「发票」");
    click("fileScenario");
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path("发票/" + suggestion)); }));
    // Filing a file that is already named right sends neither an acceptance nor an edit.
    const QStringList events = m_sink.take();
    EXPECT_FALSE(events.contains("rename_accepted:invoice"));
    EXPECT_FALSE(events.contains("rename_edited:invoice:1"));
}
