/*
 * Shows one proposed rename as a rounded, faintly tinted card: a check box, the recognised text,
 * and the old and new names side by side with an arrow between them. The two names share the width
 * left beside the arrow through nameWidths(), which shareNameWidth() applies as maximum widths
 * whenever the names' container is resized or setItem() changes the texts. Toggling the check box
 * emits acceptToggled with the row's id; refreshing through setItem() never does.
 */
#include "DemoRow.h"

#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int padding = 10;
constexpr qreal radius = 9;
constexpr int nameSpacing = 6;

Kit::ElidingLabel *nameLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new Kit::ElidingLabel(parent);
    label->setObjectName(objectName);
    label->setElideMode(Qt::ElideMiddle);
    label->setFont(Kit::font(Kit::TextRole::callout));
    // As wide as the name, narrower when the row lacks room.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

} // namespace

DemoRow::DemoRow(const DemoItem &item, QWidget *parent)
    : QWidget(parent),
      m_id(item.id),
      m_accept(new QCheckBox(this)),
      m_recognized(new Kit::ElidingLabel(this)),
      m_oldName(nameLabel(QStringLiteral("demoOldName"), this)),
      m_newName(nameLabel(QStringLiteral("demoNewName"), this))
{
    setObjectName(QStringLiteral("demoRow"));
    m_accept->setObjectName(QStringLiteral("demoAccept"));
    m_recognized->setObjectName(QStringLiteral("demoRecognized"));
    m_recognized->setFont(Kit::font(Kit::TextRole::caption));
    // Ignored lets the recognised text follow the row's width instead of widening the row to fit
    // it.
    m_recognized->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Kit::setForeground(m_recognized, Kit::Tint::purple);
    QFont struck = m_oldName->font();
    struck.setStrikeOut(true);
    m_oldName->setFont(struck);
    Kit::setTextLevel(m_oldName, Kit::Level::secondary);
    QFont bold = m_newName->font();
    bold.setBold(true);
    m_newName->setFont(bold);

    auto *arrow = new Kit::SymbolView(QStringLiteral("arrow.right"),
                                      QFontMetrics(Kit::font(Kit::TextRole::caption2)).height(), this);
    arrow->setLevel(Kit::Level::tertiary);

    m_names = new QWidget(this);
    m_names->setObjectName(QStringLiteral("demoNames"));
    // Ignored makes this container's width come from the row's layout rather than from the labels'
    // hints, which is what lets the names shrink and elide.
    m_names->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_names->installEventFilter(this);
    m_arrow = arrow;
    auto *names = new QHBoxLayout(m_names);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(nameSpacing);
    names->addWidget(m_oldName);
    names->addWidget(arrow);
    names->addWidget(m_newName);
    names->addStretch(1);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(m_recognized);
    texts->addWidget(m_names);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(10);
    row->addWidget(m_accept);
    row->addLayout(texts, 1);

    connect(m_accept, &QCheckBox::toggled, this, [this](bool on) { emit acceptToggled(m_id, on); });
    setItem(item);
}

void DemoRow::setItem(const DemoItem &item)
{
    m_recognized->setText(item.recognized);
    m_oldName->setText(item.oldName);
    m_newName->setText(item.newName);
    // Blocks acceptToggled while the check box is set from the item, so refreshing a row does not
    // report the choice back as if the user had changed it.
    const QSignalBlocker quiet(m_accept);
    m_accept->setChecked(item.accept);
    Kit::name(m_accept, item.oldName);
    // The labels' size hints change with their texts, so the widths are shared out again here and
    // not only on resize.
    shareNameWidth();
}

bool DemoRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_names && event->type() == QEvent::Resize)
        shareNameWidth();
    return QWidget::eventFilter(watched, event);
}

void DemoRow::shareNameWidth()
{
    // The room left for the two names: the container's width less the arrow and the two spacings
    // on either side of it.
    const int room = m_names->width() - m_arrow->sizeHint().width() - 2 * nameSpacing;
    const auto [oldWidth, newWidth] = DemoRow::nameWidths(m_oldName->sizeHint().width(), m_newName->sizeHint().width(), room);
    m_oldName->setMaximumWidth(oldWidth);
    m_newName->setMaximumWidth(newWidth);
}

std::pair<int, int> DemoRow::nameWidths(int oldWidth, int newWidth, int room)
{
    // A container narrower than the arrow and spacings gives a negative room; it is treated as
    // zero, so both names get width 0.
    room = std::max(room, 0);
    if (oldWidth + newWidth <= room)
        return {oldWidth, newWidth};
    // Each name has at least half the room; a name shorter than its half leaves the rest
    // to the other, so both stay readable.
    const int half = room / 2;
    if (oldWidth <= half)
        return {oldWidth, room - oldWidth};
    // Example with room 100 and half 50: old 80, new 30 gives {70, 30}; old 80, new 70 gives {50,
    // 50}.
    if (newWidth <= room - half)
        return {room - newWidth, newWidth};
    return {half, room - half};
}

void DemoRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = Kit::textColor(Kit::Level::secondary, palette());
    // The secondary text colour at 6% opacity, taken from the current palette, so the card follows
    // light and dark palettes.
    fill.setAlphaF(0.06f);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}
