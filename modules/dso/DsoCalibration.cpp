/*
 * Keeps each channel's trigger and DC-offset corrections, plus one lane offset, and moves them to
 * and from the instrument's EEPROM blocks. EncodeADJBlock and DecodeADJBlock map the fields to the
 * same fixed byte positions. The USB read and write go through the kit's block helpers and close
 * the device and USB after the attempt. GetDSODCOffsetPhase1AdjData interpolates the phase-1 table
 * at the channel's current DC-offset level and volts-per-division row. The setters and the decoder
 * take the settings mutex.
 */
#include "DsoCalibration.h"

#include "DSO5300App.h"

#include "kit/CalibrationEeprom.h"
#include "kit/ModuleScales.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eeprom = corvanta::calibrationeeprom;

namespace {

constexpr int kBlockBytes = 256;
constexpr int kPageBytes = 16;

// Example: channel 1's factory block is 1 + 1 = 2; its current block is 3 + 1 = 4.
int blockNumber(int channel, int factory) {
    return (factory ? 1 : 3) + channel;
}

// Reads the pair that Int_to_TwoByte writes in EncodeADJBlock, starting at byte `at`.
int twoBytes(const std::uint8_t* block, int at) {
    return TwoByte_toInt(block[at], block[at + 1]);
}

} // namespace

void DsoCalibration::reset() {
    for (Corrections& ch : m_ch) {
        ch = Corrections{};
        // The points are -0.4, -0.3 … +0.4, with k = 4 giving 0. They are not in the block, so
        // decoding leaves them as they are.
        for (int k = 0; k < 9; ++k)
            ch.fOffsetPoint[k] = -0.4f + 0.1f * static_cast<float>(k);
    }
    m_laneOffset = 0;
}

void DsoCalibration::setCorrections(int channel, const Corrections& corrections) {
    std::lock_guard settings(m.SettingsMutex());
    // channel & 1 maps any index to 0 or 1, so 2 reaches CH1 and 3 reaches CH2.
    m_ch[channel & 1] = corrections;
}

int DsoCalibration::blockState(int channel, int factory) {
    if ((channel != 0 && channel != 1) || !m.GetSharedMemCtrl() || !m.GetDevice())
        return -1;
    // Only the first 16-byte page, at offset 0, is read; that is enough to test the magic.
    std::uint8_t page[kPageBytes] = {};
    if (!m.Transport().Read_USB_EEPROM_Data(m.GetSharedMemCtrl()->USB_ALL_ID.EepromIndex, blockNumber(channel, factory),
                                            0, page))
        return -1; // the device stays open, as the instrument's library leaves it
    m.Close_Device();
    m.CloseUSB();
    return eeprom::hasMagic(page) ? 1 : 0;
}

int DsoCalibration::CheckADJBlockHaveADJData(int channel, int factory) {
    return blockState(channel, factory) == 1 ? 1 : 0;
}

int DsoCalibration::ReadDeviceADJValueToUSB_EEPROM(int channel, int factory) {
    if ((channel != 0 && channel != 1) || !m.GetSharedMemCtrl() || !m.GetDevice())
        return 0;
    eeprom::Block block{};
    const bool ok = eeprom::readBlock(m.Transport(), m.GetSharedMemCtrl()->USB_ALL_ID.EepromIndex,
                                      blockNumber(channel, factory), block) &&
                    DecodeADJBlock(channel, block.data(), block.size());
    m.Close_Device();
    m.CloseUSB();
    return ok ? 1 : 0;
}

int DsoCalibration::WriteDeviceADJValueToUSB_EEPROM(int channel, int factory) {
    if ((channel != 0 && channel != 1) || !m.GetSharedMemCtrl() || !m.GetDevice())
        return 0;
    const std::vector<std::uint8_t> encoded = EncodeADJBlock(channel);
    eeprom::Block block{};
    // All 256 encoded bytes go into the Block from its start, so the Block must hold at least that
    // many.
    std::copy(encoded.begin(), encoded.end(), block.begin());
    const bool ok = eeprom::writeBlock(m.Transport(), m.GetSharedMemCtrl()->USB_ALL_ID.EepromIndex,
                                       blockNumber(channel, factory), block);
    m.Close_Device();
    m.CloseUSB();
    return ok ? 1 : 0;
}

