#pragma once
// What every device must hold after a reader filled it from outside input (a document section, a
// VCD file): labels whose table fields are in range and whose parents are buses of the list, and a
// store that keeps its invariants. The mutation tests check this after every input.
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"
#include "store/tests/StoreChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvanta::testing {

inline ::testing::AssertionResult labelsHold(const SharedMemControlHandle& h) {
    const auto& labels = h.SignalLabelArray;
    for (const SignalLabel* l : labels) {
        if (!l)
            return ::testing::AssertionFailure() << "a null label";
        if (l->pBus && (std::find(labels.begin(), labels.end(), l->pBus) == labels.end() || !l->pBus->IsBus))
            return ::testing::AssertionFailure() << "a parent that is no bus of the list: " << l->Name;
        if (l->Type != 1 && l->Type != 2)
            return ::testing::AssertionFailure() << "kind " << l->Type << " out of range: " << l->Name;
        if (l->Class != 0 && l->Class != 1)
            return ::testing::AssertionFailure() << "class " << l->Class << " out of range: " << l->Name;
        if (l->TextMode < 0 || l->TextMode > 3)
            return ::testing::AssertionFailure() << "value-text mode " << l->TextMode << " out of range: " << l->Name;
        if (l->ImageIndex < 0)
            return ::testing::AssertionFailure() << "picture " << l->ImageIndex << " out of range: " << l->Name;
        for (int row = 0; row < 2; ++row)
            if (l->RowHeight[row] < 0 || l->RowHeight[row] > MaxRowHeight)
                return ::testing::AssertionFailure()
                       << "row height " << l->RowHeight[row] << " out of range: " << l->Name;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult deviceHolds(const SharedMemControlHandle& h) {
    if (const ::testing::AssertionResult labels = labelsHold(h); !labels)
        return labels;
    if (!h.pSharedMem)
        return ::testing::AssertionSuccess();
    if (const ::testing::AssertionResult store = storeInvariantsHold(*h.pSharedMem); !store)
        return store;
    // The end entry, which a document saves as the capture's end, is the end time.
    const ValueChangeStore& s = *h.pSharedMem;
    if (s.ChangeTime[s.TimeCount] != s.EndTime)
        return ::testing::AssertionFailure() << "end entry " << s.ChangeTime[s.TimeCount] << ", end time " << s.EndTime;
    return ::testing::AssertionSuccess();
}

// The words every device's section of a document is made of, for the mutation tests to put in.
inline std::vector<std::string> sectionTokens() {
    return {"#DEVICE\n", "#PROBE\n", "#Wave\n", "#WaveT\n", "#TDEVICE\n",        "#NAM\n",
            "#SRC\n",    "#WBS\n",   "#IBS\n",  "#ICD\n",   "#HHT0\n",           "#TYP\n",
            "{\n",       "}\n",      "//",      ",",        std::string("\0", 1)};
}

} // namespace corvanta::testing
