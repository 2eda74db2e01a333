/*
 * Builds a fixed-width dialog around one Updater and redraws it from the updater's state in
 * refresh(). refresh() runs at construction, on every stateChanged and on each localization
 * revision, and recomputes texts and visibility each time instead of keeping them. What the close
 * button does depends on the state at the moment of the click. The download button passes the
 * release page through UpdateFeed::safePage once more before handing it to openPage. checkNow ties
 * a self-deleting dialog to the shared updater and to QDesktopServices.
 */
#include "UpdateDialog.h"

#include "Localization.h"
#include "Updater.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

UpdateDialog::UpdateDialog(Updater &updater, std::function<void(const QUrl &)> openPage, QWidget *parent)
    : QDialog(parent),
      m_updater(updater),
      m_openPage(std::move(openPage)),
      m_icon(new QLabel(this)),
      m_headline(new QLabel(this)),
      m_detail(new QLabel(this)),
      m_busy(new Kit::Spinner(16, this)),
      m_notes(new QPlainTextEdit(this)),
      m_download(new QPushButton(this)),
      m_close(new QPushButton(this))
{
    setObjectName(QStringLiteral("updateDialog"));
    m_headline->setObjectName(QStringLiteral("updateHeadline"));
    m_detail->setObjectName(QStringLiteral("updateDetail"));
    m_notes->setObjectName(QStringLiteral("updateNotes"));
    m_download->setObjectName(QStringLiteral("updateDownload"));
    m_close->setObjectName(QStringLiteral("updateClose"));
    m_busy->setObjectName(QStringLiteral("updateBusy"));
    m_icon->setObjectName(QStringLiteral("updateIcon"));
    // The width is fixed while the labels wrap, so only the height follows adjustSize() in
    // refresh().
    setFixedWidth(dialogWidth);

    // Falls back to a kit icon when the application has set no window icon.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? Kit::icon(QStringLiteral("wand.and.stars"))
                                                              : QApplication::windowIcon();
    m_icon->setPixmap(appIcon.pixmap(iconSide, iconSide));
    m_icon->setFixedSize(iconSide, iconSide);

    // Feed texts are data: never markup.
    for (QLabel *label : {m_headline, m_detail}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QFont headline = m_headline->font();
    headline.setBold(true);
    m_headline->setFont(headline);
    Kit::setTextRole(m_detail, Kit::TextRole::callout);
    m_notes->setReadOnly(true);
    // Gives the notes room, and its stretch factor of 1 below gives it any spare height.
    m_notes->setMinimumHeight(140);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Kit::Space::normal);
    buttons->addStretch(1);
    buttons->addWidget(m_download);
    buttons->addWidget(m_close);
    // The icon on the left, the texts (and the busy indicator or the notes) beside it.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Kit::Space::normal);
    texts->addWidget(m_headline);
    texts->addWidget(m_detail);
    // The alignment keeps the spinner at its own size instead of stretching it across the column.
    texts->addWidget(m_busy, 0, Qt::AlignLeft);
    texts->addWidget(m_notes, 1);
    auto *body = new QHBoxLayout;
    body->setSpacing(Kit::Space::wide);
    body->addWidget(m_icon, 0, Qt::AlignTop);
    body->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Kit::Space::margin, Kit::Space::margin, Kit::Space::margin, Kit::Space::margin);
    layout->setSpacing(Kit::Space::wide);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // As the default button, Enter acts like clicking Close in whatever state the dialog is in.
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, [this] {
        // Only the checking state cancels the request and rejects; every other state accepts, idle
        // included, even though idle shows the cancel label.
        if (m_updater.state() == Updater::State::checking) {
            m_updater.cancel();
            reject();
        } else {
            accept();
        }
    });
    connect(m_download, &QPushButton::clicked, this, [this] {
        // The page is screened again from its string form; an empty result or a missing opener
        // makes the click do nothing.
        const QUrl page = UpdateFeed::safePage(m_updater.release().page.toString());
        if (!page.isEmpty() && m_openPage)
            m_openPage(page);
    });
    connect(&m_updater, &Updater::stateChanged, this, &UpdateDialog::refresh);
    // A language change redraws every text, because refresh() sets the title and button labels
    // each time.
    connect(&Loc::shared(), &Loc::revisionChanged, this, &UpdateDialog::refresh);
    // The first draw, so the dialog has texts before any signal arrives.
    refresh();
}

UpdateDialog *UpdateDialog::checkNow(QWidget *parent)
{
    // The dialog deletes itself on close, so the returned pointer is valid only while the dialog
    // is open.
    auto *dialog = new UpdateDialog(Updater::shared(), [](const QUrl &page) { QDesktopServices::openUrl(page); }, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // check() runs before show(): without a feed it sets noFeed at once, and the connection made
    // in the constructor has already redrawn the dialog.
    Updater::shared().check();
    dialog->show();
    return dialog;
}

void UpdateDialog::refresh()
{
    using State = Updater::State;
    const State state = m_updater.state();
    const UpdateRelease &release = m_updater.release();
    setWindowTitle(L("检查更新"));
    m_download->setText(L("前往下载页"));
    // Before its check starts the dialog says it checks, as it does while it checks.
    const bool checking = state == State::checking || state == State::idle;
    m_close->setText(checking ? L("取消") : L("好"));
    QString headline;
    QString detail;
    switch (state) {
    case State::idle:
    case State::checking:
        headline = L("正在检查更新…");
        break;
    case State::noFeed:
        headline = L("Marovel 的更新随安装它的软件包一起提供。");
        detail = L("请用安装 Marovel 的软件包管理器更新它。");
        break;
    case State::newer:
        headline = L("有新版本：Marovel %@", release.version);
        detail = L("当前版本 %@。", m_updater.currentVersion());
        break;
    case State::upToDate:
        headline = L("Marovel 已是最新版本（%@）。", m_updater.currentVersion());
        break;
    case State::failed:
        headline = L("检查更新失败");
        detail = m_updater.failure();
        break;
    }
    m_headline->setText(headline);
    m_detail->setText(detail);
    // States with no detail, such as checking and upToDate, hide the detail label instead of
    // leaving a blank line.
    m_detail->setVisible(!detail.isEmpty());
    const bool newer = state == State::newer;
    m_notes->setVisible(newer && !release.notes.isEmpty());
    // Notes are replaced only for a newer release; in other states the old text stays, but in a
    // hidden widget.
    if (newer)
        m_notes->setPlainText(release.notes);
    // parse() leaves page empty unless it is http(s), so a feed with no usable link shows no
    // download button.
    m_download->setVisible(newer && !release.page.isEmpty());
    m_busy->setVisible(checking);
    // Widgets are shown or hidden per state, so the height is recomputed each time.
    adjustSize();
}
