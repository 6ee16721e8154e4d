// Whole captures of the simulated instrument on the virtual clock: what the store holds after
// each capture layout and the roll stream, with the trigger at time 0.
#include "CaptureFixture.h"

#include "kit/testing/SectionReopen.h"
#include "kit/testing/StreamHoldUp.h"

using capture::Change;
using capture::changesOf;
using capture::storedChanges;
using corvanta::usbsim::Signal;
using corvanta::usbsim::UsbOp;

namespace {

// The square waves put on the inputs: edges never fall on a sample instant (the phase is not a
// whole number of nanoseconds), so each half period holds a fixed number of samples.
Signal square(double hz) {
    return Signal::square(hz, 0.0, 3.3, 0.5, 0.0123456);
}

// Every change of a square wave's source lies half a period after the one before, alternating.
void expectSquare(const std::vector<Change>& all, int source, double hz, std::int64_t firstTime) {
    const auto changes = changesOf(all, source);
    ASSERT_GT(changes.size(), 3u) << "source " << source;
    EXPECT_EQ(changes.front().first, firstTime) << "source " << source;
    const auto half = std::llround(0.5e9 / hz);
    for (std::size_t i = 2; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].first - changes[i - 1].first, half) << "source " << source << " change " << i;
        EXPECT_NE(changes[i].second, changes[i - 1].second) << "source " << source;
    }
}

struct Layout {
    const char* name;
    int frequencyIndex;
    bool fast400;
    double timeBase;  // the store's TimeBase
    double triggerHz; // on pod A channel 2, rising edge triggers
    double podBHz;    // on pod B channel 1 (source 10); 0: not captured in this layout
    int instantsPerWord;
};

constexpr Layout kLayouts[] = {
    {"normal 100 MHz", 25, false, 10.0, 1e6, 2.5e6, 1},
    {"double 200 MHz", 26, false, 5.0, 10e6, 4e6, 2},
    {"400 MHz", 27, true, 2.5, 10e6, 0.0, 4},
};

// The raw capture read plainly in the layout's word format, instant times from the store's first.
std::vector<Change> plainReadingOf(const CVemora_MApp& app, const Layout& layout, std::int64_t start) {
    const std::int64_t words = app.Capture().captureSamples();
    auto timeOf = [&](std::int64_t n) { return start + std::llround(double(n) * layout.timeBase); };
    switch (layout.instantsPerWord) {
    case 1:
        return capture::plainReading(
            app.Capture().captureBuffer(), words, 1,
            [](std::uint64_t w, int) {
                return capture::InstantBits{w & 0xFFFFFFF, 28};
            },
            timeOf);
    case 2:
        return capture::plainReading(
            app.Capture().captureBuffer(), words, 2,
            [](std::uint64_t w, int r) {
                return capture::InstantBits{(w >> (18 * r)) & 0x3FFFF, 18};
            },
            timeOf);
    default:
        return capture::plainReading(
            app.Capture().captureBuffer(), words, 4,
            [](std::uint64_t w, int r) {
                return capture::InstantBits{(w >> (9 * r)) & 0x1FF, 9};
            },
            timeOf);
    }
}

TEST_F(MsoCaptureTest, EachLayoutStoresTheEdgesPutInWithTheTriggerAtTimeZero) {
    makeDevice();
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        mso->setFastClockIs400MHz(layout.fast400);
        mso->setLogicInput(2, square(layout.triggerHz));
        mso->setLogicInput(10, layout.podBHz > 0 ? square(layout.podBHz) : Signal::open());
        acquisition(layout.frequencyIndex, 0, 2);
        logicTrigger(2);
        const int before = ui.shown.load();
        ASSERT_TRUE(singleCapture());
        EXPECT_EQ(ui.shown.load(), before + 1);

        const ValueChangeStore& s = *block->pSharedMem;
        EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
        EXPECT_FALSE(corvanta::storeCaptureCut(block));
        EXPECT_DOUBLE_EQ(s.TimeBase, layout.timeBase);
        const auto all = storedChanges(s);
        ASSERT_FALSE(all.empty());
        const std::int64_t start = s.ChangeTime[0];
        // The whole capture, as a plain reading of the raw words gives it.
        EXPECT_EQ(all, plainReadingOf(*app, layout, start));
        const std::int64_t instants = app->Capture().captureSamples() * layout.instantsPerWord;
        EXPECT_EQ(s.EndTime, start + std::llround(double(instants) * layout.timeBase));

        // The trigger edge at 0; the square waves as they were put in.
        const auto trigger = changesOf(all, 2);
        auto atZero = std::find_if(trigger.begin(), trigger.end(), [](auto& c) { return c.first == 0; });
        ASSERT_NE(atZero, trigger.end()) << "no change of the trigger channel at time 0";
        EXPECT_EQ(atZero->second, '1');
        expectSquare(all, 2, layout.triggerHz, start);
        if (layout.podBHz > 0)
            expectSquare(all, 10, layout.podBHz, start);
        // The trigger sits where the position puts it: half the capture before it.
        EXPECT_NEAR(double(-start), double(instants) / 2 * layout.timeBase, layout.timeBase * 4);
    }
}

