#pragma once
#include <cstdint>
#include <string>

// Builds the bytes of a document's sections by hand, independently of any writer: tag lines and
// little-endian fields, for fixtures that the writers are compared with and the readers are fed.
struct SectionBytes {
    std::string s;
    SectionBytes& text(const std::string& t) {
        s += t;
        return *this;
    }
    SectionBytes& u8(std::uint8_t v) {
        s += char(v);
        return *this;
    }
    SectionBytes& u16(std::uint16_t v) {
        s += char(v & 0xFF);
        s += char(v >> 8);
        return *this;
    }
    SectionBytes& i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            s += char((std::uint32_t(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    SectionBytes& i64(std::int64_t v) {
        for (int i = 0; i < 8; ++i)
            s += char((std::uint64_t(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    // A tag line, then its value.
    SectionBytes& line(const std::string& tag) { return text(tag + "\n"); }
    SectionBytes& tagInt(const std::string& tag, std::int32_t v) { return line(tag).i32(v); }
    SectionBytes& tagColor(const std::string& tag, std::uint32_t c) {
        return line(tag).i32(std::int32_t(c & 0xFFFFFF));
    }
    SectionBytes& tagText(const std::string& tag, const std::string& value) { return line(tag).text(value).u8(0); }
};
