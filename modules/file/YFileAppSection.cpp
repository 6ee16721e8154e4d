// The file device's section of a document: its labels ("#PROBE") and its recording ("#Wave").
#include "YFileApp.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/DeviceSectionReader.h"
#include "kit/DeviceSectionScan.h"
#include "kit/ProbeSection.h"
#include "kit/WaveSection.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <algorithm>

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

namespace {

// The file device's section as the walk meets it: its labels and its recording; a settings block is
// another device's.
class FileSectionVisitor final : public corvanta::DeviceSectionVisitor {
public:
    FileSectionVisitor(CYFileApp& app, SharedMemControlHandle* h) : m_app(app), m_handle(h) {}
    bool blockMet(unsigned block, const corvanta::DeviceSectionWalk&) override {
        return block == corvanta::DeviceSectionShape::LabelBlock || block == corvanta::DeviceSectionShape::CaptureBlock;
    }
    int labels(ByteReader& f, std::int32_t count) override { return m_app.ReadProbeSection(f, m_handle, count); }
    int capture(ByteReader& f, std::int64_t count) override { return m_app.ReadWaveSection(f, m_handle, count); }

private:
    CYFileApp& m_app;
    SharedMemControlHandle* m_handle;
};

} // namespace

int CYFileApp::ReadThisDeviceFromFile(ByteReader& f, SharedMemControlHandle* h) {
    m_sectionReport = FileSectionReport{};
    m_sectionProblems = SectionProblems{};
    m_captureWhole = false;
    m_parentPositions.clear();
    if (!h)
        return 0;
    FileSectionVisitor visitor(*this, h);
    const corvanta::DeviceSectionWalk walk = corvanta::walkDeviceSection(f, visitor);
    const bool complete = walk.shape.complete;
    // A tag of another device's section ("#TDEVICE", "#LA", "#DSO" ...): not ours to load.
    m_sectionReport.foreignSection = walk.stopped;
    m_sectionReport.damaged = m_sectionReport.damaged || walk.damaged;
    if (walk.endOfFile && !m_sectionReport.damaged)
        m_sectionReport.truncated = true;
    m_sectionReport.rejectedValues += walk.lostValues;
    m_sectionProblems.losses.damagedFraming += walk.damagedFraming; // beside the capture head's own
    // The labels' sources against the changes the capture holds, where it holds all of them.
    if (m_captureWhole)
        corvanta::checkSourcesAgainstCapture(h, m_sectionProblems.losses);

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

namespace {

// Takes every change of a source at or past `sources` out of the store's records, which stay (a
// record may be left with no change); returns how many went.
std::int64_t dropChangesOfSourcesFrom(ValueChangeStore& s, std::int32_t sources) {
    const std::int64_t records = s.readableTimeCount();
    std::int64_t kept = 0;
    std::int64_t dropped = 0;
    for (std::int64_t r = 0; r < records; ++r) {
        const std::int64_t first = s.FirstValueIndex[r];
        const std::int64_t last = s.FirstValueIndex[r + 1];
        s.FirstValueIndex[r] = kept;
        for (std::int64_t v = first; v < last; ++v) {
            if (s.ValueSourceId[v] >= 0 && s.ValueSourceId[v] < sources) {
                s.ValueSourceId[kept] = s.ValueSourceId[v];
                s.ValueLevel[kept] = s.ValueLevel[v];
                ++kept;
            } else {
                ++dropped;
            }
        }
    }
    if (dropped == 0)
        return 0;
    s.FirstValueIndex[records] = kept;
    s.ValueWriteCount = kept;
    s.ValueCount = kept;
    return dropped;
}

} // namespace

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
    // A recording keeps its file's order and spans what its file holds, from 0 on; its sources are
    // its signals' bits.
    corvanta::WaveSectionChecks checks;
    checks.noTimeBeforeZero = true;
    // Its labels give its sources; labels the list lost (not read) had sources of their own, whose
    // changes are still in the capture.
    checks.sources = static_cast<std::int32_t>(std::min<std::int64_t>(
        corvanta::MaxSectionLabels,
        std::int64_t{corvanta::deviceSources(h)} + std::max<std::int64_t>(0, m_sectionProblems.losses.unreadLabels)));
    const int done = corvanta::ReadWaveSection(f, h, count, corvanta::labelSources(h), report, checks);
    // The changes of the labels not read were needed to read the records around them; no signal
    // shows them now, and a document saved again names no such source: they go, counted as values
    // skipped, so that what was kept reads back as it is.
    if (m_sectionProblems.losses.unreadLabels > 0 && h->pSharedMem)
        report.rejectedValues += dropChangesOfSourcesFrom(*h->pSharedMem, corvanta::deviceSources(h));
    m_captureWhole = done == 1 && !report.incomplete && !report.damaged && !report.cut && !report.cutByDamage;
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
