#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct VoltageCursorData_Struct;

namespace corvanta {

namespace io {
class ByteWriter;
}
struct SectionValueRead;

// The voltage cursors in a scope's section of a document (in its "#DSO" block): "#VCursor", their
// number, "{", per cursor in index order "{", "#Voltage" and "#RVoltage" (reals as text), "#INDEX",
// "#SHL", "#YPi0", "#YPi1", "#XPi" (int32), "}"; then "}".

// One cursor's values as a section holds them.
struct SectionCursor {
    double voltage = 0.0;     // the level, AD-relative
    double realVoltage = 0.0; // volts
    int imageIndex = 0;
    int show = 0;
    int yPixel[2] = {};
    int xPixel = 0;
};

SectionCursor sectionCursorOf(const VoltageCursorData_Struct& cursor);
void applySectionCursor(const SectionCursor& values, VoltageCursorData_Struct& cursor);

// Writes the list of the cursors (a null entry is written as a cursor at rest).
void WriteCursorList(io::ByteWriter& file, const std::vector<const VoltageCursorData_Struct*>& cursors);

// The levels a cursor's "#Voltage" takes: -0.4..0.4 (the mixed-signal scope's cursors, a trigger
// cursor of either scope) unless the device's own reach is wider.
struct CursorLevelRange {
    double low = -0.4;
    double high = 0.4;
};
// The levels from `low` to `high` as the section's text keeps them: "%f" rounds to the sixth
// decimal, so a level at an end may be written up to half a millionth beyond it.
CursorLevelRange writtenCursorLevels(double low, double high);

// Takes the cursor entries of a "#DSO" block into the cursors given (as many as there are; entries
// past them are read and dropped). A value out of its range (a level outside the cursor's range, a
// picture other than the cursor's 0..3, a show flag other than 0 or 1) keeps the cursor's own and
// counts in rejected. `ranges`: the level range of each cursor by index (a cursor past them takes
// -0.4..0.4). Fed by the block's handlers: listStarts at "#VCursor", value for a tag inside an
// entry, entryEnds at an entry's "}".
class CursorListReader {
public:
    CursorListReader(std::vector<SectionCursor>& cursors, std::int64_t& rejected,
                     std::vector<CursorLevelRange> ranges = {})
        : m_cursors(cursors), m_rejected(rejected), m_ranges(std::move(ranges)) {}
    void listStarts() { m_position = 0; }
    void value(const std::string& tag, const SectionValueRead& v);
    void entryEnds() { ++m_position; }

private:
    std::vector<SectionCursor>& m_cursors;
    std::int64_t& m_rejected;
    std::vector<CursorLevelRange> m_ranges;
    std::size_t m_position = 0;
};

} // namespace corvanta
