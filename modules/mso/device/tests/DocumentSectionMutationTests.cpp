// Seeded mutations of the mixed-signal device's section of a document: the broken sections of the
// reader's golden tests and a section saved from a device with a capture, through the kit's section
// mutation run.
#include "MsoSectionFixtures.h"
#include "MsoTestFixture.h"
#include "Mutator.h"

#include "kit/StoreWriter.h"
#include "kit/testing/SectionMutation.h"
#include "store/StoreHandOver.h"

#include <string>
#include <vector>

namespace {

class MsoSectionMutationTest : public MsoDeviceTest {
protected:
    // A device as the device manager makes one for a document.
    Device& documentDevice() { return addDevice(identityOf(*m_instrument)); }

    void SetUp() override {
        MsoDeviceTest::SetUp();
        m_instrument = plugMso(4);
    }

    // The section of a device away from its defaults with a short capture of logic and analog bits.
    std::string savedSection() {
        Device& d = documentDevice();
        CVemora_MApp& app = *d.app;
        SharedMemControlHandle* h = d.block.get();
        app.InitialThisDeviceSignalAndWave(h);
        msosection::setAwayFromDefaults(app.Setting());
        app.UpdateThisDeviceSampleMode();
        app.SetThisDeviceVoltageCursorVoltage(0, 0.125, 0, 0);
        const std::int64_t period = app.GetThisDeviceTimeBase();
        corvanta::beginStoreCapture(h, static_cast<double>(period), true);
        for (int k = 0; k < 40; ++k) {
            AddValueChangTime(h, k * period);
            AddWaveChangeValue(h, 18 + k % 10, k % 3 ? '1' : '0');
            if (k % 4 == 0)
                AddWaveChangeValue(h, 2, (k / 4) % 2 ? '1' : '0');
        }
        corvanta::endStoreCapture(h, 40 * period);
        corvanta::StoreHandOver::makeFree(h);
        std::string saved = corvanta::testing::savedSection(app, h);
        release(d);
        return saved;
    }

    std::shared_ptr<corvanta::usbsim::MsoInstrument> m_instrument;
};

} // namespace

TEST_F(MsoSectionMutationTest, MutatedSectionsLeaveADeviceThatProgramsItsInstrumentAndSavesWhatItRead) {
    const std::vector<std::string> corpus = {msosection::anOscilloscopesSection(),
                                             msosection::valuesOutOfRangeAndSurplusEntries(), savedSection()};
    profile->beginBatch();
    corvanta::testing::mutateInstrumentSections<CVemora_MApp>(
        corpus, corvanta::testing::mutationSeed(3700),
        {"#FREQ\n", "#MEM\n", "#TRIS\n", "#EXTCP\n", "#LA\n", "#TVL0\n", "#PTR\n", "#LV\n", "#DSO\n", "#VCursor\n",
         "#Voltage\n", "#INDEX\n", "#V_PDIV\n", "#Mux\n", "#LASR\n", "#Time_PDIV\n"},
        corvanta::testing::mutationCount(150), [this] {
            Device& d = documentDevice();
            return corvanta::testing::ModuleTestDevice<CVemora_MApp>{d.app.get(), d.block.get(),
                                                                     [this, &d] { release(d); }};
        });
}
