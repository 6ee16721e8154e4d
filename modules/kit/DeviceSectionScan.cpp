#include "DeviceSectionScan.h"

#include "DeviceSectionTags.h"
#include "DocumentLine.h"
#include "WaveSection.h"

#include "io/ByteReader.h"
#include "store/DeviceCodes.h"

#include <algorithm>
#include <string>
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

DeviceSectionShape scanDeviceSection(io::ByteReader& f) {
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
        const SectionValue kind = deviceSectionValueOf(line);
        if (kind == SectionValue::Capture) {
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
