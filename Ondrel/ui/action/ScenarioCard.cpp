/*
 * Shows what the scenario detector made of the single selected item, and offers its rename and its
 * filing. Every input reaches scheduleApply: model signals, naming template changes, brain status,
 * rename results, language changes and setItem. apply() then rebuilds the card from the model's
 * match, a ScenarioOffer made from it and the item name, and the card's own rename bookkeeping.
 * The answer handlers only change model state, telemetry and settings and start renames; the view
 * follows at the next apply. m_renaming and m_namedByUser keep the offer from reappearing for a
 * path being renamed or renamed by hand, and noteOffer reports each distinct offer once.
 */
#include "ScenarioCard.h"

#include "ActionButton.h"
#include "ActionPaneModel.h"
#include "BrowserState.h"
#include "Defaults.h"
#include "EditDistance.h"
#include "LocalBrain.h"
#include "Localization.h"
#include "NamingTemplate.h"
#include "ReadingRow.h"
#include "Telemetry.h"
#include "kit/BrainStatusFeed.h"
#include "kit/FlowLayout.h"
#include "kit/NamingTierHeader.h"
#include "kit/Style.h"
#include "kit/Widgets.h"
#include "kit/WrappingText.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The settings key marking that a rename was accepted; NamingResult writes the same name.
const QString acceptedKey = QStringLiteral("hasAcceptedRename");

