/*
 * Keeps a list of fault rules behind one mutex and decides, for each transport call, whether one
 * of them makes it fail. The helper methods each build a FaultRule and hand it to add, which gives
 * it the next id. check walks the rules in the order they were added, and the first rule that
 * matches and has faults left answers the call. hits and lastHit report on a rule until it is
 * removed.
 */
#include "usb/sim/FaultInjector.h"

#include <algorithm>

namespace corvanta::usbsim {

int FaultInjector::add(const FaultRule& rule) {
    std::lock_guard lock(m_mutex);
    // Ids only grow: clear does not reset m_nextId, so an id is never handed out twice.
    int id = m_nextId++;
    m_rules.push_back({id, rule, 0});
    return id;
}

void FaultInjector::remove(int id) {
    std::lock_guard lock(m_mutex);
    m_rules.erase(std::remove_if(m_rules.begin(), m_rules.end(), [id](const Entry& e) { return e.id == id; }),
                  m_rules.end());
}

void FaultInjector::clear() {
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

int FaultInjector::hits(int id) const {
    std::lock_guard lock(m_mutex);
    // An unknown or removed id also gives 0, so it cannot be told apart from a rule that never
    // fired.
    for (const Entry& e : m_rules)
        if (e.id == id)
            return e.hits;
    return 0;
}

std::optional<std::pair<UsbOp, int>> FaultInjector::lastHit(int id) const {
    std::lock_guard lock(m_mutex);
    for (const Entry& e : m_rules)
        if (e.id == id)
            return e.last;
    return std::nullopt;
}

int FaultInjector::failNext(UsbOp op, int reg, int times) {
    FaultRule r;
    r.op = op;
    r.reg = reg;
    r.count = times;
    return add(r);
}

int FaultInjector::failAlways(UsbOp op, int reg) {
    return failNext(op, reg, -1);
}

// Matches a bulk read of any register, once (the default count of 1).
int FaultInjector::shortenNextBulkRead(std::uint32_t bytes) {
    FaultRule r;
    r.op = UsbOp::BulkRead;
    r.kind = FaultKind::ShortBulk;
    r.shortBytes = bytes;
    return add(r);
}

int FaultInjector::unplugOn(UsbOp op, int reg, int skip) {
    FaultRule r;
    r.op = op;
    r.reg = reg;
    r.skip = skip;
    r.kind = FaultKind::Unplug;
    return add(r);
}

// A matching rule with skip left spends one and lets the search go on, so a later rule can still
// fault the same call. Once a rule fires, the rules after it neither see the call nor spend their
// skips. Example: unplugOn(op, reg, 2) lets two matching calls through and unplugs on the third.
std::optional<FaultAction> FaultInjector::check(UsbOp op, int reg, const Instrument* instrument) {
    std::lock_guard lock(m_mutex);
    for (Entry& e : m_rules) {
        const FaultRule& r = e.rule;
        if (r.op && *r.op != op)
            continue;
        if (r.reg >= 0 && r.reg != reg)
            continue;
        if (r.instrument && r.instrument != instrument)
            continue;
        if (e.rule.skip > 0) {
            --e.rule.skip;
            continue;
        }
        // A spent rule stays in the list so its hits stay readable, but it never fires again;
        // failAlways's -1 never reaches zero.
        if (e.rule.count == 0)
            continue;
        if (e.rule.count > 0)
            --e.rule.count;
        ++e.hits;
        e.last = std::make_pair(op, reg);
        return FaultAction{r.kind, r.shortBytes};
    }
    return std::nullopt;
}

} // namespace corvanta::usbsim
