/*
 * Derives the shared look from the palette and the application font. Text roles step the base font
 * down by fixed points, with a floor. Foreground levels and control edges blend the window text
 * towards the window colour, using a binary search on the contrast ratio. Tints pick one of two
 * fixed colours by palette lightness. Widget foregrounds live in one registry that repaints them
 * all when the application palette changes. The two Fusion palettes are each built from one colour
 * table, written into all three colour groups.
 */
#include "Style.h"

#include "Localization.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kit {

namespace {

QColor blend(const QColor &from, const QColor &to, double amount)
{
    // Each RGB channel is interpolated linearly: 0 gives `from`, 1 gives `to`. Alpha is not
    // carried, so the result is opaque.
    const auto mix = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())));
}

struct PaletteColours
{
    QColor window, base, alternateBase, text, button, highlight, highlightedText, tooltipBase,
        placeholder, link, light, midlight, mid, dark, shadow, disabledText;
};

QPalette makePalette(const PaletteColours &c)
{
    QPalette p;
    // Active and inactive get identical colours. Disabled differs only in text, base (set to the
    // window colour) and highlight (set to mid).
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? c.disabledText : c.text;
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, disabled ? c.window : c.base);
        p.setColor(group, QPalette::AlternateBase, c.alternateBase);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, c.button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, disabled ? c.mid : c.highlight);
        p.setColor(group, QPalette::HighlightedText, c.highlightedText);
        p.setColor(group, QPalette::ToolTipBase, c.tooltipBase);
        p.setColor(group, QPalette::ToolTipText, c.text);
        p.setColor(group, QPalette::PlaceholderText, c.placeholder);
        p.setColor(group, QPalette::Link, c.link);
        p.setColor(group, QPalette::LinkVisited, c.link);
        p.setColor(group, QPalette::Light, c.light);
        p.setColor(group, QPalette::Midlight, c.midlight);
        p.setColor(group, QPalette::Mid, c.mid);
        p.setColor(group, QPalette::Dark, c.dark);
        p.setColor(group, QPalette::Shadow, c.shadow);
    }
    return p;
}

} // namespace

// Any language code starting with "zh" gets the higher floor: 9 pt × 96/72 = 12 px.
qreal smallestTextPoints()
{
    // 11 px at 96 dpi; Han characters need 12 px to keep their strokes apart.
    return Loc::shared().language().startsWith(QLatin1String("zh")) ? 9.0 : 8.25;
}

QFont font(TextRole role, const QFont &base)
{
    QFont f = base;
    // A font sized in pixels reports pointSizeF −1, so a 10 pt base is assumed in that case.
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    // Each step is clamped at the floor; for example, caption2 from a 9 pt base gives max(8.25, 6)
    // = 8.25 pt.
    const auto smaller = [&](qreal by) { f.setPointSizeF(std::max(smallestTextPoints(), size - by)); };
    switch (role) {
    case TextRole::body: break;
    // Headline keeps the base size and only turns bold.
    case TextRole::headline: f.setBold(true); break;
    case TextRole::subheadline:
    case TextRole::callout: smaller(1); break;
    case TextRole::caption: smaller(2); break;
    case TextRole::caption2: smaller(3); break;
    }
    return f;
}

QFont font(TextRole role)
{
    return font(role, QApplication::font());
}

void setTextRole(QWidget *widget, TextRole role)
{
    // Uses Qt's default font for the widget's class rather than its current font, so setting a
    // role twice does not shrink it twice.
    widget->setFont(font(role, QApplication::font(widget)));
}

