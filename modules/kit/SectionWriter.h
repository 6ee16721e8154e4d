#pragma once
#include "io/ByteWriter.h"

#include <cstdint>
#include <string>
#include <string_view>

// Writing a device's section of a document: a tag line (the tag and a line feed) followed
// directly by its value, little-endian; a text value is its bytes and a zero byte, a real value
// the text of "%f" (written without the C library's locale).
namespace corvanta::section {

// The text "%f" makes of v, whatever the locale.
std::string formatReal(double v);
// The number of a real value's text (what "%f" wrote, or any decimal number); false, out 0, for a
// text that is none.
bool parseReal(std::string_view text, double& out);

inline void line(io::ByteWriter& f, std::string_view tag) {
    f.writeText(tag);
    f.writeU8('\n');
}
inline void tagByte(io::ByteWriter& f, std::string_view tag, std::uint8_t v) {
    line(f, tag);
    f.writeU8(v);
}
inline void tagShort(io::ByteWriter& f, std::string_view tag, std::uint16_t v) {
    line(f, tag);
    f.writeU16(v);
}
inline void tagLong(io::ByteWriter& f, std::string_view tag, std::int32_t v) {
    line(f, tag);
    f.writeI32(v);
}
inline void tagInt64(io::ByteWriter& f, std::string_view tag, std::int64_t v) {
    line(f, tag);
    f.writeI64(v);
}
// A text is written up to a line feed or zero byte: either would end it when it is read.
inline void tagText(io::ByteWriter& f, std::string_view tag, std::string_view text) {
    line(f, tag);
    f.writeCString(text.substr(0, text.find_first_of(std::string_view("\0\n", 2))));
}
inline void tagReal(io::ByteWriter& f, std::string_view tag, double v) {
    tagText(f, tag, formatReal(v));
}

} // namespace corvanta::section
