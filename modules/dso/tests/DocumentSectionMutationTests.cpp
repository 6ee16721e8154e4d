// Seeded mutations of the oscilloscope's section of a document: the sections of the reader's golden
// tests that it must not take as they stand, and a section saved from a device with a capture on
// both channels, through the kit's section mutation run.
#include "DsoSectionFixtures.h"
#include "DsoTestFixture.h"
#include "Mutator.h"

#include "kit/StoreWriter.h"
#include "kit/testing/SectionMutation.h"
#include "store/StoreHandOver.h"

#include <string>
#include <vector>

namespace {

class DsoSectionMutationTest : public DsoDeviceTest {
protected:
    Device& documentDevice() { return addDevice(identityOf(*m_instrument)); }

    void SetUp() override {
        DsoDeviceTest::SetUp();
        m_instrument = plugDso(4);
    }

    // The section of a device away from its defaults with a short capture on both channels.
    std::string savedSection() {
        Device& d = documentDevice();
        CDSO5300App& app = *d.app;
        SharedMemControlHandle* h = d.block.get();
        app.InitialThisDeviceSignalAndWave(h);
        dsosection::setAwayFromDefaults(app.Setting());
        app.UpdateThisDeviceSampleMode();
        app.SetThisDeviceVoltageCursorVoltage(5, 0.2, 0, 0);
        const std::int64_t period = app.GetThisDeviceTimeBase();
        corvanta::beginStoreCapture(h, static_cast<double>(period), true);
        for (int k = 0; k < 40; ++k) {
            AddValueChangTime(h, k * period);
            AddWaveChangeValue(h, k % 16, k % 3 ? '1' : '0');
        }
        corvanta::endStoreCapture(h, 40 * period);
        corvanta::StoreHandOver::makeFree(h);
        std::string saved = corvanta::testing::savedSection(app, h);
        release(d);
        return saved;
    }

    std::shared_ptr<corvanta::usbsim::DsoInstrument> m_instrument;
};

} // namespace

TEST_F(DsoSectionMutationTest, MutatedSectionsLeaveADeviceThatProgramsItsInstrumentAndSavesWhatItRead) {
    const std::vector<std::string> corpus = {dsosection::aMixedSignalSection(), dsosection::oneAnalogBusOnly(),
                                             savedSection()};
    profile->beginBatch();
    corvanta::testing::mutateInstrumentSections<CDSO5300App>(
        corpus, corvanta::testing::mutationSeed(5300),
        {"#DSO\n", "#VCursor\n", "#Voltage\n", "#INDEX\n", "#Mux\n", "#V_PDIV\n", "#Time_PDIV\n", "#Trigger\n",
         "#RunType\n", "#InputMode\n", "#SOFA\n", "#LHVPD\n", "#BWL\n", "#LA\n"},
        corvanta::testing::mutationCount(150), [this] {
            Device& d = documentDevice();
            return corvanta::testing::ModuleTestDevice<CDSO5300App>{d.app.get(), d.block.get(),
                                                                    [this, &d] { release(d); }};
        });
}
