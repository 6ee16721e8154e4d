#pragma once
#include <memory>

namespace corvanta {

class Event;

// The display gate "ShowLogicWaveEvent": a manual-reset event, created non-signalled, set when a
// pane is constructed and never reset. Operations that walk panes, trees or stores wait for it
// before they start and set it again when they end. Every user gets the one process-wide object.
std::shared_ptr<Event> displayGate();

} // namespace corvanta
