// The calibration blocks in the instrument's EEPROM and the corrections Config_Device applies.
#include "MsoCalibration.h"

#include "Vemora_MApp.h"

#include "kit/CalibrationEeprom.h"
#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"
#include "store/SharedMemControlHandle.h"
#include "text/Numbers.h"
#include "usb/Cablor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eeprom = corvanta::calibrationeeprom;

namespace {

// One block is 256 bytes: the magic in bytes 0-5, the trigger correction in 6-7, the 11 x 9 offset
// table as 198 bytes in 8-205, the offset correction in 206-207, then the two threshold texts from
// 208 on.
constexpr int kBlockBytes = 256;
// Only the first 16-byte page of a block is read when just its magic is checked (blockState).
constexpr int kPageBytes = 16;
constexpr std::size_t kMagicBytes = 6;
// With its length byte each text takes at most 24 bytes, so the two texts fill 208 + 2 x 24 = 256
// bytes exactly and never run past the block.
constexpr int kTextMax = 23;

// Block numbers of the EEPROM: 1 the first calibration ever made, 2 the current one.
int blockNumber(int defaultBlock) {
    // Any nonzero defaultBlock selects block 1 and zero selects block 2.
    return defaultBlock ? 1 : 2;
}

std::string thresholdText(float value) {
    // The text is cut to kTextMax characters whatever formatFixed returns, so the encoder's copy
    // stays inside the block.
    std::string text = corvanta::text::formatFixed(value, 0, 6);
    if (text.size() > static_cast<std::size_t>(kTextMax))
        text.resize(kTextMax);
    return text;
}

} // namespace

// The block starts all zero, so bytes after the second text stay 0, and the layout matches what
// DecodeADJBlock reads back.
std::vector<std::uint8_t> MsoCalibration::EncodeADJBlock() const {
    std::vector<std::uint8_t> block(kBlockBytes, 0);
    std::memcpy(block.data(), AdjMagic, kMagicBytes);
    Int_to_TwoByte(m_corrections.TriggerAdjust, block[6], block[7]);
    std::size_t at = 8;
    for (const auto& row : m_corrections.OffsetCalTable) {
        for (int value : row) {
            Int_to_TwoByte(value, block[at], block[at + 1]);
            at += 2;
        }
    }
    Int_to_TwoByte(m_corrections.OffsetAdjust, block[206], block[207]);
    at = 208;
    // Each pod's correction is written as a length byte followed by that many characters, with no
    // terminator.
    for (float adjust : m_corrections.LAThresholdAdjust) {
        const std::string text = thresholdText(adjust);
        block[at++] = static_cast<std::uint8_t>(text.size());
        std::memcpy(block.data() + at, text.data(), text.size());
        at += text.size();
    }
    return block;
}

// A null or short buffer, or one without the magic, is refused before any field changes; otherwise
// every correction is overwritten from the block.
bool MsoCalibration::DecodeADJBlock(const std::uint8_t* block, std::size_t size) {
    if (!block || size < static_cast<std::size_t>(kBlockBytes) || std::memcmp(block, AdjMagic, kMagicBytes) != 0)
        return false;
    m_corrections.TriggerAdjust = TwoByte_toInt(block[6], block[7]);
    std::size_t at = 8;
    for (auto& row : m_corrections.OffsetCalTable) {
        for (int& value : row) {
            value = TwoByte_toInt(block[at], block[at + 1]);
            at += 2;
        }
    }
    m_corrections.OffsetAdjust = TwoByte_toInt(block[206], block[207]);
    // Two length-prefixed texts; a length beyond the text's room marks a damaged block, and that
    // text (and the one after it, which cannot be found) reads as 0.
    at = 208;
    for (float& adjust : m_corrections.LAThresholdAdjust) {
        // Cleared first so that a text skipped below reads as 0, not as the value held before.
        adjust = 0.0f;
        if (at >= static_cast<std::size_t>(kBlockBytes))
            continue;
        const std::size_t length = block[at++];
        if (length > static_cast<std::size_t>(kTextMax) || at + length > static_cast<std::size_t>(kBlockBytes)) {
            // Moving to the block's end makes the next text take the first branch and also read 0.
            at = kBlockBytes;
            continue;
        }
        const std::string text(reinterpret_cast<const char*>(block + at), length);
        const double value = corvanta::text::leadingDouble(text);
        // A text that parses to infinity or NaN is stored as 0.
        adjust = std::isfinite(value) ? static_cast<float>(value) : 0.0f;
        at += length;
    }
    return true;
}

