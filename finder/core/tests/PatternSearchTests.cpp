#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"
#include "core/ViewFind.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/WaitDispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

constexpr std::int64_t kStart = std::numeric_limits<std::int64_t>::min();

ConditionFileItem item(int depth, SignalLabel* signal, int device, int type, const std::string& value = " ") {
    ConditionFileItem e;
    e.depth = depth;
    e.item.nDeviceIndex = device;
    e.item.pSignal = signal;
    e.item.nFindType = type;
    e.item.strValue = value;
    return e;
}

// One recording with the plain signals A (source 0) and B (source 1) and the bus BUS of four
// bits (sources 10-13, most significant first).
class PatternSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_unique<Recording>("Rec");
        ASSERT_TRUE(rec->ok());
        a = rec->signal("A", 0);
        b = rec->signal("B", 1);
        bus = rec->bus("BUS", {{"B3", 10}, {"B2", 11}, {"B1", 12}, {"B0", 13}});
    }
    ConditionFileItem on(SignalLabel* s, int type, const std::string& value = " ", int depth = 0) {
        return item(depth, s, rec->index(), type, value);
    }
    // Bus value v (four bits) as changes of the member bits that differ from `previous`.
    static std::vector<std::pair<int, char>> busValue(int v, int previous = -1) {
        std::vector<std::pair<int, char>> changes;
        for (int bit = 3; bit >= 0; --bit)
            if (previous < 0 || ((v >> bit) & 1) != ((previous >> bit) & 1))
                changes.emplace_back(13 - bit, ((v >> bit) & 1) ? '1' : '0');
        return changes;
    }
    // The changes of two lists in one time record.
    static std::vector<std::pair<int, char>> oneRecord(std::vector<std::pair<int, char>> first,
                                                       const std::vector<std::pair<int, char>>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }
    // A bus stepping through values at the given times (all bits written at the first).
    void writeBus(const std::vector<std::pair<std::int64_t, int>>& steps) {
        std::vector<Recording::Change> changes;
        int previous = -1;
        for (const auto& [time, value] : steps) {
            changes.push_back({time, busValue(value, previous)});
            previous = value;
        }
        rec->write(changes);
    }
    SearchResult run(const std::vector<ConditionFileItem>& items, std::int64_t& from, std::int64_t& to) {
        auto list = buildConditionList(items);
        PatternSearch search;
        return search.findPattern(*list, 1, from, to);
    }
    // The set as the program searches it: written to a condition file and read back.
    static std::unique_ptr<ConditionList> viaFile(const std::vector<ConditionFileItem>& items) {
        auto writer = corvanta::io::ByteWriter::toMemory();
        EXPECT_TRUE(writeConditionFile(writer, items));
        const auto bytes = writer.bytes();
        auto reader = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
        const ConditionFileRead read = readConditionFile(reader, {});
        EXPECT_FALSE(read.report.anything());
        return buildConditionList(read.items);
    }
    // F9 pressed again and again from `from` (each press from the last answer), then F8 pressed
    // again and again from `end`: the answers of each until "Nothing was found.".
    struct Presses {
        std::vector<std::int64_t> next, previous;
    };
    static Presses press(ConditionList& list, std::int64_t from, std::int64_t end) {
        Presses out;
        for (std::int64_t centre = from;;) {
            std::int64_t f = centre, to = 0;
            PatternSearch search;
            if (search.findPattern(list, 1, f, to) != SearchResult::Found || to <= centre || out.next.size() > 20)
                break;
            out.next.push_back(to);
            centre = to;
        }
        for (std::int64_t centre = end;;) {
            std::int64_t f = 0, to = 0;
            PatternSearch search;
            if (search.findPatternBefore(list, centre, f, to) != SearchResult::Found || out.previous.size() > 20)
                break;
            out.previous.push_back(to);
            centre = to;
        }
        return out;
    }
    // The start of the first match after `from`, or -1.
    std::int64_t first(const std::vector<ConditionFileItem>& items, std::int64_t from = kStart) {
        std::int64_t to = 0;
        return run(items, from, to) == SearchResult::Found ? to : -1;
    }

    DeviceListScope devices{FENNICK_LANG_SOURCE_DIR};
    std::unique_ptr<Recording> rec;
    SignalLabel* a = nullptr;
    SignalLabel* b = nullptr;
    SignalLabel* bus = nullptr;
};

} // namespace

