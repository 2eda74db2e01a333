/*
 * Builds the window's top row and wires it both ways to BrowserState. User actions on the filter
 * field, content search, view-mode and layout segments, inspector toggle and new-folder button
 * call into the state. The show methods bring the controls back in line when the state changes.
 * The filter field writes the active pane's filter and mirrors ActivePaneSummary's filter text.
 * The layout buttons map to allPaneLayouts() by position. The constructor calls showFilter,
 * showViewMode and showLayout once, so the controls start out matching the state.
 */
#include "TopBar.h"

#include "BrowserState.h"
#include "Localization.h"
#include "PaneState.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

// A row of checkable icon buttons that reads as one segmented control.
QWidget *segment(QButtonGroup *group, const QStringList &symbols, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Each button's id is its index in symbols. Callers rely on this: view mode 0 is list, and
    // layout ids index allPaneLayouts().
    for (int i = 0; i < symbols.size(); ++i) {
        auto *button = new QToolButton(box);
        Kit::setIcon(button, symbols.at(i));
        button->setCheckable(true);
        button->setAutoRaise(true);
        // Expanding buttons share the segment's width evenly, for example 44 px each in the 88 px
        // view-mode segment.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button, i);
        row->addWidget(button);
    }
    // Exclusive: checking one button unchecks the others.
    group->setExclusive(true);
    return box;
}

// The order must match allPaneLayouts(), since a button's id is used as an index into it when
// clicked and when shown.
const QStringList layoutSymbols = {QStringLiteral("square"), QStringLiteral("rectangle.split.2x1"),
                                   QStringLiteral("rectangle.split.3x1"),
                                   QStringLiteral("rectangle.split.2x2")};

} // namespace

