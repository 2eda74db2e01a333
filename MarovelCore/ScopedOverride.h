#pragma once

#include <memory>
#include <mutex>
#include <utility>

// A process-wide value that a scope may replace for its lifetime (tests put in their own
// clocks and engines this way). Readers on any thread get the value in force now, or null
// when none is installed.
template <typename T>
class Overridable
{
public:
    std::shared_ptr<const T> current() const
    {
        std::lock_guard locker(m_lock);
        return m_value;
    }

    std::shared_ptr<const T> exchange(std::shared_ptr<const T> value)
    {
        std::lock_guard locker(m_lock);
        return std::exchange(m_value, std::move(value));
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const T> m_value;
};

// Installs a value into an Overridable for its lifetime and restores the previous one
// afterwards.
template <typename T>
class ScopedOverride
{
public:
    ScopedOverride(Overridable<T> &slot, T value)
        : m_slot(slot), m_previous(slot.exchange(std::make_shared<const T>(std::move(value))))
    {
    }
    ~ScopedOverride() { m_slot.exchange(std::move(m_previous)); }
    ScopedOverride(const ScopedOverride &) = delete;
    ScopedOverride &operator=(const ScopedOverride &) = delete;

private:
    Overridable<T> &m_slot;
    std::shared_ptr<const T> m_previous;
};
