/*
 * Small widgets that read their colours from the palette at paint time, through the tint, fill and
 * text-level helpers, so a palette change shows at the next repaint. ElidingLabel recomputes its
 * cut text on text, resize and font changes and keeps its tooltip in step. SymbolView, Card, Pill
 * and Chip paint icons and shapes themselves. Spinner and ProgressLine animate on timers that run
 * only while they are shown. The free functions give standard Qt buttons and text edits a shared
 * look and accessible names.
 */
#include "Widgets.h"

#include "Icons.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace Kit {

// ElidingLabel

ElidingLabel::ElidingLabel(QWidget *parent) : ElidingLabel(QString(), parent) {}

ElidingLabel::ElidingLabel(const QString &text, QWidget *parent) : QFrame(parent), m_text(text)
{
    // The ignored horizontal policy lets layouts squeeze it below its hint; elision then shows
    // what fits.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleName(text);
    updateElision();
}

void ElidingLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Read whole by assistive technology however it is cut, unless named otherwise.
    if (accessibleName().isEmpty() || accessibleName() == m_text)
        setAccessibleName(text);
    m_text = text;
    // The size hint's width depends on the text, so the layout must ask again.
    updateGeometry();
    updateElision();
    update();
}

void ElidingLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    updateElision();
    update();
}

QSize ElidingLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    // Full text advance plus margins and one pixel: text 100 wide with 2-pixel side margins hints
    // 105.
    return {fm.horizontalAdvance(m_text) + m.left() + m.right() + 1, fm.height() + m.top() + m.bottom()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // The least room is one ellipsis plus margins, so it can shrink down to just "…".
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
}

void ElidingLabel::updateElision()
{
    // Uses contentsRect's width, the same width paintEvent cuts to, so isElided and the tooltip
    // match what is drawn.
    const QString shown = fontMetrics().elidedText(m_text, m_mode, contentsRect().width());
    const bool elided = shown != m_text;
    // Set on every cut, since the full text may differ from the last time. When the text stops
    // being cut, the tooltip is cleared once, so a tooltip set from outside while uncut is left
    // alone.
    if (elided != m_elided || elided)
        setToolTip(elided ? m_text : QString());
    m_elided = elided;
}

void ElidingLabel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    // Cut again at paint rather than cached, so the drawn text follows the current width and font.
    const QString shown = fontMetrics().elidedText(m_text, m_mode, r.width());
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    updateElision();
}

void ElidingLabel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A font change alters both the hint and where the text is cut.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateElision();
    }
}

// SymbolView

SymbolView::SymbolView(const QString &symbol, int size, QWidget *parent)
    : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setSymbol(symbol);
}

void SymbolView::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    // The name is also kept as a dynamic property under symbolProperty, where other code can read
    // it.
    setProperty(symbolProperty, symbol);
    update();
}

void SymbolView::setTint(Tint which)
{
    // Stores a function rather than a colour, so the tint is resolved against the palette at each
    // paint. setTint and setLevel replace each other.
    m_colour = [which](const QPalette &palette) { return tint(which, palette); };
    update();
}

void SymbolView::setLevel(Level level)
{
    m_colour = [level](const QPalette &palette) { return textColor(level, palette); };
    update();
}

void SymbolView::setSymbolSize(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    setFixedSize(size, size);
    update();
}

QColor SymbolView::colour() const
{
    // Untinted symbols take the widget's own text colour (a text level set on it counts).
    return m_colour ? m_colour(palette()) : palette().color(QPalette::WindowText);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A disabled widget draws the icon in its disabled mode.
    icon(m_symbol, colour()).paint(&p, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

// Card

Card::Card(QWidget *parent) : QFrame(parent) {}

void Card::setTint(Tint tint, double opacity)
{
    // The tint is resolved with the palette only when painting.
    m_tint = std::make_pair(tint, opacity);
    update();
}

void Card::setNeutral()
{
    m_tint.reset();
    update();
}

void Card::setRadius(int radius)
{
    m_radius = radius;
    update();
}

QColor Card::fillColour() const
{
    return m_tint ? fill(m_tint->first, m_tint->second, palette()) : palette().color(QPalette::Base);
}

void Card::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColour());
    // The half-pixel inset puts the antialiased outline on pixel centres, so the rounded edge is
    // not cut at the widget border.
    if (m_radius > 0)
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    else
        p.drawRect(rect());
    // Ended before QFrame paints its frame, because a widget allows only one active painter at a
    // time.
    p.end();
    QFrame::paintEvent(event);
}

