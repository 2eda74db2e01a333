#include "AIBar.h"

#include "BrowserState.h"
#include "Localization.h"
#include "ModelStatusView.h"
#include "NamingTemplate.h"
#include "PaneState.h"
#include "Trash.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include <utility>

namespace {

constexpr int progressSteps = 1000;
constexpr int barSpacing = 8;
constexpr int barPadding = 7;

} // namespace

// A command of the bar: as wide as its icon and label (not the style's minimum width for
// text buttons), and never narrower, so its label is always whole.
class BarButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        const int iconRoom = icon().isNull() ? 0 : iconSize().width() + Kit::Space::tight;
        const int width = fontMetrics().horizontalAdvance(text()) + iconRoom + 2 * Kit::Space::normal;
        return {width, QPushButton::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

namespace {

BarButton *barButton(const QString &objectName, QWidget *parent, const QString &symbol = {})
{
    auto *button = new BarButton(parent);
    button->setObjectName(objectName);
    if (!symbol.isEmpty())
        Kit::setIcon(button, symbol);
    return button;
}

} // namespace

AIBar::AIBar(BrowserState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_status(new ModelStatusView(this)),
      m_datePrefix(new QCheckBox(this)),
      m_organizeFolder(barButton(QStringLiteral("organizeFolder"), this, QStringLiteral("wand.and.stars"))),
      m_organizeSelected(barButton(QStringLiteral("organizeSelected"), this)),
      m_batchRename(barButton(QStringLiteral("batchRename"), this)),
      m_progress(new Kit::ProgressLine(this)),
      m_clear(barButton(QStringLiteral("clearSuggestions"), this)),
      m_undo(barButton(QStringLiteral("undoStep"), this, QStringLiteral("arrow.uturn.backward"))),
      m_apply(barButton(QStringLiteral("applyRenames"), this, QStringLiteral("checkmark.circle"))),
      m_more(barButton(QStringLiteral("aiBarMore"), this)),
      m_moreMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("aiBar"));
    // Which of its commands the row holds depends on the width of each language's labels.
    setProperty("collapsesByWidth", true);
    // As wide as the window gives, and always one row as tall as its tallest control can
    // be in any state: nothing below it moves when a button comes or goes.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_datePrefix->setObjectName(QStringLiteral("datePrefix"));
    // The chip and the switch keep their width; only the commands give some up.
    m_status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_datePrefix->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    m_progress->setRange(0, progressSteps);
    m_progress->setTextVisible(false);
    // The progress bar is the one control that gives up width, down to a short bar.
    m_progress->setMinimumWidth(40);
    m_progress->setMaximumWidth(100);
    m_progress->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_more->setText(QStringLiteral("\u22EF"));
    m_more->hide();
    m_moreMenu->setObjectName(QStringLiteral("aiBarMoreMenu"));
    connect(m_more, &QPushButton::clicked, this, [this] {
        fillMoreMenu();
        m_moreMenu->popup(m_more->mapToGlobal(m_more->rect().bottomLeft()));
    });

    // The commands that act on proposals sit at the trailing edge.
    m_rows = new QHBoxLayout(this);
    m_rows->setContentsMargins(Kit::Space::margin, barPadding, Kit::Space::margin, barPadding);
    m_rows->setSpacing(barSpacing);
    m_rows->setSizeConstraint(QLayout::SetNoConstraint); // the window gives the width
    for (QWidget *widget : {static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_datePrefix)})
        m_rows->addWidget(widget);
    for (BarButton *button : leading())
        m_rows->addWidget(button);
    m_rows->addWidget(m_progress);
    m_rows->addStretch(1);
    m_rows->addWidget(m_more);
    for (BarButton *button : trailing())
        m_rows->addWidget(button);

    Kit::retranslate(this, [this] {
        m_datePrefix->setText(L("日期前缀"));
        m_organizeFolder->setText(L("整理本夹"));
        m_batchRename->setText(L("批量改名"));
        m_clear->setText(L("清除建议"));
        m_progress->setAccessibleName(L("整理进度"));
        m_more->setAccessibleName(L("更多命令"));
        m_more->setToolTip(L("更多命令"));
        apply();
        keepHeight();
    });

    m_status->setOllamaUp(m_state.scan().ollamaUp());
    connect(&m_state.scan(), &ScanProgress::ollamaUpChanged, this,
            [this] { m_status->setOllamaUp(m_state.scan().ollamaUp()); });
    connect(m_status, &ModelStatusView::recheckRequested, this, [this] { m_state.scan().recheckModel(); });

    // Only the user's click writes the template; showing another window's change does not.
    connect(m_datePrefix, &QCheckBox::clicked, this, &AIBar::setDatePrefix);
    connect(&NamingStore::shared(), &NamingStore::templateChanged, this, &AIBar::showDatePrefix);

    connect(m_organizeFolder, &QPushButton::clicked, this, [this] { m_state.naming().organize(); });
    connect(m_organizeSelected, &QPushButton::clicked, this, &AIBar::organizeSelected);
    connect(m_batchRename, &QPushButton::clicked, this, [this] { m_state.sheets().setShowBatchRename(true); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_state.naming().clearSuggestions(); });
    connect(m_undo, &QPushButton::clicked, this, [this] { m_state.undoHistory().undo(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_state.naming().applyRenames(); });

    for (auto changed : {&ScanProgress::scanningChanged, &ScanProgress::progressChanged})
        connect(&m_state.scan(), changed, this, &AIBar::scheduleApply);
    for (auto changed : {&UndoHistory::stepsChanged, &UndoHistory::undoNameChanged})
        connect(&m_state.undoHistory(), changed, this, &AIBar::scheduleApply);
    for (auto changed : {&ActivePaneSummary::acceptCountChanged, &ActivePaneSummary::suggestedCountChanged})
        connect(&m_state.summary(), changed, this, &AIBar::scheduleApply);
    connect(&m_state, &BrowserState::activePaneChanged, this, &AIBar::followPane);
    connect(&m_state, &BrowserState::panesChanged, this, &AIBar::followPane);

    showDatePrefix();
    followPane();
    apply();
}

