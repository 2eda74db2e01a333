/*
 * Builds two widgets over one ContentIndex. ContentIndexSection is the switch for local content
 * indexing; while indexing is on, it shows progress or the indexed count, a rebuild button, the
 * indexed folders with an add row, and warnings. ClearIndexRow holds the destructive clear, behind
 * a window-modal confirmation, and shows the index's last error while indexing is off. Both only
 * read the index and re-render on its signals. The section coalesces bursts of signals through
 * m_pendingApply, while the clear row applies at once.
 */
#include "ContentIndexSection.h"

#include "ContentIndex.h"
#include "DisplayHelpers.h"
#include "Localization.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// A wrapping orange caption, empty until apply() gives it text.
QLabel *errorLabel(const char *name, QWidget *parent)
{
    auto *label = Kit::plainLabel({}, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    Kit::setTextRole(label, Kit::TextRole::caption);
    Kit::setForeground(label, Kit::Tint::orange);
    return label;
}

} // namespace

// ContentIndexSection

ContentIndexSection::ContentIndexSection(ContentIndex &index, SettingsServices::FolderChooser choose, QWidget *parent)
    : SettingsForm::Section(L("本地内容搜索"), parent), m_index(index),
      m_switch(new QCheckBox(L("建立本地内容索引"), this)), m_details(new QWidget(this)),
      m_progress(SettingsForm::progressBar(m_details)), m_status(Kit::plainLabel({}, m_details)),
      m_rebuild(new QPushButton(L("重建"), m_details)), m_roots(new SettingsForm::FolderList({QStringLiteral("indexRootRow"), QStringLiteral("rootName"),
                                            QStringLiteral("removeRoot"), true, Qt::ElideMiddle},
                                           [&index](const QString &path) { index.removeRoot(path); }, m_details)),
      m_unwatched(errorLabel("indexWatchLimit", m_details)),
      m_error(errorLabel("indexError", m_details))
{
    // The folder list removes a folder through index.removeRoot. The rows shown come back only
    // through rootsChanged and showRoots.
    m_switch->setObjectName(QStringLiteral("contentIndexSwitch"));
    m_details->setObjectName(QStringLiteral("contentIndexDetails"));
    m_progress->setObjectName(QStringLiteral("indexProgress"));
    m_status->setObjectName(QStringLiteral("indexStatus"));
    m_rebuild->setObjectName(QStringLiteral("rebuildIndex"));
    m_roots->setObjectName(QStringLiteral("indexRoots"));
    addRow(m_switch);
    addRow(SettingsForm::caption(L("在本机抽取 PDF、OCR 图片、Office 和文本正文，支持按内容搜索。文件内容、文件名和路径不会上传。默认关闭，避免首次启动时占用 CPU / 磁盘。"),
                                 this));

    m_progress->setFixedWidth(100);
    Kit::setTextRole(m_status, Kit::TextRole::caption);
    Kit::setTextLevel(m_status, Kit::Level::secondary);
    m_rebuild->setAutoDefault(false);
    m_rebuild->setFont(Kit::font(Kit::TextRole::callout));
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_progress);
    statusRow->addWidget(m_status);
    statusRow->addStretch(1);
    statusRow->addWidget(m_rebuild);


    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(Kit::Space::normal);
    details->addLayout(statusRow);
    details->addWidget(m_roots);
    // Adding also goes straight to the index; the list refreshes when the index emits
    // rootsChanged.
    details->addLayout(SettingsForm::addFolderRow(L("添加索引文件夹…"), QStringLiteral("addIndexRoot"), std::move(choose),
                                                  [&index](const QString &path) { index.addRoot(path); }, m_details));
    details->addWidget(m_unwatched);
    details->addWidget(m_error);
    addRow(m_details);

    // clicked fires only on user action, so apply()'s setChecked cannot loop back into setEnabled.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) { m_index.setEnabled(on); });
    connect(m_rebuild, &QPushButton::clicked, this, [this] { m_index.rebuild(); });
    // These six signals all lead to one scheduled apply(), so a burst of progress updates costs
    // one refresh. Roots have their own handler because only the list depends on them.
    for (auto changed : {&ContentIndex::enabledChanged, &ContentIndex::isIndexingChanged, &ContentIndex::progressChanged,
                         &ContentIndex::indexedCountChanged, &ContentIndex::lastErrorChanged,
                         &ContentIndex::unwatchedFolderChanged})
        connect(&m_index, changed, this, &ContentIndexSection::scheduleApply);
    connect(&m_index, &ContentIndex::rootsChanged, this, &ContentIndexSection::showRoots);
    // Fills the widgets from the index's current state before any signal arrives.
    showRoots();
    apply();
}

void ContentIndexSection::scheduleApply()
{
    m_pendingApply.schedule();
}

