#include "kit/SignalLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Labels come from blocks of their own: many of them (more than one block holds), freed in any
// order and made again, never share memory while they live, and each keeps what was written into
// it.
TEST(SignalLabelMemory, LiveLabelsNeverOverlapAndKeepTheirFields) {
    constexpr int Count = 12000; // several blocks of labels
    std::vector<std::unique_ptr<SignalLabel>> labels;
    auto make = [&](int i) {
        auto label = std::make_unique<SignalLabel>();
        label->Source = i;
        label->Name = "top\\block\\signal_" + std::to_string(i);
        return label;
    };
    for (int i = 0; i < Count; ++i)
        labels.push_back(make(i));
    // Every second one goes, then every third of the rest, and as many new ones come.
    int next = Count;
    for (int round : {2, 3}) {
        for (std::size_t i = 0; i < labels.size(); i += static_cast<std::size_t>(round))
            labels[i].reset();
        for (auto& label : labels)
            if (!label)
                label = make(next++);
    }
    // One by one as a nothrow new of the kit makes them, too.
    std::unique_ptr<SignalLabel> spare(new (std::nothrow) SignalLabel);
    ASSERT_NE(spare, nullptr);
    spare->Source = -7;

    std::vector<std::uintptr_t> starts;
    for (const auto& label : labels)
        starts.push_back(reinterpret_cast<std::uintptr_t>(label.get()));
    starts.push_back(reinterpret_cast<std::uintptr_t>(spare.get()));
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i)
        ASSERT_GE(starts[i] - starts[i - 1], sizeof(SignalLabel)) << "two live labels overlap";
    for (const auto& label : labels) {
        EXPECT_EQ(label->Name, "top\\block\\signal_" + std::to_string(label->Source));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(label.get()) % alignof(SignalLabel), 0u);
    }
    EXPECT_EQ(spare->Source, -7);
}

} // namespace
