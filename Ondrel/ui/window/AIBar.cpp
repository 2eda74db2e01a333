#include "AIBar.h"

#include "BrowserState.h"
#include "Localization.h"
#include "ModelStatusView.h"
#include "NamingTemplate.h"
#include "PaneState.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>
#include <QTimer>

#include <utility>

namespace {

constexpr int progressSteps = 1000;
constexpr int barSpacing = 8;
constexpr int barPadding = 7;

} // namespace

// A command of the bar: as wide as its icon and label (not the style's minimum width for
// text buttons). Once compressible it may be narrower than that and elides its label,
// which it then shows whole as its tooltip; it never drops it.
class BarButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override { return hintFor(text()); }
    QSize minimumSizeHint() const override
    {
        return m_compressible ? hintFor(text().left(1) + ellipsis) : sizeHint();
    }
    void setCompressible(bool on)
    {
        if (on != m_compressible) {
            m_compressible = on;
            updateGeometry();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = shownText();
        painter.drawControl(QStyle::CE_PushButton, option);
    }
    bool event(QEvent *event) override
    {
        // An elided label is told whole as the tooltip.
        if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                               QString(text()).replace(QStringLiteral("&&"), QStringLiteral("&")), this);
            return true;
        }
        return QPushButton::event(event);
    }

private:
    static constexpr QChar ellipsis = u'\u2026';

    int iconRoom() const { return icon().isNull() ? 0 : iconSize().width() + Kit::Space::tight; }
    int padding() const { return 2 * Kit::Space::normal; }
    QSize hintFor(const QString &label) const
    {
        const int width = fontMetrics().horizontalAdvance(label) + iconRoom() + padding();
        return {width, QPushButton::sizeHint().height()};
    }
    QString shownText() const
    {
        const int room = width() - iconRoom() - padding();
        if (fontMetrics().horizontalAdvance(text()) <= room)
            return text();
        const QString elided = fontMetrics().elidedText(text(), Qt::ElideRight, room);
        return elided.isEmpty() ? QString(ellipsis) : elided;
    }

    bool m_compressible = false;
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
      m_apply(barButton(QStringLiteral("applyRenames"), this, QStringLiteral("checkmark.circle")))
{
    setObjectName(QStringLiteral("aiBar"));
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
    m_progress->setFixedWidth(100);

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
    for (BarButton *button : trailing())
        m_rows->addWidget(button);

    Kit::retranslate(this, [this] {
        m_datePrefix->setText(L("日期前缀"));
        m_organizeFolder->setText(L("整理本夹"));
        m_batchRename->setText(L("批量改名"));
        m_clear->setText(L("清除建议"));
        m_progress->setAccessibleName(L("整理进度"));
        apply();
        keepHeight();
    });

    m_status->setOllamaUp(m_state.ollamaUp());
    connect(&m_state, &BrowserState::ollamaUpChanged, this,
            [this] { m_status->setOllamaUp(m_state.ollamaUp()); });
    connect(m_status, &ModelStatusView::recheckRequested, this, [this] { m_state.recheckModel(); });

    // Only the user's click writes the template; showing another window's change does not.
    connect(m_datePrefix, &QCheckBox::clicked, this, &AIBar::setDatePrefix);
    connect(&NamingStore::shared(), &NamingStore::templateChanged, this, &AIBar::showDatePrefix);

    connect(m_organizeFolder, &QPushButton::clicked, this, [this] { m_state.organize(); });
    connect(m_organizeSelected, &QPushButton::clicked, this, &AIBar::organizeSelected);
    connect(m_batchRename, &QPushButton::clicked, this, [this] { m_state.setShowBatchRename(true); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_state.clearSuggestions(); });
    connect(m_undo, &QPushButton::clicked, this, [this] { m_state.performUndo(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_state.applyRenames(); });

    for (auto changed : {&BrowserState::scanningChanged, &BrowserState::progressChanged,
                         &BrowserState::undoStackChanged, &BrowserState::undoNameChanged,
                         &BrowserState::acceptCountChanged, &BrowserState::suggestedCountChanged})
        connect(&m_state, changed, this, &AIBar::scheduleApply);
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
    if (std::exchange(m_queued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        apply();
    });
}

void AIBar::apply()
{
    const bool scanning = m_state.scanning();
    m_organizeFolder->setEnabled(!scanning);

    const PaneState *pane = m_state.activePaneIfAny();
    const qsizetype selectedFiles = pane ? pane->selectedFileURLs().size() : 0;
    m_organizeSelected->setText(L("整理选中(%lld)", qint64(selectedFiles)));
    m_organizeSelected->setVisible(selectedFiles > 0);
    m_organizeSelected->setEnabled(!scanning);

    m_progress->setVisible(scanning);
    m_progress->setValue(qRound(qBound(0.0, m_state.progress(), 1.0) * progressSteps));

    m_clear->setVisible(m_state.suggestedCount() >= 1);

    m_undo->setVisible(!m_state.undoStack().isEmpty());

    const int accepted = m_state.acceptCount();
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
    for (const QWidget *control : findChildren<QWidget *>())
        tallest = std::max(tallest, control->sizeHint().height());
    setFixedHeight(tallest + 2 * barPadding);
}

void AIBar::fit()
{
    // One row at any width: first the undo button names its step only while there is room,
    // then the trailing commands give up width, then the leading ones. Labels elide; none
    // is dropped.
    const QString undo = L("撤销%@", m_state.undoName());
    m_undo->setText(Kit::escapeMnemonic(undo)); // the step's name is data: "&" is no mnemonic
    m_undo->setAccessibleName(undo);
    m_undo->setToolTip({});
    for (BarButton *button : leading() + trailing())
        button->setCompressible(false);
    const auto fits = [this](bool compressed) {
        m_rows->invalidate();
        return (compressed ? m_rows->minimumSize() : m_rows->sizeHint()).width() <= width();
    };
    if (fits(false))
        return;
    m_undo->setText(L("撤销"));
    m_undo->setToolTip(undo);
    if (fits(false))
        return;
    for (BarButton *button : trailing())
        button->setCompressible(true);
    if (fits(true))
        return;
    for (BarButton *button : leading())
        button->setCompressible(true);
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
    m_state.organizeURLs(m_state.activePane()->selectedFileURLs(), false);
}
