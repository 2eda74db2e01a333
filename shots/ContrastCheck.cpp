/*
 * Finds texts and control edges whose contrast with what lies behind them is below the needed
 * ratio, as fault strings. Each visible, enabled widget under the root yields its texts and
 * colours from textsOf, and its background is built by background(), which stacks surface() layers
 * up the parent chain. Push buttons are measured on the face shades their style actually paints.
 * Item views and menus are grabbed as images, and each painted text is checked against the colour
 * of the ring of pixels around it. Check boxes and radio buttons have their drawn edge checked at
 * 3:1.
 */
#include "ContrastCheck.h"

#include "PaintedText.h"

#include "action/ActionButton.h"

#include "kit/ControlStyle.h"
#include "kit/LineBreaks.h"
#include "kit/Style.h"
#include "kit/Widgets.h"
#include "onboarding/ProminentButton.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>
#include <optional>
#include <vector>

namespace Contrast {

namespace {

// Turns a gamma-encoded channel in 0..1 into linear light. Values up to 0.04045 scale straight;
// above, e.g. 0.5 gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    const auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())));
}

// A colour a style sheet gives the widget's background: transparent, a hex colour, or none.
std::optional<QColor> styleSheetBackground(const QWidget *widget)
{
    // Only the first background or background-color rule in the widget's own sheet counts, and the
    // value is captured as word characters and '#'.
    static const QRegularExpression rule(QStringLiteral(R"(background(?:-color)?\s*:\s*([#\w]+))"));
    const QRegularExpressionMatch match = rule.match(widget->styleSheet());
    if (!match.hasMatch())
        return std::nullopt;
    const QString value = match.captured(1);
    if (value == u"transparent" || value == u"none")
        return QColor(Qt::transparent);
    const QColor colour = QColor::fromString(value);
    return colour.isValid() ? std::optional(colour) : std::nullopt;
}

// What `widget` paints under its children and its own text; none when it paints nothing.
std::optional<QColor> surface(const QWidget *widget)
{
    const QPalette &palette = widget->palette();
    // A style sheet colour wins over every widget-type case below; a fully transparent one means
    // the widget paints nothing of its own.
    if (const auto sheet = styleSheetBackground(widget))
        return sheet->alpha() == 0 ? std::nullopt : sheet;
    if (auto *card = qobject_cast<const Kit::Card *>(widget))
        return card->fillColour();
    if (auto *pill = qobject_cast<const Kit::Pill *>(widget)) {
        const QColor fill = pill->fillColour();
        return fill.isValid() ? std::optional(fill) : std::nullopt;
    }
    if (auto *prominent = qobject_cast<const ProminentButton *>(widget))
        return prominent->fillColour();
    // The tint carries the button's fill opacity as alpha, so background() composites it over what
    // lies behind.
    if (auto *action = qobject_cast<const ActionButton *>(widget)) {
        QColor fill = action->tintColor();
        fill.setAlphaF(float(action->fillOpacity()));
        return fill;
    }
    if (auto *button = qobject_cast<const QPushButton *>(widget))
        return button->isFlat() ? std::nullopt : std::optional(palette.color(QPalette::Button));
    if (auto *button = qobject_cast<const QToolButton *>(widget))
        return button->autoRaise() ? std::nullopt : std::optional(palette.color(QPalette::Button));
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return palette.color(combo->isEditable() ? QPalette::Base : QPalette::Button);
    if (qobject_cast<const QLineEdit *>(widget))
        return palette.color(QPalette::Base);
    // Other widgets paint their background role only when auto-filled, or when they are an opaque
    // window.
    if (widget->autoFillBackground() || (widget->isWindow() && !widget->testAttribute(Qt::WA_TranslucentBackground)))
        return palette.color(widget->backgroundRole());
    return std::nullopt;
}

} // namespace

// Relative luminance, 0 for black to 1 for white, weighting green most.
double luminance(const QColor &colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Ranges from 1 to 21 whichever colour is lighter. White on black is (1 + 0.05) / (0 + 0.05) = 21.
double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Large text needs only 3:1: 18 px or more, or 14 px or more at DemiBold or heavier. A 13 px bold
// label needs 4.5.
double required(const QFont &font)
{
    const int pixels = QFontInfo(font).pixelSize();
    const bool bold = font.weight() >= QFont::DemiBold;
    return pixels >= 18 || (bold && pixels >= 14) ? 3.0 : 4.5;
}

// Gathers the surfaces from the widget up to its window, nearest first, stopping at the first
// opaque one. If none is opaque, the window palette's Window colour is the base. The layers are
// then composited from the farthest to the nearest; an opaque last layer composited over itself
// stays the same.
QColor background(const QWidget *widget)
{
    std::vector<QColor> layers; // nearest first
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const auto colour = surface(w)) {
            layers.push_back(*colour);
            if (colour->alpha() == 255)
                break;
        }
    }
    QColor result = layers.empty() || layers.back().alpha() < 255
                        ? widget->window()->palette().color(QPalette::Window)
                        : layers.back();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        result = over(*it, result);
    return result;
}

} // namespace Contrast

