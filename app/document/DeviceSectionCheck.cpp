/*
 * Runs after the devices have read their sections and may mark Loaded devices Damaged. The last
 * one is marked when reading stopped before the file's end, and any one is marked when its
 * section, scanned from its located start, holds blocks but no capture block.
 */
#include "document/DeviceSectionCheck.h"

#include "io/ByteReader.h"
#include "kit/DeviceSectionScan.h"

#include <vector>

namespace corvanta {

void markDamagedSections(io::ByteReader& f, std::uint64_t sectionsAt, std::uint64_t readEnd,
                         DeviceSectionsReport& report) {
    std::vector<DeviceLoadOutcome>& devices = report.devices;
    if (devices.empty())
        return;
    if (readEnd < f.size() && devices.back().status == DeviceLoadOutcome::Loaded)
        devices.back().status = DeviceLoadOutcome::Damaged;

    // Saved so the reader ends where the caller left it, however far the section scan moved it.
    const std::uint64_t here = f.position();
    f.clearError();
    if (!f.seek(sectionsAt))
        return;
    const std::vector<std::uint64_t> starts = findDeviceSectionStarts(f, static_cast<int>(devices.size()));
    for (std::size_t i = 0; i < devices.size() && i < starts.size(); ++i) {
        if (devices[i].status != DeviceLoadOutcome::Loaded || starts[i] == NoSectionStart)
            continue;
        f.clearError();
        if (!f.seek(starts[i]))
            continue;
        const DeviceSectionShape shape = scanDeviceSectionToCapture(f);
        // OtherBlock bits are masked off, so a section holding only other blocks counts as empty
        // and keeps its status.
        const unsigned blocks = shape.blocks & ~unsigned(DeviceSectionShape::OtherBlock);
        if (blocks != 0 && !(blocks & DeviceSectionShape::CaptureBlock))
            devices[i].status = DeviceLoadOutcome::Damaged;
    }
    f.clearError();
    f.seek(here);
}

} // namespace corvanta
