// The file device's section of a document: its labels ("#PROBE") and its recording ("#Wave").
#include "YFileApp.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/DeviceSectionReader.h"
#include "kit/DocumentLine.h"
#include "kit/ProbeSection.h"
#include "kit/WaveSection.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

using corvanta::io::ByteReader;
using corvanta::io::ByteWriter;

// ---- Writer ----------------------------------------------------------------------------------------

int CYFileApp::SaveThisDeviceToFile(ByteWriter& f, SharedMemControlHandle* h, int index) {
    if (!h)
        return 0;
    // The store must not change while it is written: its token is held meanwhile (the display may
    // have it for a moment).
    const corvanta::StoreHeldForSaving store(h);
    if (!store.held())
        return 0;

    f.writeText("#DEVICE\n");
    f.writeI32(index);
    f.writeText("{\n");
    corvanta::WriteProbeSection(f, h->SignalLabelArray, false);
    corvanta::WriteWaveSection(f, h->pSharedMem);
    f.writeText("}\n");
    return f.failed() ? 0 : 1;
}

// ---- Reader ----------------------------------------------------------------------------------------

int CYFileApp::ReadThisDeviceFromFile(ByteReader& f, SharedMemControlHandle* h) {
    m_sectionReport = FileSectionReport{};
    m_sectionProblems = SectionProblems{};
    m_parentPositions.clear();
    if (!h)
        return 0;
    bool complete = false;
    int depth = 0;
    std::string line;
    while (corvanta::readDocumentLine(f, line)) {
        if (line == "{") {
            ++depth;
            continue;
        }
        if (line == "}") {
            if (--depth <= 0) {
                complete = true;
                break;
            }
            continue;
        }
        bool ok = true;
        if (depth == 0 && line == "#DEVICE") {
            std::int32_t position = 0;
            ok = f.readI32(position);
        } else if (depth == 1 && line == "#PROBE") {
            std::int32_t count = 0;
            ok = f.readI32(count) && ReadProbeSection(f, h, count);
        } else if (depth == 1 && line == "#Wave") {
            std::int64_t count = 0;
            ok = f.readI64(count) && ReadWaveSection(f, h, count);
        } else if (depth == 1 && !line.empty() && line[0] == '#') {
            // A tag of another device's section ("#TDEVICE", "#LA", "#DSO" ...): not ours to load.
            m_sectionReport.foreignSection = true;
            break;
        }
        if (!ok)
            break;
    }
    if (!complete && !m_sectionReport.foreignSection && !m_sectionReport.damaged)
        m_sectionReport.truncated = true;

    AssignDelayLoadData(h);
    // What the section's values and capture cost is told by the document's report, as for every
    // device; the module tells only what befell the section as a whole.
    m_sectionProblems.rejectedValues = m_sectionReport.rejectedValues;
    m_sectionProblems.captureCut = m_sectionReport.cut;
    m_sectionProblems.captureDamaged = m_sectionReport.damaged;
    m_sectionProblems.skippedLabels = m_sectionReport.skippedLabels;
    m_sectionProblems.cutByDamage = m_sectionReport.cutByDamage;
    m_sectionProblems.cutAfter = m_sectionReport.cutAfter;
    m_sectionProblems.lostRecords = m_sectionReport.lostRecords;
    corvanta::StoreHandOver::makeFree(h);
    tell(Notice::Section);
    return complete ? 1 : 0;
}

int CYFileApp::ReadProbeSection(ByteReader& f, SharedMemControlHandle* h, std::int32_t count) {
    corvanta::ProbeSectionReport report;
    const int done =
        corvanta::ReadProbeSection(f, h, count, &CYFileApp::doDefaultSignalLabelStruct, m_parentPositions, report);
    m_sectionReport.rejectedValues += report.rejectedValues;
    m_sectionReport.skippedLabels += report.skippedLabels;
    corvanta::addLabelLosses(m_sectionProblems.losses, report);
    return done;
}

int CYFileApp::ReadWaveSection(ByteReader& f, SharedMemControlHandle* h, std::int64_t count) {
    corvanta::WaveSectionReport report;
    const int done = corvanta::ReadWaveSection(f, h, count, corvanta::labelSources(h), report);
    m_sectionReport.cut = m_sectionReport.cut || report.cut;
    m_sectionReport.damaged = m_sectionReport.damaged || report.damaged;
    if (report.cutByDamage) {
        m_sectionReport.cutByDamage = true;
        m_sectionReport.cutAfter = report.cutAfter;
        m_sectionReport.lostRecords = report.lostRecords;
    }
    m_sectionReport.rejectedValues += report.rejectedValues;
    corvanta::addCaptureLosses(m_sectionProblems.losses, report);
    return done;
}

void CYFileApp::AssignDelayLoadData(SharedMemControlHandle* h) {
    m_handle = h;
    corvanta::ProbeSectionReport report;
    corvanta::resolveParentPositions(h, m_parentPositions, report);
    m_sectionReport.rejectedValues += report.rejectedValues;
}
