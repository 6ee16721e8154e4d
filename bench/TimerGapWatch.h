#pragma once
// The longest time the window's thread went without running a timer of 5 ms while the watch was
// on: how long the window stood still (no timer, no paint) during a piece of work on its thread.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace corvanta::bench {

class TimerGapWatch {
public:
    TimerGapWatch() {
        m_clock.start();
        m_ticker.setInterval(5);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_ticker.start();
    }
    void begin() {
        m_on = true;
        m_longest = 0;
        m_last = m_clock.elapsed();
    }
    void end() {
        tick();
        m_on = false;
    }
    // Of the last watch, in ms.
    qint64 longest() const { return m_longest; }

private:
    void tick() {
        const qint64 now = m_clock.elapsed();
        if (m_on)
            m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QElapsedTimer m_clock;
    QTimer m_ticker;
    bool m_on = false;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace corvanta::bench
