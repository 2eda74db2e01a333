/*
 * Confines file access to a workspace folder by walking paths on descriptors rather than strings.
 * The constructor opens the root from "/" one component at a time and refuses any symbolic link on
 * the way. open() and entry() then hand a duplicate of the root descriptor to a Walk, which steps
 * through each component with openat and returns a descriptor for the caller to keep. realPathOf()
 * runs the same Walk from "/" to produce a path string. openFolderForReading() and folderEntries()
 * turn such a descriptor into a directory stream for listing.
 */
#include "WorkspaceRoot.h"

#include "CoreError.h"
#include "Localization.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The components of a path, without empty and "." ones.
std::deque<QByteArray> components(const QByteArray &path)
{
    // For example, "a//./b/" gives "a" and "b". ".." is kept so that the walk can handle it.
    std::deque<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts.push_back(part);
    }
    return parts;
}

// Reads the target of the link behind an O_PATH descriptor. The empty name makes readlinkat act on
// `fd` itself, not on an entry inside it. On failure it returns an empty array and stores errno in
// `*error`.
QByteArray readLink(int fd, int *error)
{
    // The kernel refuses link targets longer than this.
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlinkat(fd, "", target.data(), size_t(target.size()));
    if (n < 0) {
        *error = errno;
        return {};
    }
    target.truncate(n);
    return target;
}

// One walk: a stack of folders from its start to where it stands now, so ".." goes back
// to the folder the walk came from (as the kernel does) and never above the start.
class Walk
{
public:
    // The stack's bottom level is the start descriptor with an empty name. path() skips that
    // level, and ".." may never pop it.
    Walk(UniqueFd start, const QByteArray &startPath) : m_startParts(components(startPath))
    {
        m_stack.push_back({std::move(start), QByteArray()});
    }

