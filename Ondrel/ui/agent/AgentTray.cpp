#include "AgentTray.h"

#include "AgentPopover.h"
#include "Localization.h"
#include "PopoverPlacement.h"
#include "WatchAgent.h"
#include "kit/Icons.h"
#include "kit/Style.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QSystemTrayIcon>

// --- The system tray ------------------------------------------------------------------------

std::unique_ptr<TrayIcon> SystemTrayIcon::create()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    return std::make_unique<SystemTrayIcon>();
}

SystemTrayIcon::SystemTrayIcon() : m_icon(std::make_unique<QSystemTrayIcon>())
{
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
}

SystemTrayIcon::~SystemTrayIcon() = default;

void SystemTrayIcon::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}

void SystemTrayIcon::setToolTip(const QString &text)
{
    m_icon->setToolTip(text);
}

void SystemTrayIcon::setContextMenu(QMenu *menu)
{
    m_icon->setContextMenu(menu);
}

void SystemTrayIcon::show()
{
    m_icon->show();
}

QRect SystemTrayIcon::geometry() const
{
    return m_icon->geometry();
}

// --- Badge ----------------------------------------------------------------------------------

QString badgeText(int count)
{
    return count < 1 ? QString() : u' ' + QString::number(count);
}

namespace {

// The badge's share of the icon: at most this wide, so the wand stays recognisable.
constexpr double badgeMaxWidth = 0.75;
constexpr double badgeHeight = 0.5;
// Below this the icon has room for a dot only.
constexpr int smallestCountSide = 20;
// From this size on "99+" has room.
constexpr int largeSide = 40;

} // namespace

TrayBadge trayBadge(int side, int count)
{
    if (count < 1 || side < 1)
        return {};
    TrayBadge badge;
    if (side < smallestCountSide) {
        const int dot = std::max(5, side * 7 / 16);
        badge.rect = QRect(side - dot, 0, dot, dot);
        return badge;
    }
    badge.font = QApplication::font();
    badge.font.setBold(true);
    const int height = int(side * badgeHeight);
    badge.font.setPixelSize(std::max(8, height * 3 / 5));
    const QFontMetrics metrics(badge.font);
    const int maxWidth = int(side * badgeMaxWidth);
    const int padding = std::max(2, height / 10);
    // Three characters cover too much of a small wand. "9+" stands for a two-digit count
    // only: 120 shown as "9+" would read as about ten, so a count that large without room
    // for "99+" is a dot (the tooltip says how many).
    QStringList candidates;
    if (count <= 99)
        candidates << QString::number(count);
    else if (side >= largeSide)
        candidates << QStringLiteral("99+");
    if (count > 9 && count <= 99)
        candidates << QStringLiteral("9+");
    for (const QString &text : std::as_const(candidates)) {
        const int width = std::max(height, metrics.horizontalAdvance(text) + 2 * padding);
        if (width <= maxWidth) {
            badge.text = text;
            badge.rect = QRect(side - width, 0, width, height);
            return badge;
        }
    }
    badge.rect = QRect(side - height, 0, height, height); // a dot where no text fits
    return badge;
}

