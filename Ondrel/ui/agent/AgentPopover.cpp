/*
 * Shows the watch agent's state as one of three pages: an off page offering to enable it, an idle
 * page naming the watched folders, and a list page with a ProposalRow for each pending proposal
 * plus accept-all. The on/off flag lives in Defaults under agentEnabledKey. The header switch and
 * the enable button write it and then start or stop the agent. Agent and settings signals go
 * through scheduleApply. Its coalesced apply picks the page, reuses or creates rows keyed by
 * proposal id, and sizes the scroll list. When the popover is its own window, apply also resizes
 * it and keeps it on screen.
 */
#include "AgentPopover.h"

#include "Defaults.h"
#include "Localization.h"
#include "kit/Style.h"
#include "kit/Widgets.h"
#include "kit/WrappingText.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Key of the stored on/off flag. apply reads it with false as the default, so the agent counts as
// off until the flag is set.
const QString agentEnabledKey = QStringLiteral("agentEnabled");

// Makes a label with a text role; the level is set only when it is not primary and is otherwise
// left as the label has it.
QLabel *textLabel(QWidget *parent, const char *objectName, Kit::TextRole role,
                  Kit::Level level = Kit::Level::primary)
{
    auto *label = Kit::plainLabel(QString(), parent);
    label->setObjectName(QLatin1String(objectName));
    Kit::setTextRole(label, role);
    if (level != Kit::Level::primary)
        Kit::setTextLevel(label, level);
    return label;
}

// Makes a caption-sized push button; its text is set later, in retranslate or in the row's apply.
QPushButton *smallButton(QWidget *parent, const char *objectName)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    Kit::setTextRole(button, Kit::TextRole::caption);
    return button;
}

} // namespace

// One proposal: what was recognised, old name → new name, the error of a failed accept,
// and its two buttons.
class ProposalRow : public Kit::Card
{
public:
    // A row is built once per proposal id; later changes to the same proposal reach it through
    // apply, not through a new row.
    ProposalRow(WatchAgent &agent, const WatchAgent::Item &item, QWidget *parent)
        : Kit::Card(parent), m_agent(agent), m_id(item.id)
    {
        setObjectName(QStringLiteral("proposalRow"));
        setTint(Kit::Tint::gray, 0.06);
        setRadius(9);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(6);

        auto *found = new QHBoxLayout;
        found->setSpacing(5);
        auto *sparkles = new Kit::SymbolView(QStringLiteral("sparkles"), 10, this);
        sparkles->setTint(Kit::Tint::purple);
        m_recognized = new Kit::ElidingLabel(this);
        m_recognized->setObjectName(QStringLiteral("recognized"));
        Kit::setTextRole(m_recognized, Kit::TextRole::caption);
        Kit::setForeground(m_recognized, Kit::Tint::purple);
        found->addWidget(sparkles);
        found->addWidget(m_recognized, 1);
        column->addLayout(found);

        // The old name on one line (cut in the middle, whole in its tooltip), the proposed
        // one below it in full, wrapped as it needs: what is accepted is always readable.
        auto *oldLine = new QHBoxLayout;
        oldLine->setSpacing(5);
        m_oldName = new Kit::ElidingLabel(this);
        m_oldName->setObjectName(QStringLiteral("oldName"));
        m_oldName->setElideMode(Qt::ElideMiddle);
        // The struck-out caption marks the old name as the one being replaced.
        QFont struck = Kit::font(Kit::TextRole::caption);
        struck.setStrikeOut(true);
        m_oldName->setFont(struck);
        Kit::setTextLevel(m_oldName, Kit::Level::secondary);
        oldLine->addWidget(m_oldName, 1);
        column->addLayout(oldLine);

        auto *newLine = new QHBoxLayout;
        newLine->setSpacing(5);
        auto *arrow = new Kit::SymbolView(QStringLiteral("arrow.right"), 10, this);
        m_newName = new Kit::WrappingText(this);
        m_newName->setObjectName(QStringLiteral("newName"));
        QFont strong = Kit::font(Kit::TextRole::caption);
        strong.setWeight(QFont::DemiBold);
        m_newName->setFont(strong);
        newLine->addWidget(arrow, 0, Qt::AlignTop);
        newLine->addWidget(m_newName, 1);
        column->addLayout(newLine);

        m_errorLine = new QWidget(this);
        auto *error = new QHBoxLayout(m_errorLine);
        error->setContentsMargins(0, 0, 0, 0);
        error->setSpacing(5);
        auto *warning = new Kit::SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 10, m_errorLine);
        warning->setTint(Kit::Tint::red);
        m_error = Kit::plainLabel(QString(), m_errorLine);
        m_error->setObjectName(QStringLiteral("rowError"));
        m_error->setWordWrap(true);
        Kit::setTextRole(m_error, Kit::TextRole::caption2);
        Kit::setForeground(m_error, Kit::Tint::red);
        // At most two lines; the whole text stays in the tooltip.
        m_error->setMaximumHeight(2 * m_error->fontMetrics().lineSpacing() + 1);
        error->addWidget(warning, 0, Qt::AlignTop);
        error->addWidget(m_error, 1);
        column->addWidget(m_errorLine);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        m_dismiss = smallButton(this, "dismissButton");
        m_accept = smallButton(this, "acceptButton");
        m_accept->setDefault(true);
        buttons->addWidget(m_dismiss);
        buttons->addWidget(m_accept);
        column->addLayout(buttons);

