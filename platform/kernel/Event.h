#pragma once
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace corvanta {

// An event object: manual reset (stays set until reset) or auto reset (a successful wait
// consumes the signal, so exactly one waiter gets each set).
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isManualReset() const { return m_manualReset; }

    // timeoutMs < 0 waits for ever, 0 only tests. True when signalled (an auto-reset event is
    // then reset by the wait).
    bool wait(int timeoutMs = -1);

    // Waits until any of the events is signalled; returns its position in the list, or -1 on
    // timeout. Only the event returned is consumed.
    static int waitAny(std::initializer_list<Event*> events, int timeoutMs = -1);
    static int waitAny(const std::vector<Event*>& events, int timeoutMs = -1);

private:
    struct Waiter;
    bool tryConsume(); // with m_mutex held
    void addWaiter(Waiter* w);
    void removeWaiter(Waiter* w);

    const bool m_manualReset;
    bool m_set;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Waiter*> m_waiters;
};

} // namespace corvanta
