#pragma once
#include "DeviceSectionReader.h"
#include "LogicDeviceSetting.h"
#include "SectionDeviceBlock.h"

#include <array>
#include <cstdint>

namespace corvanta {

namespace io {
class ByteWriter;
}

// The "#LA" block of the logic-analyzer family's sections (the logic analyzer, the generator):
//     "#LA" int32 1, "{", "#LASR" int32 the sampling index (the generator's gate), "#TVL0" the
//     threshold in effect and "#TVLUD0" the user's threshold as "%f" texts, "#PTR" int32 the count of
//     trigger states, "{", per state "{", "#LV" byte, "}", "}", "}".
// The analyzer keeps nine trigger states, the generator one for each of its 24 bus channels.
struct SectionLogicBlock {
    static constexpr int MaxStates = 24;

    std::int32_t sampleRateIndex = 0;
    float triggerVoltage = 5.0f;
    float userVoltage = 5.0f;
    std::int32_t stateCount = LogicDeviceSetting::TriggerStates;
    std::array<std::uint8_t, MaxStates> states{};
};

void WriteSectionLogicBlock(io::ByteWriter& file, const SectionLogicBlock& block);
// The block's reader for DeviceSectionReader. A value out of its range keeps the record's own and is
// counted in rejected: a sampling index outside 0..maxSampleRateIndex, a threshold that is no number
// from 1.2 to 5.0 V, a state count outside 0..stateCapacity, a state above 5; the model holds
// stateCapacity states (at most MaxStates), so states past those are read over and counted too.
DeviceSectionReader::Block sectionLogicBlockReader(SectionLogicBlock& into, int maxSampleRateIndex,
                                                   std::int64_t& rejected,
                                                   int stateCapacity = LogicDeviceSetting::TriggerStates);

// The "#TDEVICE" block of a family device's settings (with its external clock), frequency being the
// device's sampling code; and the block's values taken back (the external clock's edge only when it
// is 3 or 4, its period only when it is a time from 5 ns to 1 s). Any record with the family's fields
// serves: the generator's writes no "#FREQ" (hasFrequency false).
template <class Setting>
SectionDeviceBlock logicDeviceBlockOf(const Setting& s, std::int32_t frequency, bool hasFrequency = true) {
    SectionDeviceBlock b;
    b.deviceId = s.usDeviceID;
    b.deviceVersion = s.usDeviceVersion;
    b.hasFrequency = hasFrequency;
    b.frequency = frequency;
    b.memory = s.usMemorySizeNumber;
    b.triggerSource = s.nTriggerSource;
    b.extTrigger = s.ucEXTTriggerSet;
    b.hasExtClock = true;
    b.extClockEdge = s.ucEXTClockEdge;
    b.extClockPeriod = s.sEXTClockPeriod;
    b.triggerBar = s.llTriggerBar;
    b.triggerDelay = s.llTriggerDelay;
    b.triggerCount = s.usTriggerCount;
    b.triggerOut = s.bEnableTriggerOut;
    b.triggerOutSignal = s.nTriggerOutSignal;
    b.runKeyFunction = s.nExtButtonFunction;
    b.triggerBarFlag = s.bTriggerBarFlag;
    b.timeBaseMode = s.bTimeFrequenceMode;
    return b;
}
void takeLogicDeviceBlock(const SectionDeviceBlock& block, LogicDeviceSetting& setting, std::int64_t& rejected);
// The limits of the family's "#TDEVICE" values.
SectionDeviceLimits logicDeviceLimits(int maxFrequency);

// The "#LA" block of a family device's settings, and back.
SectionLogicBlock logicBlockOf(const LogicDeviceSetting& setting, std::int32_t sampleRateIndex);
void takeLogicBlock(const SectionLogicBlock& block, LogicDeviceSetting& setting);

} // namespace corvanta
