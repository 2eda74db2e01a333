/*
 * Tests the contrast checker at three levels: the Contrast::ratio and Contrast::required numbers,
 * Contrast::background on different kinds of surface, and contrastFaults over whole windows. Each
 * window test builds a Fixture from a palette, adds widgets to its column and then calls faults().
 * faults() sizes and shows the window before it checks, so styles and layouts have settled first.
 * Contrast::background is only asked after that call. A fault names the widget by its object name,
 * or by its class name when it has none (as with the check box), and quotes its text. Faults come
 * in the order the widgets were added.
 */
#include "ContrastCheck.h"
#include "kit/ControlStyle.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Starts from the kit's light palette, so every other role keeps its light value. Only the window
// surface and its text colour are replaced.
QPalette windowPalette(const QColor &window, const QColor &text)
{
    QPalette palette = Kit::lightPalette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

// A top-level window of the given colours with a column of children.
struct Fixture
{
    // The layout is parented to the window. add() relies on window->layout() being this
    // QVBoxLayout.
    explicit Fixture(const QPalette &palette)
    {
        window->setPalette(palette);
        new QVBoxLayout(window.get());
    }
    // Returns the same pointer, so callers keep the widget's own type. The layout reparents the
    // widget into the window, which then destroys it.
    template<typename W>
    W *add(W *widget)
    {
        window->layout()->addWidget(widget);
        return widget;
    }
    // Resizing and showing come before contrastFaults, so geometry, polish and inherited palettes
    // are in place when colours are read. "fixture" is the prefix the first expected fault message
    // starts with.
    QStringList faults()
    {
        window->resize(300, 300);
        window->show();
        return contrastFaults(window.get(), QStringLiteral("fixture"));
    }
    // Owns the whole tree. Every added widget is deleted with it at the end of each test.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

// The object name is the text itself, so a fault names the label twice, as in faint "faint". The
// colour goes only into the label's own WindowText; the background still comes from whatever lies
// behind it.
QLabel *label(const QString &text, const QColor &colour, int pixels = 13, bool bold = false)
{
    auto *l = new QLabel(text);
    l->setObjectName(text);
    QFont font = l->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

} // namespace

TEST(ContrastCheck, RatiosFollowTheWcagFormula)
{
    // Expected ratios to two decimals, checked within 0.01. For example, #777777 has a relative
    // luminance of about 0.184, giving (1+0.05)/(0.184+0.05) ≈ 4.48, just under 4.5. #767676
    // (about 0.181) reaches 4.54. Swapping the colours must not change the result, and identical
    // colours give 1.0.
    struct Case
    {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},          // either order
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48}, // the classic just-failing grey
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {QColor(0x1e, 0x1e, 0x20), QColor(0x32, 0x32, 0x34), 1.30}, // an edgeless dark check box
        {QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56), 1.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(Contrast::ratio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " on "
                                                              << c.b.name().toStdString();

    // Fonts are sized in pixels so the large-text cut-offs can be hit exactly. 18 px regular or 14
    // px bold counts as large and needs 3.0; one pixel less needs 4.5.
    const auto font = [](int pixels, bool bold) {
        QFont f;
        f.setPixelSize(pixels);
        f.setBold(bold);
        return f;
    };
    EXPECT_EQ(Contrast::required(font(13, false)), 4.5);
    EXPECT_EQ(Contrast::required(font(17, false)), 4.5);
    EXPECT_EQ(Contrast::required(font(18, false)), 3.0);
    EXPECT_EQ(Contrast::required(font(13, true)), 4.5);
    EXPECT_EQ(Contrast::required(font(14, true)), 3.0);
}

TEST(ContrastCheck, TheBackgroundIsTheNearestPaintedSurface)
{
    Fixture fixture(windowPalette(QColor(0xee, 0xee, 0xef), Qt::black));
    // Nothing painted in between: the window's colour.
    auto *plain = new QWidget;
    // The plain widget fills nothing, so the lookup for onWindow passes through it to the window's
    // #eeeeef.
    auto *onWindow = new QLabel(QStringLiteral("a"), plain);
    fixture.add(plain);
    // A filled panel: its own background role.
    auto *panel = fixture.add(new QWidget);
    // Only with autoFillBackground does the panel's Window colour count. onPanel sits one unfilled
    // widget deeper, so the lookup must climb past that widget to reach the red.
    panel->setAutoFillBackground(true);
    QPalette red = panel->palette();
    red.setColor(QPalette::Window, QColor(0xff, 0, 0));
    panel->setPalette(red);
    auto *onPanel = new QLabel(QStringLiteral("b"), new QWidget(panel));
    // Half-transparent black over white.
    auto *white = fixture.add(new QWidget);
    white->setAutoFillBackground(true);
    QPalette w = white->palette();
    w.setColor(QPalette::Window, Qt::white);
    white->setPalette(w);
    auto *veil = new QWidget(white);
    veil->setAutoFillBackground(true);
    QPalette v = veil->palette();
    // Alpha 128 over white blends to about 255 × 127/255 = 127 per channel. The red check below
    // allows ±1 for rounding.
    v.setColor(QPalette::Window, QColor(0, 0, 0, 128));
    veil->setPalette(v);
    auto *onVeil = new QLabel(QStringLiteral("c"), veil);
    // A kit card paints its tint; a field its base unless a style sheet clears it.
    auto *card = fixture.add(new Kit::Card);
    // The card is expected to paint fillColour(), a tint mixed at 0.2. Both its label and the
    // cleared field inside it must report that colour.
    card->setTint(Kit::Tint::orange, 0.2);
    auto *onCard = new QLabel(QStringLiteral("d"), card);
    auto *field = fixture.add(new QLineEdit);
    // clearField is a child of the card, not of the column. Once the style sheet clears its base
    // it should resolve to the card's fill, while the unstyled field keeps its own Base.
    auto *clearField = new QLineEdit(card);
    clearField->setStyleSheet(QStringLiteral("background: transparent"));
    // The returned faults are ignored here; the call is made only so the lookups below run on a
    // shown, laid-out window.
    fixture.faults();

    EXPECT_EQ(Contrast::background(onWindow), QColor(0xee, 0xee, 0xef));
    EXPECT_EQ(Contrast::background(onPanel), QColor(0xff, 0, 0));
    EXPECT_NEAR(Contrast::background(onVeil).red(), 127, 1);
    EXPECT_EQ(Contrast::background(onCard), card->fillColour());
    EXPECT_EQ(Contrast::background(field), field->palette().color(QPalette::Base));
    EXPECT_EQ(Contrast::background(clearField), card->fillColour());
}

TEST(ContrastCheck, NamesEachTextBelowItsRatio)
{
    Fixture fixture(windowPalette(Qt::white, Qt::black));
    // Fails at 2.85 against 4.5.
    fixture.add(label(QStringLiteral("faint"), QColor(0x99, 0x99, 0x99)));              // 2.85:1
    // 18 px is large, so 3.03 clears the 3.0 needed.
    fixture.add(label(QStringLiteral("large"), QColor(0x94, 0x94, 0x94), 18));          // 3.03:1, large
    fixture.add(label(QStringLiteral("bold"), QColor(0x94, 0x94, 0x94), 14, true));     // 3.03:1, bold
    // Bold but only 13 px, so it is not large: 3.03 falls short of 4.5.
    fixture.add(label(QStringLiteral("small bold"), QColor(0x94, 0x94, 0x94), 13, true)); // not large
    // The label's own colour is black and passes. Only the span's inline #cccccc fails, so the
    // check must read colours from inside the rich text, and the fault quotes the span's colour.
    fixture.add(label(QStringLiteral("<b>rich</b> <span style='color:#cccccc'>pale</span>"), Qt::black));
    auto *hidden = fixture.add(label(QStringLiteral("hidden"), QColor(0xee, 0xee, 0xee)));
    // Hidden and disabled labels use #eeeeee on white, far below any ratio, yet neither may appear
    // among the faults.
    hidden->hide();
    auto *disabled = fixture.add(label(QStringLiteral("disabled"), QColor(0xee, 0xee, 0xee)));
    disabled->setEnabled(false); // inactive controls are exempt
    // While the field is empty it shows only its placeholder. PlaceholderText is therefore judged,
    // and the fault quotes "search" under the object name "field".
    auto *empty = fixture.add(new QLineEdit);
    empty->setObjectName(QStringLiteral("field"));
    empty->setPlaceholderText(QStringLiteral("search"));
    QPalette p = empty->palette();
    p.setColor(QPalette::PlaceholderText, QColor(0xc0, 0xc0, 0xc0));
    empty->setPalette(p);

    // Exactly four faults, in the order added: faint, small bold, the pale span and the field's
    // placeholder. The large and bold labels pass.
    const QStringList faults = fixture.faults();
    ASSERT_EQ(faults.size(), 4) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults[0].startsWith(QLatin1String("fixture: contrast faint \"faint\": #999999 on #ffffff is 2.85:1 (needs 4.5:1)")))
        << faults[0].toStdString();
    EXPECT_TRUE(faults[1].contains(QLatin1String("\"small bold\"")));
    EXPECT_TRUE(faults[2].contains(QLatin1String("#cccccc on #ffffff"))) << faults[2].toStdString();
    EXPECT_TRUE(faults[3].contains(QLatin1String("field \"search\": #c0c0c0"))) << faults[3].toStdString();
}

// A button's text is measured on the shade of its face it reads worst on: Fusion draws
// the dark palette's face as a gradient, lightest at the top, where a light text that
// reads on the palette's button colour may not.
TEST(ContrastCheck, AButtonTextIsMeasuredOnTheFacesWorstShade)
{
    // Installed before any widget exists, so the buttons are drawn by the application style whose
    // gradient face this test measures.
    Kit::installApplicationStyle();
    Fixture fixture(Kit::darkPalette());
    const QColor button = Kit::darkPalette().color(QPalette::Button);
    // Adds a push button named after its text. Only its ButtonText is changed, so the face keeps
    // the dark palette's Button shading.
    const auto tinted = [&](const QString &name, const QColor &text) {
        auto *b = fixture.add(new QPushButton(name));
        b->setObjectName(name);
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, text);
        b->setPalette(p);
    };
    // 4.6:1 on the face's middle shade, under 4.5:1 on its lightest.
    tinted(QStringLiteral("middle"), Kit::readable(QColor(255, 69, 58), button.lighter(125), 4.6));
    // The second red is tuned against lighter(150) rather than lighter(125), so it still reads on
    // the lightest shade.
    tinted(QStringLiteral("lightest"), Kit::readable(QColor(255, 69, 58), button.lighter(150), 4.6));
    const QStringList faults = fixture.faults();
    // A single fault, for "middle", shows the check measures each text on the lightest shade it
    // sits on, not on the palette's flat Button colour.
    ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults[0].contains(QLatin1String("middle \"middle\""))) << faults[0].toStdString();
}