namespace {

struct Text
{
    QString text;
    QColor colour;
    QFont font;
};

// Strips tags, turns &nbsp; into a space, drops remaining ampersands (mnemonic marks, e.g. "&Open"
// gives "Open") and collapses whitespace.
QString plain(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString shown = text;
    shown.remove(tags);
    return shown.replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).remove(u'&').simplified();
}

// Colours are always taken from the Active group, whatever the widget's state.
QColor role(const QWidget *widget, QPalette::ColorRole role)
{
    return widget->palette().color(QPalette::Active, role);
}

// Colours a rich-text label names itself: style colours, font colours and links.
QList<QColor> richColours(const QLabel *label)
{
    // Matches CSS "color:" and HTML color="..." values, hex or named. Each valid one becomes an
    // extra Text with the same string, so every colour a rich label uses is checked.
    static const QRegularExpression colour(QStringLiteral(R"((?:color\s*:\s*|color\s*=\s*["']?)(#[0-9a-fA-F]{3,8}|[a-zA-Z]+))"));
    QList<QColor> colours;
    for (auto it = colour.globalMatch(label->text()); it.hasNext();) {
        const QColor c = QColor::fromString(it.next().captured(1));
        if (c.isValid())
            colours << c;
    }
    if (label->text().contains(QLatin1String("<a ")))
        colours << role(label, QPalette::Link);
    return colours;
}

// The texts a widget paints and the colour of each; empty for widgets without text or
// whose painting this check does not know.
QList<Text> textsOf(const QWidget *w)
{
    const QFont font = w->font();
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        const QString shown = rich ? plain(label->text()) : label->text().simplified();
        if (shown.isEmpty())
            return {};
        // The label's foreground is always checked, even for rich text whose colours override it.
        QList<Text> texts{{shown, role(label, label->foregroundRole()), font}};
        if (rich)
            for (const QColor &c : richColours(label))
                texts.append({shown, c, font});
        return texts;
    }
    if (auto *eliding = qobject_cast<const Kit::ElidingLabel *>(w))
        return {{eliding->text(), role(w, w->foregroundRole()), font}};
    if (auto *chip = qobject_cast<const Kit::Chip *>(w))
        return {{chip->text(), Kit::textColor(Kit::Level::secondary, chip->palette()), font}};
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
        return {{static_cast<const QAbstractButton *>(w)->text(), role(w, QPalette::WindowText), font}};
    if (auto *prominent = qobject_cast<const ProminentButton *>(w))
        return {{plain(prominent->text()), prominent->textColour(), font}};
    if (auto *action = qobject_cast<const ActionButton *>(w))
        return {{action->label(), action->textColour(), action->labelFont()}};
    if (auto *button = qobject_cast<const QPushButton *>(w))
        return {{plain(button->text()), role(w, QPalette::ButtonText), font}};
    if (auto *button = qobject_cast<const QToolButton *>(w)) {
        if (button->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        return {{plain(button->text()), role(w, QPalette::ButtonText), font}};
    }
    if (auto *field = qobject_cast<const QLineEdit *>(w)) {
        // An empty field is measured by its placeholder and the PlaceholderText role.
        if (!field->text().isEmpty())
            return {{field->displayText(), role(w, QPalette::Text), font}};
        return {{field->placeholderText(), role(w, QPalette::PlaceholderText), font}};
    }
    if (auto *edit = qobject_cast<const QTextEdit *>(w))
        return {{Kit::LineBreaks::withoutHints(edit->toPlainText()).simplified(), role(w, QPalette::Text), font}};
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return {{combo->currentText(), role(w, QPalette::ButtonText), font}};
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return {{group->title(), role(w, QPalette::WindowText), font}};
    // Wrapped in angle marks so a fault line shows it as a symbol; contrastFaults applies 3:1 to
    // it through `icon`.
    if (auto *symbol = qobject_cast<const Kit::SymbolView *>(w)) // an icon: held to 3:1 below
        return {{QStringLiteral("⟨%1⟩").arg(symbol->symbol()), symbol->colour(), font}};
    if (auto *tabs = qobject_cast<const QTabBar *>(w)) {
        QList<Text> texts;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i) && tabs->isTabEnabled(i))
                texts.append({tabs->tabText(i), role(w, QPalette::WindowText), font});
        return texts;
    }
    return {};
}

