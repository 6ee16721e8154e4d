/*
 * Tests of the little-endian byte streams: a ByteWriter writes typed fields to memory or to a
 * file, and a ByteReader reads them back from memory, a buffer or a file. Most tests write with
 * one and read with the other. They check exact byte layouts, that a read past the end fails and
 * leaves its output as it was, and that a failure sticks until cleared. writeRecord and readRecord
 * share one schema of every field kind, so a stream of records can be cut at any byte and each cut
 * checked.
 */
#include "io/ByteReader.h"
#include "io/ByteWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

using namespace corvanta::io;
namespace fs = std::filesystem;

namespace {

// Takes ints so that characters and values such as 0xFF can share one list; each is narrowed to
// its low 8 bits.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// A folder made from a mkdtemp pattern under /tmp and removed with all it holds when the guard
// ends; file() joins a name onto it.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/corvanta-io-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(m_path); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// One record of every field kind, written and checked by the same schema.
void writeRecord(ByteWriter& w, std::uint32_t i)
{
    // Every field is a function of i alone, so readRecord recomputes it; the modulos keep signed
    // values in range, e.g. i = 150 writes an I8 of -50.
    w.writeU8(static_cast<std::uint8_t>(i));
    w.writeI8(static_cast<std::int8_t>(-static_cast<int>(i % 100)));
    w.writeU16(static_cast<std::uint16_t>(i * 3));
    w.writeI16(static_cast<std::int16_t>(-static_cast<int>(i % 30000)));
    // The product wraps modulo 2^32, spreading i over all four bytes; readRecord compares the same
    // wrapped product.
    w.writeU32(i * 2654435761u);
    w.writeI32(-static_cast<std::int32_t>(i));
    // i sits in both the low bits and from bit 40 up, so two words read in the wrong order would
    // be seen.
    w.writeU64(static_cast<std::uint64_t>(i) << 40 | i);
    w.writeI64(-static_cast<std::int64_t>(i) * 1000000007LL);
    w.writeFloat(static_cast<float>(i) * 0.5f);
    w.writeDouble(static_cast<double>(i) / 3.0);
    // The top byte 0xAB is written but readRecord expects it dropped: a colour reads back as i &
    // 0xFFFFFF.
    w.writeColor(0xAB000000u | i);
    w.writeFixedString("name" + std::to_string(i), 12);
    // Lengths run 0 to 6, so empty strings are covered too.
    w.writeString32(std::string(i % 7, 'x'));
    w.writeCString("line " + std::to_string(i));
}

bool readRecord(ByteReader& r, std::uint32_t i)
{
    std::uint8_t u8;
    std::int8_t i8;
    std::uint16_t u16;
    std::int16_t i16;
    std::uint32_t u32, color;
    std::int32_t i32;
    std::uint64_t u64;
    std::int64_t i64;
    float f;
    double d;
    std::string fixed, s32, line;
    // The && chain stops at the first failing field and returns before any EXPECT, so a cut stream
    // gives an incomplete record rather than mismatches.
    if (!(r.readU8(u8) && r.readI8(i8) && r.readU16(u16) && r.readI16(i16) && r.readU32(u32) && r.readI32(i32) &&
          r.readU64(u64) && r.readI64(i64) && r.readFloat(f) && r.readDouble(d) && r.readColor(color) &&
          r.readFixedString(12, fixed) && r.readString32(s32) && r.readLine(line)))
        return false;
    EXPECT_EQ(u8, static_cast<std::uint8_t>(i));
    EXPECT_EQ(i8, static_cast<std::int8_t>(-static_cast<int>(i % 100)));
    EXPECT_EQ(u16, static_cast<std::uint16_t>(i * 3));
    EXPECT_EQ(i16, static_cast<std::int16_t>(-static_cast<int>(i % 30000)));
    EXPECT_EQ(u32, i * 2654435761u);
    EXPECT_EQ(i32, -static_cast<std::int32_t>(i));
    EXPECT_EQ(u64, static_cast<std::uint64_t>(i) << 40 | i);
    EXPECT_EQ(i64, -static_cast<std::int64_t>(i) * 1000000007LL);
    EXPECT_EQ(f, static_cast<float>(i) * 0.5f);
    EXPECT_EQ(d, static_cast<double>(i) / 3.0);
    EXPECT_EQ(color, i & 0xFFFFFFu);
    EXPECT_EQ(fixed, "name" + std::to_string(i));
    EXPECT_EQ(s32, std::string(i % 7, 'x'));
    EXPECT_EQ(line, "line " + std::to_string(i));
    return true;
}

} // namespace

