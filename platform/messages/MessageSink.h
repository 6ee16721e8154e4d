#pragma once
#include <cstdint>

namespace corvanta {

// The two parameters of a message, wide enough for a pointer (a device handle, a job record).
using WParam = std::uintptr_t;
using LParam = std::intptr_t;

// The window a message goes to, as an opaque handle that the program gives to engine code (the
// main frame's, a page's, a view's). Engine code stores and passes it on, never looks inside.
class MessageTarget {
public:
    constexpr MessageTarget() = default;
    constexpr explicit MessageTarget(const void* handle) : m_handle(handle) {}
    constexpr const void* handle() const { return m_handle; }
    constexpr explicit operator bool() const { return m_handle != nullptr; }
    friend constexpr bool operator==(MessageTarget, MessageTarget) = default;

private:
    const void* m_handle = nullptr;
};

// What engine code posts and sends its messages (Messages.h) through; the program implements it
// with Qt events delivered to its windows. Both may be called from any thread.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Queues the message for the target's thread and returns at once (PostMessage). False when the
    // target is unknown or gone; a message that carries an owned pointer (WMU_RENDER_JOB_DONE's
    // job record) then stays with the sender, who must free it.
    virtual bool post(MessageTarget target, unsigned int message, WParam wParam, LParam lParam) = 0;
    // Handles the message before returning and gives the receiver's result (SendMessage); 0 when
    // the target is unknown. Never send from a worker thread to a window of the user-interface
    // thread that may be waiting for that worker: post instead.
    virtual std::intptr_t send(MessageTarget target, unsigned int message, WParam wParam, LParam lParam) = 0;
};

// 64-bit values travel split: wParam the high 32 bits, lParam the low 32 bits (WMU_SET_TIME_PER_DIV).
constexpr WParam highWord64(std::uint64_t value)
{
    return static_cast<WParam>(value >> 32);
}
constexpr LParam lowWord64(std::uint64_t value)
{
    return static_cast<LParam>(value & 0xFFFFFFFFu);
}
// The low half is taken as unsigned 32 bits whatever sign it was given, so it never borrows.
constexpr std::uint64_t joinWords64(WParam high, LParam low)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
           static_cast<std::uint32_t>(static_cast<std::uintptr_t>(low));
}

} // namespace corvanta
