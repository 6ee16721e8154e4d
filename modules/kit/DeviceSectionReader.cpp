#include "DeviceSectionReader.h"

#include "SignalLabel.h"

#include "WaitDispatch.h"

#include "io/ByteReader.h"
#include "kernel/Mutex.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace corvanta {

namespace {

// The signals that take their source from a signal listed before them: an instrument's signals
// each have a source of their own (buses have none).
std::int64_t countSharedSources(const SharedMemControlHandle* h) {
    std::int64_t shared = 0;
    std::vector<int> sources;
    if (h)
        for (const SignalLabel* l : h->SignalLabelArray)
            if (l && !l->IsBus && l->Source >= 0)
                sources.push_back(l->Source);
    std::sort(sources.begin(), sources.end());
    for (std::size_t i = 1; i < sources.size(); ++i)
        if (sources[i] == sources[i - 1])
            ++shared;
    return shared;
}

} // namespace

DeviceSectionReader::DeviceSectionReader(int deviceType, std::vector<Block> blocks,
                                         std::function<void(SignalLabel*)> labelDefaults)
    : m_type(deviceType), m_blocks(std::move(blocks)), m_labelDefaults(std::move(labelDefaults)) {}

namespace {

// The instrument's section as the walk meets it: the settings blocks go to the module's handlers, the
// labels and the capture into the device once the blocks seen say the section is the type's.
class InstrumentVisitor final : public DeviceSectionVisitor {
public:
    InstrumentVisitor(int type, const std::vector<DeviceSectionReader::Block>& blocks,
                      const std::function<void(SignalLabel*)>& labelDefaults, SharedMemControlHandle* h,
                      std::vector<std::int32_t>& parents, DeviceSectionReport& report)
        : m_type(type), m_blocks(blocks), m_labelDefaults(labelDefaults), m_handle(h), m_parents(parents),
          m_report(report) {}

    bool blockMet(unsigned block, const DeviceSectionWalk& walk) override {
        // The blocks seen must be the type's; before the labels or the capture, the blocks that tell
        // the type must be there too, unless bytes were left out before them (a block's head
        // among them).
        DeviceSectionShape shape = walk.shape;
        shape.complete = false;
        bool fits = deviceSectionFitsType(shape, m_type);
        if (fits && !walk.skipped &&
            (block == DeviceSectionShape::LabelBlock || block == DeviceSectionShape::CaptureBlock)) {
            shape.complete = true;
            fits = deviceSectionFitsType(shape, m_type);
        }
        m_report.foreign = !fits;
        return fits;
    }
    void settingsValue(const std::string& block, int depth, const std::string& tag,
                       const SectionValueRead& value) override {
        if (const DeviceSectionReader::Block* b = find(block); b && b->onValue)
            b->onValue(depth, tag, value);
    }
    void settingsBrace(const std::string& block, int depth, bool open) override {
        if (const DeviceSectionReader::Block* b = find(block); b && b->onBrace)
            b->onBrace(depth, open);
    }
    int labels(io::ByteReader& f, std::int32_t count) override {
        m_report.labelsRead = true;
        const int read = ReadProbeSection(f, m_handle, count, m_labelDefaults, m_parents, m_report.labels);
        m_report.sharedSources = countSharedSources(m_handle);
        return read;
    }
    int capture(io::ByteReader& f, std::int64_t count) override {
        WaveSectionChecks checks;
        // A file device's recording keeps the order of its file; an instrument's converters write
        // each record's sources in order.
        checks.sourceOrder = m_type != DEVICE_TYPE_FILE;
        // The generator's readings carry the times they were read: its stream has no bound, nor has
        // a recording.
        checks.boundedSpan = m_type != DEVICE_TYPE_FG && m_type != DEVICE_TYPE_FILE;
        checks.onSampleSteps = checks.boundedSpan;
        checks.sources = deviceSources(m_handle);
        return ReadWaveSection(f, m_handle, count, labelSources(m_handle), m_report.capture, checks);
    }

private:
    const DeviceSectionReader::Block* find(const std::string& tag) const {
        for (const DeviceSectionReader::Block& b : m_blocks)
            if (tag == b.tag)
                return &b;
        return nullptr;
    }

    int m_type;
    const std::vector<DeviceSectionReader::Block>& m_blocks;
    const std::function<void(SignalLabel*)>& m_labelDefaults;
    SharedMemControlHandle* m_handle;
    std::vector<std::int32_t>& m_parents;
    DeviceSectionReport& m_report;
};

} // namespace

