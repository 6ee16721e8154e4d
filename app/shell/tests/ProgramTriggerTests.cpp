// The oscilloscopes' captures in the program as a user meets them: the automatic run type (the
// default) on the generator's steady sine, wired to the analog input, and the deepest memory with
// the generator wired. Each capture is read as the
// main window is told of it: its store and the device's forced-trigger mark, while the device
// waits for the capture to be shown before it takes the next one.
#include "ProgramTestSupport.h"

#include "device/Vemora_MApp.h"
#include "dso/DSO5300App.h"
#include "dso/pages/DsoPageDevice.h"
#include "fg/FG6040App.h"
#include "messages/Messages.h"
#include "pages/MsoPageDevice.h"
#include "shell/MenuTemplates.h"
#include "shell/WindowMessageSink.h"
#include "store/DeviceCodes.h"
#include "store/ValueChangeStore.h"
#include "usb/Clock.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/FgInstrument.h"
#include "usb/sim/MsoInstrument.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace cmd = corvanta::shell::cmd;
using corvanta::usbsim::DsoInstrument;
using corvanta::usbsim::FgInstrument;
using corvanta::usbsim::MsoInstrument;

namespace {

// One capture as the main window was told of it.
struct Seen {
    bool forced = false;
    std::vector<std::int64_t> times; // the time records (ns, 0 the trigger)
    std::vector<int> codes;          // the analog code from each time record on
};

// The analog trace of a bus from the store: its members' bits put together at every time record.
void readTrace(const ValueChangeStore& st, const std::map<int, int>& bitOfSource, Seen& seen) {
    const std::int64_t records = st.readableTimeCount();
    int code = 0;
    for (std::int64_t i = 0; i < records; ++i) {
        for (std::int64_t v = st.FirstValueIndex[i]; v < st.FirstValueIndex[i + 1]; ++v) {
            const auto bit = bitOfSource.find(st.ValueSourceId[v]);
            if (bit == bitOfSource.end())
                continue;
            if (st.ValueLevel[v] == '1')
                code |= 1 << bit->second;
            else
                code &= ~(1 << bit->second);
        }
        seen.times.push_back(st.ChangeTime[i]);
        seen.codes.push_back(code);
    }
}

// The code the trace holds at time t (that of the last record at or before it).
int codeAt(const Seen& seen, std::int64_t t) {
    const auto after = std::upper_bound(seen.times.begin(), seen.times.end(), t);
    if (after == seen.times.begin())
        return seen.codes.front();
    return seen.codes[static_cast<std::size_t>(after - seen.times.begin() - 1)];
}

// Why a capture of a sine around 0 V does not cross 0 V in the direction asked within two sample
// periods of t = 0; empty when it does. The 0 V code is the middle of the sine's codes (the capture
// holds periods of it), not the program's reading of its own scale; the crossing is that of a
// straight line fitted to the samples of ten periods on either side of t = 0 (the sine is nearly
// straight there), so the converter's noise does not move it.
std::string crossingFault(const Seen& seen, bool rising, double periodNs) {
    if (seen.codes.size() < 16)
        return "the capture holds " + std::to_string(seen.codes.size()) + " records";
    // The sine's bottom and top as the percentiles near them: the noise's extremes do not move them.
    std::vector<int> sorted = seen.codes;
    std::sort(sorted.begin(), sorted.end());
    const int bottom = sorted[sorted.size() / 100], top = sorted[sorted.size() - 1 - sorted.size() / 100];
    const double middle = (bottom + top) / 2.0;
    // The samples lie on a grid through the record times (a sample without a record of its own
    // repeats the one before).
    const auto first = std::lower_bound(seen.times.begin(), seen.times.end(), 0);
    const double grid = first == seen.times.end() ? 0.0 : static_cast<double>(*first);
    const double origin = grid - std::floor(grid / periodNs) * periodNs;
    double n = 0, st = 0, sc = 0, stt = 0, stc = 0;
    for (int k = -10; k <= 10; ++k) {
        const double t = origin + k * periodNs;
        const double c = codeAt(seen, static_cast<std::int64_t>(std::llround(t)));
        n += 1;
        st += t;
        sc += c;
        stt += t * t;
        stc += t * c;
    }
    const double slope = (n * stc - st * sc) / (n * stt - st * st);
    const double offset = (sc - slope * st) / n;
    const double crossing = slope != 0.0 ? (middle - offset) / slope : 1e300;
    if ((rising ? slope > 0.0 : slope < 0.0) && std::fabs(crossing) <= 2.0 * periodNs)
        return {};
    std::ostringstream why;
    why << "codes " << bottom << ".." << top << ", " << slope * periodNs << " codes per sample, the middle crossed at "
        << crossing / periodNs << " sample periods";
    return why.str();
}

// Watches the captures of one device as the main window is told of them.
class CaptureWatch {
public:
    CaptureWatch(CMainFrame* frame, SharedMemControlHandle* device, std::function<bool()> forcedMark,
                 std::map<int, int> bitOfSource)
        : m_frame(frame), m_device(device), m_forced(std::move(forcedMark)), m_bits(std::move(bitOfSource)) {
        corvanta::shell::WindowMessageSink::instance().addWindow(
            frame, [this](unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam) -> std::intptr_t {
                if (message == corvanta::WMU_DEVICE_NEW_DATA && lParam == reinterpret_cast<corvanta::LParam>(m_device) && m_on)
                    record();
                return m_frame->windowMessage(message, wParam, lParam);
            });
    }
    ~CaptureWatch() {
        if (m_frame)
            corvanta::shell::WindowMessageSink::instance().addWindow(m_frame);
    }

