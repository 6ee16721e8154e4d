// Seeded mutations of the logic analyzer's section of a document: the broken sections of the reader's
// golden tests and a section saved from an analyzer away from its defaults with a capture on all nine
// channels, through the kit's section mutation run, with the analyzer's own range checks.
#include "LaSectionFixtures.h"
#include "LaSettingsInRange.h"
#include "LaTestFixture.h"
#include "Mutator.h"

#include "kit/StoreWriter.h"
#include "kit/testing/SectionMutation.h"
#include "store/StoreHandOver.h"

#include <string>
#include <vector>

namespace {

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
        lasettings::settingsInRange);
}