bool isDark(const QPalette &palette)
{
    // Only the window colour decides; lightness below one half counts as dark.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

namespace {

double luminance(const QColor &colour)
{
    // This is WCAG relative luminance: channels converted to linear light, then weighted. White
    // gives 1, black 0.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// `text` blended towards `window` by at most `most`, no further than keeps `ratio`
// against the window.
QColor fadeTowards(const QColor &text, const QColor &window, double most, double ratio)
{
    // If the furthest blend still meets the ratio, it is used. Otherwise 16 halvings close in on
    // the boundary, keeping `low` as the largest fraction known to pass. If even the unblended
    // text fails, low stays 0 and the text is returned unchanged.
    double low = 0, high = most;
    if (contrastRatio(blend(text, window, high), window) >= ratio)
        return blend(text, window, high);
    for (int i = 0; i < 16; ++i) {
        const double mid = (low + high) / 2;
        (contrastRatio(blend(text, window, mid), window) >= ratio ? low : high) = mid;
    }
    return blend(text, window, low);
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Ranges from 1 (equal colours) to (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColor(Level level, const QPalette &palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    // Lighter than the text, yet readable on the window and on the tinted cards over it.
    switch (level) {
    case Level::primary: return text;
    // Secondary may fade at most 38 % of the way, while keeping 6:1. Tertiary may fade at most 55
    // %, while keeping 5:1.
    case Level::secondary: return fadeTowards(text, window, 0.38, 6.0);
    case Level::tertiary: return fadeTowards(text, window, 0.55, 5.0);
    }
    // Reached only for a value outside the enum.
    return text;
}

QColor readable(const QColor &text, const QColor &background, double ratio)
{
    QColor colour = text.toRgb();
    // Alpha is dropped, because the contrast is measured on opaque colours.
    colour.setAlpha(255);
    // A background luminance below 0.18 moves the text towards white; otherwise the text moves
    // towards black.
    const bool lighten = luminance(background) < 0.18;
    // Each step moves 8 % of the remaining distance. The 40-step cap leaves about 0.92^40 ≈ 3.6 %
    // of the start, so the loop ends even when the ratio is never reached.
    for (int step = 0; step < 40 && contrastRatio(colour, background) < ratio; ++step)
        colour = lighten ? blend(colour, Qt::white, 0.08) : blend(colour, Qt::black, 0.08);
    return colour;
}

QColor over(const QColor &top, const QColor &bottom)
{
    const QColor opaque = top.toRgb();
    // Source-over with the top colour's alpha, giving an opaque result. For example, alpha 0.16
    // moves the bottom colour 16 % towards the top.
    QColor result = blend(bottom, opaque, opaque.alphaF());
    return result;
}

QColor controlEdge(const QPalette &palette)
{
    // The edge may fade up to 80 % towards the window while keeping 3.6:1. A disabled edge may
    // fade up to 90 % while keeping 2:1.
    return fadeTowards(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.8, 3.6);
}

QColor disabledControlEdge(const QPalette &palette)
{
    return fadeTowards(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.9, 2.0);
}

namespace {

void paintText(QWidget *widget, const QColor &colour)
{
    // Sets all three text roles, so labels, inputs and buttons take the colour. The rest of the
    // widget's palette is kept.
    QPalette p = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, colour);
    widget->setPalette(p);
}

// Re-colours the widgets given a foreground when the application palette changes: one
// filter on the application object, however many widgets.
class ForegroundRegistry : public QObject
{
public:
    static ForegroundRegistry &shared()
    {
        // A QPointer, so a new instance is made if the old one, a child of the application, has
        // been deleted.
        static QPointer<ForegroundRegistry> instance;
        if (!instance)
            instance = new ForegroundRegistry(qApp);
        return *instance;
    }

    void set(QWidget *widget, std::function<QColor(const QPalette &)> colour)
    {
        // Only a widget's first registration connects destroyed; later calls just replace its
        // function. Removing the entry on destruction keeps the palette loop off dead widgets.
        if (!m_colours.contains(widget))
            connect(widget, &QObject::destroyed, this, [this, widget] { m_colours.remove(widget); });
        paintText(widget, colour(QApplication::palette()));
        m_colours.insert(widget, std::move(colour));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Palette change events reach many objects through this application-wide filter; only the
        // one sent to the application triggers the repaint.
        if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp) {
            const QPalette palette = QApplication::palette();
            for (auto it = m_colours.cbegin(); it != m_colours.cend(); ++it)
                paintText(it.key(), it.value()(palette));
        }
        // The filter never consumes the event.
        return false;
    }

private:
    explicit ForegroundRegistry(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

    QHash<QWidget *, std::function<QColor(const QPalette &)>> m_colours;
};

} // namespace

void setForeground(QWidget *widget, const std::function<QColor(const QPalette &)> &colour)
{
    ForegroundRegistry::shared().set(widget, colour);
}

void setForeground(QWidget *widget, Tint which)
{
    setForeground(widget, [which](const QPalette &palette) { return tint(which, palette); });
}

void setTextLevel(QWidget *widget, Level level)
{
    setForeground(widget, [level](const QPalette &palette) { return textColor(level, palette); });
}

QColor tint(Tint tint, const QPalette &palette)
{
    // Each tint is a fixed pair, and isDark(palette) chooses between its two colours.
    const bool dark = isDark(palette);
    // Each readable as text on the window colour and on the tint's own light fills over it
    // (4.5:1 or better up to 18 % opacity).
    switch (tint) {
    case Tint::accent: return dark ? QColor(0x69, 0xb3, 0xff) : QColor(0x00, 0x56, 0xb4);
    case Tint::green: return dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x14, 0x68, 0x30);
    case Tint::orange: return dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0x88, 0x48, 0x00);
    case Tint::red: return dark ? QColor(0xff, 0x8b, 0x85) : QColor(0xa9, 0x25, 0x18);
    case Tint::purple: return dark ? QColor(0xd4, 0x96, 0xf8) : QColor(0x80, 0x36, 0xab);
    case Tint::yellow: return dark ? QColor(0xff, 0xd6, 0x0a) : QColor(0x73, 0x56, 0x00);
    case Tint::gray: return dark ? QColor(0xb0, 0xb0, 0xb3) : QColor(0x5b, 0x5b, 0x5f);
    case Tint::pink: return dark ? QColor(0xff, 0x8a, 0xa2) : QColor(0xa8, 0x20, 0x42);
    case Tint::cobalt: return dark ? QColor(0x84, 0xae, 0xff) : mvCobalt();
    }
    // Reached only for a value outside the enum.
    return palette.color(QPalette::Highlight);
}

QColor mvCobalt()
{
    return QColor(21, 95, 190);
}

QColor fill(Tint which, double opacity, const QPalette &palette)
{
    // Opacity is clamped to 0…1. For example, 0.16 gives the window colour moved 16 % towards the
    // tint, opaque.
    return blend(palette.color(QPalette::Window), tint(which, palette), std::clamp(opacity, 0.0, 1.0));
}

QPalette lightPalette()
{
    // Designated initializers must keep the order of the struct's members.
    return makePalette({
        .window = QColor(0xee, 0xee, 0xef),
        .base = QColor(0xff, 0xff, 0xff),
        .alternateBase = QColor(0xf4, 0xf5, 0xf7),
        .text = QColor(0x1d, 0x1d, 0x1f),
        .button = QColor(0xf8, 0xf8, 0xf9),
        .highlight = QColor(0x00, 0x6e, 0xe6),
        .highlightedText = QColor(0xff, 0xff, 0xff),
        .tooltipBase = QColor(0xfb, 0xfb, 0xfb),
        .placeholder = QColor(0x6e, 0x6e, 0x73),
        .link = QColor(0x00, 0x56, 0xb4),
        .light = QColor(0xff, 0xff, 0xff),
        .midlight = QColor(0xe4, 0xe4, 0xe6),
        .mid = QColor(0xc4, 0xc4, 0xc8),
        .dark = QColor(0x9a, 0x9a, 0x9f),
        .shadow = QColor(0x6e, 0x6e, 0x73),
        .disabledText = QColor(0xa4, 0xa4, 0xa8),
    });
}

QPalette darkPalette()
{
    return makePalette({
        .window = QColor(0x2a, 0x2a, 0x2c),
        .base = QColor(0x1e, 0x1e, 0x20),
        .alternateBase = QColor(0x26, 0x26, 0x29),
        .text = QColor(0xe9, 0xe9, 0xeb),
        .button = QColor(0x3a, 0x3a, 0x3d),
        .highlight = QColor(0x2d, 0x71, 0xdd), // white text on it 4.6:1, 3:1 on the window
        .highlightedText = QColor(0xff, 0xff, 0xff),
        .tooltipBase = QColor(0x3a, 0x3a, 0x3d),
        .placeholder = QColor(0x8e, 0x8e, 0x93),
        .link = QColor(0x4a, 0xa3, 0xff),
        .light = QColor(0x52, 0x52, 0x56),
        .midlight = QColor(0x44, 0x44, 0x47),
        .mid = QColor(0x33, 0x33, 0x36),
        .dark = QColor(0x18, 0x18, 0x1a),
        .shadow = QColor(0x00, 0x00, 0x00),
        .disabledText = QColor(0x6e, 0x6e, 0x73),
    });
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString escapeMnemonic(const QString &text)
{
    QString escaped = text;
    // Doubling every ampersand makes Qt show a literal & and take no mnemonic; "R&D" becomes
    // "R&&D".
    return escaped.replace(u'&', QStringLiteral("&&"));
}

void retranslate(QObject *context, const std::function<void()> &apply)
{
    apply();
    // `apply` is copied into the connection, so the caller's function object need not outlive this
    // call.
    QObject::connect(&Loc::shared(), &Loc::revisionChanged, context, [apply] { apply(); });
}

QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame draws with its foreground role, so the line takes the palette's Mid colour.
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace Kit
