#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

namespace corvanta {

// The time base shared by the instruments and by the code that waits for them. The program
// runs on a real clock; tests run on a virtual clock on which sleeping only moves the time on,
// so a capture that lasts minutes takes no real time.
class Clock {
public:
    virtual ~Clock();
    // Nanoseconds since an arbitrary start; never decreases.
    virtual std::int64_t nowNs() const = 0;
    virtual void sleepNs(std::int64_t ns) = 0;
    virtual bool isVirtual() const = 0;

    void sleepMs(std::int64_t ms) { sleepNs(ms * 1'000'000); }
};

class RealClock final : public Clock {
public:
    std::int64_t nowNs() const override;
    void sleepNs(std::int64_t ns) override;
    bool isVirtual() const override { return false; }
};

// Sleeping advances the time by the amount asked and yields to the other threads. Time also
// moves when an instrument is used (each transport call costs its transfer time). With several
// threads sleeping at once the time runs faster than any one of them asked: good enough for
// instruments whose state is a function of the time.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::int64_t startNs = 1'000'000'000) : m_now(startNs) {}
    std::int64_t nowNs() const override { return m_now.load(std::memory_order_acquire); }
    void sleepNs(std::int64_t ns) override;
    bool isVirtual() const override { return true; }
    void advanceNs(std::int64_t ns);

private:
    std::atomic<std::int64_t> m_now;
};

// The clock of the process's device bus (a real clock when there is none). Device modules
// take their waits on it so that tests run them on virtual time.
std::shared_ptr<Clock> deviceClock();
void deviceSleepMs(std::int64_t ms);

} // namespace corvanta
