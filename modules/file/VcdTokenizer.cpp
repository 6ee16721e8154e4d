/*
 * Refills the buffer and splits the tokens that the inline next() leaves. readMore appends source
 * bytes after the data, and setEnd puts the "$$ " guard after each new end. nextSlow handles a
 * token that reaches the end of the buffer: it moves the token to the front and reads on, or cuts
 * the token when it fills the whole buffer.
 */
#include "VcdTokenizer.h"

#include <algorithm>
#include <cstring>

namespace corvanta {

VcdTokenizer::VcdTokenizer(VcdSource& source, std::size_t bufferSize)
    : m_source(source), m_capacity(std::max<std::size_t>(bufferSize, 16)), m_buf(m_capacity + 3 + SpareBytes) {
    setEnd(0);
}

void VcdTokenizer::setEnd(std::size_t end) {
    m_end = end;
    m_buf[end] = '$';
    m_buf[end + 1] = '$';
    m_buf[end + 2] = ' ';
}

bool VcdTokenizer::readMore() {
    if (m_eof || m_end >= m_capacity)
        return false;
    const std::ptrdiff_t got = m_source.read(m_buf.data() + m_end, m_capacity - m_end);
    if (got <= 0) {
        m_eof = true;
        // Only a negative read counts as a failure; 0 is a plain end of file.
        m_readFailed = got < 0;
        return false;
    }
    setEnd(m_end + static_cast<std::size_t>(got));
    return true;
}

// Skips separators (counting lines), refilling the buffer as needed. False at the end.
bool VcdTokenizer::skipSeparators() {
    for (;;) {
        const char* buf = m_buf.data();
        while (m_pos < m_end) {
            const char c = buf[m_pos];
            if (!isSeparator(c))
                return true;
            if (c == '\n')
                ++m_line;
            ++m_pos;
        }
        // All buffered bytes were separators, so the buffer is emptied before refilling.
        m_pos = 0;
        setEnd(0);
        if (!readMore())
            return false;
    }
}

bool VcdTokenizer::nextSlow(std::string_view& token) {
    m_tokenCut = false;
    if (m_skipRestOfToken) {
        // The rest of a token too long for the buffer.
        for (;;) {
            while (m_pos < m_end && !isSeparator(m_buf[m_pos]))
                ++m_pos;
            if (m_pos < m_end)
                break;
            m_pos = 0;
            setEnd(0);
            if (!readMore())
                break;
        }
        m_skipRestOfToken = false;
    }
    if (!skipSeparators())
        return false;

    m_tokenLine = m_line;
    std::size_t start = m_pos;
    // skipSeparators left a non-separator at m_pos, so the scan starts one byte later.
    std::size_t i = m_pos + 1;
    for (;;) {
        const char* buf = m_buf.data();
        while (i < m_end && !isSeparator(buf[i]))
            ++i;
        if (i < m_end || m_eof)
            break;
        // The token runs to the end of the buffer: move it to the front and read on.
        if (start > 0) {
            std::memmove(m_buf.data(), m_buf.data() + start, m_end - start);
            i -= start;
            setEnd(m_end - start);
            start = 0;
        }
        // A token filling every byte of the data area cannot grow. With a capacity of 16 and a
        // 20-byte token, the first 16 bytes are returned and the next call skips the other 4.
        if (m_end == m_capacity) {
            m_tokenCut = true;
            m_skipRestOfToken = true;
            break;
        }
        if (!readMore())
            break;
    }
    token = std::string_view(m_buf.data() + start, i - start);
    m_pos = i;
    return true;
}

} // namespace corvanta
