/*
 * Saves and restores the logic analyzer's section of a document. save copies the settings under
 * the settings lock and, while holding the store, writes the device, logic, probe and wave blocks.
 * read fills block records from the current settings and lets the section reader overwrite them.
 * It copies them back only for a section of this device type, then settles the labels and finishes
 * the load. The device's save and read members route here, using the device's own store when no
 * handle is given.
 */
#include "LaDocumentSection.h"

#include "Tiko_LAApp.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/LogicSampleRates.h"
#include "kit/ModuleScales.h"
#include "kit/ProbeSection.h"
#include "kit/SectionWriter.h"
#include "kit/SignalLabel.h"
#include "kit/WaveSection.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <mutex>

using namespace corvanta;

namespace {

constexpr int kLastIndex = logicrates::IndexCount - 1;

} // namespace

int LaDocumentSection::save(io::ByteWriter& f, SharedMemControlHandle* h, int index) {
    const StoreHeldForSaving store(h);
    // Without the store held, nothing is written and the result is 0.
    if (!store.held())
        return 0;
    LaDeviceSetting s;
    {
        std::lock_guard lock(m.SettingsMutex());
        s = m.Setting();
    }
    section::tagLong(f, "#DEVICE", index);
    section::line(f, "{");
    // The device block carries the sampling index in effect, the logic block the one the user
    // chose.
    WriteSectionDeviceBlock(f, logicDeviceBlockOf(s, s.nFrequence));
    WriteSectionLogicBlock(f, logicBlockOf(s, s.nSampleRateIndex));
    WriteProbeSection(f, h->SignalLabelArray, false);
    WriteWaveSection(f, h->pSharedMem);
    section::line(f, "}");
    return f.failed() ? 0 : 1;
}

int LaDocumentSection::read(io::ByteReader& f, SharedMemControlHandle* h) {
    // Reset on each read so rejectedValues and the parent positions concern this section alone.
    m_rejected = 0;
    m_parentPositions.clear();
    if (!h)
        return 0;
    LaDeviceSetting current;
    {
        std::lock_guard lock(m.SettingsMutex());
        current = m.Setting();
    }
    // Pre-filled with the current values, so a key the document lacks, or one refused, keeps the
    // device's own.
    SectionDeviceBlock device = logicDeviceBlockOf(current, current.nFrequence);
    SectionLogicBlock logic = logicBlockOf(current, current.nSampleRateIndex);
    const int complete = readInstrumentSection(
        f, h, DEVICE_TYPE_LA,
        {sectionDeviceBlockReader(device, logicDeviceLimits(kLastIndex), m_rejected),
         sectionLogicBlockReader(logic, kLastIndex, m_rejected)},
        [this](SignalLabel* label) { doDefaultSignalLabelStruct(label, m.DefaultSet().signalLabelDefaults(), 0, 0); },
        CTiko_LAApp::FreeMutexWaitMs, m_parentPositions, m_report, m_rejected);
    if (!m_report.foreign) {
        std::lock_guard lock(m.SettingsMutex());
        LaDeviceSetting& s = m.Setting();
        takeLogicDeviceBlock(device, s, m_rejected);
        takeLogicBlock(logic, s);
        // The trigger position lies within the memory, as the page's slider keeps it: one past it is
        // refused and limited to the last sample. The delay is the rest of the memory, as programmed.
        const std::int64_t samples = Convert_Memory_Number_To_Size(s.usMemorySizeNumber);
        // Example: 2048 samples and a read trigger position of 2048 give 2047 and a delay of 0;
        // position 100 gives a delay of 1947.
        if (s.llTriggerBar >= samples) {
            s.llTriggerBar = samples - 1;
            ++m_rejected;
        }
        s.llTriggerDelay = samples - s.llTriggerBar - 1;
        s.nFrequence = device.frequency;
        s.nSampleRateIndex = logic.sampleRateIndex;
        // "#LASR" decides the sampling index in effect.
        m.UpdateThisDeviceSampleMode();
    }
    if (m_report.labelsRead) {
        ProbeSectionReport parents;
        // Parent links are read as positions and are resolved only here, once all labels exist.
        resolveParentPositions(h, m_parentPositions, parents);
        m_rejected += parents.rejectedValues;
    } else if (h->SignalLabelArray.empty()) {
        // No labels in the document: the device gets the signals of a new one.
        m.InitialThisDeviceSignalAndWave(h);
    }
    // Runs for a foreign or incomplete section as well.
    m.AssignDelayLoadData(h);
    return complete;
}

// ---- The device's members --------------------------------------------------------------------------

int CTiko_LAApp::SaveThisDeviceToFile(io::ByteWriter& file, SharedMemControlHandle* handle, int index) {
    return m_document->save(file, handle ? handle : GetSharedMemCtrl(), index);
}

int CTiko_LAApp::ReadThisDeviceFromFile(io::ByteReader& file, SharedMemControlHandle* handle) {
    const int complete = m_document->read(file, handle ? handle : GetSharedMemCtrl());
    // The problems of each read replace those of the one before.
    m_sectionProblems = sectionProblemsOf(m_document->lastReport(), m_document->rejectedValues());
    return complete;
}
