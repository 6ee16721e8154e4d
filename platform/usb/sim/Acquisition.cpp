/*
 * Tracks the trigger and memory filling of one simulated capture against a clock time. start
 * normalises the plan and enters Waiting. Each update turns the time into a count of sampled
 * instants and scans the new instants with the caller's scanner for trigger events. After the
 * trigger it counts the memory words written until recordedWords is reached and the state becomes
 * Done. abort and reset stop the capture, and force asks for a trigger at the next update.
 */
#include "usb/sim/Acquisition.h"

#include <algorithm>
#include <cmath>

namespace corvanta::usbsim {

void Acquisition::start(const AcquisitionPlan& plan) {
    m_plan = plan;
    // Clamping guarantees at least one instant per word, one recorded word and one event to
    // trigger; armedInstants may be 0.
    m_plan.instantsPerWord = std::max(1, m_plan.instantsPerWord);
    m_plan.armedInstants = std::max<std::int64_t>(0, m_plan.armedInstants);
    m_plan.recordedWords = std::max<std::int64_t>(1, m_plan.recordedWords);
    m_plan.triggerCount = std::max<std::int64_t>(1, m_plan.triggerCount);
    m_state = State::Waiting;
    m_scanned = 0;
    m_events = 0;
    m_trigger = 0;
    m_wordsWritten = 0;
    m_pretriggerFull = false;
    m_forceRequested = false;
    m_forced = false;
    m_rising = false;
}

void Acquisition::abort() {
    if (m_state == State::Waiting)
        m_state = State::Idle;
    else if (m_state == State::Triggered)
        m_state = State::Done; // what was written so far stays readable
}

void Acquisition::reset() {
    m_state = State::Idle;
    m_pretriggerFull = false;
    m_forceRequested = false;
}

std::int64_t Acquisition::instantsTaken(std::int64_t nowNs) const {
    if (m_plan.periodNs <= 0.0 || nowNs < m_plan.startNs)
        return 0;
    // Instant 0 falls at startNs, so the count is floor(elapsed / period) + 1. With a 10 ns
    // period, 25 ns after the start gives 3 instants. The double is capped before conversion so it
    // stays within int64.
    double n = std::floor(static_cast<double>(nowNs - m_plan.startNs) / m_plan.periodNs) + 1.0;
    return n > 9.0e18 ? std::int64_t(9'000'000'000'000'000'000) : static_cast<std::int64_t>(n);
}

std::int64_t Acquisition::firstInstant() const {
    std::int64_t base = m_trigger - m_plan.armedInstants; // never negative: the trigger follows arming
    // Rounds down to a word boundary. With trigger 37, armed 10 and 4 instants per word, base is
    // 27 and word 0 begins at instant 24.
    return base - base % m_plan.instantsPerWord;
}

void Acquisition::trigger(std::int64_t instant, bool rising, bool forced) {
    m_state = State::Triggered;
    m_trigger = instant;
    m_rising = rising;
    m_forced = forced;
}

void Acquisition::update(std::int64_t nowNs, const Scanner& scanner) {
    if (m_state == State::Idle || m_state == State::Done)
        return;
    const std::int64_t taken = instantsTaken(nowNs);
    const std::int64_t armed = m_plan.armedInstants;

    if (m_state == State::Waiting) {
        // The pre-trigger memory counts as full once an instant beyond the armed ones has been
        // taken.
        if (taken > armed)
            m_pretriggerFull = true;
        if (m_plan.forceAtArm && taken > armed) {
            // The trigger lands on instant armed, the first instant allowed to trigger, and is
            // marked forced.
            trigger(armed, false, true);
        } else {
            // Events before arming do not count, so the search starts at the armed instant.
            auto scanRange = [&](std::int64_t from, std::int64_t to) {
                while (from < to && m_state == State::Waiting) {
                    bool rising = false;
                    // A missing scanner, or a result outside [from, to), ends the scan of this
                    // range.
                    std::int64_t hit = scanner ? scanner(from, to, rising) : -1;
                    if (hit < from || hit >= to)
                        break;
                    from = hit + 1;
                    // The hit that reaches triggerCount becomes the trigger instant, and the loop
                    // then stops because the state has left Waiting.
                    if (++m_events >= m_plan.triggerCount)
                        trigger(hit, rising, false);
                }
            };
            // m_scanned keeps an instant from being scanned again on a later update.
            std::int64_t from = std::max(m_scanned, armed);
            // With a budget of 2^20 and a backlog of 3 million instants, the first 524288 and the
            // last 524288 instants are scanned and the middle is skipped.
            if (taken - from > kScanBudget) {
                // A long backlog: the start of it (where a trigger that holds at once shows)
                // and its most recent part.
                scanRange(from, from + kScanBudget / 2);
                from = taken - kScanBudget / 2;
            }
            scanRange(from, taken);
            m_scanned = std::max(m_scanned, taken);
            if (m_state == State::Waiting && m_forceRequested && taken > armed)
                trigger(std::max(armed, taken - 1), false, true);
        }
    }

    if (m_state == State::Triggered) {
        // Words are counted from word 0's first instant; the clamp keeps the count between 0 and
        // recordedWords.
        std::int64_t written = (taken - firstInstant()) / m_plan.instantsPerWord;
        m_wordsWritten = std::clamp<std::int64_t>(written, 0, m_plan.recordedWords);
        if (m_wordsWritten >= m_plan.recordedWords)
            m_state = State::Done;
    }
}

} // namespace corvanta::usbsim
