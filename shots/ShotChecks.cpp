/*
 * Runs screenshot checks over a widget tree and reports each finding as a Fault tagged "cut",
 * "outside", "overlap", "latin", "han", "contrast" or "structure". Most checks start from
 * visibleWidgets(root), dispatch on each widget's class through the anonymous helpers, and append
 * Faults with a description from describe() and text from quoted(). all() joins the four
 * per-picture checks. structure() records counts keyed by class paths for one language variant,
 * and structureDifferences() compares these records across variants. unwaived() then drops faults
 * that a waiver with a non-blank reason covers.
 */
#include "ShotChecks.h"

#include "ContrastCheck.h"
#include "PaintedText.h"

#include "kit/LatinWords.h"
#include "kit/LineBreaks.h"
#include "kit/Thumb.h"
#include "kit/Widgets.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <typeinfo>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QListWidget>
#include <QToolButton>


namespace Shots::Checks {

namespace {

// Rounding of font metrics and layouts: a pixel either way is no fault.
constexpr int slack = 1;

// "QLabel#name", or for a widget without a name "QLabel in QFrame#card".
QString describe(const QWidget *w)
{
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        return text + u'#' + w->objectName();
    // Walks up the ancestors and anchors on the first one with a name that does not start with
    // "qt_", such as "qt_scrollarea_hcontainer". If no ancestor qualifies, only the bare class
    // name is returned.
    for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(QStringLiteral("qt_")))
            return text + QStringLiteral(" in ") + QString::fromLatin1(up->metaObject()->className()) + u'#'
                   + up->objectName();
    }
    return text;
}

QString quoted(const QString &text)
{
    // simplified() folds newlines and runs of spaces into single spaces. A text over 60 characters
    // keeps its first 59 plus "…", so a 100-character text is shown as 60 characters inside the
    // quotes.
    QString shown = text.simplified();
    if (shown.size() > 60)
        shown = shown.left(59) + u'…';
    return u'“' + shown + u'”';
}

// Visible to the picture: shown, inside the root, and not of zero size.
QList<QWidget *> visibleWidgets(QWidget *root)
{
    QList<QWidget *> found;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // findChildren searches recursively, and isVisibleTo(root) asks whether a widget would be
        // shown if root were. Child widgets that are their own windows and widgets with a zero
        // width or height are skipped.
        if (w->isVisibleTo(root) && !w->isWindow() && w->width() > 0 && w->height() > 0)
            found << w;
    }
    return found;
}

QString withoutMnemonic(QString text)
{
    // "&&" stands for a literal ampersand, so it is parked as \x01 while single mnemonic markers
    // are removed. Example: "Save && &Quit" becomes "Save \x01 &Quit", then "Save \x01 Quit", then
    // "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

int widestLine(const QFontMetrics &fm, const QString &text)
{
    // Multi-line texts are measured line by line, and the widest line is the result. An empty text
    // yields 0.
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The pieces of a text between the places a line may break.
QStringList unbreakable(const QString &text)
{
    QStringList pieces;
    // Line mode puts a boundary at each place a line may break. toNextBoundary() returns -1 past
    // the end, which ends the loop. Trimming drops the space that ends each piece, so "open the
    // file" gives "open", "the" and "file".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString piece = text.mid(start, end - start).trimmed();
        if (!piece.isEmpty())
            pieces << piece;
        start = end;
    }
    return pieces;
}

std::optional<QString> labelCut(QLabel *label)
{
    const QString text = label->text();
    // Scaled contents are skipped because the label draws its content scaled to fit and cannot cut
    // it.
    if (text.isEmpty() || label->hasScaledContents())
        return {};
    // The usable area is the contents rect shrunk by the label's margin on every side.
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                        -label->margin());
    // Mirrors the label's own choice between rich and plain text, so each text is measured the way
    // it is drawn.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    int needWidth = 0;
    int needHeight = 0;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        // With word wrap, the document is laid out at the room's width, and its ideal width is
        // capped there. Only the height can then exceed the room. Without wrap, the unbroken ideal
        // width is measured.
        if (label->wordWrap()) {
            document.setTextWidth(room.width());
            needWidth = std::min<int>(qCeil(document.idealWidth()), room.width());
        } else {
            needWidth = qCeil(document.idealWidth());
        }
        needHeight = qCeil(document.size().height());
    } else if (label->wordWrap()) {
        needWidth = 0;
        // heightForWidth() counts the frame and margins, so the gap between the label's height and
        // the room's height is subtracted. Width is not checked here (needWidth stays 0), because
        // wrapping absorbs it except for single long pieces, which the loop below tests.
        needHeight = label->heightForWidth(label->width()) - (label->height() - room.height());
        // A word longer than the line is cut at the edge, not wrapped (Chinese breaks
        // between any two characters).
        const QFontMetrics fm(label->font());
        for (const QString &word : unbreakable(text)) {
            if (fm.horizontalAdvance(word) > room.width() + slack)
                return QStringLiteral("the word %1 is wider than the label (%2 > %3 px)")
                    .arg(quoted(word))
                    .arg(fm.horizontalAdvance(word))
                    .arg(room.width());
        }
    } else {
        const QFontMetrics fm(label->font());
        // An unwrapped plain text needs its widest line and one font height per line. Three lines
        // at 16 px need 48; a 46 px room fails since 48 > 47.
        needWidth = widestLine(fm, text);
        needHeight = fm.height() * int(text.count(u'\n') + 1);
    }
    if (needWidth > room.width() + slack)
        return QStringLiteral("needs %1 px wide, has %2").arg(needWidth).arg(room.width());
    if (needHeight > room.height() + slack)
        return QStringLiteral("needs %1 px high, has %2").arg(needHeight).arg(room.height());
    return {};
}

