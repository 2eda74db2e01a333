/*
 * Lays out the single-item view of the action pane: a thumbnail, the name with an info line and
 * tags, the model setup card, the scenario card, an engine line, and the naming actions below a
 * divider. setItem is the entry point. When the path or the file-or-folder flag changes, it hands
 * the item to the children that keep per-item state. On every call it then refreshes the info
 * texts, the hero button, the engine line and the open-with button. Model signals and the setup
 * card's status refresh only their own part afterwards. The hero button names a file or enters a
 * folder to organize it.
 */
#include "SingleItemView.h"

#include "ActionButton.h"
#include "ActionGrid.h"
#include "ActionPaneModel.h"
#include "BrowserState.h"
#include "DisplayHelpers.h"
#include "FileLister.h"
#include "ItemNameLabel.h"
#include "Localization.h"
#include "ModelSetupCard.h"
#include "NamingResult.h"
#include "OpenWithButton.h"
#include "ScenarioCard.h"
#include "Trash.h"
#include "kit/TagDots.h"
#include "kit/Thumb.h"
#include "kit/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int summarySpacing = 4;
constexpr int engineIcon = 11;

// Joins the parts of the info line, e.g. "kind · size · day".
const QString separator = QStringLiteral(" \u00b7 ");

} // namespace

SingleItemView::SingleItemView(ActionPaneModel &model, ModelDownload &download, QWidget *parent)
    : QWidget(parent),
      m_model(model),
      m_thumb(new Thumb(model.state(), this)),
      m_name(new ItemNameLabel(this)),
      m_info(Kit::plainLabel({}, this)),
      m_tags(new TagDots({}, this)),
      m_setupCard(new ModelSetupCard(model.state(), download, this)),
      m_scenarioCard(new ScenarioCard(model, this)),
      m_engineLine(new QWidget(this)),
      m_engineText(Kit::plainLabel({}, m_engineLine)),
      m_header(Kit::plainLabel({}, this)),
      m_hero(new ActionButton(QStringLiteral("wand.and.stars"), {}, Kit::Tint::accent, true, this)),
      m_namingResult(new NamingResult(model, this)),
      m_grid(new ActionGrid(model, this)),
      m_openWith(new OpenWithButton(model, this))
{
    // Object names give style sheets a selector for each part of the view.
    setObjectName(QStringLiteral("singleItemView"));
    m_thumb->setObjectName(QStringLiteral("singleThumb"));
    m_name->setObjectName(QStringLiteral("singleName"));
    m_info->setObjectName(QStringLiteral("singleInfo"));
    m_tags->setObjectName(QStringLiteral("singleTags"));
    m_engineLine->setObjectName(QStringLiteral("engineLine"));
    m_engineText->setObjectName(QStringLiteral("engineText"));
    m_header->setObjectName(QStringLiteral("nextHeader"));
    m_hero->setObjectName(QStringLiteral("heroButton"));

    // The thumbnail is given a square side and a matching fixed height, so it takes exactly
    // thumbSide pixels vertically.
    m_thumb->setSide(thumbSide);
    m_thumb->setFixedHeight(thumbSide);
    m_name->setFont(Kit::font(Kit::TextRole::headline, m_name->font()));
    Kit::setTextRole(m_info, Kit::TextRole::caption);
    Kit::setTextLevel(m_info, Kit::Level::secondary);
    m_info->setAlignment(Qt::AlignHCenter);
    m_info->setWordWrap(true);
    Kit::setTextRole(m_header, Kit::TextRole::subheadline);
    Kit::setTextLevel(m_header, Kit::Level::secondary);

    auto *summary = new QVBoxLayout;
    summary->setSpacing(summarySpacing);
    summary->addWidget(m_name);
    summary->addWidget(m_info);
    summary->addWidget(m_tags, 0, Qt::AlignHCenter);

    // The green seal leads the engine line, which applyEngine shows only while the local engine is
    // ready.
    auto *seal = new Kit::SymbolView(QStringLiteral("checkmark.seal.fill"), engineIcon, m_engineLine);
    seal->setTint(Kit::Tint::green);
    Kit::setTextRole(m_engineText, Kit::TextRole::caption2);
    Kit::setTextLevel(m_engineText, Kit::Level::secondary);
    auto *engine = new QHBoxLayout(m_engineLine);
    engine->setContentsMargins(0, 0, 0, 0);
    engine->setSpacing(4);
    engine->addWidget(seal, 0, Qt::AlignVCenter);
    engine->addWidget(m_engineText, 1);

    // The order of the widgets added below is their order on screen. The closing stretch keeps
    // them packed at the top when the pane is taller than its content.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    layout->addWidget(m_thumb, 0, Qt::AlignHCenter);
    layout->addLayout(summary);
    layout->addWidget(m_setupCard);
    layout->addWidget(m_scenarioCard);
    layout->addWidget(m_engineLine);
    layout->addWidget(Kit::divider(Qt::Horizontal, this));
    layout->addWidget(m_header);
    layout->addWidget(m_hero);
    layout->addWidget(m_namingResult);
    layout->addWidget(m_grid);
    layout->addWidget(m_openWith);
    layout->addStretch(1);

    // Each signal refreshes just the part it affects: naming state changes the hero's label, the
    // app list changes the open-with button, and the setup card's status changes the engine line.
    connect(m_hero, &ActionButton::clicked, this, &SingleItemView::heroClicked);
    connect(&m_model, &ActionPaneModel::namingChanged, this, &SingleItemView::applyHero);
    connect(&m_model, &ActionPaneModel::appsChanged, this, &SingleItemView::applyOpenWith);
    connect(m_setupCard, &ModelSetupCard::statusApplied, this, &SingleItemView::applyEngine);
    // The card's offer leads; the naming result below steps back while it is shown.
    Kit::retranslate(this, [this] {
        // Every language-dependent text is rebuilt here, so a language change also relabels the
        // info line, the hero and the engine line.
        m_header->setText(L("下一步"));
        applyTexts();
        applyHero();
        applyEngine();
    });
}

