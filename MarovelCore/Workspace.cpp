/*
 * Serialises workspace records to and from JSON, normalises and compares absolute paths, and
 * derives an identifier slug from a folder name. WorkspaceRegistry holds no cache: every call
 * reads the roots file anew, and add() and remove() read, change and atomically rewrite it.
 * Entries whose path is a string but not absolute are set aside as skipped rather than parsed.
 * They are written back unchanged after the usable ones, and they still reserve their identifiers.
 * Identifiers are compared by canonical equivalence throughout.
 */
#include "Workspace.h"

#include "CoreError.h"
#include "DataFiles.h"
#include "FileSystem.h"
#include "JsonCoding.h"
#include "Localization.h"
#include "MarovelPaths.h"
#include "TextUtil.h"
#include "WorkspaceRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

// The date is written as text with dateText, and fromJson reads it back with the reader's date().
QJsonObject Workspace::toJson() const
{
    return {{"id", id}, {"name", name}, {"path", path}, {"createdAt", JsonCoding::dateText(createdAt)}};
}

Workspace Workspace::fromJson(const QJsonValue &value)
{
    const JsonCoding::Reader reader(value, QStringLiteral("workspace"));
    // A hand-edited path may carry a trailing or doubled "/"; every path below the root is
    // cut from the root's clean form, so the stored text is cleaned before anyone uses it.
    const QString path = reader.string("path");
    // A relative path is reported against the "path" field through the reader.
    if (!path.startsWith(u'/'))
        reader.fail("path", L("应为绝对路径"));
    return {reader.string("id"), reader.string("name"), standardizedPath(path),
            reader.date("createdAt")};
}

bool Workspace::operator==(const Workspace &other) const
{
    // Paths are compared as text. Records made by fromJson or add() already hold the standardised
    // form.
    return id == other.id && name == other.name && path == other.path
           && createdAt == other.createdAt;
}

QString standardizedPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    // cleanPath drops doubled and trailing slashes and "." parts, so "/a//b/" becomes "/a/b".
    QString clean = QDir::cleanPath(path);
    // Above the root there is nothing: "/.." is "/".
    while (clean.startsWith(QStringLiteral("/..")) && (clean.size() == 3 || clean[3] == u'/'))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}

QString resolvedPath(const QString &path)
{
    // A relative path is taken against the current working directory. An empty result means
    // realPathOf could not resolve it.
    const QString absolute = standardizedPath(QDir::current().absoluteFilePath(path));
    return realPathOf(absolute).value_or(QString());
}

bool inside(const QString &path, const QString &root)
{
    const QString a = standardizedPath(path);
    const QString b = standardizedPath(root);
    if (a == b)
        return true;
    // The root "/" needs its own case, because appending a separator to it would give "//".
    if (b == u"/")
        return a.startsWith(u'/');
    // The separator check keeps "/home/ab" out of "/home/a", while "/home/a/b" is inside it.
    return a.startsWith(b) && a.size() > b.size() && a[b.size()] == u'/';
}

QString workspaceSlug(const QString &name)
{
    const QString lower = name.toLower();
    QStringList pieces;
    QString piece;
    // The loop works on grapheme clusters, so an accented letter built from combining marks stays
    // whole inside a piece.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    // toNextBoundary returns -1 once no boundary is left, which ends the loop; an empty name never
    // enters it.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QStringView grapheme = QStringView(lower).mid(start, end - start);
        start = end;
        // A cluster is judged by its first code point. For an empty cluster, value(0) gives 0,
        // which is neither a letter nor a number.
        const char32_t first = grapheme.toUcs4().value(0);
        if (QChar::isLetter(first) || QChar::isNumber(first)) {
            piece += grapheme;
        } else if (!piece.isEmpty()) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    // A name with no letters or digits, such as "/", falls back to "workspace".
    return pieces.isEmpty() ? QStringLiteral("workspace") : pieces.join(u'-');
}

WorkspaceRegistry &WorkspaceRegistry::shared()
{
    // A function-local static, built on first use.
    static WorkspaceRegistry registry;
    return registry;
}

namespace {

// The stored path of an entry that names no folder: a string that is not an absolute path.
std::optional<QString> unusablePath(const QJsonValue &entry)
{
    const QJsonValue path = entry.toObject().value(QStringLiteral("path"));
    // A missing or non-string path gives nullopt too. Such an entry is not set aside but goes on
    // to Workspace::fromJson.
    if (!path.isString() || path.toString().startsWith(u'/'))
        return std::nullopt;
    return path.toString();
}

QString skippedNote(const QJsonValue &entry)
{
    return L("工作区“%@”的路径“%@”不是绝对路径，已跳过",
             entry.toObject().value(QStringLiteral("id")).toString(), unusablePath(entry).value_or(QString()));
}

} // namespace

