#include "FgStream.h"

#include "CounterScales.h"

#include "store/SharedMemControlHandle.h"

#include <cmath>

int FgStream::Convert_Memory_Number_To_Size(int memoryNumber) {
    if (memoryNumber < 0 || memoryNumber > 10)
        return 2048;
    return 2048 << memoryNumber;
}

bool FgStream::Set_Device_RAM_Size(int memoryNumber) {
    const int records = Convert_Memory_Number_To_Size(memoryNumber);
    if (!m_ring.resize(static_cast<std::size_t>(records) * RecordBytes)) {
        m_memorySamples = 0;
        m_bufferBytes = 0;
        return false;
    }
    m_memorySamples = records;
    m_bufferBytes = records * RecordBytes;
    return true;
}

void FgStream::release() {
    m_ring.release();
    m_memorySamples = 0;
    m_bufferBytes = 0;
}

void FgStream::InitialFIFOReadSetData(SharedMemControlHandle* handle, int reset, double timeBase) {
    if (handle)
        corvanta::beginStoreCapture(handle, timeBase, reset != 0);
    if (reset)
        m_ring.clear();
}

int FgStream::appendReading(SharedMemControlHandle* handle, std::int64_t count, double rate, std::int64_t periodNs) {
    const auto record = corvanta::fg::StreamRecord(count);
    m_ring.append(record.data(), record.size());
    if (!(rate > 0.0))
        return 0;
    const auto enough = static_cast<std::int64_t>(std::trunc(rate)) / 2;
    if (static_cast<std::int64_t>(m_ring.count()) < enough)
        return 0;
    corvanta::WriteRingRecords(handle, m_ring, RecordBytes, Channels, 0, periodNs);
    return static_cast<int>(std::trunc(0.5 / rate * 1000.0));
}
