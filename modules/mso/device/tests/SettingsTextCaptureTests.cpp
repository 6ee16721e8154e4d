// An edited default set applied while the device captures: the next captures are taken with it.
#include "CaptureFixture.h"

#include "kit/SettingsTextChecks.h"
#include "resources/LanguageBundle.h"

#include <fstream>
#include <sstream>

using capture::storedChanges;
using corvanta::usbsim::Signal;

TEST_F(MsoCaptureTest, AnAppliedDefaultSetShowsInTheNextCapturesTimeBaseTriggerAndLevels) {
    makeDevice();
    block->hinstHardWareLibrary =
        corvanta::LanguageBundle::loadFrom(std::string(VEMORA_M_TEST_DATA) + "/../../../../../lang", "MSO37128_ENU");
    ASSERT_TRUE(block->hinstHardWareLibrary);
    // A 10 kHz square wave from 0 V to 2 V on the analog input.
    mso->setAnalogInput(Signal::square(1e4, 0.0, 2.0, 0.5, 0.0000123));

    struct Seen {
        double timeBase;
        std::int64_t first, span;
        unsigned low, high; // extremes of the analog codes
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    ui.onCapture = [&](const ValueChangeStore& s) {
        const auto all = storedChanges(s);
        // The analog code after each time record (bits 18..27, least significant first).
        unsigned code = 0, low = 1023, high = 0;
        for (std::size_t k = 0; k < all.size(); ++k) {
            const auto& [t, source, level] = all[k];
            if (source >= 18) {
                const unsigned bit = 1u << (source - 18);
                code = level == '1' ? code | bit : code & ~bit;
            }
            if (k + 1 == all.size() || std::get<0>(all[k + 1]) != t) {
                low = std::min(low, code);
                high = std::max(high, code);
            }
        }
        std::lock_guard lock(mutex);
        seen.push_back({s.TimeBase, s.ChangeTime[0], s.EndTime - s.ChangeTime[0], low, high});
    };
    auto captures = [&] {
        std::lock_guard lock(mutex);
        return seen.size();
    };
    ASSERT_TRUE(app->Run_Thread_Device());
    ASSERT_TRUE(ui.waitShown(2));

    std::ifstream in(std::string(VEMORA_M_TEST_DATA) + "/settings/apply_defaults.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::size_t before = captures();
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, text.str()), 0);
    const std::size_t applied = captures();
    ASSERT_TRUE(ui.pumpUntil([&] { return captures() >= applied + 4; }));
    ASSERT_TRUE(app->Stop_Thread_Device(0));

    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < before; ++i) {
        EXPECT_EQ(seen[i].timeBase, 10.0) << "capture " << i; // the model defaults: 5 ns/div at 100 MHz
        EXPECT_EQ(seen[i].span, 10 * 2048) << "capture " << i;
    }
    // The capture under way when the text had been applied may still be an old one; every later one
    // is new: 25 us/div samples every 100 ns, 16K samples, a quarter of them (4096) before the
    // trigger at time 0.
    for (std::size_t i = applied + 1; i < seen.size(); ++i) {
        SCOPED_TRACE("capture " + std::to_string(i));
        EXPECT_EQ(seen[i].timeBase, 100.0);
        EXPECT_EQ(seen[i].span, 100 * 16384);
        EXPECT_NEAR(double(seen[i].first), -4096.0 * 100, 100.0);
        // DC coupling at 1 V/div: 0 V near the middle code 512, 2 V two divisions (0.2 of the
        // span of 1024 codes) above it.
        EXPECT_NEAR(double(seen[i].low), 512.0, 20.0);
        EXPECT_NEAR(double(seen[i].high), 512.0 + 0.2 * 1024, 20.0);
    }
}
