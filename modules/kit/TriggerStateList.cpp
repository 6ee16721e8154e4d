/*
 * Writes a trigger state list as a "#PTR" count and one braced "#LV" entry per state, and reads it
 * back through value and brace callbacks that fill a caller-owned table.
 */
#include "TriggerStateList.h"

#include "SectionWriter.h"

#include <algorithm>

namespace corvanta {

void WriteTriggerStateList(io::ByteWriter& f, const std::vector<std::uint8_t>& states, int count) {
    // Holding count to the vector's size keeps states[i] in range: a count of 10 with 4 states
    // writes "#PTR" 4 and four entries.
    count = std::clamp(count, 0, static_cast<int>(states.size()));
    section::tagLong(f, "#PTR", count);
    section::line(f, "{");
    for (int i = 0; i < count; ++i) {
        section::line(f, "{");
        section::tagByte(f, "#LV", states[static_cast<std::size_t>(i)]);
        section::line(f, "}");
    }
    section::line(f, "}");
}

bool TriggerStateListReader::value(int depth, const std::string& tag, const SectionValueRead& v) {
    if (depth == 3 && tag == "#LV") {
        m_level = v.number;
        return true;
    }
    if (depth == 1 && tag == "#PTR") {
        // A "#PTR" resets every slot to 0 and the position, so the entries after it fill from slot
        // 0.
        m_states.assign(static_cast<std::size_t>(m_capacity), 0);
        m_count = static_cast<int>(std::clamp<std::int64_t>(v.number, 0, m_capacity));
        m_position = 0;
        return true;
    }
    return false;
}

void TriggerStateListReader::brace(int depth, bool open) {
    if (depth != 3)
        return;
    if (open) {
        // Each entry starts at level 0, so an entry without "#LV" stores 0.
        m_level = 0;
        return;
    }
    // The position still advances for entries past the count or capacity, so they are read but not
    // stored.
    if (m_position < m_capacity && m_position < m_count)
        m_states[static_cast<std::size_t>(m_position)] = static_cast<std::uint8_t>(m_level);
    ++m_position;
}

} // namespace corvanta
