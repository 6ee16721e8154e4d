// The file field readers over memory, stream and disk sources, including every
// truncation of every field.
#include "text/FileFieldReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace corvanta;

namespace {

// Builds a byte string from integer values, each narrowed to char, so 128 to 255 become the
// matching raw bytes.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// A source that counts read calls and the largest request (the readers take one byte at a time).
class CountingSource : public ByteSource {
public:
    // m_data is declared before m_inner and so is built first; the memory source is then
    // constructed from this stored copy, not from the moved-from argument.
    explicit CountingSource(std::string data) : m_data(std::move(data)), m_inner(m_data) {}
    std::size_t read(void* buffer, std::size_t count) override
    {
        ++calls;
        // Recording the largest count asked for lets a test show that every reader requests single
        // bytes.
        maxRequest = std::max(maxRequest, count);
        return m_inner.read(buffer, count);
    }
    int calls = 0;
    std::size_t maxRequest = 0;

private:
    std::string m_data;
    MemoryByteSource m_inner;
};

} // namespace

TEST(FileFieldReaders, CrLfAndUnendedLinesColourBytesAndInt64Words)
{
    {
        // 13 and 10 are CR and LF; the line reads back as "ab" with both dropped, and the call
        // gives TRUE.
        const std::string fBytes = bytes({'a', 'b', 13, 10});
        MemoryByteSource f(fBytes);
        std::string line = "old";
        EXPECT_TRUE(ReadFileLine(f, line));
        EXPECT_EQ(line, "ab");
    }
    {
        const std::string fBytes = bytes({'a', 'b'});
        MemoryByteSource f(fBytes);
        std::string line;
        // Without a line end the reader gives FALSE yet leaves the bytes it read in the output.
        EXPECT_FALSE(ReadFileLine(f, line));
        EXPECT_EQ(line, "ab"); // keeps what was read
    }
    {
        const std::string fBytes = bytes({0x11, 0x22, 0x33, 0x44});
        MemoryByteSource f(fBytes);
        std::uint32_t color = 0;
        EXPECT_TRUE(ReadFileColor(f, color));
        // The first three bytes are packed lowest first: 0x11 | 0x22 << 8 | 0x33 << 16 = 0x332211.
        EXPECT_EQ(color, 0x332211u);
        EXPECT_EQ(f.remaining(), 0u); // the fourth byte is read and dropped
    }
    {
        const std::string fBytes = bytes({1, 0, 0, 0, 2, 0, 0, 0});
        MemoryByteSource f(fBytes);
        std::int64_t v = 0;
        EXPECT_TRUE(ReadFileInt64(f, v));
        // Two little-endian 32-bit words, low word first: 1 and 2 combine to 2 × 2^32 + 1.
        EXPECT_EQ(v, 0x0000000200000001LL);
    }
}