        // The agent is asked by id, so a click acts on the proposal as it stands now.
        connect(m_dismiss, &QPushButton::clicked, this, [this] {
            // A proposal no longer pending, for example accepted or dismissed meanwhile, gives
            // null, and the click does nothing.
            if (const WatchAgent::Item *item = current())
                m_agent.dismiss(*item);
        });
        connect(m_accept, &QPushButton::clicked, this, [this] {
            if (const WatchAgent::Item *item = current())
                m_agent.accept(*item);
        });
        // Filled first with the item the row was built from.
        apply(item);
    }

    // Rewrites every text from the item, so calling it again with a changed item brings the row up
    // to date. That covers a new name, or an error being set or cleared. While an error is shown,
    // the accept button reads as retry.
    void apply(const WatchAgent::Item &item)
    {
        m_recognized->setText(item.recognized);
        m_oldName->setText(item.oldName);
        m_newName->setText(item.newName);
        Kit::name(m_newName, item.newName, true);
        m_errorLine->setVisible(item.lastError.has_value());
        m_error->setText(item.lastError.value_or(QString()));
        // The whole text, and the system's own words as the detail below it.
        QString tip = item.lastError.value_or(QString());
        if (!item.lastErrorDetail.isEmpty())
            tip += u'\n' + item.lastErrorDetail;
        m_error->setToolTip(tip);
        m_dismiss->setText(L("忽略"));
        m_accept->setText(item.lastError ? L("重试") : L("采用"));
    }

private:
    // Linear search of the agent's pending list by id; gives null once the proposal has left it.
    const WatchAgent::Item *current() const
    {
        for (const WatchAgent::Item &item : m_agent.pending()) {
            if (item.id == m_id)
                return &item;
        }
        return nullptr;
    }

    WatchAgent &m_agent;
    QUuid m_id;
    Kit::ElidingLabel *m_recognized;
    Kit::ElidingLabel *m_oldName;
    Kit::WrappingText *m_newName;
    QWidget *m_errorLine;
    QLabel *m_error;
    QPushButton *m_dismiss;
    QPushButton *m_accept;
};

// Builds the widgets, connects the signals, and registers retranslate for the texts.
AgentPopover::AgentPopover(WatchAgent &agent, QWidget *parent) : QFrame(parent), m_agent(agent)
{
    setObjectName(QStringLiteral("agentPopover"));
    build();
    bind();
    Kit::retranslate(this, [this] { retranslate(); });
}

