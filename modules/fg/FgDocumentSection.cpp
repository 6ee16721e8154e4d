/*
 * Writes and reads the generator's document section through the logic family's section blocks.
 * Saving copies the settings under the settings lock and writes the device, logic, probe and wave
 * blocks between braces while the store is held. Reading stages a copy of the settings and its two
 * blocks, and lets the shared section reader fill them. The staged values are copied into the
 * device only when the section is not foreign. Every read with a handle ends in
 * assignDelayLoadData, which finishes the load and starts the device; m_rejected counts refused
 * values across the block readers and the take steps.
 */
#include "FgDocumentSection.h"

#include "CounterScales.h"
#include "FG6040App.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/ExtClockPeriod.h"
#include "kit/ProbeSection.h"
#include "kit/SectionWriter.h"
#include "kit/SignalLabel.h"
#include "kit/WaveSection.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "text/UnitText.h"

#include <limits>
#include <memory>
#include <mutex>

using namespace corvanta;

namespace {

SectionDeviceBlock deviceBlockOf(const FgDeviceSetting& s) {
    return logicDeviceBlockOf(s, 0, false);
}

// The block's values into the settings; the clock period's seconds and nanoseconds follow its text
// as the analyzer takes a stored one ("12.5ns" as the "12ns" it was timed at; the default "10ns",
// counted in `rejected`, for no time or one outside 5 ns to 1 s).
void takeDeviceBlock(const SectionDeviceBlock& b, FgDeviceSetting& s, std::int64_t& rejected) {
    s.usDeviceID = b.deviceId;
    s.usDeviceVersion = b.deviceVersion;
    s.usMemorySizeNumber = b.memory;
    s.nTriggerSource = b.triggerSource;
    s.ucEXTTriggerSet = b.extTrigger;
    // Only the two known edges are taken; any other stored edge keeps the device's own edge and is
    // not counted as rejected.
    if (b.extClockEdge == 3 || b.extClockEdge == 4)
        s.ucEXTClockEdge = b.extClockEdge;
    s.llTriggerBar = b.triggerBar;
    s.llTriggerDelay = b.triggerDelay;
    s.usTriggerCount = b.triggerCount;
    s.bEnableTriggerOut = b.triggerOut;
    s.nTriggerOutSignal = b.triggerOutSignal;
    s.nExtButtonFunction = b.runKeyFunction;
    s.bTriggerBarFlag = b.triggerBarFlag;
    s.bTimeFrequenceMode = b.timeBaseMode;
    // A refused stored period is replaced by the fallback text through the ordinary setter and
    // counted once.
    if (!s.setStoredEXTClockPeriod(b.extClockPeriod)) {
        s.setEXTClockPeriod(ExtClockPeriodFallback);
        ++rejected;
    }
}

// The "#LA" block: FC0's gate where the analyzer keeps its sampling index, the thresholds and a
// trigger state for each channel of the bus.
static_assert(FgDeviceSetting::TriggerStateCount <= SectionLogicBlock::MaxStates);

SectionLogicBlock logicBlockOf(const FgDeviceSetting& s) {
    SectionLogicBlock b;
    b.sampleRateIndex = s.nFC0GateIndex;
    b.triggerVoltage = s.fTriggerVoltage;
    b.userVoltage = s.fUserDefineVoltage;
    b.stateCount = s.nTriggerStatusCount;
    // The copy stops at the shorter of the two, so a vector longer than the block's states cannot
    // overrun them.
    std::copy_n(s.pTriggerStatus.begin(), std::min<std::size_t>(s.pTriggerStatus.size(), b.states.size()),
                b.states.begin());
    return b;
}

void takeLogicBlock(const SectionLogicBlock& b, FgDeviceSetting& s) {
    s.nFC0GateIndex = b.sampleRateIndex;
    s.fTriggerVoltage = b.triggerVoltage;
    s.fUserDefineVoltage = b.userVoltage;
    s.nTriggerStatusCount = b.stateCount;
    // Exactly TriggerStateCount states are taken back; the static_assert above keeps that count
    // within the block's MaxStates.
    s.pTriggerStatus.assign(b.states.begin(), b.states.begin() + FgDeviceSetting::TriggerStateCount);
}

} // namespace

