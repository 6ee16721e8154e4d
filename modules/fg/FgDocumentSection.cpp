#include "FgDocumentSection.h"

#include "CounterScales.h"
#include "FG6040App.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/ProbeSection.h"
#include "kit/SectionWriter.h"
#include "kit/SignalLabel.h"
#include "kit/TriggerStateList.h"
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

// How long saving waits for the store while a stream pass is written into it.
constexpr int kStoreWaitMs = 10000;
// The thresholds' range (volts).
constexpr double kMaxThreshold = 6.0;

SectionDeviceBlock deviceBlockOf(const FgDeviceSetting& s) {
    SectionDeviceBlock b;
    b.deviceId = s.usDeviceID;
    b.deviceVersion = s.usDeviceVersion;
    b.hasFrequency = false;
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

// The block's values into the settings; the clock period's seconds and nanoseconds follow its text
// ("10ns" for a text that is no time).
void takeDeviceBlock(const SectionDeviceBlock& b, FgDeviceSetting& s) {
    s.usDeviceID = b.deviceId;
    s.usDeviceVersion = b.deviceVersion;
    s.usMemorySizeNumber = b.memory;
    s.nTriggerSource = b.triggerSource;
    s.ucEXTTriggerSet = b.extTrigger;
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
    if (!s.setEXTClockPeriod(b.extClockPeriod))
        s.setEXTClockPeriod("10ns");
}

} // namespace

int FgDocumentSection::save(io::ByteWriter& f, SharedMemControlHandle* h, int index) {
    const StoreHeldForSaving store(h, kStoreWaitMs);
    if (!store.held())
        return 0;
    FgDeviceSetting s;
    {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        s = m.Setting();
    }
    section::tagLong(f, "#DEVICE", index);
    section::line(f, "{");
    WriteSectionDeviceBlock(f, deviceBlockOf(s));
    section::tagLong(f, "#LA", 1);
    section::line(f, "{");
    section::tagLong(f, "#LASR", s.nFC0GateIndex);
    section::tagReal(f, "#TVL0", s.fTriggerVoltage);
    section::tagReal(f, "#TVLUD0", s.fUserDefineVoltage);
    WriteTriggerStateList(f, s.pTriggerStatus, s.nTriggerStatusCount);
    section::line(f, "}");
    WriteWaveSection(f, h->pSharedMem);
    section::line(f, "}");
    return f.failed() ? 0 : 1;
}

std::vector<DeviceSectionReader::Block> FgDocumentSection::blocks(Staged& st) {
    FgDeviceSetting& s = st.setting;
    const SectionValueTaker taker(m_rejected);
    // A "#FREQ" line (the analyzer's) is read and not used.
    const SectionDeviceLimits limits{std::numeric_limits<std::int32_t>::max(), 10, 5, false};
    DeviceSectionReader::Block device = sectionDeviceBlockReader(st.device, limits, m_rejected);

    auto states = std::make_shared<TriggerStateListReader>(s.pTriggerStatus, s.nTriggerStatusCount,
                                                           FgDeviceSetting::TriggerStateCount);
    DeviceSectionReader::Block logic{"#LA", nullptr, nullptr};
    logic.onValue = [&s, taker, states](int depth, const std::string& tag, const SectionValueRead& v) {
        if (states->value(depth, tag, v) || depth != 1)
            return;
        if (tag == "#LASR")
            taker.take(s.nFC0GateIndex, v.number, inSectionRange(v.number, 0, fg::FrequencyGateCount - 1));
        else if (tag == "#TVL0")
            taker.real(s.fTriggerVoltage, v.text, 0.0, kMaxThreshold);
        else if (tag == "#TVLUD0")
            taker.real(s.fUserDefineVoltage, v.text, 0.0, kMaxThreshold);
    };
    logic.onBrace = [states](int depth, bool open) { states->brace(depth, open); };
    return {device, logic};
}

int FgDocumentSection::read(io::ByteReader& f, SharedMemControlHandle* h) {
    m_rejected = 0;
    m_parentPositions.clear();
    if (!h)
        return 0;
    Staged staged;
    {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        staged.setting = m.Setting();
    }
    staged.device = deviceBlockOf(staged.setting);
    const int complete = readInstrumentSection(
        f, h, DEVICE_TYPE_FG, blocks(staged),
        [this](SignalLabel* label) { doDefaultSignalLabelStruct(label, m.DefaultSet().signalLabelDefaults(), 0, 0); },
        CFG6040App::FreeMutexWaitMs, m_parentPositions, m_report, m_rejected);
    if (!m_report.foreign) {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        takeDeviceBlock(staged.device, staged.setting);
        m.Setting() = staged.setting;
    }
    assignDelayLoadData(h);
    return complete;
}

void FgDocumentSection::assignDelayLoadData(SharedMemControlHandle* h) {
    if (m.GetDevice()) {
        m.Close_Device();
        m.CloseUSB();
    }
    if (!m_report.labelsRead) {
        m.InitialThisDeviceSignalAndWave(h);
    } else {
        ProbeSectionReport parents;
        resolveParentPositions(h, m_parentPositions, parents);
        m_rejected += parents.rejectedValues;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        m.Stream().Set_Device_RAM_Size(m.Setting().usMemorySizeNumber);
    }
    StoreHandOver::makeFree(h);
    m.ThisDeviceIsBeginWork();
}

int CFG6040App::SaveThisDeviceToFile(io::ByteWriter& file, SharedMemControlHandle* handle, int index) {
    return m_document.save(file, handle ? handle : GetSharedMemCtrl(), index);
}

int CFG6040App::ReadThisDeviceFromFile(io::ByteReader& file, SharedMemControlHandle* handle) {
    return m_document.read(file, handle ? handle : GetSharedMemCtrl());
}