void ContentIndexSection::apply()
{
    {
        // The blocker keeps the programmatic check from emitting toggles while the switch is
        // synced to the index.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(m_index.enabled());
    }
    m_details->setVisible(m_index.enabled());
    const bool indexing = m_index.isIndexing();
    m_progress->setVisible(indexing);
    SettingsForm::setFraction(m_progress, m_index.progress());
    // A missing count (nullopt) while idle shows that the count could not be read, rather than
    // zero.
    const std::optional<int> count = m_index.indexedCount();
    if (indexing)
        m_status->setText(L("正在建立索引… %lld%%", Format::percentOf(m_index.progress())));
    else if (count)
        m_status->setText(L("已索引 %lld 个文件", Count(*count)));
    else
        m_status->setText(L("无法读取已索引文件数"));
    // Rebuilding is disabled while indexing runs, so it cannot be requested mid-run.
    m_rebuild->setEnabled(!indexing);
    const QString unwatched = m_index.unwatchedFolder();
    // Names the folder in the warning that watching hit the system limit; an empty folder name
    // hides the warning.
    m_unwatched->setText(unwatched.isEmpty()
                             ? QString()
                             : L("监视的文件夹数已达系统上限：“%@”等文件夹里的改动不会自动更新索引，需要时请点“重建”。",
                                 unwatched));
    m_unwatched->setVisible(!unwatched.isEmpty());
    m_error->setText(m_index.lastError());
    // The error line shows only when the index reports one.
    m_error->setVisible(!m_index.lastError().isEmpty());
}

void ContentIndexSection::showRoots()
{
    m_roots->setFolders(m_index.roots());
}

// ClearIndexRow

ClearIndexRow::ClearIndexRow(ContentIndex &index, QWidget *parent)
    : QWidget(parent), m_index(index), m_clear(SettingsForm::destructiveButton(L("清除本地索引数据…"), this)),
      m_error(errorLabel("clearError", this))
{
    setObjectName(QStringLiteral("clearIndexRow"));
    m_clear->setObjectName(QStringLiteral("clearIndex"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_clear);
    buttonRow->addStretch(1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Kit::Space::wide, 0, Kit::Space::wide, 0);
    column->setSpacing(Kit::Space::normal);
    column->addWidget(SettingsForm::caption(
        L("关闭只暂停索引；已保存的抽取文本和搜索记录会继续留在本机。需要删除时，请使用下方清除操作。"), this));
    column->addLayout(buttonRow);
    column->addWidget(m_error);

    connect(m_clear, &QPushButton::clicked, this, &ClearIndexRow::confirm);
    for (auto changed : {&ContentIndex::enabledChanged, &ContentIndex::isIndexingChanged, &ContentIndex::lastErrorChanged})
        connect(&m_index, changed, this, &ClearIndexRow::apply);
    apply();
}

void ClearIndexRow::apply()
{
    // Clearing is disabled while indexing runs, matching the rebuild button.
    m_clear->setEnabled(!m_index.isIndexing());
    // While the index is on, its section shows the error.
    const bool show = !m_index.enabled() && !m_index.lastError().isEmpty();
    m_error->setText(show ? m_index.lastError() : QString());
    m_error->setVisible(show);
}

void ClearIndexRow::confirm()
{
    // At most one confirmation exists per window: a second click while one is open does nothing.
    if (window()->findChild<QMessageBox *>(QStringLiteral("clearIndexConfirm")))
        return;
    // The question is the dialog's text too: window-modal dialogs may show no title bar.
    auto *box = new QMessageBox(QMessageBox::Warning, L("清除本地索引数据？"), L("清除本地索引数据？"),
                                QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("clearIndexConfirm"));
    // The dialog deletes itself on close, and open() returns at once, so this method neither waits
    // for nor keeps the dialog.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(
        L("这会删除 Marovel 本机保存的内容索引、命中片段与搜索记录，不能撤销；不会删除你的原始文件或文件夹。"));
    QPushButton *clear = box->addButton(L("清除已抽取文本与搜索记录"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("clearIndexButton"));
    SettingsForm::tintText(clear, Kit::Tint::red); // it cannot be undone: it looks like it
    clear->setAutoDefault(false);
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    cancel->setText(L("取消"));
    // Enter and Escape both pick cancel, so only an explicit click on the red button clears.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // QPointer becomes null if the index is destroyed while the dialog is open, and the click is
    // then ignored.
    QPointer<ContentIndex> index(&m_index);
    connect(box, &QMessageBox::buttonClicked, this, [index, clear](QAbstractButton *clicked) {
        if (clicked == clear && index)
            index->clearStoredData();
    });
    // open() shows the dialog without blocking, and the answer arrives later through
    // buttonClicked.
    box->open();
}
