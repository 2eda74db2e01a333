// The checks `make shots` runs before each picture: each finds the fault it is for on a
// small window, and says nothing when the window is right.
#include "ShotChecks.h"

#include "action/ActionButton.h"
#include "kit/MenuStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyleFactory>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Shots::Checks;

namespace {

// Joins each fault's check and widget with a space, keeping the faults' order, so a test can
// compare plain string lists; a fault with check "cut" on widget "QLabel#cut" becomes "cut
// QLabel#cut".
QStringList checksOf(const QList<Fault> &faults)
{
    QStringList checks;
    for (const Fault &fault : faults)
        checks << fault.check + u' ' + fault.widget;
    return checks;
}

// Each variant pairs a language code with a list holding "notes.txt". The test below shows the
// Chinese label that quotes notes.txt raising no Latin fault.
const Variant english{QStringLiteral("en"), {QStringLiteral("notes.txt")}};
const Variant chinese{QStringLiteral("zh-Hans"), {QStringLiteral("notes.txt")}};

} // namespace

// Of the four labels and buttons, only "fits" is expected to pass; the other three are too small
// for their text, each in a different way.
TEST(ShotChecks, FindTextThatDoesNotFitAndNothingWhereItFits)
{
    QWidget window;
    window.resize(400, 200);
    auto *cut = new QLabel(QStringLiteral("A sentence far too long for forty pixels"), &window);
    cut->setObjectName(QStringLiteral("cut"));
    cut->setGeometry(0, 0, 40, 20);
    auto *wrapped = new QLabel(QStringLiteral("A sentence that wraps onto three or four lines here"), &window);
    wrapped->setObjectName(QStringLiteral("wrappedShort"));
    wrapped->setWordWrap(true);
    // Word wrap spreads the sentence over several lines at 80 pixels wide, but 16 pixels of height
    // leaves most of them unseen, so this cut is vertical rather than horizontal.
    wrapped->setGeometry(0, 30, 80, 16);
    auto *fits = new QLabel(QStringLiteral("Fits"), &window);
    fits->setObjectName(QStringLiteral("fits"));
    fits->setGeometry(0, 60, 200, 30);
    auto *button = new QPushButton(QStringLiteral("Organise the whole folder"), &window);
    button->setObjectName(QStringLiteral("narrowButton"));
    button->setGeometry(0, 100, 50, 30);
    window.show();

    EXPECT_EQ(checksOf(cutTexts(&window, english)),
              (QStringList{u"cut QLabel#cut"_qs, u"cut QLabel#wrappedShort"_qs, u"cut QPushButton#narrowButton"_qs}));
}

// Texts a widget paints itself, read from the lines it says it paints.
TEST(ShotChecks, FindPaintedTextsBrokenInsideAWordOrAPathThatFitsOneLine)
{
    QWidget window;
    window.resize(400, 200);
    // The check reads these four dynamic properties instead of the widget's own text. All the
    // widgets sit at y 0 and overlap, which does not matter because only cutTexts runs here.
    const auto painted = [&](const char *name, const QString &text, const QStringList &lines, int width) {
        auto *w = new QWidget(&window);
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(0, 0, width, 100);
        w->setProperty("paintedText", text);
        w->setProperty("paintedLines", lines);
        w->setProperty("paintedLineWidth", width);
        w->setProperty("paintedFont", window.font());
    };
    const QFontMetrics fm(window.font());
    const QString path = QStringLiteral("Finance/2024-03");
    // The width is the first line plus 2 pixels, wider than the path alone, so "Finance/2024-03"
    // would fit one line, yet the break falls after "Finance/": a fault.
    painted("pathSplit", u"File into "_qs + path, {u"File into Finance/"_qs, u"2024-03"_qs}, fm.horizontalAdvance(u"File into Finance/"_qs) + 2);
    // The break falls inside the word "everything", which is reported even though each line fits.
    painted("wordSplit", u"Organise everything"_qs, {u"Organise every"_qs, u"thing"_qs}, fm.horizontalAdvance(u"Organise every"_qs) + 2);
    // Breaking at the space puts the path whole on a line that is exactly its width plus 2, so
    // there is no fault.
    painted("atSpace", u"File into "_qs + path, {u"File into"_qs, path}, fm.horizontalAdvance(path) + 2);
    const QString longPath = QStringLiteral("Archive/Correspondence/2024");
    // Here the whole path is wider than the line, so breaking just after a slash is accepted.
    painted("longPathAfterSlash", longPath, {u"Archive/"_qs, u"Correspondence/2024"_qs}, fm.horizontalAdvance(u"Correspondence/2024"_qs) + 2);
    window.show();

    EXPECT_EQ(checksOf(cutTexts(&window, english)), (QStringList{u"cut QWidget#pathSplit"_qs, u"cut QWidget#wordSplit"_qs}));
}