TEST_F(MsoCaptureTest, RollModeStreamsTheFifoIntoTheStoreFromTimeZero) {
    makeDevice();
    mso->setLogicInput(2, square(5.0));   // 10 samples high, 10 low at 100 Hz
    mso->setLogicInput(12, square(12.5)); // 4 and 4
    acquisition(7, 0, 0);                 // 100 Hz: roll
    ASSERT_TRUE(app->Run_Thread_Device());
    ASSERT_TRUE(ui.waitShown(80));
    ASSERT_TRUE(app->Stop_Thread_Device(0));

    // The store holds the ring as the last read left it: the oldest sample at time 0.
    const ValueChangeStore& s = *block->pSharedMem;
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    EXPECT_DOUBLE_EQ(s.TimeBase, 1e7);
    ASSERT_GE(app->Capture().ringCount(), 5 * 60);
    const std::int64_t samples = (app->Capture().ringCount() + 4) / 5;
    const std::int64_t slot0 = app->Capture().ringStart() / 5;
    std::vector<std::uint8_t> ordered;
    for (std::int64_t i = 0; i < samples; ++i) {
        const std::int64_t at = 5 * ((slot0 + i) % (app->Capture().captureBytes() / 5));
        ordered.insert(ordered.end(), app->Capture().captureBuffer().begin() + at,
                       app->Capture().captureBuffer().begin() + at + 5);
    }
    const auto all = storedChanges(s);
    EXPECT_EQ(all, capture::plainReading(
                       ordered, samples, 1,
                       [](std::uint64_t w, int) {
                           return capture::InstantBits{w & 0xFFFFFFF, 28};
                       },
                       [](std::int64_t n) { return n * 10'000'000; }));
    EXPECT_EQ(s.ChangeTime[0], 0);
    EXPECT_EQ(s.EndTime, samples * 10'000'000);
    // No record of the stream is lost: the square waves keep their rhythm across the reads.
    const auto ch2 = changesOf(all, 2);
    const auto ch12 = changesOf(all, 12);
    ASSERT_GT(ch2.size(), 4u);
    for (std::size_t i = 2; i < ch2.size(); ++i)
        EXPECT_EQ(ch2[i].first - ch2[i - 1].first, 100'000'000);
    for (std::size_t i = 2; i < ch12.size(); ++i)
        EXPECT_EQ(ch12[i].first - ch12[i - 1].first, 40'000'000);
}

// The changes a store holds of stream samples first .. records - 1, T apart, of a logic input that
// steps between low and high at the samples of `steps` (low before the first): the first sample,
// then each change.
std::vector<std::pair<std::int64_t, std::uint8_t>>
steppedChanges(const std::vector<std::int64_t>& steps, std::int64_t records, std::int64_t first, std::int64_t T) {
    std::vector<std::pair<std::int64_t, std::uint8_t>> out;
    for (std::int64_t n = first; n < records; ++n) {
        const std::uint8_t level = (std::upper_bound(steps.begin(), steps.end(), n) - steps.begin()) % 2 ? '1' : '0';
        if (out.empty() || out.back().second != level)
            out.emplace_back(n * T, level);
    }
    return out;
}

