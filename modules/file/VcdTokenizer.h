#pragma once
#include "VcdSource.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvanta {

// Splits a VCD file into tokens: maximal runs of bytes other than blank, tab, carriage return and
// line feed. Reads the source in buffer-sized pieces; a token is a view into the buffer and stays
// valid until the next call. The last token of a file counts even without a separator after it.
class VcdTokenizer {
public:
    static constexpr std::size_t DefaultBufferSize = 256 * 1024;

    explicit VcdTokenizer(VcdSource& source, std::size_t bufferSize = DefaultBufferSize);

    // False at the end of the input (or after a read error).
    bool next(std::string_view& token);

    // 1-based line of the token last returned.
    std::int64_t line() const { return m_tokenLine; }
    // The token last returned was longer than the buffer: it holds the first bytes only and the
    // rest of it was skipped.
    bool tokenCut() const { return m_tokenCut; }
    bool readFailed() const { return m_readFailed; }

private:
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
