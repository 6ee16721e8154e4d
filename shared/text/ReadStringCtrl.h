#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace corvanta {

// Walks a text that the caller keeps, character by character or token by token. The
// reader holds only its read position (a 32-bit signed index, 0 after construction); each call
// is given the text. The position may end one past the text's length (after a token that ran to
// the end).
//
// Texts are UTF-8: a "character" here is one byte. Delimiters are ASCII, and no byte of a UTF-8
// multi-byte sequence is ASCII, so splitting at a delimiter never cuts a character in two.
//
// A negative position (only possible through setPosition) and a
// text too long for a 32-bit position (INT32_MAX bytes or more) read as the end of input: FALSE or
// an empty text, position unchanged. No call reads outside the text.
class CReadStringCtrl {
public:
    CReadStringCtrl() = default;

    // FALSE when the position is at or past the end (nothing changes); else stores the
    // character at the position, advances by one, TRUE.
    bool ReadChar(std::string_view text, char& ch);

    // The characters from the position up to (not including) the next delimiter, and the
    // position moves just past the delimiter. Without a delimiter (also at or past the end) an
    // empty text, position unchanged: use ReadToEnd for the last field.
    std::string ReadToChar(std::string_view text, char delimiter);

    // When the text is not empty and the position lies inside it: the rest of the text, and the
    // position becomes length + 1. Else an empty text, position unchanged.
    std::string ReadToEnd(std::string_view text);

    std::int32_t position() const { return m_nPos; }
    void setPosition(std::int32_t position) { m_nPos = position; }
    void reset() { m_nPos = 0; }

private:
    std::int32_t m_nPos = 0;
};

// The next comma-separated field of the text from `position`. Clears `field`; when a
// comma follows, the field is the text up to it (empty for a comma right at the position), the
// position moves just past the comma, TRUE. Without a comma the rest of the text is the field and
// the position becomes length + 1, TRUE, unless the position is already at or past the end (or
// the text is empty): FALSE. So "a," gives "a" and then FALSE (no empty last field).
// A negative position or a text of INT32_MAX bytes or more gives FALSE.
bool ReadCommaField(std::string_view text, std::int32_t& position, std::string& field);

} // namespace corvanta
