#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CVemora_MApp;

// The mixed-signal device's calibration: the corrections of its trigger level, DC offset and logic
// thresholds, and the calibration blocks in the instrument's EEPROM they are kept in (block 1 the
// first calibration ever made, 2 the current one).
class MsoCalibration {
public:
    static constexpr const char* AdjMagic = "ADJ001";

    explicit MsoCalibration(CVemora_MApp& device) : m(device) {}

    // Every correction zero (a device set up afresh).
    void reset();

    int CheckADJBlockHaveADJData(int defaultBlock);
    // Whether the block is valid: 1, 0, or -1 when the instrument could not be opened or read.
    int blockState(int defaultBlock);
    int ReadDeviceADJValueToUSB_EEPROM(int defaultBlock);
    int WriteDeviceADJValueToUSB_EEPROM(int defaultBlock);
    // The offset levels the table's points stand for (-0.4 .. 0.4, AD-relative).
    static float OffsetPoint(int k) { return static_cast<float>(k - 4) * 0.1f; }
    // The DC-offset correction at the current volts per division and offset level (interpolated
    // between the table's points); 0 unless use is set.
    int GetDSODCOffsetAdjData(int use) const;
    int GetDSOTriggerAdjData(int use) const { return use ? m_corrections.TriggerAdjust : 0; }
    // The 256-byte block of the current calibration, and its decoding (false, nothing changed, for
    // a block without the magic).
    std::vector<std::uint8_t> EncodeADJBlock() const;
    bool DecodeADJBlock(const std::uint8_t* block, std::size_t size);

    // The corrections as a block holds them.
    struct Corrections {
        int TriggerAdjust = 0;
        int OffsetCalTable[11][9] = {}; // DC-offset corrections per volts-per-division index and point
        int OffsetAdjust = 0;
        float LAThresholdAdjust[2] = {}; // pods A and B
    };
    const Corrections& corrections() const { return m_corrections; }
    void setCorrections(const Corrections& corrections) { m_corrections = corrections; }
    int triggerAdjust() const { return m_corrections.TriggerAdjust; }
    int offsetAdjust() const { return m_corrections.OffsetAdjust; }
    const int (&offsetCalTable() const)[11][9] { return m_corrections.OffsetCalTable; }
    // The threshold correction of pod A (0) or B (1).
    float thresholdAdjust(int pod) const { return m_corrections.LAThresholdAdjust[pod == 1 ? 1 : 0]; }
    // Both pods' threshold corrections zero (the model defaults made the device's settings).
    void resetThresholdAdjust() { m_corrections.LAThresholdAdjust[0] = m_corrections.LAThresholdAdjust[1] = 0.0f; }

private:
    int readADJBlock(int defaultBlock, std::vector<std::uint8_t>& block);

    CVemora_MApp& m;
    Corrections m_corrections;
    float OffsetCalVoltage[9] = {-0.4f, -0.3f, -0.2f, -0.1f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
};
