#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
namespace Kit {
class Spinner;
}
class QPlainTextEdit;
class QPushButton;
class Updater;

// Shows an update check: checking, a newer release with its notes, up to date, the
// failure with its reason, or where updates come from when no feed is configured. Every
// state has one look: the application's icon beside the texts, the buttons below. While
// the check runs a busy indicator turns and the button is "取消", which stops the check
// and closes the dialog. Its "前往下载页" opens the release's page (http(s) only) through
// `openPage`.
class UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int dialogWidth = 440;
    static constexpr int iconSide = 48;

    UpdateDialog(Updater &updater, std::function<void(const QUrl &)> openPage, QWidget *parent = nullptr);

    // The menu command: starts a check of the shared updater and shows it in a new dialog.
    static UpdateDialog *checkNow(QWidget *parent);

private:
    void refresh();

    Updater &m_updater;
    std::function<void(const QUrl &)> m_openPage;
    QLabel *m_icon;
    QLabel *m_headline;
    QLabel *m_detail;
    Kit::Spinner *m_busy;
    QPlainTextEdit *m_notes;
    QPushButton *m_download;
    QPushButton *m_close;
};
