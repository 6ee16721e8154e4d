/*
 * Reads one pass of a FIFO stream into a byte buffer kept between passes. Each group is a status
 * byte followed by one record's data bytes. The pass notes where the last loss fell and the
 * device-clock time at which the FIFO was found empty.
 */
#include "FifoPass.h"

#include "RegisterProtocol.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

namespace corvanta {

bool FifoPass::read(CCablor& usb, int dataBytes, std::int64_t maxRecords) {
    m_dataBytes = dataBytes > 0 ? dataBytes : 0;
    m_records = 0;
    m_lossAt = -1;
    m_bytes.clear();
    const std::shared_ptr<Clock> clock = deviceClock();
    bool drained = false;
    while (m_records < maxRecords) {
        std::uint8_t status = 0;
        if (!usb.ReadEPPByte(&status))
            return false;
        const bool empty = RegisterProtocol::FifoStatusEmpty(status);
        if (empty) {
            m_drainedNs = clock->nowNs();
            drained = true;
        }
        // A later loss in the same pass overwrites this value.
        if (RegisterProtocol::FifoStatusRecordsLost(status))
            m_lossAt = m_records;
        for (int b = 0; b < m_dataBytes; ++b) {
            std::uint8_t byte = 0;
            if (!usb.ReadEPPByte(&byte))
                return false;
            if (!empty)
                m_bytes.push_back(byte);
        }
        if (empty)
            break;
        ++m_records;
    }
    // This is also reached when maxRecords records came before any empty status, or when
    // maxRecords is 0 or less.
    if (!drained)
        m_drainedNs = clock->nowNs();
    return true;
}

} // namespace corvanta
