/*
 * Writes and reads the mixed-signal device's document section. Saving copies the settings block
 * under the settings lock, then writes the device block, the "#LA" block of thresholds and trigger
 * states, and the "#DSO" block of cursors, analog settings and held scale, followed by the labels
 * and the capture. Reading fills a staged copy of the device's current values through the
 * callbacks from blocks(). apply() takes that copy under the settings lock, but only when the
 * report says the section is not another device's. assignDelayLoadData then finishes the load in
 * both cases and starts the device.
 */
#include "MsoDocumentSection.h"

#include "Vemora_MApp.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kernel/Mutex.h"
#include "kit/ProbeSection.h"
#include "kit/SectionDeviceBlock.h"
#include "kit/SectionWriter.h"
#include "kit/SignalLabel.h"
#include "kit/VoltageCursorData.h"
#include "kit/WaveSection.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <cmath>
#include <mutex>

using namespace corvanta;
using corvanta::section::tagByte;
using corvanta::section::tagInt64;
using corvanta::section::tagLong;
using corvanta::section::tagReal;
using corvanta::section::tagShort;
using corvanta::section::tagText;

namespace {

// The voltage cursors, indexes 0 to 3, are written and read in index order.
constexpr int kCursors = 4;

// The settings of the "#TDEVICE" block, and back.
SectionDeviceBlock deviceBlockOf(const MsoDeviceSetting& s) {
    SectionDeviceBlock b;
    b.deviceId = s.DeviceID;
    b.deviceVersion = s.DeviceVersion;
    b.frequency = s.FrequencyIndex;
    b.memory = s.MemoryNumber;
    b.triggerSource = s.TriggerSource;
    b.extTrigger = s.ExtTriggerCondition;
    b.hasExtClock = true;
    b.extClockEdge = s.ExtClockEdge;
    b.extClockPeriod = s.ExtClockPeriodText;
    b.triggerBar = s.TriggerBarPos;
    b.triggerDelay = s.TriggerDelay;
    b.triggerCount = s.TriggerCount;
    b.triggerOut = s.TriggerOutEnable;
    b.triggerOutSignal = s.TriggerOutSignal;
    b.runKeyFunction = s.ExtButtonFunction;
    b.triggerBarFlag = s.TriggerBarFlag;
    b.timeBaseMode = s.TimeBaseMode;
    return b;
}

// The period text is not copied here; apply passes it to setStoredExtClockPeriod so that its
// seconds and nanoseconds follow.
void takeDeviceBlock(const SectionDeviceBlock& b, MsoDeviceSetting& s) {
    s.DeviceID = b.deviceId;
    s.DeviceVersion = b.deviceVersion;
    s.FrequencyIndex = b.frequency;
    s.MemoryNumber = b.memory;
    s.TriggerSource = b.triggerSource;
    s.ExtTriggerCondition = b.extTrigger;
    s.ExtClockEdge = b.extClockEdge;
    s.TriggerBarPos = b.triggerBar;
    s.TriggerDelay = b.triggerDelay;
    s.TriggerCount = b.triggerCount;
    s.TriggerOutEnable = b.triggerOut;
    s.TriggerOutSignal = b.triggerOutSignal;
    s.ExtButtonFunction = b.runKeyFunction;
    s.TriggerBarFlag = b.triggerBarFlag;
    s.TimeBaseMode = b.timeBaseMode;
}

// A trigger condition: 0-5, or 0xFF for none.
bool isCondition(std::int64_t v) {
    // 0xFF is accepted beside 0 to 5, so a stored 6 fails the check and the field keeps its staged
    // value.
    return inSectionRange(v, 0, 5) || v == 0xFF;
}

} // namespace

// ---- Writing ------------------------------------------------------------------------------------------

