#pragma once
#include "DeviceSectionReader.h"

#include <cstdint>
#include <string>

namespace corvanta {

namespace io {
class ByteWriter;
}

// Takes the values of a section's settings into their fields: a value is taken when it passes its
// check, else it is counted in rejected and the field keeps what it held.
class SectionValueTaker {
public:
    explicit SectionValueTaker(std::int64_t& rejected) : m_rejected(&rejected) {}
    template <class Field> void take(Field& field, std::int64_t value, bool ok) const {
        if (ok)
            field = static_cast<Field>(value);
        else
            ++*m_rejected;
    }
    // A real value's text, taken when it is a number from low to high.
    template <class Field> void real(Field& field, const std::string& text, double low, double high) const {
        double v = 0.0;
        if (parse(text, v) && v >= low && v <= high)
            field = static_cast<Field>(v);
        else
            ++*m_rejected;
    }

private:
    static bool parse(const std::string& text, double& v);
    std::int64_t* m_rejected;
};

inline bool inSectionRange(std::int64_t v, std::int64_t low, std::int64_t high) {
    return v >= low && v <= high;
}

// The "#TDEVICE" block every instrument's section opens with, in writing order: "#DID" and
// "#DVersion" (uint16), "#FREQ" (int32; not for the generator), "#MEM" (uint16), "#TRIS" (int32), "#EXTT" (byte), for
// the instruments with an external clock "#EXTCE" (byte) and "#EXTCP" (text), "#TRIB" and "#TRID" (int64), "#TRIC"
// (uint16), "#ETO", "#TOS", "#EXBT", "#DCTB", "#SDSO" (int32).
struct SectionDeviceBlock {
    std::uint16_t deviceId = 0;
    std::uint16_t deviceVersion = 0;
    bool hasFrequency = true;       // the instrument writes "#FREQ" (the generator has no sample rate)
    std::int32_t frequency = 0;     // the sample-rate code
    std::uint16_t memory = 0;       // the memory number
    std::int32_t triggerSource = 0; // 0..2
    std::uint8_t extTrigger = 0;    // the external input's trigger condition
    bool hasExtClock = false;       // the instrument has an external clock ("#EXTCE", "#EXTCP")
    std::uint8_t extClockEdge = 0;
    std::string extClockPeriod;
    std::int64_t triggerBar = 0;   // samples before the trigger
    std::int64_t triggerDelay = 0; // samples after it
    std::uint16_t triggerCount = 1;
    std::int32_t triggerOut = 0;       // 0, 1
    std::int32_t triggerOutSignal = 0; // 0, 1
    std::int32_t runKeyFunction = 0;   // 0 none, 1 run/stop, 2 force trigger
    std::int32_t triggerBarFlag = 0;   // 0, 1
    std::int32_t timeBaseMode = 0;     // 0, 1
};

// What a model allows in the block: the highest sample-rate code, memory number and external
// trigger condition (a condition may also be 0xFF, none, where noneAllowed is set).
struct SectionDeviceLimits {
    int maxFrequency = 0;
    int maxMemory = 0;
    int maxExtTrigger = 0;
    bool noExtTriggerAllowed = false;
};

void WriteSectionDeviceBlock(io::ByteWriter& file, const SectionDeviceBlock& block);
// The block's reader for DeviceSectionReader: each value into the record, range-checked by the
// model's limits; values that fail are counted in rejected.
DeviceSectionReader::Block sectionDeviceBlockReader(SectionDeviceBlock& into, const SectionDeviceLimits& limits,
                                                    std::int64_t& rejected);

} // namespace corvanta
