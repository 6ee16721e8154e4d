// Seeded mutations of the generator's section of a document: the sections of the reader's golden
// tests that it must not take as they stand, and a section saved from a device away from its
// defaults with FC0 readings in the store, through the kit's section mutation run.
#include "FgSectionFixtures.h"
#include "FgTestFixture.h"
#include "Mutator.h"

#include "io/ByteWriter.h"
#include "kit/testing/SectionMutation.h"

#include <string>
#include <vector>

namespace {

class FgSectionMutationTest : public FgDeviceTest {
protected:
    // A device as the device manager makes one for a document.
    Device& documentDevice() { return addDevice(identityOf(*m_instrument)); }

    void SetUp() override {
        FgDeviceTest::SetUp();
        m_instrument = plugFg(4);
    }

    std::string savedSection() {
        Device& d = documentDevice();
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
        fgsection::setAwayFromDefaults(d.app->Setting());
        fgsection::readingsAtOneHertz(d.block.get(), {1234, 1235, 0xFFFFFF, 0, 0x800001, 1234});
        auto writer = corvanta::io::ByteWriter::toMemory();
        EXPECT_EQ(d.app->SaveThisDeviceToFile(writer, d.block.get(), 0), 1);
        const auto saved = writer.bytes();
        release(d);
        return std::string(saved.begin(), saved.end());
    }

    std::shared_ptr<corvanta::usbsim::FgInstrument> m_instrument;
};

} // namespace

TEST_F(FgSectionMutationTest, MutatedSectionsLeaveADeviceThatProgramsItsInstrumentAndSavesWhatItRead) {
    const std::vector<std::string> corpus = {fgsection::valuesOutOfRangeAndSurplusStates(),
                                             fgsection::cutBeforeTheTriggerStates(),
                                             fgsection::anOscilloscopesSection(), savedSection()};
    profile->beginBatch();
    corvanta::testing::mutateInstrumentSections<CFG6040App>(
        corpus, corvanta::testing::mutationSeed(6040),
        {"#LA\n",   "#LASR\n",     "#TVL0\n", "#TVLUD0\n", "#PTR\n",   "#LV\n",    "#FREQ\n", "#MEM\n",
         "#DID\n",  "#DVersion\n", "#TRIS\n", "#EXTT\n",   "#EXTCE\n", "#EXTCP\n", "#TRIB\n", "#TRID\n",
         "#TRIC\n", "#ETO\n",      "#TOS\n",  "#EXBT\n",   "#DCTB\n",  "#SDSO\n",  "#DSO\n"},
        corvanta::testing::mutationCount(100), [this] {
            Device& d = documentDevice();
            return corvanta::testing::ModuleTestDevice<CFG6040App>{d.app.get(), d.block.get(),
                                                                   [this, &d] { release(d); }};
        });
}