int DeviceSectionReader::read(io::ByteReader& f, SharedMemControlHandle* h, std::vector<std::int32_t>& parents,
                              DeviceSectionReport& report) {
    report = DeviceSectionReport{};
    parents.clear();
    InstrumentVisitor visitor(m_type, m_blocks, m_labelDefaults, h, parents, report);
    const DeviceSectionWalk walk = walkDeviceSection(f, visitor);
    report.shape = walk.shape;
    report.damagedFraming = walk.damagedFraming;
    report.lostValues = walk.lostValues;
    report.damaged = walk.damaged;
    report.truncated = walk.endOfFile && !report.foreign && !report.capture.damaged;
    return walk.shape.complete ? 1 : 0;
}

// ---- An instrument's section --------------------------------------------------------------------------

int readInstrumentSection(io::ByteReader& file, SharedMemControlHandle* handle, int deviceType,
                          std::vector<DeviceSectionReader::Block> blocks,
                          std::function<void(SignalLabel*)> labelDefaults, int freeWaitMs,
                          std::vector<std::int32_t>& parentPositions, DeviceSectionReport& report,
                          std::int64_t& rejected) {
    // The labels are replaced: nobody draws them meanwhile. The mutex is waited for as every
    // reader of the labels waits (the window's messages flow meanwhile); when it cannot be had the
    // section is left unread, with nothing of the device changed and the file where it was.
    report = DeviceSectionReport{};
    Mutex* labelsLock = handle ? handle->hFreeMutex.get() : nullptr;
    if (!labelsLock || !waitDispatching([labelsLock](int slice) { return labelsLock->lock(slice); }, freeWaitMs)) {
        report.busy = true;
        return 0;
    }
    DeviceSectionReader reader(deviceType, std::move(blocks), std::move(labelDefaults));
    const int complete = reader.read(file, handle, parentPositions, report);
    labelsLock->unlock();
    rejected += report.lostValues + report.labels.rejectedValues + report.capture.rejectedValues;
    return complete;
}

CDeviceModuleApp::SectionProblems sectionProblemsOf(const DeviceSectionReport& report, std::int64_t rejected) {
    CDeviceModuleApp::SectionProblems problems;
    problems.rejectedValues = rejected;
    problems.captureCut = report.capture.cut;
    problems.captureDamaged = report.capture.damaged;
    problems.skippedLabels = report.labels.skippedLabels;
    problems.sharedSources = report.sharedSources;
    problems.disorderedRecords = report.capture.disorderedRecords;
    problems.cutByDamage = report.capture.cutByDamage;
    problems.cutAfter = report.capture.cutAfter;
    problems.lostRecords = report.capture.lostRecords;
    addLabelLosses(problems.losses, report.labels);
    addCaptureLosses(problems.losses, report.capture);
    problems.losses.damagedFraming += report.damagedFraming; // beside the capture head's own
    return problems;
}

namespace {

std::atomic<int> g_saveWaitMs{StoreHeldForSaving::DefaultWaitMs};
std::mutex g_observerMutex;
std::shared_ptr<const std::function<void(const SharedMemControlHandle&)>> g_heldObserver;

} // namespace

void StoreHeldForSaving::setWaitMs(int timeoutMs) {
    g_saveWaitMs = timeoutMs < 0 ? DefaultWaitMs : timeoutMs;
}

int StoreHeldForSaving::waitMs() {
    return g_saveWaitMs;
}

void StoreHeldForSaving::setHeldObserver(std::function<void(const SharedMemControlHandle&)> observer) {
    std::lock_guard lock(g_observerMutex);
    g_heldObserver =
        observer ? std::make_shared<const std::function<void(const SharedMemControlHandle&)>>(std::move(observer))
                 : nullptr;
}

StoreHeldForSaving::StoreHeldForSaving(SharedMemControlHandle* handle, int timeoutMs)
    : m_handle(handle && handle->hExecEvent &&
                       WaitForEventObject(handle->hExecEvent.get(), timeoutMs < 0 ? waitMs() : timeoutMs)
                   ? handle
                   : nullptr) {
    if (!m_handle)
        return;
    std::shared_ptr<const std::function<void(const SharedMemControlHandle&)>> observer;
    {
        std::lock_guard lock(g_observerMutex);
        observer = g_heldObserver;
    }
    if (observer)
        (*observer)(*m_handle);
}

StoreHeldForSaving::~StoreHeldForSaving() {
    if (m_handle)
        m_handle->hExecEvent->set();
}

} // namespace corvanta
