#pragma once
#include "DeviceModuleKind.h"

#include <vector>

// The device module kinds the device manager knows, one per device type. The device manager's
// application object starts with the kinds of the modules linked into this build
// (addBuiltInModuleKinds); a kind can be added or replaced at run time (a test's fake module, a
// module that is loaded later). Used on the user-interface thread only.
class ModuleKindTable {
public:
    // Adds the kind, or replaces the one of the same type. False (nothing changed) for a kind
    // without a type or without a way to make its module object.
    bool registerKind(DeviceModuleKind kind);
    // Removes the kind of that type; false when there was none.
    bool unregisterKind(int type);
    void clear();

    // The kind of a type; null when none is registered. The pointer stays valid until the table
    // changes.
    const DeviceModuleKind* find(int type) const;
    DeviceModuleKind* find(int type);

    // The instrument kinds in the order the device manager searches them: mixed-signal,
    // oscilloscope, logic analyzer, generator, then any other instrument types by number.
    std::vector<const DeviceModuleKind*> instrumentKindsInSearchOrder() const;

    // The USB ids the instruments of a type are searched by (settings of the device manager).
    // False when no kind of that type is registered.
    bool setUsbIds(int type, std::uint16_t vendorId, std::uint16_t productId);

    const std::vector<DeviceModuleKind>& kinds() const { return m_kinds; }

private:
    std::vector<DeviceModuleKind> m_kinds;
};

// Registers the kinds of the device modules that this build links.
void addBuiltInModuleKinds(ModuleKindTable& table);