int MsoDocumentSection::save(io::ByteWriter& f, SharedMemControlHandle* h, int index) {
    // The store stays held until save returns; when it cannot be held, nothing is written.
    const StoreHeldForSaving store(h);
    if (!store.held())
        return 0;
    // The settings are copied under the lock and written outside it, so the file writes never hold
    // the settings lock.
    MsoDeviceSetting s;
    {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        s = m.Setting();
    }
    tagLong(f, "#DEVICE", index);
    section::line(f, "{");
    WriteSectionDeviceBlock(f, deviceBlockOf(s));

    tagLong(f, "#LA", 1);
    section::line(f, "{");
    tagLong(f, "#LASR", s.LASampleRateIndex);
    tagReal(f, "#TVL0", s.Threshold[0]);
    tagReal(f, "#TVL1", s.Threshold[1]);
    tagReal(f, "#TVLUD0", s.UserThreshold[0]);
    tagReal(f, "#TVLUD1", s.UserThreshold[1]);
    // Only entries that exist are written: a count of 16 with 8 stored conditions writes 8.
    const int conditions = std::min<int>(s.TriggerConditionCount, static_cast<int>(s.pTriggerConditions.size()));
    tagLong(f, "#PTR", conditions);
    section::line(f, "{");
    for (int i = 0; i < conditions; ++i) {
        section::line(f, "{");
        tagByte(f, "#LV", s.pTriggerConditions[static_cast<std::size_t>(i)]);
        section::line(f, "}");
    }
    section::line(f, "}");
    section::line(f, "}");

    tagLong(f, "#DSO", 1);
    section::line(f, "{");
    std::vector<const VoltageCursorData_Struct*> cursors;
    for (int i = 0; i < kCursors; ++i)
        cursors.push_back(m.GetThisDeviceVoltageCursorSptr(i));
    WriteCursorList(f, cursors);
    tagLong(f, "#Mux", s.ProbeIndex);
    tagLong(f, "#PSIST", s.PersistMode);
    tagLong(f, "#RunType", s.RunType);
    tagLong(f, "#InputMode", s.InputMode);
    tagLong(f, "#V_PDIV", s.VoltPerDivIndex);
    tagLong(f, "#Time_PDIV", s.TimePerDivIndex);
    tagByte(f, "#Trigger", s.DSOTriggerCondition);
    tagLong(f, "#NYQ", s.InterpolationOn);
    tagLong(f, "#LIN", s.DrawLineMode);
    tagLong(f, "#DCCTB", s.OffsetMovesTrigger);
    tagReal(f, "#SOFA", m.Cursors().softAmplifier());
    tagReal(f, "#LHVPD", m.Cursors().heldVoltPerDiv());
    tagLong(f, "#LHC1OV", static_cast<std::int32_t>(m.Cursors().heldOffsetCode()));
    section::line(f, "}");

    WriteProbeSection(f, h->SignalLabelArray, true);
    WriteWaveSection(f, h->pSharedMem);
    section::line(f, "}");
    // The section is written out in full, but any failed write makes the result 0.
    return f.failed() ? 0 : 1;
}

// ---- Reading --------------------------------------------------------------------------------------------