// Traced bytes: 0x11223344 gives 44 33 22 11; -2 as I64 gives FE and seven FF; 1.0 gives six zeros
// then F0 3F; the colour's fourth byte is written as 0; "abcdef" is cut to 4 bytes and "ab" padded
// with zeros; String32 is a 4-byte count then bytes; CString ends in NUL; writeText adds nothing,
// 47 bytes in all.
TEST(ByteWriter, LittleEndianLayout)
{
    ByteWriter w = ByteWriter::toMemory();
    EXPECT_TRUE(w.writeU32(0x11223344u));
    EXPECT_TRUE(w.writeU16(0xA1B2));
    EXPECT_TRUE(w.writeI64(-2));
    EXPECT_TRUE(w.writeDouble(1.0));
    EXPECT_TRUE(w.writeColor(0xFF332211u));
    EXPECT_TRUE(w.writeFixedString("abcdef", 4));
    EXPECT_TRUE(w.writeFixedString("ab", 4));
    EXPECT_TRUE(w.writeString32("hi"));
    EXPECT_TRUE(w.writeCString("z"));
    EXPECT_TRUE(w.writeText("#SGF\n"));
    const auto expected =
        bytesOf({0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,   0,
                 0,    0,    0,    0,    0xF0, 0x3F, 0x11, 0x22, 0x33, 0x00, 'a',  'b',  'c',  'd',  'a', 'b',
                 0,    0,    2,    0,    0,    0,    'h',  'i',  'z',  0,    '#',  'S',  'G',  'F',  '\n'});
    EXPECT_EQ(w.position(), expected.size());
    const auto span = w.bytes();
    EXPECT_EQ(std::vector<std::uint8_t>(span.begin(), span.end()), expected);
    EXPECT_TRUE(w.close());
    // takeData hands the bytes over after close() and leaves bytes() empty.
    EXPECT_EQ(w.takeData(), expected);
    EXPECT_TRUE(w.bytes().empty());
}

// The document fields: a colour takes four bytes and drops the fourth, a 64-bit value is two
// little-endian words, a line ends at CR LF or NUL and a line cut off by the end fails.
TEST(ByteReader, ColourInt64AndLineFields)
{
    const auto color = bytesOf({0x11, 0x22, 0x33, 0x44});
    ByteReader r = ByteReader::fromMemory(color.data(), color.size());
    std::uint32_t c = 0;
    EXPECT_TRUE(r.readColor(c));
    EXPECT_EQ(c, 0x332211u);

    const auto i64 = bytesOf({1, 0, 0, 0, 2, 0, 0, 0});
    r = ByteReader::fromMemory(i64.data(), i64.size());
    std::int64_t v = 0;
    EXPECT_TRUE(r.readI64(v));
    EXPECT_EQ(v, 0x0000000200000001LL);

    // CR LF ends a line with both bytes consumed, NUL ends one too; "de" meets the end, so
    // readLine fails yet leaves "de", and the call after that gives "".
    const auto crlf = bytesOf({'a', 'b', '\r', '\n', 'c', 0, 'd', 'e'});
    r = ByteReader::fromMemory(crlf.data(), crlf.size());
    std::string line = "old";
    EXPECT_TRUE(r.readLine(line));
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(r.readLine(line));
    EXPECT_EQ(line, "c");
    EXPECT_FALSE(r.readLine(line)); // the file ends before a terminator
    EXPECT_EQ(line, "de");
    EXPECT_FALSE(r.readLine(line));
    EXPECT_EQ(line, "");
}

