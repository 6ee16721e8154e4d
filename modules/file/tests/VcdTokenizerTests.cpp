/*
 * Tests VcdTokenizer by feeding it text through VcdSource implementations and comparing each token
 * with the line number and cut flag the tokenizer reports right after returning it. ChunkedSource
 * delivers the text in reads of a bounded size. Together with several buffer sizes, this checks
 * that splitting and line counting do not depend on where the reads end. FailingSource answers
 * once and then reports an error. The tests also cover blank input, bytes outside ASCII, tokens
 * longer than the buffer, and the read-failure flag.
 */
#include "file/VcdTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvanta;

namespace {

// Hands out at most `chunk` bytes per read, as a pipe or a slow disk may.
class ChunkedSource : public VcdSource {
public:
    ChunkedSource(std::string text, std::size_t chunk) : m_text(std::move(text)), m_chunk(chunk) {}
    std::ptrdiff_t read(char* dst, std::size_t n) override {
        // Takes the smallest of the caller's room, the chunk size and what is left, so a read past
        // the end returns 0, which the tokenizer sees as the end of input.
        const std::size_t count = std::min({n, m_chunk, m_text.size() - m_pos});
        m_text.copy(dst, count, m_pos);
        m_pos += count;
        return static_cast<std::ptrdiff_t>(count);
    }

private:
    std::string m_text;
    std::size_t m_chunk;
    std::size_t m_pos = 0;
};

class FailingSource : public VcdSource {
public:
    std::ptrdiff_t read(char* dst, std::size_t n) override {
        // The first call delivers the text and every later call returns -1; the post-increment
        // makes the first call see 0.
        if (m_calls++ > 0)
            return -1;
        const std::string first = "$var wire 1 ! a $end\n#1";
        first.copy(dst, std::min(n, first.size()));
        return static_cast<std::ptrdiff_t>(std::min(n, first.size()));
    }

private:
    int m_calls = 0;
};

struct Tok {
    std::string text;
    std::int64_t line;
    bool cut;
    bool operator==(const Tok&) const = default;
};

std::vector<Tok> tokenize(VcdSource& source, std::size_t bufferSize) {
    VcdTokenizer t(source, bufferSize);
    std::vector<Tok> out;
    std::string_view tok;
    while (t.next(tok))
        out.push_back({std::string(tok), t.line(), t.tokenCut()});
    return out;
}

} // namespace

TEST(VcdTokenizer, SplitsOnBlankTabCrLfAndCountsLinesWhateverTheBufferAndReadSizes) {
    const std::string text = "$var\twire 1  !\r\nclk $end\n\n\n#10\n1!   \t\r\n b1010 \"\n0!";
    const std::vector<Tok> expected = {
        {"$var", 1, false},  {"wire", 1, false}, {"1", 1, false},   {"!", 1, false},
        {"clk", 2, false},   {"$end", 2, false}, {"#10", 5, false}, {"1!", 6, false},
        {"b1010", 7, false}, {"\"", 7, false},   {"0!", 8, false}, // the last token counts without a line break after
                                                                   // it
    };
    // The longest token is 5 bytes, so every buffer here holds any token whole; only where the
    // reads happen to split the text differs.
    for (std::size_t buffer : {16, 17, 31, 64, 4096}) {
        for (std::size_t chunk : {1, 3, 7, 1000}) {
            ChunkedSource source(text, chunk);
            EXPECT_EQ(tokenize(source, buffer), expected) << "buffer " << buffer << " chunk " << chunk;
        }
    }
}

TEST(VcdTokenizer, EmptyAndBlankInputsGiveNoToken) {
    for (const char* text : {"", " ", "\n\n\r\n\t"}) {
        VcdMemorySource source(text);
        EXPECT_TRUE(tokenize(source, 64).empty());
    }
}

TEST(VcdTokenizer, ZeroAndHighBytesAreTokenCharacters) {
    // The explicit length 7 keeps the embedded zero byte, which a C-string constructor would stop
    // at.
    const std::string text("a\0b \xff\xfe\n", 7);
    VcdMemorySource source(text);
    const auto toks = tokenize(source, 64);
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_EQ(toks[0].text, std::string("a\0b", 3));
    EXPECT_EQ(toks[1].text, "\xff\xfe");
}

TEST(VcdTokenizer, TokenLongerThanTheBufferIsCutAndTheRestSkipped) {
    // With a 32-byte buffer, the 100 q's give one cut token of the first 32, and the rest is
    // skipped up to the blank. The trailing 40 w's have no terminator and are cut the same way.
    const std::string text = "#1 " + std::string(100, 'q') + " 1!\n" + std::string(40, 'w');
    ChunkedSource source(text, 5);
    const auto toks = tokenize(source, 32);
    ASSERT_EQ(toks.size(), 4u);
    EXPECT_EQ(toks[0], (Tok{"#1", 1, false}));
    EXPECT_EQ(toks[1].text, std::string(32, 'q'));
    EXPECT_TRUE(toks[1].cut);
    EXPECT_EQ(toks[2], (Tok{"1!", 1, false}));
    EXPECT_EQ(toks[3].text, std::string(32, 'w'));
    EXPECT_TRUE(toks[3].cut);
}

TEST(VcdTokenizer, ReadErrorEndsTheTokensAndIsReported) {
    FailingSource source;
    VcdTokenizer t(source, 64);
    std::string_view tok;
    int count = 0;
    while (t.next(tok))
        ++count;
    // "#1" still comes out as a token although the read that would end it fails.
    EXPECT_EQ(count, 7); // "$var wire 1 ! a $end #1"
    EXPECT_TRUE(t.readFailed());
}
