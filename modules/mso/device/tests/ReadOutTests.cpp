// The trigger searches, the interpolation and the writers of the read-out on made-up captures.
#include "MsoTestFixture.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/LevelChangeWriter.h"
#include "kit/ModuleHost.h"
#include "kit/VoltageCursorData.h"
#include "resources/LanguageBundle.h"
#include "store/tests/StoreChecks.h"

#include <cmath>
#include <numbers>

namespace {

// A device object set up as listed, with its cursors and measurement record, not capturing.
class MsoReadOutTest : public MsoDeviceTest {
protected:
    void SetUp() override {
        MsoDeviceTest::SetUp();
        auto mso = plugMso(1);
        dev = &addDevice(identityOf(*mso));
        app = dev->app.get();
        app->InitialThisDeviceAutoCalResult();
    }
    Device* dev = nullptr;
    CVemora_MApp* app = nullptr;
};

// Samples of straight lines between given points, one value per sample.
std::vector<unsigned> ramp(std::initializer_list<std::pair<int, unsigned>> points) {
    std::vector<unsigned> out;
    auto p = points.begin();
    for (auto next = std::next(p); next != points.end(); ++p, ++next)
        for (int i = p->first; i < next->first; ++i)
            out.push_back(p->second + static_cast<unsigned>(std::lround(double(int(next->second) - int(p->second)) *
                                                                        (i - p->first) / (next->first - p->first))));
    out.push_back(std::prev(points.end())->second);
    return out;
}

// Where the line through the samples crosses level first after from (rising or falling), in
// samples; -1 when it does not.
double crossing(const std::vector<unsigned>& v, std::size_t from, unsigned level, bool rising) {
    for (std::size_t i = std::max<std::size_t>(from, 1); i < v.size(); ++i) {
        const double a = v[i - 1], b = v[i];
        if (rising ? (a < level && b > level) || (a <= level && b > level) : (a > level && b <= level))
            return double(i - 1) + (double(level) - a) / (b - a);
    }
    return -1.0;
}

TEST_F(MsoReadOutTest, TheTriggerSearchPutsTheInterpolatedCrossingAtTimeZero) {
    struct Case {
        const char* name;
        int condition;
        std::uint8_t status;
        std::vector<unsigned> values;
        std::int64_t index;
    };
    const Case cases[] = {
        {"rising just before the trigger sample", 3, 0, ramp({{0, 300}, {95, 500}, {105, 700}, {200, 700}}), 100},
        {"rising after the trigger sample", 3, 0, ramp({{0, 300}, {104, 480}, {110, 700}, {200, 700}}), 100},
        {"rising well before it", 3, 0, ramp({{0, 300}, {90, 500}, {96, 700}, {200, 700}}), 100},
        {"falling", 4, 0, ramp({{0, 800}, {97, 600}, {103, 300}, {200, 300}}), 100},
        {"either edge, rising by the status", 5, 0x60, ramp({{0, 300}, {98, 500}, {102, 700}, {200, 700}}), 100},
        {"either edge, falling by the status", 5, 0x20, ramp({{0, 800}, {99, 600}, {101, 300}, {200, 300}}), 100},
    };
    const std::int64_t step = 100; // 10 MHz: a tenth is 10 ns
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->Setting().DSOTriggerCondition = static_cast<std::uint8_t>(c.condition);
        app->Registers().StatusReg = c.status;
        app->GetThisDeviceVoltageCursorSptr(1)->Voltage = 0.0; // level: code 512
        const std::int64_t correction =
            app->SearchTrigger(c.values.data(), std::int64_t(c.values.size()), c.index, 10, 20, step, 1e-7);
        const bool rising = c.condition == 3 || (c.condition == 5 && (c.status & 0x40));
        const double x = crossing(c.values, std::size_t(c.index - 11), 512, rising);
        ASSERT_GE(x, 0.0);
        const double crossingTime = (x - double(c.index)) * double(step) + double(correction);
        EXPECT_LE(std::abs(crossingTime), double(step) / 10.0) << "correction " << correction;
    }
}