TEST(ContrastCheck, CheckBoxEdgesStandOutOnDarkSurfaces)
{
    // Two separate Fusion instances. The bare one is used directly and deleted by hand at the end;
    // the other is handed to the stack-held Kit::ControlStyle.
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    Kit::ControlStyle kit(QStyleFactory::create(QStringLiteral("Fusion")));
    // The same dark window is checked under each style. Bare Fusion must produce exactly one
    // fault, the check box's edge, and the kit's style must produce none.
    for (QStyle *style : {fusion, static_cast<QStyle *>(&kit)}) {
        Fixture fixture(Kit::darkPalette());
        auto *box = fixture.add(new QCheckBox(QStringLiteral("Watch")));
        box->setStyle(style);
        const QStringList faults = fixture.faults();
        if (style == fusion) {
            ASSERT_EQ(faults.size(), 1) << "Fusion darkens the dark window for the edge";
            EXPECT_TRUE(faults[0].contains(QLatin1String("QCheckBox \"Watch\" edge"))) << faults[0].toStdString();
        } else {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        }
    }
    // Deleted only after the loop, by which time every fixture that used it has been destroyed.
    delete fusion;
}

// Rows of item views and menu items are painted by delegates and styles: the check reads
// the colour each text is drawn with and the colour around it in the picture.
TEST(ContrastCheck, JudgesTextsThatDelegatesAndMenusPaint)
{
    Fixture fixture(windowPalette(Qt::white, Qt::black));
    auto *list = fixture.add(new QListWidget);
    list->setObjectName(QStringLiteral("rows"));
    // Base and Text are pinned to white and black. The readable row therefore passes, and the pale
    // row is judged against #ffffff.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    list->setPalette(palette);
    list->addItem(QStringLiteral("Readable row"));
    auto *pale = new QListWidgetItem(QStringLiteral("Pale row"), list);
    pale->setForeground(QColor(0xbb, 0xbb, 0xbb)); // 1.92:1 on white
    auto *menu = fixture.add(new QMenu);
    menu->setObjectName(QStringLiteral("menu"));
    // Qt::Widget turns the menu from a popup into an ordinary child. It is then laid out and shown
    // inside the fixture window and checked with it.
    menu->setWindowFlags(Qt::Widget);
    menu->addAction(QStringLiteral("Open"));
    // Every role a style might use for menu text or background gets the same pale pink pair, so
    // "Open" fails whichever roles the style picks.
    QPalette pink = menu->palette();
    pink.setColor(QPalette::Window, QColor(0xff, 0xdd, 0xee));
    pink.setColor(QPalette::WindowText, QColor(0xee, 0x99, 0xbb));
    pink.setColor(QPalette::ButtonText, QColor(0xee, 0x99, 0xbb));
    pink.setColor(QPalette::Text, QColor(0xee, 0x99, 0xbb));
    pink.setColor(QPalette::Base, QColor(0xff, 0xdd, 0xee));
    menu->setPalette(pink);

    const QStringList faults = fixture.faults();
    // Two faults in the order added: the pale row, quoted with its colour and background, then the
    // menu item under the menu's object name.
    ASSERT_EQ(faults.size(), 2) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults[0].contains(QLatin1String("rows \"Pale row\": #bbbbbb on #ffffff"))) << faults[0].toStdString();
    EXPECT_TRUE(faults[1].contains(QLatin1String("menu \"Open\""))) << faults[1].toStdString();
}
