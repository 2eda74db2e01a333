/*
 * Builds the reading row: a 12 px spinner and a secondary caption side by side on a purple card,
 * with a trailing stretch keeping both on the left. The caption is set through Kit::retranslate,
 * so it follows language changes.
 */
#include "ReadingRow.h"

#include "Localization.h"

#include <QHBoxLayout>
#include <QLabel>

ReadingRow::ReadingRow(QWidget *parent)
    : Kit::Card(parent), m_busy(new Kit::Spinner(12, this)), m_text(Kit::plainLabel({}, this))
{
    setObjectName(QStringLiteral("readingRow"));
    setTint(Kit::Tint::purple, 0.08);
    setRadius(11);

    m_busy->setObjectName(QStringLiteral("readingBusy"));
    m_text->setObjectName(QStringLiteral("readingText"));
    Kit::setTextRole(m_text, Kit::TextRole::caption);
    Kit::setTextLevel(m_text, Kit::Level::secondary);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    row->addWidget(m_busy, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);

    Kit::retranslate(this, [this] { m_text->setText(L("AI 正在读这个文件…")); });
}
