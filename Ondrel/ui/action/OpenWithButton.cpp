/*
 * Draws the open-with control by hand and fills its drop-down from the model's app list. The menu
 * is rebuilt whenever the model signals appsChanged, holding at most
 * ActionPaneModel::openWithLimit entries, each carrying its app id. Choosing one opens m_path as
 * set by setPath at the moment of the choice, so the menu never needs rebuilding when the shown
 * file changes. sizeHint and paintEvent use the same padding constants, so the painted symbol,
 * text and chevron fit the size asked for. Enter and leave events only switch the fill between its
 * two opacities.
 */
#include "OpenWithButton.h"

#include "BrowserState.h"
#include "Localization.h"
#include "kit/AppIcon.h"
#include "kit/Icons.h"
#include "kit/Widgets.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {

// Pixel sizes shared by sizeHint, minimumSizeHint and paintEvent; changing one moves both the
// measured and the painted layout.
constexpr int sidePadding = 14;
constexpr int topBottomPadding = 11;
constexpr int symbolSide = 16;
constexpr int chevronSize = 10;
constexpr int spacing = 6;
constexpr int radius = 11;
constexpr double fillOpacity = 0.08;
constexpr double hoverFillOpacity = 0.14;

} // namespace

OpenWithButton::OpenWithButton(ActionPaneModel &model, QWidget *parent)
    : QToolButton(parent), m_model(model), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("openWithButton"));
    m_menu->setObjectName(QStringLiteral("openWithMenu"));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setProperty(Kit::symbolProperty, QStringLiteral("square.and.arrow.up.on.square"));
    connect(&m_model, &ActionPaneModel::appsChanged, this, &OpenWithButton::rebuildMenu);
    Kit::retranslate(this, [this] {
        setText(L("用其他 App 打开"));
        Kit::name(this, text());
        updateGeometry();
    });
    rebuildMenu();
}

void OpenWithButton::rebuildMenu()
{
    m_menu->clear();
    const QList<OpenWithApp> &apps = m_model.apps();
    // The list is cut at the model's limit; with fewer apps, all of them are listed, and with none
    // the menu is empty.
    for (qsizetype i = 0; i < apps.size() && i < ActionPaneModel::openWithLimit; ++i) {
        const OpenWithApp app = apps.at(i);
        // Falls back to the app id when the name is empty. Escaping keeps an ampersand in a name
        // from becoming a keyboard accelerator.
        QAction *action = m_menu->addAction(Kit::appIcon(app.icon), Kit::escapeMnemonic(app.name.isEmpty() ? app.id : app.name));
        action->setObjectName(QStringLiteral("openWithApp"));
        action->setData(app.id);
        // The id is captured by value, while the path is read only when the action fires.
        connect(action, &QAction::triggered, this, [this, id = app.id] {
            // With no path set, choosing an app does nothing.
            if (!m_path.isEmpty())
                m_model.state().apps().openWith(m_path, id);
        });
    }
}

// The menu opens as wide as the row it belongs to.
void OpenWithButton::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    m_menu->setMinimumWidth(width());
}

QSize OpenWithButton::sizeHint() const
{
    // Symbol, text and chevron with a spacing on each side of the text. For text 100 px wide: 2·14
    // + 16 + 6 + 100 + 6 + 10 = 166 wide, and 2·11 plus the larger of 16 and the font height tall.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {2 * sidePadding + symbolSide + spacing + textWidth + spacing + chevronSize,
            2 * topBottomPadding + std::max(symbolSide, fontMetrics().height())};
}

QSize OpenWithButton::minimumSizeHint() const
{
    // Leaves out the text and both spacings (2·14 + 16 + 10 = 54), so the row can shrink below its
    // text; paintEvent then elides the text.
    return {2 * sidePadding + symbolSide + chevronSize, sizeHint().height()};
}

void OpenWithButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    QColor fill = Kit::textColor(Kit::Level::secondary, palette());
    // The stronger fill shows while hovered or pressed.
    fill.setAlphaF(float(m_hover || isDown() ? hoverFillOpacity : fillOpacity));
    p.fillPath(shape, fill);

    const QColor ink = palette().color(QPalette::WindowText);
    const int middle = height() / 2;
    Kit::icon(QStringLiteral("square.and.arrow.up.on.square"), ink)
        .paint(&p, QRect(sidePadding, middle - symbolSide / 2, symbolSide, symbolSide));
    Kit::icon(QStringLiteral("chevron.down"), ink)
        .paint(&p, QRect(width() - sidePadding - chevronSize, middle - chevronSize / 2, chevronSize, chevronSize));
    const int left = sidePadding + symbolSide + spacing;
    // The text gets the width left between the symbol and the chevron, and is elided on the right
    // when it does not fit.
    const QRect textArea(left, 0, width() - left - spacing - chevronSize - sidePadding, height());
    p.setPen(ink);
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, textArea.width()));
    // The 2 px focus ring is inset by 1 px with a radius 1 smaller, so it stays inside the widget
    // and follows the filled shape.
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

void OpenWithButton::enterEvent(QEnterEvent *event)
{
    // The hover flag only affects the fill in paintEvent, hence the repaint.
    m_hover = true;
    update();
    QToolButton::enterEvent(event);
}

void OpenWithButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QToolButton::leaveEvent(event);
}
