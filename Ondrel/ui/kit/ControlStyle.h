#pragma once

#include <QProxyStyle>

namespace Kit {

// The application's style: the platform's (Fusion where no desktop theme applies), with
// the kit's corrections on top. Under Fusion, check boxes, switches and radio buttons get an
// edge that stands out from the window on both palettes (Fusion darkens the window colour
// for it, which vanishes on dark surfaces), so do text fields, a disabled control's edge
// stays visible though fainter, and push buttons keep the same padding between
// their text and frame wherever they stand.
class ControlStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit ControlStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget = nullptr) const override;

    // Between a push button's text (or icon) and its frame, on each side.
    static constexpr int buttonPadding = 12;

private:
    bool isFusion() const;
    void drawFieldEdge(const QStyleOption *option, QPainter *painter) const;
};

// Installs the application's style (once; a later call keeps it): the platform's style
// with ControlStyle's corrections and MenuStyle's menus on top.
void installApplicationStyle();
// The lightest shade the style draws a push button's face with (the top of its gradient,
// under the mouse): what a text on the button must stand out from. Lighter than the
// palette's button colour; a light text reads worst there.
QColor buttonFace(const QPalette &palette);
// The ControlStyle among `style` and the styles it wraps, if any.
const ControlStyle *controlStyleOf(const QStyle *style);

} // namespace Kit
