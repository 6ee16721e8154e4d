#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CDSO5300App;

// The oscilloscope's calibration: each channel's corrections of its trigger level and DC offset, the
// lane offset of CH1's two converters, and the calibration blocks in the instrument's EEPROM they are
// kept in. Block 1 + channel is the factory block, 3 + channel the current one; 256 bytes: "ADJ001",
// the trigger correction (bytes 6-7), the phase-1 table (8 + 2 x (9 row + column)), the phase-2
// value (206-207) and the lane offset (208-209), each a 16-bit sign-and-magnitude value, high byte
// first.
class DsoCalibration {
public:
    static constexpr const char* AdjMagic = "ADJ001";

    // One channel's corrections.
    struct Corrections {
        int nTriggerAdjust = 0;       // trigger-DAC correction
        float fOffsetPoint[9] = {};   // DC-offset levels -0.4 .. +0.4 V at the converter
        int nPhase1Table[11][9] = {}; // DC-offset corrections: volts/div row x offset point
        int nPhase2Adjust = 0;        // fine DC-offset correction
    };

    explicit DsoCalibration(CDSO5300App& device) : m(device) { reset(); }

    // Every correction zero and the offset points at their levels (a device set up afresh).
    void reset();

    int CheckADJBlockHaveADJData(int channel, int factory);
    // Whether the block is valid: 1, 0, or -1 when the instrument could not be opened or read.
    int blockState(int channel, int factory);
    // Reads the block into the channel and the lane offset. 0 when the device did not open or the
    // channel is not 0 or 1, and when the block could not be read whole or is not valid: then the
    // corrections in use stay.
    int ReadDeviceADJValueToUSB_EEPROM(int channel, int factory);
    // Writes the channel's corrections and the lane offset as its block, so that a write that stops
    // part-way leaves an invalid block (kit/CalibrationEeprom.h), and reads it back. 0 when the
    // device did not open, the channel is not 0 or 1, or the block could not be written whole.
    int WriteDeviceADJValueToUSB_EEPROM(int channel, int factory);
    // Decodes a 256-byte block into the channel (and the lane offset); false without the magic.
    bool DecodeADJBlock(int channel, const std::uint8_t* block, std::size_t size);
    // The channel's 256-byte block: "ADJ001", its corrections, the lane offset, zeros.
    std::vector<std::uint8_t> EncodeADJBlock(int channel) const;
    int GetDSOTriggerAdjData(int channel, int apply) const;
    // The table's correction at the channel's DC-offset level, between two columns on a straight
    // line in DAC codes.
    int GetDSODCOffsetPhase1AdjData(int channel, int apply) const;
    int GetDSODCOffsetPhase2AdjData(int channel, int flag) const;

    const Corrections& corrections(int channel) const { return m_ch[channel & 1]; }
    void setCorrections(int channel, const Corrections& corrections);
    int laneOffset() const { return m_laneOffset; } // CH1 lane A minus lane B, in DC-offset DAC codes
    void setLaneOffset(int offset);

private:
    CDSO5300App& m;
    Corrections m_ch[2];
    int m_laneOffset = 0;
};
