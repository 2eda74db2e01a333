#include "SettingsLauncher.h"

#include "AppHooks.h"
#include "CollaborationStore.h"
#include "ContentIndex.h"
#include "NamingTemplate.h"
#include "Opener.h"
#include "Store.h"
#include "WatchAgent.h"
#include "settings/SettingsWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QSystemTrayIcon>

namespace SettingsLauncher {

namespace {

QPointer<SettingsWindow> &current()
{
    static QPointer<SettingsWindow> window;
    return window;
}

// A folder chooser; `message`, when given, is shown in the dialog, below its controls:
// why the folder is asked for.
std::optional<QString> chooseFolder(QWidget *parent, const QString &title, const QString &message = {})
{
    QFileDialog dialog(parent, title, QDir::homePath());
    dialog.setObjectName(QStringLiteral("folderPicker"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Qt's own detail view dates its rows by the system's locale, whatever the interface
    // language: the list shows the names alone.
    dialog.setViewMode(QFileDialog::List);
    if (!message.isEmpty()) {
        // A dialog of the desktop's own could not show the message.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            auto *label = new QLabel(message, &dialog);
            label->setObjectName(QStringLiteral("folderPickerMessage"));
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

SettingsServices services()
{
    SettingsServices s;
    s.store = &Store::shared();
    s.agent = &WatchAgent::shared();
    s.contentIndex = &ContentIndex::shared();
    s.naming = &NamingStore::shared();
    s.collaboration = &CollaborationStore::shared();
    s.chooseFolder = [](QWidget *parent, const QString &title) { return chooseFolder(parent, title); };
    // "添加工作区…" asks through the same chooser, over the window in front.
    s.collaboration->setFolderPicker([](const QString &buttonTitle, const QString &message) {
        return chooseFolder(QApplication::activeWindow(), buttonTitle, message);
    });
    s.openUrl = [](const QUrl &url) { Opener::openUrl(url); };
    s.setTrayItemVisible = [](bool visible) {
        if (AppHooks::shared().menuBarVisibilityUpdater)
            AppHooks::shared().menuBarVisibilityUpdater(visible);
    };
    s.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    s.mcpCommand = McpClientConfig::locate();
    return s;
}

void open()
{
    QPointer<SettingsWindow> &window = current();
    if (!window) {
        window = new SettingsWindow(services());
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

SettingsWindow *window()
{
    return current();
}

} // namespace SettingsLauncher
