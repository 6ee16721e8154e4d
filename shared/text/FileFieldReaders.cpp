/*
 * Binary field readers built on a private one-byte read. The multi-byte readers build each
 * little-endian 32-bit word in a local variable and write the output only once every byte has
 * arrived, so on failure the output is unchanged. ReadFileLong, ReadFileInt64 and ReadFileColor
 * all share this assembly; ReadFileLine appends bytes until it meets a terminator.
 */
#include "FileFieldReaders.h"

namespace corvanta {

namespace {

bool readByte(ByteSource& file, std::uint8_t& b)
{
    return file.read(&b, 1) == 1;
}

// Reads four bytes one at a time, least significant first; false at the first missing byte.
bool readLittle32(ByteSource& file, std::uint32_t& value)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint8_t b;
        if (!readByte(file, b))
            return false;
        // Byte i goes to bits 8i and up: the bytes 78 56 34 12 give 0x12345678.
        v |= static_cast<std::uint32_t>(b) << (8 * i);
    }
    value = v;
    return true;
}

} // namespace

bool ReadFileByte(ByteSource& file, std::uint8_t& value)
{
    std::uint8_t b;
    if (!readByte(file, b))
        return false;
    value = b;
    return true;
}

bool ReadFileByte(ByteSource& file, char& value)
{
    std::uint8_t b;
    if (!readByte(file, b))
        return false;
    value = static_cast<char>(b);
    return true;
}

bool ReadFileLong(ByteSource& file, std::int32_t& value)
{
    std::uint32_t v;
    if (!readLittle32(file, v))
        return false;
    // A word with its top bit set becomes negative: the bytes FF FF FF FF give -1.
    value = static_cast<std::int32_t>(v);
    return true;
}

bool ReadFileInt64(ByteSource& file, std::int64_t& value)
{
    std::uint32_t low, high;
    // Because of the short-circuit, the high word is not read when the low word fails.
    if (!readLittle32(file, low) || !readLittle32(file, high))
        return false;
    // The low word stays unsigned while the two are combined, so its top bit is not sign-extended
    // into the high word.
    value = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    return true;
}

bool ReadFileColor(ByteSource& file, std::uint32_t& color)
{
    std::uint32_t v;
    if (!readLittle32(file, v))
        return false;
    // The mask drops the fourth byte: the bytes 10 20 30 FF give 0x00302010.
    color = v & 0x00FFFFFFu;
    return true;
}

bool ReadFileLine(ByteSource& file, std::string& text)
{
    text.clear();
    std::uint8_t b;
    while (readByte(file, b)) {
        // A CR LF ending stores neither byte: the CR is skipped and the LF ends the line.
        if (b == 0 || b == '\n')
            return true;
        if (b != '\r')
            text.push_back(static_cast<char>(b));
    }
    return false;
}

} // namespace corvanta
