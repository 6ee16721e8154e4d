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

// A paint of the signal tree lays out every row of a file of many thousand labels and reads the
// same fields of each: a row hidden in a closed bus must cost one cache line of its label, a shown
// row two, and a pooled label must start a line.
TEST(SignalLabelMemory, WhatATreeLayoutReadsLiesInTheFirstCacheLinesOfALabel) {
    std::vector<std::unique_ptr<SignalLabel>> labels;
    for (int i = 0; i < 100; ++i)
        labels.push_back(std::make_unique<SignalLabel>());
    for (const auto& label : labels) {
        const auto* start = reinterpret_cast<const char*>(label.get());
        const auto within = [start](std::size_t lines, const auto& field) {
            const auto* at = reinterpret_cast<const char*>(&field);
            return at >= start && at + sizeof(field) <= start + 64 * lines;
        };
        EXPECT_TRUE(within(1, label->DeviceIndex) && within(1, label->CreatedFlag) && within(1, label->Enable) &&
                    within(1, label->IsBusMember) && within(1, label->FirstBit) && within(1, label->BitIndex) &&
                    within(1, label->pBus) && within(1, label->OnScreen));
        EXPECT_TRUE(within(2, label->Class) && within(2, label->ImageIndex) && within(2, label->SketchName) &&
                    within(2, label->RowHeight) && within(2, label->IsBus));
        EXPECT_TRUE(within(2, label->RowTop) && within(2, label->RowBottom) && within(2, label->RowEdge) &&
                    within(2, label->RowLow2) && within(2, label->RowHigh) && within(2, label->RowMiddle) &&
                    within(2, label->RowParam));
#if !defined(__SANITIZE_ADDRESS__) // plain heap blocks there
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % 64, 0u);
#endif
    }
}

} // namespace
