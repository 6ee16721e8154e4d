/*
 * Writes and reads the #LA block of a device section and moves values between LogicDeviceSetting
 * and the section blocks. WriteSectionLogicBlock writes the block with one brace pair per trigger
 * state. sectionLogicBlockReader returns callbacks that a DeviceSectionReader drives; they
 * range-check each value and add rejected ones to the caller's counter. logicBlockOf and
 * takeLogicBlock copy between the setting and the logic block. takeLogicDeviceBlock copies the
 * device block and rejects a bad trigger source, clock edge or clock period.
 */
#include "LogicSection.h"

#include "ExtClockPeriod.h"
#include "LogicThreshold.h"
#include "SectionWriter.h"

#include "io/ByteWriter.h"

#include <algorithm>
#include <memory>

namespace corvanta {

void WriteSectionLogicBlock(io::ByteWriter& f, const SectionLogicBlock& b) {
    section::tagLong(f, "#LA", 1);
    section::line(f, "{");
    section::tagLong(f, "#LASR", b.sampleRateIndex);
    section::tagReal(f, "#TVL0", b.triggerVoltage);
    section::tagReal(f, "#TVLUD0", b.userVoltage);
    // The clamp keeps the loop inside states and makes #PTR match the number of state lines
    // written; for example, a count of -3 writes 0 states.
    const int count = std::clamp<int>(b.stateCount, 0, SectionLogicBlock::MaxStates);
    section::tagLong(f, "#PTR", count);
    section::line(f, "{");
    // Each state sits in its own braces, the third brace level, which is the depth the reader's
    // #LV and brace handling expect.
    for (int i = 0; i < count; ++i) {
        section::line(f, "{");
        section::tagByte(f, "#LV", b.states[static_cast<std::size_t>(i)]);
        section::line(f, "}");
    }
    section::line(f, "}");
    section::line(f, "}");
}

DeviceSectionReader::Block sectionLogicBlockReader(SectionLogicBlock& b, int maxSampleRateIndex, std::int64_t& rejected,
                                                   int stateCapacity) {
    stateCapacity = std::clamp(stateCapacity, 0, SectionLogicBlock::MaxStates);
    // The state being read and the place of the next one.
    struct States {
        int next = 0;
        int value = -1;
    };
    // The callbacks are copied into the block, and the shared object lets both copies see one
    // position and value after this function returns. b and rejected are captured by reference, so
    // they must outlive any use of the block.
    auto states = std::make_shared<States>();
    const SectionValueTaker taker(rejected);
    DeviceSectionReader::Block block{"#LA", nullptr, nullptr};
    block.onValue = [&b, maxSampleRateIndex, stateCapacity, taker, states](int depth, const std::string& tag,
                                                                           const SectionValueRead& v) {
        const std::int64_t n = v.number;
        if (depth == 1) {
            if (tag == "#LASR") {
                taker.take(b.sampleRateIndex, n, inSectionRange(n, 0, maxSampleRateIndex));
            } else if (tag == "#TVL0") {
                taker.real(b.triggerVoltage, v.text, logicthreshold::LowestVolts, logicthreshold::HighestVolts);
            } else if (tag == "#TVLUD0") {
                taker.real(b.userVoltage, v.text, logicthreshold::LowestVolts, logicthreshold::HighestVolts);
            } else if (tag == "#PTR") {
                taker.take(b.stateCount, n, inSectionRange(n, 0, stateCapacity));
                // A #PTR line restarts the state position at 0.
                states->next = 0;
            }
        } else if (depth == 3 && tag == "#LV") {
            // The value is only held here; it is stored when its brace block closes.
            states->value = static_cast<int>(n);
        }
    };
    block.onBrace = [&b, stateCapacity, taker, states, &rejected](int depth, bool open) {
        if (depth != 3)
            return;
        if (open) {
            // Opening a state block forgets the previous value, so a block without #LV is skipped
            // at its close but still uses up a position.
            states->value = -1;
            return;
        }
        // A state's block ends: its value is the next state.
        const int at = states->next++;
        if (states->value < 0)
            return;
        // A state past the capacity is counted as rejected and not stored.
        if (at >= stateCapacity) {
            ++rejected;
            return;
        }
        taker.take(b.states[static_cast<std::size_t>(at)], states->value, inSectionRange(states->value, 0, 5));
    };
    return block;
}

SectionDeviceLimits logicDeviceLimits(int maxFrequency) {
    return SectionDeviceLimits{maxFrequency, 10, 5, false};
}

void takeLogicDeviceBlock(const SectionDeviceBlock& b, LogicDeviceSetting& s, std::int64_t& rejected) {
    s.usDeviceID = b.deviceId;
    s.usDeviceVersion = b.deviceVersion;
    s.usMemorySizeNumber = b.memory;
    // Only sources 0 and 1 are taken; any other value leaves the setting as it was.
    if (b.triggerSource == 0 || b.triggerSource == 1)
        s.nTriggerSource = b.triggerSource;
    else
        ++rejected;
    s.ucEXTTriggerSet = b.extTrigger;
    if (b.extClockEdge == LA_TRIGGER_RISING || b.extClockEdge == LA_TRIGGER_FALLING)
        s.ucEXTClockEdge = b.extClockEdge;
    else
        ++rejected;
    // A period the instrument cannot time ("4.5ns", "2s", no time) is the default one, and told; one
    // an earlier program timed in whole nanoseconds ("12.5ns") keeps that timing.
    if (!s.setStoredExtClockPeriod(b.extClockPeriod)) {
        s.setExtClockPeriod(ExtClockPeriodFallback);
        ++rejected;
    }
    s.llTriggerBar = b.triggerBar;
    s.llTriggerDelay = b.triggerDelay;
    s.usTriggerCount = b.triggerCount;
    s.bEnableTriggerOut = b.triggerOut;
    s.nTriggerOutSignal = b.triggerOutSignal;
    s.nExtButtonFunction = b.runKeyFunction;
    s.bTriggerBarFlag = b.triggerBarFlag;
    s.bTimeFrequenceMode = b.timeBaseMode;
}

SectionLogicBlock logicBlockOf(const LogicDeviceSetting& s, std::int32_t sampleRateIndex) {
    SectionLogicBlock b;
    b.sampleRateIndex = sampleRateIndex;
    b.triggerVoltage = s.fTriggerVoltage;
    b.userVoltage = s.fUserDefineVoltage;
    b.stateCount = s.nTriggerStatusCount;
    // Copies the whole status array, not only the first nTriggerStatusCount entries.
    std::copy(s.pTriggerStatus.begin(), s.pTriggerStatus.end(), b.states.begin());
    return b;
}

void takeLogicBlock(const SectionLogicBlock& b, LogicDeviceSetting& s) {
    s.fTriggerVoltage = b.triggerVoltage;
    s.fUserDefineVoltage = b.userVoltage;
    s.nTriggerStatusCount = b.stateCount;
    // Copies as many states as pTriggerStatus holds, whatever stateCount says.
    std::copy_n(b.states.begin(), s.pTriggerStatus.size(), s.pTriggerStatus.begin());
}

} // namespace corvanta
