// The visual kit: icons by symbol name, colours in both palettes, text roles, eliding
// labels, mnemonic escaping and re-translation.
#include "WindowTestSupport.h"
#include "action/WrappedText.h"
#include "kit/AppIcon.h"
#include "kit/ControlStyle.h"
#include "kit/Icons.h"
#include "kit/LineBreaks.h"
#include "kit/MenuStyle.h"
#include "kit/Style.h"
#include "kit/Widgets.h"
#include "settings/SettingsForm.h"
#include "kit/WrappingText.h"

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <QTextLayout>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The symbol names the sources pass to the kit's icon calls, to the action pane's buttons
// and to its tiles (whose first argument is the tile's object name).
QSet<QString> symbolsUsedInSources()
{
    // Captures the first quoted string argument of each listed call. That argument may follow one
    // leading argument: a QStringLiteral of a word, or a plain expression such as a pointer,
    // member or address. The string may be bare, prefixed with u or wrapped in QStringLiteral(.
    // The expression is static, so it is compiled once.
    static const QRegularExpression use(QStringLiteral(
        R"re(\b(?:icon|iconButton|setIcon|SymbolView|setSymbol|ActionButton|tile)\(\s*)re"
        R"re((?:(?:QStringLiteral\("\w+"\)|[\w>\-.*&]+)\s*,\s*)?(?:QStringLiteral\(|u)?"([^"]+)")re"));
    QSet<QString> names;
    // The source root comes from the build as MAROVEL_SOURCE_DIR. Only the three named folders are
    // searched, recursively, for .cpp and .h files.
    const QString source = QStringLiteral(MAROVEL_SOURCE_DIR);
    for (const char *folder : {"Ondrel", "shots", "bench"}) {
        QDirIterator it(source + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that cannot be opened is skipped rather than failing the scan.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = use.globalMatch(text); m.hasNext();)
                names << m.next().captured(1);
        }
    }
    return names;
}

// The colour of the most opaque pixel of an icon drawn at 32 px.
QColor inkOf(const QIcon &icon)
{
    // Converted to ARGB32 so every pixel carries an alpha value to compare.
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The strict comparison keeps the first pixel found among those of equal alpha.
            if (c.alpha() > best) {
                best = c.alpha();
                ink = c;
            }
        }
    return ink;
}

struct ScopedPalette
{
    // Saves the application palette and restores it on destruction, so a palette set here cannot
    // leak into later tests even when an assertion returns early.
    explicit ScopedPalette(const QPalette &palette) : saved(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~ScopedPalette() { QApplication::setPalette(saved); }
    QPalette saved;
};

TEST(Kit, EverySymbolOfTheSourcesResolvesToAVisibleIconOffscreen)
{
    const QSet<QString> used = symbolsUsedInSources();
    // These known names confirm the regular expression still matches the call forms used by
    // banners and the action pane. If the scan silently matched nothing, only the kit's own list
    // would be checked.
    EXPECT_TRUE(used.contains(QStringLiteral("brain")) && used.contains(QStringLiteral("exclamationmark.triangle")))
        << "the scan of the sources misses the banner's icons";
    EXPECT_TRUE(used.contains(QStringLiteral("trash")) && used.contains(QStringLiteral("eye")))
        << "the scan of the sources misses the action pane's buttons and tiles";
    QSet<QString> all = used;
    for (const QString &name : Kit::knownSymbols())
        all << name;
    // The union of names used in the sources and every symbol the kit lists. Each must give a
    // non-null icon whose most opaque pixel has alpha above 100 at 32 px.
    for (const QString &name : all) {
        const QIcon icon = Kit::icon(name);
        ASSERT_FALSE(icon.isNull()) << name.toStdString() << " does not resolve";
        EXPECT_GT(inkOf(icon).alpha(), 100) << name.toStdString() << " draws nothing";
    }
    EXPECT_TRUE(Kit::icon(QStringLiteral("no.such.symbol")).isNull());
}

// What a symbol is drawn with: its theme icon's name, or its own drawing's content.
QString glyphOf(const QString &symbol)
{
    // A theme name takes precedence. Otherwise the bundled SVG's whole text is the glyph, so two
    // symbols share a glyph only when they map to one theme name or their drawings' texts are
    // identical.
    const QString theme = Kit::themeNameOf(symbol);
    if (!theme.isEmpty())
        return theme;
    QFile drawing(QStringLiteral(":/kit/icons/%1.svg").arg(symbol));
    return drawing.open(QIODevice::ReadOnly) ? QString::fromUtf8(drawing.readAll()) : QString();
}

TEST(Kit, NoTwoMeaningsShareOneGlyph)
{
    // Symbols that are forms of one sign (outlined and filled, one "done" mark).
    const QList<QSet<QString>> sameMeaning = {
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("exclamationmark.triangle.fill")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("checkmark.seal.fill")},
    };
    const QStringList symbols = Kit::knownSymbols();
    // Duplicates are caught by comparing the list's size with the size of its set.
    EXPECT_EQ(QSet<QString>(symbols.cbegin(), symbols.cend()).size(), symbols.size())
        << "a symbol is listed twice, and only its last icon is used";
    // Groups symbols by glyph. Any group of two or more must equal one of the sameMeaning sets
    // exactly, because contains compares whole sets.
    QHash<QString, QSet<QString>> byGlyph;
    for (const QString &symbol : symbols) {
        const QString glyph = glyphOf(symbol);
        ASSERT_FALSE(glyph.isEmpty()) << symbol.toStdString() << " has no drawing";
        byGlyph[glyph] << symbol;
    }
    for (auto it = byGlyph.cbegin(); it != byGlyph.cend(); ++it) {
        if (it->size() > 1) {
            QStringList names(it->cbegin(), it->cend());
            names.sort();
            EXPECT_TRUE(sameMeaning.contains(*it)) << "one glyph for " << names.join(u", ").toStdString();
        }
    }
}

// Applications' icons as GIO writes them: a theme name, a list of names, a file.
TEST(Kit, ApplicationIconsResolveFromGiosText)
{
    // A bare theme name resolves. The ". GThemedIcon" form lists candidate names, and an unknown
    // first name falls through to folder-symbolic. A list with nothing resolvable, a missing file
    // or an empty text must give a null icon.
    EXPECT_FALSE(Kit::appIcon(QStringLiteral("folder-symbolic")).isNull());
    EXPECT_FALSE(Kit::appIcon(QStringLiteral(". GThemedIcon no-such-app folder-symbolic")).isNull());
    EXPECT_TRUE(Kit::appIcon(QStringLiteral(". GThemedIcon no-such-app")).isNull());
    EXPECT_TRUE(Kit::appIcon(QStringLiteral("/no/such/icon.png")).isNull());
    EXPECT_TRUE(Kit::appIcon({}).isNull());
    // An existing file path resolves as a file. This expects the Adwaita theme to be present on
    // the machine.
    EXPECT_FALSE(Kit::appIcon(QStringLiteral("/usr/share/icons/Adwaita/scalable/places/folder-symbolic.svg")).isNull());
}

// A symbolic application icon takes the text colour: light on a dark menu, dark on a light one.
TEST(Kit, SymbolicApplicationIconsShowOnDarkPalettes)
{
    const QPalette before = QApplication::palette();
    // Switches the whole application palette, then takes the highest lightness among nearly opaque
    // pixels (alpha above 200), so antialiased edges do not count.
    const auto inkLightness = [](const QPalette &palette) {
        QApplication::setPalette(palette);
        const QImage image = Kit::appIcon(QStringLiteral(". GThemedIcon no-such-app x-office-document-symbolic"))
                                 .pixmap(32)
                                 .toImage();
        int lightest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 200)
                    lightest = std::max(lightest, pixel.lightness());
            }
        }
        return lightest;
    };
    // Light ink (above 180) on the dark palette and dark ink (below 90) on the light one. The
    // palette saved before is restored afterwards.
    EXPECT_GT(inkLightness(Kit::darkPalette()), 180);
    EXPECT_LT(inkLightness(Kit::lightPalette()), 90);
    QApplication::setPalette(before);
}