void AgentPopover::build()
{
    // The fixed width lets contentSize and applyRows measure heights at one known width.
    setFixedWidth(fixedWidth);
    setMaximumHeight(maxHeight);
    // Fills its own background, since it may be shown as a frameless window of its own.
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 11, 14, 11);
    header->setSpacing(7);
    auto *wand = new Kit::SymbolView(QStringLiteral("wand.and.stars"), 16, this);
    wand->setTint(Kit::Tint::purple);
    m_title = textLabel(this, "agentTitle", Kit::TextRole::headline);
    m_switch = new QCheckBox(this);
    m_switch->setObjectName(QStringLiteral("agentSwitch"));
    header->addWidget(wand);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_switch);
    column->addLayout(header);
    column->addWidget(Kit::divider(Qt::Horizontal, this));

    // Off.
    m_disabledPage = new QWidget(this);
    m_disabledPage->setObjectName(QStringLiteral("disabledPage"));
    auto *off = new QVBoxLayout(m_disabledPage);
    off->setContentsMargins(22, 22, 22, 22);
    off->setSpacing(11);
    auto *eye = new Kit::SymbolView(QStringLiteral("eye.slash"), 30, m_disabledPage);
    Kit::setTextLevel(eye, Kit::Level::tertiary);
    m_disabledTitle = textLabel(m_disabledPage, "disabledTitle", Kit::TextRole::callout);
    QFont bold = m_disabledTitle->font();
    bold.setBold(true);
    m_disabledTitle->setFont(bold);
    m_disabledText = textLabel(m_disabledPage, "disabledText", Kit::TextRole::caption, Kit::Level::secondary);
    m_disabledText->setWordWrap(true);
    m_disabledPromise = textLabel(m_disabledPage, "disabledPromise", Kit::TextRole::caption2, Kit::Level::tertiary);
    m_enable = new QPushButton(m_disabledPage);
    m_enable->setObjectName(QStringLiteral("enableButton"));
    m_enable->setDefault(true);
    off->addWidget(eye, 0, Qt::AlignHCenter);
    off->addWidget(m_disabledTitle, 0, Qt::AlignHCenter);
    // The whole width: a wrapped text aligned in its cell would be given the height of
    // its unwrapped hint and cut.
    off->addWidget(m_disabledText);
    off->addWidget(m_disabledPromise, 0, Qt::AlignHCenter);
    off->addWidget(m_enable, 0, Qt::AlignHCenter);
    m_disabledText->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_disabledPage);

    // On, nothing to propose.
    m_idlePage = new QWidget(this);
    m_idlePage->setObjectName(QStringLiteral("idlePage"));
    auto *idle = new QVBoxLayout(m_idlePage);
    idle->setContentsMargins(24, 24, 24, 24);
    idle->setSpacing(8);
    auto *check = new Kit::SymbolView(QStringLiteral("checkmark.circle.fill"), 26, m_idlePage);
    check->setTint(Kit::Tint::green);
    m_watching = textLabel(m_idlePage, "watchingLabel", Kit::TextRole::callout);
    m_watching->setWordWrap(true);
    m_watching->setAlignment(Qt::AlignHCenter);
    m_idleNote = textLabel(m_idlePage, "idleNote", Kit::TextRole::caption, Kit::Level::secondary);
    m_idleNote->setWordWrap(true);
    m_idleNote->setAlignment(Qt::AlignHCenter);
    idle->addWidget(check, 0, Qt::AlignHCenter);
    idle->addWidget(m_watching);
    idle->addWidget(m_idleNote);
    column->addWidget(m_idlePage);

    // The proposals: a header row that stays, and the rows scrolling below it.
    m_listPage = new QWidget(this);
    m_listPage->setObjectName(QStringLiteral("listPage"));
    auto *list = new QVBoxLayout(m_listPage);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    auto *listHeader = new QHBoxLayout;
    listHeader->setContentsMargins(14, 8, 14, 8);
    m_count = textLabel(m_listPage, "pendingCount", Kit::TextRole::caption, Kit::Level::secondary);
    m_acceptAll = smallButton(m_listPage, "acceptAllButton");
    listHeader->addWidget(m_count);
    listHeader->addStretch(1);
    listHeader->addWidget(m_acceptAll);
    list->addLayout(listHeader);
    m_scroll = new QScrollArea(m_listPage);
    m_scroll->setObjectName(QStringLiteral("proposalList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable host takes the scroll area's width, so the rows wrap at that width instead of
    // scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(maxListHeight);
    m_rowsHost = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(12, 0, 12, 12);
    m_rows->setSpacing(8);
    // The trailing stretch stays last; applyRows inserts the rows by index ahead of it.
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    list->addWidget(m_scroll);
    column->addWidget(m_listPage);
}

void AgentPopover::bind()
{
    // The switch and the enable button both go through setAgentEnabled. apply sets the switch with
    // its signals blocked, so showing the state does not loop back here.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { setAgentEnabled(on); });
    connect(m_enable, &QPushButton::clicked, this, [this] { setAgentEnabled(true); });
    connect(m_acceptAll, &QPushButton::clicked, this, [this] { acceptAll(); });
    connect(&m_agent, &WatchAgent::pendingChanged, this, [this] { scheduleApply(); });
    connect(&m_agent, &WatchAgent::itemChanged, this, [this] { scheduleApply(); });
    // Folder changes rewrite the off page's sentence here; the idle page's line follows in apply.
    connect(&m_agent, &WatchAgent::watchedFoldersChanged, this, [this] {
        tellWatchedFolders();
        scheduleApply();
    });
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        // Only the agent flag matters here; changes to other settings are ignored.
        if (key == agentEnabledKey)
            scheduleApply();
    });
}

