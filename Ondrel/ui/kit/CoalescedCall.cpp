/*
 * Queues at most one zero-delay timer per pending request; the flag both blocks repeats and lets
 * cancel() drop a queued run.
 */
#include "CoalescedCall.h"

#include <QTimer>

#include <utility>

namespace Kit {

CoalescedCall::CoalescedCall(QObject *context, std::function<void()> call)
    : m_context(context), m_call(std::move(call))
{
}

void CoalescedCall::schedule()
{
    if (std::exchange(m_pending, true))
        return;
    QTimer::singleShot(0, m_context, [this] {
        if (std::exchange(m_pending, false))
            m_call();
    });
}

} // namespace Kit