std::vector<DeviceSectionReader::Block> MsoDocumentSection::blocks(Staged& st) {
    // The callbacks write into staged by reference, so staged must outlive the whole read; read
    // keeps it alive through readInstrumentSection.
    MsoDeviceSetting& s = st.setting;
    const SectionValueTaker taker(m_rejected);
    const auto take = [taker](auto& field, std::int64_t v, bool ok) { taker.take(field, v, ok); };
    const auto real = [taker](const std::string& text, double low, double high, auto& field) {
        taker.real(field, text, low, high);
    };
    // The sample-rate index is limited to FrequencyIndexCount - 1.
    const SectionDeviceLimits limits{CVemora_MApp::FrequencyIndexCount - 1, 10, 5, true};
    DeviceSectionReader::Block device = sectionDeviceBlockReader(st.device, limits, m_rejected);

    // The trigger states: the count, then one "{ #LV }" entry each, channel 0 first; the device
    // has one per logic channel, and entries past them are read and dropped.
    auto position = std::make_shared<int>(0);
    // position and level are shared by the value and brace callbacks and must outlive blocks(),
    // hence the shared pointers.
    auto level = std::make_shared<std::int64_t>(0);
    DeviceSectionReader::Block logic{"#LA", nullptr, nullptr};
    logic.onValue = [&s, take, real, position, level](int depth, const std::string& tag, const SectionValueRead& v) {
        // Depth 3 is inside one "{ #LV }" entry under "#PTR"; the level is held until that entry's
        // closing brace stores it.
        if (depth == 3 && tag == "#LV") {
            *level = v.number;
            return;
        }
        if (depth != 1)
            return;
        if (tag == "#LASR")
            take(s.LASampleRateIndex, v.number, inSectionRange(v.number, 0, CVemora_MApp::FrequencyIndexCount - 1));
        else if (tag == "#TVL0")
            real(v.text, -6.0, 6.0, s.Threshold[0]);
        else if (tag == "#TVL1")
            real(v.text, -6.0, 6.0, s.Threshold[1]);
        else if (tag == "#TVLUD0")
            real(v.text, -6.0, 6.0, s.UserThreshold[0]);
        else if (tag == "#TVLUD1")
            real(v.text, -6.0, 6.0, s.UserThreshold[1]);
        else if (tag == "#PTR") {
            // Every channel's state is reset to 0. The count is clamped, so a negative count gives
            // 0 and one above ProbeQuantity gives ProbeQuantity. The entry position starts again.
            s.pTriggerConditions.assign(CVemora_MApp::ProbeQuantity, 0);
            s.TriggerConditionCount =
                static_cast<int>(std::clamp<std::int64_t>(v.number, 0, CVemora_MApp::ProbeQuantity));
            *position = 0;
        }
    };
    // Only entry braces (depth 3) matter here. Opening one resets level, so an entry without "#LV"
    // stores 0.
    logic.onBrace = [&s, position, level](int depth, bool open) {
        if (depth != 3)
            return;
        if (open) {
            *level = 0;
            return;
        }
        // Surplus entries still advance position but are dropped: with a count of 2, a third entry
        // at position 2 is not stored.
        if (*position < CVemora_MApp::ProbeQuantity && *position < s.TriggerConditionCount)
            s.pTriggerConditions[static_cast<std::size_t>(*position)] = static_cast<std::uint8_t>(*level);
        ++*position;
    };

    // The cursors: one "{ ... }" entry each in index order; entries past the four are dropped.
    auto cursors = std::make_shared<CursorListReader>(st.cursors, m_rejected);
    // Depth 1 holds the analog settings; depth 3 holds the fields of one cursor entry under
    // "#VCursor".
    DeviceSectionReader::Block analog{"#DSO", nullptr, nullptr};
    analog.onValue = [&st, take, real, cursors](int depth, const std::string& tag, const SectionValueRead& v) {
        MsoDeviceSetting& s = st.setting;
        const std::int64_t n = v.number;
        if (depth == 3) {
            cursors->value(tag, v);
            return;
        }
        if (depth != 1)
            return;
        // "#VCursor" restarts the cursor reader at the first entry.
        if (tag == "#VCursor")
            cursors->listStarts();
        else if (tag == "#Mux")
            take(s.ProbeIndex, n, inSectionRange(n, 0, 3));
        else if (tag == "#PSIST")
            take(s.PersistMode, n, inSectionRange(n, 0, 2));
        else if (tag == "#RunType")
            take(s.RunType, n, inSectionRange(n, 0, 2));
        else if (tag == "#InputMode")
            take(s.InputMode, n, inSectionRange(n, 0, 2));
        else if (tag == "#V_PDIV")
            take(s.VoltPerDivIndex, n, inSectionRange(n, 0, 10));
        else if (tag == "#Time_PDIV")
            take(s.TimePerDivIndex, n, inSectionRange(n, 0, 27));
        else if (tag == "#Trigger")
            take(s.DSOTriggerCondition, n, isCondition(n));
        else if (tag == "#NYQ")
            take(s.InterpolationOn, n, inSectionRange(n, 0, 1));
        else if (tag == "#LIN")
            take(s.DrawLineMode, n, inSectionRange(n, 0, 1));
        else if (tag == "#DCCTB")
            take(s.OffsetMovesTrigger, n, inSectionRange(n, 0, 1));
        else if (tag == "#SOFA")
            real(v.text, 1e-6, 1e6, st.softAmplifier);
        else if (tag == "#LHVPD")
            real(v.text, 0.0, 1e6, st.heldVoltPerDiv);
        else if (tag == "#LHC1OV")
            take(st.heldOffsetCode, n, inSectionRange(n, 0, 1023));
    };
    // Closing a cursor entry moves the reader on to the next cursor index.
    analog.onBrace = [cursors](int depth, bool open) {
        if (depth == 3 && !open)
            cursors->entryEnds();
    };
    // The blocks are matched in the order they are written: device, logic, analog.
    return {device, logic, analog};
}