// The edge Fusion (or the kit's control style) draws around a check box or radio button.
QColor controlEdge(const QWidget *w)
{
    if (Kit::controlStyleOf(w->style()))
        return Kit::controlEdge(w->palette());
    // Darkening by 140 then lightening by 110 derives the edge from the Window colour; that is the
    // edge this check measures for styles other than the kit's control style.
    return w->palette().color(QPalette::Active, QPalette::Window).darker(140).lighter(110);
}

// Names the widget by object name, or its class when it has none. Texts longer than 40 characters
// are cut to 39 plus an ellipsis.
QString describe(const QWidget *w, const QString &text)
{
    const QString who = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                  : w->objectName();
    const QString shown = text.size() > 40 ? text.left(39) + u'…' : text;
    return QStringLiteral("%1 \"%2\"").arg(who, shown);
}

// E.g. "where: contrast QLabel \"Hi\": #777777 on #ffffff is 4.48:1 (needs 4.5:1)".
QString fault(const QString &where, const QString &what, const QColor &fore, const QColor &back,
              double ratio, double needed)
{
    return QStringLiteral("%1: contrast %2: %3 on %4 is %5:1 (needs %6:1)")
        .arg(where, what, fore.name(), back.name(), QString::number(ratio, 'f', 2), QString::number(needed, 'f', 1));
}

// The colour most of the ring just around `rect` shows in `image`: what lies behind a
// text there. Close shades count as one (a gradient), given as their mean.
std::optional<QColor> around(const QImage &image, const QRect &rect)
{
    // A ring 3 pixels wide around the text's rectangle, clipped to the image.
    const QRect outer = rect.adjusted(-3, -3, 3, 3).intersected(image.rect());
    struct Bucket
    {
        int count = 0;
        qint64 red = 0, green = 0, blue = 0;
    };
    QHash<int, Bucket> buckets;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (rect.contains(x, y))
                continue;
            const QRgb pixel = image.pixel(x, y);
            // The key keeps the top 5 bits of each channel, so nearby shades share a bucket: 248
            // to 255 all map to 31. The sums then give the bucket's mean colour.
            Bucket &bucket = buckets[((qRed(pixel) >> 3) << 10) | ((qGreen(pixel) >> 3) << 5) | (qBlue(pixel) >> 3)];
            ++bucket.count;
            bucket.red += qRed(pixel);
            bucket.green += qGreen(pixel);
            bucket.blue += qBlue(pixel);
        }
    }
    const Bucket *best = nullptr;
    for (const Bucket &bucket : std::as_const(buckets))
        if (!best || bucket.count > best->count)
            best = &bucket;
    // No ring pixels (the text fills the image): no colour, and the caller skips the text.
    if (!best)
        return std::nullopt;
    return QColor(int(best->red / best->count), int(best->green / best->count), int(best->blue / best->count));
}

// The shades a push button's style draws its face with, as painted: the rows of its
// inside that hold no text (a gradient is even along a row; a text is not); none for a
// flat or style-sheet button.
QList<QColor> buttonFaces(QWidget *w)
{
    // Style-sheet and flat buttons are left out, so background() alone decides for them.
    auto *button = qobject_cast<QPushButton *>(w);
    if (!button || button->isFlat() || !button->styleSheet().isEmpty())
        return {};
    const QImage image = button->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    // The button's size in image pixels, inset 4 across and 3 down to leave out the frame.
    const QRect inner = QRect(QPoint(0, 0), (QSizeF(button->size()) * scale).toSize()).adjusted(4, 3, -4, -3);
    QList<QColor> shades;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        int lightest = 0;
        int darkest = 255;
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            lightest = std::max(lightest, lightness);
            darkest = std::min(darkest, lightness);
        }
        const QColor shade = image.pixelColor(inner.center().x(), y);
        // A row whose lightness spread is at most 3 holds no text; its centre pixel is kept as one
        // face shade, and repeats are skipped.
        if (lightest - darkest <= 3 && !shades.contains(shade))
            shades << shade;
    }
    return shades;
}

// Of the shades, the one `text` reads worst on.
QColor worstShade(const QList<QColor> &shades, const QColor &text)
{
    // Expects at least one shade; the caller calls it only when faces is non-empty.
    QColor worst = shades.first();
    for (const QColor &shade : shades) {
        if (Contrast::ratio(text, shade) < Contrast::ratio(text, worst))
            worst = shade;
    }
    return worst;
}

// Widgets whose texts only their painting tells: item views (the sidebar, the list and
// the grid with their delegates), menus and the menu bar.
QWidget *selfPainted(QWidget *w)
{
    // An item view paints into its viewport, so that is what gets grabbed.
    if (auto *view = qobject_cast<QAbstractItemView *>(w))
        return view->viewport();
    if (qobject_cast<QMenu *>(w) || qobject_cast<QMenuBar *>(w))
        return w;
    return nullptr;
}

