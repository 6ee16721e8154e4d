#pragma once
#include <cstdint>

namespace corvanta {

// The level of a source that no value has set yet: a byte that no value record of a store holds
// (a writer's last level of a source it has not written since the capture began, a label's
// CurrentLevel before its first value). Every level a record writes differs from it, so a source's
// first value is always a change.
constexpr std::uint8_t NoLevel = 255;

} // namespace corvanta
