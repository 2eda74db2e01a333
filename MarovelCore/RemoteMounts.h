#pragma once

#include "ScopedOverride.h"

#include <QByteArray>
#include <QString>

// Which folders lie on remote mounts: network shares (NFS, SMB, WebDAV, ...) and FUSE file
// systems (sshfs, GVfs's bridge, ...), where a call may hang for as long as the other end
// does not answer. Told from the kernel's mount table, which is read without touching any
// mount, so asking never hangs itself.
namespace RemoteMounts {

// Whether `path` (absolute) lies on a remote mount.
bool contains(const QString &path);

// Whether a file system of type `fsType` (as the mount table names it) is remote.
bool isRemoteType(const QString &fsType);

// The type of the innermost mount holding `path`, as `mountInfo` (the text of
// /proc/self/mountinfo) tells it; empty when no mount holds it.
QString typeOf(const QByteArray &mountInfo, const QString &path);

// The mount table's text, in place of the kernel's, for as long as a test installs one.
Overridable<QByteArray> &tableOverride();
class ScopedTable : public ScopedOverride<QByteArray>
{
public:
    explicit ScopedTable(QByteArray mountInfo) : ScopedOverride(tableOverride(), std::move(mountInfo)) {}
};

} // namespace RemoteMounts
