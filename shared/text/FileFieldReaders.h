#pragma once
#include "ByteSource.h"

#include <cstdint>
#include <string>

// The file field readers. Each takes one little-endian binary field from an open
// source, one byte per read call; they keep no state (the source keeps the
// position). FALSE is the only sign of the end of input; nothing throws.
namespace corvanta {

// Reads one byte; FALSE when none could be read (out unchanged).
bool ReadFileByte(ByteSource& file, std::uint8_t& value);
bool ReadFileByte(ByteSource& file, char& value);

// Four bytes, least significant first, as a signed 32-bit value. FALSE as soon as one read gives
// nothing; the output is then unchanged (the bytes that were read are consumed).
bool ReadFileLong(ByteSource& file, std::int32_t& value);

// Two ReadFileLong reads: the first the low 32 bits, the second the high 32 bits (the low word is
// taken as unsigned: the bytes 01 00 00 00 02 00 00 00 give 0x0000000200000001, and a low word
// with its top bit set never borrows from the high word). FALSE when either fails (out unchanged).
bool ReadFileInt64(ByteSource& file, std::int64_t& value);

// Four bytes like ReadFileLong, keeping the first three: byte0 + byte1 x 256 + byte2 x 65536
// (a COLORREF 0x00BBGGRR); the fourth byte is read and dropped. FALSE when any read gives nothing
// (out unchanged).
bool ReadFileColor(ByteSource& file, std::uint32_t& color);

// Empties the text, then reads byte by byte: a NUL or LF ends the line with TRUE (not stored), a
// CR is skipped, every other byte is appended. When the source ends before a terminator, FALSE
// and the text keeps what was read.
bool ReadFileLine(ByteSource& file, std::string& text);

} // namespace corvanta
