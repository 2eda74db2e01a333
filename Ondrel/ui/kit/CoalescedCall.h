#pragma once

#include <functional>

class QObject;

namespace Kit {

// Runs a call once on the next turn of the event loop however often it was asked for in
// between, so a burst of changes makes one update. The call is tied to `context`: it never
// runs once the context is destroyed.
class CoalescedCall
{
public:
    CoalescedCall(QObject *context, std::function<void()> call);
    CoalescedCall(const CoalescedCall &) = delete;
    CoalescedCall &operator=(const CoalescedCall &) = delete;

    // Asks for the call; nothing more while one is pending.
    void schedule();
    // Drops the pending call, for an owner that has just done the work directly.
    void cancel() { m_pending = false; }

private:
    QObject *m_context;
    std::function<void()> m_call;
    bool m_pending = false;
};

} // namespace Kit