    void start() {
        seen.clear();
        m_on = true;
    }
    void stop() { m_on = false; }
    std::vector<Seen> seen;

private:
    // The device has written the capture, given its store back and waits until it is shown: the
    // store and the mark stay as they are meanwhile.
    void record() {
        Seen capture;
        capture.forced = m_forced();
        readTrace(*m_device->pSharedMem, m_bits, capture);
        seen.push_back(std::move(capture));
    }

    QPointer<CMainFrame> m_frame;
    SharedMemControlHandle* m_device;
    std::function<bool()> m_forced;
    std::map<int, int> m_bits;
    bool m_on = false;
};

// The store sources of an analog trace's bits: bit k of the code is source first + k.
std::map<int, int> analogBits(int first, int bits) {
    std::map<int, int> map;
    for (int k = 0; k < bits; ++k)
        map[first + k] = k;
    return map;
}

constexpr std::size_t kCaptures = 30;

struct SineCase {
    const char* name;
    double hz;
    int timePerDivIndex; // 11: 1 ms, 17: 10 us per division
    double samplePeriodNs;
};
constexpr SineCase kSines[] = {{"1 kHz", 1e3, 11, 4000.0}, {"100 kHz", 100e3, 17, 40.0}};

class ProgramTrigger : public CapturingProgramTest {
protected:
    // A word of the generator for a frequency.
    static unsigned generatorWord(double hz) { return static_cast<unsigned>(std::lround(hz / 2.980233)); }

    void setGenerator(CFG6040App* fg, double hz) {
        std::lock_guard lock(fg->SettingsMutex());
        auto& s = fg->Setting();
        s.nIncrementMode = 0; // the output starts with the programming
        s.ulStartWord = generatorWord(hz);
    }

    // Runs the oscilloscope (with the generator running first, when asked) until `count` captures
    // have been seen (or 60 s went by), then stops everything.
    void runFor(CY_WriterApp& app, CaptureWatch& watch, std::size_t count, corvanta::InstrumentPageDevice& scope,
                CFG6040App* generator) {
        CMainFrame* frame = app.GetMainFrame();
        if (generator) {
            auto sim = instrument<FgInstrument>(app, "fg");
            ASSERT_NE(sim, nullptr);
            const double asked = static_cast<double>(corvanta::deviceClock()->nowNs()) * 1e-9;
            corvanta::InstrumentPageDevice(generator).startAcquisition();
            ASSERT_TRUE(waitUntil([&] { return sim->outputStart() >= asked; }, 15000)) << "the output never started";
        }
        watch.start();
        scope.startAcquisition();
        const bool enough = waitUntil([&] { return watch.seen.size() >= count; }, 60000);
        watch.stop();
        ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
        ASSERT_TRUE(waitUntil(
            [frame] { return Get_All_Device_Run_Status() == 0 && !frame->renderChain().storeHolder(); }, 15000));
        ASSERT_TRUE(enough) << watch.seen.size() << " captures seen";
    }

