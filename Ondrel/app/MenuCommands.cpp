/*
 * Builds one window's menu bar from pairs of id and zh-Hans source text: each action is kept by
 * id, and each menu or action keeps its source key so that retranslate can reset every title when
 * the localization revision changes. Commands run lambdas against the window's BrowserState, and
 * clipboard sends undo, copy, cut and paste to a focused text editor before the files. Enabled
 * states are recomputed from the undo history and from the active pane, whose connections are
 * dropped and remade whenever the active pane or the set of panes changes. build must run before
 * retranslate and watchActivePane, because both look actions up by id and use the result without a
 * null check.
 */
#include "MenuCommands.h"

#include "BrowserState.h"
#include "Localization.h"
#include "PaneState.h"
#include "SortKey.h"
#include "TrashPrompts.h"
#include "WatchAgent.h"
#include "agent/AgentTray.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Turns a modifier-and-key combination into a one-chord sequence for the shortcut lists passed to
// add.
QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

// Texts that come from data must not turn a character into a mnemonic.
QString escapedMnemonics(QString text)
{
    // Doubling every '&' keeps it literal: "A&B" becomes "A&&B", which the menu shows as A&B.
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

// The window is the QObject parent, so the commands go with it; the menu bar starts without a
// parent until the window takes it over, and TrashPrompts is a child of this object.
MenuCommands::MenuCommands(BrowserState &state, QMainWindow *window, AppActions app)
    : QObject(window), m_state(state), m_window(window), m_app(std::move(app)), m_bar(new QMenuBar),
      m_trashPrompts(new TrashPrompts(state, window, this))
{
    m_bar->setObjectName(QStringLiteral("menuBar"));
    // build creates menus and actions without text; retranslate right after gives each one its
    // title.
    build();
    retranslate();

    connect(&Loc::shared(), &Loc::revisionChanged, this, &MenuCommands::retranslate);
    // Both signals re-point the pane connections, since either can leave a different pane active.
    connect(&m_state, &BrowserState::activePaneChanged, this, &MenuCommands::watchActivePane);
    connect(&m_state, &BrowserState::panesChanged, this, &MenuCommands::watchActivePane);
    connect(&m_state.undoHistory(), &UndoHistory::stepsChanged, this, &MenuCommands::updateEnabled);
    connect(&m_state.undoHistory(), &UndoHistory::undoNameChanged, this, &MenuCommands::updateUndoTitle);
    // Wires the pane active at construction and sets the first enabled states.
    watchActivePane();
}

MenuCommands::~MenuCommands()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_paneConnections))
        disconnect(connection);
    // A menu bar the window never took is ours to delete.
    if (!m_bar->parent())
        delete m_bar;
}

QMenu *MenuCommands::menu(const QString &id) const
{
    // Returns nullptr for an id that build never used.
    return m_menus.value(id);
}

QAction *MenuCommands::action(const QString &id) const
{
    // Returns nullptr for an unknown id; the update methods dereference it, so their ids must
    // match those in build.
    return m_actions.value(id);
}

QList<QAction *> MenuCommands::actions() const
{
    return m_actions.values();
}

QMenu *MenuCommands::addMenu(QWidget *parent, const QString &id, const QString &key)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(id);
    // Any parent that is not a menu bar is taken to be a QMenu.
    if (auto *bar = qobject_cast<QMenuBar *>(parent))
        bar->addMenu(menu);
    else
        static_cast<QMenu *>(parent)->addMenu(menu);
    m_menus.insert(id, menu);
    // Menus are never undo-formatted, so only the key is recorded.
    m_texts.insert(menu, {key});
    return menu;
}

