/*
 * Builds the action column's three pages in a stacked widget and switches between them from the
 * model's selection: a centred hint, the single-item view and the multi-selection view, the last
 * two each inside a vertical scroll area. A selection change on the model goes through
 * scheduleApply to m_pendingApply, which runs apply. apply reads the selection count and item,
 * gives the chosen view its data and then makes that view's page current. The constructor runs
 * apply once, so the first page is right before any signal arrives.
 */
#include "ActionPane.h"

#include "ActionPaneModel.h"
#include "Localization.h"
#include "ModelDownload.h"
#include "MultiSelectionView.h"
#include "SingleItemView.h"
#include "kit/Widgets.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int multiMargin = 16;
constexpr int hintSpacing = 10;
constexpr int hintSymbol = 32;
constexpr int hintMargin = 20;

// A vertical scroll area over the window's colour, without frame or horizontal bar.
QScrollArea *scrollArea(const QString &name, QWidget *content)
{
    auto *area = new QScrollArea;
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Resizable content takes the viewport's width and, with no horizontal bar, has to wrap to it;
    // the viewport paints the window role and the content paints no fill of its own, so the
    // window's colour shows through.
    area->setWidgetResizable(true);
    area->viewport()->setBackgroundRole(QPalette::Window);
    area->setWidget(content);
    content->setAutoFillBackground(false);
    return area;
}

} // namespace

// Passing no download makes the other constructor use ModelDownload::shared().
ActionPane::ActionPane(BrowserState &state, QWidget *parent) : ActionPane(state, nullptr, parent) {}

ActionPane::ActionPane(BrowserState &state, ModelDownload *download, QWidget *parent)
    : QWidget(parent),
      m_model(new ActionPaneModel(state, this)),
      m_pages(new QStackedWidget(this)),
      m_hint(new QWidget),
      m_hintTitle(Kit::plainLabel({}, m_hint)),
      m_hintDetail(Kit::plainLabel({}, m_hint)),
      m_single(new SingleItemView(*m_model, download ? *download : ModelDownload::shared())),
      m_multi(new MultiSelectionView(*m_model))
{
    setObjectName(QStringLiteral("actionPane"));

    // Nothing to act on: a hint in the middle of the column.
    m_hint->setObjectName(QStringLiteral("actionHint"));
    m_hintTitle->setObjectName(QStringLiteral("actionHintTitle"));
    m_hintDetail->setObjectName(QStringLiteral("actionHintDetail"));
    auto *symbol = new Kit::SymbolView(QStringLiteral("hand.tap"), hintSymbol, m_hint);
    Kit::setTextLevel(symbol, Kit::Level::tertiary);
    Kit::setTextLevel(m_hintTitle, Kit::Level::secondary);
    Kit::setTextRole(m_hintDetail, Kit::TextRole::caption);
    Kit::setTextLevel(m_hintDetail, Kit::Level::tertiary);
    // Both hint texts are centred and wrap within the column instead of widening it.
    for (QLabel *label : {m_hintTitle, m_hintDetail}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
    }
    auto *hint = new QVBoxLayout(m_hint);
    hint->setContentsMargins(hintMargin, hintMargin, hintMargin, hintMargin);
    hint->setSpacing(hintSpacing);
    // Equal stretches above and below keep the symbol and texts in the vertical middle of the
    // page.
    hint->addStretch(1);
    hint->addWidget(symbol, 0, Qt::AlignHCenter);
    hint->addWidget(m_hintTitle);
    hint->addWidget(m_hintDetail);
    hint->addStretch(1);

    m_singleScroll = scrollArea(QStringLiteral("singleScroll"), m_single);

    // The multi-selection content, padded once.
    auto *multiFrame = new QWidget;
    multiFrame->setObjectName(QStringLiteral("multiFrame"));
    auto *multi = new QVBoxLayout(multiFrame);
    multi->setContentsMargins(multiMargin, multiMargin, multiMargin, multiMargin);
    multi->addWidget(m_multi);
    multi->addStretch(1);
    m_multiScroll = scrollArea(QStringLiteral("multiScroll"), multiFrame);

    // The hint is added first, so it is the current page until apply picks another.
    m_pages->addWidget(m_hint);
    m_pages->addWidget(m_singleScroll);
    m_pages->addWidget(m_multiScroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // Selection changes are not applied at once; they are handed to m_pendingApply, which later
    // calls apply.
    connect(m_model, &ActionPaneModel::selectionStateChanged, this, &ActionPane::scheduleApply);
    Kit::retranslate(this, [this] { retranslate(); });
    apply();
}

ActionPane::Page ActionPane::page() const
{
    // The page is read back from the stacked widget's current widget, and anything else counts as
    // the hint.
    if (m_pages->currentWidget() == m_singleScroll)
        return Page::single;
    if (m_pages->currentWidget() == m_multiScroll)
        return Page::multi;
    return Page::hint;
}

void ActionPane::retranslate()
{
    m_hintTitle->setText(L("选中文件，下一步动作就在这里"));
    m_hintDetail->setText(L("不用再去翻右键菜单"));
}

void ActionPane::scheduleApply()
{
    m_pendingApply.schedule();
}

void ActionPane::apply()
{
    const int count = m_model->selectionCount();
    // With two or more selected, the multi view gets the URLs, the total and the paths before its
    // page is shown.
    if (count >= 2) {
        const PaneState::SelectedFiles files = m_model->selectedFiles();
        m_multi->setValues(m_model->selectedURLs(), files.total, files.paths);
        m_pages->setCurrentWidget(m_multiScroll);
        return;
    }
    if (count == 1) {
        // With one selected, the single view's old path is compared before setItem replaces it;
        // one selected with no item from the model falls through to the hint, as does a count of
        // zero.
        if (const std::optional<FileItem> item = m_model->item()) {
            // Another item starts at the top; the same one keeps its scroll position.
            if (item->path != m_single->item().path)
                m_singleScroll->verticalScrollBar()->setValue(0);
            m_single->setItem(*item);
            m_pages->setCurrentWidget(m_singleScroll);
            return;
        }
    }
    m_pages->setCurrentWidget(m_hint);
}
