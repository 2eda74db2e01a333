#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;

// What `make shots` checks on a state's widget tree before taking its picture: what a
// person looking at the picture would call broken.
namespace Shots::Checks {

// One thing found wrong: the check that found it ("cut", "outside", "overlap", "latin",
// "han", "structure", "contrast"), the widget ("QLabel#name") and what is wrong.
struct Fault
{
    QString check;
    QString widget;
    QString text;
};

// A fault a state accepts, with the reason written beside it in the state table: every
// fault of `check` whose widget or text contains `match`.
struct Waiver
{
    QString check;
    QString match;
    QString reason;
};

// The variant being checked.
struct Variant
{
    QString language;      // "zh-Hans" or "en"
    QStringList dataTexts; // texts from data (file and folder names) the language checks skip
};

// Texts that do not fit their widget and are neither elided nor wrapped; interface texts
// elided for want of room; tabs that need scroll arrows.
QList<Fault> cutTexts(QWidget *root, const Variant &variant);

// Visible widgets that reach outside their parent (the window, a card, a scroll area's
// viewport that cannot scroll that way), and siblings laid out over each other.
QList<Fault> overflows(QWidget *root);

// Latin-script words outside the allow-list in a Chinese picture; Han in an English one.
QList<Fault> strayScript(QWidget *root, const Variant &variant);

// Text contrast (from the palette roles and the kit's colours), when that check is built in.
QList<Fault> contrast(QWidget *root, const QString &where);

// Every check above on one variant.
QList<Fault> all(QWidget *root, const QString &where, const Variant &variant);

// The visible widgets of a tree as "Class#name" paths with their counts (and the rows of
// item views), to compare the variants of one state.
using Structure = QMap<QString, int>;
Structure structure(QWidget *root);

// The differences between the structures of a state's variants, keyed by variant name;
// empty when they all agree.
QList<Fault> structureDifferences(const QMap<QString, Structure> &variants);

// The faults no waiver covers.
QList<Fault> unwaived(const QList<Fault> &faults, const QList<Waiver> &waivers);

} // namespace Shots::Checks