std::optional<QString> pushButtonCut(QPushButton *button)
{
    // The mnemonic is stripped first, because "&" is not drawn and would inflate the measured
    // width.
    const QString text = withoutMnemonic(button->text());
    if (text.isEmpty())
        return {};
    // Builds an option like the one the button paints with, so the style reports the same contents
    // rect the text gets.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics fm(button->font());
    // The need adds the icon width plus 4 px, and the menu indicator when a menu is set. A text of
    // 80 px with a 16 px icon needs 100, which fails in a 98 px room.
    int need = widestLine(fm, text);
    if (!button->icon().isNull())
        need += button->iconSize().width() + 4;
    if (button->menu())
        need += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    if (need > room.width() + slack)
        return QStringLiteral("needs %1 px wide, has %2").arg(need).arg(room.width());
    // Only one line height is compared to the room's height, even for a text with several lines.
    if (fm.height() > room.height() + slack)
        return QStringLiteral("needs %1 px high, has %2").arg(fm.height()).arg(room.height());
    return {};
}

// Buttons that draw their own text: their size hint is what the text needs.
std::optional<QString> hintCut(QWidget *w, const QString &text)
{
    if (text.isEmpty())
        return {};
    const QSize hint = w->sizeHint();
    // The size hint stands for what the text needs, so a widget narrower than its hint by more
    // than the slack is reported.
    if (hint.width() > w->width() + slack)
        return QStringLiteral("needs %1 px wide, has %2").arg(hint.width()).arg(w->width());
    // Height is reported only if a single font line also does not fit. A 30 px hint on a 24 px
    // widget with a 17 px font passes, because padding alone made the hint taller.
    if (hint.height() > w->height() + slack && QFontMetrics(w->font()).height() > w->height())
        return QStringLiteral("needs %1 px high, has %2").arg(hint.height()).arg(w->height());
    return {};
}

// A letter, digit or path character of a Latin word, a number or a path.
bool inWord(QChar c)
{
    // Han characters are left out since a line may break between any two of them. The path
    // characters let "a/b.txt" or "C:\dir" count as one word.
    return c.script() != QChar::Script_Han && (c.isLetterOrNumber() || QStringLiteral("/\\-_.:").contains(c));
}

