/*
 * Moves the oscilloscope's settings, voltage cursors, held capture scale, labels and capture
 * between the device and its document section. save works from a copy of the settings taken under
 * the settings mutex and passes labels and capture to the kit's writers. read seeds a Staged copy
 * from the device, and the block readers built by blocks overwrite it tag by tag. The copy goes to
 * apply only when the section proved to be an oscilloscope's. With a handle, assignDelayLoadData
 * runs last either way, freeing the store and starting the device.
 */
#include "DsoDocumentSection.h"

#include "DSO5300App.h"
#include "DsoCursors.h"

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

#include <memory>
#include <mutex>

using namespace corvanta;
using corvanta::section::tagByte;
using corvanta::section::tagInt64;
using corvanta::section::tagLong;
using corvanta::section::tagReal;
using corvanta::section::tagShort;

namespace {

// Four cursors per channel: indices 4c..4c+3 belong to channel c, and 0 and 4 are the DC-offset
// cursors.
constexpr int kCursors = 8;

// The settings of the "#TDEVICE" block, and back.
SectionDeviceBlock deviceBlockOf(const DsoDeviceSetting& s) {
    // Copies the 14 capture-settings fields. takeDeviceBlock below copies the same fields back, so
    // an unchanged block restores the same values.
    SectionDeviceBlock b;
    b.deviceId = s.usDeviceID;
    b.deviceVersion = s.usDeviceVersion;
    b.frequency = s.nFrequence;
    b.memory = s.usMemory_Size_Number;
    b.triggerSource = s.nSel_Trigger_Source;
    b.extTrigger = s.ucEXT_Trigger_Set;
    b.triggerBar = s.llTriggerBarPos;
    b.triggerDelay = s.llTriggerDelay;
    b.triggerCount = s.usTrigger_Count;
    b.triggerOut = s.bEnable_TriggerOut;
    b.triggerOutSignal = s.nTriggerOutSignalSEL;
    b.runKeyFunction = s.nExt_ButtonFunSEL;
    b.triggerBarFlag = s.bTriggerBarFlag;
    b.timeBaseMode = s.bTime_FrequenceModeSel;
    return b;
}

void takeDeviceBlock(const SectionDeviceBlock& b, DsoDeviceSetting& s) {
    s.usDeviceID = b.deviceId;
    s.usDeviceVersion = b.deviceVersion;
    s.nFrequence = b.frequency;
    s.usMemory_Size_Number = b.memory;
    s.nSel_Trigger_Source = b.triggerSource;
    s.ucEXT_Trigger_Set = b.extTrigger;
    s.llTriggerBarPos = b.triggerBar;
    s.llTriggerDelay = b.triggerDelay;
    s.usTrigger_Count = b.triggerCount;
    s.bEnable_TriggerOut = b.triggerOut;
    s.nTriggerOutSignalSEL = b.triggerOutSignal;
    s.nExt_ButtonFunSEL = b.runKeyFunction;
    s.bTriggerBarFlag = b.triggerBarFlag;
    s.bTime_FrequenceModeSel = b.timeBaseMode;
}

// The channel a tag of the analog block belongs to: 0 for a tag ending in "1", 1 for "2", -1 else.
int channelOf(const std::string& tag, const char* stem) {
    // The digit must be the only character after the stem. With stem "#Mux", "#Mux2" gives 1,
    // while "#Mux12", "#Mux3" and "#Mux" give -1, so no stem matches a longer tag.
    const std::string s(stem);
    if (tag.size() != s.size() + 1 || tag.compare(0, s.size(), s) != 0)
        return -1;
    return tag.back() == '1' ? 0 : tag.back() == '2' ? 1 : -1;
}

} // namespace

// ---- Writing ------------------------------------------------------------------------------------------

