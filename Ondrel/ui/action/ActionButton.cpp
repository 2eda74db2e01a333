/*
 * Draws a tinted, rounded action button in one of two layouts: a bar, with the symbol left of the
 * text, or a tile, with the symbol above centred text. It also answers the layout's size
 * questions. textRect() is the one place that works out the text's area for a given width, and
 * heightForWidth(), sizeHint() and paintEvent() all build on it and wrap the label with
 * WrappedText. Changing a spacing constant therefore moves painting and sizing together. Hover,
 * set from enter, leave and enable changes, picks the fill opacity. The text colour is taken from
 * the tint and the colour actually seen behind the button.
 */
#include "ActionButton.h"

#include "kit/Widgets.h"

#include "WrappedText.h"
#include "kit/Icons.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Bar: symbol and text in a row at the leading edge.
constexpr int heroSide = 16;
constexpr int heroTopBottom = 13;
constexpr int heroSpacing = 10;
constexpr int heroIcon = 20;
constexpr int heroRadius = 12;
// Tile: symbol above the centred text.
constexpr int tileTopBottom = 14;
constexpr int tileSpacing = 7;
constexpr int tileIcon = 22;
constexpr int tileRadius = 11;
constexpr int tileTextInset = 8; // keeps wrapped text off the rounded corners
constexpr int tileIdealTextWidth = 120;

} // namespace

ActionButton::ActionButton(const QString &symbol, const QString &label, std::optional<Kit::Tint> tint, bool hero,
                           QWidget *parent)
    : QAbstractButton(parent), m_tint(tint), m_hero(hero)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // An Ignored width lets the layout shrink or stretch the button freely, and height-for-width
    // makes it ask heightForWidth() for the height the wrapped label then needs.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setSymbol(symbol);
    setLabel(label);
}

void ActionButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    setProperty(Kit::symbolProperty, symbol);
    update();
}

void ActionButton::setLabel(const QString &label)
{
    // An unchanged label returns early, sparing a geometry update that would make the layout
    // recompute.
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void ActionButton::setTint(std::optional<Kit::Tint> tint)
{
    m_tint = tint;
    update();
}

double ActionButton::fillOpacity() const
{
    if (m_hero)
        return m_hover ? heroHoverFill : heroFill;
    return m_hover ? tileHoverFill : tileFill;
}

QColor ActionButton::tintColor() const
{
    return m_tint ? Kit::tint(*m_tint, palette()) : Kit::textColor(Kit::Level::primary, palette());
}

QColor ActionButton::textColour() const
{
    // Behind the button: the nearest card's fill, or the window.
    QColor behind = palette().color(QPalette::Window);
    // Climbs the parents until it finds a Kit::Card or reaches the window, so a card beyond this
    // window is never used.
    for (const QWidget *w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto *card = qobject_cast<const Kit::Card *>(w)) {
            behind = card->fillColour();
            break;
        }
    }
    // The translucent fill is blended over what lies behind, and the text colour is chosen against
    // that blend rather than against the fill alone.
    QColor fill = tintColor();
    fill.setAlphaF(float(fillOpacity()));
    return Kit::readable(tintColor(), Kit::over(fill, behind));
}

int ActionButton::iconSize() const
{
    return m_hero ? heroIcon : tileIcon;
}

QFont ActionButton::labelFont() const
{
    return m_hero ? Kit::font(Kit::TextRole::headline, font()) : Kit::font(Kit::TextRole::caption, font());
}

QStringList ActionButton::paintedLines() const
{
    return WrappedText::layout(m_label, labelFont(), paintedLineWidth()).lines;
}