// Returns 1 with block holding the bytes read, or 0 and block untouched when there is no
// shared-memory control or the read fails.
int MsoCalibration::readADJBlock(int defaultBlock, std::vector<std::uint8_t>& block) {
    if (!m.GetSharedMemCtrl())
        return 0;
    eeprom::Block bytes{};
    if (!eeprom::readBlock(m.Transport(), m.GetSharedMemCtrl()->USB_ALL_ID.EepromIndex, blockNumber(defaultBlock),
                           bytes))
        return 0;
    block.assign(bytes.begin(), bytes.end());
    return 1;
}

int MsoCalibration::blockState(int defaultBlock) {
    if (!m.GetSharedMemCtrl() || !m.GetDevice())
        return -1;
    unsigned char page[kPageBytes] = {};
    const int index = m.GetSharedMemCtrl()->USB_ALL_ID.EepromIndex;
    const bool read = m.Transport().Read_USB_EEPROM_Data(index, blockNumber(defaultBlock), 0, page);
    // USB is closed whether or not the page read succeeded.
    m.CloseUSB();
    if (!read)
        return -1;
    return eeprom::hasMagic(page) ? 1 : 0;
}

int MsoCalibration::CheckADJBlockHaveADJData(int defaultBlock) {
    return blockState(defaultBlock) == 1 ? 1 : 0;
}

// The device and USB are closed on every path after the device opened, including a failed read or
// decode.
int MsoCalibration::ReadDeviceADJValueToUSB_EEPROM(int defaultBlock) {
    if (!m.GetDevice())
        return 0;
    std::vector<std::uint8_t> block;
    // A block that could not be read whole is not decoded: the calibration in use stays.
    const bool ok = readADJBlock(defaultBlock, block) && DecodeADJBlock(block.data(), block.size());
    m.Close_Device();
    m.CloseUSB();
    return ok ? 1 : 0;
}

// Written so that a write that stops part-way leaves an invalid block, never a valid-looking one
// with half of its values (kit/CalibrationEeprom.h), and read back. 0 when that failed.
int MsoCalibration::WriteDeviceADJValueToUSB_EEPROM(int defaultBlock) {
    if (!m.GetSharedMemCtrl() || !m.GetDevice())
        return 0;
    const std::vector<std::uint8_t> encoded = EncodeADJBlock();
    eeprom::Block block{};
    std::copy(encoded.begin(), encoded.end(), block.begin());
    const bool ok = eeprom::writeBlock(m.Transport(), m.GetSharedMemCtrl()->USB_ALL_ID.EepromIndex,
                                       blockNumber(defaultBlock), block);
    m.Close_Device();
    m.CloseUSB();
    return ok ? 1 : 0;
}

// The row is the current volts-per-division index (0-10) and the level is the offset cursor's
// voltage. An exact point returns OffsetAdjust plus its entry; between points the entry is
// interpolated on converter codes, e.g. codes c0 100, c 150, c1 200 with entries 4 and 10 give 4 +
// 50 x 6 / 100 = 7. A level outside -0.4 .. 0.4 gives 0.
int MsoCalibration::GetDSODCOffsetAdjData(int use) const {
    const VoltageCursorData_Struct* offset = m.GetThisDeviceVoltageCursorSptr(0);
    const int voltPerDivIndex = m.Setting().VoltPerDivIndex;
    if (!use || !offset || voltPerDivIndex < 0 || voltPerDivIndex > 10)
        return 0;
    const float v = static_cast<float>(offset->Voltage);
    const int* table = m_corrections.OffsetCalTable[voltPerDivIndex];
    for (int k = 0; k < 9; ++k) {
        if (v == OffsetCalVoltage[k])
            return m_corrections.OffsetAdjust + table[k];
        if (k < 8 && v > OffsetCalVoltage[k] && v < OffsetCalVoltage[k + 1]) {
            // Linear between the two points, in converter codes.
            const float c = static_cast<float>(CVemora_MApp::OSCO_OffsetVoltageToInt(v));
            const float c0 = static_cast<float>(CVemora_MApp::OSCO_OffsetVoltageToInt(OffsetCalVoltage[k]));
            const float c1 = static_cast<float>(CVemora_MApp::OSCO_OffsetVoltageToInt(OffsetCalVoltage[k + 1]));
            // Two points with the same code would divide by zero; the lower point's entry is used.
            if (c1 == c0)
                return m_corrections.OffsetAdjust + table[k];
            const float value =
                static_cast<float>(table[k]) + (c - c0) * static_cast<float>(table[k + 1] - table[k]) / (c1 - c0);
            // Truncation goes toward zero: 7.9 gives 7 and -7.9 gives -7.
            return m_corrections.OffsetAdjust + static_cast<int>(std::trunc(value));
        }
    }
    return 0;
}

// The point levels are rebuilt too, from OffsetPoint: k 0 gives -0.4 and k 8 gives 0.4.
void MsoCalibration::reset() {
    m_corrections = Corrections{};
    for (int k = 0; k < 9; ++k)
        OffsetCalVoltage[k] = OffsetPoint(k);
}
