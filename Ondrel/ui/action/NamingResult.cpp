/*
 * Shows the result of an AI naming request under the single-item view. While the model reports
 * naming for an item that is not a folder, it shows a reading row. Once a proposal exists for
 * exactly the shown item, it shows a purple card with the proposal. Otherwise the widget hides
 * itself. Model signals, brain status, language changes and setItem all go through scheduleApply,
 * which coalesces them into one apply(). apply() alone decides what is visible, and applyProposal
 * acts on the model's current proposal.
 */
#include "NamingResult.h"

#include "ActionButton.h"
#include "ActionPaneModel.h"
#include "BrowserState.h"
#include "Defaults.h"
#include "LocalBrain.h"
#include "Localization.h"
#include "ReadingRow.h"
#include "kit/BrainStatusFeed.h"
#include "kit/NamingTierHeader.h"
#include "kit/Style.h"
#include "kit/Widgets.h"
#include "kit/WrappingText.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

NamingResult::NamingResult(ActionPaneModel &model, QWidget *parent)
    : QWidget(parent), m_state(model.state()), m_model(model), m_brain(new BrainStatusFeed(this))
{
    setObjectName(QStringLiteral("namingResult"));
    m_reading = new ReadingRow(this);

    m_card = new Kit::Card(this);
    m_card->setObjectName(QStringLiteral("proposalCard"));
    m_card->setTint(Kit::Tint::purple, 0.07);
    m_card->setRadius(11);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // Kept name: the reason, or the fallback text.
    m_kept = new QWidget(m_card);
    m_kept->setObjectName(QStringLiteral("proposalKept"));
    auto *keptRow = new QHBoxLayout(m_kept);
    keptRow->setContentsMargins(0, 0, 0, 0);
    keptRow->setSpacing(4);
    const QFont caption = Kit::font(Kit::TextRole::caption);
    auto *info = new Kit::SymbolView(QStringLiteral("info.circle"), QFontMetrics(caption).height(), m_kept);
    info->setLevel(Kit::Level::secondary);
    m_keptText = Kit::plainLabel({}, m_kept);
    m_keptText->setObjectName(QStringLiteral("proposalKeptText"));
    m_keptText->setWordWrap(true);
    m_keptText->setFont(caption);
    Kit::setTextLevel(m_keptText, Kit::Level::secondary);
    keptRow->addWidget(info, 0, Qt::AlignTop);
    keptRow->addWidget(m_keptText, 1);
    column->addWidget(m_kept);

    // A new name: tier header, the name (selectable), apply.
    m_header = new Kit::NamingTierHeader(false, {}, true, false, m_card);
    m_newName = new Kit::WrappingText(m_card);
    m_newName->setObjectName(QStringLiteral("proposalNewName"));
    QFont nameFont = Kit::font(Kit::TextRole::subheadline);
    nameFont.setBold(true);
    m_newName->setFont(nameFont);
    m_newName->setSelectable(true);
    m_applyButton = new ActionButton(QStringLiteral("checkmark.circle.fill"), {}, Kit::Tint::purple, true, m_card);
    m_applyButton->setObjectName(QStringLiteral("applyProposal"));
    column->addWidget(m_header);
    column->addWidget(m_newName);
    column->addWidget(m_applyButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_reading);
    layout->addWidget(m_card);

    // Any of these three model changes may switch the widget between reading, card and hidden, so
    // each one reschedules apply.
    for (auto signal : {&ActionPaneModel::namingChanged, &ActionPaneModel::proposalChanged,
                        &ActionPaneModel::proposedURLChanged})
        connect(&m_model, signal, this, &NamingResult::scheduleApply);
    // The brain feed is seeded with the current Ollama flag and then kept in step with it. Its own
    // changes reschedule apply because the tier header's ready state comes from it.
    m_brain->setOllamaUp(m_state.scan().ollamaUp());
    connect(&m_state.scan(), &ScanProgress::ollamaUpChanged, this, [this] { m_brain->setOllamaUp(m_state.scan().ollamaUp()); });
    connect(m_brain, &BrainStatusFeed::changed, this, &NamingResult::scheduleApply);
    connect(m_applyButton, &QAbstractButton::clicked, this, &NamingResult::applyProposal);
    Kit::retranslate(this, [this] {
        m_applyButton->setLabel(L("采用此命名"));
        m_header->setReadyTitle(L("建议命名"));
        scheduleApply();
    });
    // A direct apply, not a scheduled one, so the visibility is right from construction rather
    // than after the first coalesced call.
    apply();
}

void NamingResult::setItem(const FileItem &item)
{
    m_item = item;
    scheduleApply();
}

void NamingResult::scheduleApply()
{
    m_pendingApply.schedule();
}

void NamingResult::apply()
{
    // A folder never shows the reading row, even while the model reports naming.
    const bool naming = m_model.naming() && !m_item.isDir;
    const std::optional<Proposal> proposal = m_model.proposal();
    // The card is only for a proposal made for this exact path, and never while naming runs. The
    // non-empty check keeps an empty proposedURL from matching an item whose path is also empty,
    // such as a default FileItem.
    const bool forItem = !naming && proposal && !m_model.proposedURL().isEmpty()
                         && m_model.proposedURL() == m_item.path;
    const bool shown = forItem;
    m_reading->setVisible(naming);
    m_card->setVisible(shown);
    setVisible(naming || shown);
    // Returning early leaves the inner widgets as they were; they are out of sight because the
    // card itself is hidden.
    if (!shown)
        return;
    const bool changed = proposal->changed;
    m_kept->setVisible(!changed);
    m_header->setVisible(changed);
    m_newName->setVisible(changed);
    m_applyButton->setVisible(changed);
    // A changed name shows the header, the name and the apply button. An unchanged one shows only
    // the kept row.
    if (changed) {
        // The header is marked ready only when the brain feed's current status is ready.
        m_header->setReady(m_brain->current().kind == LocalBrain::Status::Kind::ready);
        m_newName->setText(proposal->newName);
    } else {
        // An empty reason falls back to the fixed note that the original name was kept.
        m_keptText->setText(proposal->reason.isEmpty() ? L("没读出可命名的内容，已保留原名") : proposal->reason);
    }
}

void NamingResult::applyProposal()
{
    const std::optional<Proposal> proposal = m_model.proposal();
    // Does nothing when there is no proposal or when it keeps the name, so a stale click cannot
    // rename.
    if (!proposal || !proposal->changed)
        return;
    // Records in the shared settings that a rename was accepted, under the same key the scenario
    // card writes.
    Defaults::shared().setValue(QStringLiteral("hasAcceptedRename"), true);
    // Renames m_item.path, not proposedURL; apply shows the button only when the two are equal.
    m_state.editing().renameToProposal(m_item.path, proposal->newName);
    // Clearing the proposal after starting the rename means the next apply finds none and hides
    // the card.
    m_model.setProposal(std::nullopt);
}
