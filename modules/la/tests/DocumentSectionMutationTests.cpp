// Seeded mutations of the logic analyzer's section of a document: the broken sections of the reader's
// golden tests and a section saved from an analyzer away from its defaults with a capture on all nine
// channels, through the kit's section mutation run, with the analyzer's own range checks.
#include "LaSectionFixtures.h"
#include "LaTestFixture.h"
#include "Mutator.h"

#include "kit/LogicThreshold.h"
#include "kit/ModuleScales.h"
#include "kit/StoreWriter.h"
#include "kit/testing/SectionMutation.h"
#include "store/StoreHandOver.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Every setting a document may change, within what the analyzer can be programmed with.
::testing::AssertionResult settingsInRange(CTiko_LAApp& app) {
    std::lock_guard lock(app.SettingsMutex());
    const LaDeviceSetting& s = app.Setting();
    const auto in = [](auto v, auto low, auto high) { return v >= low && v <= high; };
    const auto fail = [](const char* what, auto value) {
        return ::testing::AssertionFailure() << what << " " << value << " out of range";
    };
    if (!in(s.nSampleRateIndex, 0, corvanta::logicrates::IndexCount - 1) || s.nFrequence != s.nSampleRateIndex)
        return fail("sampling index", s.nSampleRateIndex) << " (in effect " << s.nFrequence << ")";
    if (s.usMemorySizeNumber > 10)
        return fail("memory number", s.usMemorySizeNumber);
    const std::int64_t samples = Convert_Memory_Number_To_Size(s.usMemorySizeNumber);
    if (!in(s.llTriggerBar, std::int64_t{0}, samples - 1))
        return fail("trigger position", s.llTriggerBar) << " of " << samples << " samples";
    if (!in(s.llTriggerDelay, std::int64_t{0}, samples))
        return fail("trigger delay", s.llTriggerDelay) << " of " << samples << " samples";
    if (s.usTriggerCount < 1)
        return fail("trigger count", s.usTriggerCount);
    if (!in(s.nTriggerSource, 0, 1))
        return fail("trigger source", s.nTriggerSource);
    if (s.ucEXTTriggerSet > 5)
        return fail("external trigger state", int(s.ucEXTTriggerSet));
    if (s.ucEXTClockEdge != corvanta::LA_TRIGGER_RISING && s.ucEXTClockEdge != corvanta::LA_TRIGGER_FALLING)
        return fail("external clock edge", int(s.ucEXTClockEdge));
    if (!in(s.llEXTClockPeriodNs, std::int64_t{5}, std::int64_t{1'000'000'000}))
        return fail("external clock period (ns)", s.llEXTClockPeriodNs);
    if (!in(s.bEnableTriggerOut, 0, 1) || !in(s.nTriggerOutSignal, 0, 1) || !in(s.nExtButtonFunction, 0, 2) ||
        !in(s.bTriggerBarFlag, 0, 1) || !in(s.bTimeFrequenceMode, 0, 1))
        return ::testing::AssertionFailure() << "a switch out of range";
    for (float v : {s.fTriggerVoltage, s.fUserDefineVoltage})
        if (!std::isfinite(v) || !in(v, corvanta::logicthreshold::LowestVolts, corvanta::logicthreshold::HighestVolts))
            return fail("threshold", v);
    if (!in(s.nTriggerStatusCount, 0, LaDeviceSetting::TriggerStates))
        return fail("trigger-state count", s.nTriggerStatusCount);
    for (std::uint8_t state : s.pTriggerStatus)
        if (state > 5)
            return fail("trigger state", int(state));
    return ::testing::AssertionSuccess();
}

class LaSectionMutationTest : public LaDeviceTest {
protected:
    void SetUp() override {
        LaDeviceTest::SetUp();
        m_instrument = plugLa(4);
    }

    // A device as the device manager makes one for a document.
    Device& documentDevice() { return addDevice(identityOf(*m_instrument)); }

    // The section of an analyzer away from its defaults with a capture in which all nine channels
    // change, some on the same sample.
    std::string savedSection() {
        Device& d = documentDevice();
        CTiko_LAApp& app = *d.app;
        SharedMemControlHandle* h = d.block.get();
        app.InitialThisDeviceSignalAndWave(h);
        lasection::setAwayFromDefaults(app.Setting());
        app.UpdateThisDeviceSampleMode();
        const std::int64_t period = app.GetThisDeviceTimeBase();
        corvanta::beginStoreCapture(h, static_cast<double>(period), true);
        for (int k = 0; k < 60; ++k) {
            AddValueChangTime(h, (k - 20) * period);
            AddWaveChangeValue(h, k % 9, k % 2 ? '1' : '0');
            if (k % 5 == 0)
                AddWaveChangeValue(h, (k + 4) % 9, (k / 5) % 2 ? '1' : '0');
        }
        corvanta::endStoreCapture(h, 40 * period);
        corvanta::StoreHandOver::makeFree(h);
        const std::string saved = corvanta::testing::savedSection(app, h);
        release(d);
        return saved;
    }

    std::shared_ptr<corvanta::usbsim::LaInstrument> m_instrument;
};

} // namespace

TEST_F(LaSectionMutationTest, MutatedSectionsLeaveADeviceThatProgramsItsInstrumentAndSavesWhatItRead) {
    const std::vector<std::string> corpus = {lasection::valuesOutOfRangeAndExtraStates(),
                                             lasection::anOscilloscopesSection(), lasection::cutBeforeTheThresholds(),
                                             savedSection()};
    profile->beginBatch();
    corvanta::testing::mutateInstrumentSections<CTiko_LAApp>(
        corpus, corvanta::testing::mutationSeed(4070),
        {"#DID\n",  "#DVersion\n", "#FREQ\n", "#MEM\n",    "#TRIS\n", "#EXTT\n", "#EXTCE\n", "#EXTCP\n",
         "#TRIB\n", "#TRID\n",     "#TRIC\n", "#ETO\n",    "#TOS\n",  "#EXBT\n", "#DCTB\n",  "#SDSO\n",
         "#LA\n",   "#LASR\n",     "#TVL0\n", "#TVLUD0\n", "#PTR\n",  "#LV\n",   "#DSO\n"},
        corvanta::testing::mutationCount(150),
        [this] {
            Device& d = documentDevice();
            return corvanta::testing::ModuleTestDevice<CTiko_LAApp>{d.app.get(), d.block.get(),
                                                                    [this, &d] { release(d); }};
        },
        settingsInRange);
}
