#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace corvanta {

// The names of the bits of a vector variable, from its reference as declared. A reference that
// ends in a range as wide as the variable ("data[7:0]", "ct[1:64]", "q[-4:3]") names its bits
// from the range's left index towards its right one: "data[7]" ... "data[0]". Any other reference
// ("sel", "mem[3]", a range of another width) is followed by the bit's index counted down from
// the width less one to 0, a range of another width being left out: "sel[2]" ... "sel[0]".
// Places count from the left end of the vector's value (place 0 is its first, most significant,
// character).
//
// It reads the reference where it lies: the text must outlive the object.
class VcdBitNames {
public:
    VcdBitNames(std::string_view reference, std::int32_t width);

    // The name of the bit at a place from 0 to the width less one.
    std::string name(std::int32_t place) const;
    // The same appended to out (a label's name after its scopes, in a buffer used again).
    void appendName(std::string& out, std::int32_t place) const;
    // The bit index of a place, as the name shows it.
    std::int64_t index(std::int32_t place) const { return m_left + m_step * place; }

private:
    std::string_view m_base; // the reference without the range
    std::int64_t m_left;     // index of place 0
    std::int64_t m_step;     // +1 or -1
};

} // namespace corvanta