int DsoDocumentSection::save(io::ByteWriter& f, SharedMemControlHandle* h, int index) {
    // The token is held until save returns, so it also covers the label and wave sections. When it
    // cannot be had, nothing at all is written.
    const StoreHeldForSaving store(h);
    if (!store.held())
        return 0;
    DsoDeviceSetting s;
    {
        // Only this copy is written below, so the section holds one consistent set of settings
        // even if the device's settings change while it is written.
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        s = m.Setting();
    }
    tagLong(f, "#DEVICE", index);
    section::line(f, "{");
    WriteSectionDeviceBlock(f, deviceBlockOf(s));

    tagLong(f, "#DSO", 1);
    section::line(f, "{");
    std::vector<const VoltageCursorData_Struct*> cursors;
    for (int i = 0; i < kCursors; ++i)
        cursors.push_back(m.GetThisDeviceVoltageCursorSptr(i));
    WriteCursorList(f, cursors);
    tagLong(f, "#Time_PDIV", s.nTime_Per_DIV_Index);
    tagByte(f, "#Trigger", s.ucOSCO_Trigger_Set);
    tagLong(f, "#RunType", s.nDSORunType);
    tagLong(f, "#PSIST", s.nDSOPersistModeShowWave);
    tagLong(f, "#NYQ", s.bDSONyquist);
    tagLong(f, "#LIN", s.nDSODrawLineMode);
    tagLong(f, "#DCCTB", s.bDCOffsetCatenaTriggerBar);
    tagLong(f, "#BWL", s.nDSO_BW_Limit);
    // Each channel's tags end in its digit, the form channelOf expects on reading. The held offset
    // code is written as a 32-bit integer and is taken back only within 0..1023.
    for (int c = 0; c < 2; ++c) {
        const std::string n = c == 0 ? "1" : "2";
        tagLong(f, "#Mux" + n, s.CH[c].nDSOCHnProbe_Mux);
        tagLong(f, "#InputMode" + n, s.CH[c].nDSOCHnInputMode);
        tagLong(f, "#V_PDIV" + n, s.CH[c].nDSOCHnVoltage_Per_DIV);
        tagReal(f, "#SOFA" + n, m.Cursors().softAmplifier(c));
        tagReal(f, "#LHVPD" + n, m.Cursors().lastVoltPerDiv(c));
        tagLong(f, "#LHC1OV" + n, static_cast<std::int32_t>(m.Cursors().lastDCOffsetCode(c)));
    }
    section::line(f, "}");

    WriteProbeSection(f, h->SignalLabelArray, false);
    WriteWaveSection(f, h->pSharedMem);
    section::line(f, "}");
    return f.failed() ? 0 : 1;
}

// ---- Reading --------------------------------------------------------------------------------------------

