/*
 * Maintains StreamTimeline's counters and gap list. received() counts samples and folds the gaps
 * that have fallen out of the ring. lost() derives the missing count from the device clock and
 * either folds it or records it as a gap at the current receipt number.
 */
#include "StreamTimeline.h"

#include <algorithm>

namespace corvanta {

void StreamTimeline::clear() {
    m_gaps.clear();
    m_received = 0;
    m_foldedLost = 0;
    m_heldLost = 0;
}

void StreamTimeline::received(std::int64_t count, std::int64_t held) {
    if (count <= 0)
        return;
    m_received += count;
    fold(held);
}

void StreamTimeline::lost(std::int64_t following, std::int64_t held, std::int64_t startNs, std::int64_t drainedNs,
                          std::int64_t periodNs) {
    if (startNs < 0 || periodNs <= 0 || drainedNs < startNs)
        return;
    const std::int64_t newest = (drainedNs - startNs) / periodNs;
    // With start 0, period 10 and drain at 95, newest is 9. With 3 following and endNumber 4, that
    // gives 10 - 3 - 4 = 3 lost samples (numbers 4..6).
    const std::int64_t count = newest + 1 - std::max<std::int64_t>(following, 0) - endNumber();
    if (count <= 0)
        return;
    if (held <= 0) {
        m_foldedLost += count; // nothing held before it: it only moves the numbering on
        return;
    }
    if (!m_gaps.empty() && m_gaps.back().at == m_received)
        m_gaps.back().lost += count; // no sample came between two losses: one stretch
    else
        m_gaps.push_back({m_received, count});
    m_heldLost += count;
}

void StreamTimeline::fold(std::int64_t held) {
    // A gap whose `at` is the oldest held sample lies just before the ring, so it folds too.
    const std::int64_t oldest = m_received - std::clamp<std::int64_t>(held, 0, m_received);
    while (!m_gaps.empty() && m_gaps.front().at <= oldest) {
        m_foldedLost += m_gaps.front().lost;
        m_heldLost -= m_gaps.front().lost;
        m_gaps.pop_front();
    }
}

} // namespace corvanta
