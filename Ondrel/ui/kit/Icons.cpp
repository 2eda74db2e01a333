/*
 * Resolves symbol names to icons drawn in a single colour, and resolves GIO icon strings for
 * applications. icon() looks the symbol up in symbolTable(), prepares the theme search paths once,
 * and loads a theme icon or a bundled SVG through sourceIcon(). The result is wrapped in
 * TintedIconEngine, which recolours each pixmap and caches it in QPixmapCache under a key built
 * from the symbol, the size in pixels and the colour. appIcon() accepts absolute paths, file URLs
 * and serialised themed-icon lists, and only tints the names that end in -symbolic.
 * prepareIconTheme() and ensureIconTheme() set the theme names and search paths these lookups use.
 */
#include "Icons.h"

#include "AppIcon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QUrl>

namespace Kit {

namespace {

struct SymbolEntry
{
    const char *symbol;
    const char *themeName; // empty: Marovel's own drawing in :/kit/icons/<symbol>.svg
};

// Symbol name → freedesktop icon name. Each symbol once; two symbols share a theme icon
// only when they mean the same thing (a filled and an outlined form of one sign).
constexpr SymbolEntry symbolEntries[] = {
    {"chevron.left", "go-previous-symbolic"},
    {"chevron.right", "go-next-symbolic"},
    {"chevron.up", "go-up-symbolic"},
    {"chevron.down", "pan-down-symbolic"},
    {"chevron.compact.right", "pan-end-symbolic"},
    {"arrow.clockwise", "view-refresh-symbolic"},
    {"arrow.uturn.backward", "edit-undo-symbolic"},
    {"magnifyingglass", "system-search-symbolic"},
    {"list.bullet", "view-list-bullet-symbolic"},
    {"square.grid.2x2", "view-grid-symbolic"},
    {"sidebar.right", "sidebar-show-right-symbolic"},
    {"info.circle", "help-about-symbolic"},
    // The scenario card: the kinds of document, the lock of sensitive files, filing.
    {"creditcard", "auth-smartcard-symbolic"},
    {"building.columns", "x-office-spreadsheet-symbolic"},
    {"airplane", "airplane-mode-symbolic"},
    {"doc.richtext", "format-text-rich-symbolic"},
    {"camera.viewfinder", "applets-screenshooter-symbolic"},
    {"person.text.rectangle", "user-info-symbolic"},
    {"shippingbox", "system-software-install-symbolic"},
    {"signature", "text-editor-symbolic"},
    {"doc.text", "x-office-document-symbolic"},
    {"doc", "text-x-generic-symbolic"},
    {"lock.fill", "changes-prevent-symbolic"},
    {"folder.badge.gearshape", "folder-drag-accept-symbolic"},
    {"clock", "document-open-recent-symbolic"},
    {"folder", "folder-symbolic"},
    {"folder.badge.plus", "folder-new-symbolic"},
    {"xmark", "window-close-symbolic"},
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"checkmark.circle", "emblem-ok-symbolic"},
    {"checkmark.circle.fill", "emblem-default-symbolic"},
    {"checkmark.seal.fill", "emblem-default-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"eye", "view-reveal-symbolic"},
    {"eye.slash", "view-conceal-symbolic"},
    {"terminal", "utilities-terminal-symbolic"},
    {"pencil", "document-edit-symbolic"},
    {"archivebox", "package-x-generic-symbolic"},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"arrow.up.forward.app", "folder-open-symbolic"},
    // Open with another application: a choice of applications.
    {"square.and.arrow.up.on.square", "preferences-desktop-apps-symbolic"},
    {"pin.fill", "view-pin-symbolic"},
    {"person.2.badge.gearshape", "system-users-symbolic"},
    // The system integration page.
    {"macwindow.on.rectangle", "computer-symbolic"},
    {"cloud", "weather-overcast-symbolic"},
    {"network", "network-server-symbolic"},
    {"externaldrive", "drive-harddisk-symbolic"},
    {"eject", "media-eject-symbolic"},
    {"checkmark", "object-select-symbolic"},
    {"trash", "user-trash-symbolic"},
    // The places of locIcon(), by their freedesktop names; applications also stand for
    // the applications menu the install banner adds Marovel to.
    {"user-home", "user-home-symbolic"},
    {"user-desktop", "user-desktop-symbolic"},
    {"folder-documents", "folder-documents-symbolic"},
    {"folder-download", "folder-download-symbolic"},
    {"applications-other", "view-app-grid-symbolic"},
    {"lock.shield", "security-high-symbolic"},
    {"list.clipboard", "edit-paste-symbolic"},
    {"clock.arrow.circlepath", "document-revert-symbolic"},
    {"calendar.badge.clock", "x-office-calendar-symbolic"},
    {"note.text", "accessories-text-editor-symbolic"},
    {"exclamationmark.circle.fill", "emblem-important-symbolic"},
    {"xmark.circle", "action-unavailable-symbolic"},
    // No theme icon fits these: own drawings.
    {"xmark.circle.fill", ""}, // clear a field, remove a tag, a failure
    {"folder.badge.person.crop", ""},
    {"doc.text.below.ecg", ""}, // a receipt
    {"arrow.right", ""},
    {"square", ""},
    {"rectangle.split.2x1", ""},
    {"rectangle.split.3x1", ""},
    {"rectangle.split.2x2", ""},
    {"hand.tap", ""},
    {"arrow.down.circle", ""},
    {"arrow.down.circle.fill", ""},
    {"archivebox.fill", ""},
    {"brain", ""},
    {"sparkles", ""},
    {"wand.and.stars", ""},
    {"doc.text.magnifyingglass", ""},
    {"text.magnifyingglass", ""},
    {"square.stack.3d.up", ""},
    {"square.stack.3d.up.fill", ""},
    {"sparkle.magnifyingglass", ""},
    {"questionmark.folder", ""},
    {"arrow.up.right.square", ""},
    {"trash.slash.fill", ""},
    {"arrow.down.doc", ""},
};

// Built once on first use. Symbols with their own drawings map to an empty string, so constFind
// can tell them apart from unknown symbols.
const QHash<QString, QString> &symbolTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> names;
        for (const SymbolEntry &entry : symbolEntries)
            names.insert(QString::fromLatin1(entry.symbol), QString::fromLatin1(entry.themeName));
        return names;
    }();
    return table;
}

