#pragma once
#include "kit/LogicSampleBuffer.h"

#include <cstdint>
#include <vector>

struct SharedMemControlHandle;

// The FC0 stream of the generator: every FC0 reading goes into a ring of 5-byte records with the
// time it was read, and the ring is written into the device's store as the 24-bit bus of the
// device's signals (channel n = bit n of the reading) once it holds enough records for the record
// rate. The ring's size is the memory number's record count (2048 for number 0, doubling up to
// number 10).
//
// A reading lies in the store at the time it was read, counted on the device clock from the
// stream's start (the instrument started counting then): the bus runs in step with the other
// instruments' captures whatever the gate, the automatic range or the poll did.
//
// Used by the device thread only (and by the user-interface thread while no thread runs); the
// caller holds the store's Exec token whenever the store is written.
class FgStream {
public:
    static constexpr int RecordBytes = corvanta::LogicSampleBuffer::RecordBytes;
    static constexpr int Channels = 24;

    // Records of a memory number (Convert_Memory_Number_To_Size): 2048 << number for 0..10, else
    // 2048.
    static int Convert_Memory_Number_To_Size(int memoryNumber);

    // Set_Device_RAM_Size: the ring sized to the memory number's records x 5 bytes (emptied when
    // its size changes). False when the buffer cannot be had.
    bool Set_Device_RAM_Size(int memoryNumber);
    // FreeThisDeviceAllMallocMemory: the ring freed, the sizes 0.
    void release();

    // InitialFIFOReadSetData: the store emptied and its time base set (with reset also its end
    // time), and with reset the ring emptied and the stream's start set to originNs (device clock).
    void InitialFIFOReadSetData(SharedMemControlHandle* handle, int reset, double timeBase, std::int64_t originNs);

    // Read_RAM_Data's work: appends the record of one FC0 reading read at readNs (device clock; a
    // reading from before the stream's start is not appended); when the ring holds at least
    // trunc(rate) / 2 bytes the whole ring is converted into the store (each record at its time
    // from the stream's start, the store ending a record period after the last, so that the last
    // reading has its width like every other) and the pause the stream then takes is
    // returned: trunc(0.5 / rate x 1000) ms. 0 when nothing was converted.
    int appendReading(SharedMemControlHandle* handle, std::int64_t count, std::int64_t readNs, double rate,
                      std::int64_t periodNs);

    // The run stopped at stopNs (device clock): the instrument counted no further, so the store
    // ends at the stop when that comes before the end the last conversion gave it (a record period
    // after its last reading), never before that reading. The caller holds the store's Exec token.
    void stopAt(SharedMemControlHandle* handle, std::int64_t stopNs);

    int memorySamples() const { return m_memorySamples; } // m_nMemorySamples
    int bufferBytes() const { return m_bufferBytes; }     // m_nBufferBytes
    const corvanta::LogicSampleBuffer& ring() const { return m_ring; }
    std::int64_t originNs() const { return m_originNs; }

private:
    // The ring's records, oldest first, into the store at their times (the store emptied and its
    // time base set to periodNs first); the store ends at the time that follows the last record,
    // periodNs after it.
    void writeRing(SharedMemControlHandle* handle, std::int64_t periodNs);
    std::int64_t recordTime(std::int64_t k) const;

    corvanta::LogicSampleBuffer m_ring;
    std::vector<std::int64_t> m_times; // per ring slot: the record's time from the stream's start
    std::int64_t m_originNs = 0;
    // What the last conversion put into the store: the time of its last record and its end (-1
    // while the store holds none of this stream).
    std::int64_t m_storedLastNs = -1;
    std::int64_t m_storedEndNs = -1;
    int m_memorySamples = 0;
    int m_bufferBytes = 0;
};