std::vector<DeviceSectionReader::Block> DsoDocumentSection::blocks(Staged& st) {
    // A value that fails its range check is counted in m_rejected by the taker instead of being
    // stored, so the staged field keeps the device's current value.
    const SectionValueTaker taker(m_rejected);
    const auto take = [taker](auto& field, std::int64_t v, bool ok) { taker.take(field, v, ok); };
    const auto real = [taker](const std::string& text, double low, double high, double& field) {
        taker.real(field, text, low, high);
    };
    const SectionDeviceLimits limits{25, 6, 5, false};
    DeviceSectionReader::Block device = sectionDeviceBlockReader(st.device, limits, m_rejected);

    // The cursors: one "{ ... }" entry each in index order; entries past the eight are dropped. A
    // DC-offset cursor (0, 4) reaches as far as the offset knob turns; the others -0.4..0.4.
    std::vector<CursorLevelRange> ranges(kCursors);
    ranges[0] = ranges[4] = writtenCursorLevels(DsoCursors::IntToDSO_DCOffsetVoltage(DsoCursors::DCOffsetCodeLow),
                                                DsoCursors::IntToDSO_DCOffsetVoltage(DsoCursors::DCOffsetCodeHigh));
    // Shared because both onValue and onBrace hold it, and both outlive this call. The handlers
    // also hold st by reference, so the Staged object must outlive the returned blocks, as read's
    // local does.
    auto cursors = std::make_shared<CursorListReader>(st.cursors, m_rejected, std::move(ranges));
    DeviceSectionReader::Block analog{"#DSO", nullptr, nullptr};
    analog.onValue = [&st, take, real, cursors](int depth, const std::string& tag, const SectionValueRead& v) {
        DsoDeviceSetting& s = st.setting;
        const std::int64_t n = v.number;
        // Depth 3 is inside one cursor entry and depth 1 is a direct tag of "#DSO"; values at any
        // other depth are ignored.
        if (depth == 3) {
            cursors->value(tag, v);
            return;
        }
        if (depth != 1)
            return;
        // "#VCursor" only opens the list. The per-channel tags below are matched by channelOf,
        // which means two stems can never claim the same tag.
        if (tag == "#VCursor")
            cursors->listStarts();
        else if (tag == "#Time_PDIV")
            take(s.nTime_Per_DIV_Index, n, inSectionRange(n, 0, 27));
        else if (tag == "#Trigger")
            take(s.ucOSCO_Trigger_Set, n, inSectionRange(n, 0, 8));
        else if (tag == "#RunType")
            take(s.nDSORunType, n, inSectionRange(n, 0, 2));
        else if (tag == "#PSIST")
            take(s.nDSOPersistModeShowWave, n, inSectionRange(n, 0, 2));
        else if (tag == "#NYQ")
            take(s.bDSONyquist, n, inSectionRange(n, 0, 1));
        else if (tag == "#LIN")
            take(s.nDSODrawLineMode, n, inSectionRange(n, 0, 1));
        else if (tag == "#DCCTB")
            take(s.bDCOffsetCatenaTriggerBar, n, inSectionRange(n, 0, 1));
        else if (tag == "#BWL")
            take(s.nDSO_BW_Limit, n, inSectionRange(n, 0, 3));
        else if (const int c = channelOf(tag, "#Mux"); c >= 0)
            take(s.CH[c].nDSOCHnProbe_Mux, n, inSectionRange(n, 0, 3));
        else if (const int c = channelOf(tag, "#InputMode"); c >= 0)
            take(s.CH[c].nDSOCHnInputMode, n, inSectionRange(n, 0, 2));
        else if (const int c = channelOf(tag, "#V_PDIV"); c >= 0)
            take(s.CH[c].nDSOCHnVoltage_Per_DIV, n, inSectionRange(n, 0, 10));
        else if (const int c = channelOf(tag, "#SOFA"); c >= 0)
            real(v.text, 1e-6, 1e6, st.softAmplifier[c]);
        else if (const int c = channelOf(tag, "#LHVPD"); c >= 0)
            real(v.text, 0.0, 1e6, st.heldVoltPerDiv[c]);
        else if (const int c = channelOf(tag, "#LHC1OV"); c >= 0)
            take(st.heldOffsetCode[c], n, inSectionRange(n, 0, 1023));
    };
    // Only a closing brace at depth 3 matters: it ends the current cursor entry, so the next
    // depth-3 values fill the next index.
    analog.onBrace = [cursors](int depth, bool open) {
        if (depth == 3 && !open)
            cursors->entryEnds();
    };
    return {device, analog};
}

void DsoDocumentSection::apply(const Staged& st) {
    // The whole apply runs under the settings mutex, so the acquisition thread never sees a
    // half-applied section.
    std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
    m.Setting() = st.setting;
    // Must follow the assignment. The 14 device-block fields in st.setting still hold their values
    // from before reading, while the values read are in st.device.
    takeDeviceBlock(st.device, m.Setting());
    for (int i = 0; i < kCursors; ++i)
        if (VoltageCursorData_Struct* c = m.GetThisDeviceVoltageCursorSptr(i))
            applySectionCursor(st.cursors[static_cast<std::size_t>(i)], *c);
    for (int c = 0; c < 2; ++c)
        m.Cursors().setHeldScale(c, st.softAmplifier[c], st.heldVoltPerDiv[c], st.heldOffsetCode[c]);
    m.UpdateThisDeviceSampleMode();
    // The capture in the store was taken with these settings: it is measured and drawn by them.
    m.Settings().setProgrammed(m.Programming().currentSetup());
}

