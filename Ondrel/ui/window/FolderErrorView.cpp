#include "FolderErrorView.h"

#include "CoreError.h"
#include "Localization.h"
#include "PaneState.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cerrno>

FolderErrorView::FolderErrorView(PaneState *pane, QWidget *parent)
    : QWidget(parent), m_pane(pane), m_title(Kit::plainLabel({}, this)), m_reason(Kit::plainLabel({}, this))
{
    setObjectName(QStringLiteral("folderError"));
    m_title->setObjectName(QStringLiteral("folderErrorTitle"));
    m_reason->setObjectName(QStringLiteral("folderErrorReason"));
    Kit::setTextRole(m_title, Kit::TextRole::headline);
    Kit::setTextRole(m_reason, Kit::TextRole::callout);
    Kit::setTextLevel(m_reason, Kit::Level::secondary);
    for (QLabel *label : {m_title, m_reason}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
    }
    auto *symbol = new Kit::SymbolView(QStringLiteral("questionmark.folder"), 38, this);
    symbol->setTint(Kit::Tint::gray);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_reason);
    layout->addStretch(1);

    if (pane)
        connect(pane, &PaneState::listingErrorChanged, this, &FolderErrorView::apply);
    Kit::retranslate(this, [this] { apply(); });
}

QString FolderErrorView::title(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return L("没有权限读取此文件夹");
    case ENOENT:
    case ENOTDIR:
        return L("此文件夹已不存在");
    default:
        return L("无法读取此文件夹");
    }
}

void FolderErrorView::apply()
{
    const int error = m_pane ? m_pane->listingError() : 0;
    m_title->setText(error ? title(error) : QString());
    m_reason->setText(error ? systemReason(error) : QString());
    m_reason->setToolTip(error ? systemDetail(error) : QString());
}
