#include "ControlStyle.h"

#include "MenuStyle.h"
#include "Style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace Kit {

ControlStyle::ControlStyle(QStyle *base) : QProxyStyle(base) {}

bool ControlStyle::isFusion() const
{
    return baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element == PE_FrameLineEdit && isFusion()) {
        drawFieldEdge(option, painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
    if (!isFusion() || (!box && element != PE_IndicatorRadioButton))
        return;
    // Fusion's own edge, redrawn in the kit's edge colour with the same geometry.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QColor edge = controlEdge(option->palette);
    if (!(option->state & State_Enabled))
        edge = disabledControlEdge(option->palette);
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
        edge = option->palette.color(QPalette::Highlight);
    painter->setPen(edge);
    painter->setBrush(Qt::NoBrush);
    if (box) {
        painter->translate(0.5, 0.5);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    } else {
        const QRect rect = option->rect;
        const QPointF centre = QRectF(rect).center() + QPointF(0.5, 0.5);
        const qreal radius = (rect.width() + (rect.width() + 1) % 2) / 2.0 - 1;
        painter->drawEllipse(centre, radius, radius);
    }
    painter->restore();
}

void ControlStyle::drawFieldEdge(const QStyleOption *option, QPainter *painter) const
{
    // Fusion darkens the window colour for a field's edge, which vanishes on a dark
    // palette; the kit's edge reads on both.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QColor edge = (option->state & State_Enabled) ? controlEdge(option->palette) : disabledControlEdge(option->palette);
    if (option->state & State_HasFocus)
        edge = option->palette.color(QPalette::Highlight);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

QSize ControlStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                                     const QWidget *widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    if (type != CT_PushButton || !isFusion())
        return size;
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (!button || button->text.isEmpty() || (button->features & QStyleOptionButton::Flat))
        return size;
    const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
    size.setWidth(std::max(size.width(), contents.width() + 2 * (buttonPadding + frame)));
    return size;
}

void installApplicationStyle()
{
    if (qobject_cast<MenuStyle *>(QApplication::style()))
        return;
    // A fresh copy of the platform's style under both layers: the current one belongs to
    // the application, which deletes it when the new style takes its place.
    QStyle *platform = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new MenuStyle(new ControlStyle(platform)));
}

QColor buttonFace(const QPalette &palette)
{
    // Fusion draws the dark palette's #3a3a3d face from #474749 up to #555558 under the
    // mouse: 146 % of it, with a margin.
    return palette.color(QPalette::Button).lighter(150);
}

const ControlStyle *controlStyleOf(const QStyle *style)
{
    while (style) {
        if (const auto *control = qobject_cast<const ControlStyle *>(style))
            return control;
        const auto *proxy = qobject_cast<const QProxyStyle *>(style);
        style = proxy ? proxy->baseStyle() : nullptr;
    }
    return nullptr;
}

} // namespace Kit