// Whether a child (an inline editor) lies over `rect` of `w`, hiding what `w` painted there.
bool covered(const QWidget *w, const QRect &rect)
{
    for (const QObject *child : w->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        if (widget && widget->isVisible() && !widget->isWindow() && widget->geometry().intersects(rect))
            return true;
    }
    return false;
}

// The texts of a menu's disabled items and their shortcuts: inactive controls are exempt.
QStringList inactiveTexts(const QWidget *w)
{
    QStringList texts;
    // Only menus and the menu bar have exempt texts; other widgets get an empty list.
    if (!qobject_cast<const QMenu *>(w) && !qobject_cast<const QMenuBar *>(w))
        return texts;
    for (const QAction *action : w->actions()) {
        if (action->isEnabled())
            continue;
        texts << plain(action->text()) << action->shortcut().toString(QKeySequence::NativeText);
    }
    return texts;
}

} // namespace

QStringList contrastFaults(QWidget *root, const QString &where)
{
    QStringList faults;
    // The root is checked too, not only its descendants.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (const QWidget *w : std::as_const(widgets)) {
        // isVisibleTo(root) skips widgets hidden within the tree even when the root itself is not
        // shown. Disabled and zero-sized widgets are exempt.
        if (!w->isVisibleTo(root) || !w->isEnabled() || w->width() <= 0 || w->height() <= 0)
            continue;
        const QList<Text> texts = textsOf(w);
        // Check boxes and radio buttons are kept even with no text so their edge is checked, and
        // self-painted widgets have no texts from textsOf.
        if (texts.isEmpty() && !qobject_cast<const QCheckBox *>(w) && !qobject_cast<const QRadioButton *>(w)
            && !selfPainted(const_cast<QWidget *>(w)))
            continue;
        const QList<QColor> faces = buttonFaces(const_cast<QWidget *>(w));
        const QColor behind = Contrast::background(w);
        const bool icon = qobject_cast<const Kit::SymbolView *>(w);
        for (const Text &t : texts) {
            if (t.text.trimmed().isEmpty())
                continue;
            // A button's text is measured on the face's shade it reads worst on.
            const QColor back = faces.isEmpty() ? behind : worstShade(faces, t.colour);
            // Translucent text is composited over its background first, so the ratio compares the
            // colour actually seen.
            const QColor fore = t.colour.alpha() < 255 ? Contrast::over(t.colour, back) : t.colour;
            const double needed = icon ? 3.0 : Contrast::required(t.font);
            const double r = Contrast::ratio(fore, back);
            // The 0.005 slack lets a ratio that rounds to the needed value pass: 4.496 passes
            // against 4.5, while 4.494 fails.
            if (r + 0.005 < needed)
                faults << fault(where, describe(w, t.text), fore, back, r, needed);
        }
        if (QWidget *painted = selfPainted(const_cast<QWidget *>(w))) {
            const QImage image = painted->grab().toImage();
            const qreal scale = image.devicePixelRatio();
            const QStringList inactive = inactiveTexts(w);
            for (const Shots::PaintedText &t : Shots::paintedTexts(painted)) {
                if (t.text.trimmed().isEmpty() || inactive.contains(t.text.simplified()) || covered(painted, t.rect))
                    continue;
                // Painted text rectangles are in logical pixels; scaling by the grab's device
                // pixel ratio puts them in image pixels.
                const QRect pixels((QPointF(t.rect.topLeft()) * scale).toPoint(), (QSizeF(t.rect.size()) * scale).toSize());
                const std::optional<QColor> behind = around(image, pixels);
                if (!behind)
                    continue;
                const QColor fore = t.colour.alpha() < 255 ? Contrast::over(t.colour, *behind) : t.colour;
                // Painted texts always use the font rule; the 3:1 icon rule applies only to symbol
                // views.
                const double needed = Contrast::required(t.font);
                const double r = Contrast::ratio(fore, *behind);
                if (r + 0.005 < needed)
                    faults << fault(where, describe(w, t.text), fore, *behind, r, needed);
            }
        }
        if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
            const QColor edge = controlEdge(w);
            // The edge is measured against the widget's background, not button faces, and always
            // needs 3:1.
            const double r = Contrast::ratio(edge, behind);
            if (r + 0.005 < 3.0)
                faults << fault(where, describe(w, static_cast<const QAbstractButton *>(w)->text()) + QStringLiteral(" edge"),
                                edge, behind, r, 3.0);
        }
    }
    return faults;
}