void SingleItemView::setItem(const FileItem &item)
{
    // Only a new path or a switch between file and folder counts as another item. A refresh of the
    // same item, such as a new size or new tags, skips the stateful children, so the thumbnail is
    // not reloaded and the scenario card keeps its editor's focus.
    const bool another = !m_hasItem || item.path != m_item.path || item.isDir != m_item.isDir;
    m_item = item;
    m_hasItem = true;
    if (another) {
        m_thumb->setFile(item.path, item.isDir, true);
        m_openWith->setPath(item.path);
        m_scenarioCard->setItem(item);
        m_namingResult->setItem(item);
    }
    // Unlike the children above, the grid gets every update, including updates of the same item.
    m_grid->setItem(item);
    applyTexts();
    applyHero();
    applyEngine();
    applyOpenWith();
}

void SingleItemView::applyTexts()
{
    m_name->setText(m_item.name);
    QString info = FileLister::kindShown(m_item);
    if (!m_item.isDir)
        info += separator + sizeStr(m_item.size);
    // The file's own date as naming reads it: a copy's creation is the day it arrived, so
    // the earlier of the two, which is the date a proposal without another one carries.
    const bool bornEarlier = m_item.created != FileItem::distantPast() && m_item.created < m_item.modified;
    // distantPast marks an unknown creation date, which is never shown. For example, created 3
    // March and modified 10 March shows 3 March; a creation equal to or after the modification
    // shows the modification day.
    info += separator + dayStr(bornEarlier ? m_item.created : m_item.modified);
    m_info->setText(info);
    m_tags->setTags(m_item.tags);
    // Hidden with no tags, so an empty row of dots takes no space.
    m_tags->setVisible(!m_item.tags.isEmpty());
}

void SingleItemView::applyHero()
{
    // A trashed item keeps the name its record gives it: no AI naming there.
    m_hero->setVisible(!Trash::isInsideTrash(m_item.path));
    // Folders get the organize label whatever the naming state. For files the label follows
    // model.naming(), which namingChanged refreshes.
    if (m_item.isDir)
        m_hero->setLabel(L("进入并 AI 整理"));
    else
        m_hero->setLabel(m_model.naming() ? L("AI 正在读…") : L("AI 起个好名字"));
}

void SingleItemView::applyEngine()
{
    // With no item yet, or with a folder, the setup card is not offered and the engine line stays
    // hidden.
    const bool file = m_hasItem && !m_item.isDir;
    m_setupCard->setOffered(file);
    const bool ready = m_setupCard->status().kind == LocalBrain::Status::Kind::ready;
    m_engineText->setText(LocalBrain::label(m_setupCard->status()));
    m_engineLine->setVisible(file && ready);
}

void SingleItemView::applyOpenWith()
{
    // Needs a file, not a folder, and at least one app from the model.
    m_openWith->setVisible(m_hasItem && !m_item.isDir && !m_model.apps().isEmpty());
}

void SingleItemView::heroClicked()
{
    // Mirrors the hero's label: folders are entered and organized, files get a name request.
    if (m_item.isDir)
        m_model.enterAndOrganize();
    else
        m_model.requestName();
}