// A bar's text starts after the side margin, icon and spacing (16+20+10 = 46) and keeps 16 free on
// the right, so a width of 200 gives a 138-wide area at top 13. A tile insets its text by 8 on
// each side, below the icon and spacing (14+22+7 = 43). The floor of 1 keeps wrapping defined at
// tiny widths.
QRect ActionButton::textRect(int width) const
{
    if (m_hero) {
        const int left = heroSide + heroIcon + heroSpacing;
        const int textWidth = std::max(1, width - left - heroSide);
        const int height = WrappedText::layout(m_label, labelFont(), textWidth).height();
        return {left, heroTopBottom, textWidth, height};
    }
    const int textWidth = std::max(1, width - 2 * tileTextInset);
    const int height = WrappedText::layout(m_label, labelFont(), textWidth).height();
    return {tileTextInset, tileTopBottom + tileIcon + tileSpacing, textWidth, height};
}

int ActionButton::heightForWidth(int width) const
{
    const QRect text = textRect(width);
    if (m_hero)
        return 2 * heroTopBottom + std::max(heroIcon, text.height());
    // When the wrapped text has no height, the spacing goes too: 14+22+14 = 50.
    return tileTopBottom + tileIcon + (text.height() > 0 ? tileSpacing + text.height() : 0) + tileTopBottom;
}

QSize ActionButton::sizeHint() const
{
    // A tile clamps its text width between the icon size and 120, so a 300-wide label gives a
    // width of 120+16 = 136 and wraps.
    const int textWidth = QFontMetrics(labelFont()).horizontalAdvance(m_label);
    const int width = m_hero ? heroSide + heroIcon + heroSpacing + textWidth + heroSide
                             : std::clamp(textWidth, tileIcon, tileIdealTextWidth) + 2 * tileTextInset;
    return {width, heightForWidth(width)};
}

QSize ActionButton::minimumSizeHint() const
{
    // The height of the unwrapped label: layouts ask the height for the width they give.
    const int width = m_hero ? 2 * heroSide + heroIcon : tileIcon + 2 * tileTextInset;
    return {width, heightForWidth(sizeHint().width())};
}

void ActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = tintColor();
    const int radius = m_hero ? heroRadius : tileRadius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // Clipping to the rounded shape keeps the content inside the corners.
    p.setClipPath(shape);

    QColor fillColour = colour;
    fillColour.setAlphaF(float(fillOpacity()));
    p.fillPath(shape, fillColour);

    // While pressed the content dims a little, as a plain button does.
    p.setOpacity(isDown() ? 0.65 : 1.0);
    const QIcon symbol = Kit::icon(m_symbol, colour);
    const QFont font = labelFont();
    const QRect text = textRect(width());
    const WrappedText::Lines lines = WrappedText::layout(m_label, font, text.width());
    p.setPen(textColour());
    if (m_hero) {
        const int content = std::max(heroIcon, lines.height());
        // For example, a bar 60 tall with one 18-pixel line: content = max(20, 18) = 20 and top =
        // 20, so the icon sits at y 20 and the text at y 21.
        const int top = (height() - content) / 2;
        symbol.paint(&p, QRect(heroSide, top + (content - heroIcon) / 2, heroIcon, heroIcon));
        WrappedText::draw(p, QRect(text.left(), top + (content - lines.height()) / 2, text.width(), lines.height()),
                          lines, font, Qt::AlignLeft);
    } else {
        const int content = tileIcon + (lines.height() > 0 ? tileSpacing + lines.height() : 0);
        const int top = (height() - content) / 2;
        symbol.paint(&p, QRect((width() - tileIcon) / 2, top, tileIcon, tileIcon));
        WrappedText::draw(p, QRect(text.left(), top + tileIcon + tileSpacing, text.width(), lines.height()), lines,
                          font, Qt::AlignHCenter);
    }

    // The focus ring ignores the pressed dimming and the clip. It is inset by 1 with a radius 1
    // smaller, so the 2-pixel pen traces the outline inside the widget.
    if (hasFocus()) {
        p.setOpacity(1.0);
        p.setClipping(false);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

void ActionButton::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
}

void ActionButton::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent *event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void ActionButton::changeEvent(QEvent *event)
{
    // A new font changes the wrapped height, so the layout has to ask again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    // Disabling clears hover, so a disabled button shows the resting fill.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setHover(false);
    QAbstractButton::changeEvent(event);
}