// A text a widget paints itself in lines (it names them in the properties "paintedText",
// "paintedLines", "paintedLineWidth", "paintedFont"): no line wider than the lines are
// broken to, all of them within the widget's height, and a word or path split over two
// lines only when it is longer than a line, and then after a separator.
std::optional<QString> paintedCut(QWidget *w)
{
    const QString text = w->property("paintedText").toString();
    const QStringList lines = w->property("paintedLines").toStringList();
    const int width = w->property("paintedLineWidth").toInt();
    const QFontMetrics fm(w->property("paintedFont").value<QFont>());
    // Widgets that state no text or no lines are not checked.
    if (text.isEmpty() || lines.isEmpty())
        return {};
    // When the widget reports a height for its width, that height must fit within its actual
    // height plus the slack.
    if (w->hasHeightForWidth() && w->heightForWidth(w->width()) > w->height() + slack)
        return QStringLiteral("needs %1 px high, has %2").arg(w->heightForWidth(w->width())).arg(w->height());
    // `at` is the position in the text just past the last matched line. Each line must follow it
    // verbatim after any skipped whitespace.
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (fm.horizontalAdvance(line) > width + slack)
            return QStringLiteral("line %1 needs %2 px wide, has %3").arg(quoted(line)).arg(fm.horizontalAdvance(line)).arg(width);
        while (at < text.size() && text[at].isSpace())
            ++at;
        // A line that is not the next stretch of the text, for instance one with an inserted
        // hyphen or an ellipsis, is reported.
        if (!text.mid(at).startsWith(line))
            return QStringLiteral("line %1 is not the text's own").arg(quoted(line));
        at += line.size();
        // The last line, a line that reaches the text's end, or a break at whitespace needs no
        // further check.
        if (i + 1 == lines.size() || at >= text.size() || text[at].isSpace())
            continue;
        // The line ends inside a run of word characters: the word across the break.
        qsizetype start = at;
        // Grows the span outward from the break over word characters. Example: "see
        // /usr/local/share" broken after "/usr/local/" yields "/usr/local/share".
        while (start > 0 && inWord(text[start - 1]))
            --start;
        qsizetype end = at;
        while (end < text.size() && inWord(text[end]))
            ++end;
        // If the character on either side of the break is not a word character (a comma, for
        // instance), the break falls at a word's edge and is accepted.
        if (start == at || end == at)
            continue;
        const QString word = text.mid(start, end - start);
        // A word that fits one line should have moved whole to the next. A longer word may break
        // only right after "/", "\", "-", "_" or ".".
        if (fm.horizontalAdvance(word) <= width)
            return QStringLiteral("%1 is broken over two lines though it fits one").arg(quoted(word));
        if (!QStringLiteral("/\\-_.").contains(text[at - 1]))
            return QStringLiteral("%1 is broken inside a word (after %2)").arg(quoted(word), quoted(text.mid(start, at - start)));
    }
    return {};
}

std::optional<QString> comboCut(QComboBox *combo)
{
    // Editable combos and combos with an empty current text are skipped. Only the current text is
    // checked, not the items in the popup.
    if (combo->isEditable() || combo->currentText().isEmpty())
        return {};
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.currentText = combo->currentText();
    // The edit-field subcontrol is the area the style leaves for the current text, beside the
    // arrow.
    const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    int need = QFontMetrics(combo->font()).horizontalAdvance(combo->currentText());
    if (!combo->itemIcon(combo->currentIndex()).isNull())
        need += combo->iconSize().width() + 4;
    if (need > room.width() + slack)
        return QStringLiteral("needs %1 px wide, has %2").arg(need).arg(room.width());
    return {};
}

std::optional<QString> textEditCut(QTextEdit *edit)
{
    if (edit->document()->isEmpty())
        return {};
    // An edit whose vertical bar is not forced off and has a positive range lets the reader scroll
    // to the rest, so its height is not a fault.
    const bool canScroll = edit->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
                           && edit->verticalScrollBar()->maximum() > 0;
    // The document height is checked against the viewport, not the whole widget with its frame. A
    // 300 px document in a 200 px viewport that cannot scroll is reported.
    const int need = qCeil(edit->document()->size().height());
    if (!canScroll && need > edit->viewport()->height() + slack)
        return QStringLiteral("needs %1 px high, has %2").arg(need).arg(edit->viewport()->height());
    return {};
}

// A file or folder name, or a path: data a narrow place may elide.
bool isData(const QString &text, const Variant &variant)
{
    // Any slash is taken as a path.
    if (text.contains(u'/'))
        return true;
    for (const QString &d : variant.dataTexts) {
        // Empty data texts are skipped, since every string contains the empty string and would
        // then count as data.
        if (!d.isEmpty() && text.contains(d))
            return true;
    }
    return false;
}