// A roll stream that has run longer than its ring keeps each sample at the time it was taken,
// counted from the stream's start: at 100 Hz and 2K, after 2,048 + 100 records the ring's oldest
// sample is sample 100, at 1 s. Inside its ring, and just full, it starts at 0; a reprogrammed
// stream starts afresh at 0. The store (its end entry included) and a document keep those times.
TEST_F(MsoCaptureTest, ARollStreamPastItsRingKeepsEachSampleAtTheTimeItWasTaken) {
    makeDevice();
    constexpr std::int64_t T = 10'000'000; // 100 Hz
    constexpr int source = 5;              // pod A channel 5
    // High at sample 40, low at 1,200, high at 2,100, low at the last, 2,147.
    const std::vector<std::int64_t> steps = {40, 1200, 2100, 2147};
    mso->setLogicInput(source, mso->streamRecordSteps(steps, 0.0, 3.3));
    acquisition(7, 0, 0); // 100 Hz, 2K: roll
    const std::int64_t ring = Convert_Memory_Number_To_Size(0);
    ASSERT_EQ(ring, 2048);

    watchRoll(source);
    using Shown = RollShown;
    auto shownWhenFed = [&](std::int64_t records) { return this->shownWhenFed(records, T); };
    auto expected = [&](std::int64_t records, std::int64_t first) { return steppedChanges(steps, records, first, T); };

    mso->limitStream(0);
    ASSERT_TRUE(app->Run_Thread_Device());
    struct Fed {
        std::int64_t records;
        std::int64_t firstSample; // the ring's oldest
    };
    for (const Fed& f : {Fed{1000, 0}, Fed{ring, 0}, Fed{ring + 100, 100}}) {
        SCOPED_TRACE(f.records);
        const Shown s = shownWhenFed(f.records);
        EXPECT_EQ(s.first, f.firstSample * T);
        EXPECT_EQ(s.endEntry, f.records * T) << "the end entry";
        EXPECT_EQ(s.changes, expected(f.records, f.firstSample));
    }

    // Reprogrammed, the stream starts afresh from 0: its first 600 samples, then past its ring again.
    mso->limitStream(0);
    logicTrigger(2); // a new trigger: programmed again
    app->ReConfigEvent()->set();
    {
        const Shown s = shownWhenFed(600);
        EXPECT_EQ(s.first, 0);
        EXPECT_EQ(s.changes, expected(600, 0));
    }
    EXPECT_EQ(shownWhenFed(ring + 100).first, 100 * T);
    ASSERT_TRUE(app->Stop_Thread_Device(0));
    ASSERT_TRUE(ui.frameIdle());
    ui.onCapture = nullptr;
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(*block->pSharedMem));
    Device& opened = addDevice(identityOf(*plugMso(9)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(*app, block, *opened.app, opened.block.get()));
    EXPECT_EQ(changesOf(storedChanges(*opened.block->pSharedMem), source), expected(ring + 100, 100));
}

// A memory depth changed during the roll stream (the page's memory box while it rolls) gives the
// ring its new size: the stream starts afresh from 0 in a ring of 2,048 samples, which keeps the
// newest of them, each at the time it was taken, after a ring of 4,096 had wrapped.
TEST_F(MsoCaptureTest, AMemoryDepthChangedDuringTheRollStreamStartsItAfreshInARingOfTheNewSize) {
    makeDevice();
    constexpr std::int64_t T = 10'000'000; // 100 Hz
    constexpr int source = 5;              // pod A channel 5
    const std::vector<std::int64_t> steps = {40, 1200, 2200, 2300};
    mso->setLogicInput(source, mso->streamRecordSteps(steps, 0.0, 3.3));
    acquisition(7, 1, 0); // 100 Hz, 4K: roll
    watchRoll(source);

    mso->limitStream(0);
    ASSERT_TRUE(app->Run_Thread_Device());
    // Fed in two parts: the instrument's FIFO keeps 4,096 records.
    EXPECT_EQ(shownWhenFed(2000, T).first, 0);
    EXPECT_EQ(shownWhenFed(4096 + 50, T).first, 50 * T);
    EXPECT_EQ(app->Capture().rollSamplesDropped(), 50);

    mso->limitStream(0);
    settings([](CVemora_MApp& a) { // 2K
        a.Setting().MemoryNumber = 0;
        a.Setting().TriggerBarPos = CalTriggerBarPosFromPercent(2048, 50.0f);
    });
    app->ReConfigEvent()->set();
    {
        const RollShown s = shownWhenFed(600, T);
        EXPECT_EQ(s.first, 0);
        EXPECT_EQ(s.changes, steppedChanges(steps, 600, 0, T));
    }
    {
        const RollShown s = shownWhenFed(2048 + 300, T);
        EXPECT_EQ(s.first, 300 * T);
        EXPECT_EQ(s.endEntry, (2048 + 300) * T) << "the end entry";
        EXPECT_EQ(s.changes, steppedChanges(steps, 2048 + 300, 300, T));
    }
    ASSERT_TRUE(app->Stop_Thread_Device(0));
    ASSERT_TRUE(ui.frameIdle());
    ui.onCapture = nullptr;
    EXPECT_EQ(app->Capture().ringCount(), 5 * 2048);
    EXPECT_EQ(app->Capture().rollSamplesDropped(), 300);
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(*block->pSharedMem));
}