void AgentPopover::tellWatchedFolders()
{
    // The folders by the names they have on this system ("下载", "Downloads", ...).
    QStringList names;
    // Only the last component of each folder path is shown. With no folders, a sentence without
    // names is used.
    for (const QString &folder : m_agent.watchedFolders())
        names << QFileInfo(folder).fileName();
    m_disabledText->setText(
        names.isEmpty()
            ? L("开启后，Marovel 盯着你选的文件夹——文件一落地就在本地读内容、备好命名方案，你回头一眼确认即可。")
            : L("开启后，Marovel 盯着 %@——文件一落地就在本地读内容、备好命名方案，你回头一眼确认即可。",
                names.join(L("、"))));
}

void AgentPopover::retranslate()
{
    // Sets the texts that do not depend on state, then apply redoes the rest: the count, the
    // watching line and each row's buttons.
    m_title->setText(L("后台盯梢"));
    m_switch->setText(L("开启"));
    Kit::name(m_switch, L("后台盯梢"));
    m_disabledTitle->setText(L("放着不用管，它在后台盯着"));
    tellWatchedFolders();
    m_disabledPromise->setText(L("全本地 · 永不自动改名 · 永不删除"));
    m_enable->setText(L("开启盯梢"));
    m_idleNote->setText(L("有新文件落地、且能认出，建议就出现在这里。"));
    m_acceptAll->setText(L("全部采用"));
    apply();
}

void AgentPopover::scheduleApply()
{
    // Coalesces bursts, and never deletes a row while its own button is still being clicked.
    m_pendingApply.schedule();
}

void AgentPopover::apply()
{
    // Defaults is read every time; the switch only mirrors the stored value.
    const bool enabled = Defaults::shared().boolValue(agentEnabledKey, false);
    {
        // Blocked so that setting the switch emits no toggled, which would call setAgentEnabled
        // again.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(enabled);
    }
    const QList<WatchAgent::Item> &pending = m_agent.pending();
    // Exactly one page is visible: the off page when disabled, whatever is pending; the idle page
    // when enabled with nothing pending; otherwise the list.
    m_branch = !enabled ? Branch::disabled : pending.isEmpty() ? Branch::idle : Branch::list;
    m_disabledPage->setVisible(m_branch == Branch::disabled);
    m_idlePage->setVisible(m_branch == Branch::idle);
    m_listPage->setVisible(m_branch == Branch::list);

    if (m_branch == Branch::idle) {
        QStringList names;
        for (const QString &folder : m_agent.watchedFolders())
            names << QFileInfo(folder).fileName();
        m_watching->setText(L("正盯着 %@", names.join(QStringLiteral(" · "))));
        // With no watched folders, the line is hidden rather than showing an empty list.
        m_watching->setVisible(!names.isEmpty());
    }
    if (m_branch == Branch::list) {
        m_count->setText(L("%lld 个待确认", qint64(pending.size())));
        applyRows();
    }
    // Only as its own window does the popover size itself; inside a parent, that parent's layout
    // decides.
    if (isWindow())
        fitToContent();
}

QSize AgentPopover::contentSize() const
{
    // Polishing and activating first makes the size hints reflect the current texts and visible
    // page before they are measured.
    ensurePolished();
    layout()->activate();
    // Uses the height at the fixed width when wrapped text makes height depend on width, then
    // keeps it between the layout's minimum and maxHeight.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(fixedWidth)
                                                     : layout()->totalSizeHint().height();
    return {fixedWidth, std::clamp(height, layout()->totalMinimumSize().height(), maxHeight)};
}

void AgentPopover::fitToContent()
{
    resize(contentSize());
    // Moved back on screen only while shown; a hidden window has no placement to correct yet.
    if (isVisible())
        keepOnScreen();
}

void AgentPopover::keepOnScreen()
{
    const QRect frame = frameGeometry();
    // The screen under the frame's centre is used, else the widget's own screen; with neither,
    // nothing moves.
    QScreen *at = QGuiApplication::screenAt(frame.center());
    if (!at)
        at = screen();
    if (!at)
        return;
    const QRect available = at->availableGeometry();
    QPoint topLeft = frame.topLeft();
    // Keeps the right and bottom edges inside the available area, and the left and top win when
    // the frame is larger. For example, with available x 0 to 1919, a 400-wide frame at x 1700
    // moves to 1520.
    topLeft.setX(std::clamp(topLeft.x(), available.left(),
                            std::max(available.left(), available.right() - frame.width() + 1)));
    topLeft.setY(std::clamp(topLeft.y(), available.top(),
                            std::max(available.top(), available.bottom() - frame.height() + 1)));
    if (topLeft != frame.topLeft())
        move(pos() + topLeft - frame.topLeft());
}