TEST(ByteReader, TruncatedFieldsFailAndLeaveOutputUnchanged)
{
    // Three bytes cannot make a U32: the read fails, the output keeps 77 and the position moves to
    // the end.
    const auto three = bytesOf({1, 2, 3});
    ByteReader r = ByteReader::fromMemory(three.data(), three.size());
    std::uint32_t u32 = 77;
    EXPECT_FALSE(r.readU32(u32));
    EXPECT_EQ(u32, 77u);
    EXPECT_TRUE(r.failed());
    EXPECT_NE(r.error().find("truncated"), std::string::npos) << r.error();
    EXPECT_TRUE(r.atEnd()); // the rest was consumed, as a byte-by-byte read does
    std::uint8_t u8 = 9;
    EXPECT_FALSE(r.readU8(u8));
    EXPECT_EQ(u8, 9);

    // After a seek back reads work again; failed() stays until cleared.
    EXPECT_TRUE(r.seek(1));
    std::uint16_t u16 = 0;
    // From offset 1 the bytes 2, 3 read as 0x0302, little-endian; failed() is still set from
    // before.
    EXPECT_TRUE(r.readU16(u16));
    EXPECT_EQ(u16, 0x0302);
    EXPECT_TRUE(r.failed());
    r.clearError();
    EXPECT_FALSE(r.failed());
    // Offset 4 lies past the 3-byte size, so seek fails and the position stays at 3, where readU16
    // left it.
    EXPECT_FALSE(r.seek(4));
    EXPECT_EQ(r.position(), 3u);

    r = ByteReader::fromMemory(three.data(), three.size());
    std::string fixed = "keep";
    EXPECT_FALSE(r.readFixedString(4, fixed));
    EXPECT_EQ(fixed, "keep");
    double d = 1.5;
    EXPECT_FALSE(r.readDouble(d));
    EXPECT_EQ(d, 1.5);

    // A default reader is not open and acts as an empty stream.
    ByteReader empty;
    EXPECT_FALSE(empty.isOpen());
    EXPECT_FALSE(empty.readU8(u8));
    EXPECT_FALSE(empty.readLine(fixed));
    EXPECT_TRUE(empty.atEnd());
    // A null pointer gives size 0 whatever length is passed.
    ByteReader nullMemory = ByteReader::fromMemory(nullptr, 100);
    EXPECT_EQ(nullMemory.size(), 0u);
    EXPECT_FALSE(nullMemory.readU8(u8));
}

TEST(ByteReader, HugeStringCountsFailWithoutAllocating)
{
    // The count 0xFFFFFFF0 is over readString32's default limit, so the read fails with "exceeds"
    // and the string is kept.
    ByteWriter w = ByteWriter::toMemory();
    w.writeU32(0xFFFFFFF0u);
    w.writeText("abc");
    auto data = w.takeData();
    ByteReader r = ByteReader::fromBuffer(data);
    std::string s = "keep";
    EXPECT_FALSE(r.readString32(s));
    EXPECT_EQ(s, "keep");
    EXPECT_NE(r.error().find("exceeds"), std::string::npos) << r.error();

    r = ByteReader::fromBuffer(data);
    // The limit 0xFFFFFFFF lets the count through, but only 3 bytes follow: the read fails and
    // consumes them.
    EXPECT_FALSE(r.readString32(s, 0xFFFFFFFFu)); // within the limit but beyond the stream
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(r.atEnd());

    TempDir dir;
    ByteWriter f = ByteWriter::createFile(dir.file("s.bin"));
    f.writeBytes(data.data(), data.size());
    ASSERT_TRUE(f.close());
    r = ByteReader::openFile(dir.file("s.bin"));
    EXPECT_FALSE(r.readString32(s, 0xFFFFFFFFu));
    EXPECT_NE(r.error().find("truncated"), std::string::npos) << r.error();
}

TEST(ByteReader, EveryTruncationOfARecordStreamIsReported)
{
    ByteWriter w = ByteWriter::toMemory();
    for (std::uint32_t i = 0; i < 4; ++i)
        writeRecord(w, i);
    const auto full = w.takeData();
    // Each prefix length from 0 to the full size inclusive: only the full stream yields all 4
    // records with no failure, and no cut lets the position pass its length.
    for (std::size_t length = 0; length <= full.size(); ++length) {
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<long>(length));
        ByteReader r = ByteReader::fromBuffer(cut);
        std::uint32_t complete = 0;
        while (complete < 4 && readRecord(r, complete))
            ++complete;
        if (length == full.size()) {
            EXPECT_EQ(complete, 4u);
            EXPECT_FALSE(r.failed());
        } else {
            EXPECT_LT(complete, 4u) << length;
            EXPECT_LE(r.position(), length);
        }
    }
}

