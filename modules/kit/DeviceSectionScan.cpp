#include "DeviceSectionScan.h"

#include "DeviceSectionTags.h"
#include "DocumentLine.h"
#include "ProbeSection.h"
#include "SignalList.h"
#include "WaveSection.h"

#include "io/ByteReader.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvanta {

unsigned deviceSectionBlockOf(const std::string& tag) {
    if (tag == "#TDEVICE")
        return DeviceSectionShape::DeviceBlock;
    if (tag == "#LA")
        return DeviceSectionShape::LogicBlock;
    if (tag == "#DSO")
        return DeviceSectionShape::AnalogBlock;
    if (tag == "#PROBE")
        return DeviceSectionShape::LabelBlock;
    if (tag == "#Wave")
        return DeviceSectionShape::CaptureBlock;
    return DeviceSectionShape::OtherBlock;
}

namespace {

// The section's lines and values at the file's position; with toCapture the scan stops on the
// capture block's tag, before its records.
DeviceSectionShape scan(io::ByteReader& f, bool toCapture) {
    DeviceSectionShape shape;
    shape.start = f.position();
    std::vector<int> sources; // of the labels read over: the capture block needs them
    int depth = 0;
    std::string line;
    auto stop = [&] {
        shape.end = f.position();
        return shape;
    };
    while (readDocumentLine(f, line)) {
        if (line == "{") {
            ++depth;
            continue;
        }
        if (line == "}") {
            if (--depth <= 0) {
                shape.complete = shape.started;
                return stop();
            }
            continue;
        }
        if (depth == 0) {
            if (line == "#DEVICE") {
                if (!f.skip(4))
                    return stop();
                shape.started = true;
            }
            continue;
        }
        if (depth == 1 && line[0] == '#')
            shape.blocks |= deviceSectionBlockOf(line);
        if (depth == 1 && line == "#PROBE") {
            // The labels are read over as their reader reads them, with its way over damaged
            // framing, so the scan ends where the reader does.
            std::int32_t count = 0;
            if (!f.readI32(count))
                return stop();
            SharedMemControlHandle scratch;
            std::vector<std::int32_t> parents;
            ProbeSectionReport ignored;
            const int read = ReadProbeSection(f, &scratch, count, {}, parents, ignored);
            for (const int source : labelSources(&scratch))
                sources.push_back(source);
            RemoveAllSignalProbe(&scratch);
            if (!read)
                return stop();
            continue;
        }
        const SectionValue kind = deviceSectionValueOf(line);
        if (kind == SectionValue::Capture) {
            if (toCapture && depth == 1)
                return stop();
            std::int64_t count = 0;
            WaveSectionReport ignored;
            std::sort(sources.begin(), sources.end());
            if (!f.readI64(count) || !ReadWaveSection(f, nullptr, count, sources, ignored))
                return stop();
            continue;
        }
        if (line == "#SRC") {
            std::int32_t source = 0;
            if (!f.readI32(source))
                return stop();
            sources.push_back(source);
            continue;
        }
        if (!skipSectionValue(f, kind))
            return stop();
    }
    return stop();
}

} // namespace

DeviceSectionShape scanDeviceSection(io::ByteReader& f) {
    return scan(f, false);
}

DeviceSectionShape scanDeviceSectionToCapture(io::ByteReader& f) {
    return scan(f, true);
}

std::vector<std::uint64_t> findDeviceSectionStarts(io::ByteReader& f, int count) {
    std::vector<std::uint64_t> starts(static_cast<std::size_t>(std::max(count, 0)), NoSectionStart);
    if (count <= 0)
        return starts;
    const std::uint64_t here = f.position();
    starts[0] = here;
    if (count == 1)
        return starts;
    // Every place that looks like a section's start: "}" LF closing what comes before, "#DEVICE"
    // LF, the number, "{" LF.
    constexpr std::string_view kMark("}\n#DEVICE\n");
    constexpr std::size_t kHead = kMark.size() + 4 + 2;
    constexpr std::size_t kWindow = 64 * 1024;
    std::vector<std::pair<std::uint64_t, std::int32_t>> found;
    for (;;) {
        const std::span<const std::uint8_t> w = f.window(kWindow);
        const std::string_view bytes(reinterpret_cast<const char*>(w.data()), w.size());
        const std::uint64_t base = f.position();
        for (std::size_t at = bytes.find(kMark); at != std::string_view::npos && at + kHead <= bytes.size();
             at = bytes.find(kMark, at + 1)) {
            if (bytes.compare(at + kMark.size() + 4, 2, "{\n") != 0)
                continue;
            std::int32_t number = 0;
            std::memcpy(&number, bytes.data() + at + kMark.size(), sizeof number);
            found.emplace_back(base + at + 2, io::detail::fromLittleEndian(number));
        }
        if (w.size() < kHead)
            break; // no section start fits in what is left
        // The next window overlaps this one by a section start's head less one byte.
        f.advance(w.size() - (kHead - 1));
    }
    f.clearError();
    f.seek(here);
    // Each section is the first place after the one before that carries its number; one whose
    // number was damaged is not found, and the next is looked for after the last one found.
    std::size_t from = 0;
    for (int j = 1; j < count; ++j) {
        for (std::size_t k = from; k < found.size(); ++k) {
            if (found[k].second == j) {
                starts[static_cast<std::size_t>(j)] = found[k].first;
                from = k + 1;
                break;
            }
        }
    }
    return starts;
}

bool deviceSectionFitsType(const DeviceSectionShape& shape, int type) {
    using S = DeviceSectionShape;
    const unsigned seen = shape.blocks & ~unsigned(S::OtherBlock);
    if (seen == 0)
        return true;
    unsigned allowed = 0;
    unsigned required = 0;
    switch (type) {
    case DEVICE_TYPE_FILE:
        allowed = S::LabelBlock | S::CaptureBlock;
        break;
    case DEVICE_TYPE_MSO:
        allowed = S::DeviceBlock | S::LogicBlock | S::AnalogBlock | S::LabelBlock | S::CaptureBlock;
        required = S::DeviceBlock | S::LogicBlock | S::AnalogBlock;
        break;
    case DEVICE_TYPE_DSO:
        allowed = S::DeviceBlock | S::AnalogBlock | S::LabelBlock | S::CaptureBlock;
        required = S::DeviceBlock | S::AnalogBlock;
        break;
    case DEVICE_TYPE_LA:
    case DEVICE_TYPE_FG:
        allowed = S::DeviceBlock | S::LogicBlock | S::LabelBlock | S::CaptureBlock;
        required = S::DeviceBlock | S::LogicBlock;
        break;
    default:
        return false;
    }
    if (seen & ~allowed)
        return false;
    return !shape.complete || (seen & required) == required;
}

} // namespace corvanta
