/*
 * Builds the navigation bar of one pane and keeps it in step with that pane's PaneState: history
 * signals re-enable the buttons, and a change of folder also rebuilds the crumb row. The crumbs
 * come from crumbList for the current path. Each crumb is a button that carries its folder in a
 * "path" property, which both the click handler and the drop filter read. The row sits in a scroll
 * area with no bars, and scrollToEnd chooses its scroll offset after each rebuild and each change
 * of range. The pane is held through a QPointer, so every handler checks it before use.
 */
#include "PaneNav.h"

#include "BrowserState.h"
#include "Crumbs.h"
#include "Localization.h"
#include "PaneState.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "kit/Widgets.h"
#include "list/DropUrls.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

PaneNav::PaneNav(BrowserState &state, PaneState *pane, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_pane(pane),
      m_back(Kit::iconButton(QStringLiteral("chevron.left"), this)),
      m_forward(Kit::iconButton(QStringLiteral("chevron.right"), this)),
      m_up(Kit::iconButton(QStringLiteral("chevron.up"), this)),
      m_refresh(Kit::iconButton(QStringLiteral("arrow.clockwise"), this)),
      m_hiddenSign(new QLabel(QStringLiteral("…"), this)),
      m_crumbArea(new QScrollArea(this)),
      m_crumbRow(new QWidget),
      m_crumbLayout(new QHBoxLayout(m_crumbRow))
{
    setObjectName(QStringLiteral("paneNav"));
    // The bar never grows taller than its contents, however tall the column is.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_back->setObjectName(QStringLiteral("navBack"));
    m_forward->setObjectName(QStringLiteral("navForward"));
    m_up->setObjectName(QStringLiteral("navUp"));
    m_refresh->setObjectName(QStringLiteral("navRefresh"));
    m_crumbArea->setObjectName(QStringLiteral("crumbArea"));
    m_hiddenSign->setObjectName(QStringLiteral("crumbsHidden"));
    Kit::setTextRole(m_hiddenSign, Kit::TextRole::callout);
    Kit::setTextLevel(m_hiddenSign, Kit::Level::secondary);
    // Stays hidden until scrollToEnd finds outer crumbs cut off.
    m_hiddenSign->hide();

    m_crumbLayout->setContentsMargins(0, 0, 0, 0);
    m_crumbLayout->setSpacing(Kit::Space::hairline);
    m_crumbArea->setWidget(m_crumbRow);
    // A resizable widget is at least as wide as the viewport, and wider when scrollToEnd raises
    // the row's minimum width, which is what gives the bar room to scroll.
    m_crumbArea->setWidgetResizable(true);
    m_crumbArea->setFrameShape(QFrame::NoFrame);
    m_crumbArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_crumbArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_crumbArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_crumbArea->viewport()->setAutoFillBackground(false);
    m_crumbRow->setAutoFillBackground(false);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Kit::Space::normal, 5, Kit::Space::normal, 5);
    row->setSpacing(Kit::Space::small);
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addWidget(m_up);
    row->addWidget(m_refresh);
    auto *line = Kit::divider(Qt::Vertical, this);
    line->setFixedHeight(14);
    row->addWidget(line);
    row->addWidget(m_hiddenSign);
    row->addWidget(m_crumbArea, 1);

    // Crumbs are rebuilt along with the other texts, so they are made again whenever the language
    // changes.
    Kit::retranslate(this, [this] {
        m_hiddenSign->setToolTip(L("更外层的文件夹在左边，滚动可见"));
        Kit::name(m_back, L("后退"));
        Kit::name(m_forward, L("前进"));
        Kit::name(m_up, L("上一级"));
        Kit::name(m_refresh, L("刷新"));
        rebuildCrumbs();
    });

    connect(m_back, &QToolButton::clicked, this, [this] {
        activate();
        if (m_pane)
            m_pane->goBack();
    });
    connect(m_forward, &QToolButton::clicked, this, [this] {
        activate();
        if (m_pane)
            m_pane->goForward();
    });
    connect(m_up, &QToolButton::clicked, this, [this] {
        activate();
        if (m_pane)
            m_pane->goUp();
    });
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_pane)
            m_pane->rebuild(true);
    });
    // The row grows after the layout ran; follow it to the last crumb.
    connect(m_crumbArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &PaneNav::scrollToEnd);
    // Scrolled back to the outermost crumb (a sideways wheel), nothing is hidden.
    connect(m_crumbArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { m_hiddenSign->setVisible(value > 0); });

    // Without a pane the bar has no crumbs, and updateButtons leaves every button disabled.
    if (m_pane) {
        connect(m_pane, &PaneState::backChanged, this, &PaneNav::updateButtons);
        connect(m_pane, &PaneState::forwardChanged, this, &PaneNav::updateButtons);
        connect(m_pane, &PaneState::currentChanged, this, [this] {
            updateButtons();
            rebuildCrumbs();
        });
    }
    updateButtons();
}

void PaneNav::activate()
{
    if (m_pane)
        m_state.setActivePane(int(m_state.panes().indexOf(m_pane.data())));
}

void PaneNav::updateButtons()
{
    // The && short-circuits, so a pane that has been deleted is never dereferenced.
    const bool live = !m_pane.isNull();
    m_back->setEnabled(live && !m_pane->back().isEmpty());
    m_forward->setEnabled(live && !m_pane->forward().isEmpty());
    // Up is disabled only when the current path is exactly "/".
    m_up->setEnabled(live && m_pane->current() != QStringLiteral("/"));
    m_refresh->setEnabled(live);
}

