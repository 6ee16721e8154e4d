#pragma once
#include "DeviceSectionReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvanta {
namespace io {
class ByteWriter;
}

// The trigger states of a logic device's "#LA" block: "#PTR" and the count, then "{", one
// "{" "#LV" state byte "}" entry per state, channel 0 first, and "}".
void WriteTriggerStateList(io::ByteWriter& file, const std::vector<std::uint8_t>& states, int count);

// Reads that list back inside a block read by DeviceSectionReader: the count of "#PTR" at the
// block's own level (held to the table's size), each "#LV" entry at depth 3 stored in order when
// its "}" closes it; entries past the count or the table are read and dropped. The states start at
// 0 when "#PTR" is read.
class TriggerStateListReader {
public:
    TriggerStateListReader(std::vector<std::uint8_t>& states, int& count, int capacity)
        : m_states(states), m_count(count), m_capacity(capacity) {}

    // A tag of the block: true when it was the list's ("#PTR" at depth 1, "#LV" at depth 3).
    bool value(int depth, const std::string& tag, const SectionValueRead& v);
    void brace(int depth, bool open);

private:
    std::vector<std::uint8_t>& m_states;
    int& m_count;
    int m_capacity;
    int m_position = 0;
    std::int64_t m_level = 0;
};

} // namespace corvanta
