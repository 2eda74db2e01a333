/*
 * Builds green capsule pills, each a symbol and a label, and adds the fixed set of three promises
 * to a row. The label comes from the caller and is reparented into the pill, so the retranslate
 * callback can rewrite its text in place.
 */
#include "TrustPill.h"

#include "Localization.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

TrustPill::TrustPill(const QString &symbol, QLabel *text, QWidget *parent) : QWidget(parent)
{
    // The glyph is sized to a caption2 line, so it sits slightly smaller than the caption-sized
    // text beside it.
    auto *glyph = new Kit::SymbolView(symbol, QFontMetrics(Kit::font(Kit::TextRole::caption2)).height(), this);
    glyph->setTint(Kit::Tint::green);
    QFont font = Kit::font(Kit::TextRole::caption);
    font.setWeight(QFont::Medium);
    text->setFont(font);
    text->setWordWrap(false);
    text->setParent(this);
    Kit::setForeground(text, Kit::Tint::green);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 4, 9, 4);
    layout->setSpacing(4);
    layout->addWidget(glyph);
    layout->addWidget(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TrustPill::addPromises(QBoxLayout *row, QWidget *parent)
{
    QList<QLabel *> texts;
    for (const QString &symbol : {QStringLiteral("lock.fill"), QStringLiteral("trash.slash.fill"),
                                  QStringLiteral("arrow.uturn.backward")}) {
        QLabel *text = Kit::plainLabel({});
        texts << text;
        row->addWidget(new TrustPill(symbol, text, parent));
    }
    // The lambda holds the label pointers by value. The promise texts must keep the same order as
    // the symbols above, because they are matched by index.
    Kit::retranslate(parent, [texts] {
        const QStringList promises{L("纯本地不上云"), L("永不删除"), L("每步可撤销")};
        for (qsizetype i = 0; i < texts.size(); ++i)
            texts.at(i)->setText(promises.at(i));
    });
}

void TrustPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = Kit::tint(Kit::Tint::green, palette());
    fill.setAlphaF(0.1f); // over whatever card the pill sits on
    p.setBrush(fill);
    // A radius of half the height rounds both ends fully into a capsule.
    const qreal r = height() / 2.0;
    p.drawRoundedRect(QRectF(rect()), r, r);
}