// Menus: no empty icon column where no item has an icon, and an edge on dark palettes.
TEST(Kit, MenusKeepNoEmptyIconColumnAndShowTheirEdgeOnDark)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    Kit::MenuStyle menuStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The preferred width of a two-item menu, with an icon on one item or on none.
    const auto widthOf = [](QStyle *style, bool withIcon) {
        QMenu menu;
        menu.setStyle(style);
        menu.addAction(QStringLiteral("Open"));
        QAction *copy = menu.addAction(QStringLiteral("Copy Path"));
        if (withIcon)
            copy->setIcon(Kit::icon(QStringLiteral("doc.on.doc")));
        return menu.sizeHint().width();
    };
    // With no icons the kit's menu must be at least 15 px narrower than Fusion's, because it drops
    // the icon column. With an icon the two widths must match exactly.
    EXPECT_LE(widthOf(&menuStyle, false), widthOf(fusion.get(), false) - 15) << "an empty icon column is kept";
    EXPECT_EQ(widthOf(&menuStyle, true), widthOf(fusion.get(), true)) << "a menu with icons keeps their column";

    // Both the application palette and the menu's own palette are dark while the menu is grabbed.
    ScopedPalette dark(Kit::darkPalette());
    QMenu menu;
    menu.setStyle(&menuStyle);
    menu.setPalette(Kit::darkPalette());
    menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("Copy Path"));
    menu.resize(menu.sizeHint());
    const QImage image = menu.grab().toImage();
    // The left-most pixel at mid-height is taken as the edge and the pixel 4 px in as the inside.
    // Their lightness must differ by more than 0.2.
    const QColor edge = image.pixelColor(0, image.height() / 2);
    const QColor inside = image.pixelColor(4, image.height() / 2);
    EXPECT_GT(std::abs(edge.lightnessF() - inside.lightnessF()), 0.2)
        << "edge " << edge.name().toStdString() << " on " << inside.name().toStdString();
}

