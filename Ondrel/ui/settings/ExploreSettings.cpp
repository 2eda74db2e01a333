/*
 * Builds the Explore page: a caption about the maker's family, one row per product and, only when
 * a maker address is set, a closing row to all products. LinkRow is a button whose child widgets
 * ignore the mouse, so a click anywhere on the row reaches the button and emits clicked. linkTo
 * ties that signal to the open callback with the maker address. productRow makes a LinkRow when
 * the address is set and a plain QWidget otherwise, and both get the same icon, name and
 * description layout. At rest a LinkRow paints nothing; it paints a rounded highlight when
 * hovered, pressed or focused.
 */
#include "ExploreSettings.h"

#include "Localization.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// LinkRow

LinkRow::LinkRow(QWidget *parent) : QAbstractButton(parent)
{
    // Tab focus only: a click never gives the row focus, so the focus ring appears only after
    // keyboard navigation.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void LinkRow::setContent(QLayout *content)
{
    // The margins are set here, so every linked row gets the same inset; productRow sets them
    // itself for rows without a link.
    content->setContentsMargins(Kit::Space::tight, Kit::Space::tight, Kit::Space::tight, Kit::Space::tight);
    setLayout(content);
    // Only the children that exist at this point become transparent, so anything added to the row
    // after setContent would take the mouse away from the button.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize LinkRow::sizeHint() const
{
    // Once setContent has run, the size comes from the content layout rather than from the empty
    // button.
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize LinkRow::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

void LinkRow::paintEvent(QPaintEvent *)
{
    // With no hover, press or focus, nothing is drawn, so the row looks like any other form row.
    if (!underMouse() && !isDown() && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is drawn only with focus. The fill is drawn only when hovered or pressed, with 0.25
    // while pressed and 0.14 while hovered, so a focused row at rest shows just the outline.
    p.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 1) : Qt::NoPen);
    p.setBrush(underMouse() || isDown() ? Kit::fill(Kit::Tint::gray, isDown() ? 0.25 : 0.14, palette())
                                        : QBrush(Qt::NoBrush));
    // The half-pixel inset keeps the 1-pixel outline inside the widget, so its edges are not
    // clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void LinkRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // Repaints, so the hover highlight appears as soon as the pointer enters.
    update();
}

void LinkRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    // Repaints, so the hover highlight goes away when the pointer leaves.
    update();
}

// ExploreSettings

ExploreSettings::ExploreSettings(const QUrl &makerUrl, std::function<void(const QUrl &)> open, QWidget *parent)
    : SettingsForm::Page(parent), m_makerUrl(makerUrl), m_open(std::move(open))
{
    setObjectName(QStringLiteral("exploreSettings"));
    SettingsForm::Section *family = addSection(L("来自 Pellory"));
    family->addRow(SettingsForm::caption(L("Marovel 来自 Pellory —— 一个做「纯本地、读得懂你内容」的小工具家族。"), family));

    SettingsForm::Section *products = addSection({});
    // Product names are names: the same in every language.
    products->addRow(productRow(QStringLiteral("camera.viewfinder"), QStringLiteral("Norvik"),
                                L("截图即归档，自动读懂内容、命名收纳"), products));
    products->addRow(productRow(QStringLiteral("calendar.badge.clock"), QStringLiteral("Merrowick"),
                                L("截图识别日程，一键加进日历"), products));
    products->addRow(productRow(QStringLiteral("note.text"), QStringLiteral("Tallowen"),
                                L("截图驱动笔记，AI 整理成结构化记录"), products));

    if (m_makerUrl.isEmpty())
        return; // nowhere to send the user
    SettingsForm::Section *all = addSection({});
    auto *row = linkTo(new LinkRow(all));
    row->setObjectName(QStringLiteral("allProducts"));
    auto *text = Kit::plainLabel(L("查看全部 Pellory 产品"), row);
    Kit::setTextRole(text, Kit::TextRole::callout);
    auto *arrow = new Kit::SymbolView(QStringLiteral("arrow.up.right.square"), 14, row);
    arrow->setTint(Kit::Tint::gray);
    auto *line = new QHBoxLayout;
    line->addWidget(text);
    line->addStretch(1);
    line->addWidget(arrow);
    row->setContent(line);
    // The label ignores the mouse and the row is the control, so the row takes the label's text as
    // its accessible name.
    row->setAccessibleName(text->text());
    all->addRow(row);
}

LinkRow *ExploreSettings::linkTo(LinkRow *row)
{
    // The tooltip shows the address the click will open.
    row->setToolTip(m_makerUrl.toString());
    // If no open callback was given, a click does nothing.
    connect(row, &LinkRow::clicked, this, [this] {
        if (m_open)
            m_open(m_makerUrl);
    });
    return row;
}

QWidget *ExploreSettings::productRow(const QString &symbol, const QString &name, const QString &description,
                                     QWidget *parent)
{
    // The link is null exactly when there is no maker address, the same check the constructor uses
    // to skip the closing row.
    LinkRow *link = m_makerUrl.isEmpty() ? nullptr : linkTo(new LinkRow(parent));
    QWidget *row = link ? link : new QWidget(parent);
    row->setObjectName(QStringLiteral("productRow"));
    auto *icon = new Kit::SymbolView(symbol, 22, row);
    icon->setTint(Kit::Tint::purple);
    auto *iconBox = new QHBoxLayout;
    iconBox->setContentsMargins(0, 0, 0, 0);
    iconBox->addWidget(icon, 0, Qt::AlignCenter);
    auto *iconFrame = new QWidget(row);
    iconFrame->setFixedWidth(28);
    iconFrame->setLayout(iconBox);

    auto *title = Kit::plainLabel(name, row);
    title->setObjectName(QStringLiteral("productName"));
    Kit::setTextRole(title, Kit::TextRole::headline);
    auto *desc = SettingsForm::caption(description, row);
    desc->setObjectName(QStringLiteral("productDescription"));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Kit::Space::hairline);
    texts->addWidget(title);
    texts->addWidget(desc);

    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(iconFrame);
    line->addLayout(texts, 1);
    row->setAccessibleName(name);
    // An unlinked row gets no arrow, and it uses setLayout directly because setContent is only for
    // LinkRow.
    if (!link) {
        line->setContentsMargins(Kit::Space::tight, Kit::Space::tight, Kit::Space::tight, Kit::Space::tight);
        row->setLayout(line);
        return row;
    }
    auto *arrow = new Kit::SymbolView(QStringLiteral("arrow.up.right.square"), 14, row);
    arrow->setTint(Kit::Tint::gray);
    line->addWidget(arrow);
    link->setContent(line);
    return row;
}
