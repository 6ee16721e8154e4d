/*
 * Keeps the registered module kinds in a vector with at most one per type, found by linear search;
 * registering an existing type overwrites it in place, and the search order is worked out afresh
 * on each call.
 */
#include "ModuleKindTable.h"

#include "store/DeviceCodes.h"

#include <algorithm>

bool ModuleKindTable::registerKind(DeviceModuleKind kind) {
    // Type 0 and a kind without create are refused, leaving the table unchanged.
    if (kind.type == 0 || !kind.create)
        return false;
    if (DeviceModuleKind* existing = find(kind.type)) {
        *existing = std::move(kind);
        return true;
    }
    m_kinds.push_back(std::move(kind));
    return true;
}

bool ModuleKindTable::unregisterKind(int type) {
    auto it = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const DeviceModuleKind& k) { return k.type == type; });
    if (it == m_kinds.end())
        return false;
    m_kinds.erase(it);
    return true;
}

void ModuleKindTable::clear() {
    m_kinds.clear();
}

const DeviceModuleKind* ModuleKindTable::find(int type) const {
    for (const DeviceModuleKind& k : m_kinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

DeviceModuleKind* ModuleKindTable::find(int type) {
    // Reuses the const lookup; the cast is sound because this object is not const.
    return const_cast<DeviceModuleKind*>(static_cast<const ModuleKindTable*>(this)->find(type));
}

std::vector<const DeviceModuleKind*> ModuleKindTable::instrumentKindsInSearchOrder() const {
    auto rank = [](int type) {
        switch (type) {
        case DEVICE_TYPE_MSO:
            return 0;
        case DEVICE_TYPE_DSO:
            return 1;
        case DEVICE_TYPE_LA:
            return 2;
        case DEVICE_TYPE_FG:
            return 3;
        default:
            return 4;
        }
    };
    std::vector<const DeviceModuleKind*> out;
    for (const DeviceModuleKind& k : m_kinds)
        if (k.instrument)
            out.push_back(&k);
    // Ranks order MSO, DSO, LA, FG, then the rest; ties go by type number, so two unranked types 9
    // and 7 come out as 7, 9.
    std::stable_sort(out.begin(), out.end(), [&](const DeviceModuleKind* a, const DeviceModuleKind* b) {
        const int ra = rank(a->type), rb = rank(b->type);
        return ra != rb ? ra < rb : a->type < b->type;
    });
    return out;
}

bool ModuleKindTable::setUsbIds(int type, std::uint16_t vendorId, std::uint16_t productId) {
    DeviceModuleKind* kind = find(type);
    if (!kind)
        return false;
    kind->vendorId = vendorId;
    kind->productId = productId;
    return true;
}