// Draws a monochrome source icon in one colour: the given one, or the text colour of the
// palette at the time of drawing (so a palette switch recolours every icon).
class TintedIconEngine : public QIconEngine
{
public:
    // An invalid `colour` (QColor()) means the icon follows the palette's text colour. `symbol`
    // keys the pixmap cache.
    TintedIconEngine(QIcon source, QColor colour, QString symbol)
        : m_source(std::move(source)), m_colour(std::move(colour)), m_symbol(std::move(symbol))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Scales to the target's device pixel ratio, so a 16×16 rectangle on a 2× screen gets a
        // 32×32 pixmap.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = scaledPixmap(rect.size(), mode, state, scale);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // A zero or negative size gives a null pixmap, and nothing is cached for it.
        const QSize pixels = (QSizeF(size) * scale).toSize();
        if (pixels.isEmpty())
            return {};
        const QColor colour = colourFor(mode);
        // The key holds the resolved colour as hexadecimal RGBA, so after a palette change the
        // lookup misses and the icon is tinted again instead of showing the old ink.
        const QString key = QStringLiteral("kit:%1:%2x%3:%4").arg(m_symbol).arg(pixels.width())
                                .arg(pixels.height()).arg(colour.rgba(), 0, 16);
        QPixmap pm;
        if (QPixmapCache::find(key, &pm))
            return pm;
        // The source is always fetched in Normal mode, because the tint alone marks the mode;
        // `state` is passed through.
        pm = m_source.pixmap(pixels, QIcon::Normal, state);
        if (pm.isNull())
            return pm;
        // The ratio is reset to 1 so the fill covers every physical pixel; afterwards it is set
        // back to `scale` so the pixmap draws at its logical size.
        pm.setDevicePixelRatio(1.0);
        {
            QPainter p(&pm);
            // SourceIn keeps the source's alpha and replaces its colours, which leaves the icon's
            // shape in the ink.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(pm.rect(), colour);
        }
        pm.setDevicePixelRatio(scale);
        QPixmapCache::insert(key, pm);
        return pm;
    }

    // The engine reports any requested size as available, because it scales the source to whatever
    // is asked.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_source.availableSizes(mode, state);
    }
    QString iconName() override { return m_source.name(); }
    bool isNull() override { return m_source.isNull(); }
    QString key() const override { return QStringLiteral("KitTintedIconEngine"); }
    // The clone keeps the same source, colour and symbol, so a copy draws and caches identically.
    QIconEngine *clone() const override { return new TintedIconEngine(m_source, m_colour, m_symbol); }