TEST_F(PatternSearchTest, EdgesAndLevelsOfOneSignal) {
    // A: '1' at 0, again '1' at 10, '0' at 20, '1' at 30, 'x' at 40, '0' at 50.
    rec->write(
        {{0, {{0, '1'}}}, {10, {{0, '1'}}}, {20, {{0, '0'}}}, {30, {{0, '1'}}}, {40, {{0, 'x'}}}, {50, {{0, '0'}}}});
    struct Case {
        const char* what;
        int type;
        std::int64_t window;
        std::int64_t start; // -1: not found
        std::int64_t end;
    };
    const Case cases[] = {
        {"the first value and a '1' written again over '1' are no rise", TypeRise, -1, 30, 30},
        {"a rise strictly after the window", TypeRise, 30, -1, -1},
        {"a fall", TypeFall, 0, 20, 20},
        {"either edge: the next record", TypeEitherEdge, 30, 40, 40},
        {"high running at the window is skipped", TypeHigh, 5, 30, 40},
        {"high from before the first record", TypeHigh, -1, 0, 20},
        {"low still running where the recording ends lasts to its end", TypeLow, 20, 50, 51},
        {"low", TypeLow, 10, 20, 30},
        {"a bus value never matches a plain signal", TypeBusValue, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FinderSetValue record;
        record.nFindType = c.type;
        record.nDeviceIndex = rec->index();
        record.pSignal = a;
        record.llWindowStart = c.window;
        PatternSearch search;
        const SearchResult result = search.findNextChange(record);
        EXPECT_EQ(result, c.start < 0 ? SearchResult::NotFound : SearchResult::Found);
        EXPECT_EQ(record.bFound, c.start < 0 ? 0 : 1);
        if (c.start >= 0) {
            EXPECT_EQ(record.llMatchStart, c.start);
            EXPECT_EQ(record.llMatchEnd, c.end);
            EXPECT_EQ(record.llWindowStart, c.start);
        }
    }
}

TEST_F(PatternSearchTest, BusValuesCompareAsBitTextsOfTheBusWidth) {
    // 0, 3 at 10, 9 at 20, 4 at 30, 3 at 40, 3 again (a bit rewritten) at 50, 15 at 60.
    std::vector<Recording::Change> changes = {{0, busValue(0)},     {10, busValue(3, 0)}, {20, busValue(9, 3)},
                                              {30, busValue(4, 9)}, {40, busValue(3, 4)}, {50, {{13, '1'}}},
                                              {60, busValue(15, 3)}};
    rec->write(changes);
    struct Case {
        const char* value;
        std::int64_t start; // -1: not found
        std::int64_t end;
    };
    const Case cases[] = {
        {" = 3", 10, 20},
        {" = 0b0011", 10, 20},
        {" = 0x1F", -1, -1}, // wider than the bus: never equal
        {" < 0x1F", 0, 10},  // ... but above every bus value
        {" > 0x1F", -1, -1},
        {" != 0x1F", 0, 10},
        {" >= 4 and  <= 9", 20, 30}, // 9 lies between
        {" < 4 or  > 9", 0, 10},     // 0 is outside
        {" = 4 or  = 9", 20, 30},
        {" > 9", 60, 61},              // 15 holds to the end of the recording
        {" <= 0x1F and <= 1", -1, -1}, // no such shape: no operator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::int64_t from = kStart, to = 0;
        const SearchResult result = run({on(bus, TypeBusValue, c.value)}, from, to);
        if (c.end < 0) {
            EXPECT_EQ(result, SearchResult::NotFound);
            continue;
        }
        EXPECT_EQ(result, SearchResult::Found);
        EXPECT_EQ(to, c.start);
    }
    // A match ends at the next change of the bus's value: a bit written again unchanged (at 50)
    // changes nothing.
    FinderSetValue record;
    record.nFindType = TypeBusValue;
    record.nDeviceIndex = rec->index();
    record.pSignal = bus;
    record.nOperator = OpEqual;
    record.strValue1 = "11";
    record.llWindowStart = 30;
    {
        PatternSearch search; // holds the store until it ends
        ASSERT_EQ(search.findNextChange(record), SearchResult::Found);
    }
    EXPECT_EQ(record.llMatchStart, 40);
    EXPECT_EQ(record.llMatchEnd, 60);
    // Outside 4 and 9 does not take 9; between does.
    EXPECT_EQ(first({on(bus, TypeBusValue, " < 4 or  > 9")}, 10), 40); // 9 at 20 is not outside
    EXPECT_EQ(first({on(bus, TypeBusValue, " >= 4 and  <= 9")}, 10), 20);
    // Either edge on a bus: any change of its value; edges to a level never match a bus.
    EXPECT_EQ(first({on(bus, TypeEitherEdge)}, 40), 60);
    EXPECT_EQ(first({on(bus, TypeRise)}), -1);
}

TEST_F(PatternSearchTest, GroupsHoldWhenAllMembersHoldTogether) {
    struct Case {
        const char* what;
        std::vector<Recording::Change> store;
        std::int64_t time; // -1: not found
    };
    const Case cases[] = {
        {"two overlapping highs: the later start",
         {{0, {{0, '0'}, {1, '0'}}}, {10, {{0, '1'}}}, {30, {{1, '1'}}}, {50, {{0, '0'}}}, {70, {{1, '0'}}}},
         30},
        {"a short pulse inside a long level: the pulse's start",
         {{0, {{0, '0'}, {1, '0'}}}, {10, {{0, '1'}}}, {40, {{1, '1'}}}, {45, {{1, '0'}}}, {100, {{0, '0'}}}},
         40},
        {"an earlier pulse of A lies wholly before B: A's next pulse is taken",
         {{0, {{0, '0'}, {1, '0'}}},
          {10, {{0, '1'}}},
          {20, {{0, '0'}}},
          {100, {{0, '1'}}},
          {150, {{1, '1'}}},
          {160, {{1, '0'}}},
          {200, {{0, '0'}}}},
         150},
        {"B's pulse lies wholly before A's: B's next pulse is taken",
         {{0, {{0, '0'}, {1, '0'}}},
          {5, {{1, '1'}}},
          {8, {{1, '0'}}},
          {10, {{0, '1'}}},
          {30, {{1, '1'}}},
          {40, {{1, '0'}}},
          {50, {{0, '0'}}}},
         30},
        {"never together",
         {{0, {{0, '0'}, {1, '0'}}}, {10, {{0, '1'}}}, {20, {{0, '0'}}}, {30, {{1, '1'}}}, {40, {{1, '0'}}}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->write(c.store);
        EXPECT_EQ(first({item(0, nullptr, -1, TypeGroup), on(a, TypeHigh, " ", 1), on(b, TypeHigh, " ", 1)}), c.time);
    }

    // A rise after the group searches from the group's time.
    rec->write({{0, {{0, '0'}, {1, '0'}}},
                {10, {{0, '1'}}},
                {30, {{1, '1'}}},
                {50, {{0, '0'}}},
                {70, {{1, '0'}}},
                {80, {{0, '1'}}}});
    std::int64_t from = kStart, to = 0;
    ASSERT_EQ(run({item(0, nullptr, -1, TypeGroup), on(a, TypeHigh, " ", 1), on(b, TypeHigh, " ", 1), on(a, TypeRise)},
                  from, to),
              SearchResult::Found);
    EXPECT_EQ(to, 80);

    // A group without members, and a time condition inside a group.
    EXPECT_EQ(first({item(0, nullptr, -1, TypeGroup), on(a, TypeRise)}), -1);
    from = kStart;
    EXPECT_EQ(run({item(0, nullptr, -1, TypeGroup), on(a, TypeHigh, " ", 1), item(1, nullptr, -1, TypeTime, " > 1")},
                  from, to),
              SearchResult::NoDeviceOrSignal);
}

TEST_F(PatternSearchTest, TimeConditionsBoundTheGapBetweenTheirNeighbours) {
    // A rises at 0 and 400; B rises at 50 and 300.
    rec->write({{-10, {{0, '0'}, {1, '0'}}},
                {0, {{0, '1'}}},
                {10, {{0, '0'}}},
                {50, {{1, '1'}}},
                {60, {{1, '0'}}},
                {300, {{1, '1'}}},
                {310, {{1, '0'}}},
                {400, {{0, '1'}}}});
    struct Case {
        const char* time;
        std::int64_t to; // -1: not found
    };
    const Case cases[] = {
        {" > 100ns", -1}, // the first B after A is only 50 later, and after A's next rise comes none
        {" < 100ns", 50},
        {" = 50ns", 50},
        {" <= 50", -1}, // 50 ps is 0 ns
        {" >= 10ns and  <= 50ns", 50},
        {" < 10ns or  > 40ns", 50},
        {" = 1ns or  = 2ns", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(first({on(a, TypeRise), item(0, nullptr, -1, TypeTime, c.time), on(b, TypeRise)}), c.to);
    }
    // A time condition needs a neighbour on both sides.
    std::int64_t from = kStart, to = 0;
    EXPECT_EQ(run({item(0, nullptr, -1, TypeTime, " > 1ns"), on(a, TypeRise)}, from, to), SearchResult::Incomplete);
    from = kStart;
    EXPECT_EQ(run({on(a, TypeRise), item(0, nullptr, -1, TypeTime, " > 1ns")}, from, to), SearchResult::Incomplete);
}

TEST_F(PatternSearchTest, LoopsRepeatEarlierStepsFromThePreviousMatch) {
    // A rises at 10, 30, 50, 70; B rises at 20, 40, 60, 80.
    std::vector<Recording::Change> changes{{0, {{0, '0'}, {1, '0'}}}};
    for (int i = 0; i < 4; ++i) {
        changes.push_back({10 + 20 * i, {{0, '1'}}});
        changes.push_back({15 + 20 * i, {{0, '0'}}});
        changes.push_back({20 + 20 * i, {{1, '1'}}});
        changes.push_back({25 + 20 * i, {{1, '0'}}});
    }
    rec->write(changes);
    const auto loop = [](const char* text) { return item(0, nullptr, -1, TypeLoop, text); };
    struct Case {
        const char* what;
        std::vector<ConditionFileItem> items;
        std::int64_t to; // -1: not found; -2: incomplete
    };
    const Case cases[] = {
        {"A, then A twice more: the third rise", {on(a, TypeRise), loop("Loop-Step: 1 Time: 2")}, 50},
        {"(A, B) three times, then A",
         {on(a, TypeRise), on(b, TypeRise), loop("Loop-Step: 1 Time: 2"), on(a, TypeRise)},
         70},
        {"a count of 0 runs the steps once", {on(a, TypeRise), loop("Loop-Step: 1 Time: 0"), on(b, TypeRise)}, 20},
        {"more repetitions than the recording has", {on(a, TypeRise), loop("Loop-Step: 1 Time: 9")}, -1},
        {"a step that is not before the loop", {on(a, TypeRise), loop("Loop-Step: 2 Time: 1")}, -2},
        {"a step of 0", {on(a, TypeRise), loop("Loop-Step: 0 Time: 1")}, -2},
        {"looping over a time condition only searches nothing",
         {on(a, TypeRise), item(0, nullptr, -1, TypeTime, " > 0"), loop("Loop-Step: 2 Time: 3"), on(b, TypeRise)},
         -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t from = kStart, to = 0;
        const SearchResult result = run(c.items, from, to);
        if (c.to == -2) {
            EXPECT_EQ(result, SearchResult::Incomplete);
        } else if (c.to < 0) {
            EXPECT_EQ(result, SearchResult::NotFound);
        } else {
            EXPECT_EQ(result, SearchResult::Found);
            EXPECT_EQ(to, c.to);
        }
    }
}

TEST_F(PatternSearchTest, StoresAreTakenWithoutWaitingAndGivenBack) {
    rec->write({{0, {{0, '0'}}}, {10, {{0, '1'}}}});
    SharedMemControlHandle* h = rec->handle();

    FinderSetValue record;
    record.nFindType = TypeRise;
    record.nDeviceIndex = rec->index();
    record.pSignal = a;
    record.llWindowStart = kStart;
    record.bFound = 7;
    {
        // A capture being written holds Exec: nothing is searched, bFound is left alone.
        ASSERT_TRUE(corvanta::StoreHandOver::takeForWrite(h, 0));
        PatternSearch search;
        EXPECT_EQ(search.findNextChange(record), SearchResult::StoreBusy);
        EXPECT_EQ(record.bFound, 7);
        corvanta::StoreHandOver::releaseAfterRead(h);
    }
    {
        // The view still drawing (Done not set): Exec is given back at once.
        ASSERT_TRUE(h->hDoneEvent->wait(0));
        PatternSearch search;
        EXPECT_EQ(search.findNextChange(record), SearchResult::StoreBusy);
        EXPECT_TRUE(h->hExecEvent->wait(0)); // Exec was given back
        h->hExecEvent->set();
        h->hDoneEvent->set();
    }
    {
        PatternSearch search;
        EXPECT_EQ(search.findNextChange(record), SearchResult::Found);
        EXPECT_FALSE(corvanta::StoreHandOver::tryTakeForRead(h)); // held until the search ends
    }
    EXPECT_TRUE(corvanta::StoreHandOver::tryTakeBoth(h)); // and given back then
    corvanta::StoreHandOver::releaseAfterRead(h);

    // No device, or a signal the device no longer lists.
    record.bFound = 7;
    record.nDeviceIndex = 5;
    PatternSearch search;
    EXPECT_EQ(search.findNextChange(record), SearchResult::NoDeviceOrSignal);
    SignalLabel stranger;
    record.nDeviceIndex = rec->index();
    record.pSignal = &stranger;
    EXPECT_EQ(search.findNextChange(record), SearchResult::NoDeviceOrSignal);
    EXPECT_EQ(record.bFound, 7);

    ConditionList empty;
    std::int64_t from = 0, to = 0;
    EXPECT_EQ(search.findPattern(empty, 1, from, to), SearchResult::NotFound);
}

TEST_F(PatternSearchTest, ASequenceAcrossTwoDevicesReportsItsLastStep) {
    Recording other("Other");
    ASSERT_TRUE(other.ok());
    SignalLabel* c = other.signal("C", 0);
    rec->write({{0, {{0, '0'}}}, {100, {{0, '1'}}}, {200, {{0, '0'}}}});
    other.write({{0, {{0, '1'}}}, {150, {{0, '0'}}}, {250, {{0, '1'}}}, {300, {{0, '0'}}}});
    std::int64_t from = kStart, to = 0;
    auto list = buildConditionList({on(a, TypeRise), item(0, c, other.index(), TypeHigh)});
    PatternSearch search;
    ASSERT_EQ(search.findPattern(*list, 4, from, to), SearchResult::Found);
    EXPECT_EQ(to, 250);
    EXPECT_EQ(from, 250);
    EXPECT_EQ((*list)[1].llMatchEnd, 300);
    EXPECT_EQ((*list)[0].nSearchArg, 4);
    EXPECT_EQ((*list)[1].nSearchArg, 1);
}

TEST_F(PatternSearchTest, ARecordOfAnUnknownTypeHandsItsWindowOnSoNoResultLiesBeforeTheStart) {
    // A rises at 10, 30 and 50.
    rec->write(
        {{0, {{0, '0'}}}, {10, {{0, '1'}}}, {20, {{0, '0'}}}, {30, {{0, '1'}}}, {40, {{0, '0'}}}, {50, {{0, '1'}}}});
    constexpr int X = -100; // where the unknown record stands
    struct Case {
        const char* what;
        std::vector<int> types; // X: the unknown record
        std::int64_t to;
    };
    const Case cases[] = {
        {"first: the step after it searches after the start", {X, TypeRise}, 30},
        {"between: the step after it searches after the step before", {TypeRise, X, TypeRise}, 50},
        {"last: the result is the step before it", {TypeRise, X}, 30},
        {"alone: nothing is found", {X}, -1},
    };
    for (const int unknown : {int(TypeNone), 42}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", type " + std::to_string(unknown));
            std::vector<ConditionFileItem> items;
            for (const int type : c.types)
                items.push_back(type == X ? item(0, nullptr, rec->index(), unknown) : on(a, type));
            auto list = buildConditionList(items);
            for (int i = 0; i < list->size(); ++i)
                (*list)[i].llWindowStart = 0; // what a step holds from before must not count
            std::int64_t from = 20, to = 0;
            PatternSearch search;
            const SearchResult result = search.findPattern(*list, 1, from, to);
            if (c.to < 0) {
                EXPECT_EQ(result, SearchResult::NotFound);
                continue;
            }
            ASSERT_EQ(result, SearchResult::Found);
            EXPECT_EQ(to, c.to);
            EXPECT_EQ(from, c.to);
        }
    }
}

TEST_F(PatternSearchTest, AStoreHeldForAMomentIsWaitedForWhenTheSearchMayWait) {
    rec->write({{0, {{0, '0'}}}, {10, {{0, '1'}}}});
    SharedMemControlHandle* h = rec->handle();
    const auto rise = [&] {
        FinderSetValue record;
        record.nFindType = TypeRise;
        record.nDeviceIndex = rec->index();
        record.pSignal = a;
        record.llWindowStart = kStart;
        return record;
    };
    PatternSearch::Options waiting;
    waiting.storeWaitMs = 5000;

    // A capture being written (Exec held), then a capture announced and not yet drawn (Done not
    // set): each given back a little later by another thread.
    for (const bool drawing : {false, true}) {
        SCOPED_TRACE(drawing ? "being drawn" : "being written");
        if (drawing)
            ASSERT_TRUE(h->hDoneEvent->wait(0));
        else
            ASSERT_TRUE(corvanta::StoreHandOver::takeForWrite(h, 0));
        std::thread holder([h, drawing] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            (drawing ? h->hDoneEvent : h->hExecEvent)->set();
        });
        FinderSetValue record = rise();
        {
            PatternSearch search(waiting);
            EXPECT_EQ(search.findNextChange(record), SearchResult::Found);
            EXPECT_EQ(record.llMatchStart, 10);
        }
        holder.join();
        ASSERT_TRUE(corvanta::StoreHandOver::tryTakeBoth(h)) << "given back after the search";
        corvanta::StoreHandOver::releaseAfterRead(h);
    }

    // Held past the wait: busy, naming the device.
    ASSERT_TRUE(corvanta::StoreHandOver::takeForWrite(h, 0));
    waiting.storeWaitMs = 50;
    PatternSearch search(waiting);
    FinderSetValue record = rise();
    EXPECT_EQ(search.findNextChange(record), SearchResult::StoreBusy);
    EXPECT_EQ(search.busyDevice(), rec->index());
    corvanta::StoreHandOver::releaseAfterRead(h);
}

// A running instrument takes its store again as soon as the display has drawn it: the store is
// then free only for moments. While the display holds it for drawing, its capture is whole, and
// the search reads it as it stands, leaving the display's hold alone. A sequence over two devices
// reads neither before it has both: the messages handled while it waits for the second may end the
// display's drawing of the first, and its device then writes a new capture.
TEST_F(PatternSearchTest, AStoreTheDisplayHoldsForDrawingIsReadAsItStands) {
    SharedMemControlHandle* h = rec->handle();
    rec->write({{0, {{0, '0'}}}, {10, {{0, '1'}}}, {20, {{0, '0'}}}});
    const SharedMemControlHandle* drawn = nullptr;
    PatternSearch::Options options;
    options.storeWaitMs = 1000;
    options.heldForDrawing = [&drawn](const SharedMemControlHandle* d) { return d == drawn; };
    // The display takes the announced capture: the device waits for Done.
    const auto drawing = [&drawn](SharedMemControlHandle* d) {
        ASSERT_TRUE(corvanta::StoreHandOver::tryTakeForRead(d));
        d->hDoneEvent->reset();
        drawn = d;
    };

    ASSERT_NO_FATAL_FAILURE(drawing(h));
    FinderSetValue record;
    record.nFindType = TypeRise;
    record.nDeviceIndex = rec->index();
    record.pSignal = a;
    record.llWindowStart = kStart;
    {
        PatternSearch search(options);
        EXPECT_EQ(search.findNextChange(record), SearchResult::Found);
        EXPECT_EQ(record.llMatchStart, 10);
    }
    EXPECT_FALSE(h->hExecEvent->wait(0)) << "the display still holds the store";
    EXPECT_FALSE(h->hDoneEvent->wait(0)) << "and its device still waits";
    drawn = nullptr;
    corvanta::StoreHandOver::releaseAfterRead(h);

    // A rise on A, then a rise on C of a second device whose capture is being written. The first
    // message handled ends the drawing of the first device, which writes its next capture (A rises
    // at 30), and the second device's capture is written.
    Recording other("Other");
    ASSERT_TRUE(other.ok());
    SignalLabel* c = other.signal("C", 0);
    other.write({{0, {{0, '0'}}}, {20, {{0, '1'}}}, {25, {{0, '0'}}}, {40, {{0, '1'}}}});
    ASSERT_NO_FATAL_FAILURE(drawing(h));
    ASSERT_TRUE(corvanta::StoreHandOver::takeForWrite(other.handle(), 0));
    int dispatched = 0;
    corvanta::setWaitDispatcher([&](corvanta::WaitFlow) {
        if (dispatched++ > 0)
            return true;
        drawn = nullptr;
        corvanta::StoreHandOver::releaseAfterRead(h);
        rec->write({{0, {{0, '0'}}}, {30, {{0, '1'}}}});
        other.handle()->hExecEvent->set();
        return true;
    });
    auto list = buildConditionList({on(a, TypeRise), item(0, c, other.index(), TypeRise)});
    std::int64_t from = kStart, to = 0;
    SearchResult result;
    {
        PatternSearch search(options);
        result = search.findPattern(*list, 1, from, to);
    }
    corvanta::setWaitDispatcher({});
    ASSERT_EQ(result, SearchResult::Found);
    EXPECT_GE(dispatched, 1);
    EXPECT_EQ((*list)[0].llMatchStart, 30) << "the first device's capture as the search had it";
    EXPECT_EQ(to, 40);
}

// Sequences on a small recording whose answers were counted by hand: find next (F9) from a place,
// each press from the previous answer, and find previous (F8). CLK is A, EN is B and DATA the bus.
TEST_F(PatternSearchTest, HandCountedSequencesAreFoundWhereTheyAre) {
    struct Press {
        bool next;            // F9, else F8
        std::int64_t from;    // the pane's centre
        std::int64_t to = -1; // -1: "Nothing was found."
    };
    struct Case {
        const char* what;
        std::vector<Recording::Change> store;
        std::int64_t end; // the end of the recording
        std::vector<ConditionFileItem> items;
        std::vector<Press> presses;
    };
    const auto time = [](const char* text) { return item(0, nullptr, -1, TypeTime, text); };
    const auto group = [] { return item(0, nullptr, -1, TypeGroup); };
    // EN high over 45-125 and 165-195; DATA = 3 over 65-85, 105-140 and 175-198; CLK falls at 80,
    // 120, 140 and 180.
    const std::vector<Recording::Change> clkEnData = {
        {0, {{0, '1'}, {1, '0'}}}, {0, busValue(0)},      {45, {{1, '1'}}},
        {65, busValue(3, 0)},      {80, {{0, '0'}}},      {85, busValue(0, 3)},
        {90, {{0, '1'}}},          {105, busValue(3, 0)}, {120, {{0, '0'}}},
        {125, {{1, '0'}}},         {130, {{0, '1'}}},     {140, oneRecord({{0, '0'}}, busValue(0, 3))},
        {150, {{0, '1'}}},         {165, {{1, '1'}}},     {175, busValue(3, 0)},
        {180, {{0, '0'}}},         {190, {{0, '1'}}},     {195, {{1, '0'}}},
        {198, busValue(0, 3)}};
    // A, B and DATA have their first values at 0; B rises at 25 and 150, A falls as DATA changes
    // at 100.
    const std::vector<Recording::Change> mixed = {
        {0, oneRecord({{0, '0'}, {1, '0'}}, busValue(0))}, {25, {{1, '1'}}}, {40, {{1, '0'}}}, {60, {{0, '1'}}},
        {100, oneRecord({{0, '0'}}, busValue(2, 0))},      {150, {{1, '1'}}}};
    const Case cases[] = {
        // CLK rises at 30 with DATA = 3 only from 65 (35 later), and at 170 with DATA = 3 at 175.
        {"a time condition that fails on the first rise, then holds on the next",
         {{0, {{0, '0'}, {1, '0'}}},
          {0, busValue(0)},
          {30, {{0, '1'}}},
          {50, {{0, '0'}}},
          {65, busValue(3, 0)},
          {100, busValue(0, 3)},
          {170, {{0, '1'}}},
          {175, busValue(3, 0)},
          {185, busValue(0, 3)},
          {190, {{0, '0'}}}},
         200,
         {on(a, TypeRise), time(" < 10ns"), on(bus, TypeBusValue, " = 3")},
         {{true, 25, 175}, {false, 180, 175}, {true, 175, -1}, {false, 175, -1}}},
        // At 80 and at 120 EN and DATA = 3 were both already holding.
        {"a group whose members hold at its window",
         clkEnData,
         200,
         {group(), on(b, TypeHigh, " ", 1), on(bus, TypeBusValue, " = 3", 1), on(a, TypeFall)},
         {{true, 0, 80}, {true, 80, 120}, {true, 120, 180}, {true, 180, -1}, {false, 181, 180}, {false, 180, 120}}},
        // X (CLK) high over 10-30 and 60-80, Y (EN) over 30-50 and 70-90: at 30 X falls as Y
        // rises, so they hold together only from 70.
        {"a level that ends where another begins does not hold with it",
         {{0, {{0, '0'}, {1, '0'}}},
          {10, {{0, '1'}}},
          {30, {{0, '0'}, {1, '1'}}},
          {50, {{1, '0'}}},
          {60, {{0, '1'}}},
          {70, {{1, '1'}}},
          {80, {{0, '0'}}},
          {90, {{1, '0'}}}},
         100,
         {group(), on(a, TypeHigh, " ", 1), on(b, TypeHigh, " ", 1)},
         {{true, kStart, 70}, {true, 25, 70}, {true, 70, -1}, {false, 100, 70}, {false, 70, -1}}},
        // At 140 DATA leaves 3 as CLK falls.
        {"an edge where a bus value ends",
         clkEnData,
         200,
         {group(), on(a, TypeFall, " ", 1), on(bus, TypeBusValue, " = 3", 1)},
         {{true, 0, 80},
          {true, 80, 120},
          {true, 120, 180},
          {true, 180, -1},
          {false, 200, 180},
          {false, 180, 120},
          {false, 120, 80},
          {false, 80, -1}}},
        // A is low from its first record at 0 and falls only at 60: its first value is no fall.
        {"a signal's first value is no edge",
         {{0, {{0, '0'}}}, {40, {{0, '1'}}}, {60, {{0, '0'}}}},
         100,
         {on(a, TypeFall)},
         {{true, kStart, 60}, {false, 30, -1}, {false, 100, 60}}},
        // In the mixed recording the group is first at 100 (two edges of one record), 50 before B's
        // next rise.
        {"a mixed set whose first values are no edges",
         mixed,
         200,
         {group(), on(a, TypeFall, " ", 1), on(bus, TypeEitherEdge, " ", 1), time(" < 30ns"), on(b, TypeRise)},
         {{true, kStart, -1}, {false, 118, -1}, {false, 200, -1}}},
        {"the same set with room for the gap",
         mixed,
         200,
         {group(), on(a, TypeFall, " ", 1), on(bus, TypeEitherEdge, " ", 1), time(" < 60ns"), on(b, TypeRise)},
         {{true, kStart, 150}, {false, 118, -1}, {false, 200, 150}}},
        // The recording ends at its last record, 50: A's high ended there, B rises there.
        {"a level ended by the last record does not hold at it",
         {{0, {{0, '0'}, {1, '0'}}}, {10, {{0, '1'}}}, {50, {{0, '0'}, {1, '1'}}}},
         50,
         {group(), on(a, TypeHigh, " ", 1), on(b, TypeRise, " ", 1)},
         {{true, kStart, -1}}},
        {"a level begun at the last record holds through the end",
         {{0, {{0, '0'}, {1, '0'}}}, {10, {{1, '1'}}}, {20, {{1, '0'}}}, {50, {{0, '1'}, {1, '1'}}}},
         50,
         {group(), on(a, TypeHigh, " ", 1), on(b, TypeRise, " ", 1)},
         {{true, kStart, 50}, {false, 50, -1}}},
        // DATA = 1 from 198 to the end of the recording at 200.
        {"a bus value that holds to the end of the recording",
         {{0, busValue(0)}, {150, busValue(2, 0)}, {198, busValue(1, 2)}},
         200,
         {on(bus, TypeBusValue, " = 1")},
         {{true, 150, 198}, {true, 198, -1}, {false, 200, 198}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->write(c.store, c.end);
        auto list = buildConditionList(c.items);
        for (const Press& p : c.presses) {
            SCOPED_TRACE(std::string(p.next ? "F9 from " : "F8 from ") + std::to_string(p.from));
            std::int64_t from = p.from, to = -1;
            PatternSearch search;
            const SearchResult result =
                p.next ? search.findPattern(*list, 1, from, to) : search.findPatternBefore(*list, p.from, from, to);
            if (p.to < 0) {
                EXPECT_EQ(result, SearchResult::NotFound);
                continue;
            }
            EXPECT_EQ(result, SearchResult::Found);
            if (result == SearchResult::Found)
                EXPECT_EQ(to, p.to);
        }
    }

    // The last one: the match lasts to the end, and the view's find of DATA == 1 agrees.
    auto list = buildConditionList({on(bus, TypeBusValue, " = 1")});
    FinderSetValue& record = (*list)[0];
    record.llWindowStart = 150;
    {
        PatternSearch search;
        ASSERT_EQ(search.findNextChange(record), SearchResult::Found);
    }
    EXPECT_EQ(record.llMatchStart, 198);
    EXPECT_EQ(record.llMatchEnd, 200);
    ViewFind::Query query;
    query.kind = ViewFind::BusValue;
    query.compare = 2; // ==
    query.busBits = "0001";
    std::int64_t found = 0;
    ASSERT_TRUE(ViewFind(*rec->handle(), *bus).find(true, query, 150, found));
    EXPECT_EQ(found, 198);
}

// Outside a group a level or bus value already running at the window does not count; a level
// still high where the recording ends is a match that ends there.
TEST_F(PatternSearchTest, AStretchRunningAtTheWindowIsSkippedOutsideGroups) {
    // B high over 45-125 and from 190 to the end at 200; the bus = 3 over 65-140.
    rec->write({{0, {{1, '0'}}},
                {0, busValue(0)},
                {45, {{1, '1'}}},
                {65, busValue(3, 0)},
                {125, {{1, '0'}}},
                {140, busValue(0, 3)},
                {190, {{1, '1'}}}},
               200);
    struct Case {
        const char* what;
        ConditionFileItem condition;
        std::int64_t window, start, end;
    };
    const Case cases[] = {
        {"high running at 80: the next one", on(b, TypeHigh), 80, 190, 200},
        {"bus value running at 80: none after it", on(bus, TypeBusValue, " = 3"), 80, -1, -1},
        {"high from before it began", on(b, TypeHigh), 10, 45, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = buildConditionList({c.condition});
        FinderSetValue& record = (*list)[0];
        record.llWindowStart = c.window;
        PatternSearch search;
        const SearchResult result = search.findNextChange(record);
        if (c.start < 0) {
            EXPECT_EQ(result, SearchResult::NotFound);
            continue;
        }
        ASSERT_EQ(result, SearchResult::Found);
        EXPECT_EQ(record.llMatchStart, c.start);
        EXPECT_EQ(record.llMatchEnd, c.end);
    }
}

// A clock k (A) rising at 5 + 10n and falling at 10n, and e (B) low but for two 10 ns pulses, its
// level written again every 100 cycles: "group {High k, Low e}" begins at every rise of k while e
// is low. Found before the end (which walks through every cycle), and tried again from every cycle
// when a time condition after it fails, each condition reads its store once: a member holding a
// long level is not read again from each window, nor moved on one occurrence at a time.
TEST_F(PatternSearchTest, AGroupWithAMemberHoldingALongLevelReadsEachStoreOnce) {
    constexpr std::int64_t cycles = 2000;
    const std::int64_t pulses[2] = {500, 1500}; // e high over [10n, 10n + 10)
    std::vector<Recording::Change> changes;
    for (std::int64_t n = 0; n < cycles; ++n) {
        const bool high = n == pulses[0] || n == pulses[1];
        const bool wasHigh = n > 0 && (n - 1 == pulses[0] || n - 1 == pulses[1]);
        Recording::Change fall{10 * n, {{0, '0'}}};
        if (n == 0 || high != wasHigh || n % 100 == 0)
            fall.values.emplace_back(1, high ? '1' : '0');
        changes.push_back(std::move(fall));
        changes.push_back({10 * n + 5, {{0, '1'}}});
    }
    const std::int64_t end = 10 * cycles;
    rec->write(changes, end);
    const std::int64_t records = rec->store().readableTimeCount();
    const auto group = [&](std::vector<ConditionFileItem> after) {
        std::vector<ConditionFileItem> items{item(0, nullptr, -1, TypeGroup), on(a, TypeHigh, " ", 1),
                                             on(b, TypeLow, " ", 1)};
        items.insert(items.end(), after.begin(), after.end());
        return viaFile(items);
    };
    const auto time = [](const char* text) { return item(0, nullptr, -1, TypeTime, text); };

    struct Case {
        const char* what;
        std::vector<ConditionFileItem> after; // the steps after the group
        bool next;                            // F9, else F8
        std::int64_t from;
        std::int64_t to; // -1: "Nothing was found."
        int conditions;  // the conditions that read a store
    };
    const Case cases[] = {
        {"F8 from the end: the last rise", {}, false, end, 10 * (cycles - 1) + 5, 2},
        {"F8 from inside e's second pulse", {}, false, 10 * pulses[1] + 7, 10 * pulses[1] - 5, 2},
        {"F9 from inside the first pulse: the rise after it", {}, true, 10 * pulses[0] + 3, 10 * pulses[0] + 15, 2},
        {"a time that fails at every try", {time(" < 4ns"), on(a, TypeFall)}, true, kStart, -1, 3},
        {"a time that holds at the first try", {time(" < 6ns"), on(a, TypeFall)}, true, kStart, 10, 3},
        {"F8 with the time that holds", {time(" <= 5ns"), on(a, TypeFall)}, false, end, 10 * (cycles - 1), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = group(c.after);
        std::int64_t from = c.from, to = -1;
        PatternSearch search;
        const SearchResult result =
            c.next ? search.findPattern(*list, 1, from, to) : search.findPatternBefore(*list, c.from, from, to);
        if (c.to < 0) {
            EXPECT_EQ(result, SearchResult::NotFound);
        } else {
            EXPECT_EQ(result, SearchResult::Found);
            EXPECT_EQ(to, c.to);
        }
        EXPECT_LE(search.recordsRead(), c.conditions * records);
    }
}

// g (A) is 0 at 0, 1 at 10, 20 and 30, 0 at 40 and 60, 1 at 70, 0 at 80, as a dump tool writes a
// level again: the records at 20, 30 and 60 change nothing. Rises at 10 and 70, falls at 40 and
// 80, one high stretch over [10, 40), in both directions.
TEST_F(PatternSearchTest, ALevelWrittenAgainIsNoEdgeInAConditionFile) {
    rec->write({{0, {{0, '0'}, {1, '0'}}},
                {10, {{0, '1'}}},
                {20, {{0, '1'}}},
                {30, {{0, '1'}}},
                {40, {{0, '0'}}},
                {60, {{0, '0'}}},
                {70, {{0, '1'}}},
                {80, {{0, '0'}}}},
               100);
    struct Case {
        const char* what;
        int type;
        std::vector<std::int64_t> next;     // F9 from before the recording, again and again
        std::vector<std::int64_t> previous; // F8 from the end, again and again
    };
    const Case cases[] = {
        {"FALL g", TypeFall, {40, 80}, {80, 40}},
        {"RISE g", TypeRise, {10, 70}, {70, 10}},
        {"either edge", TypeEitherEdge, {10, 40, 70, 80}, {80, 70, 40, 10}},
        {"High g", TypeHigh, {10, 70}, {70, 10}},
        {"Low g: from its first value", TypeLow, {0, 40, 80}, {80, 40, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = viaFile({on(a, c.type)});
        const Presses p = press(*list, -5, 100);
        EXPECT_EQ(p.next, c.next);
        EXPECT_EQ(p.previous, c.previous);
    }
    // High g lasts from 10 to 40: the writes at 20 and 30 end nothing.
    auto list = viaFile({on(a, TypeHigh)});
    FinderSetValue& record = (*list)[0];
    record.llWindowStart = 5;
    PatternSearch search;
    ASSERT_EQ(search.findNextChange(record), SearchResult::Found);
    EXPECT_EQ(record.llMatchStart, 10);
    EXPECT_EQ(record.llMatchEnd, 40);
}

// The gap after a group runs from the group's time, the instant from which all its members hold,
// whichever member the set lists last. Counted by hand for both orders.
TEST_F(PatternSearchTest, TheGapAfterAGroupRunsFromTheGroupsTimeInEitherOrder) {
    const auto time = [](const char* text) { return item(0, nullptr, -1, TypeTime, text); };
    const auto group = [] { return item(0, nullptr, -1, TypeGroup); };
    // p (A) high over [130, 160) and [190, 230); w (the bus) = 0xA over [100, 170) and [205, 240);
    // q (B) falls at 150 and 215. The group holds from 130 (p begins while w holds) and from 205
    // (w begins while p holds): 20 and 10 before q falls.
    std::vector<Recording::Change> first{{0, oneRecord({{0, '0'}, {1, '1'}}, busValue(0))},
                                         {100, busValue(0xA, 0)},
                                         {130, {{0, '1'}}},
                                         {145, {{1, '1'}}},
                                         {150, {{1, '0'}}},
                                         {160, {{0, '0'}, {1, '1'}}},
                                         {170, busValue(0, 0xA)},
                                         {190, {{0, '1'}}},
                                         {205, busValue(0xA, 0)},
                                         {215, {{1, '0'}}},
                                         {230, {{0, '0'}}},
                                         {240, busValue(0, 0xA)}};
    // v (the bus) = 5 over [25, 60); a (A) high over [10, 50); b (B) falls at 41: the group holds
    // from 25, 16 before.
    std::vector<Recording::Change> second{{0, oneRecord({{0, '0'}, {1, '1'}}, busValue(0))},
                                          {10, {{0, '1'}}},
                                          {25, busValue(5, 0)},
                                          {41, {{1, '0'}}},
                                          {50, {{0, '0'}}},
                                          {60, busValue(0, 5)}};
    struct Case {
        const char* what;
        const std::vector<Recording::Change>* store;
        std::vector<ConditionFileItem> items;
        std::vector<std::int64_t> next;
        std::vector<std::int64_t> previous;
    };
    const Case cases[] = {
        {"group {High p, w = 0xA}; Time < 30ns; FALL q",
         &first,
         {group(), on(a, TypeHigh, " ", 1), on(bus, TypeBusValue, " = 0xA", 1), time(" < 30ns"), on(b, TypeFall)},
         {150, 215},
         {215, 150}},
        {"group {w = 0xA, High p}; Time < 30ns; FALL q",
         &first,
         {group(), on(bus, TypeBusValue, " = 0xA", 1), on(a, TypeHigh, " ", 1), time(" < 30ns"), on(b, TypeFall)},
         {150, 215},
         {215, 150}},
        {"group {v = 5, High a}; Time < 20ns; FALL b",
         &second,
         {group(), on(bus, TypeBusValue, " = 5", 1), on(a, TypeHigh, " ", 1), time(" < 20ns"), on(b, TypeFall)},
         {41},
         {41}},
        {"group {High a, v = 5}; Time < 20ns; FALL b",
         &second,
         {group(), on(a, TypeHigh, " ", 1), on(bus, TypeBusValue, " = 5", 1), time(" < 20ns"), on(b, TypeFall)},
         {41},
         {41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->write(*c.store, 300);
        auto list = viaFile(c.items);
        const Presses p = press(*list, kStart, 300);
        EXPECT_EQ(p.next, c.next);
        EXPECT_EQ(p.previous, c.previous);
    }
}
