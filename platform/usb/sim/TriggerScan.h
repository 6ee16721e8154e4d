#pragma once
#include <cstdint>
#include <utility>

namespace corvanta::usbsim {

// The two ways a simulated trigger looks for its event over the instants [from, to) of a capture
// (Acquisition::Scanner): a level condition and an edge. Every model's trigger search is made of
// them, over its inputs' comparators.

// An analog trigger comparator with hysteresis, as a real one has: its output goes high where its
// input rises above level + hysteresis / 2 and low where it falls to level - hysteresis / 2 or
// below; in between it keeps its state, so noise on a slope does not switch it back and forth.
// value(n) is the input at instant n. Asked for the instants one after another it follows them;
// asked for any other instant, it settles from the last instant before it that lay outside the
// band (looking back at most lookBack instants).
template <class Value> class HysteresisComparator {
public:
    HysteresisComparator(double level, double hysteresis, std::int64_t lookBack, Value value)
        : m_level(level), m_upper(level + hysteresis / 2), m_lower(level - hysteresis / 2), m_lookBack(lookBack),
          m_value(std::move(value)) {}

    bool operator()(std::int64_t n) {
        if (m_settled && n == m_at + 1)
            step(n);
        else if (!m_settled || n != m_at)
            settle(n);
        return m_high;
    }
    // The first instant of the run of the state `high` that holds at instant n (at most lookBack
    // instants back): the first one beyond that state's threshold after the last one beyond the other.
    std::int64_t runStart(std::int64_t n, bool high) const {
        const int s = high ? 1 : -1;
        std::int64_t first = n;
        for (std::int64_t k = n; k >= n - m_lookBack; --k) {
            const int side = sideOf(m_value(k));
            if (side == -s)
                break;
            if (side == s)
                first = k;
        }
        return first;
    }

private:
    int sideOf(double v) const { return v > m_upper ? 1 : (v <= m_lower ? -1 : 0); }
    void step(std::int64_t n) {
        const int s = sideOf(m_value(n));
        if (s != 0)
            m_high = s > 0;
        m_at = n;
    }
    void settle(std::int64_t n) {
        m_settled = true;
        m_at = n;
        for (std::int64_t k = n; k >= n - m_lookBack; --k)
            if (const int s = sideOf(m_value(k)); s != 0) {
                m_high = s > 0;
                return;
            }
        m_high = m_value(n) > m_level; // inside the band all along: as a plain comparator
    }

    double m_level, m_upper, m_lower;
    std::int64_t m_lookBack;
    Value m_value;
    bool m_settled = false;
    bool m_high = false;
    std::int64_t m_at = 0;
};

// The instant just after the input passed the level itself on the way an edge went, looking back
// from the instant `at` at which a comparator with hysteresis switched (at most 64 instants).
template <class Value> std::int64_t crossingInstant(std::int64_t at, double level, bool rising, Value&& value) {
    std::int64_t k = at;
    for (int back = 0; back < 64 && k > 1 && (value(k - 1) > level) == rising; ++back)
        --k;
    return k;
}

// A level trigger fires when its condition becomes true, or at the armed instant when it already
// holds there. cond(n) tells whether the condition holds at instant n (also called for from - 1).
// The instant, or -1 when there is none.
template <class Cond> std::int64_t scanCondition(std::int64_t from, std::int64_t to, std::int64_t armed, Cond&& cond) {
    bool previous = cond(from - 1);
    for (std::int64_t n = from; n < to; ++n) {
        const bool now = cond(n);
        if (now && (n == armed || !previous))
            return n;
        previous = now;
    }
    return -1;
}

// An edge trigger fires at the first instant at which high(n) changes in the direction edgeKind
// asks for (1 rising, 2 falling, 3 either) while qualifier(n) holds; rising tells which way it
// went. The instant, or -1 when there is none.
template <class High, class Qualifier>
std::int64_t scanEdge(std::int64_t from, std::int64_t to, int edgeKind, High&& high, Qualifier&& qualifier,
                      bool& rising) {
    bool previous = high(from - 1);
    for (std::int64_t n = from; n < to; ++n) {
        const bool now = high(n);
        const bool up = !previous && now, down = previous && !now;
        previous = now;
        if (!((up && (edgeKind == 1 || edgeKind == 3)) || (down && (edgeKind == 2 || edgeKind == 3))))
            continue;
        if (qualifier(n)) {
            rising = up;
            return n;
        }
    }
    return -1;
}

} // namespace corvanta::usbsim