// The instrument's FIFO keeps 4,096 records, 163.84 s at 25 Hz; when the program reads it later the
// instrument drops the oldest and says so. At 25 Hz and 8K (327.68 s), 50 s of stream read, then
// the thread held for 200 s (the main window keeps the store), then 30 s more: samples 1,250 to
// about 2,154 were lost. The store keeps the samples before the loss (from 0, pod A channel 5's rise
// taken at sample 1,000 at 40.00 s), every logic input reads 'x' from 50.00 s to the first sample
// the FIFO kept, the analog trace holds its level there (no record), the samples after it lie at the
// times they were taken (channel 5's fall taken at sample 5,000 at 200.00 s), and the store ends at
// about 280 s; a document keeps it all.
TEST_F(MsoCaptureTest, ARollStreamThatLostRecordsKeepsTheSamplesBeforeTheLossAndMarksTheLostStretch) {
    makeDevice();
    constexpr std::int64_t T = 40'000'000; // 25 Hz
    constexpr std::int64_t read = 1250;    // 50 s
    constexpr std::int64_t rise = 1000, fall = 5000;
    constexpr int source = 5;
    mso->setLogicInput(source, mso->streamRecordSteps({rise, fall}, 0.0, 3.3));
    acquisition(5, 2, 0); // 25 Hz, 8K: roll
    // The test is the main window: it takes the store itself.
    ui.frameMode = capture::FakeUi::Frame::Ignore;
    std::size_t announced = 0;
    const auto takeNext = [&] {
        if (!ui.pumpUntil([&] { return ui.count(corvanta::WMU_DEVICE_NEW_DATA) > announced; }))
            return false;
        ++announced;
        return ui.pumpUntil([&] { return corvanta::StoreHandOver::tryTakeForRead(block); });
    };

    mso->limitStream(read);
    ASSERT_TRUE(app->Run_Thread_Device());
    ASSERT_TRUE(ui.pumpUntil([&] { return ui.count(corvanta::WMU_DEVICE_NEW_DATA) > 0; }));
    // Fed 50 s, held until 250 s, then 30 s more: 280 s.
    ASSERT_TRUE(corvanta::testing::holdUpTheStream(*mso, block, T, takeNext, read, 6250, 7000));
    ASSERT_TRUE(app->Stop_Thread_Device(0));

    const ValueChangeStore& s = *block->pSharedMem;
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    EXPECT_NEAR(static_cast<double>(s.EndTime), 7000.0 * T, 50.0 * T) << "about 280 s";
    const auto all = storedChanges(s);
    // The first sample after the loss, where the logic inputs are written again: the oldest the
    // FIFO kept when the thread read it again, at about 250 s - 163.84 s.
    const auto quiet = changesOf(all, 0);
    ASSERT_EQ(quiet.size(), 3u);
    const std::int64_t after = quiet[2].first;
    EXPECT_GE(after, (6250 - 4096) * T);
    EXPECT_LT(after, (6250 - 4096 + 25) * T);
    EXPECT_EQ(after % T, 0);
    using Changes = std::vector<std::pair<std::int64_t, std::uint8_t>>;
    for (int logic = 0; logic < 18; ++logic) {
        SCOPED_TRACE(logic);
        const Changes expected =
            logic == source ? Changes{{0, '0'}, {rise * T, '1'}, {read * T, 'x'}, {after, '1'}, {fall * T, '0'}}
                            : Changes{{0, '0'}, {read * T, 'x'}, {after, '0'}};
        EXPECT_EQ(changesOf(all, logic), expected);
    }
    // The analog bits (their noise included) never read 'x', and nothing of them is written over
    // the lost stretch: the trace holds its level there.
    std::int64_t analog = 0;
    for (const auto& [time, id, level] : all) {
        if (id < 18)
            continue;
        ++analog;
        EXPECT_TRUE(level == '0' || level == '1') << "source " << id << " at " << time;
        EXPECT_FALSE(time >= read * T && time < after) << "source " << id << " at " << time;
    }
    EXPECT_GT(analog, 10);

    Device& opened = addDevice(identityOf(*plugMso(9)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(*app, block, *opened.app, opened.block.get()));
    EXPECT_EQ(storedChanges(*opened.block->pSharedMem), all);
    EXPECT_EQ(opened.block->pSharedMem->EndTime, s.EndTime);
}

TEST_F(MsoCaptureTest, TheDeepestCaptureFitsWhenItsChangesDoAndIsCutAndMarkedWhenNot) {
    makeDevice();
    mso->setLogicInput(2, square(10e3)); // 400 edges in 2M samples at 100 MHz
    acquisition(25, 10, 2);
    logicTrigger(2);
    settings([](CVemora_MApp& a) { a.Setting().InputMode = 0; }); // grounded: the analog bits stay put
    ASSERT_TRUE(singleCapture());
    ASSERT_EQ(app->Capture().captureSamples(), 2'097'152);
    {
        const ValueChangeStore& s = *block->pSharedMem;
        EXPECT_FALSE(corvanta::storeCaptureCut(block));
        EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
        const auto all = storedChanges(s);
        expectSquare(all, 2, 10e3, s.ChangeTime[0]);
        EXPECT_EQ(s.EndTime, s.ChangeTime[0] + 10 * app->Capture().captureSamples());
        EXPECT_EQ(capture::levelAt(all, 2, 0), '1');
    }

    // A noisy analog trace changes at nearly every sample: far more than the store holds.
    mso->setAnalogInput(Signal::sine(1e5, 1.0));
    mso->setNoise(3.0);
    settings([](CVemora_MApp& a) { a.Setting().InputMode = 1; });
    ASSERT_TRUE(singleCapture());
    const ValueChangeStore& s = *block->pSharedMem;
    EXPECT_TRUE(corvanta::storeCaptureCut(block));
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    EXPECT_LE(s.TimeWriteCount, ValueChangeStore::MaxTimeRecords);
    EXPECT_LE(s.ValueWriteCount, ValueChangeStore::ValueSlots);
    EXPECT_EQ(s.EndTime, block->CaptureCutTime); // nothing is shown past the cut
    EXPECT_GT(s.EndTime, s.ChangeTime[0]);
}

TEST_F(MsoCaptureTest, AConstantGroundedCaptureIsOneInstantOfEverySource) {
    makeDevice();
    mso->setLogicInput(3, Signal::dc(3.3));
    acquisition(25, 0, 2);
    settings([](CVemora_MApp& a) {
        a.Setting().InputMode = 0;
        a.Setting().TriggerSource = 1;
        a.Setting().DSOTriggerCondition = 0; // any level: triggers at once
        a.SetThisDeviceVoltageCursorVoltage(0, 0.1, 0, 0);
    });
    ASSERT_TRUE(singleCapture());
    const ValueChangeStore& s = *block->pSharedMem;
    ASSERT_EQ(s.TimeWriteCount, 1);
    ASSERT_EQ(s.ValueWriteCount, 28);
    EXPECT_EQ(s.EndTime, s.ChangeTime[0] + 10 * 2048);
    EXPECT_EQ(s.ChangeTime[1], s.EndTime);
    // Grounded: the analog bits show the DC-offset code.
    const unsigned code = static_cast<unsigned>(app->GetThisDeviceDCOffsetIntValue(0));
    for (int v = 0; v < 28; ++v) {
        EXPECT_EQ(s.ValueSourceId[v], v);
        const bool high = v < 18 ? v == 3 : ((code >> (v - 18)) & 1) != 0;
        EXPECT_EQ(s.ValueLevel[v], high ? '1' : '0') << "source " << v;
    }
    EXPECT_EQ(std::count(app->Capture().analogData().begin(), app->Capture().analogData().end(), code), 2048);
}

TEST_F(MsoCaptureTest, InterpolatedCapturesStoreFiveInstantsPerSampleWithTheLogicOnTheSamples) {
    makeDevice();
    mso->setAnalogInput(Signal::sine(2e6, 1.5));
    mso->setNoise(0.0);
    mso->setLogicInput(2, square(1e6));
    acquisition(25, 0, 2);
    logicTrigger(2);
    settings([](CVemora_MApp& a) {
        a.Setting().InterpolationOn = 1;
        a.Setting().VoltPerDivIndex = 3;
    });
    ASSERT_TRUE(singleCapture());
    const ValueChangeStore& s = *block->pSharedMem;
    EXPECT_DOUBLE_EQ(s.TimeBase, 2.0);
    const auto all = storedChanges(s);
    const std::int64_t start = s.ChangeTime[0];
    EXPECT_EQ(start, -10 * 1024);
    EXPECT_EQ(s.EndTime, start + 2 * 10240);
    // At each captured sample the analog value is the sample's own; logic changes only there.
    for (std::int64_t n = 0; n < 2048; n += 97) {
        unsigned value = 0;
        for (int b = 0; b < 10; ++b)
            value |= (capture::levelAt(all, 18 + b, start + 10 * n) == '1' ? 1u : 0u) << b;
        EXPECT_EQ(value, app->Capture().analogData()[std::size_t(n)]) << "sample " << n;
    }
    for (const auto& [t, source, level] : all) {
        if (source < 18) {
            EXPECT_EQ((t - start) % 10, 0) << "logic change between samples at " << t;
        }
    }
    // Between the samples the interpolated values move: more analog changes than samples.
    EXPECT_GT(std::count_if(all.begin(), all.end(), [](const Change& c) { return std::get<1>(c) >= 18; }), 2048);
}

} // namespace