// Reuses the row of each id still pending, creates rows for new ids and deletes the rest, keeping
// the rows in the agent's pending order.
void AgentPopover::applyRows()
{
    const QList<WatchAgent::Item> &pending = m_agent.pending();
    QHash<QUuid, ProposalRow *> kept;
    for (int index = 0; index < pending.size(); ++index) {
        const WatchAgent::Item &item = pending[index];
        // take removes each reused row from the old map, so after the loop the map holds only the
        // rows of proposals that are gone.
        ProposalRow *row = m_rowById.take(item.id);
        if (row) {
            row->apply(item);
            // Taken out and re-inserted at its index, so a row follows its proposal when the order
            // changes.
            m_rows->removeWidget(row); // put back in its place below
        } else {
            row = new ProposalRow(m_agent, item, m_rowsHost);
            // Shown now, not once the host is next shown: a layout counts only rows that
            // are not hidden, and the list's height is measured below.
            row->show();
        }
        // Inserting at index keeps every row ahead of the trailing stretch.
        m_rows->insertWidget(index, row);
        kept.insert(item.id, row);
    }
    for (ProposalRow *gone : std::as_const(m_rowById)) {
        // Hidden at once, so the layout stops counting it; deleted later rather than now, since
        // this may run while the row is still handling its own events.
        gone->hide();
        gone->deleteLater();
    }
    m_rowById = kept;
    // The list is as tall as its rows, up to its limit; beyond that it scrolls.
    // The header, the divider and the list's header row take their part of the limit:
    // measured piece by piece, as the popover's layout still holds the list's old height.
    const int chrome = layout()->itemAt(0)->sizeHint().height() + layout()->itemAt(1)->sizeHint().height()
                       + m_listPage->layout()->itemAt(0)->sizeHint().height() + 2 * frameWidth();
    // The rows are as tall as they are at the popover's width: a wrapped name takes lines.
    const int width = fixedWidth - 2 * frameWidth();
    const int rowsHeight = m_rows->hasHeightForWidth() ? m_rows->totalHeightForWidth(width)
                                                       : m_rows->totalSizeHint().height();
    // Takes the smallest of the list's cap, the room left under maxHeight and the rows' own
    // height. For example, with room 420 and a cap of 360, rows of 300 give 300, and rows of 500
    // give 360 and scroll.
    m_scroll->setFixedHeight(std::min({maxListHeight, maxHeight - chrome, rowsHeight}));
}

void AgentPopover::setAgentEnabled(bool on)
{
    // Stored first, so everything that follows the setting agrees before the agent moves.
    Defaults::shared().setValue(agentEnabledKey, on);
    // The pages are redrawn through the coalesced apply, not at once.
    if (on)
        m_agent.start();
    else
        m_agent.stop();
    scheduleApply();
}

void AgentPopover::acceptAll()
{
    // Copied first, because each accept may change the pending list while it is being walked.
    const QList<WatchAgent::Item> snapshot = m_agent.pending();
    for (const WatchAgent::Item &item : snapshot)
        m_agent.accept(item);
}

void AgentPopover::makeWindow()
{
    // On Wayland the popover is a tool window that hides itself when deactivated. Elsewhere it is
    // a popup window, which the system closes on a click outside it.
    m_closesOnDeactivate = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    setWindowFlags(m_closesOnDeactivate ? (Qt::Tool | Qt::FramelessWindowHint)
                                        : (Qt::Popup | Qt::FramelessWindowHint));
    setFrameShape(QFrame::StyledPanel);
    adjustSize();
}

qint64 AgentPopover::msSinceHidden() const
{
    // A popover never hidden reads as the largest value, so "hidden just now" checks fail before
    // the first hide.
    return m_hidden.isValid() ? m_hidden.elapsed() : std::numeric_limits<qint64>::max();
}

bool AgentPopover::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        if (m_closesOnDeactivate)
            hide();
        break;
    case QEvent::Hide:
        // Starts the clock that msSinceHidden reads.
        m_hidden.start();
        break;
    case QEvent::Show:
        // Applied at once rather than scheduled, so the popover shows current content and size as
        // it opens.
        apply(); // the folders may have come or gone meanwhile
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

void AgentPopover::keyPressEvent(QKeyEvent *event)
{
    // Escape hides the popover only when it is a window; otherwise the key goes on to the base
    // class.
    if (event->key() == Qt::Key_Escape && isWindow()) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}