void tabCuts(QTabBar *bar, QList<Fault> &faults)
{
    const QFontMetrics fm(bar->font());
    // The style's horizontal tab padding is added to each text, in the same way the style sizes a
    // tab.
    const int padding = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QString text = withoutMnemonic(bar->tabText(i));
        const QRect tab = bar->tabRect(i);
        // The tab is shrunk by the slack on every side before the containment test, so a tab
        // overhanging by one pixel still counts as inside. A tab outside the bar is reported once,
        // and its width is not checked.
        if (!bar->rect().contains(tab.adjusted(slack, slack, -slack, -slack))) {
            faults << Fault{QStringLiteral("cut"), describe(bar),
                            QStringLiteral("tab %1 lies outside the bar (behind scroll arrows)").arg(quoted(text))};
            continue;
        }
        // The need is the text plus padding, plus the icon width and 4 px when the tab has an
        // icon.
        int need = fm.horizontalAdvance(text) + padding;
        if (!bar->tabIcon(i).isNull())
            need += bar->iconSize().width() + 4;
        if (need > tab.width() + slack)
            faults << Fault{QStringLiteral("cut"), describe(bar),
                            QStringLiteral("tab %1 needs %2 px wide, has %3").arg(quoted(text)).arg(need).arg(tab.width())};
    }
}

// Rows of item views: an interface text (a sidebar row, a menu-like list) is never
// elided; names from data may be.
void itemCuts(QAbstractItemView *view, const Variant &variant, QList<Fault> &faults)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    // Without a valid icon size, a 16×16 decoration is assumed for the delegate's size hint.
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    const QRect shown = view->viewport()->rect();
    // Breadth-first walk from the view's root index. Only column 0 cells with children are queued,
    // so each subtree is entered once.
    QList<QModelIndex> parents{view->rootIndex()};
    int visited = 0;
    // Stops after 2000 visited cells to bound time on large models. The cap is tested per row, so
    // a row already begun is finished across all its columns.
    while (!parents.isEmpty() && visited < 2000) {
        const QModelIndex parent = parents.takeFirst();
        for (int row = 0; row < model->rowCount(parent) && visited < 2000; ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column, ++visited) {
                const QModelIndex index = model->index(row, column, parent);
                const QRect rect = view->visualRect(index);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (column == 0 && model->hasChildren(index))
                    parents << index;
                // Empty texts, cells with an empty rect, cells outside the viewport and data texts
                // are skipped. Only texts drawn where they can be seen are judged.
                if (text.isEmpty() || rect.isEmpty() || !shown.intersects(rect) || isData(text, variant))
                    continue;
                // The delegate's size hint is the width the text wants. It is compared with the
                // cell's visual rect.
                const int need = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
                if (need > rect.width() + slack)
                    faults << Fault{QStringLiteral("cut"), describe(view),
                                    QStringLiteral("row %1 needs %2 px wide, has %3").arg(quoted(text)).arg(need).arg(rect.width())};
            }
        }
    }
}

void menuCuts(QMenu *menu, const Variant &variant, QList<Fault> &faults)
{
    // A menu narrower than its own size hint cannot give every item its full width.
    const int need = menu->sizeHint().width();
    if (need > menu->width() + slack)
        faults << Fault{QStringLiteral("cut"), describe(menu),
                        QStringLiteral("items need %1 px wide, the menu has %2").arg(need).arg(menu->width())};
    // The style draws each item's text: one it elides did not get the room it needs.
    QStringList own;
    // Keeps each action's text up to the first tab, the part before any shortcut. An action whose
    // own text ends in "…" is then not mistaken for an elided one.
    for (const QAction *action : menu->actions())
        own << withoutMnemonic(action->text()).split(u'\t').value(0);
    for (const PaintedText &painted : paintedTexts(menu)) {
        // A drawn text with an ellipsis that matches no action's own text, and is not data, was
        // elided by the style.
        if (painted.text.contains(u'…') && !own.contains(painted.text) && !isData(painted.text, variant))
            faults << Fault{QStringLiteral("cut"), describe(menu),
                            QStringLiteral("item drawn as %1").arg(quoted(painted.text))};
    }
}

