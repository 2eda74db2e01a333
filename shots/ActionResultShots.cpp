// States of the action pane's naming result, scenario card and multi-selection view, in
// the window on the fixture folder: the pane's model is set to each state once the
// selected file has loaded.
#include "ActionPaneModel.h"
#include "BrowserState.h"
#include "Fixture.h"
#include "Localization.h"
#include "PaneState.h"
#include "Shots.h"
#include "action/ActionPane.h"
#include "action/NamingResult.h"
#include "window/ContentView.h"

#include <QScrollArea>

#include <functional>

namespace Shots {

namespace {

// The window's content with one file (or several) selected; `arrange` then sets the
// pane's model to the state the picture shows.
class PaneShot : public QWidget
{
public:
    using Arrange = std::function<void(BrowserState &, ActionPaneModel &)>;

    PaneShot(const QString &folder, QStringList select, Arrange arrange)
        : m_select(std::move(select)), m_arrange(std::move(arrange))
    {
        m_state.places().setFavorites(Fixture::favorites());
        m_state.activePane()->go(folder, false);
        m_view = Fixture::fillWithContent(m_state, this);
    }
    // Deleting the view in the destructor body ends it while m_state still exists. Members are
    // destroyed before the QWidget base, and as a child of this widget the view would otherwise be
    // deleted by that base, after the state it was built on.
    ~PaneShot() override { delete m_view; }