// A symbol and a short text side by side, both in one colour.
QWidget *symbolLabel(const QString &symbol, Kit::Tint tint, Kit::TextRole role, QLabel **text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *glyph = new Kit::SymbolView(symbol, QFontMetrics(Kit::font(role)).height(), box);
    glyph->setTint(tint);
    *text = Kit::plainLabel({}, box);
    Kit::setTextRole(*text, role);
    Kit::setForeground(*text, tint);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    row->addWidget(*text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

// Alpha of the card's tint fill, and of the kind pill drawn over it; the readable-colour lambdas
// below use both.
constexpr double cardFill = 0.09;
constexpr double kindFill = 0.15;

// Takes the colour by value and returns it with only its alpha changed.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

ScenarioCard::ScenarioCard(ActionPaneModel &model, QWidget *parent)
    : QWidget(parent), m_state(model.state()), m_model(model), m_brain(new BrainStatusFeed(this))
{
    setObjectName(QStringLiteral("scenarioCard"));
    m_reading = new ReadingRow(this);

    m_card = new Kit::Card(this);
    m_card->setObjectName(QStringLiteral("scenarioCardBody"));
    m_card->setRadius(12);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(9);

    // 1. What the card is: "read".
    const int caption2Height = QFontMetrics(Kit::font(Kit::TextRole::caption2)).height();
    m_headingIcon = new Kit::SymbolView(QStringLiteral("doc.text.magnifyingglass"), caption2Height, m_card);
    m_heading = Kit::plainLabel({}, m_card);
    m_heading->setObjectName(QStringLiteral("scenarioHeading"));
    Kit::setTextRole(m_heading, Kit::TextRole::caption2);
    auto *headingRow = new QHBoxLayout;
    headingRow->setSpacing(6);
    headingRow->addWidget(m_headingIcon, 0, Qt::AlignTop);
    headingRow->addWidget(m_heading, 0, Qt::AlignTop);
    headingRow->addStretch(1);
    column->addLayout(headingRow);

    // 2. The recognised text, verbatim.
    m_kindIcon = new Kit::SymbolView(QStringLiteral("doc"), QFontMetrics(Kit::font(Kit::TextRole::subheadline)).height(), m_card);
    m_kindIcon->setObjectName(QStringLiteral("scenarioKindIcon"));
    m_recognized = new Kit::WrappingText(m_card);
    m_recognized->setObjectName(QStringLiteral("scenarioRecognized"));
    QFont recognizedFont = Kit::font(Kit::TextRole::subheadline);
    recognizedFont.setBold(true);
    m_recognized->setFont(recognizedFont);
    auto *recognizedRow = new QHBoxLayout;
    recognizedRow->setSpacing(6);
    recognizedRow->addWidget(m_kindIcon, 0, Qt::AlignTop);
    recognizedRow->addWidget(m_recognized, 1, Qt::AlignTop);
    column->addLayout(recognizedRow);

    // 3. Facts: kind, confidence, lock.
    m_kind = new Kit::Pill(m_card);
    m_kind->setObjectName(QStringLiteral("scenarioKind"));
    Kit::setTextRole(m_kind, Kit::TextRole::caption2);
    m_conf = Kit::plainLabel({}, m_card);
    m_conf->setObjectName(QStringLiteral("scenarioConf"));
    Kit::setTextRole(m_conf, Kit::TextRole::caption2);
    m_lock = symbolLabel(QStringLiteral("lock.fill"), Kit::Tint::green, Kit::TextRole::caption2, &m_lockText, m_card);
    m_lock->setObjectName(QStringLiteral("scenarioLock"));
    m_lockText->setObjectName(QStringLiteral("scenarioLockText"));
    // The facts wrap onto a second row rather than widen the card past its column.
    auto *facts = new QWidget(m_card);
    facts->setObjectName(QStringLiteral("scenarioFacts"));
    // Height-for-width lets the flow layout ask for more height when the facts wrap to a second
    // row.
    QSizePolicy factsPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    factsPolicy.setHeightForWidth(true);
    facts->setSizePolicy(factsPolicy);
    auto *factsRow = new Kit::FlowLayout(facts, 6, 4);
    // The name was made by the basic rules while the local brain is not ready: said as the
    // naming result says it, with the same badge.
    m_basic = Kit::basicTierBadge(m_card);
    m_basic->setObjectName(QStringLiteral("scenarioBasic"));
    factsRow->addWidget(m_kind);
    factsRow->addWidget(m_conf);
    factsRow->addWidget(m_basic);
    factsRow->addWidget(m_lock);
    column->addWidget(facts);

    // 4. The detector's note.
    m_note = Kit::plainLabel({}, m_card);
    m_note->setObjectName(QStringLiteral("scenarioNote"));
    m_note->setWordWrap(true);
    Kit::setTextRole(m_note, Kit::TextRole::caption);
    Kit::setTextLevel(m_note, Kit::Level::secondary);
    column->addWidget(m_note);

    // 5. The rename section: already right, the editor, or the offer.
    m_alreadyRight = symbolLabel(QStringLiteral("checkmark.circle.fill"), Kit::Tint::green, Kit::TextRole::callout,
                                 &m_alreadyRightText, m_card);
    m_alreadyRight->setObjectName(QStringLiteral("scenarioAlreadyRight"));
    m_alreadyRightText->setObjectName(QStringLiteral("scenarioAlreadyRightText"));
    column->addWidget(m_alreadyRight);

    m_editor = new QWidget(m_card);
    m_editor->setObjectName(QStringLiteral("scenarioEditor"));
    auto *editorColumn = new QVBoxLayout(m_editor);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(6);
    m_edit = new QLineEdit(m_editor);
    m_edit->setObjectName(QStringLiteral("suggestedEdit"));
    Kit::setTextRole(m_edit, Kit::TextRole::caption);
    m_warning = Kit::plainLabel({}, m_editor);
    m_warning->setObjectName(QStringLiteral("suggestedEditWarning"));
    Kit::setTextRole(m_warning, Kit::TextRole::caption2);
    Kit::setTextLevel(m_warning, Kit::Level::secondary);
    m_cancelButton = new QPushButton(m_editor);
    m_cancelButton->setObjectName(QStringLiteral("editorCancel"));
    m_applyButton = new QPushButton(m_editor);
    m_applyButton->setObjectName(QStringLiteral("editorApply"));
    // With autoDefault off, neither button takes the default role; Enter in the field is handled
    // by returnPressed instead.
    for (QPushButton *button : {m_cancelButton, m_applyButton}) {
        Kit::setTextRole(button, Kit::TextRole::caption);
        button->setAutoDefault(false);
    }
    Kit::setForeground(m_applyButton, [](const QPalette &) { return QColor(Qt::white); });
    // Bordered prominent: the style would lighten a coloured face until white text no
    // longer reads on it, so the face is drawn as given.
    m_applyButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                                " border-radius: 4px; padding: 3px 12px; }"
                                                "QPushButton:pressed { background: %2; }")
                                     .arg(Kit::mvCobalt().name(), Kit::mvCobalt().darker(125).name()));
    auto *editorButtons = new QHBoxLayout;
    editorButtons->setSpacing(10);
    editorButtons->addWidget(m_cancelButton);
    editorButtons->addStretch(1);
    editorButtons->addWidget(m_applyButton);
    editorColumn->addWidget(m_edit);
    editorColumn->addWidget(m_warning);
    editorColumn->addLayout(editorButtons);
    column->addWidget(m_editor);

    m_offer = new QWidget(m_card);
    m_offer->setObjectName(QStringLiteral("scenarioOffer"));
    auto *offerColumn = new QVBoxLayout(m_offer);
    offerColumn->setContentsMargins(0, 0, 0, 0);
    offerColumn->setSpacing(9);
    m_suggested = new Kit::WrappingText(m_offer);
    m_suggested->setObjectName(QStringLiteral("suggestedName"));
    m_suggested->setFont(Kit::font(Kit::TextRole::caption));
    m_suggested->setSelectable(true); // the whole name, on as many lines as it needs
    m_acceptButton = new ActionButton(QStringLiteral("wand.and.stars"), {}, Kit::Tint::purple, true, m_offer);
    m_acceptButton->setObjectName(QStringLiteral("acceptSuggestion"));
    m_editButton = Kit::linkButton(m_offer);
    m_editButton->setObjectName(QStringLiteral("editSuggestion"));
    m_skipButton = Kit::linkButton(m_offer);
    m_skipButton->setObjectName(QStringLiteral("skipSuggestion"));
    for (QToolButton *button : {m_editButton, m_skipButton})
        Kit::setTextRole(button, Kit::TextRole::callout);
    auto *answerRow = new QHBoxLayout;
    answerRow->setSpacing(14);
    answerRow->addWidget(m_editButton);
    answerRow->addWidget(m_skipButton);
    answerRow->addStretch(1);
    offerColumn->addWidget(m_suggested);
    offerColumn->addWidget(m_acceptButton);
    offerColumn->addLayout(answerRow);
    column->addWidget(m_offer);

    // 6. Filing.
    m_fileButton = new ActionButton(QStringLiteral("folder.badge.gearshape"), {}, Kit::Tint::purple, true, m_card);
    m_fileButton->setObjectName(QStringLiteral("fileScenario"));
    column->addWidget(m_fileButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_reading);
    layout->addWidget(m_card);

    // The brain feed follows the Ollama flag; its changes reschedule apply because the basic badge
    // depends on the brain being ready.
    m_brain->setOllamaUp(m_state.scan().ollamaUp());
    connect(&m_state.scan(), &ScanProgress::ollamaUpChanged, this, [this] { m_brain->setOllamaUp(m_state.scan().ollamaUp()); });
    connect(m_brain, &BrainStatusFeed::changed, this, &ScenarioCard::scheduleApply);
    // Connections are made before the language lambda and the first apply, so no model change
    // between them is missed.
    bind();
    Kit::retranslate(this, [this] {
        m_heading->setText(L("读到"));
        m_lockText->setText(L("仅本地·未上传"));
        m_alreadyRightText->setText(L("已是这个名字"));
        m_warning->setText(L("名字不能为空"));
        m_cancelButton->setText(L("取消"));
        m_applyButton->setText(L("应用"));
        m_acceptButton->setLabel(L("采用此命名"));
        m_editButton->setText(L("修改后再用"));
        m_skipButton->setText(L("跳过"));
        m_basic->setText(L("基础"));
        m_basic->setToolTip(L("本地大脑未就绪，以下是根据文件名与内容规则的基础命名"));
        for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
                 m_cancelButton, m_applyButton, m_editButton, m_skipButton})
            Kit::name(button, button->text());
        scheduleApply();
    });
    // Direct apply so the card is right at construction, not only after the first coalesced call.
    apply();
}