TEST(Kit, ThemeIconsComeThroughAdwaitaEvenWithoutADesktopTheme)
{
    EXPECT_EQ(Kit::themeNameOf(QStringLiteral("chevron.left")), "go-previous-symbolic");
    (void)Kit::icon(QStringLiteral("chevron.left"));
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    EXPECT_TRUE(QIcon::hasThemeIcon(QStringLiteral("go-previous-symbolic")));
    // Own drawings stand in where no theme icon fits.
    EXPECT_EQ(Kit::themeNameOf(QStringLiteral("brain")), "");
}

TEST(Kit, IconsTakeThePaletteTextColourOrTheirOwn)
{
    // chevron.left comes from the theme and brain from the kit's own drawing, so both paths are
    // checked. Their ink must be below 0.3 lightness on the light palette and above 0.7 on the
    // dark one.
    const QString symbols[] = {QStringLiteral("chevron.left"), QStringLiteral("brain")};
    for (const QString &symbol : symbols) {
        {
            ScopedPalette light(Kit::lightPalette());
            EXPECT_LT(inkOf(Kit::icon(symbol)).lightnessF(), 0.3) << symbol.toStdString();
        }
        {
            ScopedPalette dark(Kit::darkPalette());
            EXPECT_GT(inkOf(Kit::icon(symbol)).lightnessF(), 0.7) << symbol.toStdString();
        }
    }
    // An explicit colour overrides the palette. The most opaque pixel must carry exactly that RGB.
    const QColor orange = inkOf(Kit::icon(QStringLiteral("exclamationmark.triangle"), QColor(255, 128, 0)));
    EXPECT_EQ(orange.rgb(), QColor(255, 128, 0).rgb());

    QPushButton button;
    // Sets the icon and also records the symbol name on the button under Kit::symbolProperty.
    Kit::setIcon(&button, QStringLiteral("info.circle"));
    EXPECT_EQ(button.property(Kit::symbolProperty).toString(), "info.circle");
    EXPECT_FALSE(button.icon().isNull());
}

