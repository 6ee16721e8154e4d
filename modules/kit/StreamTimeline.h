#pragma once
#include "LevelChangeWriter.h"

#include <cstdint>
#include <deque>
#include <span>

namespace corvanta {

// Where the samples of a FIFO stream (the logic analyzer's automatic run type, the oscilloscopes'
// roll modes) lie in time while a ring holds the newest of them. The instrument takes sample n of
// the stream n sample periods after it was started; the ring keeps the newest samples it received
// and gives up its oldest when full. When the program reads the FIFO too late, the instrument drops
// records and says only that it did; the loss is then placed by the device clock (the newest sample
// taken when the FIFO ran dry ends the samples that follow it), and the samples held before it stay:
// the ring holds runs of samples with lost stretches between them. A loss that reaches the ring's
// start (the oldest sample held is the first after it) is only counted among the samples before the
// ring. The ring alone counts the samples it holds: each call that needs that count is given it
// (`held`, the ring's count now), so the two cannot disagree after the ring was emptied or resized.
// Used by the acquisition thread only.
class StreamTimeline {
public:
    // Held samples first .. first + count - 1 (counted from the oldest held) are the stream's
    // samples number .. number + count - 1; `lostBefore` samples were lost just before them (never
    // for the first run). A loss after the newest sample gives a last run of no samples.
    struct Run {
        std::int64_t first = 0;
        std::int64_t count = 0;
        std::int64_t number = 0;
        std::int64_t lostBefore = 0;
    };

    // A new stream, or a ring emptied: nothing received, nothing before it.
    void clear();
    // `count` samples follow those received; the ring now holds `held` of them, the newest.
    void received(std::int64_t count, std::int64_t held);
    // The instrument lost samples after those received (of which the ring holds `held`) and before
    // the `following` ones that the same FIFO pass delivers. The stream was started at startNs on
    // the device clock and takes a sample each periodNs; the FIFO ran dry at drainedNs, so the
    // following samples end with the sample taken last by then. Nothing is noted without a start or
    // a period, or where the clock puts no sample between those received and the following ones.
    void lost(std::int64_t following, std::int64_t held, std::int64_t startNs, std::int64_t drainedNs,
              std::int64_t periodNs);

    // The oldest of the `held` samples of the ring is sample number this of the stream (the
    // samples before the ring: those that left it and those lost before them).
    std::int64_t firstNumber(std::int64_t held) const { return m_received - held + m_foldedLost; }
    // The number after the newest sample (and after a loss that follows it).
    std::int64_t endNumber() const { return m_received + m_foldedLost + m_heldLost; }
    // The lost stretches inside the ring.
    std::size_t losses() const { return m_gaps.size(); }

    // f(const Run&) for each run of the ring's `held` samples, oldest first.
    template <class F> void forEachRun(std::int64_t held, F&& f) const {
        const std::int64_t oldest = m_received - held;
        Run run;
        run.number = firstNumber(held);
        std::int64_t at = oldest;
        for (const Gap& gap : m_gaps) {
            run.first = at - oldest;
            run.count = gap.at - at;
            f(static_cast<const Run&>(run));
            run.number += run.count + gap.lost;
            run.lostBefore = gap.lost;
            at = gap.at;
        }
        run.first = at - oldest;
        run.count = m_received - at;
        if (run.count > 0 || run.lostBefore > 0)
            f(static_cast<const Run&>(run));
    }

private:
    struct Gap {
        std::int64_t at;   // the receipt number of the first sample after the loss
        std::int64_t lost; // samples lost
    };
    // Counts the losses at or before the oldest held sample among the samples before the ring.
    void fold(std::int64_t held);

    std::deque<Gap> m_gaps;
    std::int64_t m_received = 0;   // samples received since the stream (or ring) began
    std::int64_t m_foldedLost = 0; // lost before the oldest held
    std::int64_t m_heldLost = 0;   // lost inside the ring (or after its newest)
};

// The one loop by which a stream's ring enters the store, which the caller has begun
// (beginStoreCapture) and holds. The ring holds `held` samples; stream sample n lies at origin +
// n x step (origin: the time of the stream's start). For each run of the ring, oldest first:
// markLost(time) for the lost stretch before it (time: that of its first lost sample), then
// writeRun(first, count, t0) for held samples first .. first + count - 1 (counted from the oldest
// held), the first at t0 and the others a step apart. Each returns false once the store is full,
// and nothing more is asked then. Returns the time after the newest sample (or after a loss that
// follows it), at which the caller ends the capture (endStoreCapture, which ends a cut one at its
// cut).
template <class MarkLost, class WriteRun>
std::int64_t writeStreamRuns(const StreamTimeline& timeline, std::int64_t held, std::int64_t origin, std::int64_t step,
                             MarkLost&& markLost, WriteRun&& writeRun) {
    bool writing = true;
    timeline.forEachRun(held, [&](const StreamTimeline::Run& run) {
        if (writing && run.lostBefore > 0)
            writing = markLost(origin + (run.number - run.lostBefore) * step);
        if (writing && run.count > 0)
            writing = writeRun(run.first, run.count, origin + run.number * step);
    });
    return origin + timeline.endNumber() * step;
}

// writeStreamRuns for samples written one by one through a LevelChangeWriter: held sample j is
// sampleAt(j) (from the oldest), the sources of `mask`; at each lost stretch the sources of
// unknownMask take 'x', the others keep their level. lastLevels receives the last level of its
// sources as LevelChangeWriter gives them.
template <class SampleAt>
std::int64_t writeStreamSamples(SharedMemControlHandle* handle, const StreamTimeline& timeline, std::int64_t held,
                                std::int64_t origin, std::int64_t step, std::uint64_t mask, std::uint64_t unknownMask,
                                SampleAt&& sampleAt, std::span<std::uint8_t> lastLevels = {}) {
    LevelChangeWriter writer(handle);
    const std::int64_t end = writeStreamRuns(
        timeline, held, origin, step, [&](std::int64_t time) { return writer.unknown(time, unknownMask); },
        [&](std::int64_t first, std::int64_t count, std::int64_t t0) {
            for (std::int64_t j = 0; j < count; ++j) {
                if (!writer.sample(t0 + j * step, sampleAt(first + j), mask))
                    return false;
            }
            return true;
        });
    writer.lastLevels(lastLevels);
    return end;
}

} // namespace corvanta
