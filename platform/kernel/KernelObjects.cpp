/*
 * A process-wide registry maps each name to a weak handle of a mutex, event or shared mapping,
 * guarded by one lock. createOrOpen looks the name up through findLocked under that lock, returns
 * a living object of the kind asked for, refuses a name held by a living object of another kind,
 * and otherwise makes the object and records a weak handle to it. Entries whose objects have gone
 * are erased when a lookup meets them, so a name frees itself once its last shared_ptr is dropped.
 */
#include "KernelObjects.h"

#include <map>
#include <mutex>
#include <variant>

namespace corvanta::KernelObjects {
namespace {

using Entry = std::variant<std::weak_ptr<Mutex>, std::weak_ptr<Event>, std::weak_ptr<SharedMapping>>;

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, Entry>& registry()
{
    static std::map<std::string, Entry> r;
    return r;
}

template <class T> std::shared_ptr<T> findLocked(const std::string& name, bool& otherKind)
{
    otherKind = false;
    auto& r = registry();
    auto it = r.find(name);
    if (it == r.end())
        return nullptr;
    // An expired handle of the right kind is erased here, so the caller may register a fresh
    // object under the name.
    if (auto* weak = std::get_if<std::weak_ptr<T>>(&it->second)) {
        if (auto strong = weak->lock())
            return strong;
        r.erase(it);
        return nullptr;
    }
    // Another kind holds the name; it only counts while it lives.
    const bool alive = std::visit([](auto& w) { return !w.expired(); }, it->second);
    if (alive)
        otherKind = true;
    else
        r.erase(it);
    return nullptr;
}

template <class T, class Make>
std::shared_ptr<T> createOrOpen(const std::string& name, bool* existed, Make make)
{
    std::lock_guard lock(registryMutex());
    bool otherKind = false;
    if (auto found = findLocked<T>(name, otherKind)) {
        if (existed)
            *existed = true;
        return found;
    }
    if (existed)
        *existed = false;
    if (otherKind)
        return nullptr;
    // make runs under the registry lock, so two threads creating the same name get one object. A
    // null result records nothing.
    std::shared_ptr<T> made = make();
    if (made)
        registry()[name] = std::weak_ptr<T>(made);
    return made;
}

template <class T> std::shared_ptr<T> openOnly(const std::string& name)
{
    std::lock_guard lock(registryMutex());
    bool otherKind = false;
    return findLocked<T>(name, otherKind);
}

} // namespace

std::shared_ptr<Mutex> createMutex(const std::string& name, bool* existed)
{
    return createOrOpen<Mutex>(name, existed, [] { return std::make_shared<Mutex>(); });
}

std::shared_ptr<Event> createEvent(const std::string& name, bool manualReset, bool initiallySet, bool* existed)
{
    return createOrOpen<Event>(name, existed,
                               [&] { return std::make_shared<Event>(manualReset, initiallySet); });
}

std::shared_ptr<SharedMapping> createMapping(const std::string& name, std::size_t bytes, bool* existed,
                                             SharedMapping::Contents contents)
{
    bool had = false;
    auto mapping = createOrOpen<SharedMapping>(name, &had, [&]() -> std::shared_ptr<SharedMapping> {
        auto m = std::make_shared<SharedMapping>(bytes, contents);
        // A size of 0 or a failed mmap leaves data() null. Returning null then keeps a dead entry
        // out of the registry.
        return m->data() ? m : nullptr;
    });
    if (existed)
        *existed = had;
    // existed stays true even when this refuses. With an existing 1 MiB mapping, asking 1024 bytes
    // returns it, while asking 2 MiB gives null.
    if (mapping && had && mapping->size() < bytes)
        return nullptr;
    return mapping;
}

std::shared_ptr<Mutex> openMutex(const std::string& name) { return openOnly<Mutex>(name); }
std::shared_ptr<Event> openEvent(const std::string& name) { return openOnly<Event>(name); }
std::shared_ptr<SharedMapping> openMapping(const std::string& name) { return openOnly<SharedMapping>(name); }

bool exists(const std::string& name)
{
    std::lock_guard lock(registryMutex());
    auto& r = registry();
    auto it = r.find(name);
    if (it == r.end())
        return false;
    // A dead entry is erased on the way, as in findLocked.
    const bool alive = std::visit([](auto& w) { return !w.expired(); }, it->second);
    if (!alive)
        r.erase(it);
    return alive;
}

} // namespace corvanta::KernelObjects