WorkspaceRegistry::Contents WorkspaceRegistry::read() const
{
    // The data directories are prepared before the file's path is taken and read.
    MarovelPaths::prepare();
    const QString file = MarovelPaths::roots();
    const auto bytes = DataFiles::readIfExists(file);
    // A missing file means no workspaces and nothing skipped.
    if (!bytes)
        return {};
    Contents contents;
    const QJsonArray array =
        JsonCoding::Reader::arrayValue(JsonCoding::parse(*bytes, file), file);
    for (const QJsonValue &item : array) {
        // Skipped entries are kept apart. write() puts them after the usable ones, so rewriting
        // the file can move them toward its end.
        if (unusablePath(item))
            contents.skipped.append(item);
        else
            contents.workspaces.append(Workspace::fromJson(item));
    }
    return contents;
}

void WorkspaceRegistry::write(const Contents &contents)
{
    QJsonArray array;
    for (const Workspace &workspace : contents.workspaces)
        array.append(workspace.toJson());
    for (const QJsonValue &entry : contents.skipped)
        array.append(entry);
    DataFiles::writeAtomically(MarovelPaths::roots(), JsonCoding::pretty(array));
}

QList<Workspace> WorkspaceRegistry::list() const
{
    return read().workspaces;
}

WorkspaceRegistry::Listing WorkspaceRegistry::listing() const
{
    const Contents contents = read();
    Listing listing{contents.workspaces, {}};
    for (const QJsonValue &entry : contents.skipped)
        listing.skipped << skippedNote(entry);
    return listing;
}

Workspace WorkspaceRegistry::add(const QString &folderURL)
{
    // The argument is treated as a file path. A relative one is taken against the current working
    // directory.
    const QString standardized = standardizedPath(QDir::current().absoluteFilePath(folderURL));
    const QString resolved = resolvedPath(standardized);
    const QString folder = resolved.isEmpty() ? standardized : resolved;
    // The folder must resolve. When it does not, the message shows the standardised path instead.
    if (resolved.isEmpty() || FileSystem::hasNul(folder) || !FileSystem::isDirectory(folder))
        throw CoreError(L("不是文件夹：%@", folder));

    Contents contents = read();
    QList<Workspace> &workspaces = contents.workspaces;
    for (const Workspace &workspace : workspaces) {
        // Duplicates are found by resolved path, so a folder added again through a symbolic link
        // is refused as the same folder.
        if (workspace.path == folder)
            throw CoreError(L("工作区已存在：%@", folder));
    }
    // A skipped entry keeps its identifier too: it may be mended by hand.
    const auto taken = [&](const QString &id) {
        return std::any_of(workspaces.cbegin(), workspaces.cend(), [&](const Workspace &w) {
                   return TextUtil::canonicallyEqual(w.id, id);
               })
               || std::any_of(contents.skipped.cbegin(), contents.skipped.cend(), [&](const QJsonValue &entry) {
                      return TextUtil::canonicallyEqual(entry.toObject().value(QStringLiteral("id")).toString(), id);
                  });
    };
    // fileName() of "/" is empty, so the root is named "/" itself.
    const QString name = folder == u"/" ? QStringLiteral("/") : QFileInfo(folder).fileName();
    const QString base = workspaceSlug(name);
    QString id = base;
    // Suffixes start at 2: "docs", then "docs-2", then "docs-3", until one is free.
    for (int n = 2; taken(id); ++n)
        id = base + u'-' + QString::number(n);

    // The file keeps whole seconds; so does the returned record.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    const Workspace workspace{id, name, folder, now};
    workspaces.append(workspace);
    write(contents);
    return workspace;
}

void WorkspaceRegistry::remove(const QString &id)
{
    Contents contents = read();
    // Every usable entry whose identifier is canonically equal to id is removed.
    const auto removed = contents.workspaces.removeIf(
        [&](const Workspace &w) { return TextUtil::canonicallyEqual(w.id, id); });
    // Only usable entries are searched, so an identifier held only by a skipped entry is reported
    // as not found.
    if (removed == 0)
        throw CoreError(L("未找到工作区：%@", id));
    write(contents);
}

Workspace WorkspaceRegistry::root(const QString &id) const
{
    // list() reads the file again on each call.
    for (const Workspace &workspace : list()) {
        if (TextUtil::canonicallyEqual(workspace.id, id))
            return workspace;
    }
    throw CoreError(L("未找到工作区：%@", id));
}

std::optional<Workspace> WorkspaceRegistry::rootContaining(const QString &path) const
{
    if (FileSystem::hasNul(path))
        return std::nullopt; // names nothing on disk
    const QString resolved = resolvedPath(path);
    // realPathOf failed, typically because nothing exists at the path.
    if (resolved.isEmpty())
        return std::nullopt; // a path that cannot be resolved is nobody's
    return rootHolding(resolved);
}

// The path must already be resolved; nothing here resolves it.
std::optional<Workspace> WorkspaceRegistry::rootHolding(const QString &resolved) const
{
    std::optional<Workspace> best;
    qsizetype bestLength = -1;
    for (const Workspace &workspace : list()) {
        if (!inside(resolved, workspace.path))
            continue;
        const qsizetype length = TextUtil::graphemeCount(workspace.path);
        // The longest matching root wins, so nested workspaces give the innermost. For example,
        // "/a/b/c" under roots "/a" and "/a/b" gives "/a/b". The comparison is strictly greater,
        // so of two equal lengths the one listed first stays.
        if (length > bestLength) {
            best = workspace;
            bestLength = length;
        }
    }
    return best;
}
