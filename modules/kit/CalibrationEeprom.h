#pragma once
#include <array>
#include <cstdint>

class CCablor;

namespace corvanta {

// The oscilloscopes' calibration blocks in the instrument's EEPROM: 256 bytes, read and written as
// sixteen 16-byte pages, valid when they begin with the text "ADJ001".
namespace calibrationeeprom {

inline constexpr int BlockBytes = 256;
inline constexpr int PageBytes = 16;
inline constexpr int MagicBytes = 6;
inline constexpr const char* Magic = "ADJ001";
using Block = std::array<std::uint8_t, BlockBytes>;

// True when the bytes begin with the magic text.
bool hasMagic(const std::uint8_t* bytes);

// Reads the sixteen pages of a block. False at the first page that could not be read.
bool readBlock(CCablor& usb, int deviceIndex, int block, Block& bytes);

// Writes a block so that a write that stops part-way never leaves a block that looks valid: the
// first page goes first with its magic text blanked (the block is invalid from then on), then
// pages 1 to 15, then the first page whole, which makes it valid; every page is then read back
// and compared. False at the first failure; a block whose read-back differs is blanked again.
bool writeBlock(CCablor& usb, int deviceIndex, int block, const Block& bytes);

} // namespace calibrationeeprom
} // namespace corvanta
