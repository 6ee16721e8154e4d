#pragma once
// Limits that only a hang reaches, for the tests of threads and captures: a wait given kHangGuardMs
// tells by its result, not by its time, which way it ended; a wait or sleep of kBeyondTheGuardMs
// outlasts it, so that only a stop request or a wake can end it in time.
#include <chrono>
#include <thread>

namespace corvanta::test {

constexpr int kHangGuardMs = 60'000;
constexpr int kBeyondTheGuardMs = 10 * kHangGuardMs;
constexpr std::chrono::milliseconds kHangGuard{kHangGuardMs};

// Waits until pred() holds; false only after the limit.
template <class Pred> bool eventually(Pred pred, std::chrono::milliseconds limit = kHangGuard) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace corvanta::test
