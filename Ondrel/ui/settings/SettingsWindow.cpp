/*
 * Builds the settings window's tab pages and keeps them in step with two outside changes. The
 * constructor lays out the tab widget, calls build() once, and wires Ctrl+W, the shared Defaults
 * change signal and the localization revision signal. build() adds five fixed pages, then adds the
 * collaboration page when its setting is on. showCollaboration() inserts or deletes that one page
 * at index 2 and tracks it in m_collaboration. A language change only schedules rebuild() through
 * the coalesced call; rebuild() deletes every page and runs build() again, so the pages read the
 * new language and the first tab is selected.
 */
#include "SettingsWindow.h"

#include "AICollaborationSettings.h"
#include "AISettings.h"
#include "AboutSettings.h"
#include "Defaults.h"
#include "ExploreSettings.h"
#include "GeneralSettings.h"
#include "IntegrationSettings.h"
#include "Localization.h"
#include "kit/Icons.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
// Where the collaboration page goes: after General and the assistant page, which build() adds at 0
// and 1 before it calls showCollaboration().
constexpr int collaborationIndex = 2;
} // namespace

SettingsWindow::SettingsWindow(SettingsServices services, QWidget *parent)
    : QWidget(parent, Qt::Dialog), m_services(std::move(services)), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("settingsWindow"));
    setFixedSize(fixedSize);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setDocumentMode(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, Kit::Space::small, 0, 0);
    layout->addWidget(m_tabs);
    build();

    // Closes as the other windows do: Ctrl+W here, Escape in keyPressEvent().
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // Only the collaboration key matters here. showCollaboration() ignores a value that matches
    // what is already shown, so repeated change signals add or remove nothing.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        if (key == collaborationKey)
            showCollaboration(Defaults::shared().boolValue(collaborationKey, false));
    });
    // The language picker that caused the change is still running: rebuild afterwards.
    connect(&Loc::shared(), &Loc::revisionChanged, this, &SettingsWindow::scheduleRebuild);
}

void SettingsWindow::build()
{
    setWindowTitle(L("设置"));
    const auto add = [this](QWidget *page, const char *symbol, const QString &title) {
        m_tabs->addTab(page, Kit::icon(QString::fromLatin1(symbol)), title);
    };
    add(new GeneralSettings(m_services), "gearshape", L("通用"));
    add(new AISettings, "wand.and.stars", L("智能助手"));
    add(new IntegrationSettings, "macwindow.on.rectangle", L("系统集成"));
    add(new ExploreSettings(SettingsServices::makerUrl(), m_services.openUrl), "sparkles", L("探索"));
    add(new AboutSettings(SettingsServices::productUrl(), m_services.openUrl), "info.circle", L("关于"));
    // build() also runs after rebuild() has deleted every page, the collaboration page among them,
    // so the stale pointer is cleared first. Otherwise showCollaboration() would take the page as
    // shown and skip inserting the new one.
    m_collaboration = nullptr;
    showCollaboration(Defaults::shared().boolValue(collaborationKey, false));
    // Selects General, also after a rebuild, whichever tab was shown before.
    m_tabs->setCurrentIndex(0);
}

bool SettingsWindow::showPage(const QString &name)
{
    // A linear search by object name in tab order; the first match wins.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->widget(i)->objectName() == name) {
            m_tabs->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QWidget *SettingsWindow::currentPage() const
{
    return m_tabs->currentWidget();
}

// Escape reaches the window only when the focused control has no use for it (an open
// list of a combo box, for one, closes first).
void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindow::scheduleRebuild()
{
    m_pendingRebuild.schedule();
}

void SettingsWindow::rebuild()
{
    // Blocks the tab widget's signals while its pages are removed one by one, so no current-tab
    // change is reported for each page in between.
    const QSignalBlocker quiet(m_tabs);
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // removeTab only detaches the page from the tabs; deleting it frees it, the collaboration
        // page included, whose pointer build() then resets.
        delete page;
    }
    build();
}

void SettingsWindow::showCollaboration(bool shown)
{
    // Nothing to do when the page's presence already matches `shown`: m_collaboration is non-null
    // exactly while the page is among the tabs.
    if (shown == (m_collaboration != nullptr))
        return;
    if (shown) {
        // Dereferences m_services.collaboration, so the services must carry one whenever this
        // setting can be on.
        m_collaboration = new AICollaborationSettings(*m_services.collaboration, m_services.mcpCommand);
        m_tabs->insertTab(collaborationIndex, m_collaboration, Kit::icon(QStringLiteral("person.2.badge.gearshape")),
                          L("AI 协作"));
    } else {
        m_tabs->removeTab(m_tabs->indexOf(m_collaboration));
        // Deletes the page and nulls the pointer in one step, which keeps the presence test above
        // true to the tabs.
        delete std::exchange(m_collaboration, nullptr);
    }
}
