#pragma once
#include "MessageSink.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace corvanta {

// A MessageSink for tests: records every posted and sent message, in order, from any thread.
class RecordingMessageSink : public MessageSink {
public:
    struct Message {
        MessageTarget target;
        unsigned int message = 0;
        WParam wParam = 0;
        LParam lParam = 0;
        bool sent = false; // send() rather than post()
    };

    bool post(MessageTarget target, unsigned int message, WParam wParam, LParam lParam) override;
    std::intptr_t send(MessageTarget target, unsigned int message, WParam wParam, LParam lParam) override;

    // What send() answers (after recording); 0 when none is set. Called without the sink's lock.
    void setSendHandler(std::function<std::intptr_t(const Message&)> handler);
    // post() answers false (and records nothing) while refusing is on: a target that is gone.
    void setRefusePosts(bool refuse);

    std::vector<Message> messages() const;
    std::vector<Message> messages(unsigned int message) const; // only those with that number
    std::size_t count() const;
    std::size_t count(unsigned int message) const;
    void clear();
    // Waits until `count` messages with that number have been recorded (since the last clear). The
    // default limit is one that only a hang reaches: the answer, not the time, tells what happened.
    bool waitFor(unsigned int message, std::size_t count = 1,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(60'000)) const;

private:
    void record(const Message& m);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Message> m_messages;
    std::function<std::intptr_t(const Message&)> m_sendHandler;
    bool m_refusePosts = false;
};

} // namespace corvanta
