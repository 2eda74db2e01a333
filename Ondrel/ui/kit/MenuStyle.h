#pragma once

#include <QProxyStyle>

// The application's menus as a Linux desktop draws them: a menu none of whose items has an
// icon or a check mark keeps no empty column for them, and a menu on a dark palette has a
// visible edge. Everything else is the wrapped style's.
namespace Kit {

class MenuStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps `base` (taking it over); the application's style when null.
    explicit MenuStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
};

} // namespace Kit