QIcon badgedIcon(int count)
{
    const QIcon symbol = Kit::icon(QStringLiteral("wand.and.stars"));
    const QColor fill = Kit::tint(Kit::Tint::red, QApplication::palette());
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const TrayBadge badge = trayBadge(side, count);
        if (badge.rect.isEmpty()) {
            symbol.paint(&painter, picture.rect());
        } else {
            // Beside a count the wand steps back to the lower left; the badge takes the
            // corner it leaves, cut out of the wand by a clear ring so the two never blur
            // together. A dot is small enough to leave the wand its full size.
            const int wand = badge.text.isEmpty() ? side : side * 13 / 16;
            symbol.paint(&painter, QRect(0, side - wand, wand, wand));
            const qreal radius = badge.rect.height() / 2.0;
            const qreal ring = std::max(1.0, side / 16.0);
            QPainterPath outline;
            outline.addRoundedRect(QRectF(badge.rect).adjusted(-ring, -ring, ring, ring), radius + ring, radius + ring);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(outline, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            QPainterPath path;
            path.addRoundedRect(QRectF(badge.rect), radius, radius);
            painter.fillPath(path, fill);
            if (!badge.text.isEmpty()) {
                painter.setFont(badge.font);
                painter.setPen(Kit::readable(Qt::white, fill));
                painter.drawText(badge.rect, Qt::AlignCenter, badge.text);
            }
        }
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

QString trayToolTip(int count)
{
    if (count < 1)
        return L("后台盯梢");
    return L("后台盯梢") + QStringLiteral(" · ") + L("%lld 个待确认", qint64(count));
}

// --- The tray item --------------------------------------------------------------------------

AgentTray::AgentTray(WatchAgent &agent, BadgeUpdater &badgeUpdater, IconMaker makeIcon, QObject *parent)
    : QObject(parent), m_agent(agent), m_badgeUpdater(badgeUpdater), m_makeIcon(std::move(makeIcon)),
      m_menu(std::make_unique<QMenu>())
{
    auto *toggle = m_menu->addAction(QString(), this, [this] { togglePopover(); });
    toggle->setObjectName(QStringLiteral("agentMenuToggle"));
    auto *window = m_menu->addAction(QString(), this, [this] { emit newWindowRequested(); });
    window->setObjectName(QStringLiteral("agentMenuNewWindow"));
    auto *settings = m_menu->addAction(QString(), this, [this] { emit settingsRequested(); });
    settings->setObjectName(QStringLiteral("agentMenuSettings"));
    m_menu->addSeparator();
    auto *quit = m_menu->addAction(QString(), this, [this] { emit quitRequested(); });
    quit->setObjectName(QStringLiteral("agentMenuQuit"));
    Kit::retranslate(this, [this, toggle, window, settings, quit] {
        toggle->setText(L("后台盯梢"));
        window->setText(L("新建窗口"));
        settings->setText(L("设置…"));
        quit->setText(L("退出"));
        if (m_item)
            m_item->setToolTip(trayToolTip(int(m_agent.pending().size())));
    });
}

AgentTray::~AgentTray()
{
    remove();
}

void AgentTray::setup()
{
    if (m_item)
        return;
    m_item = m_makeIcon ? m_makeIcon() : nullptr;
    m_trayMissing = !m_item;
    if (!m_item)
        return;
    m_item->setContextMenu(m_menu.get());
    connect(m_item.get(), &TrayIcon::clicked, this, [this] { togglePopover(); });
    showCount(int(m_agent.pending().size())); // a re-made item starts from the current count
    m_item->show();
    m_badgeUpdater = [tray = QPointer<AgentTray>(this)](int count) {
        if (tray)
            tray->showCount(count);
    };
}

void AgentTray::remove()
{
    if (m_popover)
        m_popover->hide();
    m_item.reset();
    m_badgeUpdater = nullptr;
}

void AgentTray::showCount(int count)
{
    if (!m_item)
        return;
    m_item->setIcon(badgedIcon(count));
    m_item->setToolTip(trayToolTip(count));
}

AgentPopover *AgentTray::popover()
{
    if (!m_popover) {
        m_popover = std::make_unique<AgentPopover>(m_agent);
        m_popover->makeWindow();
    }
    return m_popover.get();
}

void AgentTray::togglePopover()
{
    if (!m_item)
        return;
    toggleAt(m_item->geometry());
}

void AgentTray::togglePopoverAt(QWidget *window)
{
    if (!window)
        return;
    // A strip along the top of the window: the popover opens just below it.
    const QWidget *top = window->window();
    toggleAt(QRect(top->mapToGlobal(QPoint(0, 0)), QSize(top->width(), 1)));
}

void AgentTray::toggleAt(const QRect &anchor)
{
    AgentPopover *view = popover();
    // A click outside a popup closes it before the click itself arrives: a click on the
    // icon just after the popover closed is that same click, not a new request to open.
    if (view->isVisible() || view->msSinceHidden() < 250) {
        view->hide();
        return;
    }
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    }
    // Placed with the size it has once laid out, not the hint of a popover never shown.
    view->setGeometry(popoverGeometry(anchor, QCursor::pos(), view->contentSize(), screens));
    view->show();
    view->raise();
    view->activateWindow(); // takes the keyboard at once
    // A window manager may put the frame elsewhere: once shown, it is brought back inside.
    QTimer::singleShot(0, view, [view] { view->keepOnScreen(); });
}