TEST(ByteStreams, FileRoundTripAcrossBufferBoundaries)
{
    TempDir dir;
    const std::string path = dir.file("records.bin");
    ByteWriter w = ByteWriter::createFile(path);
    ASSERT_TRUE(w.isOpen()) << w.error();
    // 20000 records, then a 300000-byte block and a U32, to cross buffer boundaries in both
    // directions.
    const std::uint32_t count = 20000; // several buffers' worth
    for (std::uint32_t i = 0; i < count; ++i)
        writeRecord(w, i);
    std::vector<std::uint8_t> block(300000);
    // Byte i holds i * 7 modulo 256, e.g. offset 1000 holds 7000 mod 256 = 88.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_TRUE(w.writeBytes(block.data(), block.size())); // larger than the buffer
    EXPECT_TRUE(w.writeU32(0xDEADBEEF));
    const std::uint64_t total = w.position();
    EXPECT_TRUE(w.close()) << w.error();
    EXPECT_EQ(fs::file_size(path), total);

    ByteReader r = ByteReader::openFile(path);
    ASSERT_TRUE(r.isOpen()) << r.error();
    EXPECT_EQ(r.size(), total);
    for (std::uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(readRecord(r, i)) << i;
    const std::uint64_t blockStart = r.position();
    std::vector<std::uint8_t> back(block.size());
    EXPECT_TRUE(r.readBytes(back.data(), back.size()));
    EXPECT_EQ(back, block);
    std::uint32_t tail = 0;
    EXPECT_TRUE(r.readU32(tail));
    EXPECT_EQ(tail, 0xDEADBEEFu);
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.failed());

    // Seek back into the big block, skip within it, read the tail again.
    EXPECT_TRUE(r.seek(blockStart + 1000));
    std::uint8_t b = 0;
    EXPECT_TRUE(r.readU8(b));
    EXPECT_EQ(b, static_cast<std::uint8_t>(1000 * 7));
    // Reading offset 1000 consumed 1001 block bytes; skipping the remaining 298999 lands on the
    // tail U32.
    EXPECT_TRUE(r.skip(block.size() - 1001));
    EXPECT_TRUE(r.readU32(tail));
    EXPECT_EQ(tail, 0xDEADBEEFu);
    EXPECT_FALSE(r.skip(1));
    EXPECT_TRUE(r.failed());
    // A seek back makes reads possible, but failed() stays until clearError().
    EXPECT_TRUE(r.seek(0));
    r.clearError();
    EXPECT_TRUE(readRecord(r, 0));
    EXPECT_FALSE(r.seek(total + 1));

    // A truncated file: the last field is reported, not read as garbage.
    fs::resize_file(path, total - 2);
    r = ByteReader::openFile(path);
    // The file is 2 bytes short, so skipping total - 4 lands on a tail of only 2 bytes; tail keeps
    // the 0xDEADBEEF read earlier.
    EXPECT_TRUE(r.skip(total - 4));
    EXPECT_FALSE(r.readU32(tail));
    EXPECT_EQ(tail, 0xDEADBEEFu);
    EXPECT_TRUE(r.failed());
}

TEST(ByteStreams, OpenFailuresAreReported)
{
    TempDir dir;
    ByteReader r = ByteReader::openFile(dir.file("missing.bin"));
    EXPECT_FALSE(r.isOpen());
    EXPECT_TRUE(r.failed());
    EXPECT_NE(r.error().find("missing.bin"), std::string::npos) << r.error();
    std::uint32_t v = 5;
    EXPECT_FALSE(r.readU32(v));
    EXPECT_EQ(v, 5u);

    // An empty name gives the folder's own path, which cannot be opened as a file.
    r = ByteReader::openFile(dir.file(""));
    EXPECT_FALSE(r.isOpen()); // a folder

    // The folders do not exist: nothing is opened, and every write and close() fail with the path
    // in the error.
    ByteWriter w = ByteWriter::createFile(dir.file("no/such/folder/out.bin"));
    EXPECT_FALSE(w.isOpen());
    EXPECT_FALSE(w.writeU32(1));
    EXPECT_FALSE(w.close());
    EXPECT_NE(w.error().find("out.bin"), std::string::npos) << w.error();
}

