/*
 * Gives places (folders) and colour tags their shown names, icons, order and colours. placeOf
 * classifies a path once, and displayName and locIcon both switch on its answer, each checking the
 * home folder first. The tag helpers match exact, case-sensitive names against seven-entry tables.
 * trashURL and appsForURL only forward to Trash and Applications.
 */
#include "DisplayHelpers.h"

#include "Applications.h"

#include "FileItem.h"
#include "Localization.h"
#include "Trash.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QStandardPaths>
#include <QStorageInfo>

#include <iterator>

namespace {

QString lastComponent(const QString &path)
{
    // cleanPath drops a trailing slash, so "/a/b/" gives "b". The root gives an empty name, which
    // displayName reads as "the root".
    const QString clean = QDir::cleanPath(path);
    return clean == u"/" ? QString() : clean.mid(clean.lastIndexOf(u'/') + 1);
}

bool isHome(const QString &path)
{
    return QDir::cleanPath(path) == QDir::cleanPath(QDir::homePath());
}

enum class Place { None, Desktop, Documents, Downloads, Pictures, Music, Videos, Applications, Trash };

// Well-known folders by name in any location, and the user's own XDG folders wherever
// they are and whatever their names (a desktop folder called "桌面" included).
Place placeOf(const QString &path)
{
    // Checks run in this order: the Trash's items folder, then well-known names anywhere, then the
    // user's XDG folders.
    const QString clean = QDir::cleanPath(path);
    // The Trash's folder of items, named as the sidebar names it rather than "files".
    if (clean == QDir::cleanPath(Trash::filesFolder()))
        return Place::Trash;
    const QString name = lastComponent(path);
    // Matches by name alone, so "/mnt/disk/Documents" counts as Documents too.
    if (name == u"Desktop")
        return Place::Desktop;
    if (name == u"Documents")
        return Place::Documents;
    if (name == u"Downloads")
        return Place::Downloads;
    if (name == u"Applications")
        return Place::Applications;
    const std::pair<QStandardPaths::StandardLocation, Place> xdg[] = {
        {QStandardPaths::DesktopLocation, Place::Desktop},
        {QStandardPaths::DocumentsLocation, Place::Documents},
        {QStandardPaths::DownloadLocation, Place::Downloads},
        {QStandardPaths::PicturesLocation, Place::Pictures},
        {QStandardPaths::MusicLocation, Place::Music},
        {QStandardPaths::MoviesLocation, Place::Videos}};
    for (const auto &[location, place] : xdg) {
        const QString folder = QStandardPaths::writableLocation(location);
        // An unset location, or one pointing at home itself, is skipped. Without this, home would
        // be named like that folder, for example Pictures.
        if (!folder.isEmpty() && QDir::cleanPath(folder) == clean && !isHome(folder))
            return place;
    }
    return Place::None;
}

} // namespace

QString dateStrWithin(const QDateTime &date, const QFontMetricsF &metrics, int width)
{
    const QString full = dateStr(date);
    // The placeholder date gives "", which is returned as is.
    if (full.isEmpty() || metrics.horizontalAdvance(full) <= width)
        return full;
    const QString day = dayStr(date);
    // "2026-12-14" becomes "26-12-14". This shortest form is returned even if it is still wider
    // than width.
    return metrics.horizontalAdvance(day) <= width ? day : day.mid(2); // "yy-MM-dd"
}

QString displayName(const QString &path)
{
    // Home wins over any place match.
    if (isHome(path))
        return L("个人");
    switch (placeOf(path)) {
    case Place::Desktop:
        return L("桌面");
    case Place::Documents:
        return L("文稿");
    case Place::Downloads:
        return L("下载");
    case Place::Pictures:
        return L("图片");
    case Place::Music:
        return L("音乐");
    case Place::Videos:
        return L("视频");
    case Place::Applications:
        return L("应用程序");
    case Place::Trash:
        return L("废纸篓");
    case Place::None:
        break;
    }
    const QString name = lastComponent(path);
    // Only the root has an empty last component.
    if (name.isEmpty()) {
        const QString label = QStorageInfo::root().name();
        return label.isEmpty() ? L("文件系统") : label;
    }
    return name;
}

QString locIcon(const QString &path)
{
    if (isHome(path))
        return QStringLiteral("user-home");
    // Pictures, Music and Videos have names but fall through to the generic folder icon.
    switch (placeOf(path)) {
    case Place::Desktop:
        return QStringLiteral("user-desktop");
    case Place::Documents:
        return QStringLiteral("folder-documents");
    case Place::Downloads:
        return QStringLiteral("folder-download");
    case Place::Applications:
        return QStringLiteral("applications-other");
    case Place::Trash:
        return QStringLiteral("user-trash");
    case Place::Pictures:
    case Place::Music:
    case Place::Videos:
    case Place::None:
        break;
    }
    return QStringLiteral("folder");
}

QString tagDisplay(const QString &tag)
{
    // Built on every call so the texts follow the interface language.
    const std::pair<const char16_t *, QString> names[] = {
        {u"Red", L("红")},  {u"Orange", L("橙")}, {u"Yellow", L("黄")}, {u"Green", L("绿")},
        {u"Blue", L("蓝")}, {u"Purple", L("紫")}, {u"Gray", L("灰")}};
    for (const auto &[name, text] : names)
        if (tag == QStringView(name))
            return text;
    return tag;
}

int tagOrder(const QString &tag)
{
    static const char16_t *const order[] = {u"Red",  u"Orange", u"Yellow", u"Green",
                                            u"Blue", u"Purple", u"Gray"};
    // The position in the table is the rank, and 99 sorts unknown tags after all colour tags.
    for (int i = 0; i < int(std::size(order)); ++i)
        if (tag == QStringView(order[i]))
            return i;
    return 99;
}

QColor tagColor(const QString &tag)
{
    static const std::pair<const char16_t *, QRgb> colours[] = {
        {u"Red", 0xE5453D},  {u"Orange", 0xF0892A}, {u"Yellow", 0xE8C02A}, {u"Green", 0x4CAF50},
        {u"Blue", 0x3B82F6}, {u"Purple", 0x9B5DE5}, {u"Gray", 0x8E8E8E}};
    for (const auto &[name, rgb] : colours)
        if (tag == QStringView(name))
            return QColor(rgb);
    // The palette is read only when a QGuiApplication exists. Under a QtCore-only application, a
    // fixed grey is used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::PlaceholderText);
    return QColor(0x80, 0x80, 0x80);
}

QString trashURL()
{
    return Trash::filesFolder();
}

QStringList appsForURL(const QString &path)
{
    return Applications::forFile(path);
}
