/*
 * Builds the centred notice a pane shows instead of its list: a gray symbol, a headline and a
 * secondary line, placed between two equal stretches that keep the group in the vertical middle.
 * Subclasses fill the two labels through headline() and detail().
 */
#include "PaneNotice.h"

#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QLabel>
#include <QVBoxLayout>

PaneNotice::PaneNotice(const QString &name, const QString &detailName, const QString &symbol, QWidget *parent)
    : QWidget(parent), m_title(Kit::plainLabel({}, this)), m_detail(Kit::plainLabel({}, this))
{
    setObjectName(name);
    m_title->setObjectName(name + QStringLiteral("Title"));
    m_detail->setObjectName(detailName);
    Kit::setTextRole(m_title, Kit::TextRole::headline);
    Kit::setTextRole(m_detail, Kit::TextRole::callout);
    Kit::setTextLevel(m_detail, Kit::Level::secondary);
    // Both labels are centred and wrap, so long text breaks into several lines instead of widening
    // the pane.
    for (QLabel *label : {m_title, m_detail}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
    }
    auto *symbolView = new Kit::SymbolView(symbol, 38, this);
    symbolView->setTint(Kit::Tint::gray);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(symbolView, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addStretch(1);
}
