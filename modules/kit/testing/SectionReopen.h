#pragma once
// A device's section saved as a document holds it and read into a device made afresh for the
// document: an undamaged section must come back with every record kept and nothing to tell.
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/DeviceModuleApp.h"
#include "store/SharedMemControlHandle.h"
#include "store/tests/StoreChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvanta::testing {

// What the reader of a section told: empty when nothing.
inline std::string sectionProblemsText(const CDeviceModuleApp::SectionProblems& p) {
    std::string out;
    auto add = [&](const char* what, std::int64_t n) {
        if (n != 0)
            out += std::string(" ") + what + "=" + std::to_string(n);
    };
    add("rejected", p.rejectedValues);
    add("cut", p.captureCut);
    add("damaged", p.captureDamaged);
    add("skippedLabels", p.skippedLabels);
    add("sharedSources", p.sharedSources);
    add("disordered", p.disorderedRecords);
    add("cutByDamage", p.cutByDamage);
    add("droppedRecords", p.losses.droppedRecords);
    add("untoldPairs", p.losses.untoldPairs);
    add("firstRecordDropped", p.losses.firstRecordDropped);
    add("captureEndDamaged", p.losses.captureEndDamaged);
    add("damagedFraming", p.losses.damagedFraming);
    add("captureCount", p.losses.captureCountDamaged);
    add("labelCount", p.losses.labelCountDamaged);
    add("incomplete", p.losses.captureIncomplete);
    add("damagedLabels", static_cast<std::int64_t>(p.losses.damagedLabels.size()));
    return out;
}

// Saves the device's section and reads it into the fresh device: read to its end, nothing told,
// and the same records and end time in the store.
inline ::testing::AssertionResult reopensWhole(CDeviceModuleApp& saved, SharedMemControlHandle* from,
                                               CDeviceModuleApp& fresh, SharedMemControlHandle* into) {
    auto writer = io::ByteWriter::toMemory();
    if (saved.SaveThisDeviceToFile(writer, from, 0) != 1)
        return ::testing::AssertionFailure() << "the section was not saved";
    const auto bytes = writer.bytes();
    auto reader = io::ByteReader::fromBuffer(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (fresh.ReadThisDeviceFromFile(reader, into) != 1)
        return ::testing::AssertionFailure() << "the section was not read to its end";
    if (const std::string told = sectionProblemsText(fresh.LastSectionProblems()); !told.empty())
        return ::testing::AssertionFailure() << "the reader told:" << told;
    const ValueChangeStore& a = *from->pSharedMem;
    const ValueChangeStore& b = *into->pSharedMem;
    if (b.TimeCount != a.TimeCount || storeRecords(b) != storeRecords(a))
        return ::testing::AssertionFailure() << "records differ: " << b.TimeCount << " read of " << a.TimeCount;
    if (b.EndTime != a.EndTime || b.TimeBase != a.TimeBase)
        return ::testing::AssertionFailure()
               << "end " << b.EndTime << " of " << a.EndTime << ", time base " << b.TimeBase << " of " << a.TimeBase;
    return ::testing::AssertionSuccess() << a.TimeCount << " records from " << a.ChangeTime[0] << " to " << a.EndTime;
}

} // namespace corvanta::testing