QAction *MenuCommands::add(QMenu *menu, const QString &id, const QString &key,
                           std::function<void()> run, const QList<QKeySequence> &shortcuts)
{
    // The action belongs to this object rather than to the menu; its text stays empty until
    // retranslate.
    auto *action = new QAction(this);
    action->setObjectName(id);
    action->setShortcuts(shortcuts);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    menu->addAction(action);
    // A repeated id would replace the earlier entry, leaving the older action in its menu but no
    // longer found by id.
    m_actions.insert(id, action);
    m_texts.insert(action, {key});
    return action;
}

void MenuCommands::build()
{
    BrowserState &s = m_state;

    QMenu *file = addMenu(m_bar, QStringLiteral("fileMenu"), QStringLiteral("文件"));
    add(file, QStringLiteral("newWindow"), QStringLiteral("新建窗口"), [this] {
        if (m_app.newWindow)
            m_app.newWindow();
    }, {keys(Qt::CTRL | Qt::Key_N)});
    file->addSeparator();
    add(file, QStringLiteral("cycleLayout"), QStringLiteral("切换窗格布局"), [&s] {
        // Steps through the ring: Dual (index 1) gives TriPin, Quad (index 3) gives (3+1)%4 = 0,
        // Single. A layout not in the ring gives indexOf -1, hence index 0, Single.
        const QList<PaneLayout> ring{PaneLayout::Single, PaneLayout::Dual, PaneLayout::TriPin, PaneLayout::Quad};
        s.setLayout(ring.at((ring.indexOf(s.layout()) + 1) % ring.size()));
    }, {keys(Qt::CTRL | Qt::Key_T)});
    QMenu *layouts = addMenu(file, QStringLiteral("layoutMenu"), QStringLiteral("窗格布局"));
    const struct { const char *id; const char *key; PaneLayout layout; Qt::Key digit; } layoutItems[] = {
        {"layoutSingle", "单栏", PaneLayout::Single, Qt::Key_1},
        {"layoutDual", "双栏", PaneLayout::Dual, Qt::Key_2},
        {"layoutTriPin", "品字（三栏）", PaneLayout::TriPin, Qt::Key_3},
        {"layoutQuad", "田字（四宫格）", PaneLayout::Quad, Qt::Key_4},
    };
    for (const auto &item : layoutItems) {
        // Copied into the lambda by value because the table is local to build and gone when the
        // action fires.
        const PaneLayout layout = item.layout;
        add(layouts, QString::fromLatin1(item.id), QString::fromUtf8(item.key),
            [&s, layout] { s.setLayout(layout); }, {keys(Qt::CTRL | Qt::ALT | item.digit)});
    }
    add(file, QStringLiteral("collapse"), QStringLiteral("收起为单栏"), [this] { collapseOrClose(); },
        {keys(Qt::CTRL | Qt::Key_W)});
    file->addSeparator();
    add(file, QStringLiteral("newFolder"), QStringLiteral("新建文件夹"), [&s] { s.editing().newFolder(); },
        {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N)});
    add(file, QStringLiteral("newFolderWithSelection"), QStringLiteral("以选中项新建文件夹"),
        [&s] { s.editing().newFolderWithSelection(); }, {keys(Qt::CTRL | Qt::ALT | Qt::Key_N)});
    file->addSeparator();
    add(file, QStringLiteral("showInfo"), QStringLiteral("显示简介"), [&s] { s.sheets().setShowInspector(true); },
        {keys(Qt::CTRL | Qt::Key_I)});
    // Uses activePane() without a check; updateEnabled enables this item only while the active
    // pane has a selection.
    add(file, QStringLiteral("compress"), QStringLiteral("压缩"),
        [&s] { s.files().compress(s.activePane()->selection().values()); });
    add(file, QStringLiteral("open"), QStringLiteral("打开"), [&s] { s.openSelection(); },
        {keys(Qt::CTRL | Qt::Key_O)});
    file->addSeparator();
    add(file, QStringLiteral("trash"), QStringLiteral("移到废纸篓"), [this] { trashSelection(); },
        {keys(Qt::Key_Delete)});
    add(file, QStringLiteral("emptyTrash"), QStringLiteral("清空废纸篓…"),
        [this] { m_trashPrompts->confirmEmptyTrash(); });
    file->addSeparator();
    add(file, QStringLiteral("checkForUpdates"), QStringLiteral("检查更新…"), [this] {
        if (m_app.checkForUpdates)
            m_app.checkForUpdates(m_window);
    });
    add(file, QStringLiteral("quit"), QStringLiteral("退出"), [this] {
        if (m_app.quit)
            m_app.quit();
    }, {keys(Qt::CTRL | Qt::Key_Q)});

    QMenu *edit = addMenu(m_bar, QStringLiteral("editMenu"), QStringLiteral("编辑"));
    // The key holds a %@ placeholder for the undo name.
    QAction *undo = add(edit, QStringLiteral("undo"), QStringLiteral("撤销 %@"), [this, &s] {
        clipboard(TextEdit::Undo, [&s] { s.undoHistory().undo(); });
    }, {keys(Qt::CTRL | Qt::Key_Z)});
    // Marks the undo action so retranslate skips it and updateUndoTitle formats it instead.
    m_texts[undo].undo = true;
    edit->addSeparator();
    add(edit, QStringLiteral("copy"), QStringLiteral("拷贝"),
        [this, &s] { clipboard(TextEdit::Copy, [&s] { s.editing().copySel(); }); },
        {keys(Qt::CTRL | Qt::Key_C)});
    add(edit, QStringLiteral("cut"), QStringLiteral("剪切"),
        [this, &s] { clipboard(TextEdit::Cut, [&s] { s.editing().cutSel(); }); },
        {keys(Qt::CTRL | Qt::Key_X)});
    add(edit, QStringLiteral("paste"), QStringLiteral("粘贴"),
        [this, &s] { clipboard(TextEdit::Paste, [&s] { s.editing().paste(false); }); },
        {keys(Qt::CTRL | Qt::Key_V)});
    // In a text field there is nothing to move: a plain paste.
    add(edit, QStringLiteral("pasteMove"), QStringLiteral("粘贴为移动"),
        [this, &s] { clipboard(TextEdit::Paste, [&s] { s.editing().paste(true); }); },
        {keys(Qt::CTRL | Qt::ALT | Qt::Key_V)});
    add(edit, QStringLiteral("copyPath"), QStringLiteral("拷贝路径"), [&s] { s.editing().copyPath(); },
        {keys(Qt::CTRL | Qt::ALT | Qt::Key_C)});
    edit->addSeparator();
    add(edit, QStringLiteral("duplicate"), QStringLiteral("重复"), [&s] { s.files().duplicateSel(); },
        {keys(Qt::CTRL | Qt::Key_D)});
    edit->addSeparator();
    add(edit, QStringLiteral("settings"), QStringLiteral("设置…"), [this] {
        if (m_app.openSettings)
            m_app.openSettings();
    }, {keys(Qt::CTRL | Qt::Key_Comma)});

    QMenu *view = addMenu(m_bar, QStringLiteral("viewMenu"), QStringLiteral("显示"));
    add(view, QStringLiteral("viewList"), QStringLiteral("以列表显示"), [&s] { s.setViewMode(ViewMode::List); },
        {keys(Qt::CTRL | Qt::Key_1)});
    add(view, QStringLiteral("viewIcon"), QStringLiteral("以图标显示"), [&s] { s.setViewMode(ViewMode::Icon); },
        {keys(Qt::CTRL | Qt::Key_2)});
    view->addSeparator();
    add(view, QStringLiteral("toggleInspector"), QStringLiteral("切换简介栏"),
        [&s] { s.sheets().setShowInspector(!s.sheets().showInspector()); });
    add(view, QStringLiteral("toggleHidden"), QStringLiteral("切换隐藏文件"), [&s] {
        // The flag alone changes nothing shown; softRefresh then redraws the listing.
        s.setShowHidden(!s.showHidden());
        s.softRefresh();
    }, {keys(Qt::CTRL | Qt::Key_H)});
    // Always here, whatever becomes of the tray: the proposals stay reachable.
    QAction *agent = add(view, QStringLiteral("agentPopover"), QStringLiteral("后台盯梢"), [this] {
        if (m_window && m_app.showAgent)
            m_app.showAgent(m_window);
    });
    // Set once: without a showAgent callback the item stays disabled, since updateEnabled does not
    // touch it.
    agent->setEnabled(bool(m_app.showAgent));
    // Each change in the number of waiting proposals retitles the item.
    connect(&WatchAgent::shared(), &WatchAgent::pendingChanged, this, &MenuCommands::updateAgentTitle);
    view->addSeparator();
    QMenu *sort = addMenu(view, QStringLiteral("sortMenu"), QStringLiteral("排序方式"));
    const struct { const char *id; const char *key; SortKey sortKey; } sortItems[] = {
        {"sortName", "名称", SortKey::Name},
        {"sortSize", "大小", SortKey::Size},
        {"sortKind", "类型", SortKey::Kind},
        {"sortDate", "创建日期", SortKey::Date}, // the date the list shows
    };
    for (const auto &item : sortItems) {
        // Copied by value for the same reason as the layout items.
        const SortKey key = item.sortKey;
        add(sort, QString::fromLatin1(item.id), QString::fromUtf8(item.key),
            [&s, key] { s.activePane()->setSort(key); });
    }

    QMenu *go = addMenu(m_bar, QStringLiteral("goMenu"), QStringLiteral("前往"));
    // Each navigation item answers two shortcuts.
    add(go, QStringLiteral("back"), QStringLiteral("后退"), [&s] { s.activePane()->goBack(); },
        {keys(Qt::ALT | Qt::Key_Left), keys(Qt::CTRL | Qt::Key_BracketLeft)});
    add(go, QStringLiteral("forward"), QStringLiteral("前进"), [&s] { s.activePane()->goForward(); },
        {keys(Qt::ALT | Qt::Key_Right), keys(Qt::CTRL | Qt::Key_BracketRight)});
    add(go, QStringLiteral("up"), QStringLiteral("上层文件夹"), [&s] { s.activePane()->goUp(); },
        {keys(Qt::ALT | Qt::Key_Up)});
    add(go, QStringLiteral("openSelection"), QStringLiteral("打开"), [&s] { s.openSelection(); },
        {keys(Qt::ALT | Qt::Key_Down)});
    go->addSeparator();
    add(go, QStringLiteral("home"), QStringLiteral("个人"), [&s] { s.activePane()->go(QDir::homePath(), true); });
    add(go, QStringLiteral("goToFolder"), QStringLiteral("前往文件夹…"), [&s] { s.sheets().setShowGoTo(true); },
        {keys(Qt::CTRL | Qt::Key_L), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_G)});
    add(go, QStringLiteral("connectServer"), QStringLiteral("连接服务器…"),
        [&s] { s.sheets().setShowConnectServer(true); }, {keys(Qt::CTRL | Qt::Key_K)});

    QMenu *search = addMenu(m_bar, QStringLiteral("searchMenu"), QStringLiteral("搜索"));
    add(search, QStringLiteral("contentSearch"), QStringLiteral("搜索文件内容…"),
        [&s] { s.sheets().setShowContentSearch(true); }, {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
}

void MenuCommands::retranslate()
{
    // Menus get titles and actions get texts; the undo action is skipped because its text needs
    // the undo name.
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        if (auto *menu = qobject_cast<QMenu *>(it.key()))
            menu->setTitle(L(it->key));
        else if (auto *action = qobject_cast<QAction *>(it.key()); action && !it->undo)
            action->setText(L(it->key));
    }
    // These two titles carry live values, so they are rebuilt after the plain texts.
    updateUndoTitle();
    updateAgentTitle();
}