// The widest layouts at the largest memory, saved as a document holds them and read into a device
// made afresh for the document: every record comes back and the reader has nothing to tell, also
// after the memory and the rate were changed once the capture was taken (the capture keeps its own
// sample step).
TEST_F(MsoCaptureTest, TheWidestLayoutsAtTheLargestMemoryReopenWholeFromADocument) {
    makeDevice();
    struct Widest {
        const char* name;
        int frequencyIndex;
        bool fast400;
        double timeBase;
        int instantsPerWord;
    };
    const Widest layouts[] = {{"double 200 MHz", 26, false, 5.0, 2}, {"400 MHz", 27, true, 2.5, 4}};
    int instrument = 9;
    for (const Widest& layout : layouts) {
        SCOPED_TRACE(layout.name);
        mso->setFastClockIs400MHz(layout.fast400);
        mso->setLogicInput(2, square(10e3));
        acquisition(layout.frequencyIndex, 10, 2);
        logicTrigger(2);
        settings([](CVemora_MApp& a) { a.Setting().InputMode = 0; }); // grounded: the analog bits stay put
        ASSERT_TRUE(singleCapture());
        ASSERT_EQ(app->Capture().captureSamples(), 2'097'152);
        const ValueChangeStore& s = *block->pSharedMem;
        ASSERT_FALSE(corvanta::storeCaptureCut(block));
        EXPECT_DOUBLE_EQ(s.TimeBase, layout.timeBase);
        EXPECT_EQ(s.EndTime - s.ChangeTime[0],
                  std::llround(2'097'152.0 * layout.instantsPerWord * layout.timeBase)); // the whole memory
        Device& fresh = addDevice(identityOf(*plugMso(instrument++)));
        EXPECT_TRUE(corvanta::testing::reopensWhole(*app, block, *fresh.app, fresh.block.get()));

        // The memory and the rate changed after the capture was taken.
        acquisition(25, 0, 2);
        Device& later = addDevice(identityOf(*plugMso(instrument++)));
        EXPECT_TRUE(corvanta::testing::reopensWhole(*app, block, *later.app, later.block.get()));
    }
}