    static void expectTriggered(const std::vector<Seen>& seen, bool rising, double periodNs) {
        int forced = 0, wrong = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            forced += seen[i].forced;
            const std::string fault = crossingFault(seen[i], rising, periodNs);
            if (!fault.empty()) {
                ++wrong;
                ADD_FAILURE() << "capture " << i << (seen[i].forced ? " (forced)" : "") << ": " << fault;
            }
        }
        EXPECT_EQ(forced, 0) << "of " << seen.size();
        EXPECT_EQ(wrong, 0) << "of " << seen.size();
    }

    // The oscilloscope set up (input, volts/div, source), in the automatic run type: with the
    // generator not running (no crossing) its captures still come, each forced and marked so; then
    // on each sine and edge, every capture is triggered at the crossing. edgeSetting: the page
    // device's analog trigger condition (3 rising, 4 falling); setLevel: the trigger cursor's level.
    void expectEveryCaptureTriggered(CY_WriterApp& app, CaptureWatch& watch, corvanta::InstrumentPageDevice& scope,
                                     CFG6040App* fg, int edgeSetting, const std::function<void(double)>& setLevel,
                                     const QString& screenshot = {}) {
        using Page = corvanta::InstrumentPageDevice;
        ASSERT_EQ(scope.get(Page::RunType), 0) << "auto is the default";
        scope.set(Page::PersistMode, 0); // each capture alone on the screen

        scope.set(Page::TimePerDivIndex, 11);
        scope.updateSampleMode();
        scope.set(edgeSetting, 3);
        setLevel(0.2);
        ASSERT_NO_FATAL_FAILURE(runFor(app, watch, 5, scope, nullptr));
        for (const Seen& capture : watch.seen)
            EXPECT_TRUE(capture.forced);

        setLevel(0.0);
        for (const SineCase& sine : kSines)
            for (const bool rising : {true, false}) {
                SCOPED_TRACE(std::string(sine.name) + (rising ? " rising" : " falling"));
                setGenerator(fg, sine.hz);
                scope.set(Page::TimePerDivIndex, sine.timePerDivIndex);
                scope.updateSampleMode();
                scope.set(edgeSetting, rising ? 3 : 4);
                ASSERT_NO_FATAL_FAILURE(runFor(app, watch, kCaptures, scope, fg));
                expectTriggered(watch.seen, rising, sine.samplePeriodNs);
                if (!screenshot.isEmpty() && sine.hz == 1e3 && rising) {
                    // The last capture as the pane shows it, at the oscilloscope's 1 ms per
                    // division around its trigger.
                    CY_WriterView* pane = app.GetMainFrame()->pane(0, 0);
                    ASSERT_NE(pane, nullptr);
                    std::int64_t centre = 0;
                    pane->SetViewScale(14, &centre);
                    pane->ZoomKeepCentre(1'000'000);
                    frametest::settle(50);
                    saveScreenshot(*pane, screenshot);
                }
            }
    }
};

