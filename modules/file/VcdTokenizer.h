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
class VcdTokenizer {
public:
    static constexpr std::size_t DefaultBufferSize = 256 * 1024;

    explicit VcdTokenizer(VcdSource& source, std::size_t bufferSize = DefaultBufferSize);

    // False at the end of the input (or after a read error). The common case, a token that lies
    // whole in the buffer, is handled here; the rest in nextSlow.
    bool next(std::string_view& token) {
        if (!m_skipRestOfToken) {
            const char* buf = m_buf.data();
            std::size_t p = m_pos;
            while (p < m_end && isSeparator(buf[p])) {
                m_line += buf[p] == '\n';
                ++p;
            }
            std::size_t e = p;
            while (e < m_end && !isSeparator(buf[e]))
                ++e;
            if (e < m_end) { // ended by a separator inside the buffer
                m_tokenCut = false;
                m_tokenLine = m_line;
                token = std::string_view(buf + p, e - p);
                m_pos = e;
                return true;
            }
            m_pos = p;
        }
        return nextSlow(token);
    }

    // 1-based line of the token last returned.
    std::int64_t line() const { return m_tokenLine; }
    // The token last returned was longer than the buffer: it holds the first bytes only and the
    // rest of it was skipped.
    bool tokenCut() const { return m_tokenCut; }
    bool readFailed() const { return m_readFailed; }

private:
    static bool isSeparator(char c) { return vcd_detail::kSeparator[static_cast<unsigned char>(c)]; }

    bool nextSlow(std::string_view& token);
    bool readMore(); // appends to the buffer after m_end; false when nothing came
    bool skipSeparators();

    VcdSource& m_source;
    std::vector<char> m_buf;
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
