/*
 * Paints a filled, rounded push button whose size comes from its font, text and optional icon
 * rather than from the style. sizeHint and paintEvent use the same padding, icon side and gap, so
 * the painted content fits the hinted width exactly. fillColour and textColour choose the colours
 * from the enabled, pressed and hover state, and paintEvent paints with whatever they return.
 */
#include "ProminentButton.h"

#include "kit/Style.h"

#include <QPainter>

namespace {

constexpr int paddingX = 14;
constexpr int radius = 6;
constexpr int iconGap = 5;

// The icon square is two pixels shorter than a text line; a 16-pixel line gives a 14-pixel icon.
int iconSide(const QFontMetrics &metrics)
{
    return metrics.height() - 2;
}

} // namespace

ProminentButton::ProminentButton(QWidget *parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProminentButton::setLarge(bool large)
{
    m_large = large;
    // The hinted height depends on this flag, so the layout must be told; update alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

QSize ProminentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With a 16-pixel line, an icon and 60 pixels of text, the hint is 19 + 60 + 28 = 107 wide, 30
    // high when large and 24 otherwise.
    const int height = metrics.height() + (m_large ? 14 : 8);
    const int iconWidth = icon().isNull() ? 0 : iconSide(metrics) + iconGap;
    return {iconWidth + metrics.horizontalAdvance(text()) + 2 * paddingX, height};
}

QColor ProminentButton::fillColour() const
{
    if (!isEnabled())
        return Kit::fill(Kit::Tint::gray, 0.22, palette());
    const QColor fill = Kit::mvCobalt();
    return isDown() ? fill.darker(118) : underMouse() ? fill.lighter(112) : fill;
}

QColor ProminentButton::textColour() const
{
    return isEnabled() ? QColor(Qt::white) : palette().color(QPalette::Disabled, QPalette::ButtonText);
}

void ProminentButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = fillColour();
    const QColor text = textColour();
    // The half-pixel inset keeps the antialiased edge inside the widget's rect.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.6f);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    p.setPen(text);
    p.setFont(font());
    QRect textRect = rect();
    if (!icon().isNull()) {
        // The icon leads the text; both centred together.
        const QFontMetrics metrics(font());
        const int side = iconSide(metrics);
        const int width = side + iconGap + metrics.horizontalAdvance(this->text());
        const int left = (rect().width() - width) / 2;
        const QRect iconRect(left, (rect().height() - side) / 2, side, side);
        icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // QRect::right() is left + width − 1, hence the +1 before the gap.
        textRect.setLeft(iconRect.right() + 1 + iconGap);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, this->text());
        return;
    }
    p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, this->text());
}