// Pill

Pill::Pill(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setContentsMargins(6, 2, 6, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setFill(std::function<QColor(const QPalette &)> fill)
{
    m_fill = std::move(fill);
    update();
}

QColor Pill::fillColour() const
{
    // An invalid colour means no capsule.
    return m_fill ? m_fill(palette()) : QColor();
}

void Pill::paintEvent(QPaintEvent *event)
{
    // The capsule is drawn before QLabel paints, so the text lies on top.
    if (m_fill) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fillColour());
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A radius of half the height makes fully round ends.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    QLabel::paintEvent(event);
}

// Chip

namespace {
constexpr int dotSize = 7;
constexpr int chipGap = 4;
constexpr int chipPadding = 2;
} // namespace

Chip::Chip(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Kit::font(TextRole::caption2, QWidget::font()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setDot(Tint tint)
{
    m_dot = tint;
    update();
}

void Chip::setLabel(const QString &text)
{
    setText(text);
    setAccessibleName(text);
    updateGeometry();
}

QSize Chip::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Padding both sides, dot, gap and text: text 40 wide gives 4+7+4+40 = 55; with a line height
    // of 14, the height is 14+4 = 18.
    return {chipPadding * 2 + dotSize + chipGap + fm.horizontalAdvance(text()),
            std::max(dotSize, fm.height()) + chipPadding * 2};
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A grey capsule shows hover, a stronger one while pressed.
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill(Tint::gray, isDown() ? 0.3 : 0.18, palette()));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    // Centred vertically: at height 18 the dot's top is 5.5.
    const QRectF dot(chipPadding, (height() - dotSize) / 2.0, dotSize, dotSize);
    p.setPen(Qt::NoPen);
    p.setBrush(tint(m_dot, palette()));
    p.drawEllipse(dot);
    p.setPen(textColor(Level::secondary, palette()));
    // The text starts after the dot's right edge plus the gap: int(9)+4 = 13.
    const QRect textRect(int(dot.right()) + chipGap, 0, width() - int(dot.right()) - chipGap - chipPadding, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    // Focus comes only by Tab, so this ring marks keyboard focus.
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    }
}

void Chip::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

// Spinner

Spinner::Spinner(int size, QWidget *parent) : QWidget(parent), m_timer(new QTimer(this)), m_size(size)
{
    setFixedSize(size, size);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 12 steps at 80 ms is one turn every 960 ms.
        m_step = (m_step + 1) % 12;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // The half-pixel inset keeps the round caps inside the widget; the spokes start at 45% of the
    // radius.
    const qreal outer = m_size / 2.0 - 0.5;
    const qreal inner = outer * 0.45;
    const QColor base = textColor(Level::secondary, palette());
    for (int i = 0; i < 12; ++i) {
        QColor c = base;
        // Spoke m_step gets alpha 0.15 and the spoke before it 1.0, so a fading tail follows the
        // brightest spoke as m_step grows.
        c.setAlphaF(float(0.15 + 0.85 * (((i - m_step + 12) % 12) / 11.0)));
        // 30 degrees per spoke, clockwise from the top, since y is -cos.
        const qreal angle = i * M_PI / 6;
        // Pen width is a ninth of the size, never under 1.2.
        QPen pen(c, std::max(1.2, m_size / 9.0), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(centre + QPointF(std::sin(angle) * inner, -std::cos(angle) * inner),
                   centre + QPointF(std::sin(angle) * outer, -std::cos(angle) * outer));
    }
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

// ProgressLine

namespace {
constexpr int sweepSteps = 60; // one sweep along the line, at the timer's interval
} // namespace

ProgressLine::ProgressLine(QWidget *parent)
    : QProgressBar(parent), m_timer(new QTimer(this)), m_step(sweepSteps / 2) // mid-sweep from the start
{
    setTextVisible(false);
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 60 steps at 25 ms make one sweep every 1.5 s.
    m_timer->setInterval(25);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The timer runs whenever the bar is shown; ticks outside the busy state are ignored.
        if (!isBusy())
            return;
        m_step = (m_step + 1) % sweepSteps;
        update();
    });
}

void ProgressLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Centres a track of the given thickness vertically; with the fixed height the insets are
    // zero.
    const QRectF track = QRectF(rect()).adjusted(0, (height() - thickness) / 2.0, 0, -(height() - thickness) / 2.0);
    const qreal round = thickness / 2.0;
    p.setBrush(fill(Tint::gray, 0.3, palette()));
    p.drawRoundedRect(track, round, round);
    QRectF done = track;
    if (isBusy()) {
        // A third of the line, entering at the left and leaving at the right.
        const qreal length = track.width() / 3;
        // Runs from one length left of the track at step 0 towards its right end. Width 300 gives
        // a length of 100, and step 30 gives -100 + 400*30/60 = 100.
        const qreal left = track.left() - length + (track.width() + length) * m_step / sweepSteps;
        // Clipped to the track while entering or leaving.
        done = QRectF(left, track.top(), length, track.height()).intersected(track);
    } else {
        // The span is at least 1, so a range like 5..5 does not divide by zero. The clamp keeps a
        // value outside the range, such as -1 after reset, in 0..1.
        const qreal span = std::max(1, maximum() - minimum());
        done.setWidth(track.width() * std::clamp((value() - minimum()) / span, 0.0, 1.0));
    }
    // Nothing done: only the track shows.
    if (done.width() <= 0)
        return;
    p.setBrush(isEnabled() ? tint(Tint::accent, palette()) : palette().color(QPalette::Disabled, QPalette::Mid));
    p.drawRoundedRect(done, round, round);
}

