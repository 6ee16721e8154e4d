/*
 * Writes and reads the "#TDEVICE" block that opens an instrument's section.
 * WriteSectionDeviceBlock writes each tag line and its fixed-size value through the section
 * writer, leaving out "#FREQ" and the external-clock pair where the record's flags say so.
 * sectionDeviceBlockReader returns a block whose callback stores each top-level value into the
 * record, checked against the model's limits by a SectionValueTaker that counts refusals.
 */
#include "SectionDeviceBlock.h"

#include "SectionWriter.h"

#include "io/ByteWriter.h"

namespace corvanta {

// Real texts go through the section writer's locale-independent parser, so the text tagReal writes
// parses back.
bool SectionValueTaker::parse(const std::string& text, double& v) {
    return section::parseReal(text, v);
}

void WriteSectionDeviceBlock(io::ByteWriter& f, const SectionDeviceBlock& b) {
    section::line(f, "#TDEVICE");
    section::line(f, "{");
    section::tagShort(f, "#DID", b.deviceId);
    section::tagShort(f, "#DVersion", b.deviceVersion);
    // The flags only steer writing: the reader takes "#FREQ" or the clock pair whenever they
    // appear.
    if (b.hasFrequency)
        section::tagLong(f, "#FREQ", b.frequency);
    section::tagShort(f, "#MEM", b.memory);
    section::tagLong(f, "#TRIS", b.triggerSource);
    section::tagByte(f, "#EXTT", b.extTrigger);
    if (b.hasExtClock) {
        section::tagByte(f, "#EXTCE", b.extClockEdge);
        section::tagText(f, "#EXTCP", b.extClockPeriod);
    }
    section::tagInt64(f, "#TRIB", b.triggerBar);
    section::tagInt64(f, "#TRID", b.triggerDelay);
    section::tagShort(f, "#TRIC", b.triggerCount);
    section::tagLong(f, "#ETO", b.triggerOut);
    section::tagLong(f, "#TOS", b.triggerOutSignal);
    section::tagLong(f, "#EXBT", b.runKeyFunction);
    section::tagLong(f, "#DCTB", b.triggerBarFlag);
    section::tagLong(f, "#SDSO", b.timeBaseMode);
    section::line(f, "}");
}

DeviceSectionReader::Block sectionDeviceBlockReader(SectionDeviceBlock& b, const SectionDeviceLimits& limits,
                                                    std::int64_t& rejected) {
    // The callback keeps a reference to b and, through the taker, a pointer to rejected, so both
    // must outlive every call of onValue.
    DeviceSectionReader::Block block{"#TDEVICE", nullptr, nullptr};
    block.onValue = [&b, limits, taker = SectionValueTaker(rejected)](int depth, const std::string& tag,
                                                                      const SectionValueRead& v) {
        // Values nested below the block's own level are ignored.
        if (depth != 1)
            return;
        // Every tag but "#EXTCP" is read as the value's number.
        const std::int64_t n = v.number;
        // A refused value leaves its field as it was and adds one to rejected; an unlisted tag is
        // neither stored nor counted, and "#EXTCP" is stored unchecked. "#EXTT" passes within
        // 0..maxExtTrigger, or as 0xFF only with noExtTriggerAllowed: with maxExtTrigger 3, a 0xFF
        // is counted as rejected unless that flag is set.
        if (tag == "#DID")
            taker.take(b.deviceId, n, true);
        else if (tag == "#DVersion")
            taker.take(b.deviceVersion, n, true);
        else if (tag == "#FREQ")
            taker.take(b.frequency, n, inSectionRange(n, 0, limits.maxFrequency));
        else if (tag == "#MEM")
            taker.take(b.memory, n, inSectionRange(n, 0, limits.maxMemory));
        else if (tag == "#TRIS")
            taker.take(b.triggerSource, n, inSectionRange(n, 0, 2));
        else if (tag == "#EXTT")
            taker.take(b.extTrigger, n,
                       inSectionRange(n, 0, limits.maxExtTrigger) || (limits.noExtTriggerAllowed && n == 0xFF));
        else if (tag == "#EXTCE")
            taker.take(b.extClockEdge, n, true);
        else if (tag == "#EXTCP")
            b.extClockPeriod = v.text;
        else if (tag == "#TRIB")
            taker.take(b.triggerBar, n, n >= 0);
        else if (tag == "#TRID")
            taker.take(b.triggerDelay, n, n >= 0);
        else if (tag == "#TRIC")
            taker.take(b.triggerCount, n, n >= 1);
        else if (tag == "#ETO")
            taker.take(b.triggerOut, n, inSectionRange(n, 0, 1));
        else if (tag == "#TOS")
            taker.take(b.triggerOutSignal, n, inSectionRange(n, 0, 1));
        else if (tag == "#EXBT")
            taker.take(b.runKeyFunction, n, inSectionRange(n, 0, 2));
        else if (tag == "#DCTB")
            taker.take(b.triggerBarFlag, n, inSectionRange(n, 0, 1));
        else if (tag == "#SDSO")
            taker.take(b.timeBaseMode, n, inSectionRange(n, 0, 1));
    };
    return block;
}

} // namespace corvanta
