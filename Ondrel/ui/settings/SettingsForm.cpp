/*
 * Builds the parts of every settings page. A Page is a scroll area whose column always ends in a
 * stretch, and add and addSection insert above it, so content stays at the top. A Section is a
 * header label over a SectionCard that holds the row layout. Free functions make the common rows:
 * captions, check boxes bound to Defaults keys, labelled rows, red buttons, progress bars and
 * folder-adding rows. FolderList rebuilds all its rows on each setFolders. TextTint recolours text
 * again whenever the palette changes.
 */
#include "SettingsForm.h"

#include "Defaults.h"
#include "Localization.h"
#include "kit/ControlStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace SettingsForm {

namespace {

constexpr int pageMargin = 20;
constexpr int sectionGap = 14;
constexpr int cardRadius = 8;
// Fractions are shown in thousandths, so 0.4567 becomes 456.
constexpr int progressSteps = 1000;

// Keeps a widget's enabled text in a tint across palette changes.
class TextTint : public QObject
{
public:
    // Parented to the widget, so the filter is deleted together with it; it colours the text once
    // at construction.
    TextTint(QWidget *widget, Kit::Tint tint) : QObject(widget), m_widget(widget), m_tint(tint)
    {
        widget->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // setPalette inside apply sends a PaletteChange to the same widget; m_applying stops that
        // event from calling apply again without end.
        if (watched == m_widget && !m_applying
            && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        m_applying = true;
        // The colour comes from the application palette, because the widget's own palette is the
        // one being overwritten.
        const QPalette application = QApplication::palette();
        QColor colour = Kit::tint(m_tint, application);
        // On a push button the text stands on the button's face, not on the window.
        if (qobject_cast<QPushButton *>(m_widget))
            colour = Kit::readable(colour, Kit::buttonFace(application), 4.6);
        QPalette palette = m_widget->palette();
        // The Disabled group is left alone, so a disabled control keeps the palette's disabled
        // text colour.
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                palette.setColor(group, role, colour);
        m_widget->setPalette(palette);
        m_applying = false;
    }

    QWidget *m_widget;
    Kit::Tint m_tint;
    bool m_applying = false;
};

// The rounded background of a section's rows: the palette's base colour on light
// palettes; on dark ones a shade lighter than the window, so that check boxes and text
// fields (drawn on the base colour) keep their edges.
class SectionCard : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        // lighter(118) gives the window colour at 118% brightness.
        const QColor colour = Kit::isDark(pal) ? pal.color(QPalette::Window).lighter(118) : pal.color(QPalette::Base);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The half-pixel inset keeps the antialiased edge inside the frame.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    }
};

} // namespace

// Section

Section::Section(const QString &header, QWidget *parent)
    : QWidget(parent), m_header(Kit::plainLabel({}, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Kit::Space::small);
    m_header->setObjectName(QStringLiteral("sectionHeader"));
    Kit::setTextRole(m_header, Kit::TextRole::headline);
    column->addWidget(m_header);
    // The header is applied after the label is in the layout, so an empty header starts hidden.
    setHeader(header);
    auto *card = new SectionCard(this);
    m_rows = new QVBoxLayout(card);
    m_rows->setContentsMargins(Kit::Space::wide, Kit::Space::normal + 2, Kit::Space::wide, Kit::Space::normal + 2);
    m_rows->setSpacing(Kit::Space::normal);
    column->addWidget(card);
}

void Section::setHeader(const QString &header)
{
    m_header->setText(header);
    m_header->setVisible(!header.isEmpty());
}

void Section::addRow(QWidget *row)
{
    m_rows->addWidget(row);
}

void Section::addRow(QLayout *row)
{
    m_rows->addLayout(row);
}

// Page

Page::Page(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The content follows the viewport's width, so only vertical scrolling is possible.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("pageContent"));
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    // The top margin is 16 and the other margins are 20.
    m_column->setContentsMargins(pageMargin, pageMargin - 4, pageMargin, pageMargin);
    m_column->setSpacing(sectionGap);
    // This stretch must stay the last item, because add inserts at count() - 1.
    m_column->addStretch(1);
    setWidget(content);
    // No background is filled on the content or the viewport, so the window's background shows
    // around the cards.
    viewport()->setAutoFillBackground(false);
}

Section *Page::addSection(const QString &header)
{
    auto *section = new Section(header, widget());
    add(section);
    return section;
}

void Page::add(QWidget *widget)
{
    m_column->insertWidget(m_column->count() - 1, widget); // above the closing stretch
}

void Page::setCentred(QWidget *widget)
{
    // Inserted at the top with stretch factor 1, so it shares the spare height with the closing
    // stretch instead of keeping its size hint.
    m_column->insertWidget(0, widget, 1);
}

// Rows

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = Kit::plainLabel(text, parent);
    label->setWordWrap(true);
    Kit::setTextRole(label, Kit::TextRole::caption);
    Kit::setTextLevel(label, Kit::Level::secondary);
    return label;
}

QCheckBox *boundCheck(const QString &key, bool fallback, const QString &text, QWidget *parent,
                      std::function<void(bool)> then)
{
    auto *box = new QCheckBox(text, parent);
    // The box starts from the stored value, or from fallback when the key is absent.
    box->setChecked(Defaults::shared().boolValue(key, fallback));
    // clicked comes only from the user, not from setChecked. The box is the context object, so the
    // connection ends when the box is deleted.
    QObject::connect(box, &QCheckBox::clicked, box, [key, then = std::move(then)](bool on) {
        Defaults::shared().setValue(key, on);
        if (then)
            then(on);
    });
    QObject::connect(&Defaults::shared(), &Defaults::changed, box, [box, key, fallback](const QString &changed) {
        if (changed != key)
            return;
        // Blocks the box's own signals while it catches up with a value stored elsewhere.
        const QSignalBlocker quiet(box);
        box->setChecked(Defaults::shared().boolValue(key, fallback));
    });
    return box;
}