private:
    // A disabled icon with its own colour keeps that colour's RGB at alpha 110. A selected icon
    // always uses HighlightedText, even when it has its own colour. Normal and Active use the
    // icon's own colour, or else WindowText.
    QColor colourFor(QIcon::Mode mode) const
    {
        const QPalette palette = QApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return m_colour.isValid() ? QColor(m_colour.red(), m_colour.green(), m_colour.blue(), 110)
                                      : palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected: return palette.color(QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active: break;
        }
        return m_colour.isValid() ? m_colour : palette.color(QPalette::Active, QPalette::WindowText);
    }

    QIcon m_source;
    QColor m_colour;
    QString m_symbol;
};

// With no theme name the icon is a bundled resource, and a missing file gives a null icon.
// Otherwise the theme lookup decides, and it may also come back null.
QIcon sourceIcon(const QString &symbol, const QString &themeName)
{
    if (themeName.isEmpty()) {
        const QString file = QStringLiteral(":/kit/icons/%1.svg").arg(symbol);
        return QFile::exists(file) ? QIcon(file) : QIcon();
    }
    return QIcon::fromTheme(themeName);
}

} // namespace

void prepareIconTheme()
{
    // Sets the fallback theme early, before any lookup runs.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

void ensureIconTheme()
{
    // Platforms without a desktop theme plug-in (offscreen, bare X sessions) search only
    // Qt's own resources: add the XDG icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    // Collects the icons folders from the XDG data directories, plus the system folder as a last
    // entry. Only folders that exist and are not listed yet are added, and the search paths are
    // replaced only when at least one was added.
    QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                    QStandardPaths::LocateDirectory);
    folders << QStringLiteral("/usr/share/icons");
    bool added = false;
    for (const QString &folder : std::as_const(folders)) {
        if (!paths.contains(folder) && QFileInfo(folder).isDir()) {
            paths << folder;
            added = true;
        }
    }
    if (added)
        QIcon::setThemeSearchPaths(paths);
    // The theme name and fallback are set only when they are empty, so a theme chosen by the
    // platform stays.
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QIcon icon(const QString &symbol, const QColor &colour)
{
    // An unknown symbol returns a null icon before any theme setup runs.
    const auto it = symbolTable().constFind(symbol);
    if (it == symbolTable().cend())
        return {};
    // A function-local static runs ensureIconTheme() once for icon(); appIcon() keeps its own, but
    // a second run adds no path that is already listed.
    static const bool themeReady = (ensureIconTheme(), true);
    Q_UNUSED(themeReady);
    const QIcon source = sourceIcon(symbol, *it);
    // A null source stays a null QIcon instead of being wrapped, so callers can test isNull().
    if (source.isNull())
        return {};
    return QIcon(new TintedIconEngine(source, colour, symbol));
}

QIcon appIcon(const QString &gioIcon)
{
    const QString text = gioIcon.trimmed();
    if (text.isEmpty())
        return {};
    // Absolute paths and file URLs load straight from disk when the file exists, and are never
    // tinted.
    if (text.startsWith(u'/') || text.startsWith(QLatin1String("file://"))) {
        const QString path = text.startsWith(u'/') ? text : QUrl(text).toLocalFile();
        return QFileInfo::exists(path) ? QIcon(path) : QIcon();
    }
    static const bool themeReady = (ensureIconTheme(), true);
    Q_UNUSED(themeReady);
    QStringList names{text};
    static const QString themed = QStringLiteral(". GThemedIcon ");
    // A serialised themed icon lists candidate names after the prefix, in order. The first name
    // the theme has wins, and when none matches the result is null.
    if (text.startsWith(themed))
        names = text.mid(themed.size()).split(u' ', Qt::SkipEmptyParts);
    else if (text.startsWith(u'.'))
        return {}; // another serialised kind (emblems, bytes): none drawn
    for (const QString &name : std::as_const(names)) {
        if (!QIcon::hasThemeIcon(name))
            continue;
        // A symbolic icon is drawn in one dark ink: it takes the text colour instead, so it
        // shows on a dark menu too.
        if (name.endsWith(QLatin1String("-symbolic")))
            return QIcon(new TintedIconEngine(QIcon::fromTheme(name), QColor(), name));
        return QIcon::fromTheme(name);
    }
    return {};
}

// Symbols come out in the table's order.
QStringList knownSymbols()
{
    QStringList names;
    for (const SymbolEntry &entry : symbolEntries)
        names << QString::fromLatin1(entry.symbol);
    return names;
}

QString themeNameOf(const QString &symbol)
{
    // Returns an empty string both for an unknown symbol and for one drawn from its own SVG.
    return symbolTable().value(symbol);
}

void setIcon(QAbstractButton *button, const QString &symbol, const QColor &colour)
{
    button->setIcon(icon(symbol, colour));
    // The property is set even when the symbol is unknown and the icon is null.
    button->setProperty(symbolProperty, symbol);
}

} // namespace Kit
