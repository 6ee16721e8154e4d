#pragma once
// A setting changed while a device streams, checked the same way for every streaming module: the
// stream ends at its next pass, which resets the instrument (0x01 to its control register, 32) to
// start a capture of the new setting.
#include "kit/testing/HangGuard.h"
#include "kit/testing/RecordingCablor.h"

#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

namespace corvanta::testing {

// With the device already streaming: two captures announced and drawn (each by `draw`, as the
// display takes them), then `change` (under the module's settings lock, the caller's part), then
// the captures drawn on until the instrument is reset (the limit is one only a hang reaches).
inline void expectChangeEndsTheStream(RecordingMessageSink& sink, const RecordingCablor& usb,
                                      const std::function<void()>& draw, const std::function<void()>& change) {
    using namespace std::chrono_literals;
    std::size_t handed = 0;
    auto drawNext = [&] {
        if (sink.waitFor(WMU_DEVICE_NEW_DATA, handed + 1, 10ms)) {
            ++handed;
            draw();
        }
    };
    auto drawUntil = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + corvanta::test::kHangGuard;
        while (true) {
            drawNext();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(1ms);
        }
    };
    ASSERT_TRUE(drawUntil([&] { return handed >= 2; })) << "the stream handed no captures";
    auto resets = [&] {
        const auto control = usb.writesOf(32);
        return std::count(control.begin(), control.end(), 0x01);
    };
    const auto before = resets();
    change();
    EXPECT_TRUE(drawUntil([&] { return resets() > before; })) << "still streaming";
}

} // namespace corvanta::testing