bool hasHan(const QString &text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

// Widgets whose whole text is a name as the user or the system gave it: folders in the
// crumbs, files, folders, workspaces, volumes and tags, and configuration shown verbatim.
bool showsName(const QWidget *w)
{
    // Built once on first use. Matches whole object names only, so differently named widgets are
    // judged like any other.
    static const QStringList names{
        QStringLiteral("crumb"),       QStringLiteral("oldName"),        QStringLiteral("newName"),
        QStringLiteral("infoName"),    QStringLiteral("demoOldName"),    QStringLiteral("demoNewName"),
        QStringLiteral("quickLookName"), QStringLiteral("proposalNewName"), QStringLiteral("folderName"),
        QStringLiteral("rootName"),    QStringLiteral("workspaceName"),  QStringLiteral("volumeOpen"),
        QStringLiteral("tagRow"),      QStringLiteral("mcpConfiguration"), QStringLiteral("resultName"),
    };
    // Matches the object name exactly, with no prefix matching.
    return names.contains(w->objectName());
}

// The texts a picture shows, with the widget showing each.
QList<std::pair<QWidget *, QString>> shownTexts(QWidget *root)
{
    QList<std::pair<QWidget *, QString>> texts;
    for (QWidget *w : visibleWidgets(root)) {
        // A widget that states its painted text is reported by that text alone, ahead of any
        // class-specific rule below.
        if (w->property("paintedText").isValid()) {
            texts.append({w, w->property("paintedText").toString()});
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(w)) {
            QString text = label->text();
            // Rich text is turned into plain text so markup is not judged as words.
            if (label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
                QTextDocument document;
                document.setHtml(text);
                text = document.toPlainText();
            }
            texts.append({w, text});
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // Icon-only tool buttons show no text, so their text is left out.
            auto *tool = qobject_cast<QToolButton *>(w);
            if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
                texts.append({w, withoutMnemonic(button->text())});
        } else if (auto *eliding = qobject_cast<Kit::ElidingLabel *>(w)) {
            texts.append({w, eliding->text()});
        } else if (auto *edit = qobject_cast<QTextEdit *>(w)) {
            // The plain text is passed through Kit::LineBreaks::withoutHints before it is judged.
            texts.append({w, Kit::LineBreaks::withoutHints(edit->toPlainText())});
        } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
            // What the user typed is theirs; the placeholder is the interface's.
            if (line->text().isEmpty())
                texts.append({w, line->placeholderText()});
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // Only the current text is taken, not the other items.
            texts.append({w, combo->currentText()});
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            // Every tab's text is taken, including tabs that are not visible.
            for (int i = 0; i < bar->count(); ++i)
                texts.append({w, withoutMnemonic(bar->tabText(i))});
        } else if (qobject_cast<QMenu *>(w) || qobject_cast<QMenuBar *>(w)) {
            // Only visible actions are taken from menus and menu bars.
            for (QAction *action : w->actions()) {
                if (action->isVisible())
                    texts.append({w, withoutMnemonic(action->text())});
            }
        }
    }
    return texts;
}

// The layout (or one nested in it) that places `w`, if any.
bool laidOut(const QLayout *layout, const QWidget *w)
{
    // Recurses into nested layouts. A widget placed by a layout inside `layout` counts too. A null
    // layout places nothing.
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (item->layout() && laidOut(item->layout(), w))
            return true;
    }
    return false;
}

} // namespace

