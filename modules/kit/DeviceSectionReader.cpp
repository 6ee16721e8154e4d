#include "DeviceSectionReader.h"

#include "DeviceSectionTags.h"
#include "DocumentLine.h"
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

// The value of a tag by its kind; false when the file ended first.
bool readValue(io::ByteReader& f, SectionValue kind, SectionValueRead& out) {
    out = SectionValueRead{};
    switch (kind) {
    case SectionValue::Byte: {
        std::uint8_t v = 0;
        if (!f.readU8(v))
            return false;
        out.number = v;
        return true;
    }
    case SectionValue::Short: {
        std::uint16_t v = 0;
        if (!f.readU16(v))
            return false;
        out.number = v;
        return true;
    }
    case SectionValue::Long: {
        std::int32_t v = 0;
        if (!f.readI32(v))
            return false;
        out.number = v;
        return true;
    }
    case SectionValue::Colour: {
        std::uint32_t v = 0;
        if (!f.readColor(v))
            return false;
        out.number = v;
        return true;
    }
    case SectionValue::Int64:
        return f.readI64(out.number);
    case SectionValue::Text:
        return f.readLine(out.text);
    case SectionValue::LongPair:
        return f.skip(8);
    case SectionValue::None:
    case SectionValue::Capture:
        return true;
    }
    return true;
}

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

bool DeviceSectionReader::readBlock(io::ByteReader& f, const Block& block) {
    int depth = 0;
    std::string line;
    while (readDocumentLine(f, line)) {
        if (line == "{") {
            ++depth;
            if (block.onBrace)
                block.onBrace(depth, true);
            continue;
        }
        if (line == "}") {
            if (block.onBrace)
                block.onBrace(depth, false);
            if (--depth <= 0)
                return true;
            continue;
        }
        const SectionValue kind = deviceSectionValueOf(line);
        SectionValueRead value;
        if (!readValue(f, kind, value))
            return false;
        if (kind != SectionValue::None && depth > 0 && block.onValue)
            block.onValue(depth, line, value);
    }
    return false;
}

int DeviceSectionReader::read(io::ByteReader& f, SharedMemControlHandle* h, std::vector<std::int32_t>& parents,
                              DeviceSectionReport& report) {
    report = DeviceSectionReport{};
    report.shape.start = f.position();
    parents.clear();
    // Whether the blocks seen so far can be the type's; with `whole` the blocks that tell the type
    // must be there too (before the labels or the capture are taken).
    auto fits = [&](bool whole) {
        DeviceSectionShape shape = report.shape;
        shape.complete = whole;
        return deviceSectionFitsType(shape, m_type);
    };
    auto stop = [&](bool complete) {
        report.shape.complete = complete;
        report.shape.end = f.position();
        report.truncated = !complete && !report.foreign && !report.capture.damaged;
        return complete ? 1 : 0;
    };

    int depth = 0;
    std::string line;
    while (readDocumentLine(f, line)) {
        if (line == "{") {
            ++depth;
            continue;
        }
        if (line == "}") {
            if (--depth <= 0)
                return stop(report.shape.started);
            continue;
        }
        if (depth == 0) {
            if (line == "#DEVICE") {
                std::int32_t number = 0; // the device's place when saved: not used
                if (!f.readI32(number))
                    return stop(false);
                report.shape.started = true;
            }
            continue;
        }
        if (depth != 1)
            continue;
        const unsigned bit = deviceSectionBlockOf(line);
        report.shape.blocks |= bit;
        if (!fits(false) ||
            ((bit == DeviceSectionShape::LabelBlock || bit == DeviceSectionShape::CaptureBlock) && !fits(true))) {
            report.foreign = true;
            return stop(false);
        }
        if (bit == DeviceSectionShape::LabelBlock) {
            std::int32_t count = 0;
            if (!f.readI32(count))
                return stop(false);
            report.labelsRead = true;
            const int labelsRead = ReadProbeSection(f, h, count, m_labelDefaults, parents, report.labels);
            report.sharedSources = countSharedSources(h);
            if (!labelsRead)
                return stop(false);
            continue;
        }
        if (bit == DeviceSectionShape::CaptureBlock) {
            std::int64_t count = 0;
            WaveSectionChecks checks;
            checks.sourceOrder = true;
            // The generator's readings carry the times they were read: its stream has no bound.
            checks.boundedSpan = m_type != DEVICE_TYPE_FG;
            if (!f.readI64(count) || !ReadWaveSection(f, h, count, labelSources(h), report.capture, checks))
                return stop(false);
            continue;
        }
        bool known = false;
        for (const Block& block : m_blocks) {
            if (line != block.tag)
                continue;
            known = true;
            SectionValueRead number;
            if (!readValue(f, deviceSectionValueOf(line), number) || !readBlock(f, block))
                return stop(false);
            break;
        }
        if (!known) {
            SectionValueRead ignored;
            if (!readValue(f, deviceSectionValueOf(line), ignored))
                return stop(false);
        }
    }
    return stop(false);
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
    rejected += report.labels.rejectedValues + report.capture.rejectedValues;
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
