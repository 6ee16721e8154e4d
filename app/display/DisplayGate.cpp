#include "DisplayGate.h"

#include "kernel/KernelObjects.h"

namespace corvanta {

std::shared_ptr<Event> displayGate() {
    // Held for the whole process, so the name stays known between panes.
    static const std::shared_ptr<Event> gate = [] {
        std::shared_ptr<Event> e = KernelObjects::createEvent("ShowLogicWaveEvent", true, false);
        // The name taken by another kind of object: the panes still need one gate between them.
        return e ? e : std::make_shared<Event>(true, false);
    }();
    return gate;
}

} // namespace corvanta