QList<Fault> cutTexts(QWidget *root, const Variant &variant)
{
    QList<Fault> faults;
    // Prefixes each cut reason with the quoted text, so the report names both the text and the
    // shortfall.
    const auto add = [&](QWidget *w, const QString &text, const std::optional<QString> &cut) {
        if (cut)
            faults << Fault{QStringLiteral("cut"), describe(w), quoted(text) + QStringLiteral(" ") + *cut};
    };
    for (QWidget *w : visibleWidgets(root)) {
        // Widgets that list their painted lines are judged only by paintedCut, even when they are
        // also labels or buttons. QPushButton and QToolButton are tested before the broader
        // QAbstractButton, so each class takes its first matching branch.
        if (w->property("paintedLines").isValid()) {
            add(w, w->property("paintedText").toString(), paintedCut(w));
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            add(w, label->text(), labelCut(label));
        } else if (auto *push = qobject_cast<QPushButton *>(w)) {
            // A subclass may draw and elide its own label within its own padding: the
            // width it asks for is then what its label needs. Names from data may elide.
            std::optional<QString> cut = pushButtonCut(push);
            // typeid compares the dynamic type, so the branch runs only for subclasses of
            // QPushButton. Their size hint then stands for the width the label needs, unless the
            // text is data or the widget shows a name.
            if (!cut && typeid(*push) != typeid(QPushButton) && !isData(push->text(), variant) && !showsName(w))
                cut = hintCut(w, withoutMnemonic(push->text()));
            add(w, push->text(), cut);
        } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
            // Skips tool buttons that show only an icon or have no text. It also skips those that
            // follow the style and have an icon, since the style decides whether their text is
            // drawn.
            if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly && !tool->text().isEmpty()
                && !(tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull()))
                add(w, tool->text(), hintCut(w, tool->text()));
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            add(w, button->text(), hintCut(w, button->text()));
        } else if (auto *eliding = qobject_cast<Kit::ElidingLabel *>(w)) {
            // An elided text here is a fault by itself, unless it is data or the widget shows a
            // name.
            if (eliding->isElided() && !isData(eliding->text(), variant) && !showsName(w))
                faults << Fault{QStringLiteral("cut"), describe(w),
                                quoted(eliding->text()) + QStringLiteral(" elided: an interface text never is")};
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            add(w, combo->currentText(), comboCut(combo));
        } else if (auto *edit = qobject_cast<QTextEdit *>(w)) {
            add(w, Kit::LineBreaks::withoutHints(edit->toPlainText()), textEditCut(edit));
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            tabCuts(bar, faults);
        } else if (auto *menu = qobject_cast<QMenu *>(w)) {
            menuCuts(menu, variant, faults);
        } else if (qobject_cast<QTreeWidget *>(w) || qobject_cast<QListWidget *>(w)) {
            // Rows the code writes; listings of files are data.
            itemCuts(static_cast<QAbstractItemView *>(w), variant, faults);
        }
    }
    return faults;
}

QList<Fault> overflows(QWidget *root)
{
    QList<Fault> faults;
    const QList<QWidget *> widgets = visibleWidgets(root);
    for (QWidget *w : widgets) {
        QWidget *parent = w->parentWidget();
        if (!parent)
            continue;
        // The parent rect grows by the slack, so a child overhanging by one pixel still counts as
        // inside.
        const QRect inner = parent->rect().adjusted(-slack, -slack, slack, slack);
        if (inner.contains(w->geometry()))
            continue;
        // The content of a scroll area moves under its viewport: beyond it only where the
        // area cannot scroll to show it.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent->parentWidget());
            area && area->viewport() == parent) {
            const QRect g = w->geometry();
            // Each axis is judged apart. Content 800×400 in a 600×300 viewport, with a horizontal
            // range of 200 and a vertical range of 0, fails only for its height.
            const bool wider = g.left() < inner.left() || g.right() > inner.right();
            const bool taller = g.top() < inner.top() || g.bottom() > inner.bottom();
            // Without a bar shown, the wheel still scrolls an area with a range.
            const bool across = area->horizontalScrollBar()->maximum() > 0;
            const bool down = area->verticalScrollBar()->maximum() > 0;
            if ((!wider || across) && (!taller || down))
                continue;
            faults << Fault{QStringLiteral("outside"), describe(w),
                            QStringLiteral("%1×%2 content in a %3×%4 viewport that cannot scroll there")
                                .arg(g.width()).arg(g.height()).arg(parent->width()).arg(parent->height())};
            continue;
        }
        // A tab widget's and a stack's pages, and an item view's editors, are placed by them.
        if (qobject_cast<QAbstractItemView *>(parent->parentWidget()))
            continue;
        faults << Fault{QStringLiteral("outside"), describe(w),
                        QStringLiteral("at %1,%2 %3×%4 reaches outside its parent %5 (%6×%7)")
                            .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                            .arg(describe(parent)).arg(parent->width()).arg(parent->height())};
    }
    // Siblings one layout places side by side never cover each other.
    for (QWidget *parent : QList<QWidget *>{root} + widgets) {
        QList<QWidget *> placed;
        for (QObject *child : parent->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            if (w && widgets.contains(w) && laidOut(parent->layout(), w))
                placed << w;
        }
        for (qsizetype i = 0; i < placed.size(); ++i) {
            // Each pair is compared once. Two 100 px wide siblings at x 0 and x 99 overlap by 1 px
            // and pass; at x 97 they overlap by 3 px and fail.
            for (qsizetype j = i + 1; j < placed.size(); ++j) {
                const QRect overlap = placed[i]->geometry().intersected(placed[j]->geometry());
                if (overlap.width() > slack && overlap.height() > slack)
                    faults << Fault{QStringLiteral("overlap"), describe(placed[i]),
                                    QStringLiteral("covers %1 by %2×%3 px")
                                        .arg(describe(placed[j])).arg(overlap.width()).arg(overlap.height())};
            }
        }
    }
    return faults;
}

