/*
 * Fills the window's bottom row from BrowserState: the status text, an Open With button while a
 * file went unopened, a removable tag-filter chip, and the active pane's selection and free space.
 * A single apply method sets every part from the current state, and it runs on each related
 * signal. Selection and free space belong to whichever pane is active, so bindPane swaps the two
 * per-pane connections whenever the active pane or the pane list changes, then applies once.
 */
#include "StatusBar.h"

#include "BrowserState.h"
#include "DisplayHelpers.h"
#include "list/FileContextMenu.h"
#include "Localization.h"
#include "PaneState.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

StatusBar::StatusBar(BrowserState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_status(new Kit::ElidingLabel(this)),
      m_openWith(new QToolButton(this)),
      m_tagChip(new QToolButton(this)),
      m_selection(Kit::plainLabel({}, this)),
      m_freeSpace(Kit::plainLabel({}, this))
{
    setObjectName(QStringLiteral("statusBar"));
    m_status->setObjectName(QStringLiteral("statusText"));
    m_openWith->setObjectName(QStringLiteral("statusOpenWith"));
    m_tagChip->setObjectName(QStringLiteral("tagChip"));
    m_selection->setObjectName(QStringLiteral("selectionText"));
    m_freeSpace->setObjectName(QStringLiteral("freeSpace"));

    Kit::setTextRole(m_status, Kit::TextRole::caption);
    Kit::setTextLevel(m_status, Kit::Level::secondary);
    // Ignored width means a long message never widens the bar; the eliding label cuts it to fit
    // instead.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_openWith->setAutoRaise(true);
    Kit::setTextRole(m_openWith, Kit::TextRole::caption);
    m_tagChip->setAutoRaise(true);
    m_tagChip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_tagChip->setIconSize({12, 12});
    Kit::setIcon(m_tagChip, QStringLiteral("xmark.circle.fill"));
    Kit::setTextRole(m_tagChip, Kit::TextRole::caption);
    for (QLabel *label : {m_selection, m_freeSpace}) {
        Kit::setTextRole(label, Kit::TextRole::caption);
        Kit::setTextLevel(label, Kit::Level::tertiary);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Kit::Space::margin, 5, Kit::Space::margin, 5);
    row->setSpacing(Kit::Space::wide);
    // The status takes all the space the other parts leave.
    row->addWidget(m_status, 1);
    row->addWidget(m_openWith);
    row->addWidget(m_tagChip);
    row->addWidget(m_selection);
    row->addWidget(m_freeSpace);

    // An empty tag clears the filter; tagFilterChanged then runs apply, which hides the chip.
    connect(m_tagChip, &QToolButton::clicked, this, [this] { m_state.setTagFilter(QString()); });
    connect(m_openWith, &QToolButton::clicked, this, &StatusBar::showOpenWith);
    connect(&m_state, &BrowserState::statusChanged, this, &StatusBar::apply);
    connect(&m_state, &BrowserState::tagFilterChanged, this, &StatusBar::apply);
    connect(&m_state.summary(), &ActivePaneSummary::selectedSizeTextChanged, this, &StatusBar::apply);
    connect(&m_state, &BrowserState::activePaneChanged, this, &StatusBar::bindPane);
    connect(&m_state, &BrowserState::panesChanged, this, &StatusBar::bindPane);
    Kit::retranslate(this, [this] { apply(); });
    bindPane();
}

// Follows the selection and free space of whichever pane is active now.
void StatusBar::bindPane()
{
    // The old pane's connections go first, so a pane that is no longer active stops updating the
    // bar.
    for (const auto &connection : std::as_const(m_paneConnections))
        disconnect(connection);
    m_paneConnections.clear();
    // With no active pane no connections are made, and apply hides the selection and the free
    // space.
    if (PaneState *pane = m_state.activePaneIfAny()) {
        m_paneConnections << connect(pane, &PaneState::selectionChanged, this, &StatusBar::apply)
                          << connect(pane, &PaneState::freeSpaceChanged, this, &StatusBar::apply);
    }
    apply();
}

void StatusBar::apply()
{
    m_status->setText(m_state.status());
    // A message cut to fit the line is read whole by pointing at it.
    m_status->setToolTip(m_state.status());
    m_openWith->setVisible(!m_state.unopened().isEmpty());
    // Set on every apply, even while hidden, so the text is current after a language change.
    m_openWith->setText(L("打开方式…"));

    const QString &tag = m_state.tagFilter();
    m_tagChip->setVisible(!tag.isEmpty());
    if (!tag.isEmpty()) {
        const QString text = L("标签:%@", tagDisplay(tag));
        // The shown text is escaped for mnemonics, and the accessible name gets the plain text.
        m_tagChip->setText(Kit::escapeMnemonic(text));
        m_tagChip->setAccessibleName(text);
    }

    PaneState *pane = m_state.activePaneIfAny();
    // With no pane the count is 0, so the selection label is hidden.
    const qsizetype selected = pane ? pane->selection().size() : 0;
    m_selection->setVisible(selected > 0);
    if (selected > 0) {
        const QString size = m_state.summary().selectedSizeText();
        // With a size of "1.2 MB", " · 1.2 MB" follows the count. An empty size leaves the count
        // alone.
        const QString suffix = size.isEmpty() ? QString() : QStringLiteral(" · ") + size;
        m_selection->setText(L("选中 %lld%@", countStr(selected), suffix));
    }

    const QString freeSpace = pane ? pane->freeSpace() : QString();
    // An empty free-space text hides the label.
    m_freeSpace->setVisible(!freeSpace.isEmpty());
    m_freeSpace->setText(freeSpace);
}

// The applications able to open the file nothing opened, as the file menu's Open With.
void StatusBar::showOpenWith()
{
    // The path is read again at click time; if it is empty by then, no menu opens.
    const QString path = m_state.unopened();
    if (path.isEmpty())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("statusOpenWithMenu"));
    // The menu deletes itself once closed, so each click builds a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FileContextMenu::fillOpenWith(m_state, path, menu);
    // Opens at the button's top-left corner, mapped to screen coordinates.
    menu->popup(m_openWith->mapToGlobal(QPoint(0, 0)));
}