void MenuCommands::updateAgentTitle()
{
    // With the count of proposals waiting, as the tray item says it.
    action(QStringLiteral("agentPopover"))
        ->setText(escapedMnemonics(trayToolTip(int(WatchAgent::shared().pending().size()))));
}

void MenuCommands::updateUndoTitle()
{
    // With nothing to undo the title ends in the space before the empty name.
    action(QStringLiteral("undo"))->setText(escapedMnemonics(L("撤销 %@", m_state.undoHistory().undoName())));
}

void MenuCommands::watchActivePane()
{
    // Old connections are dropped first, so a pane that stopped being active no longer updates the
    // menus.
    for (const QMetaObject::Connection &connection : std::as_const(m_paneConnections))
        disconnect(connection);
    m_paneConnections.clear();
    // With no active pane nothing is connected, and updateEnabled then disables every
    // pane-dependent item.
    if (PaneState *pane = m_state.activePaneIfAny()) {
        for (auto changed : {&PaneState::selectionChanged, &PaneState::backChanged,
                             &PaneState::forwardChanged, &PaneState::currentChanged})
            m_paneConnections << connect(pane, changed, this, &MenuCommands::updateEnabled);
    }
    updateEnabled();
}

void MenuCommands::updateEnabled()
{
    const PaneState *pane = m_state.activePaneIfAny();
    const bool selected = pane && !pane->selection().isEmpty();
    // These items need a non-empty selection in the active pane; "open" and "openSelection" are
    // separate actions with the same title.
    for (const char *id : {"copyPath", "duplicate", "showInfo", "compress", "open", "trash", "openSelection"})
        action(QString::fromLatin1(id))->setEnabled(selected);
    action(QStringLiteral("undo"))->setEnabled(!m_state.undoHistory().steps().isEmpty());
    action(QStringLiteral("back"))->setEnabled(pane && !pane->back().isEmpty());
    action(QStringLiteral("forward"))->setEnabled(pane && !pane->forward().isEmpty());
    // "Up" is disabled at the root, after normalization: "/tmp/.." cleans to "/" and disables it.
    action(QStringLiteral("up"))->setEnabled(pane && QDir::cleanPath(pane->current()) != u"/");
}

