/*
 * Turns a view's paint-time requests into at most maxRunning provider calls at a time. image()
 * answers from the provider's memory or queues the path, and pump() starts queued paths while
 * slots are free. Each finished watcher frees its slot and calls pump() again. m_pending keeps a
 * path from being queued twice, m_failed stops retries, and m_epoch, raised by clear(), marks
 * results of older requests to be dropped. A timer runs while requests run and cancels those no
 * longer wanted.
 */
#include "ThumbnailRequests.h"

#include "ThumbnailProvider.h"

#include <QFutureWatcher>

ThumbnailRequests::ThumbnailRequests(ThumbnailProvider &provider, QObject *parent)
    : QObject(parent), m_provider(provider), m_sweep(new QTimer(this))
{
    // Fires every 250 ms only while something runs: pump() starts it and cancelUnwanted() stops it
    // once m_running is empty.
    m_sweep->setInterval(250);
    connect(m_sweep, &QTimer::timeout, this, &ThumbnailRequests::cancelUnwanted);
}

void ThumbnailRequests::setSize(double size, double scale)
{
    // Exact comparison: any change, even 84 to 84.5, drops the queue and the failures, though the
    // provider may share one entry for both.
    if (size == m_size && scale == m_scale)
        return;
    m_size = size;
    m_scale = scale;
    clear();
}

void ThumbnailRequests::setStillWanted(std::function<bool(const QString &)> wanted)
{
    m_stillWanted = std::move(wanted);
}

QImage ThumbnailRequests::image(const QString &path)
{
    if (!ThumbnailProvider::hasThumbnailExtension(path))
        return {};
    QImage kept = m_provider.cached(path, m_size, m_scale);
    // A path already pending or failed is not queued again; it returns null unless the provider
    // now keeps an image for it.
    if (!kept.isNull() || m_pending.contains(path) || m_failed.contains(path))
        return kept;
    m_pending.insert(path);
    m_queue.push_back(path);
    // Started from the event loop, so the cells painted in this pass all queue first and
    // the wanted-check sees the view as it is after painting.
    if (m_queue.size() == 1)
        QMetaObject::invokeMethod(this, &ThumbnailRequests::pump, Qt::QueuedConnection);
    return {};
}

void ThumbnailRequests::clear()
{
    ++m_epoch;
    m_queue.clear();
    m_pending.clear(); // running requests report to the old epoch, which is ignored
    m_failed.clear();
    for (QFutureWatcher<QImage> *watcher : std::as_const(m_running))
        watcher->future().cancel(); // made for what is no longer shown
}

void ThumbnailRequests::cancelUnwanted()
{
    // Stops itself once nothing runs, so an idle view has no timer firing.
    if (m_running.isEmpty()) {
        m_sweep->stop();
        return;
    }
    if (!m_stillWanted)
        return;
    for (auto it = m_running.cbegin(); it != m_running.cend(); ++it) {
        if (!m_stillWanted(it.key()))
            it.value()->future().cancel();
    }
}

void ThumbnailRequests::pump()
{
    while (m_running.size() < maxRunning && !m_queue.empty()) {
        const QString path = m_queue.front();
        m_queue.pop_front();
        if (m_stillWanted && !m_stillWanted(path)) {
            m_pending.remove(path); // asked again if it comes back into view
            continue;
        }
        auto *watcher = new QFutureWatcher<QImage>(this);
        m_running.insert(path, watcher);
        connect(watcher, &QFutureWatcherBase::finished, this,
                [this, watcher, path, epoch = m_epoch] {
                    watcher->deleteLater();
                    // After clear() the same path may have been queued and started again,
                    // replacing this watcher in m_running; only this watcher's own entry is
                    // removed.
                    if (m_running.value(path) == watcher)
                        m_running.remove(path);
                    const QFuture<QImage> done = watcher->future();
                    const bool cancelled = done.isCanceled();
                    // A cancelled future, or one that ended with no result, counts as no image.
                    const QImage image = cancelled || done.resultCount() == 0 ? QImage() : done.result();
                    // A result from before clear() or a size change only frees its slot: it
                    // neither marks a failure nor emits ready.
                    if (epoch == m_epoch) {
                        m_pending.remove(path); // a cancelled one is asked again when painted
                        if (image.isNull() && !cancelled)
                            m_failed.insert(path);
                        else if (!image.isNull())
                            emit ready(path, image);
                    }
                    // Each finished request, in any epoch, frees a slot, so the queue moves on
                    // from here.
                    pump();
                });
        watcher->setFuture(m_provider.thumbnail(path, m_size, m_scale));
        if (!m_sweep->isActive())
            m_sweep->start();
    }
}
