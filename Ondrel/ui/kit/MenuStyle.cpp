#include "MenuStyle.h"

#include "Style.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

#include <cmath>

namespace Kit {

namespace {

// Room before an item's text, after it, and between its text and its shortcut.
constexpr int textPadding = 10;
constexpr int endPadding = 16;
constexpr int shortcutGap = 24;
constexpr int arrowRoom = 16;

// An item of a menu with no icons and no check marks: drawn without their column.
bool plainItem(const QStyleOption *option)
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    return item && item->maxIconWidth == 0 && !item->menuHasCheckableItems
           && item->checkType == QStyleOptionMenuItem::NotCheckable
           && (item->menuItemType == QStyleOptionMenuItem::Normal
               || item->menuItemType == QStyleOptionMenuItem::DefaultItem
               || item->menuItemType == QStyleOptionMenuItem::SubMenu);
}

// A text as drawn: "&" marks the mnemonic, "&&" is an ampersand.
QString plainText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    return text.replace(u'\x01', u'&');
}

} // namespace

MenuStyle::MenuStyle(QStyle *base) : QProxyStyle(base) {}

void MenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_PanelMenu && isDark(option->palette)) {
        // The wrapped style's edge is a shade darker than the window: lost on dark ones.
        painter->save();
        painter->setPen(textColor(Level::tertiary, option->palette));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    if (element != CE_MenuItem || !plainItem(option)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // The wrapped style draws the row (highlight, submenu arrow); the text goes at the left.
    QStyleOptionMenuItem row = *item;
    row.text.clear();
    QProxyStyle::drawControl(element, &row, painter, widget);

    const bool enabled = item->state & State_Enabled;
    const bool selected = enabled && (item->state & State_Selected);
    QColor ink = selected ? item->palette.color(QPalette::HighlightedText)
                          : item->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
        flags |= Qt::TextHideMnemonic;
    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);

    QString text = item->text;
    QString shortcut;
    if (const qsizetype tab = text.indexOf(u'\t'); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    const QRect area = item->rect.adjusted(textPadding, 0, -endPadding, 0);
    painter->save();
    painter->setFont(font);
    painter->setPen(ink);
    int textWidth = area.width();
    if (!shortcut.isEmpty()) {
        painter->drawText(area, flags | Qt::AlignRight, shortcut);
        textWidth -= QFontMetrics(font).horizontalAdvance(shortcut) + shortcutGap;
    }
    const QRect textArea = visualRect(item->direction, item->rect,
                                      QRect(area.left(), area.top(), textWidth, area.height()));
    painter->drawText(textArea, flags | Qt::AlignLeft,
                      QFontMetrics(font).elidedText(text, Qt::ElideMiddle, textArea.width(), flags));
    painter->restore();
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                  const QWidget *widget) const
{
    const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_MenuItem || !plainItem(option))
        return base;
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // The menu measures a text's ink, which can be a pixel narrower than the advance the
    // text is drawn (and elided) with: the widest item would lose its middle.
    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    const QString text = item->text.left(item->text.indexOf(u'\t'));
    const int textWidth =
        std::max(size.width(), int(std::ceil(QFontMetricsF(font).horizontalAdvance(plainText(text)))));
    int width = textPadding + textWidth + endPadding;
    if (item->text.contains(u'\t'))
        width += shortcutGap + item->reservedShortcutWidth;
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        width += arrowRoom;
    return {width, base.height()};
}

} // namespace Kit