// The action pane's tile keeps a folder path whole on a line of its own where it fits one.
TEST(ShotChecks, AnActionTileBreaksBeforeAPathNotInsideIt)
{
    QWidget window;
    window.resize(400, 200);
    // The path is wrapped in Chinese corner brackets in one label and in English curly quotes in
    // the other. The same layout rule must hold for both.
    for (const QString &label : {u"归入「Finance/2024-03」"_qs, u"File into “Finance/2024-03”"_qs}) {
        auto *tile = new ActionButton(QStringLiteral("folder"), label, Kit::Tint::accent, false, &window);
        // The width is the bracketed path plus 24 pixels, which is meant to force a wrap; the test
        // expects at least two painted lines.
        const int width = QFontMetrics(tile->labelFont()).horizontalAdvance(u"「Finance/2024-03」"_qs) + 24;
        // Taking the height from heightForWidth gives the tile room for every wrapped line, so any
        // fault would come from the break, not from clipping.
        tile->setGeometry(0, 0, width, tile->heightForWidth(width));
        window.show();
        // The English variant is passed for both labels: only the cut check runs, not the script
        // check.
        EXPECT_EQ(cutTexts(&window, english).size(), 0) << label.toStdString();
        EXPECT_GE(tile->paintedLines().size(), 2) << label.toStdString();
        EXPECT_TRUE(tile->paintedLines().last().contains(u"Finance/2024-03"_qs)) << label.toStdString();
        // Deleting the tile leaves the window empty, so the next label is checked on its own.
        delete tile;
    }
}

// A menu of plain items sizes itself for the texts its style draws: the widest item is
// drawn whole, never elided in its middle.
TEST(ShotChecks, APlainMenuDrawsItsWidestItemWhole)
{
    // The style is declared before the window, so it outlives the menu, which is destroyed along
    // with the window.
    Kit::MenuStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget window;
    window.resize(400, 300);
    auto *menu = new QMenu(&window);
    // Qt::Widget makes the menu an ordinary child of the window rather than a popup, so it is
    // shown and walked with the window.
    menu->setWindowFlags(Qt::Widget);
    menu->setStyle(&style);
    for (const char *text : {"Watch in Background", "Show in File Manager", "Remove from Favourites", "Quit"})
        menu->addAction(QString::fromLatin1(text));
    // adjustSize gives the menu its size hint, which the style must make wide enough for "Remove
    // from Favourites".
    menu->adjustSize();
    window.show();

    EXPECT_EQ(checksOf(cutTexts(&window, english)), QStringList());
}

TEST(ShotChecks, FindAChildReachingOutOfItsParentAndSiblingsLaidOverEachOther)
{
    QWidget window;
    window.resize(200, 100);
    auto *outside = new QWidget(&window);
    outside->setObjectName(QStringLiteral("outside"));
    // The window is 200 wide, so a widget at x 150 that is 100 wide reaches 50 pixels past the
    // parent's edge.
    outside->setGeometry(150, 10, 100, 20);
    auto *row = new QWidget(&window);
    row->setGeometry(0, 40, 200, 40);
    auto *layout = new QHBoxLayout(row);
    auto *a = new QLabel(QStringLiteral("a"), row);
    a->setObjectName(QStringLiteral("a"));
    auto *b = new QLabel(QStringLiteral("b"), row);
    layout->addWidget(a);
    layout->addWidget(b);
    window.show();
    // The layout is activated so a and b have their laid-out geometry before the first check.
    layout->activate();
    EXPECT_EQ(checksOf(overflows(&window)), QStringList{u"outside QWidget#outside"_qs});

    // b now covers a shifted 4 pixels to the right. The fault is named after a, the sibling with
    // an object name.
    b->setGeometry(a->geometry().translated(4, 0)); // as a squeezed layout leaves them
    EXPECT_EQ(checksOf(overflows(&window)), (QStringList{u"outside QWidget#outside"_qs, u"overlap QLabel#a"_qs}));
}