QWidget *MenuCommands::focusedTextField() const
{
    if (!m_window)
        return nullptr;
    QWidget *focus = m_window->focusWidget();
    // Only these three editor classes count as text fields; any other focused widget leaves
    // commands on the files.
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
        || qobject_cast<QPlainTextEdit *>(focus))
        return focus;
    return nullptr;
}

void MenuCommands::clipboard(TextEdit edit, const std::function<void()> &onFiles)
{
    QWidget *field = focusedTextField();
    if (!field) {
        onFiles();
        return;
    }
    // A generic lambda, because the three editors share these method names but not a base class
    // that has them.
    const auto apply = [edit](auto *editor) {
        switch (edit) {
        case TextEdit::Undo: editor->undo(); break;
        case TextEdit::Copy: editor->copy(); break;
        case TextEdit::Cut: editor->cut(); break;
        case TextEdit::Paste: editor->paste(); break;
        }
    };
    // The cast order matches focusedTextField, so one branch always applies.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        apply(line);
    else if (auto *text = qobject_cast<QTextEdit *>(field))
        apply(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        apply(plain);
}

void MenuCommands::collapseOrClose()
{
    // Two or more panes collapse to one; a single pane closes the window instead.
    if (m_state.panes().size() >= 2)
        m_state.setLayout(PaneLayout::Single);
    else if (m_window)
        m_window->close();
}

void MenuCommands::trashSelection()
{
    // Delete in a text field or during an inline rename must never trash the selected files.
    if (focusedTextField() || !m_state.editing().editingRename().isEmpty())
        return;
    m_state.files().trash(m_state.activePane()->selection().values());
}
