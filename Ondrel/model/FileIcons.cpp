/*
 * Picks a file's icon by its MIME type: first from the name, and from the content when the name
 * gives only the default type. Contents are read on a small pool of two threads. typeOf starts at
 * most one read per path while it is pending (m_reading), and stores the result in m_contentTypes.
 * When that result differs from the name's type, iconChanged signals that the path's icon has
 * changed. Icons are cached per type name; links have a separate cache whose icons draw an emblem
 * over the base icon through LinkEmblemEngine.
 */
#include "FileIcons.h"

#include "FileTypeSniff.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

const QString directoryType = QStringLiteral("inode/directory");

QThreadPool &pool()
{
    // A few threads of their own: a file on a slow or hung mount holds one of these, never
    // the GUI thread or the threads other work shares.
    static QThreadPool *instance = WorkerPools::lifelong(QStringLiteral("FileTypes"), 2);
    return *instance;
}

// The type a file name gives, or the default type when it gives none. No disk access.
QMimeType typeByName(const QString &path)
{
    static const QMimeDatabase mimes;
    // MatchExtension matches on the name alone, so this never opens the file, even when the name
    // gives no type.
    return mimes.mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension);
}

// An icon with the link emblem in its lower left corner, as file managers mark links.
class LinkEmblemEngine : public QIconEngine
{
public:
    explicit LinkEmblemEngine(const QIcon &base)
        : m_base(base), m_emblem(QIcon::fromTheme(QStringLiteral("emblem-symbolic-link")))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_base.paint(painter, rect, Qt::AlignCenter, mode, state);
        // The emblem is half the icon's shorter side, never below 8 pixels: a 32×32 icon gets a
        // 16×16 emblem and a 12×12 icon an 8×8 one.
        const int side = std::max(8, std::min(rect.width(), rect.height()) / 2);
        // QRect::bottom() is top + height − 1, hence the + 1 that puts the emblem flush with the
        // icon's lower edge.
        const QRect corner(rect.left(), rect.bottom() + 1 - side, side, side);
        if (!m_emblem.isNull())
            m_emblem.paint(painter, corner, Qt::AlignCenter, mode, state);
        else
            paintArrow(painter, corner);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    QIconEngine *clone() const override { return new LinkEmblemEngine(*this); }

private:
    // Where the icon theme has no link emblem: a curved arrow on a light square.
    static void paintArrow(QPainter *painter, const QRectF &corner)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(60, 60, 60), 1));
        painter->setBrush(QColor(250, 250, 250));
        painter->drawRoundedRect(corner.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        // The arrow sits in the square inset by a quarter on each side: a curve from its lower
        // left up to its upper right, and two short strokes there as the arrowhead.
        const QRectF inner = corner.adjusted(corner.width() / 4, corner.height() / 4,
                                             -corner.width() / 4, -corner.height() / 4);
        QPainterPath arrow(inner.bottomLeft());
        arrow.quadTo(inner.topLeft(), inner.topRight());
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(arrow);
        painter->drawLine(inner.topRight(), inner.topRight() + QPointF(-inner.width() / 2.5, -1));
        painter->drawLine(inner.topRight(), inner.topRight() + QPointF(-1, inner.height() / 2.5));
        painter->restore();
    }

    QIcon m_base;
    QIcon m_emblem;
};

} // namespace

FileIcons::FileIcons(QObject *parent) : QObject(parent), m_reader(&FileIcons::readContentType) {}

void FileIcons::setContentReader(ContentReader reader)
{
    m_reader = std::move(reader);
}

QString FileIcons::readContentType(const QString &path)
{
    const QMimeDatabase mimes;
    const QFileInfo info(path);
    // Anything that is not a regular file (missing, a device, a directory) is typed as
    // octet-stream without being opened.
    if (!info.isFile())
        return mimes.mimeTypeForName(QStringLiteral("application/octet-stream")).name();
    return FileTypeSniff::ofFile(path, true).name();
}

QString FileIcons::typeOf(const QString &path, bool isDir)
{
    if (isDir)
        return directoryType;
    if (const auto read = m_contentTypes.constFind(path); read != m_contentTypes.constEnd())
        return *read;
    const QMimeType type = typeByName(path);
    // Only names that give the default type are sent for content reading. A cached or pending read
    // is never started again, so each path is read at most once.
    if (type.isDefault() && !m_reading.contains(path))
        read(path, type.name());
    return type.name();
}

QIcon FileIcons::icon(const QString &path, bool isDir, Link link)
{
    if (link != Link::none) {
        // A missing target has no type to show: a plain file, never its content read.
        const QString name = link == Link::broken ? QString() : typeOf(path, isDir);
        if (const auto cached = m_linkIcons.constFind(name); cached != m_linkIcons.constEnd())
            return *cached;
        const QIcon base = link == Link::broken
                               ? QIcon::fromTheme(QStringLiteral("application-x-generic"),
                                                  QIcon::fromTheme(QStringLiteral("text-x-generic")))
                               : icon(path, isDir);
        const QIcon marked(new LinkEmblemEngine(base));
        m_linkIcons.insert(name, marked);
        return marked;
    }
    const QString name = typeOf(path, isDir);
    if (const auto cached = m_icons.constFind(name); cached != m_icons.constEnd())
        return *cached;
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForName(name);
    const QIcon image = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    m_icons.insert(name, image);
    return image;
}

void FileIcons::read(const QString &path, const QString &byName)
{
    m_reading.insert(path);
    // The result comes back through whenReady; the path leaves m_reading on success and on failure
    // alike.
    whenReady(QtConcurrent::run(&pool(), m_reader, path), this, [this, path, byName](const QString &type) {
        m_reading.remove(path);
        // An empty result keeps the name's type, and iconChanged fires only when the content gave
        // a different type.
        const QString found = type.isEmpty() ? byName : type;
        m_contentTypes.insert(path, found);
        if (found != byName)
            emit iconChanged(path);
    }, [this, path, byName](const std::exception_ptr &) {
        // The content could not be read: the name's icon stays.
        m_reading.remove(path);
        // Caching the name's type after a failed read stops typeOf from reading that path again.
        m_contentTypes.insert(path, byName);
    });
}