TEST(Kit, ColoursReadOnLightAndDarkPalettes)
{
    for (const QPalette &palette : {Kit::lightPalette(), Kit::darkPalette()}) {
        const double window = palette.color(QPalette::Window).lightnessF();
        const double primary = Kit::textColor(Kit::Level::primary, palette).lightnessF();
        const double secondary = Kit::textColor(Kit::Level::secondary, palette).lightnessF();
        const double tertiary = Kit::textColor(Kit::Level::tertiary, palette).lightnessF();
        // Each level lies between the one above and the background, and still differs from it.
        EXPECT_LT(std::abs(primary - window), 1.0);
        EXPECT_GT(std::abs(primary - window), std::abs(secondary - window));
        EXPECT_GT(std::abs(secondary - window), std::abs(tertiary - window));
        EXPECT_GT(std::abs(tertiary - window), 0.2);
        // A tinted fill stays close to the background.
        const QColor banner = Kit::fill(Kit::Tint::purple, 0.1, palette);
        EXPECT_LT(std::abs(banner.lightnessF() - window), 0.1);
    }
    EXPECT_FALSE(Kit::isDark(Kit::lightPalette()));
    EXPECT_TRUE(Kit::isDark(Kit::darkPalette()));
    // Cobalt and red must take different values in the light and dark palettes.
    EXPECT_NE(Kit::tint(Kit::Tint::cobalt, Kit::lightPalette()), Kit::tint(Kit::Tint::cobalt, Kit::darkPalette()));
    EXPECT_NE(Kit::tint(Kit::Tint::red, Kit::lightPalette()), Kit::tint(Kit::Tint::red, Kit::darkPalette()));
}

TEST(Kit, TextLevelsTintsAndControlEdgesAreReadableOnTheWindow)
{
    const Kit::Tint tints[] = {Kit::Tint::accent, Kit::Tint::green,  Kit::Tint::orange,
                               Kit::Tint::red,    Kit::Tint::purple, Kit::Tint::yellow,
                               Kit::Tint::gray,   Kit::Tint::pink,   Kit::Tint::cobalt};
    // Secondary and tertiary text and every tint need 4.5:1 on the window. Control edges need 3.0
    // on both the window and Base. The placeholder needs 4.5 on Base.
    for (const QPalette &palette : {Kit::lightPalette(), Kit::darkPalette()}) {
        const QColor window = palette.color(QPalette::Window);
        const char *theme = Kit::isDark(palette) ? "dark" : "light";
        for (const Kit::Level level : {Kit::Level::secondary, Kit::Level::tertiary})
            EXPECT_GE(Kit::contrastRatio(Kit::textColor(level, palette), window), 4.5) << theme << int(level);
        for (const Kit::Tint tint : tints)
            EXPECT_GE(Kit::contrastRatio(Kit::tint(tint, palette), window), 4.5) << theme << int(tint);
        EXPECT_GE(Kit::contrastRatio(Kit::controlEdge(palette), window), 3.0) << theme;
        EXPECT_GE(Kit::contrastRatio(Kit::controlEdge(palette), palette.color(QPalette::Base)), 3.0) << theme;
        // A disabled check box stays seen, fainter than an enabled one.
        const double disabled = Kit::contrastRatio(Kit::disabledControlEdge(palette), window);
        EXPECT_GE(disabled, 1.9) << theme;
        EXPECT_LT(disabled, Kit::contrastRatio(Kit::controlEdge(palette), window)) << theme;
        EXPECT_GE(Kit::contrastRatio(palette.color(QPalette::PlaceholderText), palette.color(QPalette::Base)), 4.5)
            << theme;
    }
    // On the palette of a desktop without a theme (Fusion's own) too.
    const QPalette system = QApplication::style()->standardPalette();
    EXPECT_GE(Kit::contrastRatio(Kit::textColor(Kit::Level::tertiary, system), system.color(QPalette::Window)), 4.5);
}

TEST(Kit, ForegroundColoursFollowAPaletteSwitch)
{
    ScopedPalette light(Kit::lightPalette());
    QWidget window;
    auto *label = new QLabel(&window);
    // setTextLevel is expected to track the palette live: after the application palette switches
    // to dark, the label's WindowText must follow without being set again.
    Kit::setTextLevel(label, Kit::Level::secondary);
    EXPECT_EQ(label->palette().color(QPalette::WindowText),
              Kit::textColor(Kit::Level::secondary, Kit::lightPalette()));
    QApplication::setPalette(Kit::darkPalette());
    // rgb() compares red, green and blue only, ignoring alpha and the colour spec.
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb(),
              Kit::textColor(Kit::Level::secondary, Kit::darkPalette()).rgb());
}