int DsoDocumentSection::read(io::ByteReader& f, SharedMemControlHandle* h) {
    m_rejected = 0;
    m_parentPositions.clear();
    // A null handle returns 0 before anything is staged or read.
    if (!h)
        return 0;
    // Seeded from the device's current state, so a tag missing from the document, or one rejected
    // by its range check, leaves the current value in place.
    Staged staged;
    {
        std::lock_guard<std::recursive_mutex> lock(m.SettingsMutex());
        staged.setting = m.Setting();
    }
    staged.device = deviceBlockOf(staged.setting);
    staged.cursors.resize(kCursors);
    for (int i = 0; i < kCursors; ++i)
        if (const VoltageCursorData_Struct* c = m.GetThisDeviceVoltageCursorSptr(i))
            staged.cursors[static_cast<std::size_t>(i)] = sectionCursorOf(*c);
    for (int c = 0; c < 2; ++c) {
        staged.softAmplifier[c] = m.Cursors().softAmplifier(c);
        staged.heldVoltPerDiv[c] = m.Cursors().lastVoltPerDiv(c);
        staged.heldOffsetCode[c] = m.Cursors().lastDCOffsetCode(c);
    }

    // Labels created while reading take channel 0's label defaults.
    const int complete = readInstrumentSection(
        f, h, DEVICE_TYPE_DSO, blocks(staged),
        [this](SignalLabel* label) { doDefaultSignalLabelStruct(label, m.DefaultSet().signalLabelDefaults(0), 0, 0); },
        CDSO5300App::FreeMutexWaitMs, m_parentPositions, m_report, m_rejected);
    // Another device's section leaves the staged values unused, but the device is still finished
    // and started below.
    if (!m_report.foreign)
        apply(staged);
    assignDelayLoadData(h);
    return complete;
}

void DsoDocumentSection::assignDelayLoadData(SharedMemControlHandle* h) {
    m.takeSectionLabels(h, m_report.labelsRead, m_parentPositions, m_rejected);
    // Buses are chosen only when labels were read; otherwise no channel is reattached here.
    if (m_report.labelsRead) {
        // The channels' buses: the first analog bus CH1's, the next one CH2's (CH1's when there is
        // none); without one the channels keep no label.
        SignalLabel* bus[2] = {};
        // Only buses of class 1 count. With buses A, B and C, CH1 gets A, CH2 gets B and C is
        // unused; with only A, both channels get A.
        for (SignalLabel* label : h->SignalLabelArray) {
            if (!label->IsBus || label->Class != 1)
                continue;
            if (!bus[0])
                bus[0] = label;
            else if (!bus[1])
                bus[1] = label;
        }
        if (!bus[1])
            bus[1] = bus[0];
        for (int c = 0; c < 2; ++c) {
            if (!bus[c])
                continue;
            // A bus that both channels share keeps ClassIndex 0 instead of being renumbered to 1.
            if (c == 0 || bus[1] != bus[0])
                bus[c]->ClassIndex = c;
            m.Cursors().attachSignal(c, bus[c]);
            m.Measurements().attachSignal(c, bus[c]);
            // Each of the channel's four cursors has its pixel offset recomputed now that the
            // channel has its bus.
            for (int i = 0; i < 4; ++i)
                if (VoltageCursorData_Struct* cursor = m.GetThisDeviceVoltageCursorSptr(4 * c + i))
                    m.UpdateThisDeviceVoltageCursorY_OffsetPixel(cursor);
        }
    }
    // The capture is rebuilt only when there is shared memory and the sample buffers could be
    // sized from the memory setting.
    if (h->pSharedMem && m.ReAlloc_Memory_Length_Form_Memory_Number())
        m.Capture().restoreFromStore();
    // The store is handed over before the device starts working.
    StoreHandOver::makeFree(h);
    m.ThisDeviceIsBeginWork();
}

// ---- The device's members --------------------------------------------------------------------------

int CDSO5300App::SaveThisDeviceToFile(io::ByteWriter& file, SharedMemControlHandle* handle, int index) {
    // A null handle falls back to the device's own shared-memory control.
    return m_document.save(file, handle ? handle : GetSharedMemCtrl(), index);
}

int CDSO5300App::ReadThisDeviceFromFile(io::ByteReader& file, SharedMemControlHandle* handle) {
    const int complete = m_document.read(file, handle ? handle : GetSharedMemCtrl());
    m_sectionProblems = sectionProblemsOf(m_document.lastReport(), m_document.rejectedValues());
    return complete;
}