void ScenarioCard::bind()
{
    for (auto signal : {&ActionPaneModel::thinkingChanged, &ActionPaneModel::matchChanged,
                        &ActionPaneModel::editingSuggestedChanged, &ActionPaneModel::suggestedEditChanged,
                        &ActionPaneModel::suggestedEditEmptyWarningChanged})
        connect(&m_model, signal, this, &ScenarioCard::scheduleApply);
    // The suggestion is rendered through the naming template of the moment.
    connect(&NamingStore::shared(), &NamingStore::templateChanged, this, &ScenarioCard::scheduleApply);
    // Only the rename this card started matters. An empty target clears m_renaming, so the offer
    // can show again for that path. A successful rename to a typed name records the new path in
    // m_namedByUser, so no offer appears for it.
    connect(&m_state.editing(), &FileEditing::renameFinished, this, [this](const QString &from, const QString &to) {
        if (from != m_renaming)
            return;
        if (to.isEmpty()) {
            m_renaming.clear();
            scheduleApply();
        } else if (m_renamingToOwnName) {
            m_namedByUser = to;
            scheduleApply();
        }
    });
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setSuggestedEdit(text); });
    connect(m_edit, &QLineEdit::returnPressed, this, &ScenarioCard::applySuggestion);
    connect(m_acceptButton, &QAbstractButton::clicked, this, &ScenarioCard::accept);
    connect(m_editButton, &QAbstractButton::clicked, this, &ScenarioCard::edit);
    connect(m_skipButton, &QAbstractButton::clicked, this, &ScenarioCard::skip);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &ScenarioCard::cancel);
    connect(m_applyButton, &QAbstractButton::clicked, this, &ScenarioCard::applySuggestion);
    // Filing needs a match with a folder hint. It passes the current offer's final name so the
    // filed file gets the offered name.
    connect(m_fileButton, &QAbstractButton::clicked, this, [this] {
        const std::optional<ScenarioMatch> match = m_model.match();
        if (!match || !match->folderHint)
            return;
        m_state.naming().fileScenario(m_item.path, *match->folderHint, currentOffer().filingFinalName);
    });
}