QList<Fault> strayScript(QWidget *root, const Variant &variant)
{
    QList<Fault> faults;
    // Chinese variants are searched for Latin words left untranslated. Other variants are searched
    // for Han characters left over.
    const bool chinese = variant.language.startsWith(QStringLiteral("zh"));
    for (const auto &[w, text] : shownTexts(root)) {
        if (text.isEmpty() || showsName(w))
            continue;
        if (chinese) {
            // File names the interface proposes or quotes ("2024-03-01_Invoice.pdf").
            static const QRegularExpression fileName(
                QStringLiteral("[^\\s：:“”「」（）()，、]+\\.[A-Za-z][A-Za-z0-9]{1,4}(?![A-Za-z0-9])"));
            // Data texts are removed longest first. Given "report" and "report.pdf", the full file
            // name goes whole, rather than "report" leaving ".pdf" behind.
            QStringList names = variant.dataTexts;
            std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
            QString rest = text;
            for (const QString &name : std::as_const(names))
                rest.replace(name, QStringLiteral(" "));
            // File names are removed by the pattern before Kit::strayLatinWords judges what is
            // left.
            const QStringList stray = Kit::strayLatinWords(rest.replace(fileName, QStringLiteral(" ")));
            if (!stray.isEmpty())
                faults << Fault{QStringLiteral("latin"), describe(w),
                                quoted(text) + QStringLiteral(" shows ") + stray.join(QStringLiteral(", "))};
        } else if (hasHan(text)) {
            bool data = false;
            for (const QString &d : variant.dataTexts)
                data = data || (hasHan(d) && text.contains(d));
            if (!data)
                faults << Fault{QStringLiteral("han"), describe(w), quoted(text) + QStringLiteral(" untranslated")};
        }
    }
    // Texts a person reads on hover or through a screen reader are the interface too.
    if (!chinese) {
        for (QWidget *w : visibleWidgets(root)) {
            for (const QString &text : {w->toolTip(), w->accessibleName()}) {
                if (!hasHan(text))
                    continue;
                bool data = false;
                for (const QString &d : variant.dataTexts)
                    data = data || (hasHan(d) && text.contains(d));
                if (!data)
                    faults << Fault{QStringLiteral("han"), describe(w),
                                    quoted(text) + QStringLiteral(" untranslated (tooltip or accessible name)")};
            }
        }
    }
    return faults;
}

QList<Fault> contrast(QWidget *root, const QString &where)
{
    QList<Fault> faults;
    // Each line starts with `where`, which the report of every fault gives already.
    for (QString text : contrastFaults(root, where)) {
        // The line loses `where` and then any colons and spaces after it. With `where` set to
        // "Settings", "Settings: label …" becomes "label …".
        if (text.startsWith(where))
            text = text.mid(where.size()).remove(QRegularExpression(QStringLiteral("^[:\\s]+")));
        // The widget field stays empty, because the remaining text is all the contrast check
        // gives.
        faults << Fault{QStringLiteral("contrast"), QString(), text};
    }
    return faults;
}

QList<Fault> all(QWidget *root, const QString &where, const Variant &variant)
{
    // Structure is not part of this, because it compares several variants rather than checking one
    // picture.
    return cutTexts(root, variant) + overflows(root) + strayScript(root, variant) + contrast(root, where);
}