void AIBar::followPane()
{
    delete m_paneLink;
    m_paneLink = new QObject(this);
    // "整理选中" counts the selected files: the selection and the listing (folder or not).
    if (PaneState *pane = m_state.activePaneIfAny()) {
        connect(pane, &PaneState::selectionChanged, m_paneLink, [this] { scheduleApply(); });
        connect(pane, &PaneState::itemsChanged, m_paneLink, [this] { scheduleApply(); });
    }
    scheduleApply();
}

void AIBar::scheduleApply()
{
    m_pendingApply.schedule();
}

void AIBar::apply()
{
    const bool scanning = m_state.scan().scanning();
    m_organizeFolder->setEnabled(!scanning);

    const PaneState *pane = m_state.activePaneIfAny();
    const qsizetype selectedFiles = pane ? pane->selectedFileURLs().size() : 0;
    m_organizeSelected->setText(L("整理选中(%lld)", qint64(selectedFiles)));
    m_wanted.clear();
    m_wanted << m_datePrefix << m_apply;
    // Trashed items keep the names their records give them: nothing renames them there.
    const bool inTrash = pane && Trash::isInsideTrash(pane->current());
    if (!inTrash)
        m_wanted << m_organizeFolder << m_batchRename;
    if (selectedFiles > 0 && !inTrash)
        m_wanted << m_organizeSelected;
    m_organizeSelected->setEnabled(!scanning);

    m_progress->setVisible(scanning);

    m_progress->setValue(qRound(qBound(0.0, m_state.scan().progress(), 1.0) * progressSteps));

    if (m_state.summary().suggestedCount() >= 1)
        m_wanted << m_clear;
    if (!m_state.undoHistory().steps().isEmpty())
        m_wanted << m_undo;

    const int accepted = m_state.summary().acceptCount();
    m_apply->setText(L("应用改名(%lld)", qint64(accepted)));
    m_apply->setEnabled(accepted != 0);
    fit();
}

QList<BarButton *> AIBar::leading() const
{
    return {m_organizeFolder, m_organizeSelected, m_batchRename};
}

QList<BarButton *> AIBar::trailing() const
{
    return {m_clear, m_undo, m_apply};
}

void AIBar::keepHeight()
{
    int tallest = 0;
    for (const QWidget *control : findChildren<QWidget *>()) {
        if (!control->isWindow())
            tallest = std::max(tallest, control->sizeHint().height());
    }
    setFixedHeight(tallest + 2 * barPadding);
}

QList<QWidget *> AIBar::dropOrder() const
{
    return {m_batchRename, m_datePrefix, m_clear, m_organizeSelected, m_undo, m_organizeFolder};
}

void AIBar::fit()
{
    // One row at any width, every label whole: first the undo button names its step only
    // while there is room, then the progress bar shortens, then the commands least often
    // needed move into the "more" menu, one by one. Applying always stays in the row.
    const QString undo = L("撤销%@", m_state.undoHistory().undoName());
    m_undo->setText(Kit::escapeMnemonic(undo)); // the step's name is data: "&" is no mnemonic
    m_undo->setAccessibleName(undo);
    m_undo->setToolTip({});
    m_dropped.clear();
    for (QWidget *control : dropOrder() + QList<QWidget *>{m_apply})
        control->setVisible(m_wanted.contains(control));
    m_more->hide();
    const auto fits = [this] {
        m_rows->invalidate();
        return m_rows->minimumSize().width() <= width();
    };
    if (fits())
        return;
    m_undo->setText(L("撤销"));
    m_undo->setToolTip(undo);
    if (fits())
        return;
    m_more->show();
    for (QWidget *control : dropOrder()) {
        if (!control->isVisibleTo(this))
            continue;
        control->hide();
        m_dropped << control;
        if (fits())
            return;
    }
}

void AIBar::fillMoreMenu()
{
    m_moreMenu->clear();
    for (QWidget *control : std::as_const(m_dropped)) {
        auto *button = static_cast<QAbstractButton *>(control);
        // The undo command says its step in full here; "&" in a name is no mnemonic.
        const QString text = button == m_undo ? Kit::escapeMnemonic(L("撤销%@", m_state.undoHistory().undoName())) : button->text();
        QAction *action = m_moreMenu->addAction(text, button, &QAbstractButton::click);
        action->setEnabled(button->isEnabled());
        action->setCheckable(button->isCheckable());
        action->setChecked(button->isChecked());
    }
}

void AIBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

void AIBar::showDatePrefix()
{
    const QSignalBlocker blocker(m_datePrefix);
    m_datePrefix->setChecked(NamingStore::shared().currentTemplate().datePosition
                             != NamingTemplate::DatePosition::none);
}

void AIBar::setDatePrefix(bool on)
{
    NamingStore &store = NamingStore::shared();
    NamingTemplate changed = store.currentTemplate();
    // On restores the last position the date had (it may be the suffix), not the prefix.
    changed.datePosition = on ? store.lastDatePosition() : NamingTemplate::DatePosition::none;
    store.setTemplate(changed);
    showDatePrefix();
}

void AIBar::organizeSelected()
{
    // The selection at the moment of the click, not the one the button was counted for.
    m_state.naming().organizeURLs(m_state.activePane()->selectedFileURLs(), false);
}
