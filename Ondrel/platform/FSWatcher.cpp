/*
 * Opens inotify instances on folders and turns their events into one delayed notice on the
 * watcher's thread. openWatch makes a non-blocking descriptor, adds a watch for each folder and
 * wraps it in a shared pointer whose deleter closes it. The watcher takes its own share of that
 * descriptor. A socket notifier calls readEvents when events arrive, and readEvents empties the
 * queue and restarts a single-shot timer. When the timer fires, `changed` is emitted and the
 * callback runs. stop cancels the timer, deletes the notifier and drops the watcher's share.
 */
#include "FSWatcher.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// IN_ONLYDIR makes adding a watch fail for a path that is not a folder; the two SELF events report
// the watched folder itself moving or going away.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FSWatcher::Watch FSWatcher::openWatch(const QString &folder)
{
    return openWatch(QStringList{folder});
}

FSWatcher::Watch FSWatcher::openWatch(const QStringList &folders)
{
    Watch watch;
    watch.m_folder = folders.value(0);
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return watch;
    bool any = false;
    for (const QString &folder : folders)
        any |= ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), folderEvents) >= 0;
    if (!any) {
        ::close(fd);
        return watch;
    }
    // The descriptor lives on the heap behind a shared pointer, so every copy of Watch and the
    // watcher keep it open until the last of them lets go.
    watch.m_fd = std::shared_ptr<const int>(new int(fd), [](const int *descriptor) {
        ::close(*descriptor);
        delete descriptor;
    });
    return watch;
}

std::unique_ptr<FSWatcher> FSWatcher::create(const Watch &watch, std::function<void()> onChange)
{
    if (!watch.isValid())
        return nullptr;
    return std::unique_ptr<FSWatcher>(new FSWatcher(watch, std::move(onChange)));
}

std::unique_ptr<FSWatcher> FSWatcher::create(const QString &folder, std::function<void()> onChange)
{
    return create(openWatch(folder), std::move(onChange));
}

FSWatcher::FSWatcher(const Watch &watch, std::function<void()> onChange)
    : m_folder(watch.m_folder), m_fd(watch.m_fd), m_onChange(std::move(onChange))
{
    m_debounce.setSingleShot(true);
    m_debounce.setTimerType(Qt::PreciseTimer);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        // A receiver may delete the watcher; the callback is copied before anything runs.
        const std::function<void()> callback = m_onChange;
        QPointer<FSWatcher> alive(this);
        emit changed();
        if (alive && callback)
            callback();
    });
    m_notifier = new QSocketNotifier(*m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FSWatcher::readEvents);
}

FSWatcher::~FSWatcher()
{
    stop();
}

void FSWatcher::stop()
{
    m_debounce.stop();
    if (!m_fd)
        return;
    // The notifier goes before the watcher's share of the descriptor, so it is never left watching
    // a descriptor that this reset may close.
    m_notifier->setEnabled(false);
    delete m_notifier;
    m_notifier = nullptr;
    m_fd.reset();
}

void FSWatcher::readEvents()
{
    // Drain everything queued; any event at all means the folder changed.
    alignas(inotify_event) char buffer[8192];
    bool any = false;
    for (;;) {
        // Only whether something was read matters; the events' contents are never parsed.
        const ssize_t n = ::read(*m_fd, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A zero read or any error other than EINTR also ends the loop.
        break; // EAGAIN: drained
    }
    if (any)
        m_debounce.start();
}