TEST(Kit, TextRolesFollowTheBaseFont)
{
    // From an 11 pt base: headline stays 11 pt and turns bold, callout and subheadline drop to 10,
    // caption to 9.
    QFont base;
    base.setPointSizeF(11);
    EXPECT_TRUE(Kit::font(Kit::TextRole::headline, base).bold());
    EXPECT_EQ(Kit::font(Kit::TextRole::headline, base).pointSizeF(), 11);
    EXPECT_EQ(Kit::font(Kit::TextRole::callout, base).pointSizeF(), 10);
    EXPECT_EQ(Kit::font(Kit::TextRole::subheadline, base).pointSizeF(), 10);
    EXPECT_EQ(Kit::font(Kit::TextRole::caption, base).pointSizeF(), 9);
    // Never below 11 px (8.25 pt at 96 dpi), nor below 12 px (9 pt) for Chinese.
    ScopedLanguage language(QStringLiteral("en"));
    EXPECT_EQ(Kit::font(Kit::TextRole::caption2, base).pointSizeF(), 8.25);
    language.set(QStringLiteral("zh-Hans"));
    EXPECT_EQ(Kit::font(Kit::TextRole::caption2, base).pointSizeF(), 9);
    // The language is still zh-Hans. An 8 pt base puts caption under the Chinese floor, so it is
    // lifted to 9, while body, the user's own size, stays at 8 even below that floor.
    base.setPointSizeF(8);
    EXPECT_EQ(Kit::font(Kit::TextRole::body, base).pointSizeF(), 8) << "the user's own font stays";
    EXPECT_EQ(Kit::font(Kit::TextRole::caption, base).pointSizeF(), 9);
}

TEST(Kit, ElidingLabelShowsDataLiterallyAndTellsTheFullTextOnlyWhenCut)
{
    const QString name = QStringLiteral("<b>x</b>.pdf 一个很长很长的中文文件名称.pdf");
    Kit::ElidingLabel label(name);
    label.setElideMode(Qt::ElideMiddle);
    // At its size hint nothing is cut, so there is no tooltip. The small minimum hint still lets a
    // layout squeeze it.
    label.resize(label.sizeHint());
    label.show();
    EXPECT_FALSE(label.isElided());
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_LT(label.minimumSizeHint().width(), 40) << "it can shrink";

    // At 60 px the text must be cut. The tooltip and the accessible name then both carry the whole
    // text, markup included.
    label.resize(60, label.height());
    EXPECT_TRUE(label.isElided());
    EXPECT_EQ(label.toolTip(), name);
    EXPECT_EQ(label.accessibleName(), name) << "assistive technology reads the name cut";
    // A plain-text label would have to be told; a QLabel reading this as rich text shows "x".
    QLabel *plain = Kit::plainLabel(name);
    EXPECT_EQ(plain->textFormat(), Qt::PlainText);
    delete plain;

    // Growing back to the size hint removes the cut and clears the tooltip again.
    label.resize(label.sizeHint());
    EXPECT_FALSE(label.isElided());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(Kit, AFieldKeepsItsHeightAndWidthWhenItsClearButtonAppears)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *field = new QLineEdit(&row);
    field->setFrame(false);
    QToolButton *clear = Kit::iconButton(QStringLiteral("xmark.circle.fill"), &row);
    // The clear button starts hidden, as for an empty field. Once text appears and the button
    // shows, the row's size hint and the field's geometry must not change.
    Kit::fitClearButton(clear, field, 14);
    layout->addWidget(field, 1);
    layout->addWidget(clear);
    clear->hide();
    row.show();
    // Events are processed after each change so layout has run before any geometry is read.
    QCoreApplication::processEvents();
    const QSize empty = row.sizeHint();
    const QRect fieldBefore = field->geometry();
    field->setText(QStringLiteral("invoice"));
    clear->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(row.sizeHint(), empty);
    EXPECT_EQ(field->geometry(), fieldBefore);
}