void ProgressLine::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    m_timer->start();
}

void ProgressLine::hideEvent(QHideEvent *event)
{
    QProgressBar::hideEvent(event);
    m_timer->stop();
}

// Banners

int bannerHeight()
{
    // Two text lines one pixel apart.
    const int lines = QFontMetrics(font(TextRole::callout)).height() + 1 + QFontMetrics(font(TextRole::caption)).height();
    // A temporary button is built only to measure the style's push-button height.
    const int button = QPushButton(QStringLiteral("x")).sizeHint().height();
    // The normal spacing above and below.
    return std::max(lines, button) + 2 * Space::normal;
}

// Buttons

QToolButton *iconButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::TabFocus);
    setIcon(button, symbol);
    return button;
}

void setUpTextView(QTextEdit *edit)
{
    edit->setReadOnly(true);
    edit->setAcceptRichText(false);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->document()->setDocumentMargin(0);
    edit->setAutoFillBackground(false);
    edit->viewport()->setAutoFillBackground(false);
}

QToolButton *plainButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QToolButton *linkButton(QWidget *parent)
{
    QToolButton *button = plainButton(parent);
    setLinkLook(button);
    return button;
}

void setLinkLook(QAbstractButton *button)
{
    setForeground(button, Tint::accent);
    button->setCursor(Qt::PointingHandCursor);
}

void fitClearButton(QToolButton *clear, const QLineEdit *field, int iconSize)
{
    clear->setIconSize({iconSize, iconSize});
    // iconSize 16 on a field 24 high gives a 20-pixel square; on a field 18 high, 18.
    const int side = std::min(iconSize + 4, field->sizeHint().height());
    clear->setFixedSize(side, side);
    QSizePolicy policy = clear->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    clear->setSizePolicy(policy);
}

void name(QWidget *control, const QString &text, bool tooltip)
{
    control->setAccessibleName(text);
    if (tooltip)
        control->setToolTip(text);
}

} // namespace Kit
