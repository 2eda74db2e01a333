#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace Shots {

// A text a widget paints itself (item delegates, menus, the sidebar's rows): where it
// lands, in which colour and font, as the painter is told to draw it.
struct PaintedText
{
    QString text;
    QColor colour;
    QFont font;
    QRect rect;
};

// The texts `w` paints (without its children), in its own coordinates.
QList<PaintedText> paintedTexts(QWidget *w);

} // namespace Shots