// Texts offered for acceptance (a proposed name) are read whole by assistive technology
// however they are shown, and follow their text; a name given on purpose stays.
TEST(Kit, CutOrWrappedTextsAreNamedByTheirWholeText)
{
    const QString proposed = QStringLiteral("Acme_Widgets_Inc_Quarterly_Board_Report_Q1_2024_Final_Version.pdf");
    Kit::ElidingLabel label;
    Kit::WrappingText wrapping;
    for (QWidget *widget : {static_cast<QWidget *>(&label), static_cast<QWidget *>(&wrapping)}) {
        // The two classes are set through their own setText calls, chosen by which widget the loop
        // is on.
        const auto setText = [&](const QString &text) {
            if (widget == &label)
                label.setText(text);
            else
                wrapping.setText(text);
        };
        setText(proposed);
        EXPECT_EQ(widget->accessibleName(), proposed);
        setText(QStringLiteral("Globex.pdf"));
        EXPECT_EQ(widget->accessibleName(), QStringLiteral("Globex.pdf"));
        // A name set on purpose must survive a later setText of a different text.
        widget->setAccessibleName(QStringLiteral("Proposed name"));
        setText(proposed);
        EXPECT_EQ(widget->accessibleName(), QStringLiteral("Proposed name"));
    }
}

namespace {

// The lines a wrapping text view shows at `width`, as the user reads them.
QStringList shownLines(Kit::WrappingText &view, int width)
{
    // The document's text width is set as well as the view's size, so lines are broken at exactly
    // width. Line texts are then read from each block's layout.
    view.resize(width, 400);
    view.document()->setTextWidth(width);
    QStringList lines;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // The view's break hints are stripped and the edges trimmed, so lines compare with the
            // plain text.
            lines << Kit::LineBreaks::withoutHints(block.text().mid(line.textStart(), line.textLength())).trimmed();
        }
    }
    return lines;
}

bool isCurrency(QChar c)
{
    // Unicode currency symbols such as ¥, € and $.
    return c.category() == QChar::Symbol_Currency;
}

// Why the break between `before` and `after` is wrong, or nothing when it is right.
QString wrongBreak(const QString &before, const QString &after)
{
    // before is everything up to the break and after is the next line. For example, "128," | "50"
    // is a break inside a number with a separator, "¥" | "128" splits a currency from its number,
    // and "点「重" | "试」" has an unclosed 「, so it breaks inside a quoted control name.
    if (before.isEmpty() || after.isEmpty())
        return QStringLiteral("an empty line");
    const QChar a = before.back(), b = after.front();
    if (a.isDigit() && b.isDigit())
        return QStringLiteral("inside a number");
    if (isCurrency(a) && b.isDigit())
        return QStringLiteral("between a currency and its number");
    if (before.size() > 1 && !a.isLetterOrNumber() && before[before.size() - 2].isDigit() && b.isDigit())
        return QStringLiteral("inside a number with a separator");
    if (a.isDigit() && after.size() > 1 && !b.isLetterOrNumber() && after[1].isDigit())
        return QStringLiteral("inside a number with a separator");
    if (before.count(u'「') > before.count(u'」'))
        return QStringLiteral("inside a quoted control name");
    return {};
}

} // namespace

TEST(Kit, NamesBreakAfterSeparatorsNeverInsideNumbersOrQuotedControlNames)
{
    // Each text with the longest part no rule lets break: no narrower width is tried.
    const struct
    {
        const char *text;
        const char *longestWhole;
    } cases[] = {
        {"2024-03-01_Example_Trading_Ltd_Invoice_¥128.pdf", "2024-03-01_"},
        {"Acme_Invoice_No_2024-0301_EUR_1,280.00.pdf", "2024-0301_"},
        {"Receipt_$45.90_paid_on_2024-03-01.pdf", "2024-03-01."},
        {"Rechnung_128,50€_Globex.pdf", "128,50€_"},
        {"本地大脑没能准备好。联网后点「重试」下载它，或按说明手动放入模型文件。", "点「重试」"},
        {"确认无误后点「改名并归入」，需要时再点「撤销」", "点「改名并归入」"},
    };
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    Kit::WrappingText view;
    view.setFont(font);
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        view.setText(text);
        const int full = metrics.horizontalAdvance(text);
        // Widths start 4 px past the longest part that must stay whole, so that part always fits.
        // They then rise in 5 px steps until just under the full width.
        for (int width = metrics.horizontalAdvance(QString::fromUtf8(c.longestWhole)) + 4; width < full; width += 5) {
            // The painted wrapping and the text view's wrapping must both obey the same rules at
            // every width.
            const QStringList painted = WrappedText::layout(text, font, width).lines;
            const QStringList edited = shownLines(view, width);
            for (const QStringList &lines : {painted, edited}) {
                // Joining the lines must rebuild the text exactly, with no character dropped,
                // added or repeated across a break.
                ASSERT_EQ(lines.join(QString()), text) << lines.join(u'|').toStdString();
                for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                    // Everything up to and including line i is passed as before, so the quote
                    // count sees every 「 opened on earlier lines, not only on the last one.
                    EXPECT_EQ(wrongBreak(lines.first(i + 1).join(QString()), lines[i + 1]), QString())
                        << width << " px: " << lines.join(QStringLiteral(" ⏎ ")).toStdString();
                }
            }
        }
    }
}

