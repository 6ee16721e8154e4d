// A document saved by an earlier program with an external clock period of "12.5ns": that program
// timed the analyzer's external-clock captures at 12 ns a sample, and so does this one after
// opening it, showing the period as "12ns".
#include "LaTestFixture.h"

#include "io/ByteReader.h"
#include "kit/testing/StoredClockPeriods.h"
#include "usb/sim/Signal.h"

#include <vector>

TEST_F(LaDeviceTest, AnOlderDocumentsFractionalClockPeriodTimesTheNextCaptureAsBefore) {
    std::shared_ptr<corvanta::usbsim::LaInstrument> la;
    Device& d = addLa(la);
    la->setClockInput(corvanta::usbsim::Signal::square(80e6, 0.0, 3.3)); // the 12.5 ns clock it was for
    const std::string section = corvanta::testing::clockPeriodSection("12.5ns");
    auto reader = corvanta::io::ByteReader::fromBuffer(std::vector<std::uint8_t>(section.begin(), section.end()));
    ASSERT_EQ(d.app->ReadThisDeviceFromFile(reader, d.block.get()), 1);
    EXPECT_EQ(d.app->DocumentSection().rejectedValues(), 0) << "nothing to tell";
    EXPECT_EQ(d.app->Setting().sEXTClockPeriod, "12ns");

    // A new capture of 2K samples on the external clock.
    LaDeviceSetting& s = d.app->Setting();
    s.nSampleRateIndex = 0;
    s.usMemorySizeNumber = 0;
    ASSERT_TRUE(captureOnce(*d.app));
    EXPECT_EQ(d.app->ThisDeviceSampleModeIsEXTClockMode(), 1);
    const ValueChangeStore& store = *d.block->pSharedMem;
    ASSERT_GT(store.TimeCount, 0);
    EXPECT_EQ(store.TimeBase, 12.0);
    EXPECT_EQ(store.EndTime - store.ChangeTime[0], 2048 * 12); // 24,576 ns
}
