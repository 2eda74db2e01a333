// The kit's gallery: text roles, colours, cards, buttons, every icon, the model status
// chip in each form, and data names as labels show them.
#include "Fixture.h"
#include "Localization.h"
#include "Shots.h"
#include "kit/Icons.h"
#include "kit/Style.h"
#include "kit/Widgets.h"
#include "window/ModelStatusView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Shots {

namespace {

// Wraps a finished layout in a titled group box. setLayout hands the layout to the box, and the
// box is parented to the gallery page, so the page's lifetime covers both.
QGroupBox *section(const QString &title, QLayout *content, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setLayout(content);
    return box;
}

// Builds one grid row per text role. Column 0 holds the role's name at the secondary level, and
// column 1 holds the same sample text with that role applied, so rows differ only by role.
QWidget *fonts(QWidget *parent)
{
    auto *grid = new QGridLayout;
    const std::pair<const char *, Kit::TextRole> roles[] = {
        {"body", Kit::TextRole::body},       {"headline", Kit::TextRole::headline},
        {"subheadline", Kit::TextRole::subheadline}, {"callout", Kit::TextRole::callout},
        {"caption", Kit::TextRole::caption}, {"caption2", Kit::TextRole::caption2},
    };
    int row = 0;
    for (const auto &[name, role] : roles) {
        auto *label = Kit::plainLabel(QString::fromLatin1(name));
        Kit::setTextLevel(label, Kit::Level::secondary);
        auto *text = Kit::plainLabel(Fixture::sample("文件内容读取 · 本地起名 2024", "Read content · name locally 2024"));
        Kit::setTextRole(text, role);
        grid->addWidget(label, row, 0);
        // The post-increment places both widgets on the current row before moving on, so the six
        // roles fill rows 0 to 5.
        grid->addWidget(text, row++, 1);
    }
    return section(Fixture::sample("字体", "Text roles"), grid, parent);
}

// Builds three rows on one grid. Row 0 holds the three text levels in columns 0 to 2. Row 1 holds
// a dotted chip for each of the seven tints. Row 2 holds a card tinted with that tint, carrying
// the tint's name in the same colour.
QWidget *colours(QWidget *parent)
{
    auto *grid = new QGridLayout;
    const std::pair<const char *, Kit::Level> levels[] = {
        {"primary", Kit::Level::primary}, {"secondary", Kit::Level::secondary}, {"tertiary", Kit::Level::tertiary}};
    int column = 0;
    for (const auto &[name, level] : levels) {
        auto *label = Kit::plainLabel(QString::fromLatin1(name));
        Kit::setTextLevel(label, level);
        grid->addWidget(label, 0, column++);
    }
    const std::pair<const char *, Kit::Tint> tints[] = {
        {"accent", Kit::Tint::accent}, {"green", Kit::Tint::green},   {"orange", Kit::Tint::orange},
        {"red", Kit::Tint::red},       {"purple", Kit::Tint::purple}, {"yellow", Kit::Tint::yellow},
        {"gray", Kit::Tint::gray}};
    // The column count restarts so the tints begin under the first level. The count only advances
    // after the card, so each chip and its card share a column.
    column = 0;
    for (const auto &[name, tint] : tints) {
        auto *chip = new Kit::Chip;
        chip->setDot(tint);
        chip->setLabel(QString::fromLatin1(name));
        grid->addWidget(chip, 1, column);
        auto *card = new Kit::Card;
        card->setTint(tint, 0.12);
        card->setMinimumSize(56, 22);
        // The label is parented to the card and also placed in the card's own layout, so it sits
        // inside the card's margins.
        auto *text = Kit::plainLabel(QString::fromLatin1(name), card);
        Kit::setForeground(text, tint);
        Kit::setTextRole(text, Kit::TextRole::caption);
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(6, 2, 6, 2);
        inner->addWidget(text);
        grid->addWidget(card, 2, column++);
    }
    return section(Fixture::sample("颜色", "Colours"), grid, parent);
}

// The lambda captures the row layout by reference and appends each card it builds. Passing
// std::nullopt skips setTint, leaving the card in its untinted base colour.
QWidget *cards(QWidget *parent)
{
    auto *row = new QHBoxLayout;
    const auto card = [&](std::optional<Kit::Tint> tint, const QString &title, const QString &text) {
        auto *c = new Kit::Card;
        if (tint)
            c->setTint(*tint, 0.1);
        auto *layout = new QVBoxLayout(c);
        layout->setContentsMargins(Kit::Space::wide, Kit::Space::normal, Kit::Space::wide, Kit::Space::normal);
        auto *headline = Kit::plainLabel(title);
        Kit::setTextRole(headline, Kit::TextRole::headline);
        auto *body = Kit::plainLabel(text);
        Kit::setTextRole(body, Kit::TextRole::caption);
        Kit::setTextLevel(body, Kit::Level::secondary);
        layout->addWidget(headline);
        layout->addWidget(body);
        row->addWidget(c);
    };
    card(std::nullopt, Fixture::sample("卡片", "Card"), Fixture::sample("底色随调色板", "Base colour of the palette"));
    card(Kit::Tint::purple, Fixture::sample("紫色卡片", "Purple card"), Fixture::sample("横幅的底色", "As the model banner"));
    card(Kit::Tint::orange, Fixture::sample("橙色卡片", "Orange card"), Fixture::sample("失败与提醒", "Failures and notices"));
    return section(Fixture::sample("卡片", "Cards"), row, parent);
}

// Lays out five controls in a row: an enabled icon button, a disabled icon button, a plain button,
// a push button and a spinner. The trailing stretch keeps them packed to the left.
QWidget *buttons(QWidget *parent)
{
    auto *row = new QHBoxLayout;
    auto *icon = Kit::iconButton(QStringLiteral("arrow.clockwise"));
    Kit::name(icon, Fixture::sample("刷新", "Refresh"), true);
    auto *disabled = Kit::iconButton(QStringLiteral("chevron.left"));
    disabled->setEnabled(false);
    Kit::name(disabled, Fixture::sample("后退", "Back"), true);
    auto *plain = Kit::plainButton();
    // The text contains an ampersand, which a Qt button would otherwise read as a shortcut marker,
    // so it passes through Kit::escapeMnemonic first.
    plain->setText(Kit::escapeMnemonic(QStringLiteral("a & b")));
    auto *push = new QPushButton(Fixture::sample("按钮", "Button"));
    auto *spinner = new Kit::Spinner(12);
    // Each pointer is cast to QWidget* so the braced list has a single element type and can be
    // iterated.
    for (QWidget *w : {static_cast<QWidget *>(icon), static_cast<QWidget *>(disabled),
                       static_cast<QWidget *>(plain), static_cast<QWidget *>(push), static_cast<QWidget *>(spinner)})
        row->addWidget(w);
    row->addStretch();
    return section(Fixture::sample("按钮", "Buttons"), row, parent);
}

// Shows every symbol that Kit::knownSymbols returns, four per row: index i goes to row i / 4,
// column i % 4. For example, i = 5 lands at row 1, column 1. An empty list leaves an empty group.
QWidget *icons(QWidget *parent)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Kit::Space::normal);
    const QStringList symbols = Kit::knownSymbols();
    constexpr int columns = 4; // the gallery stays within 1280 px
    for (int i = 0; i < symbols.size(); ++i) {
        auto *cell = new QHBoxLayout;
        cell->setSpacing(Kit::Space::small);
        cell->addWidget(new Kit::SymbolView(symbols[i], 16));
        auto *name = Kit::plainLabel(symbols[i]);
        Kit::setTextRole(name, Kit::TextRole::caption);
        // The stretch factor of 1 lets the name take the cell's spare width beside the fixed-size
        // symbol.
        cell->addWidget(name, 1);
        grid->addLayout(cell, i / columns, i % columns);
    }
    return section(Fixture::sample("图标", "Icons"), grid, parent);
}