void PaneNav::rebuildCrumbs()
{
    // Emptying by takeAt(0) deletes the crumbs, the chevrons and the old stretch. The stretch has
    // no widget, so deleting its widget deletes null.
    while (QLayoutItem *item = m_crumbLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The scroll room from the previous path is dropped; scrollToEnd sets it again for the new
    // row.
    m_crumbRow->setMinimumWidth(0);
    if (!m_pane)
        return;
    const QList<Crumb> crumbs = crumbList(m_pane->current());
    for (qsizetype i = 0; i < crumbs.size(); ++i) {
        const Crumb &crumb = crumbs.at(i);
        auto *button = Kit::plainButton(m_crumbRow);
        button->setObjectName(QStringLiteral("crumb"));
        // The shown text has its mnemonics escaped so the name appears as written; the accessible
        // name keeps the raw name.
        button->setText(Kit::escapeMnemonic(crumb.name));
        button->setAccessibleName(crumb.name);
        // Read back by the click handler below and by eventFilter when files are dropped on this
        // crumb.
        button->setProperty("path", crumb.path);
        button->setAcceptDrops(true);
        // The bar handles the drag events of every crumb in eventFilter.
        button->installEventFilter(this);
        Kit::setTextRole(button, Kit::TextRole::callout);
        connect(button, &QToolButton::clicked, this, [this, path = crumb.path] {
            activate();
            // The pane's own folder is listed again without touching the history.
            if (m_pane)
                m_pane->go(path, true);
        });
        m_crumbLayout->addWidget(button);
        // Separators go only between crumbs. For example, three crumbs get two chevrons, and none
        // follows the last one.
        if (i + 1 < crumbs.size()) {
            auto *chevron = new Kit::SymbolView(QStringLiteral("chevron.compact.right"), 10, m_crumbRow);
            chevron->setObjectName(QStringLiteral("crumbSeparator"));
            m_crumbLayout->addWidget(chevron);
        }
    }
    // When the row is wider than its crumbs, the stretch keeps them packed at the left.
    m_crumbLayout->addStretch(1);
    // The new buttons are still hidden, so the row's own size hint would be empty: the
    // height comes from the buttons themselves.
    int height = 0;
    for (const QAbstractButton *button : m_crumbRow->findChildren<QAbstractButton *>())
        height = std::max(height, button->sizeHint().height());
    // The bar's height is that of the tallest crumb button.
    m_crumbArea->setFixedHeight(height);
    // Deferred until the layout has placed the new buttons, because scrollToEnd reads their
    // geometry.
    QTimer::singleShot(0, this, &PaneNav::scrollToEnd);
}

QList<QAbstractButton *> PaneNav::crumbButtons() const
{
    QList<QAbstractButton *> buttons;
    // Keeps only the items that are buttons, in row order. The stretch has no widget and drops
    // out.
    for (int i = 0; i < m_crumbLayout->count(); ++i) {
        if (auto *button = qobject_cast<QAbstractButton *>(m_crumbLayout->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

// Shows the last crumb, and as many whole crumbs before it as fit: the row starts at a
// crumb, never inside one, and the sign before it says what is hidden.
void PaneNav::scrollToEnd()
{
    QScrollBar *bar = m_crumbArea->horizontalScrollBar();
    const QList<QAbstractButton *> buttons = crumbButtons();
    if (buttons.isEmpty()) {
        m_hiddenSign->hide();
        return;
    }
    // The sign takes its own width plus the row spacing before the scroll area.
    const int signWidth = m_hiddenSign->sizeHint().width() + Kit::Space::small;
    // The width the crumbs would have with the sign hidden: while the sign shows, the viewport is
    // narrower by signWidth, so that is added back.
    const int whole = m_crumbArea->viewport()->width() + (m_hiddenSign->isVisible() ? signWidth : 0);
    // The x just past the last crumb, which is the full width the crumbs need.
    const int end = buttons.last()->geometry().right() + 1;
    int start = 0;
    int shown = whole;
    // Example: viewport 300, sign hidden, signWidth 20, crumbs at x 0, 120, 240 and 330, end 400.
    // Then shown is 280, and the first crumb with 400 - x <= 280 is at x 120. So start is 120, the
    // row needs 400 px and the sign appears.
    if (end > whole) {
        shown = whole - signWidth;
        start = std::max(0, end - shown); // the last crumb alone is wider than the row
        for (const QAbstractButton *button : buttons) {
            if (end - button->x() <= shown) {
                start = button->x();
                break;
            }
        }
    }
    // Room to scroll that far: the row reaches a row's width past the first crumb shown.
    const int needed = start > 0 ? start + shown : 0;
    // A new minimum width changes the scroll range, which runs scrollToEnd again. On that run
    // needed comes out the same, so the width is not set again.
    if (m_crumbRow->minimumWidth() != needed)
        m_crumbRow->setMinimumWidth(needed);
    m_hiddenSign->setVisible(start > 0);
    // The bar clamps the value to its current range; once the range grows, rangeChanged runs this
    // again.
    bar->setValue(start);
}

// Every crumb takes local files dropped on it and moves them into its folder.
bool PaneNav::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only drag and drop events are handled here; all others pass on unchanged.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList paths = DropUrls::localPaths(drop->mimeData());
    // A drag that carries no local files is refused and consumed, so the crumb button does not see
    // it.
    if (paths.isEmpty()) {
        drop->ignore();
        return true;
    }
    // Accepted drags always propose a move, on enter and on move as well as on the drop itself.
    drop->setDropAction(Qt::MoveAction);
    drop->accept();
    // Only the drop itself activates the pane and moves the files, into the folder of the crumb
    // that was hit.
    if (type == QEvent::Drop) {
        activate();
        m_state.files().dropInto(watched->property("path").toString(), paths);
    }
    return true;
}
