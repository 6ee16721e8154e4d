#include "SignalLabel.h"

#include "kernel/SharedMapping.h"

#include <cstdint>
#include <mutex>

// Where SignalLabel records live. A file of a netlist brings 100,000 labels and more, each some
// 550 bytes: one heap block each makes the import of a newly opened file touch tens of thousands
// of fresh pages one at a time, and a fault per page costs more than making the label. Labels are
// kept instead in slabs of 2 MiB on huge-page boundaries that ask for huge pages (one fault per
// slab where the system gives them), each with its own free list; a slab whose labels are all gone
// is given back, but for one kept for the next labels. Under the address sanitizer labels are
// ordinary heap blocks, so that a label used after it was freed is still caught.

#if defined(__SANITIZE_ADDRESS__)
#define CORVANTA_LABELS_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANTA_LABELS_ON_HEAP 1
#endif
#endif

#if defined(CORVANTA_LABELS_ON_HEAP)

void* SignalLabel::operator new(std::size_t bytes) {
    return ::operator new(bytes);
}
void* SignalLabel::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return ::operator new(bytes, std::nothrow);
}
void SignalLabel::operator delete(void* p) noexcept {
    ::operator delete(p);
}
void SignalLabel::operator delete(void* p, const std::nothrow_t&) noexcept {
    ::operator delete(p);
}

#else

namespace {

constexpr std::size_t kSlabBytes = corvanta::kHugePage; // its head is found from a label's address
// Each slot starts a cache line: a layout of the signal tree reads the first two lines of every
// label (SignalLabel), which must then be two lines, not three.
constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kSlotBytes = (sizeof(SignalLabel) + kLineBytes - 1) & ~(kLineBytes - 1);

// The head of a slab, at its start; the slots follow it.
struct Slab {
    Slab* prev = nullptr; // in the list of slabs with a free slot
    Slab* next = nullptr;
    bool listed = false;
    void* freed = nullptr; // slots freed, linked through their first bytes
    char* untouched;       // slots never used start here
    char* end;
    std::size_t live = 0;
};
constexpr std::size_t kHeadBytes = (sizeof(Slab) + kLineBytes - 1) & ~(kLineBytes - 1);
static_assert(kHeadBytes + kSlotBytes <= kSlabBytes);

struct Slabs {
    std::mutex mutex;
    Slab* open = nullptr;  // slabs with a free slot, the one allocated from first
    Slab* spare = nullptr; // an empty slab kept for when no slab in use has room
};

Slabs& slabs() {
    static Slabs* s = new Slabs; // never destroyed: labels may go after static destruction began
    return *s;
}

Slab* newSlab() {
    void* p = corvanta::mapHugePageBlock(kSlabBytes);
    if (!p)
        return nullptr;
    auto* slab = new (p) Slab;
    slab->untouched = static_cast<char*>(p) + kHeadBytes;
    slab->end = static_cast<char*>(p) + kSlabBytes;
    return slab;
}

void link(Slabs& s, Slab* slab) {
    slab->listed = true;
    slab->prev = nullptr;
    slab->next = s.open;
    if (s.open)
        s.open->prev = slab;
    s.open = slab;
}

void unlink(Slabs& s, Slab* slab) {
    if (slab->prev)
        slab->prev->next = slab->next;
    else
        s.open = slab->next;
    if (slab->next)
        slab->next->prev = slab->prev;
    slab->prev = slab->next = nullptr;
    slab->listed = false;
}

bool full(const Slab* slab) {
    return !slab->freed && slab->untouched + kSlotBytes > slab->end;
}

void* take() noexcept {
    Slabs& s = slabs();
    std::lock_guard<std::mutex> lock(s.mutex);
    Slab* slab = s.open;
    if (!slab) {
        slab = s.spare ? s.spare : newSlab();
        if (!slab)
            return nullptr;
        s.spare = nullptr;
        link(s, slab);
    }
    void* p;
    if (slab->freed) {
        p = slab->freed;
        slab->freed = *static_cast<void**>(p);
    } else {
        p = slab->untouched;
        slab->untouched += kSlotBytes;
    }
    ++slab->live;
    if (full(slab))
        unlink(s, slab);
    return p;
}

void give(void* p) noexcept {
    if (!p)
        return;
    Slabs& s = slabs();
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{kSlabBytes - 1});
    std::lock_guard<std::mutex> lock(s.mutex);
    *static_cast<void**>(p) = slab->freed;
    slab->freed = p;
    --slab->live;
    if (slab->live == 0) {
        // The last one: the slab goes back to the system unless it is kept as the spare.
        if (slab->listed)
            unlink(s, slab);
        if (s.spare)
            corvanta::unmapBlock(slab, kSlabBytes);
        else
            s.spare = slab;
        return;
    }
    if (!slab->listed)
        link(s, slab);
}

} // namespace

void* SignalLabel::operator new(std::size_t bytes) {
    if (bytes > kSlotBytes)
        throw std::bad_alloc();
    if (void* p = take())
        return p;
    throw std::bad_alloc();
}
void* SignalLabel::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return bytes > kSlotBytes ? nullptr : take();
}
void SignalLabel::operator delete(void* p) noexcept {
    give(p);
}
void SignalLabel::operator delete(void* p, const std::nothrow_t&) noexcept {
    give(p);
}

#endif
