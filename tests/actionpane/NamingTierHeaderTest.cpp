// The naming-tier header in its ready and basic forms, compact and full.
#include "WindowTestSupport.h"
#include "kit/NamingTierHeader.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// The title's colour is read from its palette's WindowText role, where the header sets it.
QColor textOf(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

QString labelText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Visibility is judged against root rather than root's window, since the header here is shown as
// its own window.
bool shown(const QWidget *root, const char *name)
{
    const auto *widget = root->findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(root);
}

} // namespace

TEST(NamingTierHeader, EachFormShowsItsGlyphTitleColourAndBadge)
{
    ScopedLanguage zh(QStringLiteral("zh-Hans"));
    const QPalette palette = QApplication::palette();
    const QString basic = QStringLiteral("本地大脑未就绪，以下是根据文件名与内容规则的基础命名");
    // Each row gives the header's inputs and what it must show. Ready picks the glyph and the
    // title, compact picks the smaller caption role, the badge shows only when not ready, and the
    // stale hint only when ready and stale.
    const struct
    {
        bool ready, compact, stale;
        const char *glyph;
        QString title;
        QColor colour;
        Kit::TextRole role;
        bool badge, hint;
    } cases[] = {
        {true, true, false, "sparkles", "建议命名", Kit::tint(Kit::Tint::cobalt, palette), Kit::TextRole::caption2, false, false},
        {true, false, false, "sparkles", "建议命名", Kit::textColor(Kit::Level::primary, palette), Kit::TextRole::headline, false, false},
        {true, false, true, "sparkles", "建议命名", Kit::textColor(Kit::Level::primary, palette), Kit::TextRole::headline, false, true},
        // Not ready: the caller's title and the stale hint are ignored.
        {false, true, true, "list.bullet", basic, Kit::textColor(Kit::Level::secondary, palette), Kit::TextRole::caption2, true, false},
        {false, false, true, "list.bullet", basic, Kit::textColor(Kit::Level::secondary, palette), Kit::TextRole::headline, true, false},
    };
    for (const auto &c : cases) {
        // The title passed is the same in every row; only the ready rows show it.
        Kit::NamingTierHeader header(c.ready, QStringLiteral("建议命名"), c.compact, c.stale);
        header.resize(320, 80);
        header.show();
        // Labels each failure with the row's ready and compact flags.
        const std::string where = "ready " + std::to_string(c.ready) + " compact " + std::to_string(c.compact);
        auto *glyph = header.findChild<Kit::SymbolView *>(QStringLiteral("tierGlyph"));
        ASSERT_TRUE(glyph);
        EXPECT_EQ(glyph->symbol(), c.glyph) << where;
        const auto *title = header.findChild<QLabel *>(QStringLiteral("tierTitle"));
        EXPECT_EQ(title->text(), c.title) << where;
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_EQ(textOf(title), c.colour) << where;
        // Size comes from the role's font, and only the headline role is bold.
        EXPECT_EQ(title->font().pointSizeF(), Kit::font(c.role).pointSizeF()) << where;
        EXPECT_EQ(title->font().bold(), c.role == Kit::TextRole::headline) << where;
        EXPECT_EQ(shown(&header, "tierBadge"), c.badge) << where;
        // The badge's text is set even in the rows where it is hidden.
        EXPECT_EQ(labelText(&header, "tierBadge"), "基础");
        EXPECT_EQ(shown(&header, "tierStaleHint"), c.hint) << where;
    }
}

TEST(NamingTierHeader, TheFixedTextsFollowTheLanguageAndTheCobaltReadsOnBothPalettes)
{
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    // Built under zh-Hans in its not-ready form, then switched to English: the fixed title and
    // badge must change on the existing header, without rebuilding it.
    Kit::NamingTierHeader header(false, {}, true, false);
    language.set(QStringLiteral("en"));
    EXPECT_NE(labelText(&header, "tierTitle"), QStringLiteral("本地大脑未就绪，以下是根据文件名与内容规则的基础命名"));
    EXPECT_NE(labelText(&header, "tierBadge"), QStringLiteral("基础"));
    // On the light palette the cobalt tint is the fixed cobalt itself.
    EXPECT_EQ(Kit::mvCobalt(), QColor(21, 95, 190));
    EXPECT_EQ(Kit::tint(Kit::Tint::cobalt, Kit::lightPalette()), QColor(21, 95, 190));
    // On dark surfaces the fixed cobalt reads at 2.3:1; the dark palette's is lighter.
    EXPECT_GE(Kit::contrastRatio(Kit::tint(Kit::Tint::cobalt, Kit::darkPalette()),
                                 Kit::darkPalette().color(QPalette::Window)), 4.5);
}