std::vector<std::uint8_t> DsoCalibration::EncodeADJBlock(int channel) const {
    // Bytes 210 to 255 are never written and stay zero.
    std::vector<std::uint8_t> block(kBlockBytes, 0);
    std::memcpy(block.data(), AdjMagic, 6);
    const Corrections& ch = m_ch[channel & 1];
    auto put = [&](int at, int value) { Int_to_TwoByte(value, block[at], block[at + 1]); };
    put(6, ch.nTriggerAdjust);
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 9; ++c)
            put(8 + 2 * (9 * r + c), ch.nPhase1Table[r][c]);
    put(206, ch.nPhase2Adjust);
    put(208, m_laneOffset);
    return block;
}

void DsoCalibration::setLaneOffset(int offset) {
    std::lock_guard settings(m.SettingsMutex());
    m_laneOffset = offset;
}

bool DsoCalibration::DecodeADJBlock(int channel, const std::uint8_t* block, std::size_t size) {
    // 210 bytes reach the end of the lane-offset field. Only the magic's six characters are
    // compared, not its terminating null.
    if ((channel != 0 && channel != 1) || !block || size < 210 || std::memcmp(block, AdjMagic, 6) != 0)
        return false;
    std::lock_guard settings(m.SettingsMutex());
    Corrections& ch = m_ch[channel];
    ch.nTriggerAdjust = twoBytes(block, 6);
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 9; ++c)
            ch.nPhase1Table[r][c] = twoBytes(block, 8 + 2 * (9 * r + c));
    ch.nPhase2Adjust = twoBytes(block, 206);
    // The lane offset is shared, so decoding either channel's block replaces it.
    m_laneOffset = twoBytes(block, 208);
    return true;
}

int DsoCalibration::GetDSOTriggerAdjData(int channel, int apply) const {
    // With apply 0 the correction is off and the result is 0.
    if (!apply || (channel != 0 && channel != 1))
        return 0;
    return m_ch[channel].nTriggerAdjust;
}

int DsoCalibration::GetDSODCOffsetPhase2AdjData(int channel, int) const {
    return channel == 0 || channel == 1 ? m_ch[channel].nPhase2Adjust : 0;
}

// The table columns are offset levels divided by the gain.
int DsoCalibration::GetDSODCOffsetPhase1AdjData(int channel, int apply) const {
    if (!apply || (channel != 0 && channel != 1))
        return 0;
    const Corrections& ch = m_ch[channel];
    const int index = m.Setting().CH[channel].nDSOCHnVoltage_Per_DIV;
    // An index outside 0..10 reads table row 0.
    const int row = index >= 0 && index <= 10 ? index : 0;
    const double g = DsoProgramming::GetDSO_CHn_DIVTo_VGA_Amp(row);
    // Level and column points are divided by the same gain. Example with gain 2 and level 0.25: a
    // = 0.125, which lies between columns 6 (0.1) and 7 (0.15).
    const double a = m.Cursors().DCOffsetLevel(channel) / g;
    const float b = static_cast<float>(DsoCursors::DSO_DCOffsetVoltageToInt(a));
    for (int i = 0; i < 8; ++i) {
        const double e = ch.fOffsetPoint[i] / g;
        const double f = ch.fOffsetPoint[i + 1] / g;
        // An exact hit on either column returns that column's entry without interpolating.
        if (a == e)
            return ch.nPhase1Table[row][i];
        if (a == f)
            return ch.nPhase1Table[row][i + 1];
        if (e < a && a < f) {
            const float l = static_cast<float>(DsoCursors::DSO_DCOffsetVoltageToInt(e));
            const float m = static_cast<float>(DsoCursors::DSO_DCOffsetVoltageToInt(f));
            const float p = static_cast<float>(ch.nPhase1Table[row][i]);
            const float q = static_cast<float>(ch.nPhase1Table[row][i + 1]);
            // When two columns map to the same DAC code, the line would divide by zero, so the
            // left column is returned.
            if (m == l)
                return ch.nPhase1Table[row][i];
            // The straight line between the two columns, in DAC codes, truncated toward zero.
            return static_cast<int>(std::trunc(p + (q - p) / (m - l) * (b - l)));
        }
    }
    // A level beyond the outermost columns gets no correction.
    return 0;
}
