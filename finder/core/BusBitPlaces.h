#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct SignalLabel;

namespace corvanta::finder {

// Where a bus's member bits stand in its value text, by the source id of their value records: for
// each source, the first label of the device that is not a bus, carries the source and is a member
// of the bus (what the device manager's source-id search walks). Sources no member carries are
// no members. The text is as wide as the bus has members (GetBusBitsSize), counted in the same
// walk over the device's labels: a bus of 100,000 members is set up in one pass over them.
class BusBitPlaces {
public:
    static constexpr int NotMember = -2; // the source writes no bit of the bus
    static constexpr int NoPlace = -1;   // a member whose place lies outside the text

    // Which of a member's fields names its place (0 the most significant character): the pattern
    // finder reads FirstBit; the view's find reads BitIndex and passes over members without one.
    enum class Field { FirstBit, BitIndex };

    BusBitPlaces(const std::vector<SignalLabel*>& labels, const SignalLabel* bus, Field field);

    // The width of the bus's value text: its members.
    int width() const { return m_width; }

    // The place of the source's bit, NoPlace or NotMember.
    int place(std::int32_t source) const {
        if (m_dense) {
            const std::int64_t i = static_cast<std::int64_t>(source) - m_min;
            return i >= 0 && i < static_cast<std::int64_t>(m_places.size()) ? m_places[static_cast<std::size_t>(i)]
                                                                            : NotMember;
        }
        const auto it = m_sparse.find(source);
        return it == m_sparse.end() ? NotMember : it->second;
    }

private:
    int m_width = 0;
    bool m_dense = false;
    std::int64_t m_min = 0;
    std::vector<int> m_places;
    std::unordered_map<std::int32_t, int> m_sparse;
};

// A bus value text against a limit of the same length, in byte order ('0' < '1' < 'x' < 'z'; a
// place no member has written yet holds NUL, below them all): negative, zero or positive. A limit
// wider than the bus (`limitAbove`) lies above every bus value.
int compareBusText(const std::string& bus, const std::string& limit, bool limitAbove);

} // namespace corvanta::finder