int FgDocumentSection::save(io::ByteWriter& f, SharedMemControlHandle* h, int index) {
    const StoreHeldForSaving store(h);
    // Without the store nothing is written and 0 is returned.
    if (!store.held())
        return 0;
    FgDeviceSetting s;
    {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        // The settings are copied so the file is written from a snapshot without holding the
        // settings lock.
        s = m.Setting();
    }
    section::tagLong(f, "#DEVICE", index);
    section::line(f, "{");
    WriteSectionDeviceBlock(f, deviceBlockOf(s));
    WriteSectionLogicBlock(f, logicBlockOf(s));
    WriteProbeSection(f, h->SignalLabelArray, false);
    WriteWaveSection(f, h->pSharedMem);
    section::line(f, "}");
    // 1 only when the writer saw no failure in any block.
    return f.failed() ? 0 : 1;
}

std::vector<DeviceSectionReader::Block> FgDocumentSection::blocks(Staged& st) {
    // A "#FREQ" line (the analyzer's) is read and not used.
    const SectionDeviceLimits limits{std::numeric_limits<std::int32_t>::max(), 10, 5, false};
    return {
        sectionDeviceBlockReader(st.device, limits, m_rejected),
        sectionLogicBlockReader(st.logic, fg::FrequencyGateCount - 1, m_rejected, FgDeviceSetting::TriggerStateCount)};
}

int FgDocumentSection::read(io::ByteReader& f, SharedMemControlHandle* h) {
    m_rejected = 0;
    // Both are reset first, so the rejected count and the parent positions belong to this read
    // alone.
    m_parentPositions.clear();
    if (!h)
        return 0;
    Staged staged;
    {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        staged.setting = m.Setting();
    }
    staged.device = deviceBlockOf(staged.setting);
    // The blocks start from the device's current values, so a line absent from the section leaves
    // that value as it was.
    staged.logic = logicBlockOf(staged.setting);
    const int complete = readInstrumentSection(
        f, h, DEVICE_TYPE_FG, blocks(staged),
        [this](SignalLabel* label) { doDefaultSignalLabelStruct(label, m.DefaultSet().signalLabelDefaults(), 0, 0); },
        CFG6040App::FreeMutexWaitMs, m_parentPositions, m_report, m_rejected);
    // For another device's section the staged values are dropped and the settings stay untouched.
    if (!m_report.foreign) {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        takeDeviceBlock(staged.device, staged.setting, m_rejected);
        takeLogicBlock(staged.logic, staged.setting);
        m.Setting() = staged.setting;
    }
    assignDelayLoadData(h);
    return complete;
}

void FgDocumentSection::assignDelayLoadData(SharedMemControlHandle* h) {
    m.takeSectionLabels(h, m_report.labelsRead, m_parentPositions, m_rejected);
    {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        // The ring is sized from the memory number just loaded, or the device's own when nothing
        // was taken.
        m.Stream().Set_Device_RAM_Size(m.Setting().usMemorySizeNumber);
    }
    // The store is handed to the readers before the device begins work.
    StoreHandOver::makeFree(h);
    m.ThisDeviceIsBeginWork();
}

int CFG6040App::SaveThisDeviceToFile(io::ByteWriter& file, SharedMemControlHandle* handle, int index) {
    // A null handle means the device's own shared-memory control.
    return m_document.save(file, handle ? handle : GetSharedMemCtrl(), index);
}

int CFG6040App::ReadThisDeviceFromFile(io::ByteReader& file, SharedMemControlHandle* handle) {
    const int complete = m_document.read(file, handle ? handle : GetSharedMemCtrl());
    // The problem summary is rebuilt after every read from its report and rejected count.
    m_sectionProblems = sectionProblemsOf(m_document.lastReport(), m_document.rejectedValues());
    return complete;
}
