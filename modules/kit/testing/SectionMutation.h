#pragma once
// The mutation test every instrument module runs over its section of a document: each input is read
// into a device made afresh as for a document, which must keep sound labels and store, give its
// store back, program its instrument from what it read, carry it into the model's profile section,
// and save a section that reads back whole and, saved again, keeps its bytes.
#include "Mutator.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/testing/DeviceChecks.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvanta::testing {

// Where two byte strings part, with the bytes around it.
inline std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t from = at > 60 ? at - 60 : 0;
    return "at byte " + std::to_string(at) + ":\n  " + escaped(a.substr(from, 120)) + "\n  " +
           escaped(b.substr(from, 120));
}

// Programs the device's instrument with its whole set-up: Config_Device, which the scopes and the
// generator call with their first step (0) and the logic analyzer without one.
template <class App> int programWholeSetUp(App& app) {
    if constexpr (requires { app.Config_Device(0); })
        return app.Config_Device(0);
    else
        return app.Config_Device();
}

// The bytes of the device's section of a document, as saved with index 0.
template <class App> std::string savedSection(App& app, SharedMemControlHandle* block) {
    auto writer = io::ByteWriter::toMemory();
    EXPECT_EQ(app.SaveThisDeviceToFile(writer, block, 0), 1);
    const auto b = writer.bytes();
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// A device of the module as the test made it, and how it goes again.
template <class App> struct ModuleTestDevice {
    App* app = nullptr;
    SharedMemControlHandle* block = nullptr;
    std::function<void()> release;
};

// tokens: the module's own tags besides those every section has. Rounds: per corpus entry.
// settingsHold (optional): the module's own range checks of the settings a device read.
template <class App>
void mutateInstrumentSections(const std::vector<std::string>& corpus, std::uint32_t seed,
                              const std::vector<std::string>& tokens, int rounds,
                              const std::function<ModuleTestDevice<App>()>& makeDevice,
                              const std::function<::testing::AssertionResult(App&)>& settingsHold = {}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<std::string> words = sectionTokens();
    words.insert(words.end(), tokens.begin(), tokens.end());
    Mutator mutator(seed, words);
    const auto saveOf = [](const ModuleTestDevice<App>& device) { return savedSection(*device.app, device.block); };
    for (std::size_t c = 0; c < corpus.size(); ++c) {
        for (int m = 0; m < rounds; ++m) {
            SCOPED_TRACE("corpus " + std::to_string(c) + " mutation " + std::to_string(m));
            const std::string input = m == 0 ? corpus[c] : mutator.mutate(corpus[c]);
            const auto bytes = exactBytes(input);
            ModuleTestDevice<App> d = makeDevice();
            auto reader = io::ByteReader::fromMemory(bytes.data(), bytes.size());
            d.app->ReadThisDeviceFromFile(reader, d.block);
            ASSERT_TRUE(deviceHolds(*d.block)) << escaped(input);
            if (settingsHold) {
                ASSERT_TRUE(settingsHold(*d.app)) << escaped(input);
            }
            ASSERT_TRUE(StoreHandOver::tryTakeBoth(d.block)) << "the store was not given back";
            StoreHandOver::releaseAfterRead(d.block);

            ASSERT_GT(d.app->GetThisDeviceSampleRate(), 0.0) << escaped(input);
            ASSERT_TRUE(d.app->GetDevice());
            EXPECT_TRUE(programWholeSetUp(*d.app)) << escaped(input);
            d.app->CloseUSB();
            d.app->WriteCurrentSetToProfile();

            // What was read saves into a section that reads back whole. Numbers kept as text lose
            // what lies beyond their written digits once; from the second save on the bytes stay.
            std::string saved = saveOf(d);
            for (int round = 0; round < 2; ++round) {
                ModuleTestDevice<App> back = makeDevice();
                back.block->DeviceIndex = d.block->DeviceIndex.load(); // "#INX" of each label
                auto again = io::ByteReader::fromMemory(saved.data(), saved.size());
                ASSERT_EQ(back.app->ReadThisDeviceFromFile(again, back.block), 1) << escaped(input);
                const std::string resaved = saveOf(back);
                back.release();
                if (round == 1) {
                    ASSERT_TRUE(resaved == saved)
                        << "saved again differs " << firstDifference(saved, resaved) << "\nread from\n"
                        << escaped(input);
                }
                saved = resaved;
            }
            d.release();
        }
    }
}

} // namespace corvanta::testing
