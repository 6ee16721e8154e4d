// Where a stream's samples lie once its ring has wrapped and its instrument lost records, and how
// they are written into the store, against numbers worked out by hand.
#include "kit/StreamTimeline.h"
#include "store/tests/StoreChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using corvanta::StreamTimeline;
using corvanta::testing::GuardedStore;
using corvanta::testing::storeInvariantsHold;
using corvanta::testing::StoreRecord;
using corvanta::testing::storeRecords;

namespace stream_timeline_tests {

// The stream starts at 0 ns on the device clock and takes a sample each 10 ns.
constexpr std::int64_t kPeriod = 10;

// One step of a stream: `count` samples received, or (lost) a loss the FIFO reported before
// `count` samples of the same pass, the FIFO found empty at drainedNs.
struct Step {
    bool lost;
    std::int64_t count;
    std::int64_t drainedNs = 0;
};
Step receive(std::int64_t count) {
    return {false, count};
}
Step lose(std::int64_t following, std::int64_t drainedNs) {
    return {true, following, drainedNs};
}

using Span = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>; // first, count, number, lost

// A ring's own count of the samples it holds: the newest, `capacity` at most.
struct RingCount {
    std::int64_t capacity;
    std::int64_t held = 0;
    std::int64_t add(std::int64_t count) {
        held = std::min(held + count, capacity);
        return held;
    }
};

std::vector<Span> runsOf(const StreamTimeline& t, std::int64_t held) {
    std::vector<Span> out;
    t.forEachRun(held,
                 [&](const StreamTimeline::Run& r) { out.emplace_back(r.first, r.count, r.number, r.lostBefore); });
    return out;
}

struct Case {
    const char* name;
    std::int64_t capacity;
    std::vector<Step> steps;
    std::int64_t firstNumber; // of the oldest held
    std::int64_t endNumber;
    std::vector<Span> runs;
};

} // namespace stream_timeline_tests

using namespace stream_timeline_tests;