TopBar::TopBar(BrowserState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_filter(new QLineEdit),
      m_clear(Kit::iconButton(QStringLiteral("xmark.circle.fill"))),
      m_contentSearch(Kit::iconButton(QStringLiteral("text.magnifyingglass"), this)),
      m_viewModeGroup(new QButtonGroup(this)),
      m_layoutGroup(new QButtonGroup(this)),
      m_inspector(Kit::iconButton(QStringLiteral("info.circle"), this)),
      m_newFolder(Kit::iconButton(QStringLiteral("folder.badge.plus"), this))
{
    setObjectName(QStringLiteral("topBar"));
    m_filter->setObjectName(QStringLiteral("filterField"));
    m_clear->setObjectName(QStringLiteral("filterClear"));
    m_inspector->setObjectName(QStringLiteral("inspectorToggle"));
    m_contentSearch->setObjectName(QStringLiteral("contentSearchButton"));
    m_contentSearch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_newFolder->setObjectName(QStringLiteral("newFolder"));

    // The filter capsule: magnifier, field, clear button on the control background.
    auto *capsule = new Kit::Card(this);
    capsule->setObjectName(QStringLiteral("filterCapsule"));
    capsule->setNeutral();
    auto *capsuleRow = new QHBoxLayout(capsule);
    capsuleRow->setContentsMargins(Kit::Space::normal, Kit::Space::tight, Kit::Space::normal,
                                   Kit::Space::tight);
    capsuleRow->setSpacing(Kit::Space::tight);
    auto *magnifier = new Kit::SymbolView(QStringLiteral("magnifyingglass"), 12, capsule);
    magnifier->setTint(Kit::Tint::gray);
    capsuleRow->addWidget(magnifier);
    // The field and the clear button were made without a parent; here they join the capsule.
    m_filter->setParent(capsule);
    m_filter->setFrame(false);
    m_filter->setFixedWidth(150);
    m_filter->setAttribute(Qt::WA_MacShowFocusRect, false);
    // For the field alone: a rule without a selector would also reach its context menu
    // (a child of the field), whose transparent background shows up black.
    m_filter->setStyleSheet(QStringLiteral("QLineEdit { background: transparent }"));
    capsuleRow->addWidget(m_filter);
    m_clear->setParent(capsule);
    Kit::fitClearButton(m_clear, m_filter, 12);
    capsuleRow->addWidget(m_clear);
    // A radius of half the height gives rounded ends; for example, a capsule 28 px tall gets
    // radius 14.
    capsule->setRadius(capsule->sizeHint().height() / 2);

    m_viewModes = segment(m_viewModeGroup, {QStringLiteral("list.bullet"), QStringLiteral("square.grid.2x2")},
                          this);
    m_viewModes->setObjectName(QStringLiteral("viewModeSegment"));
    m_viewModes->setFixedWidth(88);
    m_layouts = segment(m_layoutGroup, layoutSymbols, this);
    m_layouts->setObjectName(QStringLiteral("layoutSegment"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Kit::Space::margin, 7, Kit::Space::margin, 7);
    row->setSpacing(Kit::Space::normal);
    row->addWidget(capsule);
    row->addWidget(m_contentSearch);
    row->addStretch(1);
    row->addWidget(m_viewModes);
    row->addWidget(m_layouts);
    row->addWidget(m_inspector);
    row->addWidget(m_newFolder);

    Kit::retranslate(this, [this] {
        m_filter->setPlaceholderText(L("筛选当前栏"));
        Kit::name(m_filter, L("筛选当前栏"));
        Kit::name(m_clear, L("清除筛选"));
        m_contentSearch->setText(L("搜索内容"));
        // The shortcut belongs to the menu item that raises the same flag.
        Kit::name(m_contentSearch, L("搜索文件名和本地抽取内容（Ctrl+Shift+F）"), true);
        Kit::name(m_viewModeGroup->button(0), L("列表"));
        Kit::name(m_viewModeGroup->button(1), L("图标"));
        const QString layoutHelp = L("窗格布局：单栏 / 双栏 / 品字（三） / 田字（四）—— 多窗格间可互相拖文件");
        m_layouts->setToolTip(layoutHelp);
        Kit::name(m_layouts, L("窗格布局"));
        const QStringList names = {L("单栏"), L("双栏"), L("品字（三）"), L("田字（四）")};
        // The names go to buttons 0 to 3 by index, in the same order as layoutSymbols.
        for (int i = 0; i < names.size(); ++i)
            Kit::name(m_layoutGroup->button(i), names.at(i));
        Kit::name(m_newFolder, L("新建文件夹"));
        // Run here so the inspector button's name follows the language; this also sets its icon.
        showInspector();
    });

    // Only the user's typing writes the filter; following another pane does not echo back.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &text) {
        // ActivePaneSummary then reports the new text, and showFilter leaves the field alone
        // because the text is equal.
        m_state.activePane()->setFilterText(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Clearing goes through the pane; the field and the clear button follow through
        // showFilter.
        if (PaneState *pane = m_state.activePaneIfAny())
            pane->setFilterText(QString());
    });
    connect(m_contentSearch, &QToolButton::clicked, this, [this] {
        m_state.sheets().setShowContentSearch(true);
    });
    connect(m_viewModeGroup, &QButtonGroup::idClicked, this, [this](int id) {
        // Id 0 is list; any other id is icon.
        m_state.setViewMode(id == 0 ? ViewMode::List : ViewMode::Icon);
    });
    connect(m_layoutGroup, &QButtonGroup::idClicked, this, [this](int id) {
        const PaneLayout chosen = allPaneLayouts().at(id);
        // Clicking the layout that is already checked changes nothing.
        if (chosen != m_state.layout())
            m_state.setLayout(chosen);
    });
    connect(m_inspector, &QToolButton::clicked, this, [this] {
        // Flips the flag; showInspectorChanged then updates the icon and name through
        // showInspector.
        m_state.sheets().setShowInspector(!m_state.sheets().showInspector());
    });
    connect(m_newFolder, &QToolButton::clicked, this, [this] { m_state.editing().newFolder(); });

    connect(&m_state.summary(), &ActivePaneSummary::filterTextChanged, this, &TopBar::showFilter);
    // Switching panes shows the new active pane's filter.
    connect(&m_state, &BrowserState::activePaneChanged, this, &TopBar::showFilter);
    // A change in the number of panes can hide or show the view-mode segment.
    connect(&m_state, &BrowserState::panesChanged, this, &TopBar::showViewMode);
    connect(&m_state, &BrowserState::viewModeChanged, this, &TopBar::showViewMode);
    connect(&m_state, &BrowserState::layoutChanged, this, &TopBar::showLayout);
    connect(&m_state.sheets(), &WindowSheets::showInspectorChanged, this, &TopBar::showInspector);
    showFilter();
    showViewMode();
    showLayout();
}

void TopBar::showFilter()
{
    const QString text = m_state.summary().filterText();
    // Setting equal text would move the cursor to the end while the user types.
    if (m_filter->text() != text)
        m_filter->setText(text);
    // The clear button shows only while there is text to clear.
    m_clear->setVisible(!text.isEmpty());
}

void TopBar::showViewMode()
{
    // Several panes always show lists, so the segment is shown only with one pane or none.
    m_viewModes->setVisible(m_state.panes().size() <= 1);
    // setChecked does not emit idClicked, so showing the mode never writes it back.
    m_viewModeGroup->button(m_state.viewMode() == ViewMode::Icon ? 1 : 0)->setChecked(true);
}

void TopBar::showLayout()
{
    // The layout's position in allPaneLayouts() picks the button, matching the ids given by
    // segment.
    m_layoutGroup->button(int(allPaneLayouts().indexOf(m_state.layout())))->setChecked(true);
}

void TopBar::showInspector()
{
    const bool shown = m_state.sheets().showInspector();
    // The icon and name describe what a click does next: hide while the inspector is shown, show
    // while it is hidden.
    Kit::setIcon(m_inspector, shown ? QStringLiteral("sidebar.right") : QStringLiteral("info.circle"));
    Kit::name(m_inspector, shown ? L("隐藏检查器") : L("显示检查器"));
}
