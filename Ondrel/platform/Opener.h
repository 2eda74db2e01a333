#pragma once

#include "Applications.h"

#include <QString>
#include <QUrl>

class QObject;

#include <functional>

// Opens files and addresses with the desktop's default application. Tests install a
// ScopedHandler so no application is ever started while they run.
namespace Opener {

// Opens the local file or folder at `path` with the desktop's opener. Returns whether the
// desktop accepted the request (not whether an application actually showed it).
bool open(const QString &path);
bool openUrl(const QUrl &url);

// Opens the local file with the default application GIO gives its type (the one Open With
// lists), found and started on a worker; when the type has none, with open() on the GUI
// thread. `done` gets how that went, with GIO's reason when the default application would
// not start, on `context`'s thread, and never once `context` is gone. An installed handler
// answers for both.
void openFile(const QString &path, QObject *context, std::function<void(const Applications::Launch &)> done);

// Replaces the system opener for its lifetime; every open(), openUrl() and openFile() goes to
// `handler` instead. Handlers nest: destroying one restores the one before it. Create
// and destroy them in reverse order, as scopes do.
class ScopedHandler
{
public:
    explicit ScopedHandler(std::function<bool(const QUrl &)> handler);
    ~ScopedHandler();

    ScopedHandler(const ScopedHandler &) = delete;
    ScopedHandler &operator=(const ScopedHandler &) = delete;

private:
    std::function<bool(const QUrl &)> m_previous;
};

} // namespace Opener