QHBoxLayout *labelledRow(const QString &label, QWidget *control, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(Kit::Space::wide);
    auto *title = Kit::plainLabel(label, parent);
    // The buddy lets the label's mnemonic move focus to the control; the label text also becomes
    // the control's accessible name.
    title->setBuddy(control);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(control);
    control->setAccessibleName(label);
    return row;
}

void tintText(QWidget *widget, Kit::Tint tint)
{
    // The tint object is owned by the widget, so nothing has to keep or delete it.
    new TextTint(widget, tint);
}

QProgressBar *progressBar(QWidget *parent)
{
    auto *bar = new Kit::ProgressLine(parent);
    bar->setRange(0, progressSteps);
    bar->setTextVisible(false);
    return bar;
}

void setFraction(QProgressBar *bar, double fraction)
{
    // NaN and infinities give 0, out-of-range values are clamped (1.7 gives 1.0), and the int
    // conversion truncates, so 0.9999 gives 999.
    const double shown = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // Setting the range again makes the bar determinate, even if its range was changed after
    // progressBar created it.
    bar->setRange(0, progressSteps);
    bar->setValue(int(shown * progressSteps));
}

QToolButton *removeButton(QWidget *parent)
{
    auto *button = Kit::plainButton(parent);
    button->setText(L("移除"));
    tintText(button, Kit::Tint::red);
    return button;
}

FolderList::FolderList(Look look, std::function<void(const QString &)> remove, QWidget *parent)
    : QWidget(parent), m_look(std::move(look)), m_remove(std::move(remove)), m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(Kit::Space::tight);
    hide();
}

void FolderList::setFolders(const QStringList &paths)
{
    // Later: the row of a clicked "移除" is still handling that click.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Assumes every item is a widget, which holds as long as only addWidget fills m_rows.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const QString &path : paths) {
        const QString fileName = QFileInfo(path).fileName();
        // A path with no last component, such as "/", is shown whole; "/Users/a/Docs" is shown as
        // "Docs".
        const QString title = fileName.isEmpty() ? path : fileName;
        auto *row = new QWidget(this);
        row->setObjectName(m_look.row);
        row->setToolTip(path);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        if (m_look.symbol) {
            auto *icon = new Kit::SymbolView(QStringLiteral("folder"), 16, row);
            icon->setTint(Kit::Tint::gray);
            line->addWidget(icon);
        }
        auto *name = new Kit::ElidingLabel(title, row);
        name->setObjectName(m_look.name);
        name->setElideMode(m_look.elide);
        name->setAttribute(Qt::WA_TransparentForMouseEvents); // the row's tooltip shows the path
        line->addWidget(name, 1);
        auto *remove = removeButton(row);
        remove->setObjectName(m_look.remove);
        Kit::name(remove, L("移除") + u' ' + title);
        line->addWidget(remove);
        // The path is captured by value, so the callback gets the path this row was built for.
        connect(remove, &QToolButton::clicked, this, [this, path] { m_remove(path); });
        m_rows->addWidget(row);
        // Needed because a child added to a widget that is already visible stays hidden until it
        // is shown.
        row->show();
    }
    // The list is hidden while it has no folders.
    setVisible(!paths.isEmpty());
}

QHBoxLayout *addFolderRow(const QString &text, const QString &objectName, FolderChooser choose,
                          std::function<void(const QString &)> add, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    // The chooser opens over the button's window with the button text as its title. A cancelled
    // choice or an empty path adds nothing.
    QObject::connect(button, &QPushButton::clicked, button, [button, text, choose, add] {
        if (!choose)
            return;
        const std::optional<QString> chosen = choose(button->window(), text);
        if (chosen && !chosen->isEmpty())
            add(*chosen);
    });
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    return row;
}

QPushButton *destructiveButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Not auto-default, so in a dialog focus does not make this button the default, and Enter does
    // not press a delete.
    button->setAutoDefault(false);
    tintText(button, Kit::Tint::red);
    return button;
}

// StatusLabel

StatusLabel::StatusLabel(const QString &symbol, Kit::Tint tint, QWidget *parent)
    : QWidget(parent), m_symbol(new Kit::SymbolView(symbol, 16, this)), m_text(Kit::plainLabel({}, this))
{
    m_text->setWordWrap(true);
    m_text->setObjectName(QStringLiteral("statusText"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Kit::Space::small);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    set(symbol, tint, {});
}

void StatusLabel::set(const QString &symbol, Kit::Tint tint, const QString &text)
{
    m_symbol->setSymbol(symbol);
    m_symbol->setTint(tint);
    // Gray uses the secondary text level instead of a gray foreground; any other tint colours the
    // text itself.
    if (tint == Kit::Tint::gray)
        Kit::setTextLevel(m_text, Kit::Level::secondary);
    else
        Kit::setForeground(m_text, tint);
    m_text->setText(text);
    // The accessible name follows the shown text, so it is empty until the first set with text.
    setAccessibleName(text);
}

QString StatusLabel::text() const
{
    return m_text->text();
}

QString StatusLabel::symbol() const
{
    return m_symbol->symbol();
}

} // namespace SettingsForm
