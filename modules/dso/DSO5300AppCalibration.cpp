// The calibration blocks in the instrument's EEPROM and the corrections they hold.
//
// Block 1 + channel is the factory block, 3 + channel the current one; 256 bytes: "ADJ001", the
// trigger correction (bytes 6-7), the phase-1 table (8 + 2 x (9 row + column)), the phase-2
// value (206-207) and the lane offset (208-209), each a 16-bit sign-and-magnitude value, high
// byte first.
#include "DSO5300App.h"

#include "kit/ModuleScales.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kBlockBytes = 256;
constexpr int kPageBytes = 16;

int blockNumber(int channel, int factory) {
    return (factory ? 1 : 3) + channel;
}

int twoBytes(const std::uint8_t* block, int at) {
    return TwoByte_toInt(block[at], block[at + 1]);
}

} // namespace

int CDSO5300App::CheckADJBlockHaveADJData(int channel, int factory) {
    if ((channel != 0 && channel != 1) || !GetSharedMemCtrl() || !GetDevice())
        return 0;
    std::uint8_t page[kPageBytes] = {};
    const int ok = Transport().Read_USB_EEPROM_Data(GetSharedMemCtrl()->USB_ALL_ID.EepromIndex,
                                                    blockNumber(channel, factory), 0, page);
    if (!ok)
        return 0; // the device stays open, as the instrument's library leaves it
    Close_Device();
    CloseUSB();
    return std::memcmp(page, AdjMagic, 6) == 0 ? ok : 0;
}

int CDSO5300App::ReadDeviceADJValueToUSB_EEPROM(int channel, int factory) {
    if ((channel != 0 && channel != 1) || !GetSharedMemCtrl() || !GetDevice())
        return 0;
    std::uint8_t block[kBlockBytes] = {};
    for (int address = 0; address < kBlockBytes; address += kPageBytes)
        Transport().Read_USB_EEPROM_Data(GetSharedMemCtrl()->USB_ALL_ID.EepromIndex, blockNumber(channel, factory),
                                         address, block + address);
    DecodeADJBlock(channel, block, sizeof block);
    Close_Device();
    CloseUSB();
    return 1;
}

bool CDSO5300App::DecodeADJBlock(int channel, const std::uint8_t* block, std::size_t size) {
    if ((channel != 0 && channel != 1) || !block || size < 210 || std::memcmp(block, AdjMagic, 6) != 0)
        return false;
    std::lock_guard settings(SettingsMutex());
    DSO_CHn_Struct& ch = Setting.CH[channel];
    ch.nTriggerAdjust = twoBytes(block, 6);
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 9; ++c)
            ch.nPhase1Table[r][c] = twoBytes(block, 8 + 2 * (9 * r + c));
    ch.nPhase2Adjust = twoBytes(block, 206);
    Setting.nLaneOffset = twoBytes(block, 208);
    return true;
}

int CDSO5300App::GetDSOTriggerAdjData(int channel, int apply) const {
    if (!apply || (channel != 0 && channel != 1))
        return 0;
    return Setting.CH[channel].nTriggerAdjust;
}

int CDSO5300App::GetDSODCOffsetPhase2AdjData(int channel, int) const {
    return channel == 0 || channel == 1 ? Setting.CH[channel].nPhase2Adjust : 0;
}

// The table's correction at the channel's DC-offset level: the table columns are offset levels
// divided by the gain; between two columns the correction follows a straight line in DAC codes.
int CDSO5300App::GetDSODCOffsetPhase1AdjData(int channel, int apply) const {
    if (!apply || (channel != 0 && channel != 1))
        return 0;
    const DSO_CHn_Struct& ch = Setting.CH[channel];
    const int row = ch.nDSOCHnVoltage_Per_DIV >= 0 && ch.nDSOCHnVoltage_Per_DIV <= 10 ? ch.nDSOCHnVoltage_Per_DIV : 0;
    const double g = GetDSO_CHn_DIVTo_VGA_Amp(row);
    const double a = DCOffsetLevel(channel) / g;
    const float b = static_cast<float>(DSO_DCOffsetVoltageToInt(a));
    for (int i = 0; i < 8; ++i) {
        const double e = ch.fOffsetPoint[i] / g;
        const double f = ch.fOffsetPoint[i + 1] / g;
        if (a == e)
            return ch.nPhase1Table[row][i];
        if (a == f)
            return ch.nPhase1Table[row][i + 1];
        if (e < a && a < f) {
            const float l = static_cast<float>(DSO_DCOffsetVoltageToInt(e));
            const float m = static_cast<float>(DSO_DCOffsetVoltageToInt(f));
            const float p = static_cast<float>(ch.nPhase1Table[row][i]);
            const float q = static_cast<float>(ch.nPhase1Table[row][i + 1]);
            if (m == l)
                return ch.nPhase1Table[row][i];
            return static_cast<int>(std::trunc(p + (q - p) / (m - l) * (b - l)));
        }
    }
    return 0;
}
