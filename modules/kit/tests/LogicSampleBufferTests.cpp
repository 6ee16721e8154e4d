// The logic family's read-out buffer as the FIFO ring of a streaming instrument.
#include "kit/LogicSampleBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

using corvanta::LogicSampleBuffer;

namespace {

// A record is five bytes: the value's low three bytes, low byte first, then two zero bytes.
// Reading the byte at a record's offset therefore gives the value's low byte.
void appendRecord(LogicSampleBuffer& ring, std::uint32_t value) {
    const std::uint8_t r[5] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), 0, 0};
    for (std::uint8_t b : r)
        ring.pushByte(b);
}

TEST(LogicSampleBufferRing, KeepsTheLastWholeRecordsOldestFirst) {
    LogicSampleBuffer ring;
    // Room for three records of five bytes, fifteen bytes in all.
    ASSERT_TRUE(ring.resize(3));
    for (std::uint32_t v = 1; v <= 5; ++v)
        appendRecord(ring, v);
    EXPECT_EQ(ring.ringCount(), 15u);
    // Of the five records written, three fit, so the start is 2 × 5 = 10.
    EXPECT_EQ(ring.ringStart(), 10u) << "two records overwritten: the start moved on by 10 bytes";
    EXPECT_EQ(ring.ringRecords(), 3);
    const std::uint8_t* raw = ring.data();
    EXPECT_EQ(raw[ring.ringRecordOffset(0)], 3) << "the oldest kept record";
    EXPECT_EQ(raw[ring.ringRecordOffset(1)], 4);
    EXPECT_EQ(raw[ring.ringRecordOffset(2)], 5);
    ring.clearRing();
    EXPECT_EQ(ring.ringCount(), 0u);
    appendRecord(ring, 9);
    EXPECT_EQ(raw[ring.ringRecordOffset(0)], 9);

    LogicSampleBuffer none;
    none.pushByte(7);
    EXPECT_EQ(none.ringCount(), 0u) << "a ring without room takes nothing";
    // A ring without room cannot be resized to zero records either.
    EXPECT_FALSE(none.resize(0));
}

} // namespace
