#pragma once
#include "kit/LogicSampleBuffer.h"

#include <cstdint>

struct SharedMemControlHandle;

// The FC0 stream of the generator: every FC0 reading goes into a ring of 5-byte records, and the
// ring is written into the device's store as the 24-bit bus of the device's signals (channel n =
// bit n of the reading) once it holds enough records for the record rate. The ring's size is the
// memory number's record count (2048 for number 0, doubling up to number 10).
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
    // time), and with reset the ring emptied.
    void InitialFIFOReadSetData(SharedMemControlHandle* handle, int reset, double timeBase);

    // Read_RAM_Data's work: appends the record of one FC0 reading; when the ring holds at least
    // trunc(rate) / 2 bytes the whole ring is converted into the store (times 0, T, 2T ... from the
    // oldest record) and the pause the stream then takes is returned: trunc(0.5 / rate x 1000) ms.
    // 0 when nothing was converted.
    int appendReading(SharedMemControlHandle* handle, std::int64_t count, double rate, std::int64_t periodNs);

    int memorySamples() const { return m_memorySamples; } // m_nMemorySamples
    int bufferBytes() const { return m_bufferBytes; }     // m_nBufferBytes
    const corvanta::LogicSampleBuffer& ring() const { return m_ring; }

private:
    // The ring's records, oldest first, into the store at 0, T, 2T ... (the store emptied and its
    // time base set to T first); the store ends one step after the last record.
    void writeRing(SharedMemControlHandle* handle, std::int64_t periodNs) const;

    corvanta::LogicSampleBuffer m_ring;
    int m_memorySamples = 0;
    int m_bufferBytes = 0;
};