void ScenarioCard::setItem(const FileItem &item)
{
    // Showing another item drops the pending-rename mark; it is kept only when the same path is
    // shown again.
    if (item.path != m_renaming)
        m_renaming.clear();
    m_item = item;
    scheduleApply();
}

ScenarioOffer ScenarioCard::currentOffer() const
{
    const std::optional<ScenarioMatch> match = m_model.match();
    // With no match, an empty offer is returned, so every caller sees no suggestion.
    return match ? ScenarioOffer::make(*match, m_item.name) : ScenarioOffer{};
}

// Updates are coalesced and drawn after the action that caused them has finished, so an
// answer's events go out before the offer that reappears after it.
void ScenarioCard::scheduleApply()
{
    m_pendingApply.schedule();
}

void ScenarioCard::apply()
{
    const std::optional<ScenarioMatch> match = m_model.match();
    // A folder never shows the reading row.
    const bool thinking = m_model.thinking() && !m_item.isDir;
    // An unknown kind hides the card as if there were no match.
    const bool showCard = !thinking && match && match->kind != ScenarioKind::unknown;
    m_reading->setVisible(thinking);
    m_card->setVisible(showCard);
    setVisible(thinking || showCard);
    // Hiding clears the noted offer, so the same offer is reported again when it returns. It also
    // tells listeners the card no longer offers a name.
    if (!showCard) {
        noteOffer(false, {});
        setOffersName(false);
        return;
    }
    applyCard(*match, ScenarioOffer::make(*match, m_item.name));
}

