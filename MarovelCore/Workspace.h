#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A folder the user authorised for AI collaboration.
struct Workspace
{
    QString id;   // slug of the folder's name, unique in the registry
    QString name; // the folder's name when it was authorised
    QString path; // absolute, standardised, symbolic links resolved, no trailing "/"
    QDateTime createdAt;

    QString url() const { return path; }

    QJsonObject toJson() const;
    static Workspace fromJson(const QJsonValue &value); // throws DecodingError

    bool operator==(const Workspace &other) const;
};

// Whether `path` is `root` or lies below it, compared lexically after standardising both
// ("/a/bc" is not inside "/a/b").
bool inside(const QString &path, const QString &root);

// The identifier made from a folder name: lower-cased, split at everything that is neither
// a letter nor a number, pieces joined by "-"; "workspace" when nothing is left.
QString workspaceSlug(const QString &name);

// Standardises `path` (removes "." and ".." components and a trailing "/").
QString standardizedPath(const QString &path);

// Standardises `path` and resolves symbolic links in the part of it that exists; the
// rest is appended unchanged. Empty when the links cannot be resolved (a loop, no
// permission): such a path lies in no workspace.
QString resolvedPath(const QString &path);

// The workspaces kept in "workspaces.json". Nothing is kept in memory: every call reads
// the file afresh, and every change rewrites it atomically. A file that does not decode
// fails every call; an entry whose path is not absolute (relative, empty or ".") names no
// folder and is only skipped: the other workspaces keep working, and the entry stays in
// the file as it was, for the user to mend.
class WorkspaceRegistry
{
public:
    static WorkspaceRegistry &shared();

    struct Listing
    {
        QList<Workspace> workspaces;
        QStringList skipped; // one sentence per entry left out, in the interface language
    };

    QList<Workspace> list() const;
    Listing listing() const;
    Workspace add(const QString &folder);
    void remove(const QString &id);
    Workspace root(const QString &id) const;
    // The innermost workspace that contains `path`, after resolving symbolic links.
    std::optional<Workspace> rootContaining(const QString &path) const;
    // The innermost workspace that contains the already resolved path `resolved`.
    std::optional<Workspace> rootHolding(const QString &resolved) const;

private:
    struct Contents
    {
        QList<Workspace> workspaces;
        QList<QJsonValue> skipped; // as stored
    };

    WorkspaceRegistry() = default;
    Contents read() const;
    void write(const Contents &contents);
};