TEST(ByteWriter, FullDiskIsReported)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "/dev/full is not there";
    // /dev/full opens but fails every write that reaches it, standing in for a full disk.
    ByteWriter w = ByteWriter::createFile("/dev/full");
    ASSERT_TRUE(w.isOpen()) << w.error();
    bool allOk = true;
    for (int i = 0; i < 100000; ++i)
        allOk = w.writeU64(static_cast<std::uint64_t>(i)) && allOk;
    EXPECT_FALSE(allOk); // the buffer overflowed into a failing write
    EXPECT_TRUE(w.failed());
    EXPECT_FALSE(w.writeU8(1)); // sticky
    EXPECT_FALSE(w.close());
    EXPECT_NE(w.error().find("write error"), std::string::npos) << w.error();

    // A 4-byte write only fills the buffer and succeeds; the failure shows when close() flushes
    // it.
    ByteWriter small = ByteWriter::createFile("/dev/full");
    EXPECT_TRUE(small.writeU32(1)); // buffered
    EXPECT_FALSE(small.close());    // the failure shows when the buffer goes out
}

TEST(ByteWriter, MemoryGrowsAndMoves)
{
    ByteWriter w = ByteWriter::toMemory();
    for (std::uint32_t i = 0; i < 100000; ++i)
        ASSERT_TRUE(w.writeU32(i));
    // The moved-from writer refuses writes; the moved-to one goes on, 100000 * 4 + 4 = 400004
    // bytes.
    ByteWriter moved = std::move(w);
    EXPECT_FALSE(w.writeU32(1));
    EXPECT_TRUE(moved.writeU32(100000));
    const auto data = moved.takeData();
    ASSERT_EQ(data.size(), 400004u);
    ByteReader r = ByteReader::fromMemory(data.data(), data.size());
    ByteReader r2 = std::move(r);
    for (std::uint32_t i = 0; i <= 100000; ++i) {
        std::uint32_t v;
        ASSERT_TRUE(r2.readU32(v));
        ASSERT_EQ(v, i);
    }
    EXPECT_TRUE(r2.atEnd());
}

TEST(ByteStreams, SpecialFloatsKeepTheirBits)
{
    ByteWriter w = ByteWriter::toMemory();
    const double values[] = {0.0, -0.0, std::numeric_limits<double>::infinity(), std::nan(""),
                             std::numeric_limits<double>::denorm_min()};
    for (double d : values)
        w.writeDouble(d);
    const auto data = w.takeData();
    ByteReader r = ByteReader::fromBuffer(data);
    for (double d : values) {
        double back;
        ASSERT_TRUE(r.readDouble(back));
        // Bits are compared since NaN never equals itself and 0.0 == -0.0 would hide a lost sign.
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
    }
}

TEST(ByteStreams, ArraysOfValues)
{
    const std::vector<std::uint32_t> u32 = {1, 0x80000000u, 0xFFFFFFFFu};
    const std::vector<double> f64 = {0.5, -2.25};
    ByteWriter w = ByteWriter::toMemory();
    EXPECT_TRUE(w.writeArray(u32.data(), u32.size()));
    EXPECT_TRUE(w.writeArray(f64.data(), f64.size()));
    EXPECT_TRUE(w.writeArray<std::uint16_t>(nullptr, 0));
    const auto data = w.takeData();
    // 3 * 4 + 2 * 8 = 28 bytes; the null, zero-length array adds none. Bytes 4 to 7 hold
    // 0x80000000 as 00 00 00 80.
    ASSERT_EQ(data.size(), 28u);
    EXPECT_EQ(data[4], 0x00);
    EXPECT_EQ(data[7], 0x80);
    ByteReader r = ByteReader::fromBuffer(data);
    std::vector<std::uint32_t> u32back(3);
    std::vector<double> f64back(2);
    EXPECT_TRUE(r.readArray(u32back.data(), u32back.size()));
    EXPECT_TRUE(r.readArray(f64back.data(), f64back.size()));
    EXPECT_EQ(u32back, u32);
    EXPECT_EQ(f64back, f64);
    EXPECT_FALSE(r.readArray(u32back.data(), 1));
    std::uint64_t huge = 0;
    r = ByteReader::fromBuffer(data);
    // SIZE_MAX / 4 elements of 8 bytes overflow a size_t byte count; the read must fail, not wrap
    // to a small size.
    EXPECT_FALSE(r.readArray(&huge, SIZE_MAX / 4)); // a count that overflows the byte count
    EXPECT_TRUE(r.failed());
}
