#pragma once
// The mutation run over the profile section of an instrument model's defaults: whatever a mutated
// profile file holds, a device made from it has labels in range and a sample rate, writes its
// default-set text and programs its instrument, and the defaults read save and are read again as
// they were saved (reals kept as text lose what lies beyond their written digits once).
#include "ProfileMutation.h"

#include "kit/testing/DeviceChecks.h"
#include "kit/testing/SectionMutation.h"

#include <functional>
#include <string>
#include <vector>

namespace corvanta::testing {

template <class App, class Defaults>
void mutateModelDefaults(const std::vector<std::string>& corpus, std::uint32_t seed, int rounds,
                         const std::string& path, const std::function<ModuleTestDevice<App>()>& makeDevice) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Mutator mutator(seed, profileTokens());
    const auto check = [&](IniProfile& mutated) {
        const Defaults read = Defaults::read(&mutated);
        ModuleTestDevice<App> d = makeDevice();
        ASSERT_TRUE(labelsHold(*d.block));
        ASSERT_GT(d.app->GetThisDeviceSampleRate(), 0.0);
        std::string text;
        d.app->GetThisDeviceDefaultCustomerSet(text);
        ASSERT_EQ(text.rfind("#DEFAULT\n", 0), 0u);
        ASSERT_TRUE(d.app->GetDevice());
        EXPECT_TRUE(programWholeSetUp(*d.app));
        d.app->CloseUSB();
        d.release();
        // A file QSettings cannot parse whole refuses to be rewritten, but keeps the values in memory.
        read.write(&mutated);
        const Defaults saved = Defaults::read(&mutated);
        saved.write(&mutated);
        ASSERT_EQ(Defaults::read(&mutated), saved);
    };
    mutateProfileFiles(corpus, mutator, rounds, path, check);
}

} // namespace corvanta::testing
