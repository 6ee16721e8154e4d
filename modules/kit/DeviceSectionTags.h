#pragma once
#include <cstdint>
#include <string_view>

namespace corvanta::io {
class ByteReader;
}

namespace corvanta {

// What follows a tag line in a device's section of a document. Every module of the family writes
// its section as tag lines each followed directly by a binary value (or a text ending in a zero
// byte), and one tag means the same kind of value in every module's section. A reader that does
// not load a section (one of another device type, or of a device that could not be made again)
// gets over it with this table alone.
enum class SectionValue : std::uint8_t {
    None,     // a block opener or unknown: no value follows
    Byte,     // 1 byte
    Short,    // 2 bytes
    Long,     // 4 bytes
    LongPair, // 2 x 4 bytes ("#HHT0": row height and the row's second value)
    Int64,    // 8 bytes, low half first
    Colour,   // 4 bytes, the fourth dropped
    Text,     // bytes up to a zero byte or line feed
    Capture,  // "#Wave": an int64 count, then the capture block of the store (kit/WaveSection.h)
};

// The kind of the value after a tag of the family's device sections; None for any other line.
SectionValue deviceSectionValueOf(std::string_view tag);

// Reads over one value of the kind (not Capture); false when the file ends first.
bool skipSectionValue(io::ByteReader& file, SectionValue kind);

} // namespace corvanta