TEST(Kit, ACopiedWrappedNameHasNoBreakHints)
{
    Kit::WrappingText view;
    view.setSelectable(true);
    const QString name = QStringLiteral("2024-03-01_Example_Invoice_¥128.pdf");
    view.setText(name);
    view.selectAll();
    // The view shows the name with break hints, yet the clipboard must get the name exactly as
    // given. text() must also return it without hints.
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), name);
    EXPECT_EQ(view.text(), name);
    // Adding hints and then stripping them must give back the same name.
    EXPECT_EQ(Kit::LineBreaks::withoutHints(Kit::LineBreaks::withHints(name)), name);
}

TEST(Kit, AmpersandsFromDataAreNoMnemonics)
{
    // Every & is doubled, so "a & b && c" becomes "a && b &&&& c". Each original ampersand then
    // shows literally, and no mnemonic is left.
    const QString escaped = Kit::escapeMnemonic(QStringLiteral("a & b && c"));
    EXPECT_EQ(escaped, "a && b &&&& c");
    EXPECT_TRUE(QKeySequence::mnemonic(escaped).isEmpty());
    EXPECT_FALSE(QKeySequence::mnemonic(QStringLiteral("a & b")).isEmpty()) << "what escaping prevents";
}

TEST(Kit, RetranslatesOnEveryLanguageChangeWhileItsContextLives)
{
    ScopedLanguage language(QStringLiteral("zh-Hans"));
    QStringList seen;
    // A heap context, so it can be deleted partway through the test.
    auto *context = new QObject;
    // The callback runs once at registration, recording 重试, and again after each language change,
    // recording Retry. Once the context is deleted it must not run again, so the count stays at 2.
    Kit::retranslate(context, [&] { seen << L("重试"); });
    language.set(QStringLiteral("en"));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (QStringList{"重试", "Retry"}));
    delete context;
    language.set(QStringLiteral("zh-Hans"));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 2);
}

} // namespace

// A coloured text on a push button reads at 4.5:1 on every shade the style draws the
// button's face with, at rest and under the mouse, in both palettes.
TEST(Kit, ATintedButtonTextReadsOnEveryShadeOfItsFace)
{
    Kit::installApplicationStyle();
    for (const bool dark : {false, true}) {
        ScopedPalette scoped(dark ? Kit::darkPalette() : Kit::lightPalette());
        QWidget window;
        window.resize(300, 80);
        // A one-space label leaves a face with no visible glyph, so every sampled pixel belongs to
        // the face.
        auto *face = new QPushButton(QStringLiteral(" "), &window); // the face alone
        face->setGeometry(10, 20, 120, 30);
        QPushButton *tinted = SettingsForm::destructiveButton(QStringLiteral("Clear Local Index Data…"), &window);
        tinted->setGeometry(150, 20, 120, 30);
        window.show();
        // The destructive button's Active ButtonText is measured against the blank button's face
        // pixels.
        const QColor text = tinted->palette().color(QPalette::Active, QPalette::ButtonText);
        for (const bool hover : {false, true}) {
            // Setting WA_UnderMouse directly makes the style draw the hover face without a real
            // pointer.
            face->setAttribute(Qt::WA_UnderMouse, hover);
            const QImage image = face->grab().toImage();
            // The outer 4 px on each side are left out, so border pixels and the window around the
            // button are not judged as face. ASSERT stops at the first failing pixel.
            for (int y = 4; y < image.height() - 4; ++y) {
                for (int x = 4; x < image.width() - 4; ++x) {
                    const QColor shade = image.pixelColor(x, y);
                    ASSERT_GE(Kit::contrastRatio(text, shade), 4.5)
                        << (dark ? "dark" : "light") << (hover ? ", under the mouse: " : ": ")
                        << text.name().toStdString() << " on " << shade.name().toStdString();
                }
            }
        }
    }
}