void ScenarioCard::applyCard(const ScenarioMatch &match, const ScenarioOffer &offer)
{
    // A sensitive match turns the card pink; the same tint then colours the icons, the kind pill
    // and the buttons.
    const Kit::Tint tint = match.sensitive ? Kit::Tint::pink : Kit::Tint::purple;
    m_card->setTint(tint, cardFill);
    // Exposes the chosen tint as a string property beside the painted fill.
    m_card->setProperty("tint", match.sensitive ? QStringLiteral("pink") : QStringLiteral("purple"));
    m_headingIcon->setTint(tint);
    // The heading colour is worked out from the palette each time, readable over the tinted card
    // fill.
    Kit::setForeground(m_heading, [tint](const QPalette &palette) {
        return Kit::readable(Kit::tint(tint, palette), Kit::fill(tint, cardFill, palette));
    });
    m_kindIcon->setSymbol(ScenarioKinds::icon(match.kind));
    m_kindIcon->setTint(tint);
    m_recognized->setText(match.recognized);
    m_kind->setText(ScenarioKinds::label(match.kind));
    Kit::setForeground(m_kind, [tint](const QPalette &palette) {
        // The pill's face is the tint at kindFill laid over the card fill, and the text colour is
        // chosen readable on that composite.
        const QColor pill = Kit::over(withAlpha(Kit::tint(tint, palette), kindFill), Kit::fill(tint, cardFill, palette));
        return Kit::readable(Kit::tint(tint, palette), pill);
    });
    m_kind->setFill([tint](const QPalette &palette) { return withAlpha(Kit::tint(tint, palette), kindFill); });

    switch (match.conf) {
    case ScenarioMatch::Conf::high:
        m_conf->setText(L("高把握"));
        Kit::setForeground(m_conf, Kit::Tint::green);
        break;
    case ScenarioMatch::Conf::medium:
        m_conf->setText(L("中把握"));
        Kit::setForeground(m_conf, Kit::Tint::orange);
        break;
    case ScenarioMatch::Conf::low:
        m_conf->setText(L("低把握"));
        Kit::setTextLevel(m_conf, Kit::Level::secondary);
        break;
    }
    m_lock->setVisible(match.sensitive);
    // The basic badge shows only when there is a suggested name and the brain is not ready.
    m_basic->setVisible(offer.suggested.has_value() && m_brain->current().kind != LocalBrain::Status::Kind::ready);
    m_note->setText(match.note);
    m_note->setVisible(!match.note.isEmpty());

    // Exactly one rename part shows. An already-right name shows only the check row. Editing shows
    // the editor. Otherwise the offer shows, unless this path is being renamed or was renamed by
    // hand.
    const bool renaming = offer.suggested.has_value();
    const bool editing = renaming && !offer.alreadyRight && m_model.editingSuggested();
    const bool offering = renaming && !offer.alreadyRight && !editing && m_renaming != m_item.path
                          && m_namedByUser != m_item.path;
    m_alreadyRight->setVisible(renaming && offer.alreadyRight);
    // Taken before the editor is shown, so focus moves only when the editor goes from hidden to
    // visible.
    const bool editorOpening = editing && m_editor->isHidden();
    m_editor->setVisible(editing);
    // Setting the same text again would put the cursor at the end while the user types, so the
    // text is set only when it differs.
    if (m_edit->text() != m_model.suggestedEdit())
        m_edit->setText(m_model.suggestedEdit());
    m_warning->setVisible(m_model.suggestedEditEmptyWarning());
    if (editorOpening)
        m_edit->setFocus(Qt::OtherFocusReason);

    m_offer->setVisible(offering);
    // The offer text is left as it was when there is no suggestion, since the offer is hidden
    // then.
    if (renaming) {
        m_suggested->setText(L("建议命名：%@", *offer.suggested));
        Kit::name(m_suggested, m_suggested->text());
    }
    m_acceptButton->setTint(tint);

    m_fileButton->setVisible(offer.filingLabel.has_value());
    if (offer.filingLabel)
        m_fileButton->setLabel(*offer.filingLabel);
    m_fileButton->setTint(tint);

    noteOffer(offering, offer);
    // Editing counts as offering a name, so listeners keep treating the card as the name source
    // while the editor is open.
    setOffersName(offering || editing);
}

void ScenarioCard::setOffersName(bool offers)
{
    // The signal fires only when the value changes.
    if (std::exchange(m_offersName, offers) != offers)
        emit offersNameChanged(offers);
}

