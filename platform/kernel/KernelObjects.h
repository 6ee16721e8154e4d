#pragma once
#include "Event.h"
#include "Mutex.h"
#include "SharedMapping.h"

#include <cstddef>
#include <memory>
#include <string>

namespace corvanta {

// Named kernel objects, private to the process. A name stays known while any handle
// (shared_ptr) to its object lives: "open if it exists" finds it, and it is gone after the last
// handle is dropped. Names are compared exactly. Mutexes, events and mappings have separate
// name spaces only in that asking for a name with the wrong kind fails.
namespace KernelObjects {

// Create, or open when the name exists (existed tells which). Null when the name is held by an
// object of another kind. For an existing event the reset mode and initial state are ignored;
// for an existing mapping the size must not be larger than the existing one.
std::shared_ptr<Mutex> createMutex(const std::string& name, bool* existed = nullptr);
std::shared_ptr<Event> createEvent(const std::string& name, bool manualReset, bool initiallySet,
                                   bool* existed = nullptr);
// A new mapping has the contents asked for (SharedMapping::Contents).
std::shared_ptr<SharedMapping> createMapping(const std::string& name, std::size_t bytes, bool* existed = nullptr,
                                             SharedMapping::Contents contents = SharedMapping::Contents::Zeroed);

// Open only; null when no object of that kind has the name.
std::shared_ptr<Mutex> openMutex(const std::string& name);
std::shared_ptr<Event> openEvent(const std::string& name);
std::shared_ptr<SharedMapping> openMapping(const std::string& name);

// True while any handle to an object of that name lives.
bool exists(const std::string& name);

} // namespace KernelObjects
} // namespace corvanta
