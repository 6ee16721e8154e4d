// The generator run in the program for a measured time: its FC0 readings lie in its store over the
// time it ran, on the device clock every instrument runs on, one record per reading taken.
#include "CellText.h"
#include "ProgramTestSupport.h"

#include "fg/FG6040App.h"
#include "shell/MenuTemplates.h"
#include "store/StoreHandOver.h"
#include "store/ValueChangeStore.h"
#include "text/PatternText.h"
#include "usb/Clock.h"
#include "usb/sim/FgInstrument.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace cmd = corvanta::shell::cmd;
using corvanta::usbsim::FgInstrument;
using corvanta::usbsim::Signal;

namespace {

class ProgramGeneratorRun : public CapturingProgramTest {
protected:
    // The program started with a generator alone, once the generator's page exists.
    void startGenerator(CY_WriterApp& app) {
        frame = startSized(app, "fg", 1);
        ASSERT_NE(frame, nullptr);
        device = GetDevicePtr(0);
        fg = static_cast<CFG6040App*>(device->pDeviceApp);
        ASSERT_TRUE(waitUntil([this] { return fg->NormalPage() != nullptr; }, 15000));
        sim = instrument<FgInstrument>(app, "fg");
        ASSERT_NE(sim, nullptr);
    }
    CMainFrame* frame = nullptr;
    SharedMemControlHandle* device = nullptr;
    CFG6040App* fg = nullptr;
    std::shared_ptr<FgInstrument> sim;
};

// A square wave on FC0's low-frequency input whose frequency rises from t0 (device clock, seconds)
// on, so that every gate counts more than the one before and no two readings are alike.
Signal risingSquare(double t0, double startHz, double risePerSecond) {
    return Signal::custom([t0, startHz, risePerSecond](double t) {
        const double s = std::max(0.0, t - t0);
        const double cycles = startHz * s + 0.5 * risePerSecond * s * s;
        return cycles - std::floor(cycles) < 0.5 ? 5.0 : 0.0;
    });
}

// The generator's output runs at 1 MHz, which FC1 counts five times a second, while FC0 counts a
// rising frequency in the automatic range, with the 10 ms gate and with the 1 s gate, each for ten
// seconds measured on the device clock from the moment the instrument started (Run All first powers
// it up, as it does every instrument, which takes a while) to a reading just taken. The store then
// holds one record per reading taken (none lost, none doubled by the passes in which only FC1
// finished) and its readings span the time the generator ran, within 5 %: the generator's row keeps
// step with every other instrument's.
TEST_F(ProgramGeneratorRun, ItsReadingsSpanTheTimeItRanOneRecordEach) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startGenerator(app));
    const std::shared_ptr<corvanta::Clock> clock = corvanta::deviceClock();

    const struct {
        const char* name;
        int automatic;
        int gateIndex;
        double startHz;
        double risePerSecond;
        std::uint64_t fewestReadings;
    } gates[] = {
        {"automatic", 1, 5, 12e3, 1e3, 50}, // 100 ms gates of at least 1200 counts, 100 more each gate
        {"10 ms", 0, 8, 10e3, 25e3, 50},    // 100 counts and more, 2.5 more each gate
        {"1 s", 0, 2, 1e3, 100.0, 8},
    };
    constexpr std::int64_t kRunNs = 10'000'000'000;
    for (const auto& gate : gates) {
        SCOPED_TRACE(gate.name);
        {
            std::lock_guard lock(fg->SettingsMutex());
            auto& s = fg->Setting();
            s.bFC0LowFreqInput = 1;
            s.nFC0Quantity = 0; // frequency
            s.bFC0AutoMode = gate.automatic;
            s.nFC0GateIndex = gate.gateIndex;
            s.nRunType = 0;
            s.nIncrementMode = 0;   // the output starts with the programming
            s.ulStartWord = 335544; // 1 MHz: FC1's 200 ms gate
        }
        FgInstrument::Inputs inputs = sim->inputs();
        inputs.lowFrequency =
            risingSquare(static_cast<double>(clock->nowNs()) * 1e-9, gate.startHz, gate.risePerSecond);
        sim->setInputs(inputs);

        const std::uint64_t readingsBefore = fg->FC0Reading().number;
        const std::int64_t asked = clock->nowNs();
        ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
        // The instrument's own word for when it started: its output's start pulse, programmed
        // together with the counters.
        std::int64_t started = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                started = static_cast<std::int64_t>(std::llround(sim->outputStart() * 1e9));
                return started >= asked;
            },
            15000));
        ASSERT_TRUE(waitUntil([&] { return clock->nowNs() - started >= kRunNs; },
                              static_cast<int>(kRunNs / 1'000'000) + 30000));
        const std::uint64_t readingsThen = fg->FC0Reading().number;
        ASSERT_TRUE(waitUntil([&] { return fg->FC0Reading().number > readingsThen; }, 15000));

        // The store and the count of readings taken at one moment: FC0 is read and streamed only
        // while the device thread holds the store.
        ASSERT_TRUE(waitUntil([this] { return corvanta::StoreHandOver::tryTakeForRead(device); }, 15000));
        const std::int64_t ran = clock->nowNs() - started;
        const std::uint64_t taken = fg->FC0Reading().number - readingsBefore;
        const ValueChangeStore& st = *device->pSharedMem;
        const std::int64_t records = st.readableTimeCount();
        const std::int64_t first = records > 0 ? st.ChangeTime[0] : -1;
        const std::int64_t last = records > 0 ? st.ChangeTime[records - 1] : -1;
        const std::int64_t end = st.EndTime;
        const double period = st.TimeBase;
        device->hExecEvent->set();
        EXPECT_EQ(fg->GetThisDeviceRunStatus(), 1);

        EXPECT_GE(taken, gate.fewestReadings);
        EXPECT_EQ(records, static_cast<std::int64_t>(taken)) << "one record per reading taken";
        EXPECT_NEAR(static_cast<double>(last), static_cast<double>(ran), 0.05 * static_cast<double>(ran))
            << "the readings span the time the generator ran";
        EXPECT_GE(first, 0);
        EXPECT_LT(first, last);
        EXPECT_EQ(static_cast<double>(end - last), period) << "the last reading is as wide as a gate";

        ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
        ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 15000));
    }
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// FC0 counts a rising frequency with its 100 ms gate, so no two readings are alike and the last one
// has a time record of its own. After the run the store ends at the stop, which came within a gate
// of that reading (the instrument counted nothing after it), and the pane shows the reading's value
// in its box, from the time it was read to that end.
TEST_F(ProgramGeneratorRun, TheLastReadingShowsItsValueInABoxUpToTheStop) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startGenerator(app));
    constexpr std::int64_t kGateNs = 100'000'000;
    {
        std::lock_guard lock(fg->SettingsMutex());
        auto& s = fg->Setting();
        s.bFC0LowFreqInput = 1;
        s.nFC0Quantity = 0; // frequency
        s.bFC0AutoMode = 0;
        s.nFC0GateIndex = 5; // 100 ms
        s.nRunType = 0;
    }
    FgInstrument::Inputs inputs = sim->inputs();
    inputs.lowFrequency = risingSquare(static_cast<double>(corvanta::deviceClock()->nowNs()) * 1e-9, 1e3, 2e3);
    sim->setInputs(inputs);
    const std::uint64_t before = fg->FC0Reading().number;
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([&] { return fg->FC0Reading().number >= before + 6; }, 30000));
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(
        waitUntil([this] { return Get_All_Device_Run_Status() == 0 && !frame->renderChain().storeHolder(); }, 15000));

    // The last reading as the store holds it: its time, its value (bit n from source n) and the end.
    ASSERT_TRUE(waitUntil([this] { return corvanta::StoreHandOver::tryTakeForRead(device); }, 15000));
    const ValueChangeStore& st = *device->pSharedMem;
    const std::int64_t records = st.readableTimeCount();
    ASSERT_GE(records, 2);
    const std::int64_t last = st.ChangeTime[records - 1];
    const std::int64_t end = st.EndTime;
    std::uint32_t value = 0;
    for (std::int64_t t = 0; t < records; ++t)
        for (std::int64_t v = st.FirstValueIndex[t]; v < st.FirstValueIndex[t + 1]; ++v) {
            const std::uint32_t bit = 1u << st.ValueSourceId[v];
            value = st.ValueLevel[v] == '1' ? (value | bit) : (value & ~bit);
        }
    device->hExecEvent->set();
    EXPECT_GT(end, last);
    EXPECT_LE(end - last, kGateNs) << "the store ends at the stop, within a gate of the last reading";
    EXPECT_GT(value, 100u) << "a gate of a kilohertz and more counts a hundred and more";

    // The pane around the last reading: the box five divisions wide, in the middle.
    SignalLabel* counter = labelOf(device, "Logic AnalyzerPOD A");
    ASSERT_NE(counter, nullptr);
    frame->OnZoomAllToFit();
    pane = frame->pane(0, 0);
    ASSERT_NE(pane, nullptr);
    std::int64_t centre = last + (end - last) / 2;
    pane->SetViewScale(14, &centre);
    pane->ZoomKeepCentre(std::max<std::int64_t>((end - last) / 5, 1));
    frametest::settle(50);
    img = paneread::bitmap(*pane);
    ASSERT_FALSE(img.isNull());
    ASSERT_TRUE(counter->OnScreen[0]);
    saveScreenshot(*frame, QStringLiteral("fg-last-reading.png"));
    const int x1 = xOf(last), x2 = xOf(end);
    ASSERT_GT(x2 - x1, 100) << "the box is wide enough for its value";
    ASSERT_TRUE(x1 > 0 && x2 < img.width());
    const int top = paneread::py(counter->RowEdge[0] + counter->RowParam[0]);
    const int bottom = paneread::py(counter->RowEdge[0]);
    // The outline runs along the box's top and bottom.
    int outlined = 0;
    for (int x = x1 + (x2 - x1) / 4; x < x2 - (x2 - x1) / 4; ++x)
        outlined += paneread::columnHas(img, x, top - 1, top + 1, counter->BusColor) &&
                            paneread::columnHas(img, x, bottom - 1, bottom + 1, counter->BusColor)
                        ? 1
                        : 0;
    EXPECT_EQ(outlined, (x2 - x1) - 2 * ((x2 - x1) / 4));
    // The value written in the box, as the label shows values.
    std::string bits;
    for (int b = 23; b >= 0; --b)
        bits += ((value >> b) & 1) ? '1' : '0';
    std::string text;
    corvanta::BitsToPatternText(counter->TextMode, bits, text);
    QFont font;
    ASSERT_TRUE(pane->LockMemoryDC());
    font = pane->memoryBitmap()->font;
    pane->UnlockMemoryDC();
    const QRgb cellRgb = corvanta::toQColor(counter->Fill ? counter->BusFillColor : counter->BackColor).rgb();
    const QRect cell(QPoint(x1, top), QPoint(x2, bottom));
    EXPECT_GT(corvanta::test::cellTextOverlap(img, cell, font, corvanta::toQColor(counter->TextColor), cellRgb,
                                              QString::fromStdString(text)),
              0.75)
        << "value " << text;
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
