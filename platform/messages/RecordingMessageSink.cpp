/*
 * Records every post and send into one vector under a single mutex, and wakes waitFor callers
 * through a condition variable after each record. post checks the refusal flag and records only
 * when accepted; send always records, then runs the handler outside the lock.
 */
#include "RecordingMessageSink.h"

#include <algorithm>

namespace corvanta {

// Notifies after the lock is released, so a woken waiter can take the mutex at once; each waiter
// re-counts, since notify_all does not say which number arrived.
void RecordingMessageSink::record(const Message& m)
{
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(m);
    }
    m_changed.notify_all();
}

bool RecordingMessageSink::post(MessageTarget target, unsigned int message, WParam wParam, LParam lParam)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_refusePosts)
            return false;
    }
    record({target, message, wParam, lParam, false});
    return true;
}

std::intptr_t RecordingMessageSink::send(MessageTarget target, unsigned int message, WParam wParam, LParam lParam)
{
    const Message m{target, message, wParam, lParam, true};
    record(m);
    // The handler is copied under the lock and called without it, so a handler may itself call
    // post, send or the queries on this sink without deadlocking on the non-recursive mutex.
    std::function<std::intptr_t(const Message&)> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_sendHandler;
    }
    // An empty function means no handler was set, and send then answers 0.
    return handler ? handler(m) : 0;
}

void RecordingMessageSink::setSendHandler(std::function<std::intptr_t(const Message&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_sendHandler = std::move(handler);
}

void RecordingMessageSink::setRefusePosts(bool refuse)
{
    std::lock_guard lock(m_mutex);
    m_refusePosts = refuse;
}

std::vector<RecordingMessageSink::Message> RecordingMessageSink::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<RecordingMessageSink::Message> RecordingMessageSink::messages(unsigned int message) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Message> out;
    std::copy_if(m_messages.begin(), m_messages.end(), std::back_inserter(out),
                 [message](const Message& m) { return m.message == message; });
    return out;
}

std::size_t RecordingMessageSink::count() const
{
    std::lock_guard lock(m_mutex);
    return m_messages.size();
}

std::size_t RecordingMessageSink::count(unsigned int message) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_messages.begin(), m_messages.end(),
                                                  [message](const Message& m) { return m.message == message; }));
}

void RecordingMessageSink::clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

bool RecordingMessageSink::waitFor(unsigned int message, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The predicate runs under the lock before any wait, so messages already recorded count: with
    // 3 recorded and count 2 it answers true at once.
    return m_changed.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(m_messages.begin(), m_messages.end(),
                                                      [message](const Message& m) { return m.message == message; })) >=
               count;
    });
}

} // namespace corvanta