    // Walks `pending`, front first. 0, or an errno; on a failure at a name, `pending`
    // starts with that name and holds what was not walked.
    int run(std::deque<QByteArray> &pending, bool followLast)
    {
        // A link's target is pushed onto the front of `pending`, so one loop handles both the
        // caller's components and every link target, in order.
        while (!pending.empty()) {
            const QByteArray name = pending.front();
            pending.pop_front();
            if (name == "..") {
                if (m_stack.size() == 1)
                    return WorkspaceRoot::escapes;
                m_stack.pop_back();
                continue;
            }
            // O_NOFOLLOW opens a link as itself, so the walk sees it and decides whether and how
            // to follow it.
            UniqueFd item(::openat(top(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat info;
            if (!item.valid() || ::fstat(item.get(), &info) != 0) {
                const int error = errno;
                // The failing name is put back so that realPathOf() can append it and everything
                // after it to the part that was resolved.
                pending.push_front(name);
                return error;
            }
            // `pending` has already lost `name`, so `last` is true only for the final component. A
            // link's target refills `pending`, so its own last component counts as last.
            const bool last = pending.empty();
            // The link is not pushed onto the stack. Its relative target is therefore walked from
            // the link's own folder, which is the current top.
            if (S_ISLNK(info.st_mode) && (!last || followLast)) {
                if (int error = follow(item.get(), pending))
                    return error;
                continue;
            }
            // Only the final component may be something other than a folder. A file in the middle,
            // as in "f.txt/x", stops the walk with ENOTDIR.
            if (!last && !S_ISDIR(info.st_mode)) {
                pending.push_front(name);
                return ENOTDIR;
            }
            m_stack.push_back({std::move(item), name});
        }
        return 0;
    }

    int top() const { return m_stack.back().fd.get(); }
    UniqueFd takeTop() { return std::move(m_stack.back().fd); }

    // The path of where the walk stands, from the start's path.
    QByteArray path(const QByteArray &startPath) const
    {
        // Example: start "/", stack names "home" and "u", gives "/home/u". With no levels above
        // the start, the path is the start path itself, or "/" when that is "/".
        QByteArray path = startPath == "/" ? QByteArray() : startPath;
        for (size_t i = 1; i < m_stack.size(); ++i)
            path += '/' + m_stack[i].name;
        return path.isEmpty() ? QByteArray("/") : path;
    }

private:
    struct Level
    {
        UniqueFd fd;
        QByteArray name;
    };

    // Puts the target of the link `fd` in front of `pending`.
    int follow(int fd, std::deque<QByteArray> &pending)
    {
        // The count covers the whole walk, not one chain, so a forty-first link anywhere gives
        // ELOOP.
        if (++m_links > WorkspaceRoot::maxLinks)
            return ELOOP;
        int error = 0;
        const QByteArray target = readLink(fd, &error);
        if (error)
            return error;
        if (target.isEmpty())
            return ENOENT;
        std::deque<QByteArray> parts = components(target);
        // Example: start "/srv/ws" and target "/srv/ws/a/b" give "a" and "b", walked from the root
        // because the stack is cut back to its bottom level. The target "/etc" gives `escapes`.
        // From "/", where the start has no components, every absolute target passes.
        if (target.startsWith('/')) {
            // Absolute: only below the start's own path, walked again from the start.
            if (parts.size() < m_startParts.size()
                || !std::equal(m_startParts.cbegin(), m_startParts.cend(), parts.cbegin()))
                return WorkspaceRoot::escapes;
            parts.erase(parts.begin(), parts.begin() + std::ptrdiff_t(m_startParts.size()));
            m_stack.resize(1);
        }
        pending.insert(pending.begin(), parts.begin(), parts.end());
        return 0;
    }

    std::vector<Level> m_stack;
    std::deque<QByteArray> m_startParts;
    int m_links = 0;
};

// The walk owns and closes its descriptors, so it gets its own copy and the root's descriptor
// stays open.
UniqueFd duplicate(int fd)
{
    return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

} // namespace

WorkspaceRoot::WorkspaceRoot(const QString &path)
{
    m_path = QFile::encodeName(path);
    // A relative path, or one with a NUL byte that cannot reach the kernel, gets EINVAL.
    if (!m_path.startsWith('/') || m_path.contains('\0')) {
        m_error = EINVAL;
        return;
    }
    UniqueFd fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Once an openat fails, the loop stops and errno is still the value it left, because the fstat
    // check below is skipped when the descriptor is invalid.
    for (const QByteArray &part : m_path.split('/')) {
        if (!fd.valid())
            break;
        if (part.isEmpty())
            continue;
        // The root path must already be standardised: "." and ".." are refused instead of
        // resolved.
        if (part == "." || part == "..") {
            m_error = EINVAL;
            return;
        }
        // A link as an intermediate component is opened as itself. The next openat through it then
        // fails with ENOTDIR, so only a final link reaches the check below.
        fd = UniqueFd(::openat(fd.get(), part.constData(),
                               O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    struct stat info;
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        m_error = errno;
        return;
    }
    if (!S_ISDIR(info.st_mode)) { // a link opened as itself
        m_error = ENOTDIR;
        return;
    }
    m_fd = std::move(fd);
}

WorkspaceRoot::Item WorkspaceRoot::open(const QString &relative) const
{
    if (!isOpen())
        return {UniqueFd(), m_error};
    // An empty or all-"." `relative` leaves nothing to walk, and the result is a duplicate of the
    // root itself.
    Walk walk(duplicate(fd()), m_path);
    std::deque<QByteArray> pending = components(QFile::encodeName(relative));
    if (int error = walk.run(pending, true))
        return {UniqueFd(), error};
    return {walk.takeTop(), 0};
}

WorkspaceRoot::Entry WorkspaceRoot::entry(const QString &relative) const
{
    if (!isOpen())
        return {UniqueFd(), QByteArray(), m_error};
    std::deque<QByteArray> pending = components(QFile::encodeName(relative));
    // ".." cannot be an entry's name. An empty path would name the root, which has no holding
    // folder here.
    if (pending.empty() || pending.back() == "..")
        return {UniqueFd(), QByteArray(), EINVAL};
    // Example: "a/b/c" walks "a/b" with links followed and returns its descriptor together with
    // "c", which is neither opened nor checked.
    const QByteArray name = pending.back();
    pending.pop_back();
    Walk walk(duplicate(fd()), m_path);
    if (int error = walk.run(pending, true))
        return {UniqueFd(), QByteArray(), error};
    struct stat info;
    if (::fstat(walk.top(), &info) != 0)
        return {UniqueFd(), QByteArray(), errno};
    // Needed because run() accepts a non-folder as its final component, as in "a/file" followed by
    // "c".
    if (!S_ISDIR(info.st_mode))
        return {UniqueFd(), QByteArray(), ENOTDIR};
    return {walk.takeTop(), name, 0};
}

std::optional<QString> realPathOf(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (!bytes.startsWith('/') || bytes.contains('\0'))
        return std::nullopt;
    // Starting at "/" means that only ".." at the very top can give `escapes`.
    Walk walk(UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/");
    std::deque<QByteArray> pending = components(bytes);
    const int error = walk.run(pending, true);
    QByteArray real = walk.path("/");
    // A name longer than a file system allows exists nowhere, like a missing one.
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG) {
        // Example: "/home/u/new/x" with "new" missing stops at "/home/u" with "new" and "x"
        // pending, and gives "/home/u/new/x". A pending ".." is folded away by cleanPath. The
        // endsWith check avoids "//" when the walk stopped at "/".
        for (const QByteArray &part : pending)
            real += (real.endsWith('/') ? "" : "/") + part;
        return QDir::cleanPath(QFile::decodeName(real));
    }
    // A loop (ELOOP), a refused permission and `escapes` all give nothing.
    if (error)
        return std::nullopt;
    return QFile::decodeName(real);
}

int openFolderForReading(int fd)
{
    // Reopens the folder behind an O_PATH descriptor, which cannot be read itself, as a readable
    // descriptor.
    return ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

DIR *folderEntries(int fd, int error, const QString &path)
{
    // The stream takes over the descriptor only when fdopendir succeeds. Otherwise the descriptor
    // is closed here, so the caller never closes it in either case.
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        // The caller's `error` comes first, because an errno left by fdopendir or the failed open
        // could be stale.
        const int reason = error ? error : errno;
        if (fd >= 0)
            ::close(fd);
        throw FileSystemError(L("无法列出文件夹“%@”：%@", path, systemReason(reason)));
    }
    return dir;
}