    // Polled by the shot runner until it returns true; m_step drives the order. At step 0 it
    // selects, and at step 1 it waits for the analysis and then arranges, leaving m_step at 2. The
    // next calls raise it to 3, then 4 (scroll), then 5, then 6, so the fourth call after
    // arranging is the first to return true.
    bool ready()
    {
        PaneState *pane = m_state.activePane();
        // An empty listing means the folder has not loaded yet, so nothing can be selected.
        if (pane->items().isEmpty())
            return false;
        // The pane is looked up inside the view on each call rather than kept, since it may not
        // exist on the first turns.
        auto *actionPane = m_view->findChild<ActionPane *>();
        if (!actionPane)
            return false;
        ActionPaneModel &model = actionPane->model();
        if (m_step == 0) {
            // Selection is by full path: each name is joined to the pane's current folder, e.g.
            // "<folder>/notes.txt".
            QSet<QString> selection;
            for (const QString &name : std::as_const(m_select))
                selection << pane->current() + u'/' + name;
            pane->setSelection(selection);
            m_step = 1;
            // Returning here gives the model a turn to react to the new selection before its state
            // is read.
            return false;
        }
        if (m_step == 1) {
            // Only a single selection waits for the model to stop thinking and hold a match; a
            // multi-selection goes straight on.
            if (m_select.size() == 1 && (model.thinking() || !model.match()))
                return false;
            // Arranging after the model's own result has come in means its setters overwrite that
            // result rather than being overwritten by it; the multi shot passes no arrange.
            if (m_arrange)
                m_arrange(m_state, model);
            m_step = 2;
            return false;
        }
        // A few rounds for the coalesced updates; then the naming result, when shown, is
        // scrolled into view (it stands below the hero).
        if (++m_step == 4) {
            auto *result = actionPane->findChild<NamingResult *>();
            auto *scroll = actionPane->findChild<QScrollArea *>(QStringLiteral("singleScroll"));
            if (result && scroll && result->isVisible())
                scroll->ensureWidgetVisible(result, 0, 24);
        }
        return m_step > 5;
    }

private:
    BrowserState m_state;
    ContentView *m_view = nullptr;
    QStringList m_select;
    Arrange m_arrange;
    // 0 before selecting, 1 while waiting for the analysis, 2 and above for the settling rounds
    // counted in ready().
    int m_step = 0;
};

// The factory and the readiness check belong together: the static_cast is valid because the widget
// handed back is the PaneShot the factory made.
Shot paneShot(const QString &state, const QStringList &select, PaneShot::Arrange arrange = {})
{
    return {QStringLiteral("action"), state,
            [select, arrange](const Context &context) -> QWidget * {
                return new PaneShot(context.fixture, select, arrange);
            },
            [](QWidget *widget) { return static_cast<PaneShot *>(widget)->ready(); }};
}

const QString invoiceFile = QStringLiteral("Invoice 2024-03-01.pdf");

// A high-confidence invoice match ready for both renaming and filing; withMatch starts each card
// variant from it and changes only the fields that variant needs.
ScenarioMatch invoiceMatch()
{
    ScenarioMatch match;
    match.kind = ScenarioKind::invoice;
    match.conf = ScenarioMatch::Conf::high;
    match.recognized = Fixture::sample("Example Trading Ltd. 的发票，金额 128.00 EUR", "An invoice from Example Trading Ltd., 128.00 EUR");
    match.base = QStringLiteral("Example_Trading_Invoice");
    match.datePrefix = QStringLiteral("2024-03-01");
    match.folderHint = Fixture::sample("发票", "Invoices");
    match.renameReady = true;
    match.filingReady = true;
    match.note = Fixture::sample("开票日期来自正文", "The date was read from the text");
    return match;
}

// A changed proposal carries no reason; an unchanged one carries the text saying why the name
// stays.
Proposal proposal(const BrowserState &state, bool changed)
{
    Proposal p;
    p.path = state.summary().previewURL();
    p.oldName = invoiceFile;
    p.newName = QStringLiteral("2024-03-01_Example_Trading_Ltd_Invoice_No_2024-0301.pdf");
    p.changed = changed;
    p.reason = changed ? QString() : Fixture::sample("内容是乱码，保留原名", "The content is garbled; the name stays");
    return p;
}

// The proposal-ready and proposal-basic shots differ only in the flag passed to setOllamaUp here.
PaneShot::Arrange withProposal(bool changed, bool ready)
{
    return [changed, ready](BrowserState &state, ActionPaneModel &model) {
        state.scan().setOllamaUp(ready);
        model.setProposal(proposal(state, changed));
        model.setProposedURL(state.summary().previewURL());
    };
}

// `change` edits a fresh copy of the invoice match before the model gets it; `then` runs after
// setMatch, so its edits apply to a model that already holds the match.
PaneShot::Arrange withMatch(std::function<void(ScenarioMatch &)> change,
                            std::function<void(ActionPaneModel &)> then = {})
{
    return [change, then](BrowserState &, ActionPaneModel &model) {
        ScenarioMatch match = invoiceMatch();
        if (change)
            change(match);
        model.setMatch(match);
        if (then)
            then(model);
    };
}

} // namespace

QList<Shot> actionResultShots()
{
    return {
        paneShot(QStringLiteral("naming-reading"), {invoiceFile},
                 [](BrowserState &, ActionPaneModel &model) { model.setNaming(true); }),
        paneShot(QStringLiteral("proposal-ready"), {invoiceFile}, withProposal(true, true)),
        paneShot(QStringLiteral("proposal-basic"), {invoiceFile}, withProposal(true, false)),
        paneShot(QStringLiteral("proposal-kept"), {invoiceFile}, withProposal(false, false)),
        // The name kept for a file nothing was recognised in: no card offers a name, so the
        // naming result says why the name stays.
        paneShot(QStringLiteral("proposal-kept-alone"), {QStringLiteral("notes.txt")},
                 [](BrowserState &state, ActionPaneModel &model) {
                     // An empty match replaces whatever the analysis found, so no card offers a
                     // name.
                     model.setMatch(ScenarioMatch{});
                     Proposal kept = proposal(state, false);
                     kept.oldName = QStringLiteral("notes.txt");
                     // Same old and new name: the proposal keeps the file's name.
                     kept.newName = kept.oldName;
                     model.setProposal(kept);
                     model.setProposedURL(state.summary().previewURL());
                 }),
        paneShot(QStringLiteral("card-reading"), {invoiceFile},
                 [](BrowserState &, ActionPaneModel &model) { model.setThinking(true); }),
        paneShot(QStringLiteral("card-offer"), {invoiceFile}, withMatch({})),
        paneShot(QStringLiteral("card-editor-warning"), {invoiceFile},
                 withMatch({}, [](ActionPaneModel &model) {
                     // A suggested edit open in the editor with the empty warning on.
                     model.setSuggestedEdit(QStringLiteral("2024-03-01_Example_Trading_Invoice.pdf"));
                     model.setEditingSuggested(true);
                     model.setSuggestedEditEmptyWarning(true);
                 })),
        paneShot(QStringLiteral("card-sensitive"), {invoiceFile}, withMatch([](ScenarioMatch &match) {
                     // Sensitive identity document at medium confidence, with no note.
                     match.kind = ScenarioKind::idDoc;
                     match.sensitive = true;
                     match.conf = ScenarioMatch::Conf::medium;
                     match.recognized = Fixture::sample("身份证件（已识别姓名与号码）", "An identity document (name and number read)");
                     match.base = QStringLiteral("ID_card");
                     match.folderHint = Fixture::sample("证件", "ID documents");
                     match.note.clear();
                 })),
        paneShot(QStringLiteral("card-already-right"), {invoiceFile}, withMatch([](ScenarioMatch &match) {
                     // The base equals the file's current stem and the date prefix is cleared, so
                     // the offered name matches the one the file already has.
                     match.base = QStringLiteral("Invoice 2024-03-01");
                     match.datePrefix.clear();
                     match.conf = ScenarioMatch::Conf::low;
                 })),
        paneShot(QStringLiteral("card-filing-only"), {invoiceFile}, withMatch([](ScenarioMatch &match) {
                     // Not rename-ready while filing stays ready: only filing is offered.
                     match.renameReady = false;
                     match.note.clear();
                 })),
        paneShot(QStringLiteral("multi"), {invoiceFile, QStringLiteral("notes.txt"), QStringLiteral("photo.png"),
                                           QStringLiteral("a & b")}),
    };
}

} // namespace Shots