TEST(StreamTimeline, PlacesEachSampleAndLossAsTheDeviceClockSays) {
    // In each case the numbers follow from the clock: a FIFO found empty at d ns has given sample
    // d / 10 last, so the k samples of the pass after a loss are numbers d / 10 - k + 1 .. d / 10.
    const Case cases[] = {
        {"inside the ring", 8, {receive(3), receive(2)}, 0, 5, {Span{0, 5, 0, 0}}},
        {"past the ring: the oldest left", 4, {receive(3), receive(3)}, 2, 6, {Span{0, 4, 2, 0}}},
        // 0-2 received; the FIFO empty at 95 ns gave sample 9 last, so the two after the loss are
        // 8 and 9: 3-7 were lost.
        {"a loss inside the ring", 10, {receive(3), lose(2, 95)}, 0, 10, {Span{0, 3, 0, 0}, Span{3, 2, 8, 5}}},
        {"the oldest sample before the loss leaves",
         4,
         {receive(3), lose(2, 95)},
         1,
         10,
         {Span{0, 2, 1, 0}, Span{2, 2, 8, 5}}},
        // Two more samples (10, 11): the first after the loss is the oldest held, the loss lies
        // before the ring and is only counted.
        {"a loss that reaches the ring's start", 4, {receive(3), lose(2, 95), receive(2)}, 8, 12, {Span{0, 4, 8, 0}}},
        {"a ring too small for anything before the loss", 2, {receive(3), lose(3, 95)}, 8, 10, {Span{0, 2, 8, 0}}},
        {"a loss before anything is held", 8, {lose(2, 95)}, 8, 10, {Span{0, 2, 8, 0}}},
        // Empty at 45 ns: sample 4 last, so the two after the flag are 3 and 4, right after 0-2.
        {"a loss the clock puts at no sample", 8, {receive(3), lose(2, 45)}, 0, 5, {Span{0, 5, 0, 0}}},
        {"the clock behind the samples counted", 8, {receive(3), lose(2, 25)}, 0, 5, {Span{0, 5, 0, 0}}},
        // Reported on the empty status: nothing follows yet, the stretch runs to the newest sample.
        {"a loss after the newest sample", 8, {receive(3), lose(0, 75)}, 0, 8, {Span{0, 3, 0, 0}, Span{3, 0, 8, 5}}},
        {"two losses without a sample between are one stretch",
         8,
         {receive(3), lose(0, 55), lose(1, 95)},
         0,
         10,
         {Span{0, 3, 0, 0}, Span{3, 1, 9, 6}}},
        {"two losses with samples between",
         16,
         {receive(2), lose(2, 65), lose(1, 145)},
         0,
         15,
         {Span{0, 2, 0, 0}, Span{2, 2, 5, 3}, Span{4, 1, 14, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamTimeline t;
        RingCount ring{c.capacity};
        for (const Step& s : c.steps) {
            if (s.lost)
                t.lost(s.count, ring.held, 0, s.drainedNs, kPeriod);
            t.received(s.count, ring.add(s.count));
        }
        EXPECT_EQ(t.firstNumber(ring.held), c.firstNumber);
        EXPECT_EQ(t.endNumber(), c.endNumber);
        EXPECT_EQ(runsOf(t, ring.held), c.runs);
        std::int64_t held = 0;
        for (const Span& r : c.runs)
            held += std::get<1>(r);
        EXPECT_EQ(ring.held, held) << "the runs are the samples the ring holds";
    }
}

TEST(StreamTimeline, PlacesNoLossWithoutAStartOrAPeriodAndForgetsEverythingWhenCleared) {
    StreamTimeline t;
    RingCount ring{8};
    t.received(3, ring.add(3));
    t.lost(2, ring.held, -1, 95, kPeriod); // no start noted
    t.lost(2, ring.held, 0, 95, 0);        // no period
    t.received(2, ring.add(2));
    EXPECT_EQ(runsOf(t, ring.held), (std::vector<Span>{Span{0, 5, 0, 0}}));

    t.lost(1, ring.held, 0, 195, kPeriod);
    t.received(1, ring.add(1));
    ASSERT_EQ(t.losses(), 1u);
    t.clear(); // with the ring emptied
    EXPECT_EQ(t.firstNumber(0), 0);
    EXPECT_EQ(t.endNumber(), 0);
    EXPECT_EQ(t.losses(), 0u);
    EXPECT_TRUE(runsOf(t, 0).empty());
}

namespace stream_timeline_tests {

// A stream of three sources into a ring of eight: sources 0 and 1 read 'x' over a loss, source 2
// keeps its level (as an analog bit does).
struct StreamFixture {
    GuardedStore guarded;
    SharedMemControlHandle h;
    StreamTimeline timeline;
    RingCount ring{8};
    std::vector<std::uint64_t> values; // every sample received, oldest first
    std::uint8_t last[3] = {};

    StreamFixture() { h.pSharedMem = guarded.store(); }
    void receive(std::initializer_list<std::uint64_t> samples) {
        values.insert(values.end(), samples);
        const auto count = static_cast<std::int64_t>(samples.size());
        timeline.received(count, ring.add(count));
    }
    void lose(std::int64_t following, std::int64_t drainedNs) {
        timeline.lost(following, ring.held, 0, drainedNs, kPeriod);
    }
    std::int64_t write(std::int64_t origin) {
        corvanta::beginStoreCapture(&h, kPeriod, false);
        const std::int64_t oldest = static_cast<std::int64_t>(values.size()) - ring.held;
        const std::int64_t end = corvanta::writeStreamSamples(
            &h, timeline, ring.held, origin, kPeriod, 0b111, 0b011,
            [&](std::int64_t j) { return values[static_cast<std::size_t>(oldest + j)]; }, last);
        corvanta::endStoreCapture(&h, end);
        return end;
    }
};

} // namespace stream_timeline_tests

TEST(StreamTimeline, WritesTheSamplesBeforeALossTheLostStretchAndTheSamplesAfterIt) {
    StreamFixture f;
    f.receive({0b000, 0b001, 0b101}); // samples 0-2
    f.lose(2, 85);                    // 3-6 lost
    f.receive({0b101, 0b110});        // samples 7 and 8
    EXPECT_EQ(f.write(0), 90);
    EXPECT_EQ(storeRecords(*f.h.pSharedMem), (std::vector<StoreRecord>{
                                                 {0, 0, '0'},
                                                 {0, 1, '0'},
                                                 {0, 2, '0'},
                                                 {10, 0, '1'},
                                                 {20, 2, '1'},
                                                 {30, 0, 'x'}, // from the first lost sample
                                                 {30, 1, 'x'},
                                                 {70, 0, '1'}, // every unknown source again;
                                                 {70, 1, '0'}, // source 2 held its level
                                                 {80, 0, '0'},
                                                 {80, 1, '1'},
                                             }));
    EXPECT_TRUE(storeInvariantsHold(*f.h.pSharedMem));
    EXPECT_EQ(f.h.pSharedMem->EndTime, 90);
    EXPECT_EQ((std::vector<std::uint8_t>(f.last, f.last + 3)), (std::vector<std::uint8_t>{'0', '1', '1'}));

    // Six more samples (9-14): the ring of eight keeps 7-14, its oldest the first after the loss,
    // which is then only counted; the times are those of the stream, from a start at 1000.
    f.receive({0b110, 0b110, 0b010, 0b010, 0b010, 0b011});
    EXPECT_EQ(f.timeline.firstNumber(f.ring.held), 7);
    EXPECT_EQ(f.write(1000), 1000 + 150);
    EXPECT_EQ(storeRecords(*f.h.pSharedMem), (std::vector<StoreRecord>{
                                                 {1070, 0, '1'},
                                                 {1070, 1, '0'},
                                                 {1070, 2, '1'},
                                                 {1080, 0, '0'},
                                                 {1080, 1, '1'},
                                                 {1110, 2, '0'},
                                                 {1140, 0, '1'},
                                             }));
}

TEST(StreamTimeline, ALossAfterTheNewestSampleRunsToTheEnd) {
    StreamFixture f;
    f.receive({0b100, 0b100});
    f.lose(0, 55); // 2-5 lost, reported on the empty status
    EXPECT_EQ(f.write(0), 60);
    EXPECT_EQ(storeRecords(*f.h.pSharedMem), (std::vector<StoreRecord>{
                                                 {0, 0, '0'},
                                                 {0, 1, '0'},
                                                 {0, 2, '1'},
                                                 {20, 0, 'x'},
                                                 {20, 1, 'x'},
                                             }));
    EXPECT_EQ(f.last[0], corvanta::NoLevel);
    EXPECT_EQ(f.last[2], '1');
}