Structure structure(QWidget *root)
{
    Structure found;
    for (QWidget *w : visibleWidgets(root)) {
        // Scroll bars come and go with the length of a text in each language.
        bool scrollBar = false;
        // Checks each ancestor below root. A widget inside a scroll-bar container or a scroll bar
        // is left out, because such bars appear or not depending on text length.
        for (const QWidget *up = w; up && up != root; up = up->parentWidget())
            scrollBar = scrollBar || up->objectName() == u"qt_scrollarea_hcontainer"
                        || up->objectName() == u"qt_scrollarea_vcontainer" || qobject_cast<const QScrollBar *>(up);
        if (scrollBar)
            continue;
        // A row that moves commands into a menu when short of room keeps fewer of them
        // where a language's labels are longer.
        if (w->parentWidget() && w->parentWidget()->property("collapsesByWidth").toBool())
            continue;
        QString path;
        // Builds a path of class names and "#name" from just below root down to the widget. A
        // QLabel in QFrame#card gives "QFrame#card/QLabel", and two such labels count 2.
        for (const QWidget *up = w; up && up != root; up = up->parentWidget()) {
            const QString name = QString::fromLatin1(up->metaObject()->className())
                                 + (up->objectName().isEmpty() ? QString() : u'#' + up->objectName());
            path = path.isEmpty() ? name : name + u'/' + path;
        }
        ++found[path];
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            // Counts only the top-level rows under the view's root index.
            found[path + QStringLiteral(" rows")] += view->model()->rowCount(view->rootIndex());
            // A row highlighted in one variant only shows another state.
            if (const QItemSelectionModel *selection = view->selectionModel()) {
                // Counting (row, parent) pairs counts a row once however many of its columns are
                // selected.
                QSet<QPair<int, QModelIndex>> rows;
                for (const QModelIndex &index : selection->selectedIndexes())
                    rows.insert({index.row(), index.parent()});
                found[path + QStringLiteral(" selected rows")] += int(rows.size());
            }
            // The current item by what its row shows (a file's name), since the rows'
            // order follows the language's collation.
            if (const QModelIndex current = view->currentIndex(); current.isValid() && !qobject_cast<QHeaderView *>(view))
                ++found[path + QStringLiteral(" current: ") + current.siblingAtColumn(0).data().toString()];
        }
        // A thumbnail that arrived in one variant only.
        if (auto *thumb = qobject_cast<Thumb *>(w); thumb && !thumb->image().isNull())
            ++found[path + QStringLiteral(" thumbnail")];
        // Assigned rather than counted, so the key appears with 1 only in variants where this
        // widget has focus.
        if (w == root->window()->focusWidget())
            found[QStringLiteral("focus ") + path] = 1;
    }
    return found;
}

QList<Fault> structureDifferences(const QMap<QString, Structure> &variants)
{
    QList<Fault> faults;
    // With fewer than two variants there is nothing to compare.
    if (variants.size() < 2)
        return faults;
    // The first key in QMap order is the base, and each other variant is compared only with it.
    const QString first = variants.firstKey();
    const Structure &base = variants.first();
    for (auto it = std::next(variants.begin()); it != variants.end(); ++it) {
        // Uses the union of both variants' keys. value() yields 0 for a missing key, so a widget
        // present in one variant only shows as a count against 0. Example: 3 labels in "en"
        // against 2 in "zh" gives "3 in en, 2 in zh".
        QStringList keys = base.keys() + it.value().keys();
        keys.removeDuplicates();
        for (const QString &key : std::as_const(keys)) {
            const int a = base.value(key);
            const int b = it.value().value(key);
            if (a != b)
                faults << Fault{QStringLiteral("structure"), key,
                                QStringLiteral("%1 in %2, %3 in %4").arg(a).arg(first).arg(b).arg(it.key())};
        }
    }
    return faults;
}

QList<Fault> unwaived(const QList<Fault> &faults, const QList<Waiver> &waivers)
{
    QList<Fault> left;
    for (const Fault &fault : faults) {
        bool waived = false;
        for (const Waiver &waiver : waivers) {
            // A fault is waived when any waiver names the same check, has a reason that is not
            // blank, and its match occurs in the fault's widget or text. A waiver without a reason
            // waives nothing.
            waived = waived
                     || (waiver.check == fault.check && !waiver.reason.trimmed().isEmpty()
                         && (fault.widget.contains(waiver.match) || fault.text.contains(waiver.match)));
        }
        if (!waived)
            left << fault;
    }
    return left;
}

} // namespace Shots::Checks
