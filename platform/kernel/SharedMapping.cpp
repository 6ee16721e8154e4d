#include "SharedMapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace corvanta {

namespace {

// Large blocks of any contents that go are kept (at most two) for the next such block of their size.
constexpr std::size_t kKeepFromBytes = std::size_t{1} << 20;
constexpr std::size_t kKeptBlocks = 2;

std::mutex& keptMutex()
{
    static std::mutex m;
    return m;
}

std::vector<std::pair<void*, std::size_t>>& keptBlocks()
{
    static std::vector<std::pair<void*, std::size_t>> blocks;
    return blocks;
}

void* takeKept(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(keptMutex());
    auto& kept = keptBlocks();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->second == bytes) {
            void* p = it->first;
            kept.erase(it);
            return p;
        }
    }
    return nullptr;
}

bool keep(void* p, std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(keptMutex());
    auto& kept = keptBlocks();
    if (kept.size() >= kKeptBlocks)
        return false;
    kept.emplace_back(p, bytes);
    return true;
}

} // namespace

void* mapHugePageBlock(std::size_t bytes)
{
    const std::size_t span = bytes + kHugePage;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    if (aligned > start)
        munmap(p, aligned - start);
    // The tail from the page after the block's last byte (a block of any size ends inside a page,
    // and a tail that does not begin on a page would not go, a mapping left behind for each block).
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t blockEnd = (aligned + bytes + page - 1) & ~(page - 1);
    if (blockEnd < start + span)
        munmap(reinterpret_cast<void*>(blockEnd), start + span - blockEnd);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void unmapBlock(void* p, std::size_t bytes)
{
    if (p)
        munmap(p, bytes);
}

// Anonymous mappings are zero-filled and only take pages that are touched, like the page file.
SharedMapping::SharedMapping(std::size_t bytes, Contents contents)
{
    if (bytes == 0)
        return;
    m_keepable = contents == Contents::Any && bytes >= kKeepFromBytes;
    if (m_keepable) {
        if (void* p = takeKept(bytes)) {
            m_data = p;
            m_size = bytes;
            return;
        }
    }
    if (bytes < kHugePage) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_data = p == MAP_FAILED ? nullptr : p;
    } else {
        // A store is written once from its start, and touching a fresh 4 KiB page costs a fault
        // each: what a newly opened file's import would spend most of its time on (a full store is
        // some 4,000 of them).
        m_data = mapHugePageBlock(bytes);
    }
    if (m_data)
        m_size = bytes;
}

SharedMapping::~SharedMapping()
{
    if (m_data && !(m_keepable && keep(m_data, m_size)))
        munmap(m_data, m_size);
}

} // namespace corvanta
