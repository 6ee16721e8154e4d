#pragma once
#include "VcdSource.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvanta {

namespace vcd_detail {
constexpr std::array<bool, 256> makeSeparatorTable() {
    std::array<bool, 256> t{};
    t[static_cast<unsigned char>(' ')] = true;
    t[static_cast<unsigned char>('\t')] = true;
    t[static_cast<unsigned char>('\r')] = true;
    t[static_cast<unsigned char>('\n')] = true;
    return t;
}
inline constexpr std::array<bool, 256> kSeparator = makeSeparatorTable();
} // namespace vcd_detail

// Splits a VCD file into tokens: maximal runs of bytes other than blank, tab, carriage return and
// line feed. Reads the source in buffer-sized pieces; a token is a view into the buffer and stays
// valid until the next call. The last token of a file counts even without a separator after it.
//
// The three bytes after the data in the buffer are always "$$ ": a loop that skips separators
// stops at the end of the data, one that runs over a token stops two bytes after it, without
// testing for the end at every byte; and no scalar change ("0!") or time stamp starts there. The
// buffer has room for SpareBytes more after those, so 64 bytes (a vector's bits compared in one
// group) may be loaded at once from any byte up to the end of the data.
class VcdTokenizer {
public:
    static constexpr std::size_t DefaultBufferSize = 256 * 1024;
    static constexpr std::size_t SpareBytes = 64;

    explicit VcdTokenizer(VcdSource& source, std::size_t bufferSize = DefaultBufferSize);

    // False at the end of the input (or after a read error). The common case, a token that lies
    // whole in the buffer, is handled here; the rest in nextSlow.
    bool next(std::string_view& token) {
        if (!m_skipRestOfToken) {
            const char* const buf = m_buf.data();
            const char* const end = buf + m_end;
            const char* p = buf + m_pos;
            while (isSeparator(*p)) {
                m_line += *p == '\n';
                ++p;
            }
            if (p < end) {
                const char* e = p + 1;
                while (!isSeparator(*e))
                    ++e;
                if (e < end) { // ended by a separator inside the data
                    m_tokenCut = false;
                    m_tokenLine = m_line;
                    token = std::string_view(p, static_cast<std::size_t>(e - p));
                    m_pos = static_cast<std::size_t>(e - buf);
                    return true;
                }
                m_pos = static_cast<std::size_t>(p - buf);
            } else {
                m_pos = m_end;
            }
        }
        return nextSlow(token);
    }

    // Direct reading, for a caller that scans the common tokens itself: the bytes at hand are
    // [cursor(), limit()), followed by the three bytes "$$ " that are not part of the data; the
    // line count at cursor() is currentLine(). The caller may take any token from
    // there that ends with a separator before limit(); a token that reaches limit() may go on in
    // the next piece and is left to next(). advanceTo hands back how far the caller read, the
    // line count there and the line of the last token it took (0: none). While the rest of a
    // cut token is being skipped nothing is at hand.
    const char* cursor() const { return m_skipRestOfToken ? limit() : m_buf.data() + m_pos; }
    const char* limit() const { return m_buf.data() + m_end; }
    std::int64_t currentLine() const { return m_line; }
    void advanceTo(const char* p, std::int64_t line, std::int64_t lastTokenLine) {
        m_pos = static_cast<std::size_t>(p - m_buf.data());
        m_line = line;
        if (lastTokenLine > 0) {
            m_tokenLine = lastTokenLine;
            m_tokenCut = false;
        }
    }

    // 1-based line of the token last returned.
    std::int64_t line() const { return m_tokenLine; }
    // The token last returned was longer than the buffer: it holds the first bytes only and the
    // rest of it was skipped.
    bool tokenCut() const { return m_tokenCut; }
    bool readFailed() const { return m_readFailed; }

    static bool isSeparator(char c) { return vcd_detail::kSeparator[static_cast<unsigned char>(c)]; }

private:
    bool nextSlow(std::string_view& token);
    bool readMore(); // appends to the buffer after m_end; false when nothing came
    bool skipSeparators();
    void setEnd(std::size_t end); // the end of the data, with the three bytes after it

    VcdSource& m_source;
    std::size_t m_capacity;  // bytes of data the buffer holds
    std::vector<char> m_buf; // m_capacity bytes, the three after the data and SpareBytes
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::int64_t m_line = 1;
    std::int64_t m_tokenLine = 0;
    bool m_eof = false;
    bool m_readFailed = false;
    bool m_tokenCut = false;
    bool m_skipRestOfToken = false;
};

} // namespace corvanta