// Feeds five statuses through ModelStatusView::apply, one view each. The two preparing forms
// differ in their second and third fields, and only the failed form carries a string.
QWidget *chips(QWidget *parent)
{
    using Kind = LocalBrain::Status::Kind;
    const LocalBrain::Status forms[] = {
        {Kind::ready, 0, false, {}},
        {Kind::preparing, 0.425, false, {}},
        {Kind::preparing, 0, true, {}},
        {Kind::failed, 0, false, QStringLiteral("x")},
        {Kind::notReady, 0, false, {}},
    };
    auto *row = new QHBoxLayout;
    row->setSpacing(Kit::Space::wide * 2);
    for (const LocalBrain::Status &form : forms) {
        auto *view = new ModelStatusView;
        view->apply(form);
        row->addWidget(view);
    }
    row->addStretch();
    return section(Fixture::sample("模型状态", "Model status"), row, parent);
}

// Adds one eliding label per entry of context.dataTexts, four per row with the same row and column
// arithmetic as the icons. With a 280 px cap and middle elision, a long name keeps both its start
// and its end.
QWidget *dataNames(const Context &context, QWidget *parent)
{
    auto *grid = new QGridLayout;
    int i = 0;
    for (const QString &name : context.dataTexts) {
        auto *label = new Kit::ElidingLabel(name);
        label->setElideMode(Qt::ElideMiddle);
        label->setMaximumWidth(280);
        grid->addWidget(label, i / 4, i % 4);
        ++i;
    }
    return section(Fixture::sample("文件名（原样显示，中间省略）", "File names (shown literally, elided in the middle)"),
                   grid, parent);
}

// Builds the page in three parts. The left column holds fonts, colours and cards, and the right
// column holds buttons, chips and icons. The data names span the full width below both columns.
QWidget *gallery(const Context &context)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->setFocusPolicy(Qt::StrongFocus); // no control shows a focus ring in the picture
    page->setFocus();
    auto *left = new QVBoxLayout;
    left->addWidget(fonts(page));
    left->addWidget(colours(page));
    left->addWidget(cards(page));
    auto *right = new QVBoxLayout;
    right->addWidget(buttons(page));
    right->addWidget(chips(page));
    right->addWidget(icons(page));
    auto *columns = new QHBoxLayout;
    // The stretch factors 2 and 3 give the left column two fifths of the width and the right
    // column three fifths.
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    auto *all = new QVBoxLayout(page);
    all->addLayout(columns);
    all->addWidget(dataNames(context, page));
    // The final stretch absorbs any extra height, so the sections stay packed at the top.
    all->addStretch();
    return page;
}

} // namespace

// Returns a single shot in the "kit" group, built by gallery at a width of 1280 px. Its readiness
// member is left empty, whereas the window-based shots pass a readiness function there.
QList<Shot> kitShots()
{
    return {{QStringLiteral("kit"), QStringLiteral("gallery"), gallery, {}, {1280, 0},
             {{QStringLiteral("latin"), QString(),
               QStringLiteral("the gallery labels each sample with the name developers look it up by: "
                              "the symbol, text role or tint")}}}};
}

} // namespace Shots
