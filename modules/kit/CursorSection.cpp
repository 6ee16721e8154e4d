/*
 * Converts voltage cursors between the device struct and SectionCursor and writes them as tagged
 * section text. CursorListReader reads them back: its position advances at each entry's end, so
 * values land on the cursors index by index. Out-of-range values keep the cursor's own and are
 * counted as rejected.
 */
#include "CursorSection.h"

#include "DeviceSectionReader.h"
#include "SectionWriter.h"
#include "VoltageCursorData.h"

namespace corvanta {

SectionCursor sectionCursorOf(const VoltageCursorData_Struct& c) {
    return {c.Voltage, c.RealVoltage, c.ImageIndex, c.Show, {c.YPixel[0], c.YPixel[1]}, c.XPixel};
}

void applySectionCursor(const SectionCursor& v, VoltageCursorData_Struct& c) {
    c.Voltage = v.voltage;
    c.RealVoltage = v.realVoltage;
    c.ImageIndex = v.imageIndex;
    c.Show = v.show;
    c.YPixel[0] = v.yPixel[0];
    c.YPixel[1] = v.yPixel[1];
    c.XPixel = v.xPixel;
}

CursorLevelRange writtenCursorLevels(double low, double high) {
    constexpr double kTextSlack = 0.5e-6;
    // writtenCursorLevels(-0.4, 0.4) gives -0.4000005..0.4000005.
    return {low - kTextSlack, high + kTextSlack};
}

void WriteCursorList(io::ByteWriter& f, const std::vector<const VoltageCursorData_Struct*>& cursors) {
    section::tagLong(f, "#VCursor", static_cast<std::int32_t>(cursors.size()));
    section::line(f, "{");
    for (const VoltageCursorData_Struct* c : cursors) {
        // A null entry is written with every value zero.
        const SectionCursor v = c ? sectionCursorOf(*c) : SectionCursor{};
        section::line(f, "{");
        section::tagReal(f, "#Voltage", v.voltage);
        section::tagReal(f, "#RVoltage", v.realVoltage);
        section::tagLong(f, "#INDEX", v.imageIndex);
        section::tagLong(f, "#SHL", v.show);
        section::tagLong(f, "#YPi0", v.yPixel[0]);
        section::tagLong(f, "#YPi1", v.yPixel[1]);
        section::tagLong(f, "#XPi", v.xPixel);
        section::line(f, "}");
    }
    section::line(f, "}");
}

void CursorListReader::value(const std::string& tag, const SectionValueRead& v) {
    // Entries past the given cursors are dropped, while entryEnds keeps counting them.
    if (m_position >= m_cursors.size())
        return;
    SectionCursor& c = m_cursors[m_position];
    auto real = [&](double low, double high, double& field) {
        double x = 0.0;
        // Text that does not parse is rejected like a value out of range.
        if (section::parseReal(v.text, x) && x >= low && x <= high)
            field = x;
        else
            ++m_rejected;
    };
    auto flag = [&](std::int64_t high, int& field) {
        // Reads the parsed number: "#INDEX" 4 or "#SHL" 2 is rejected.
        if (v.number >= 0 && v.number <= high)
            field = static_cast<int>(v.number);
        else
            ++m_rejected;
    };
    // Any tag not matched below changes nothing and is not counted.
    if (tag == "#Voltage") {
        // A cursor past the ranges given takes the default -0.4..0.4.
        const CursorLevelRange range = m_position < m_ranges.size() ? m_ranges[m_position] : CursorLevelRange{};
        real(range.low, range.high, c.voltage);
    } else if (tag == "#RVoltage")
        real(-1e9, 1e9, c.realVoltage);
    else if (tag == "#INDEX")
        flag(3, c.imageIndex);
    else if (tag == "#SHL")
        flag(1, c.show);
    else if (tag == "#YPi0")
        c.yPixel[0] = static_cast<int>(v.number);
    else if (tag == "#YPi1")
        c.yPixel[1] = static_cast<int>(v.number);
    else if (tag == "#XPi")
        c.xPixel = static_cast<int>(v.number);
}

} // namespace corvanta