TEST_F(MsoReadOutTest, TheTriggerSearchLeavesTheStartWhenThereIsNothingToFind) {
    const std::vector<unsigned> flat(200, 400);
    const std::vector<unsigned> high(200, 700);
    const std::vector<unsigned> low(200, 300);
    const std::vector<unsigned> lateRise = ramp({{0, 300}, {150, 300}, {160, 700}, {200, 700}});
    struct Case {
        const char* name;
        int condition;
        std::uint8_t status;
        const std::vector<unsigned>* values;
        std::int64_t index;
    };
    const Case cases[] = {
        {"level never crossed", 3, 0, &flat, 100},
        {"rising: above the level all along", 3, 0, &high, 100},
        {"falling: below the level all along", 4, 0, &low, 100},
        {"falling: below from the first sample", 4, 0, &low, 0},
        {"crossing outside the window", 3, 0, &lateRise, 100},
        {"either edge without a trigger in the status", 5, 0x40, &lateRise, 155},
        {"a level condition", 1, 0, &lateRise, 155},
        {"index beyond the capture", 3, 0, &flat, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->Setting().DSOTriggerCondition = static_cast<std::uint8_t>(c.condition);
        app->Registers().StatusReg = c.status;
        EXPECT_EQ(app->SearchTrigger(c.values->data(), std::int64_t(c.values->size()), c.index, 10, 20, 100, 1e-7), 0);
    }
    EXPECT_EQ(app->SearchTrigger(nullptr, 0, 0, 10, 20, 100, 1e-7), 0);
}

TEST_F(MsoReadOutTest, InterpolationCountsTenthsToTheLevel) {
    EXPECT_EQ(CVemora_MApp::InterPolation(0, 4, 100, 5, 50), 5);
    EXPECT_EQ(CVemora_MApp::InterPolation(500, 99, 520, 100, 512), 6);
    EXPECT_EQ(CVemora_MApp::InterPolation(0, 4, 100, 5, 0), 0);
    EXPECT_EQ(CVemora_MApp::InterPolation(0, 4, 100, 5, 200), 10); // never reached
    EXPECT_EQ(CVemora_MApp::InterPolation(0, 5, 100, 5, 50), 0);   // no distance
}

TEST_F(MsoReadOutTest, TheFineTriggerCodeCountsItsLowRunOfOnes) {
    const std::pair<unsigned, int> cases[] = {{0, 0},      {1, 1},         {0b0111, 3},       {0b1011, 2},
                                              {0xFFF, 12}, {0xFFFFFF, 24}, {0xFFFFFFFFu, 24}, {0xFFFFFE, 0}};
    for (const auto& [code, n] : cases)
        EXPECT_EQ(CVemora_MApp::LogicEnCode16(code), n) << code;
}

TEST_F(MsoReadOutTest, SinXOverXInterpolationRebuildsASineAndRepeatsTheEnds) {
    const int count = 200;
    std::vector<unsigned> src(count);
    auto wave = [](double n) { return 512.0 + 300.0 * std::sin(2 * std::numbers::pi * n / 12.0); };
    for (int n = 0; n < count; ++n)
        src[std::size_t(n)] = unsigned(std::lround(wave(n)));
    std::vector<unsigned> dst(5 * count);
    CVemora_MApp::nyquist(src.data(), count, dst.data());
    for (int k = 0; k < 5 * count; ++k) {
        const int n = k / 5;
        if (k % 5 == 0 || n < 10 || n >= count - 10)
            EXPECT_EQ(dst[std::size_t(k)], src[std::size_t(n)]) << k;
        else
            EXPECT_NEAR(double(dst[std::size_t(k)]), wave(k / 5.0), 12.0) << k;
    }
    // Clamped to the converter's codes.
    std::vector<unsigned> full(count);
    for (int n = 0; n < count; ++n)
        full[std::size_t(n)] = n % 2 ? 1023 : 0;
    CVemora_MApp::nyquist(full.data(), count, dst.data());
    for (unsigned v : dst)
        EXPECT_LE(v, 1023u);
}

// Raw words in a buffer of 5 bytes each.
std::vector<std::uint8_t> words(const std::vector<std::uint64_t>& w) {
    std::vector<std::uint8_t> out;
    for (std::uint64_t v : w)
        for (int i = 0; i < 5; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    return out;
}

TEST_F(MsoReadOutTest, DoubleModeEdgesArePlacedByTheTriggerWordsTwoInstants) {
    app->Capture().setCaptureTriggerPos(2);
    struct Case {
        const char* name;
        int channel;
        int condition;
        std::uint8_t status;
        bool first, second; // the channel at the trigger word's two instants
        std::int64_t correction;
    };
    const Case cases[] = {
        {"rising between the instants", 4, 3, 0, false, true, 0},
        {"rising after the word", 4, 3, 0, false, false, -5},
        {"falling between the instants", 11, 4, 0, true, false, 0},
        {"falling after the word", 11, 4, 0, true, true, -5},
        {"either edge, rising", 0, 5, 0x60, false, true, 0},
        {"either edge, falling", 0, 5, 0x20, true, true, -5},
        {"falling on a low channel: nothing to place", 3, 4, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(app->Setting().pTriggerConditions.begin(), app->Setting().pTriggerConditions.end(), 0);
        app->Setting().pTriggerConditions[std::size_t(c.channel)] = static_cast<std::uint8_t>(c.condition);
        app->Registers().StatusReg = c.status;
        const std::uint64_t trigger =
            (std::uint64_t(c.first) << c.channel) | (std::uint64_t(c.second) << (18 + c.channel));
        const auto raw = words({0, 0, trigger, 0});
        EXPECT_EQ(app->SearchLATrigger(nullptr, raw.data(), std::int64_t(raw.size()), 5), c.correction);
    }
    // A rising condition on a channel that is already high looks at the next one.
    std::fill(app->Setting().pTriggerConditions.begin(), app->Setting().pTriggerConditions.end(), 0);
    app->Setting().pTriggerConditions[1] = 3;
    app->Setting().pTriggerConditions[2] = 3;
    const auto raw = words({0, 0, 1u << 1, 0}); // channel 1 high; channel 2 rises after the word
    EXPECT_EQ(app->SearchLATrigger(nullptr, raw.data(), std::int64_t(raw.size()), 5), -5);
    // The trigger word beyond the buffer: nothing read.
    app->Capture().setCaptureTriggerPos(10);
    EXPECT_EQ(app->SearchLATrigger(nullptr, raw.data(), std::int64_t(raw.size()), 5), 0);
}

TEST_F(MsoReadOutTest, TheFastLayoutFindsTheEdgeAmongTheWordsFourInstants) {
    app->Capture().setCaptureTriggerPos(1); // the trigger word is word 2
    std::fill(app->Setting().pTriggerConditions.begin(), app->Setting().pTriggerConditions.end(), 0);
    app->Setting().pTriggerConditions[5] = 3;
    auto instantBits = [](std::initializer_list<int> highInstants) {
        std::uint64_t w = 0;
        for (int r : highInstants)
            w |= std::uint64_t(1) << (9 * r + 5);
        return w;
    };
    const std::pair<std::vector<std::uint64_t>, int> cases[] = {
        {{0, 0, instantBits({0, 1, 2, 3})}, 0},             // rises at the first instant
        {{0, 0, instantBits({2, 3})}, 2},                   // at the third
        {{0, instantBits({3}), instantBits({0, 1, 3})}, 3}, // high from before: the next rise
        {{0, 0, 0}, 0},                                     // none: nothing moved
    };
    for (const auto& [w, expected] : cases) {
        const auto raw = words(w);
        EXPECT_EQ(app->SearchFastLATrigger(raw.data(), std::int64_t(raw.size())), expected);
    }
    app->Setting().pTriggerConditions[5] = 0;
    app->Setting().pTriggerConditions[12] = 3; // pod B is not in this layout
    const auto raw = words({0, 0, ~0ull});
    EXPECT_EQ(app->SearchFastLATrigger(raw.data(), std::int64_t(raw.size())), 0);
}

TEST_F(MsoReadOutTest, TheRollRingIsWrittenOldestFirstFromTimeZeroAcrossItsEnd) {
    SharedMemControlHandle* h = dev->block.get();
    app->Capture().setCaptureLength(10);
    std::vector<std::uint64_t> w(10);
    for (int i = 0; i < 10; ++i)
        w[std::size_t(i)] = std::uint64_t(i) | (std::uint64_t(1) << (18 + i % 10)); // pods count, analog walks
    const auto ring = words(w);
    // Seven samples starting at slot 6: slots 6..9, then 0..2.
    corvanta::StreamTimeline firstSamples; // the stream's first seven samples, all in the ring
    firstSamples.received(7, 7);
    ASSERT_EQ(app->Capture().RealFIFODataToVCD_Format_Normal(h, ring, 30, 35, firstSamples, 1000), 1);
    const ValueChangeStore& s = *h->pSharedMem;
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    EXPECT_EQ(s.TimeBase, 1000.0);
    EXPECT_EQ(s.ChangeTime[0], 0);
    EXPECT_EQ(s.EndTime, 7000);
    const int order[] = {6, 7, 8, 9, 0, 1, 2};
    for (int i = 0; i < 7; ++i)
        for (int b = 0; b < 28; ++b)
            EXPECT_EQ(corvanta::testing::levelAt(s, b, i * 1000), (w[std::size_t(order[i])] >> b) & 1 ? '1' : '0')
                << "sample " << i << " source " << b;
    // The last levels written follow the last sample.
    for (int b = 0; b < 28; ++b)
        EXPECT_EQ(app->Capture().lastLevel(b), (w[2] >> b) & 1 ? '1' : '0');
}

TEST_F(MsoReadOutTest, TheStoreWritersStopAtTheStoreAndReportTheCut) {
    SharedMemControlHandle* h = dev->block.get();
    // Every source toggles at every instant: the value records run out within a capture.
    const std::int64_t samples = ValueChangeStore::ValueSlots / 18 + 10;
    std::vector<std::uint8_t> raw(std::size_t(5 * samples));
    for (std::int64_t k = 0; k < samples; ++k) {
        const std::uint64_t v = k % 2 ? 0xFFFFFFFFFull : 0;
        for (int i = 0; i < 5; ++i)
            raw[std::size_t(5 * k + i)] = std::uint8_t(v >> (8 * i));
    }
    EXPECT_EQ(app->RealDataToVCD_Format_200MHz(h, raw.data(), std::int64_t(raw.size()), -100, 5), 0);
    const ValueChangeStore& s = *h->pSharedMem;
    EXPECT_TRUE(corvanta::storeCaptureCut(h));
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    EXPECT_EQ(s.ValueWriteCount % 18, 0); // whole instants only
    EXPECT_EQ(s.EndTime, h->CaptureCutTime);
    // The next capture starts whole again.
    EXPECT_EQ(app->RealDataToVCD_Format_Normal(h, raw.data(), 50, 0, 10, 0, 0), 1);
    EXPECT_FALSE(corvanta::storeCaptureCut(h));
    EXPECT_EQ(s.TimeWriteCount, 10);
}

} // namespace

// A 2M-sample capture whose every sample changes every source holds far more changes than the
// store: the part kept is the part around the trigger (time 0), and the user hears of the cut once
// for a run of such captures. As later captures keep other spans, the message names none.
TEST_F(MsoReadOutTest, ACaptureLargerThanTheStoreKeepsItsTriggerAndTellsTheCut) {
    SharedMemControlHandle* h = dev->block.get();
    h->hinstHardWareLibrary =
        corvanta::LanguageBundle::loadFrom(std::string(VEMORA_M_TEST_DATA) + "/../../../../../lang", "MSO37128_ENU");
    ASSERT_TRUE(h->hinstHardWareLibrary);
    std::vector<std::string> told;
    corvanta::ModuleHost::setNoticeHandler([&told](const std::string& text) { told.push_back(text); });
    const std::int64_t samples = 2 * 1024 * 1024;
    const std::int64_t step = 10;
    const std::int64_t triggerSample = samples / 2;
    std::vector<std::uint8_t> raw(std::size_t(5 * samples));
    for (std::int64_t k = 0; k < samples; ++k) {
        const std::uint64_t v = k % 2 ? 0xFFFFFFFFFull : 0;
        for (int i = 0; i < 5; ++i)
            raw[std::size_t(5 * k + i)] = std::uint8_t(v >> (8 * i));
    }
    const std::int64_t start = -triggerSample * step;

    app->RealDataToVCD_Format_Normal(h, raw.data(), std::int64_t(raw.size()), start, step, 0, 0);
    const ValueChangeStore& s = *h->pSharedMem;
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    ASSERT_GT(s.TimeCount, 0);
    // The trigger lies inside what was kept, with room before and after it.
    EXPECT_LT(s.ChangeTime[0], -1000 * step);
    EXPECT_GT(s.EndTime, 1000 * step);
    EXPECT_EQ(corvanta::testing::levelAt(s, 0, 0), '0'); // sample triggerSample (even): every source low
    EXPECT_EQ(corvanta::testing::levelAt(s, 0, step), '1');
    ASSERT_EQ(told.size(), 1u);
    const std::string message = told[0];
    EXPECT_EQ(message, h->strShowName + ": " + h->hinstHardWareLibrary->loadString(5201));
    // No span in it: not this capture's, nor the next one's below, which keeps another.
    EXPECT_EQ(message.find_first_of("0123456789", h->strShowName.size()), std::string::npos) << message;
    EXPECT_EQ(message.find("%s"), std::string::npos) << message;

    // The next capture of the run is cut too, keeping another span: nothing more is told. One that
    // fits ends the run.
    const std::int64_t firstKept = s.ChangeTime[0];
    app->RealDataToVCD_Format_Normal(h, raw.data(), std::int64_t(raw.size()), 2 * start, 2 * step, 0, 0);
    EXPECT_NE(s.ChangeTime[0], firstKept);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(app->RealDataToVCD_Format_Normal(h, raw.data(), 50, -20, step, 0, 0), 1);
    EXPECT_EQ(s.ChangeTime[0], -20);
    app->RealDataToVCD_Format_Normal(h, raw.data(), std::int64_t(raw.size()), start, step, 0, 0);
    EXPECT_EQ(told.size(), 2u);
    corvanta::ModuleHost::setNoticeHandler(nullptr);
}