TEST(FileFieldReaders, LittleEndianValues)
{
    struct Case {
        std::string data;
        std::int32_t value;
    };
    // Each case sits at a sign boundary: all 0xff is -1, a top byte 0x80 alone is INT32_MIN, and
    // 0x7f above three 0xff bytes is INT32_MAX.
    const Case cases[] = {
        {bytes({0x78, 0x56, 0x34, 0x12}), 0x12345678},
        {bytes({0xff, 0xff, 0xff, 0xff}), -1},
        {bytes({0x00, 0x00, 0x00, 0x80}), std::numeric_limits<std::int32_t>::min()},
        {bytes({0xff, 0xff, 0xff, 0x7f}), std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases) {
        MemoryByteSource f(c.data);
        std::int32_t v = 0;
        EXPECT_TRUE(ReadFileLong(f, v));
        EXPECT_EQ(v, c.value);
    }
}

TEST(FileFieldReaders, Int64LowWordWithTopBitSetDoesNotBorrow)
{
    // The low word 0xFFFFFFFF must count as 4294967295; taken as signed -1 and added to a high
    // word of 0, it would make the result -1.
    const std::string fBytes = bytes({0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00});
    MemoryByteSource f(fBytes);
    std::int64_t v = 0;
    ASSERT_TRUE(ReadFileInt64(f, v));
    EXPECT_EQ(v, 0x00000000FFFFFFFFLL);

    const std::string gBytes = bytes({0x00, 0x00, 0x00, 0x80, 0xff, 0xff, 0xff, 0xff});
    MemoryByteSource g(gBytes);
    ASSERT_TRUE(ReadFileInt64(g, v));
    // A high word of all ones over a low word of 0x80000000 keeps both halves as they are.
    EXPECT_EQ(v, static_cast<std::int64_t>(0xFFFFFFFF80000000ULL));

    const std::string hBytes = std::string(8, '\xff');
    MemoryByteSource h(hBytes);
    ASSERT_TRUE(ReadFileInt64(h, v));
    EXPECT_EQ(v, -1);
}

TEST(FileFieldReaders, EveryTruncationFailsAndLeavesTheOutputUnchanged)
{
    const std::string full = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    // Every prefix of 0 to 7 bytes is too short for the 8-byte field; the byte readers are tried
    // only on the empty prefix and the 4-byte readers only on prefixes below 4.
    for (std::size_t n = 0; n < 8; ++n) {
        const std::string data = full.substr(0, n);
        if (n < 1) {
            MemoryByteSource f(data);
            std::uint8_t b = 0xAA;
            char c = 'q';
            EXPECT_FALSE(ReadFileByte(f, b));
            EXPECT_FALSE(ReadFileByte(f, c));
            EXPECT_EQ(b, 0xAA);
            EXPECT_EQ(c, 'q');
        }
        if (n < 4) {
            MemoryByteSource f(data);
            std::int32_t v = 77;
            EXPECT_FALSE(ReadFileLong(f, v)) << n;
            EXPECT_EQ(v, 77);
            MemoryByteSource g(data);
            std::uint32_t color = 0xABCDEF;
            EXPECT_FALSE(ReadFileColor(g, color)) << n;
            EXPECT_EQ(color, 0xABCDEFu);
        }
        MemoryByteSource f(data);
        std::int64_t v64 = 99;
        EXPECT_FALSE(ReadFileInt64(f, v64)) << n;
        EXPECT_EQ(v64, 99);
        EXPECT_EQ(f.remaining(), 0u); // the bytes that were there are consumed
    }
}

TEST(FileFieldReaders, LinesEndAtLfOrNulAndDropCr)
{
    // 10 ends a line, 13 is dropped and 0 also ends a line; the trailing 13 after 'x' leaves a
    // last line with no end.
    const std::string fBytes = bytes({'o', 'n', 'e', 10, 't', 13, 'w', 'o', 0, 0, 10, 'x', 13});
    MemoryByteSource f(fBytes);
    std::string line;
    EXPECT_TRUE(ReadFileLine(f, line));
    EXPECT_EQ(line, "one");
    EXPECT_TRUE(ReadFileLine(f, line));
    EXPECT_EQ(line, "two");
    EXPECT_TRUE(ReadFileLine(f, line));
    EXPECT_EQ(line, ""); // NUL right away
    EXPECT_TRUE(ReadFileLine(f, line));
    EXPECT_EQ(line, "");
    // "x" followed only by a CR reaches the end, giving FALSE with "x" kept; a further call at the
    // end gives FALSE and an empty line.
    EXPECT_FALSE(ReadFileLine(f, line));
    EXPECT_EQ(line, "x");
    EXPECT_FALSE(ReadFileLine(f, line));
    EXPECT_EQ(line, "");
}

TEST(FileFieldReaders, Utf8BytesPassThroughLines)
{
    const std::string text = "Spannung \xc3\xa4\xe6\x97\xa5";
    // A NUL ends the line, so the multi-byte UTF-8 characters before it come through byte for
    // byte.
    const std::string fBytes = text + '\0';
    MemoryByteSource f(fBytes);
    std::string line;
    EXPECT_TRUE(ReadFileLine(f, line));
    EXPECT_EQ(line, text);
}

TEST(FileFieldReaders, ReadOneByteAtATime)
{
    CountingSource f(bytes({1, 0, 0, 0, 2, 0, 0, 0, 9, 9, 9, 9, 'a', 10}));
    std::int64_t v;
    std::uint32_t color;
    std::string line;
    EXPECT_TRUE(ReadFileInt64(f, v));
    EXPECT_TRUE(ReadFileColor(f, color));
    EXPECT_TRUE(ReadFileLine(f, line));
    // 8 bytes for the 64-bit value, 4 for the colour and 2 for "a" plus LF make 14 calls of one
    // byte each.
    EXPECT_EQ(f.calls, 14);
    EXPECT_EQ(f.maxRequest, 1u);
}

TEST(FileFieldReaders, AMixedRecordFromAStream)
{
    // One record holding each field kind in file order: a byte, a 32-bit value, a colour with a
    // fourth byte, a CR LF line and a 64-bit value.
    std::string data = bytes({7}) + bytes({0x2a, 0, 0, 0}) + bytes({0x10, 0x20, 0x30, 0x99}) + "name\r\n" +
                       bytes({0xef, 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01});
    std::istringstream in(data);
    StreamByteSource f(in);
    std::uint8_t b;
    std::int32_t l;
    std::uint32_t color;
    std::string name;
    std::int64_t v;
    ASSERT_TRUE(ReadFileByte(f, b));
    ASSERT_TRUE(ReadFileLong(f, l));
    ASSERT_TRUE(ReadFileColor(f, color));
    ASSERT_TRUE(ReadFileLine(f, name));
    ASSERT_TRUE(ReadFileInt64(f, v));
    EXPECT_EQ(b, 7);
    EXPECT_EQ(l, 42);
    // The fourth colour byte 0x99 is dropped, leaving 0x302010.
    EXPECT_EQ(color, 0x302010u);
    EXPECT_EQ(name, "name");
    EXPECT_EQ(v, 0x0123456789abcdefLL);
    EXPECT_FALSE(ReadFileByte(f, b));
    EXPECT_FALSE(ReadFileByte(f, b)); // stays at the end
}

TEST(FileFieldReaders, DiskFileTruncatedInTheMiddleOfAField)
{
    // The process id in the name keeps test runs in separate processes from sharing one file.
    const auto path =
        std::filesystem::temp_directory_path() / ("corvanta_text_reader_" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(path, std::ios::binary);
        // Six bytes hold one full 32-bit value, 5, then two bytes of a second value that is cut
        // off.
        out << bytes({5, 0, 0, 0, 6, 0});
    }
    {
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.is_open());
        StreamByteSource f(in);
        std::int32_t v = 0;
        EXPECT_TRUE(ReadFileLong(f, v));
        EXPECT_EQ(v, 5);
        EXPECT_FALSE(ReadFileLong(f, v));
        // The failed second read leaves v at the first value.
        EXPECT_EQ(v, 5);
    }
    std::filesystem::remove(path);
}

TEST(ByteSource, MemorySourceNeverReadsPastItsEnd)
{
    const char data[] = {'a', 'b', 'c'};
    MemoryByteSource f(data, 3);
    char buffer[8] = {};
    // Asking for 8 bytes of 3 returns 3, so the source stops at its end.
    EXPECT_EQ(f.read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(f.read(buffer, 8), 0u);
    f.seek(1);
    EXPECT_EQ(f.read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 'b');
    // A seek past the end is clamped to the size, 3.
    f.seek(100);
    EXPECT_EQ(f.position(), 3u);
    EXPECT_EQ(f.read(buffer, 1), 0u);

    MemoryByteSource empty(nullptr, 10); // a null block counts as empty
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.read(buffer, 1), 0u);
}