TEST_F(ProgramTrigger, TheOscilloscopeTriggersOnEveryCaptureOfASineInAutoMode) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "dso,fg>dso.ch1", 2);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    ASSERT_EQ(device->DeviceTypeCode, DEVICE_TYPE_DSO);
    auto* dso = static_cast<CDSO5300App*>(device->pDeviceApp);
    auto* fg = static_cast<CFG6040App*>(GetDevicePtr(1)->pDeviceApp);
    DsoPageDevice scope(dso);
    // A unit without offsets: 0 V at the trigger level is the middle of the sine's codes.
    auto sim = instrument<DsoInstrument>(app, "dso");
    ASSERT_NE(sim, nullptr);
    sim->setErrors(DsoInstrument::Errors{{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, 0.0});
    scope.set(0, DsoPageDevice::InputMode, 1);     // DC
    scope.set(0, DsoPageDevice::VoltagePerDiv, 2); // 1 V per division: the 3 V sine over six
    scope.set(0, DsoPageDevice::ProbeMux, 0);
    scope.set(corvanta::InstrumentPageDevice::TriggerSource, 0);
    scope.setCursorLevel(DsoPageDevice::cursorIndex(0, DsoPageDevice::DCOffset), 0.0);
    CaptureWatch watch(
        frame, device, [&scope] { return scope.get(corvanta::InstrumentPageDevice::ForcedTrigger) != 0; },
        analogBits(0, 8)); // CH1
    expectEveryCaptureTriggered(
        app, watch, scope, fg, DsoPageDevice::AnalogTriggerSet,
        [&scope](double level) {
            scope.setCursorLevel(DsoPageDevice::cursorIndex(0, DsoPageDevice::TriggerLevel), level);
        },
        QStringLiteral("auto-mode-triggered-sine.png"));
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(ProgramTrigger, TheMixedSignalInstrumentTriggersOnEveryCaptureOfASineInAutoMode) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso-nologic,fg>mso.analog", 2);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    ASSERT_EQ(device->DeviceTypeCode, DEVICE_TYPE_MSO);
    auto* mso = static_cast<CVemora_MApp*>(device->pDeviceApp);
    auto* fg = static_cast<CFG6040App*>(GetDevicePtr(1)->pDeviceApp);
    MsoPageDevice scope(mso);
    auto sim = instrument<MsoInstrument>(app, "mso");
    ASSERT_NE(sim, nullptr);
    sim->setErrors(MsoInstrument::Errors{0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    scope.set(MsoPageDevice::InputMode, 1);
    scope.set(MsoPageDevice::VoltagePerDiv, 2);
    scope.set(MsoPageDevice::ProbeMux, 0);
    scope.set(corvanta::InstrumentPageDevice::TriggerSource, 1); // the analog input
    scope.setCursorLevel(MsoPageDevice::DCOffsetCursor, 0.0);
    CaptureWatch watch(
        frame, device, [&scope] { return scope.get(corvanta::InstrumentPageDevice::ForcedTrigger) != 0; },
        analogBits(18, 10));
    expectEveryCaptureTriggered(app, watch, scope, fg, MsoPageDevice::AnalogTriggerSet,
                                [&scope](double level) { scope.setCursorLevel(MsoPageDevice::TriggerCursor, level); });
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// The deepest memory (2M samples) with the generator's 1 kHz sine on the analog input, the rest as
// the instrument starts: the first capture shows, whole in the store. The time it took is recorded
// as the property first_2m_capture_ms; how long it takes is a figure of corvanta-bench
// (BM_First2MCaptureShown), not a bound here.
TEST_F(ProgramTrigger, The2MCaptureWithTheGeneratorWiredShows) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso-nologic,fg>mso.analog", 2);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    ASSERT_EQ(device->DeviceTypeCode, DEVICE_TYPE_MSO);
    MsoPageDevice scope(static_cast<CVemora_MApp*>(device->pDeviceApp));
    scope.set(MsoPageDevice::InputMode, 1);
    scope.set(corvanta::InstrumentPageDevice::MemorySizeNumber, 10);
    ASSERT_EQ(corvanta::InstrumentPageDevice::memoryLength(10), 2097152);
    scope.setTriggerPosition(2097152 / 2);
    auto* fg = static_cast<CFG6040App*>(GetDevicePtr(1)->pDeviceApp);
    setGenerator(fg, 1e3);
    CaptureWatch watch(frame, device, [] { return false; }, analogBits(18, 10));

    QElapsedTimer clock;
    clock.start();
    watch.start();
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    const bool shown = waitUntil([&] { return !watch.seen.empty(); }, 120000);
    const qint64 ms = clock.elapsed();
    watch.stop();
    RecordProperty("first_2m_capture_ms", static_cast<int>(ms));
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(waitUntil(
        [frame] { return Get_All_Device_Run_Status() == 0 && !frame->renderChain().storeHolder(); }, 120000));
    ASSERT_TRUE(shown) << "no capture in " << ms << " ms";
    EXPECT_GT(watch.seen.front().times.size(), 1000u) << "the capture is in the store";
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
    // The one message allowed: the noisy 2M capture holds more changes than the store keeps, and
    // the user is told that each capture keeps the part around the trigger that fits.
    for (const auto& box : boxes.boxes)
        EXPECT_NE(box.text.indexOf(QStringLiteral("more changes than the device can keep")), -1)
            << box.text.toStdString();
    boxes.boxes.clear();
}

} // namespace
