#pragma once
#include "usb/sim/UsbOp.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace corvanta::usbsim {

class Instrument;

enum class FaultKind {
    Fail,      // the call fails and does nothing
    ShortBulk, // a bulk read moves only shortBytes and fails
    Unplug,    // the instrument is unplugged as the call arrives; the call fails
};

// One rule: after letting `skip` matching calls pass, the next `count` matching calls fault
// (count < 0: every one from then on).
struct FaultRule {
    std::optional<UsbOp> op;                // none: any operation
    int reg = -1;                           // register (or EEPROM block, converter mask); -1 any
    const Instrument* instrument = nullptr; // null: any instrument
    int skip = 0;
    int count = 1;
    FaultKind kind = FaultKind::Fail;
    std::uint32_t shortBytes = 0;
};

struct FaultAction {
    FaultKind kind = FaultKind::Fail;
    std::uint32_t shortBytes = 0;
};

class FaultInjector {
public:
    int add(const FaultRule& rule); // returns the rule's id
    void remove(int id);
    void clear();
    // How many calls the rule has faulted so far.
    int hits(int id) const;
    // The operation and register of the last call the rule faulted (none before its first).
    std::optional<std::pair<UsbOp, int>> lastHit(int id) const;

    int failNext(UsbOp op, int reg = -1, int times = 1);
    int failAlways(UsbOp op, int reg = -1);
    int shortenNextBulkRead(std::uint32_t bytes);
    int unplugOn(UsbOp op, int reg = -1, int skip = 0);

    // Called by the transport for every call; counts the call against the matching rules.
    std::optional<FaultAction> check(UsbOp op, int reg, const Instrument* instrument);

private:
    struct Entry {
        int id;
        FaultRule rule;
        int hits = 0;
        std::optional<std::pair<UsbOp, int>> last;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_rules;
    int m_nextId = 1;
};

} // namespace corvanta::usbsim