void ScenarioCard::noteOffer(bool visible, const ScenarioOffer &offer)
{
    if (!visible) {
        m_offerShownFor.clear();
        return;
    }
    // The key pairs path and suggestion. "/a/x.pdf" with "Invoice.pdf" and later with
    // "Receipt.pdf" are two offers and both are reported; the same pair again is not.
    const QString shownFor = m_item.path + u'\n' + offer.suggested.value_or(QString());
    if (shownFor == m_offerShownFor)
        return;
    m_offerShownFor = shownFor;
    // Reports the offer and records it in the model as the one still awaiting an answer.
    Telemetry::track(Telemetry::Event::renameOffered(offer.kindText));
    m_model.setOfferedRenameKind(offer.kindText);
    m_model.setOfferedRenameURL(m_item.path);
}

void ScenarioCard::accept()
{
    const ScenarioOffer offer = currentOffer();
    // Does nothing without a suggested name.
    if (!offer.suggested)
        return;
    Telemetry::track(Telemetry::Event::renameAccepted(offer.kindText));
    Defaults::shared().setValue(acceptedKey, true);
    // The offer is answered before the rename: the rename moves the selection, and the
    // pane reloads at once, which would report a still-noted offer as passed over.
    m_model.setOfferedRenameKind(std::nullopt);
    m_model.setOfferedRenameURL({});
    // Marks the path as being renamed so the offer stays hidden. With own-name false, a successful
    // result is not recorded as a typed name.
    m_renaming = m_item.path;
    m_renamingToOwnName = false;
    m_state.editing().renameToProposal(m_item.path, *offer.suggested);
}

void ScenarioCard::edit()
{
    const ScenarioOffer offer = currentOffer();
    if (!offer.suggested)
        return;
    // The editor starts from the suggestion, with any earlier empty-name warning cleared.
    m_model.setSuggestedEdit(*offer.suggested);
    m_model.setEditingSuggested(true);
    m_model.setSuggestedEditEmptyWarning(false);
}

void ScenarioCard::skip()
{
    // Records a rejection and clears the offer pending in the model.
    Telemetry::track(Telemetry::Event::renameRejected(currentOffer().kindText));
    m_model.setOfferedRenameKind(std::nullopt);
    m_model.setOfferedRenameURL({});
}

void ScenarioCard::cancel()
{
    // Closing the editor also counts as a rejection of the offer.
    m_model.setEditingSuggested(false);
    m_model.setSuggestedEditEmptyWarning(false);
    Telemetry::track(Telemetry::Event::renameRejected(currentOffer().kindText));
    m_model.setOfferedRenameKind(std::nullopt);
    m_model.setOfferedRenameURL({});
}

void ScenarioCard::applySuggestion()
{
    const ScenarioOffer offer = currentOffer();
    // Applies only while the editor is open and a suggestion exists.
    if (!offer.suggested || !m_model.editingSuggested())
        return;
    const QString original = *offer.suggested;
    const QString trimmed = m_model.suggestedEdit().trimmed();
    // A name that is empty after trimming, such as "   ", restores the suggestion, shows the
    // warning and keeps the editor open.
    if (trimmed.isEmpty()) {
        m_model.setSuggestedEdit(original);
        m_model.setSuggestedEditEmptyWarning(true);
        return;
    }
    m_model.setSuggestedEditEmptyWarning(false);
    m_model.setEditingSuggested(false);
    m_model.setOfferedRenameKind(std::nullopt);
    m_model.setOfferedRenameURL({});
    Defaults::shared().setValue(acceptedKey, true);
    // An unchanged name counts as accepted; a changed one is reported with its edit distance
    // bucketed, e.g. "Invoice" to "Invoices" has distance 1.
    if (trimmed == original)
        Telemetry::track(Telemetry::Event::renameAccepted(offer.kindText));
    else
        Telemetry::track(Telemetry::Event::renameEdited(
            offer.kindText, EditDistance::bucket(EditDistance::levenshtein(original, trimmed))));
    // With own-name true, a successful rename records the new path in m_namedByUser, so no offer
    // appears for the renamed file.
    m_renaming = m_item.path;
    m_renamingToOwnName = true;
    // The trimmed name is passed, so leading and trailing spaces typed in the editor are dropped.
    m_state.editing().rename(m_item.path, trimmed);
}
