#pragma once
#include "core/DeviceSetSection.h"

#include <cstdint>

namespace corvanta::io {
class ByteReader;
}

namespace corvanta {

// A device's section is read up to the line that closes it by its braces; a damaged tag or line
// feed can hide a block or close the section early while the braces still balance, and the module
// then reads a section that seems whole. What the layout gives every section is checked here once
// the devices have read theirs, and a section that does not keep it is reported damaged:
// - the last section ends where the file ends (a section closed early leaves bytes after it; the
//   sections before it are held to the next one's start when they are read);
// - a section that holds anything holds its capture block, which every module writes last.
//
// sectionsAt is where the first device's section begins, readEnd where the reading of the devices'
// sections stopped. Only devices reported Loaded change (to Damaged). The file's position is kept.
void markDamagedSections(io::ByteReader& file, std::uint64_t sectionsAt, std::uint64_t readEnd,
                         DeviceSectionsReport& report);

} // namespace corvanta
