#pragma once
#include "StreamTimeline.h"

#include <cstdint>
#include <vector>

class CCablor;

namespace corvanta {

// One pass over an instrument's FIFO stream, once its FIFO register (170) is selected: groups of a
// status byte and a record's data bytes, read until a status says the FIFO is empty (that group's
// bytes are read and dropped) or `maxRecords` records came. A pass is read out whole before the
// ring or the store changes, so that an instrument lost half-way leaves both as they were. A status
// may also say that the instrument lost records (its FIFO was full) since the status before it:
// that group's record is the first after the loss.
class FifoPass {
public:
    // False when a read failed (the records are then not to be used).
    bool read(CCablor& usb, int dataBytes, std::int64_t maxRecords);

    std::int64_t records() const { return m_records; }
    // Record k's data bytes.
    const std::uint8_t* record(std::int64_t k) const { return m_bytes.data() + k * m_dataBytes; }
    // The records read before the loss the pass met (the last one, when it met several); -1: none.
    std::int64_t lossAt() const { return m_lossAt; }
    // The device clock when a status said the FIFO was empty (or, when none did, as the pass ended).
    std::int64_t drainedNs() const { return m_drainedNs; }

private:
    std::vector<std::uint8_t> m_bytes; // kept from pass to pass
    int m_dataBytes = 0;
    std::int64_t m_records = 0;
    std::int64_t m_lossAt = -1;
    std::int64_t m_drainedNs = 0;
};

// Takes a pass's records into a stream's ring: push(k) appends record k of the pass (the ring
// giving up its oldest when full), the timeline follows the ring (held(): the samples the ring
// holds now), and the loss the pass met is placed between the records before it and those after it
// by the stream's start (startNs, device clock) and its sample period.
template <class Push, class Held>
void takeFifoPass(const FifoPass& pass, StreamTimeline& timeline, std::int64_t startNs, std::int64_t periodNs,
                  Push&& push, Held&& held) {
    const std::int64_t n = pass.records();
    const std::int64_t before = pass.lossAt() < 0 ? n : pass.lossAt();
    for (std::int64_t k = 0; k < before; ++k)
        push(k);
    timeline.received(before, held());
    if (pass.lossAt() < 0)
        return;
    timeline.lost(n - before, held(), startNs, pass.drainedNs(), periodNs);
    for (std::int64_t k = before; k < n; ++k)
        push(k);
    timeline.received(n - before, held());
}

} // namespace corvanta