TEST(ShotChecks, FindWordsOfTheOtherLanguageButNotNamesOrAllowedWords)
{
    QWidget window;
    // Only the name from the variant and the all-capital words PDF and AI are in Latin script, and
    // the test expects no fault.
    auto *label = new QLabel(QStringLiteral("已打开 notes.txt，用 PDF 和 AI"), &window);
    label->setObjectName(QStringLiteral("allowed"));
    window.show();
    EXPECT_TRUE(strayScript(&window, chinese).isEmpty());

    // An ordinary Latin word inside Chinese text is flagged as "latin".
    label->setText(QStringLiteral("正在 loading 文件"));
    EXPECT_EQ(checksOf(strayScript(&window, chinese)), QStringList{u"latin QLabel#allowed"_qs});

    label->setText(QStringLiteral("Open 文件"));
    // The check works the other way for the English variant: Han characters are flagged as "han".
    EXPECT_EQ(checksOf(strayScript(&window, english)), QStringList{u"han QLabel#allowed"_qs});
}

TEST(ShotChecks, FindVariantsOfOneStateThatShowDifferentWidgetsAndHonourWaivers)
{
    QWidget light;
    new QLabel(QStringLiteral("x"), &light);
    light.show();
    QWidget dark;
    new QLabel(QStringLiteral("x"), &dark);
    auto *banner = new QWidget(&dark);
    banner->setObjectName(QStringLiteral("banner"));
    dark.show();

    // Two captures of the same window under different names give no differences.
    EXPECT_TRUE(structureDifferences({{u"en-light"_qs, structure(&light)}, {u"en-light2"_qs, structure(&light)}}).isEmpty());
    // The banner exists only in the dark window, so one fault names it.
    const QList<Fault> faults = structureDifferences({{u"en-dark"_qs, structure(&dark)}, {u"en-light"_qs, structure(&light)}});
    EXPECT_EQ(checksOf(faults), QStringList{u"structure QWidget#banner"_qs});

    // A waiver is a check, an object name without its class, and a reason.
    EXPECT_TRUE(unwaived(faults, {{u"structure"_qs, u"banner"_qs, u"shown once by design"_qs}}).isEmpty());
    // An empty reason leaves the fault unwaived.
    EXPECT_EQ(unwaived(faults, {{u"structure"_qs, u"banner"_qs, QString()}}).size(), 1) << "a waiver needs its reason";
}

// The variants of a state also agree on what is selected, which row is current, which
// widget has the focus: one that differs there shows another state.
TEST(ShotChecks, FindVariantsThatDifferInSelectionCurrentRowOrFocus)
{
    // A negative selected or current index means none. The list takes no focus, so only the
    // field's focus can differ. Moving the current row with NoUpdate leaves the selection alone,
    // so current row and selection are tested apart.
    const auto window = [](int selected, int current, bool focusField) {
        auto *root = new QWidget;
        auto *list = new QListWidget(root);
        list->setObjectName(QStringLiteral("list"));
        list->setFocusPolicy(Qt::NoFocus);
        list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        list->move(0, 0);
        auto *field = new QLineEdit(root);
        field->setObjectName(QStringLiteral("field"));
        field->move(0, 120);
        if (selected >= 0)
            list->item(selected)->setSelected(true);
        if (current >= 0)
            list->setCurrentRow(current, QItemSelectionModel::NoUpdate);
        root->show();
        if (focusField)
            field->setFocus();
        // The unique_ptr owns the parentless root, so each window built for a comparison is
        // deleted with its children.
        return std::unique_ptr<QWidget>(root);
    };
    const auto differences = [&](const auto &a, const auto &b) {
        // The two variants share a state but differ in language.
        return checksOf(structureDifferences({{u"en-light"_qs, structure(a.get())}, {u"zh-light"_qs, structure(b.get())}}));
    };
    const auto plain = window(-1, -1, false);
    EXPECT_TRUE(differences(plain, window(-1, -1, false)).isEmpty());
    EXPECT_EQ(differences(plain, window(1, -1, false)), QStringList{u"structure QListWidget#list selected rows"_qs});
    // A differing current row gives one fault per variant, naming that variant's current item
    // text: "a" for row 0 and "c" for row 2.
    EXPECT_EQ(differences(window(-1, 0, false), window(-1, 2, false)),
              (QStringList{u"structure QListWidget#list current: a"_qs, u"structure QListWidget#list current: c"_qs}));
    // A focus difference is reported with the word "focus" before the widget that holds it.
    EXPECT_EQ(differences(plain, window(-1, -1, true)), QStringList{u"structure focus QLineEdit#field"_qs});
}
