#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

// Text contrast, judged from the colours the widgets paint with: one line per visible text
// (or control edge) below its required ratio, naming the widget, its text, both colours and
// the ratio. `where` (area/state, language, theme) starts each line.
QStringList contrastFaults(QWidget *root, const QString &where);

namespace Contrast {

// Relative luminance of an opaque sRGB colour, 0 (black) … 1 (white).
double luminance(const QColor &colour);
// (lighter + 0.05) / (darker + 0.05): 1 … 21.
double ratio(const QColor &a, const QColor &b);
// 3:1 for large text (≥ 18 px, or bold and ≥ 14 px), else 4.5:1.
double required(const QFont &font);
// The opaque colour painted behind `widget`: its own surface if it paints one, else the
// nearest ancestor's, composited over what lies behind a translucent surface.
QColor background(const QWidget *widget);

} // namespace Contrast
