#include "EmptyTrashView.h"

#include "Localization.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyTrashView::EmptyTrashView(QWidget *parent)
    : QWidget(parent), m_title(Kit::plainLabel({}, this)), m_detail(Kit::plainLabel({}, this))
{
    setObjectName(QStringLiteral("emptyTrash"));
    m_title->setObjectName(QStringLiteral("emptyTrashTitle"));
    m_detail->setObjectName(QStringLiteral("emptyTrashDetail"));
    Kit::setTextRole(m_title, Kit::TextRole::headline);
    Kit::setTextRole(m_detail, Kit::TextRole::callout);
    Kit::setTextLevel(m_detail, Kit::Level::secondary);
    for (QLabel *label : {m_title, m_detail}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
    }
    auto *symbol = new Kit::SymbolView(QStringLiteral("trash"), 38, this);
    symbol->setTint(Kit::Tint::gray);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addStretch(1);

    Kit::retranslate(this, [this] { apply(); });
}

void EmptyTrashView::setShowsTrash(bool isTrash)
{
    m_isTrash = isTrash;
    apply();
}

void EmptyTrashView::apply()
{
    m_title->setText(m_isTrash ? L("废纸篓是空的") : L("此文件夹是空的"));
    m_detail->setText(m_isTrash ? L("移到废纸篓的项目会出现在这里，清空前都可以放回原处。") : QString());
    m_detail->setVisible(m_isTrash);
}