void MsoDocumentSection::apply(const Staged& st) {
    {
        // Everything is taken under one lock, so the acquisition thread never sees a half-applied
        // load.
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        MsoDeviceSetting& s = m.Setting();
        // staged began as a copy of the device's settings, so fields that were missing or rejected
        // keep their previous values.
        s = st.setting;
        // The device block is read into its own staged block, so it is laid over the copied
        // settings afterwards.
        takeDeviceBlock(st.device, s);
        // A period the instrument cannot time ("4.5ns", "2s", no time) is the default one, and told;
        // one an earlier program timed in whole nanoseconds ("12.5ns") keeps that timing.
        if (!s.setStoredExtClockPeriod(st.device.extClockPeriod)) {
            s.setExtClockPeriod(ExtClockPeriodFallback);
            ++m_rejected;
        }
        // This guarantees one trigger state per logic channel even if the staged vector was
        // shorter.
        if (s.pTriggerConditions.size() < static_cast<std::size_t>(CVemora_MApp::ProbeQuantity))
            s.pTriggerConditions.resize(CVemora_MApp::ProbeQuantity, 0);
        // A cursor the device does not have (null) is skipped, and its staged entry is ignored.
        for (int i = 0; i < kCursors; ++i)
            if (VoltageCursorData_Struct* c = m.GetThisDeviceVoltageCursorSptr(i))
                applySectionCursor(st.cursors[static_cast<std::size_t>(i)], *c);
        m.Cursors().setHeldScale(st.softAmplifier, st.heldVoltPerDiv, st.heldOffsetCode);
        m.UpdateThisDeviceSampleMode();
        // The capture in the store was taken with these settings: it is measured and drawn by them.
        m.setProgrammed(m.Programming().currentSetup());
    }
}

int MsoDocumentSection::read(io::ByteReader& f, SharedMemControlHandle* h) {
    // The rejection count and the parents' positions belong to one read, so both start over here.
    m_rejected = 0;
    m_parentPositions.clear();
    // With no handle nothing is read, and the device is neither finished nor started.
    if (!h)
        return 0;
    Staged staged;
    {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        staged.setting = m.Setting();
    }
    // Staging starts from the device's own values, so a value the section lacks or that fails its
    // range stays as it was.
    staged.device = deviceBlockOf(staged.setting);
    staged.cursors.resize(kCursors);
    for (int i = 0; i < kCursors; ++i)
        if (const VoltageCursorData_Struct* c = m.GetThisDeviceVoltageCursorSptr(i))
            staged.cursors[static_cast<std::size_t>(i)] = sectionCursorOf(*c);
    staged.softAmplifier = m.Cursors().softAmplifier();
    staged.heldVoltPerDiv = m.Cursors().heldVoltPerDiv();
    staged.heldOffsetCode = m.Cursors().heldOffsetCode();

    // The callback gives every label the probe defaults before the section's values are read into
    // it.
    const int complete = readInstrumentSection(
        f, h, DEVICE_TYPE_MSO, blocks(staged),
        [this](SignalLabel* label) { doDefaultSignalLabelStruct(label, m.ProbeDefault().signalLabelDefaults(), 0, 0); },
        CVemora_MApp::FreeMutexWaitMs, m_parentPositions, m_report, m_rejected);
    // A foreign section's staged values are dropped; labels and capture are still handled below.
    if (!m_report.foreign)
        apply(staged);
    // This runs whether or not the section was this device's, so the store is always freed and the
    // device started.
    assignDelayLoadData(h);
    return complete;
}

void MsoDocumentSection::assignDelayLoadData(SharedMemControlHandle* h) {
    m.takeSectionLabels(h, m_report.labelsRead, m_parentPositions, m_rejected);
    if (m_report.labelsRead) {
        // The analog bus: the cursors, the measurement record and the spectrum belong to it.
        for (SignalLabel* label : h->SignalLabelArray) {
            // The first label that is a bus of class 1 is taken as the analog bus; the loop stops
            // there, so only that one is attached.
            if (label->IsBus && label->Class == 1) {
                label->ClassIndex = 0;
                m.Cursors().attachSignal(label);
                m.Measurements().setSpectrumSignal(label);
                break;
            }
        }
    }
    // The analog capture is rebuilt from the store only when there is shared memory and the
    // capture memory could be reallocated.
    if (h->pSharedMem && m.ReAlloc_Memory_Length_Form_Memory_Number())
        m.Capture().restoreFromStore(*h->pSharedMem, m.GetThisDeviceTimeBase());
    // The store is freed before the device starts working.
    StoreHandOver::makeFree(h);
    m.ThisDeviceIsBeginWork();
}

// ---- The device's members --------------------------------------------------------------------------

int CVemora_MApp::SaveThisDeviceToFile(io::ByteWriter& file, SharedMemControlHandle* handle, int index) {
    // With no handle given, the device's own shared-memory control handle is used.
    return m_document.save(file, handle ? handle : GetSharedMemCtrl(), index);
}

int CVemora_MApp::ReadThisDeviceFromFile(io::ByteReader& file, SharedMemControlHandle* handle) {
    const int complete = m_document.read(file, handle ? handle : GetSharedMemCtrl());
    // The problems are recomputed after every read from the report and the rejection count.
    m_sectionProblems = sectionProblemsOf(m_document.lastReport(), m_document.rejectedValues());
    return complete;
}
